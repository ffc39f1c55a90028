// Replacing a file's content so that a failure never destroys what was there: the new bytes go to a hidden temporary
// file beside the target, which replaces the target only after the write and the flush to disk both succeeded. A
// failed write leaves the target exactly as it was and reports false.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The target's folder must exist: no folder is created here, so a path built on a missing home cannot make one. The
// temporary file has a short name of its own, so a target whose name is as long as the file system allows can still
// be written. Any thread; the caller keeps two writers of one file apart.
bool replaceFileContent(const juce::File& target, const void* data, size_t size);

// The text as UTF-8 without a byte-order mark.
bool replaceFileText(const juce::File& target, const juce::String& text);
} // namespace corvane
