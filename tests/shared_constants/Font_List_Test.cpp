// JUCE's font list is made once per process, when the first typeface is made (the editor's embedded fonts too), and
// it resolves and walks the configured font folders, the user's own among them. Each case runs in a fresh process,
// this test program started again for the one child test below, with the home it names: a home whose "~" JUCE would
// expand without end, a font folder holding a name that is not UTF-8 and a FIFO where a font should be, a collection
// whose header claims a flood of faces, or a listed font file swapped for a FIFO before the font is used.
#include "shared_constants/User_Folders.h"
#include "support/Scratch_Folder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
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
// Families the child must find in the font list, separated by ";".
constexpr const char* childFamiliesVariable = "CORVANE_FONT_LIST_FAMILIES";
// A font file the child replaces with a FIFO once the list is made, and the family it then makes a font of.
constexpr const char* childSwapVariable = "CORVANE_FONT_LIST_SWAP";
constexpr const char* childSwapFamilyVariable = "CORVANE_FONT_LIST_SWAP_FAMILY";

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
    const auto families = juce::Font::findAllTypefaceNames();
    EXPECT_GT(families.size(), 0) << "the system's own font folders are still read";
    if (const auto* expected = std::getenv(childFamiliesVariable))
    {
        for (const auto& family : juce::StringArray::fromTokens(expected, ";", {}))
            EXPECT_TRUE(families.contains(family)) << family << " is listed";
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

namespace
{
std::uint32_t readBigEndian32(const std::string& bytes, size_t at)
{
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

void appendBigEndian32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(char((value >> shift) & 0xFF));
}

// A TrueType collection whose header lists `faces` faces, every one the embedded font: FreeType opens each as a
// valid face. Its table offsets count from the start of the file, so they move by the header's size. FreeType takes
// a count only from a file of at least 32 bytes a face, so the file is padded to that.
std::string collectionOf(const std::string& font, std::uint32_t faces)
{
    const auto headerSize = 12 + 4 * size_t(faces);
    std::string bytes = "ttcf";
    appendBigEndian32(bytes, 0x00010000);
    appendBigEndian32(bytes, faces);
    for (std::uint32_t i = 0; i < faces; ++i)
        appendBigEndian32(bytes, std::uint32_t(headerSize));

    auto moved = font;
    const auto tables = (size_t(std::uint8_t(font[4])) << 8) | std::uint8_t(font[5]);
    for (size_t t = 0; t < tables; ++t)
    {
        const auto at = 12 + 16 * t + 8;
        std::string offset;
        appendBigEndian32(offset, readBigEndian32(font, at) + std::uint32_t(headerSize));
        moved.replace(at, 4, offset);
    }
    bytes += moved;
    bytes.resize(std::max(bytes.size(), 32 * size_t(faces)), '\0');
    return bytes;
}

std::string contentOf(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block))
        return {};
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}
} // namespace

// The fonts are our embedded ones, which no system font folder holds: finding their families proves the user's
// folder was read.
TEST(FontList, a_collection_claiming_a_flood_of_faces_is_scanned_in_moments_beside_the_user_fonts)
{
    const auto home = corvane_test::makeScratchFolder("font-flood");
    ASSERT_TRUE(home.isDirectory());
    const auto fonts = home.getChildFile(".fonts");
    ASSERT_TRUE(fonts.createDirectory());
    const auto font = contentOf(juce::File(CORVANE_FONT_DIR).getChildFile("Baloo2_700Bold.ttf"));
    ASSERT_GT(font.size(), 12u);
    // Scanned face by face, these would take minutes.
    const auto collection = collectionOf(font, 200000);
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
