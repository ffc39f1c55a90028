// Asks the update server whether a version newer than ours exists. Nothing is downloaded or installed: a found
// update only publishes its version and a download link that the options menu offers to open.
//
// Every request is HTTPS with the peer's certificate and host name checked, redirects are followed by hand and only to
// HTTPS, a reply body is capped at Max_Reply_Bytes and parsed by the bounded JSON reader, which stops at its nesting
// and value limits while it reads, and a request has an overall deadline. The version text must be digits and dots; the
// download link must be an HTTPS address on the maker's domain with nothing a command line could misread.
//
// The outcome is published as one Update_Result (status, version and link together) that belongs to the process,
// not to the checker: it survives the checker, which is deleted with the last processor, and a new check replaces it
// whole instead of rewriting strings that an editor may be reading.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
// One check's outcome. Never changed once published.
struct Update_Result
{
    // 0 no check yet, 1 newer version, 2 no usable reply, 3 up to date.
    int status = 0;
    // The newer version found; an up-to-date reply keeps the one found before it.
    juce::String version;
    // That version's download link when it passed isAllowedExternalLink, else empty.
    juce::String downloadUrl;
};

// The last outcome published in this process (status 0 before any). Any thread.
std::shared_ptr<const Update_Result> publishedUpdateResult();
// Replaces the published outcome. Any thread; readers holding the old one keep it intact.
void publishUpdateResult(Update_Result result);

// One reply of the update server. Only `version` and `downloadUrl` are used; the other two are read and kept for a
// later display.
struct Latest_Version_Info
{
    Latest_Version_Info(juce::String versionIn, juce::String notesIn, juce::String downloadUrlIn,
                        juce::String newReleaseIn);

    // Compares the first three dot-separated parts numerically ("1.0.10" is newer than "1.0.7"); missing or empty
    // parts count as 0. A version text that is not digits and dots is never newer.
    bool isNewerThanCurrent() const;

    juce::String version;
    juce::String notes;
    juce::String downloadUrl;
    juce::String newRelease;
};

// The members of the server's version document this build takes, each named here only: the document is written by
// the server, not by us, so this one table is what the reader and its tests use. Everything else is read past.
struct Latest_Version_Keys
{
    juce::String version;     // this product's key
    juce::String notes;       // the key with "-Notes"
    juce::String downloadUrl; // the key with "-" and getPlatformTag()
    juce::String newRelease;
};
const Latest_Version_Keys& latestVersionKeys();

// The server's version document (JSON, read by the bounded reader), or null when it is not one: not an object, or no
// version for this product. The platform's link and the other texts may be empty.
std::unique_ptr<Latest_Version_Info> parseLatestVersionReply(const void* data, size_t size);

// True when `candidate` is newer than `current` by the rule of isNewerThanCurrent.
bool isVersionNewer(const juce::String& current, const juce::String& candidate);

// Digits and dots only, at most Max_Version_Chars characters, not empty.
inline constexpr int Max_Version_Chars = 32;
bool isWellFormedVersion(const juce::String& version);

// The maker's domain: download links and the menu's web link may only point at it (or a host under it).
inline constexpr const char* Maker_Domain = "kelmora.com";
inline constexpr const char* Maker_Web_Site = "https://www.kelmora.com/";

// The two addresses asked in turn. Builds configured for tests have none, so no test or CI run can reach the
// outside world; tests give a loopback server's addresses instead, with the certificate authority that signed that
// server's certificate (trusted for these requests only; empty: the system's store).
struct Update_Server_Addresses
{
    juce::String primary;
    juce::String secondary;
    juce::String certificateAuthorityFile;

    static Update_Server_Addresses compiledIn();
};

class LatestVersionCheckerAndUpdater : public juce::Thread
{
  public:
    // Replies are a few hundred bytes; a larger body is not the server's document.
    static constexpr int Max_Reply_Bytes = 64 * 1024;
    static constexpr int Connection_Timeout_Ms = 5000;
    static constexpr int Max_Redirects = 5;
    // The whole of one request, redirects included: a server that trickles its reply cannot hold the check.
    static constexpr int Request_Deadline_Ms = 10000;

    explicit LatestVersionCheckerAndUpdater(Update_Server_Addresses addresses = Update_Server_Addresses::compiledIn());
    ~LatestVersionCheckerAndUpdater() override;

    // The one instance of the host process, created on first use and kept until the plug-in is unloaded.
    // Message thread only.
    static LatestVersionCheckerAndUpdater& getInstance();

    // Whether the process-wide instance exists (it is created by getInstance and deleted with the last processor).
    static bool hasInstance();

    // The addresses the process-wide instance asks (the compiled-in ones unless a test sets others). Message thread,
    // while no check runs.
    static void setServerAddresses(Update_Server_Addresses addresses);

    // One check: the primary address, then the secondary one when the first gives no usable reply, and its outcome
    // published. Runs on this object's thread (the automatic check and the menu's Check Now); a check started
    // directly while another runs waits for it.
    void checkForNewVersion();

    // One request; nothing when no usable reply came back.
    std::unique_ptr<Latest_Version_Info> fetchLatestVersionInfo(const juce::String& address);

    // The reply key suffix of this build's download link: "linux" (the Windows build asks for "win").
    static const char* getPlatformTag();

  private:
    void run() override;

    Update_Server_Addresses addresses;
    juce::CriticalSection checkLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LatestVersionCheckerAndUpdater)
};

// Keeps the process-wide checker alive while any processor exists: each processor holds one. When the last one
// goes, the checker's thread is stopped and the instance deleted, so no check runs into the library's unloading.
class Update_Checker_Lifetime
{
  public:
    Update_Checker_Lifetime();
    ~Update_Checker_Lifetime();
    Update_Checker_Lifetime(const Update_Checker_Lifetime&) = delete;
    Update_Checker_Lifetime& operator=(const Update_Checker_Lifetime&) = delete;
};

// Where a request may go: HTTPS only. Every redirect target is held to the same rule, so a reply can never move the
// check onto plain HTTP.
bool isAllowedUpdateAddress(const juce::String& address);

// A link opened in the user's web browser: an absolute HTTPS address on `domain` or a host under it, with no quotes,
// '$', backticks, backslashes, blanks or control characters.
bool isAllowedExternalLink(const juce::String& link, const juce::String& domain = Maker_Domain);

// Opens an allowed link with xdg-open, started with an argument vector (never a shell) and left to the init process,
// or waited for here when `waitForExit` (tests). False when the link is refused or nothing could be started.
bool launchExternalLink(const juce::String& link, bool waitForExit = false);
} // namespace corvane
