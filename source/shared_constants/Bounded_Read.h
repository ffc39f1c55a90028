// Reading files that a user or another program can put in our folders (presets, banks, the options file). The file is
// opened once, without blocking, and judged on the open descriptor: only a regular file (a symlink is followed to
// one) of at most the given size is read. A FIFO, a device or a socket in a file's place is refused instead of
// blocking the reading thread or being read without end, and a file swapped between a check and the open cannot slip
// through. Any thread; no state.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace corvane
{
// The whole content of a regular file of at most maxBytes bytes, or nothing: missing, not a regular file, larger than
// maxBytes (by its size on the descriptor or by what the read returned), or unreadable.
std::optional<juce::MemoryBlock> readRegularFile(const juce::File& file, juce::int64 maxBytes);

// A stream over a regular file of at most maxBytes bytes, opened and checked the same way, for readers that seek
// (ZIP archives). Null when the file is refused. The stream reads the descriptor it checked, never the path again.
std::unique_ptr<juce::InputStream> openRegularFile(const juce::File& file, juce::int64 maxBytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF, no sequence cut
// short by the end). JUCE's decoder trusts its input, so bytes from outside are checked before they become a String.
bool isValidUtf8(const void* data, size_t size);

// Bytes from outside as text to show a user (never to use as a path): each well-formed UTF-8 sequence as it is, each
// byte that begins none as U+FFFD.
juce::String readableText(const void* data, size_t size);
} // namespace corvane
