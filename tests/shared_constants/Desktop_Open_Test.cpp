// The desktop opener as the module starts it: the program with its argument unread by any shell, and, when the caller
// does not wait, a process that is not the module's child, so nothing of the module waits for it and the module may be
// unloaded while it runs.
#include "shared_constants/Desktop_Open.h"
#include "support/Hang_Guard.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
using namespace corvane;

// A folder put first on PATH holding an xdg-open that records its argument and its parent's process id, or none.
class Opener_Folder
{
  public:
    explicit Opener_Folder(bool withOpener) : folder(corvane_test::makeScratchFolder("corvane_opener"))
    {
        if (withOpener)
        {
            const auto script = folder.getChildFile("xdg-open");
            script.replaceWithText("#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$PPID\" > '" + record().getFullPathName() +
                                       ".part'\nmv '" + record().getFullPathName() + ".part' '" +
                                       record().getFullPathName() + "'\n",
                                   false, false, "\n");
            script.setExecutePermission(true);
        }
        const char* old = std::getenv("PATH");
        oldPath = old != nullptr ? old : "";
        // Only this folder and the system's: no xdg-open of the machine's is found behind it.
        setenv("PATH", (folder.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
    }

    ~Opener_Folder()
    {
        setenv("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File record() const { return folder.getChildFile("opened.txt"); }

  private:
    juce::File folder;
    juce::String oldPath;
};

TEST(DesktopOpen, starts_the_program_with_its_argument_and_leaves_no_child_of_the_module_to_wait_for_it)
{
    // Without the test's opener, the machine's own would be found behind it.
    const bool machineHasOpener = juce::File("/usr/bin/xdg-open").exists() || juce::File("/bin/xdg-open").exists();
    const juce::String argument = "/tmp/a guide; $(touch x) 'quoted'.pdf";
    struct Case
    {
        bool withOpener, waitForExit;
    };
    for (const auto& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}})
    {
        if (!c.withOpener && machineHasOpener)
            continue;
        SCOPED_TRACE(juce::String(c.withOpener ? "opener present" : "no opener") +
                     (c.waitForExit ? ", waited for" : ", not waited for"));
        Opener_Folder opener(c.withOpener);
        ASSERT_EQ(openWithDesktop(argument, c.waitForExit), c.withOpener);
        if (!c.withOpener)
            continue;

        const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
        while (!opener.record().existsAsFile() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        juce::StringArray lines;
        lines.addLines(opener.record().loadFileAsString());
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], argument);
        const auto parent = lines[1].getIntValue();
        if (c.waitForExit)
            EXPECT_EQ(parent, ::getpid()) << "a caller that waits waits for its own child";
        else
            EXPECT_NE(parent, ::getpid()) << "the opener is the module's child: something of the module must reap it";
    }
}
} // namespace
