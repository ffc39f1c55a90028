// Entry point of the widget tests: as the unit tests' (HOME in a fresh temporary folder, JUCE's message manager on
// the main thread), with the host harness's X error handler installed first, because Xvfb has no window manager and
// some window properties JUCE sets fail there without harm.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

void installXErrorHandler();

int main(int argc, char** argv)
{
    installXErrorHandler();

    char pattern[] = "/tmp/corvane_tests_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");

    ::testing::InitGoogleTest(&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    juce::File(home).deleteRecursively();
    return result;
}
