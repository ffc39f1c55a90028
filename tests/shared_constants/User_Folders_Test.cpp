// Where the user's folders are, from HOME and ~/.config/user-dirs.dirs as the user's system left them. Every look-up
// runs in a child process with a time and memory limit: a home that makes the look-up recurse without end, a FIFO that
// blocks it or a device read without end fails the case instead of stopping or exhausting the test run.
#include "presets/Content_Installer.h"
#include "presets/Preset_Files.h"
#include "shared_constants/User_Folders.h"
#include "support/Sanitized.h"

#include <gtest/gtest.h>

#include <ftw.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace
{
using namespace corvane;

struct Child_Outcome
{
    bool finished = false; // exited normally; otherwise killed by `signal`
    int signal = 0;
    std::string output;
};

// Runs `body` in a forked child and returns what it wrote. The child has 5 s of wall-clock time and, outside sanitizer
// builds (whose shadow memory needs the address space), 512 MB of address space above what it started with.
Child_Outcome inChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const auto pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0)
    {
        ::close(channel[0]);
        ::alarm(5);
#if !CORVANE_TEST_SANITIZED
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const auto bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (512u << 20);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        const auto output = body();
        size_t done = 0;
        while (done < output.size())
        {
            const auto n = ::write(channel[1], output.data() + done, output.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }

    ::close(channel[1]);
    Child_Outcome outcome;
    char buffer[4096];
    for (;;)
    {
        const auto n = ::read(channel[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        outcome.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

std::string describe(const Child_Outcome& outcome)
{
    if (outcome.finished)
        return "finished";
    if (outcome.signal == SIGALRM)
        return "hung until the time limit";
    return "died of signal " + std::to_string(outcome.signal);
}

// The three folders as text, one a line; an empty line for none.
std::string lookUpFolders()
{
    return userApplicationDataFolder().getFullPathName().toStdString() + "\n" +
           userDocumentsFolder().getFullPathName().toStdString() + "\n" +
           userDesktopFolder().getFullPathName().toStdString() + "\n";
}

// Every path below `folder`, read with nftw so that no name passes through JUCE.
std::set<std::string>* walked = nullptr;
std::set<std::string> everythingBelow(const std::string& folder)
{
    std::set<std::string> paths;
    walked = &paths;
    ::nftw(
        folder.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*)
        {
            walked->insert(path);
            return 0;
        },
        16, FTW_PHYS);
    walked = nullptr;
    return paths;
}

class Scratch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        scratch = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch");
        ASSERT_TRUE(scratch.createDirectory());
    }

    // The names that are not UTF-8 go before JUCE's recursive delete clears the test's home, which would read them.
    void TearDown() override
    {
        ::rmdir((path({}) + "/home\xF0/Documents").c_str());
        ::rmdir((path({}) + "/home\xF0").c_str());
        ::rmdir((path({}) + "/home/Docs\xF0").c_str());
        // Nothing that clears the home afterwards gets the chance to follow the link to "/".
        ::unlink((path({}) + "/root_link").c_str());
    }

    std::string path(const juce::String& relative) const
    {
        return scratch.getChildFile(relative).getFullPathName().toStdString();
    }

    juce::File scratch;
};

// -- HOME that cannot be used -------------------------------------------------------------------------------------

struct Home_Case
{
    const char* label;
    std::string home; // "@" stands for the scratch folder
};

// The file-system root is no home however it is spelt: as root, a look-up there made "/Documents".
const Home_Case unusableHomes[] = {
    {"tilde", "~"},        {"tilde_slash", "~/"},      {"tilde_path", "~/home"},
    {"relative", "home"},  {"dot_relative", "./home"}, {"empty", ""},
    {"missing", "@/gone"}, {"a_file", "@/file"},       {"not_utf8", "@/home\xF0"},
    {"root", "/"},         {"root_twice", "//"},       {"root_by_a_link", "@/root_link"},
};

class UnusableHome : public Scratch, public ::testing::WithParamInterface<Home_Case>
{
};

// The child works in the scratch folder, where a relative "home" with a Documents folder and a config folder exists,
// so a look-up that took the working directory's "home" for the user's would write there.
TEST_P(UnusableHome, gives_no_folder_and_writes_nothing_anywhere)
{
    ASSERT_TRUE(scratch.getChildFile("home/Documents").createDirectory());
    ASSERT_TRUE(scratch.getChildFile("home/.config").createDirectory());
    ASSERT_TRUE(scratch.getChildFile("file").replaceWithText("x"));
    ASSERT_EQ(::mkdir((path({}) + "/home\xF0").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((path({}) + "/home\xF0/Documents").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/", (path({}) + "/root_link").c_str()), 0);
    const auto before = everythingBelow(path({}));
    const auto rootHeldConfig = juce::File("/.config").exists();
    const auto rootHeldDocuments = juce::File("/Documents").exists();

    auto home = GetParam().home;
    if (!home.empty() && home[0] == '@')
        home = path({}) + home.substr(1);

    const auto outcome = inChild(
        [&]
        {
            if (::chdir(path({}).c_str()) != 0)
                return std::string("no scratch");
            ::setenv("HOME", home.c_str(), 1);
            auto found = lookUpFolders();
            found += getPresetRootFolder().getFullPathName().toStdString() + "\n";
            found += installFactoryPresets() ? "installed\n" : "\n";
            return found;
        });

    ASSERT_TRUE(outcome.finished) << describe(outcome);
    EXPECT_EQ(outcome.output, "\n\n\n\n\n");
    EXPECT_EQ(everythingBelow(path({})), before);
    EXPECT_FALSE(juce::File("/.config/Kelmora").exists());
    EXPECT_FALSE(juce::File("/Documents/Kelmora").exists());
    EXPECT_EQ(juce::File("/.config").exists(), rootHeldConfig);
    EXPECT_EQ(juce::File("/Documents").exists(), rootHeldDocuments);
}

INSTANTIATE_TEST_SUITE_P(UserFolders, UnusableHome, ::testing::ValuesIn(unusableHomes),
                         [](const auto& p) { return std::string(p.param.label); });

// -- user-dirs.dirs ------------------------------------------------------------------------------------------------

enum class Source
{
    text,
    fifo,
    device,
    oversized
};

struct Dirs_Case
{
    const char* label;
    Source source;
    std::string content; // "@" stands for the home folder's absolute path
    const char* config;  // the expected folders, relative to home
    const char* documents;
    const char* desktop;
};

const Dirs_Case dirsCases[] = {
    // What xdg-user-dirs writes, and the forms JUCE read before: taken as they were, so no user's files move.
    {"home_relative", Source::text, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n", ".config",
     "Docs", "Desk"},
    {"absolute", Source::text, "XDG_DOCUMENTS_DIR=\"@/Docs\"\n", ".config", "Docs", "Desktop"},
    {"crlf_comments_blanks_and_no_quotes", Source::text, "# made by hand\r\n\r\n  XDG_DOCUMENTS_DIR = $HOME/Docs\r\n",
     ".config", "Docs", "Desktop"},
    {"first_existing_folder_wins", Source::text, "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
     ".config", "Docs", "Desktop"},
    {"config_folder_from_the_file", Source::text, "XDG_CONFIG_HOME=\"$HOME/Conf\"\n", "Conf", "Documents", "Desktop"},
    {"desktop_disabled_as_home", Source::text, "XDG_DESKTOP_DIR=\"$HOME/\"\n", ".config", "Documents", ""},
    // Not read, or not understood: the defaults.
    {"fifo", Source::fifo, {}, ".config", "Documents", "Desktop"},
    {"link_to_dev_zero", Source::device, {}, ".config", "Documents", "Desktop"},
    {"oversized", Source::oversized, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", ".config", "Documents", "Desktop"},
    {"relative_to_the_working_folder", Source::text, "XDG_DOCUMENTS_DIR=\"Docs\"\n", ".config", "Documents", "Desktop"},
    {"tilde", Source::text, "XDG_DOCUMENTS_DIR=\"~/Docs\"\n", ".config", "Documents", "Desktop"},
    {"longer_name", Source::text, "XDG_DOCUMENTS_DIRECTORY=\"$HOME/Docs\"\n", ".config", "Documents", "Desktop"},
    {"unbalanced_quote", Source::text, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", ".config", "Documents", "Desktop"},
    {"other_variable", Source::text, "XDG_DOCUMENTS_DIR=\"$HOME/$USER\"\n", ".config", "Documents", "Desktop"},
    {"command_substitution", Source::text, "XDG_DOCUMENTS_DIR=\"$HOME/`Docs`\"\n", ".config", "Documents", "Desktop"},
    {"not_utf8", Source::text, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\xF0\"\n", ".config", "Documents", "Desktop"},
    {"names_a_file", Source::text, "XDG_DOCUMENTS_DIR=\"$HOME/file\"\n", ".config", "Documents", "Desktop"},
    {"no_equals_sign", Source::text, "XDG_DOCUMENTS_DIR \"$HOME/Docs\"\n", ".config", "Documents", "Desktop"},
    // The file-system root, however it is spelt, is nobody's folder: options and presets would land in "/Kelmora".
    {"root_spelt_with_a_dot", Source::text, "XDG_DOCUMENTS_DIR=\"/.\"\n", ".config", "Documents", "Desktop"},
    {"root_spelt_through_a_parent", Source::text, "XDG_CONFIG_HOME=\"/tmp/..\"\nXDG_DOCUMENTS_DIR=\"/tmp/..\"\n",
     ".config", "Documents", "Desktop"},
    {"root_spelt_through_proc", Source::text,
     "XDG_CONFIG_HOME=\"/proc/self/root\"\nXDG_DESKTOP_DIR=\"/proc/self/root\"\nXDG_DOCUMENTS_DIR=\"/proc/self/root\"\n"
     "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
     ".config", "Docs", "Desktop"},
};

class UserDirs : public Scratch, public ::testing::WithParamInterface<Dirs_Case>
{
};

TEST_P(UserDirs, name_the_folders_or_give_the_defaults_without_blocking)
{
    const auto& param = GetParam();
    const auto home = scratch.getChildFile("home");
    // Folders for every name a case uses, so that a look-up that took a bad line would find it there.
    for (const auto* name : {".config", "Docs", "Desk", "Conf", "$USER", "`Docs`"})
        ASSERT_TRUE(home.getChildFile(name).createDirectory()) << name;
    ASSERT_TRUE(home.getChildFile("file").replaceWithText("x"));
    ASSERT_EQ(::mkdir((home.getFullPathName().toStdString() + "/Docs\xF0").c_str(), 0700), 0);

    const auto dirs = home.getChildFile(".config/user-dirs.dirs").getFullPathName().toStdString();
    auto content = param.content;
    for (auto at = content.find('@'); at != std::string::npos; at = content.find('@'))
        content.replace(at, 1, home.getFullPathName().toStdString());
    switch (param.source)
    {
    case Source::fifo:
        ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
        break;
    case Source::device:
        ASSERT_EQ(::symlink("/dev/zero", dirs.c_str()), 0);
        break;
    case Source::oversized:
        content += "#" + std::string(70 * 1024, 'x') + "\n";
        [[fallthrough]];
    case Source::text:
        std::ofstream(dirs, std::ios::binary) << content;
        break;
    }

    const auto homePath = home.getFullPathName().toStdString();
    const auto outcome = inChild(
        [&]
        {
            // A look-up that read a relative value against the working folder would find Docs here.
            if (::chdir(homePath.c_str()) != 0)
                return std::string("no home");
            ::setenv("HOME", homePath.c_str(), 1);
            return lookUpFolders();
        });

    ASSERT_TRUE(outcome.finished) << describe(outcome);
    const auto expected = [&](const char* relative)
    { return (*relative == 0 ? home : home.getChildFile(relative)).getFullPathName().toStdString() + "\n"; };
    EXPECT_EQ(outcome.output, expected(param.config) + expected(param.documents) + expected(param.desktop));
}

INSTANTIATE_TEST_SUITE_P(UserFolders, UserDirs, ::testing::ValuesIn(dirsCases),
                         [](const auto& p) { return std::string(p.param.label); });

// Options and guides stay in ~/.config whatever XDG_CONFIG_HOME says in the environment: that is where they have
// always been written, and a user who sets the variable for other programs keeps them.
TEST_F(Scratch, the_config_folder_does_not_follow_the_environment)
{
    const auto home = scratch.getChildFile("home");
    ASSERT_TRUE(home.getChildFile("elsewhere").createDirectory());
    const auto homePath = home.getFullPathName().toStdString();
    const auto elsewhere = home.getChildFile("elsewhere").getFullPathName().toStdString();

    for (const auto& value : {std::string("relative"), std::string("~"), elsewhere})
    {
        SCOPED_TRACE(value);
        const auto outcome = inChild(
            [&]
            {
                ::setenv("HOME", homePath.c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", value.c_str(), 1);
                return userApplicationDataFolder().getFullPathName().toStdString();
            });
        ASSERT_TRUE(outcome.finished) << describe(outcome);
        EXPECT_EQ(outcome.output, home.getChildFile(".config").getFullPathName().toStdString());
    }
}
} // namespace
