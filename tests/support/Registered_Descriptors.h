// A host's run loop on Linux serves a plug-in's work by polling the descriptors the plug-in registered and calling
// the callback of each ready one: what JUCE's VST3 client hands a host's IRunLoop, and what its VST 2.4 idle runs.
// For the tests and measurements that stand for that host in the module's own process.
#pragma once

#include <vector>

#include <poll.h>

namespace juce
{
struct LinuxEventLoopInternal
{
    static void invokeEventLoopCallbackForFd(int);
    static std::vector<int> getRegisteredFds();
};
} // namespace juce

namespace corvane_test
{
// The registered descriptors polled for up to `timeoutMs` into `fds` (kept by the caller, so that a loop reuses it):
// false when none became ready.
inline bool pollRegistered(std::vector<pollfd>& fds, int timeoutMs)
{
    fds.clear();
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        fds.push_back({fd, POLLIN, 0});
    return poll(fds.data(), (nfds_t)fds.size(), timeoutMs) > 0;
}
} // namespace corvane_test
