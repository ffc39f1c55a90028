// JUCE's font list is made once per process, when the first typeface is made (the editor's embedded fonts too), and
// it resolves and walks the configured font folders, the user's own among them. Each case runs in a fresh process,
// this test program started again for the one child test below, with the home it names: a home whose "~" JUCE would
// expand without end, or a font folder holding a name that is not UTF-8 and a FIFO where a font should be.
#include "shared_constants/User_Folders.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr const char* childHomeVariable = "CORVANE_FONT_LIST_HOME";

// The exit status of this program run for the child test with HOME, XDG_DATA_HOME and JUCE_FONT_PATH as given, or
// -1 when it did not finish within a minute (it is then killed) or could not start.
int runChild(const std::string& home, const char* dataHome, const char* fontPath = nullptr)
{
    std::vector<std::string> variables;
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0 && std::string(*e).rfind("JUCE_FONT_PATH=", 0) != 0)
            variables.emplace_back(*e);
    variables.push_back(std::string(childHomeVariable) + "=" + home);
    if (dataHome != nullptr)
        variables.push_back(std::string("XDG_DATA_HOME=") + dataHome);
    if (fontPath != nullptr)
        variables.push_back(std::string("JUCE_FONT_PATH=") + fontPath);
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe", filter = "--gtest_filter=FontList.child_makes_the_font_list";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return -1;

    int status = 0;
    for (int waited = 0; waited < 600; ++waited)
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(100 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}
} // namespace

TEST(FontList, child_makes_the_font_list)
{
    const auto* home = std::getenv(childHomeVariable);
    if (home == nullptr)
        GTEST_SKIP() << "run in a process of its own by the font list tests";
    // The test entry point gave this test a home of its own; the case's home replaces it before any typeface exists.
    setenv("HOME", home, 1);

    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    EXPECT_NE(font.getTypefacePtr(), nullptr);
    EXPECT_GT(juce::Font::findAllTypefaceNames().size(), 0) << "the system's own font folders are still read";
}

TEST(FontList, a_home_that_cannot_be_used_or_a_hostile_font_folder_leaves_the_system_fonts)
{
    const auto scratch = juce::File::createTempFile("font-home");
    ASSERT_TRUE(scratch.createDirectory());
    const auto fonts = scratch.getChildFile(".fonts");
    ASSERT_TRUE(fonts.createDirectory());
    const auto fontsPath = fonts.getFullPathName().toStdString();
    for (const auto* name : {"x\xF0.ttf", "\xC0\xAF.otf"})
    {
        const auto fd = ::open((fontsPath + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir((fontsPath + "/sub\xED\xA0\x80").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((fontsPath + "/pipe.ttf").c_str(), 0644), 0);
    const auto home = scratch.getFullPathName().toStdString();

    struct Case
    {
        std::string home;
        const char* dataHome;
    };
    for (const auto& c : {Case{"~", nullptr}, Case{"~/fonts", nullptr}, Case{"relative/home", nullptr},
                          Case{home, nullptr}, Case{home, "~"}, Case{home, "\xF0"}})
        EXPECT_EQ(runChild(c.home, c.dataHome), 0)
            << "HOME='" << c.home << "' XDG_DATA_HOME='" << (c.dataHome ? c.dataHome : "(unset)") << "'";

    scratch.deleteRecursively();
}

TEST(FontList, a_font_path_variable_that_is_not_utf8_is_refused_whole)
{
    const std::string tail(30, 'A');
    const struct
    {
        std::string bytes;
        const char* read;
    } cases[]{
        {"/usr/share/fonts;/opt/f\xC3\xA9", "/usr/share/fonts;/opt/f\xC3\xA9"},
        {"/usr/share/fonts\xF0" + tail, ""},
        {"/usr/share/fonts;/opt/\x80", ""},
        {"/opt/\xC0\xAF", ""},
        {"/opt/\xED\xA0\x80", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        setenv("JUCE_FONT_PATH", c.bytes.c_str(), 1);
        EXPECT_EQ(corvane::fontPathVariable().toStdString(), c.read) << c.bytes;
    }
    unsetenv("JUCE_FONT_PATH");

    // JUCE's font list then falls back to the system's font folders, as it does when the variable is unset.
    const auto scratch = juce::File::createTempFile("font-path");
    ASSERT_TRUE(scratch.createDirectory());
    const auto broken = "/usr/share/fonts\xF0" + tail;
    EXPECT_EQ(runChild(scratch.getFullPathName().toStdString(), nullptr, broken.c_str()), 0);
    scratch.deleteRecursively();
}
