// Test entry point: every test runs with HOME pointing at a fresh temporary folder and with JUCE's message manager
// alive on the main thread, as a host would provide it. Suites that open windows on Xvfb also count X errors instead
// of dying of them: Xvfb has no window manager, and some window properties JUCE sets fail there without harm.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

#ifdef CORVANE_TEST_X_ERRORS
void installXErrorHandler();
#endif

int main(int argc, char** argv)
{
#ifdef CORVANE_TEST_X_ERRORS
    installXErrorHandler();
#endif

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
