// Test entry point: every test runs with HOME pointing at a fresh temporary folder of its own, and with JUCE's message
// manager alive on the main thread, as a host would provide it (except where the program holds a plug-in's clients).
// One home per test, not per process: a test that installs, saves or deletes presets leaves nothing for the next one to
// find, so suites pass alone, together and in any order. Suites that open windows on Xvfb also count X errors instead
// of dying of them: Xvfb has no window manager, and some window properties JUCE sets fail there without harm.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

#ifdef CORVANE_TEST_X_ERRORS
void installXErrorHandler();
#endif

namespace
{
bool makeFreshHome(std::string& made)
{
    char pattern[] = "/tmp/corvane_tests_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return false;
    made = home;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    return true;
}

// Gives each test its own home and removes it afterwards; between tests HOME is the process's own.
class Home_Per_Test : public ::testing::EmptyTestEventListener
{
  public:
    explicit Home_Per_Test(std::string processHomeIn) : processHome(std::move(processHomeIn)) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!makeFreshHome(testHome))
            ADD_FAILURE() << "no temporary home for this test";
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        setenv("HOME", processHome.c_str(), 1);
        if (!testHome.empty())
            juce::File(testHome).deleteRecursively();
        testHome.clear();
    }

  private:
    std::string processHome, testHome;
};
} // namespace

int main(int argc, char** argv)
{
#ifdef CORVANE_TEST_X_ERRORS
    installXErrorHandler();
#endif

    std::string home;
    if (!makeFreshHome(home))
        return 2;

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Home_Per_Test(home));

    int result = 0;
#ifdef CORVANE_TEST_PLUGIN_OWNS_JUCE
    // The plug-in's clients compiled into this program: JUCE here is the plug-in's own, as it is inside a host, where
    // it lives only while an instance does. A message manager kept alive across instances would outlive the message
    // thread of the first one, which stops its dispatch for good, so that the next instance could post nothing.
    result = RUN_ALL_TESTS();
#else
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
#endif

    juce::File(home).deleteRecursively();
    return result;
}
