#include "shared_constants/Desktop_Open.h"

#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace corvane
{
bool openWithDesktop(const juce::String& argument, bool waitForExit)
{
    std::string program = "xdg-open";
    std::string text = argument.toStdString();
    char* argv[] = {program.data(), text.data(), nullptr};

    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    const auto reap = [child]
    {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    };

    if (waitForExit)
        reap();
    else
        std::thread(reap).detach();
    return true;
}
} // namespace corvane
