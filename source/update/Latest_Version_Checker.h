// Asks the update server whether a version newer than ours exists. Nothing is downloaded or installed: a found
// update only publishes its version and a download link that the options menu offers to open.
//
// The outcome goes to the process-wide values of processor/Options.h: `updateCheckStatus` (1 newer, 2 no usable
// reply, 3 up to date) is stored with release semantics after `latestVersion` and `downloadUrl`, so a reader that
// acquires 1 also sees both strings.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
// One reply of the update server. Only `version` and `downloadUrl` are used; the other two are read and kept for a
// later display.
struct Latest_Version_Info
{
    Latest_Version_Info(juce::String versionIn, juce::String notesIn, juce::String downloadUrlIn,
                        juce::String newReleaseIn);

    // Compares the first three dot-separated parts numerically ("1.0.10" is newer than "1.0.7"); missing parts and
    // parts that are not numbers count as 0.
    bool isNewerThanCurrent() const;

    juce::String version;
    juce::String notes;
    juce::String downloadUrl;
    juce::String newRelease;
};

// True when `candidate` is newer than `current` by the rule of isNewerThanCurrent.
bool isVersionNewer(const juce::String& current, const juce::String& candidate);

// The two addresses asked in turn. Builds configured for tests have none, so no test or CI run can reach the
// outside world; tests give a loopback server's addresses instead.
struct Update_Server_Addresses
{
    juce::String primary;
    juce::String secondary;

    static Update_Server_Addresses compiledIn();
};

class LatestVersionCheckerAndUpdater : public juce::Thread
{
  public:
    // Replies are a few hundred bytes; a larger body is not the server's document.
    static constexpr int Max_Reply_Bytes = 64 * 1024;
    static constexpr int Connection_Timeout_Ms = 5000;
    static constexpr int Max_Redirects = 5;

    explicit LatestVersionCheckerAndUpdater(Update_Server_Addresses addresses = Update_Server_Addresses::compiledIn());
    ~LatestVersionCheckerAndUpdater() override;

    // The one instance of the host process, created on first use and kept until the plug-in is unloaded.
    // Message thread only.
    static LatestVersionCheckerAndUpdater& getInstance();

    // One check: the primary address, then the secondary one when the first gives no usable reply. Runs on this
    // object's thread (the automatic check) or on the message thread (Check Now); a check started while another
    // runs waits for it, so results are never written by two checks at once.
    void checkForNewVersion();

    // One request; nothing when no usable reply came back.
    std::unique_ptr<Latest_Version_Info> fetchLatestVersionInfo(const juce::String& address);

    static const char* getPlatformTag();

    // Written by the check before it publishes status 1; read by the editor and menu after acquiring status 1.
    juce::String latestVersion;
    juce::String downloadUrl;

  private:
    void run() override;

    Update_Server_Addresses addresses;
    juce::CriticalSection checkLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LatestVersionCheckerAndUpdater)
};

// Where a request may go: HTTPS anywhere, or plain HTTP to this machine's loopback interface (the tests' server).
// Every redirect target is held to the same rule, so a reply can never move the check onto plain HTTP.
bool isAllowedUpdateAddress(const juce::String& address);

// The download link is opened in the user's web browser, so only an absolute HTTPS address is kept.
bool isAllowedDownloadLink(const juce::String& link);
} // namespace corvane
