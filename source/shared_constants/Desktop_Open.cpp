#include "shared_constants/Desktop_Open.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvane
{
namespace
{
constexpr const char* Program = "xdg-open";

void reap(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
}

// Every place PATH offers for the program, as execvp would try them, spelled out before any fork: the forked children
// may only make async-signal-safe calls, and execve is one, the search of execvp is not.
std::vector<std::string> candidatePaths()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::string::size_type start = 0;
    for (;;)
    {
        const auto end = folders.find(':', start);
        auto folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + Program);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return candidates;
}

// The opener is started by a child that exits at once, so the program is the init process's to reap, not ours: no
// thread of the module waits for it, and the module may be unloaded while it runs. The program's start is reported
// back through a pipe that its exec closes; a failed start writes its error there instead.
bool startDetached(char* const argv[])
{
    const auto candidates = candidatePaths();
    std::vector<const char*> paths;
    for (const auto& candidate : candidates)
        paths.push_back(candidate.c_str());

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t middle = ::fork();
    if (middle < 0)
    {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }

    if (middle == 0)
    {
        // From here to the exec, async-signal-safe calls only: the host's other threads may hold any lock.
        ::close(report[0]);
        const pid_t opener = ::fork();
        if (opener == 0)
        {
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            int error = ENOENT;
            for (const auto* candidate : paths)
            {
                ::execve(candidate, argv, environ);
                if (errno != ENOENT && errno != ENOTDIR)
                    error = errno;
            }
            ssize_t written;
            do
                written = ::write(report[1], &error, sizeof error);
            while (written < 0 && errno == EINTR);
            ::_exit(127);
        }
        if (opener < 0)
        {
            const int error = errno;
            ssize_t written;
            do
                written = ::write(report[1], &error, sizeof error);
            while (written < 0 && errno == EINTR);
        }
        ::_exit(0);
    }

    ::close(report[1]);
    reap(middle);

    // End of file once the program started (or its starter gave up); an error number when it could not start.
    int error = 0;
    ssize_t got;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}
} // namespace

bool openWithDesktop(const juce::String& argument, bool waitForExit)
{
    std::string program = Program;
    std::string text = argument.toStdString();
    char* argv[] = {program.data(), text.data(), nullptr};

    if (!waitForExit)
        return startDetached(argv);

    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    reap(child);
    return true;
}
} // namespace corvane
