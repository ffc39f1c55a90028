// Hands a document or a web address to the desktop's program for it (xdg-open). The one place that starts an outside
// program: always with an argument vector, so nothing in the argument is ever read by a shell.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Starts xdg-open with `argument` as its only argument. The child is reaped by a helper thread so no zombie is left,
// or here when `waitForExit` (tests compare what was launched). False when nothing could be started.
bool openWithDesktop(const juce::String& argument, bool waitForExit);
} // namespace corvane
