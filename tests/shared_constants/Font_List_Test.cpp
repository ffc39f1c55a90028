// JUCE's font list is made once per process, when the first typeface is made (the editor's embedded fonts too), and
// it resolves and walks the configured font folders, the user's own among them. Each case runs in a fresh process,
// this test program started again for the one child test below, with the home it names: a home whose "~" JUCE would
// expand without end, a font folder holding a name that is not UTF-8 and a FIFO where a font should be, a collection
// whose header claims a flood of faces, sparse collections whose tables claim hundreds of megabytes, one folder named
// many ways, or a listed font file swapped for a FIFO before the font is used.
#include "shared_constants/Font_Files.h"
#include "shared_constants/User_Folders.h"
#include "support/Font_Fixtures.h"
#include "support/Hang_Guard.h"
#include "support/Scratch_Folder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr const char* childHomeVariable = "CORVANE_FONT_LIST_HOME";
// Families the child must find in the font list, separated by ";".
constexpr const char* childFamiliesVariable = "CORVANE_FONT_LIST_FAMILIES";
// A font file the child replaces with a FIFO once the list is made, and the family it then makes a font of.
constexpr const char* childSwapVariable = "CORVANE_FONT_LIST_SWAP";
constexpr const char* childSwapFamilyVariable = "CORVANE_FONT_LIST_SWAP_FAMILY";
// A font file whose openings the child counts while it makes the list, and the most it may count.
constexpr const char* childWatchVariable = "CORVANE_FONT_LIST_WATCH";
constexpr const char* childMaxOpensVariable = "CORVANE_FONT_LIST_MAX_OPENS";

