// Hands a document or a web address to the desktop's program for it (xdg-open). The one place that starts an outside
// program: always with an argument vector, so nothing in the argument is ever read by a shell.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Starts xdg-open with `argument` as its only argument. Unless `waitForExit`, it is started through a child that exits
// at once, so the init process reaps it and nothing of the module waits for it; with `waitForExit` (tests compare what
// was launched) it is waited for here. False when nothing could be started.
bool openWithDesktop(const juce::String& argument, bool waitForExit);
} // namespace corvane
