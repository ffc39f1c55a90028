// Entry point of the editor tests: as tests/support/test_main.cpp (HOME in a fresh temporary folder, JUCE's message
// manager on the main thread), and X errors of the window-manager-less Xvfb display counted instead of fatal.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

void installXErrorHandler();

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/corvane_editor_tests_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");

    installXErrorHandler();
    ::testing::InitGoogleTest(&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    juce::File(home).deleteRecursively();
    return result;
}