// Openings of the watched file since the watch began, as inotify reports them; -1 when its queue overflowed (far more
// openings than any case allows). Each opening is followed by its closing, so no two events in a row are alike and
// none is merged with another.
int openingsSeen(int watch)
{
    int openings = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;)
    {
        const auto got = ::read(watch, buffer, sizeof(buffer));
        if (got <= 0)
            return openings;
        for (ssize_t at = 0; at < got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                return -1;
            if ((event->mask & IN_OPEN) != 0)
                ++openings;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

// The exit status of this program run for the child test with HOME and XDG_DATA_HOME as given (and any further
// variables), or -1 when it did not finish within a minute (it is then killed) or could not start.
int runChild(const std::string& home, const char* dataHome, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> variables;
    for (auto** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0 && std::string(*e).rfind("JUCE_FONT_PATH=", 0) != 0)
            variables.emplace_back(*e);
    variables.push_back(std::string(childHomeVariable) + "=" + home);
    if (dataHome != nullptr)
        variables.push_back(std::string("XDG_DATA_HOME=") + dataHome);
    variables.insert(variables.end(), extra.begin(), extra.end());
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
    const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
    while (std::chrono::steady_clock::now() < deadline)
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

    const auto* watched = std::getenv(childWatchVariable);
    const auto watch = watched != nullptr ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    if (watched != nullptr)
    {
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, watched, IN_OPEN | IN_CLOSE_NOWRITE), 0);
    }

    const juce::Font font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    EXPECT_NE(font.getTypefacePtr(), nullptr);
    const auto families = juce::Font::findAllTypefaceNames();
    EXPECT_GT(families.size(), 0) << "the system's own font folders are still read";
    if (const auto* expected = std::getenv(childFamiliesVariable))
    {
        for (const auto& family : juce::StringArray::fromTokens(expected, ";", {}))
            EXPECT_TRUE(families.contains(family)) << family << " is listed";
    }
    if (watch >= 0)
    {
        const auto openings = openingsSeen(watch);
        EXPECT_GE(openings, 0) << "the watched file was opened without end";
        if (const auto* most = std::getenv(childMaxOpensVariable))
        {
            EXPECT_LE(openings, std::atoi(most)) << watched;
        }
        ::close(watch);
    }

    const auto* swap = std::getenv(childSwapVariable);
    const auto* swapFamily = std::getenv(childSwapFamilyVariable);
    if (swap != nullptr && swapFamily != nullptr)
    {
        ASSERT_EQ(::unlink(swap), 0);
        ASSERT_EQ(::mkfifo(swap, 0644), 0);
        // The face is opened again by its file name here, long after the folders were walked.
        const juce::Font swapped(swapFamily, 14.0f, juce::Font::plain);
        EXPECT_GE(swapped.getStringWidthFloat("Corvane"), 0.0f);
    }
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

// The fonts are our embedded ones, which no system font folder holds: finding their families proves the user's
// folder was read.
TEST(FontList, a_collection_claiming_a_flood_of_faces_is_scanned_in_moments_beside_the_user_fonts)
{
    const auto home = corvane_test::makeScratchFolder("font-flood");
    ASSERT_TRUE(home.isDirectory());
    const auto fonts = home.getChildFile(".fonts");
    ASSERT_TRUE(fonts.createDirectory());
    const auto font = corvane_test::fileBytes(juce::File(CORVANE_FONT_DIR).getChildFile("Baloo2_700Bold.ttf"));
    ASSERT_GT(font.size(), 12u);
    // Scanned face by face, these would take minutes.
    const auto collection = corvane_test::collectionOf(font, 200000);
    ASSERT_TRUE(fonts.getChildFile("collection.ttf").replaceWithData(collection.data(), collection.size()));
    ASSERT_TRUE(juce::File(CORVANE_FONT_DIR)
                    .getChildFile("RobotoMono_700Bold.ttf")
                    .copyFileTo(fonts.getChildFile("RobotoMono.ttf")));

    EXPECT_EQ(runChild(home.getFullPathName().toStdString(), nullptr,
                       {std::string(childFamiliesVariable) + "=Baloo 2;Roboto Mono"}),
              0);
    home.deleteRecursively();
}

TEST(FontList, a_listed_font_swapped_for_a_fifo_before_it_is_used_is_not_waited_on)
{
    const auto home = corvane_test::makeScratchFolder("font-swap");
    ASSERT_TRUE(home.isDirectory());
    const auto fonts = home.getChildFile(".fonts");
    ASSERT_TRUE(fonts.createDirectory());
    const auto user = fonts.getChildFile("RobotoMono.ttf");
    ASSERT_TRUE(juce::File(CORVANE_FONT_DIR).getChildFile("RobotoMono_700Bold.ttf").copyFileTo(user));

    EXPECT_EQ(runChild(home.getFullPathName().toStdString(), nullptr,
                       {std::string(childFamiliesVariable) + "=Roboto Mono",
                        std::string(childSwapVariable) + "=" + user.getFullPathName().toStdString(),
                        std::string(childSwapFamilyVariable) + "=Roboto Mono"}),
              0);
    home.deleteRecursively();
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
    EXPECT_EQ(runChild(scratch.getFullPathName().toStdString(), nullptr, {"JUCE_FONT_PATH=" + broken}), 0);
    scratch.deleteRecursively();
}

// Read through a stream, each face of the sparse collections had FreeType allocate and fill a 256 MB table; a control
// value table is filled even from memory, and endless cmap records are checked one by one: minutes a file.
TEST(FontList, collections_claiming_huge_tables_are_scanned_in_moments_beside_the_user_fonts)
{
    const auto home = corvane_test::makeScratchFolder("font-sparse");
    ASSERT_TRUE(home.isDirectory());
    const auto fonts = home.getChildFile(".fonts");
    ASSERT_TRUE(fonts.createDirectory());
    const auto baloo = corvane_test::fileBytes(juce::File(CORVANE_FONT_DIR).getChildFile("Baloo2_700Bold.ttf"));
    ASSERT_GT(baloo.size(), 12u);
    const auto totalBytes = std::uint32_t(corvane::Font_File_Max_Bytes);
    const auto sparse = corvane_test::collectionOf(baloo, corvane::Font_Max_Faces_Per_File, "cmap", totalBytes);
    for (const auto* name : {"sparse-1.ttf", "sparse-2.ttf"})
        ASSERT_TRUE(corvane_test::writeSparseFontFile(fonts.getChildFile(name), sparse, totalBytes));
    ASSERT_TRUE(corvane_test::writeSparseFontFile(
        fonts.getChildFile("control-values.ttf"),
        corvane_test::collectionOf(baloo, corvane::Font_Max_Faces_Per_File, "cvt ", totalBytes), totalBytes));
    const auto records = corvane_test::collectionOf(corvane_test::withRepeatedCmapRecords(baloo, 65535), 16);
    ASSERT_TRUE(fonts.getChildFile("records.ttf").replaceWithData(records.data(), records.size()));
    ASSERT_TRUE(juce::File(CORVANE_FONT_DIR)
                    .getChildFile("RobotoMono_700Bold.ttf")
                    .copyFileTo(fonts.getChildFile("RobotoMono.ttf")));

    EXPECT_EQ(runChild(home.getFullPathName().toStdString(), nullptr,
                       {std::string(childFamiliesVariable) + "=Baloo 2;Roboto Mono",
                        std::string(childWatchVariable) + "=" +
                            fonts.getChildFile("sparse-1.ttf").getFullPathName().toStdString(),
                        std::string(childMaxOpensVariable) + "=" + std::to_string(corvane::Font_Max_Faces_Per_File)}),
              0);
    home.deleteRecursively();
}

// JUCE_FONT_PATH naming one folder through hundreds of links: the folder's faces are opened once, not once a name.
TEST(FontList, a_font_folder_named_many_ways_is_scanned_once)
{
    const auto scratch = corvane_test::makeScratchFolder("font-names");
    ASSERT_TRUE(scratch.isDirectory());
    const auto fonts = scratch.getChildFile("fonts");
    ASSERT_TRUE(fonts.createDirectory());
    constexpr int faces = 64;
    const auto collection = corvane_test::collectionOf(
        corvane_test::fileBytes(juce::File(CORVANE_FONT_DIR).getChildFile("Baloo2_700Bold.ttf")), faces);
    const auto watched = fonts.getChildFile("collection.ttf");
    ASSERT_TRUE(watched.replaceWithData(collection.data(), collection.size()));
    ASSERT_TRUE(juce::File(CORVANE_FONT_DIR)
                    .getChildFile("RobotoMono_700Bold.ttf")
                    .copyFileTo(fonts.getChildFile("RobotoMono.ttf")));

    auto fontPath = fonts.getFullPathName().toStdString();
    for (int i = 0; i < 400; ++i)
    {
        const auto link = scratch.getChildFile("link-" + juce::String(i));
        ASSERT_TRUE(fonts.createSymbolicLink(link, true));
        fontPath += ";" + link.getFullPathName().toStdString();
    }

    // JUCE may open one listed face again when it makes a font of it.
    EXPECT_EQ(runChild(scratch.getFullPathName().toStdString(), nullptr,
                       {"JUCE_FONT_PATH=" + fontPath, std::string(childFamiliesVariable) + "=Baloo 2;Roboto Mono",
                        std::string(childWatchVariable) + "=" + watched.getFullPathName().toStdString(),
                        std::string(childMaxOpensVariable) + "=" + std::to_string(faces + 1)}),
              0);
    scratch.deleteRecursively();
}
