/*
 * Asks an update server for the latest version over HTTPS, following redirects by hand so that
 * every hop is held to the same address rule, and publishes the outcome for any thread to read.
 * One checker thread is created on demand through an atomic pointer and deleted when the last
 * Update_Checker_Lifetime goes away. Its check runs under checkLock, tries the primary address and
 * then the secondary, parses the size-capped reply as JSON and swaps a new immutable Update_Result
 * in under a mutex. The same address splitter also vets download links before the desktop opens
 * them.
 */
#include "update/Latest_Version_Checker.h"

#include "shared_constants/Desktop_Open.h"
#include "shared_constants/Json_Input.h"
#include "shared_constants/Number_Input.h"
#include "shared_constants/Shared_Constants.h"
#include "shared_constants/Utf8_String.h"

#include <curl/curl.h>

#include <mutex>

#ifndef CORVANE_UPDATE_SERVER
// With an empty server, compiledIn() returns a default-constructed Update_Server_Addresses, and
// only setServerAddresses can supply addresses later.
#define CORVANE_UPDATE_SERVER ""
#endif

namespace corvane
{
namespace
{
// The one checker, or null. getInstance sets it; the destructor clears it only while it still
// points at that object.
std::atomic<LatestVersionCheckerAndUpdater*> instancePointer{nullptr};

// The published outcome. The lock guards only the pointer swap and copy; the result itself is immutable.
struct Published_Update_Result
{
    std::mutex lock;
    // Starts as a default Update_Result, so a reader never gets null before the first check
    // publishes.
    std::shared_ptr<const Update_Result> result = std::make_shared<const Update_Result>();
};

Published_Update_Result& publishedResult()
{
    static Published_Update_Result published;
    return published;
}

// Update_Checker_Lifetime raises and lowers this count; the holder that brings it to zero deletes
// the checker.
std::atomic<int> lifetimeHolders{0}; // processors alive

// Starts from the compiled-in server and is overwritten by setServerAddresses. getInstance copies
// it into each new checker.
Update_Server_Addresses& configuredAddresses()
{
    static Update_Server_Addresses addresses = Update_Server_Addresses::compiledIn();
    return addresses;
}

// A version part read by the one strict number reader. Only digits reach it (isWellFormedVersion), so a part is a
// whole number far inside double's range; an empty part ("1..2") or a missing one counts as 0.
double versionPart(const juce::StringArray& parts, int index)
{
    // For "1.10", index 1 reads 10 and index 2 is past the parts, so it reads 0.
    return index < parts.size() ? readNumber(parts[index]).value_or(0.0) : 0.0;
}

// Splits "scheme://host[:port]/path" strictly. A user-info part ("a@b"), a bare IPv6 host other than loopback,
// spaces or control characters make the address unusable rather than being guessed at.
struct Address_Parts
{
    juce::String scheme;
    juce::String host;
};

bool splitAddress(const juce::String& address, Address_Parts& parts)
{
    // Any character at or below a space, or at or above 0x7f, refuses the whole address, so
    // non-ASCII hosts never reach the host check.
    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (*p <= ' ' || *p >= 0x7f)
            return false;

    const auto schemeEnd = address.indexOf("://");
    if (schemeEnd <= 0)
        return false;

    parts.scheme = address.substring(0, schemeEnd).toLowerCase();
    const auto rest = address.substring(schemeEnd + 3);
    auto authority = rest.upToFirstOccurrenceOf("/", false, false);
    authority = authority.upToFirstOccurrenceOf("?", false, false).upToFirstOccurrenceOf("#", false, false);
    if (authority.isEmpty() || authority.containsChar('@') || authority.containsChar('\\'))
        return false;

    // A bracketed host is accepted only as loopback, with an optional all-digit port after the
    // bracket.
    if (authority.startsWithChar('['))
    {
        const auto close = authority.indexOfChar(']');
        if (close < 0)
            return false;
        parts.host = authority.substring(0, close + 1);
        const auto after = authority.substring(close + 1);
        if (after.isNotEmpty() && !(after.startsWithChar(':') && after.substring(1).containsOnly("0123456789")))
            return false;
        return parts.host == "[::1]";
    }

    parts.host = authority.upToFirstOccurrenceOf(":", false, false).toLowerCase();
    const auto port = authority.fromFirstOccurrenceOf(":", false, false);
    // "host:" and "host:1:2" both fail here, because the port after the first ":" must be digits
    // only.
    if (authority.containsChar(':') && (port.isEmpty() || !port.containsOnly("0123456789")))
        return false;

    return parts.host.isNotEmpty() && parts.host.containsOnly("abcdefghijklmnopqrstuvwxyz0123456789.-");
}

struct Capped_Body
{
    juce::MemoryBlock* body;
    size_t limit;
};

// A libcurl write callback. Returning fewer bytes than it was given ends the transfer with an
// error, so a reply over the limit fails outright instead of being kept in part.
size_t appendCapped(char* data, size_t size, size_t count, void* user)
{
    auto& target = *static_cast<Capped_Body*>(user);
    const auto bytes = size * count;
    if (target.body->getSize() + bytes > target.limit)
        return 0; // makes the transfer fail
    target.body->append(data, bytes);
    return bytes;
}

// Owns one easy handle and cleans it up on every return path; the handle is null when
// initialisation failed.
struct Curl_Handle
{
    Curl_Handle() : handle(curl_easy_init()) {}
    ~Curl_Handle()
    {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
    }
    CURL* handle;
};

// Lets a stopping thread (the last processor going away) end a transfer at once instead of waiting for its deadline.
int abortWhenThreadStops(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return from the progress callback aborts the transfer. It is called only because
    // NOPROGRESS is set to 0 below.
    return juce::Thread::currentThreadShouldExit() ? 1 : 0;
}

enum class Fetch_Outcome
{
    body,
    redirect,
    failed
};

// One HTTPS GET without following redirects; on a redirect `next` receives the absolute target.
Fetch_Outcome getOnce(const juce::String& address, const juce::String& caFile, long timeLeftMs, juce::MemoryBlock& body,
                      juce::String& next)
{
    // Each hop uses a fresh handle, so no connection or option state carries over from the
    // previous hop.
    Curl_Handle curl;
    if (curl.handle == nullptr)
        return Fetch_Outcome::failed;

    Capped_Body sink{&body, (size_t)LatestVersionCheckerAndUpdater::Max_Reply_Bytes};
    auto* h = curl.handle;
    // Integer division: 5000 ms gives 5 s, so a transfer slower than 100 bytes per second for 5 s
    // is aborted.
    const auto timeoutSeconds = (long)(LatestVersionCheckerAndUpdater::Connection_Timeout_Ms / 1000);
    // Every option must be accepted; if the library refuses any one of them, the fetch fails
    // instead of running without it.
    const bool configured =
        curl_easy_setopt(h, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_SSLVERSION, (long)CURL_SSLVERSION_TLSv1_2) == CURLE_OK &&
        (caFile.isEmpty() || curl_easy_setopt(h, CURLOPT_CAINFO, caFile.toRawUTF8()) == CURLE_OK) &&
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeLeftMs) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, abortWhenThreadStops) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, (long)LatestVersionCheckerAndUpdater::Connection_Timeout_Ms) ==
            CURLE_OK &&
        // A server that connects and then stalls must not hold the check (and the editor's close) for ever.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE, (long)LatestVersionCheckerAndUpdater::Max_Reply_Bytes) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendCapped) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!configured || curl_easy_perform(h) != CURLE_OK)
        return Fetch_Outcome::failed;

    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return Fetch_Outcome::failed;
    // A successful perform can still carry any HTTP status. Only 200 counts as a body, and any
    // status other than the five redirects below fails.
    if (status == 200)
        return Fetch_Outcome::body;

    char* location = nullptr;
    // REDIRECT_URL reports the absolute target resolved from Location even though following is
    // off.
    const bool isRedirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!isRedirect || curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr)
        return Fetch_Outcome::failed;

    // The server's bytes: a Location that is not UTF-8 keeps U+FFFD where it breaks, which no allowed address holds.
    next = textFromOutsideBytes(location);
    return Fetch_Outcome::redirect;
}
} // namespace

namespace
{
// The request loop follows redirects itself rather than letting the library do it, so that every hop is held to
// the address rule before it is contacted: a redirect to plain HTTP or to a malformed address ends the request.
bool fetchCapped(const juce::String& address, const juce::String& caFile, juce::MemoryBlock& body)
{
    // One deadline covers every hop. Each request gets only the time left, so a chain of redirects
    // cannot stretch the total.
    const auto deadline =
        juce::Time::getMillisecondCounterHiRes() + LatestVersionCheckerAndUpdater::Request_Deadline_Ms;
    juce::String current = address;
    // Runs at most Max_Redirects + 1 requests. A redirect on the last one leaves the loop and
    // fails.
    for (int hop = 0; hop <= LatestVersionCheckerAndUpdater::Max_Redirects; ++hop)
    {
        if (current.isEmpty() || !isAllowedUpdateAddress(current))
            return false;

        const auto timeLeftMs = (long)(deadline - juce::Time::getMillisecondCounterHiRes());
        if (timeLeftMs <= 0)
            return false;

        // Cleared so that a redirect's own body does not end up in front of the next reply.
        body.reset();
        juce::String next;
        switch (getOnce(current, caFile, timeLeftMs, body, next))
        {
        case Fetch_Outcome::body:
            return true;
        case Fetch_Outcome::redirect:
            current = next;
            break;
        case Fetch_Outcome::failed:
            return false;
        }
    }
    return false;
}
} // namespace

Latest_Version_Info::Latest_Version_Info(juce::String versionIn, juce::String notesIn, juce::String downloadUrlIn,
                                         juce::String newReleaseIn)
    : version(std::move(versionIn)), notes(std::move(notesIn)), downloadUrl(std::move(downloadUrlIn)),
      newRelease(std::move(newReleaseIn))
{
}

bool Latest_Version_Info::isNewerThanCurrent() const
{
    return isVersionNewer(Version_String, version);
}

bool isWellFormedVersion(const juce::String& version)
{
    // Only digits and dots, at most Max_Version_Chars long: "1.2-beta" and "" are refused.
    return version.isNotEmpty() && version.length() <= Max_Version_Chars && version.containsOnly("0123456789.");
}

bool isVersionNewer(const juce::String& current, const juce::String& candidate)
{
    if (!isWellFormedVersion(candidate))
        return false;

    const auto ours = juce::StringArray::fromTokens(current, ".", "");
    const auto theirs = juce::StringArray::fromTokens(candidate, ".", "");

    for (int i = 0; i < 3; ++i)
    {
        const auto a = versionPart(ours, i);
        const auto b = versionPart(theirs, i);
        if (a != b)
            return a < b;
    }
    return false;
}

Update_Server_Addresses Update_Server_Addresses::compiledIn()
{
    const juce::String server{CORVANE_UPDATE_SERVER};
    if (server.isEmpty())
        return {};
    return {server + "/download/kelmora_updater", server + "/download/kelmora_updater_sub", {}};
}

// Splitting must succeed and the scheme must be exactly https, so plain HTTP is refused.
bool isAllowedUpdateAddress(const juce::String& address)
{
    Address_Parts parts;
    if (!splitAddress(address, parts))
        return false;
    return parts.scheme == "https";
}

// The host must equal the domain or end in "." plus the domain. "dl.example.org" passes for
// "example.org", while "otherexample.org" does not.
bool isAllowedExternalLink(const juce::String& link, const juce::String& domain)
{
    // Blanks and control characters are refused by splitAddress; these would mean something to a shell or to a
    // desktop launcher that passes the address on.
    if (link.containsAnyOf("\"'`$\\<>|;{}^"))
        return false;

    Address_Parts parts;
    if (!splitAddress(link, parts) || parts.scheme != "https")
        return false;

    const auto wanted = domain.toLowerCase();
    return wanted.isNotEmpty() && (parts.host == wanted || parts.host.endsWith("." + wanted));
}

// A link that fails the rule never reaches the desktop opener.
bool launchExternalLink(const juce::String& link, bool waitForExit)
{
    if (!isAllowedExternalLink(link))
        return false;

    return openWithDesktop(link, waitForExit);
}

// Copying the pointer under the lock gives the caller a snapshot that stays valid after later
// publishes.
std::shared_ptr<const Update_Result> publishedUpdateResult()
{
    auto& published = publishedResult();
    const std::lock_guard<std::mutex> held(published.lock);
    return published.result;
}

void publishUpdateResult(Update_Result result)
{
    auto next = std::make_shared<const Update_Result>(std::move(result));
    auto& published = publishedResult();
    const std::lock_guard<std::mutex> held(published.lock);
    // `next` takes the old result and lets it go after the lock: a reader that copied it keeps it alive.
    published.result.swap(next);
}

Update_Checker_Lifetime::Update_Checker_Lifetime()
{
    ++lifetimeHolders;
}

Update_Checker_Lifetime::~Update_Checker_Lifetime()
{
    // Only the holder that brings the count to zero deletes the checker.
    if (--lifetimeHolders > 0)
        return;
    // The destructor stops the thread (a running transfer ends at its next progress call) and clears the pointer.
    delete instancePointer.load();
}

LatestVersionCheckerAndUpdater::LatestVersionCheckerAndUpdater(Update_Server_Addresses addressesIn)
    : juce::Thread("VersionChecker"), addresses(std::move(addressesIn))
{
}

LatestVersionCheckerAndUpdater::~LatestVersionCheckerAndUpdater()
{
    // Waits up to 6000 ms for a running check to end before the object is freed.
    stopThread(6000);
    auto* self = this;
    // Clears the shared pointer only if it still names this object.
    instancePointer.compare_exchange_strong(self, nullptr);
}

LatestVersionCheckerAndUpdater& LatestVersionCheckerAndUpdater::getInstance()
{
    if (auto* existing = instancePointer.load())
        return *existing;

    // A new checker takes a copy of the addresses configured at this moment.
    auto* created = new LatestVersionCheckerAndUpdater(configuredAddresses());
    instancePointer.exchange(created);
    return *created;
}

bool LatestVersionCheckerAndUpdater::hasInstance()
{
    return instancePointer.load() != nullptr;
}

void LatestVersionCheckerAndUpdater::setServerAddresses(Update_Server_Addresses newAddresses)
{
    // The stored copy serves future instances. The live checker is changed only under checkLock,
    // so a running check finishes with the addresses it began with.
    configuredAddresses() = newAddresses;
    if (auto* existing = instancePointer.load())
    {
        const juce::ScopedLock serialised(existing->checkLock);
        existing->addresses = std::move(newAddresses);
    }
}

const char* LatestVersionCheckerAndUpdater::getPlatformTag()
{
    return "linux";
}

void LatestVersionCheckerAndUpdater::run()
{
    // The thread runs one check per start.
    checkForNewVersion();
}

void LatestVersionCheckerAndUpdater::checkForNewVersion()
{
    // Serialises checks with each other and with setServerAddresses.
    const juce::ScopedLock serialised(checkLock);

    auto record = fetchLatestVersionInfo(addresses.primary);
    // The secondary is tried only when the primary fetch failed or its reply had no version.
    if (record == nullptr)
        record = fetchLatestVersionInfo(addresses.secondary);

    // On failure, and when nothing is newer, the earlier version and download URL are kept and
    // only the status number changes.
    const auto earlier = publishedUpdateResult();
    if (record == nullptr)
    {
        publishUpdateResult({2, earlier->version, earlier->downloadUrl});
        return;
    }

    // The new version is published even when its download link fails the external-link rule; the
    // link is then left empty.
    if (record->isNewerThanCurrent())
        publishUpdateResult(
            {1, record->version, isAllowedExternalLink(record->downloadUrl) ? record->downloadUrl : juce::String()});
    else
        publishUpdateResult({3, earlier->version, earlier->downloadUrl});
}

std::unique_ptr<Latest_Version_Info> LatestVersionCheckerAndUpdater::fetchLatestVersionInfo(const juce::String& address)
{
    juce::MemoryBlock body;
    // Redirects and the size cap are handled in fetchCapped, so a partial or oversized reply never
    // reaches the parser.
    if (!fetchCapped(address, addresses.certificateAuthorityFile, body))
        return nullptr;

    return parseLatestVersionReply(body.getData(), body.getSize());
}

const Latest_Version_Keys& latestVersionKeys()
{
    // Built once. For a product key K they are K, "K-Notes", "K-linux" and "new-release".
    static const Latest_Version_Keys keys{Update_Product_Key, Update_Product_Key + "-Notes",
                                          Update_Product_Key + "-" + LatestVersionCheckerAndUpdater::getPlatformTag(),
                                          "new-release"};
    return keys;
}

std::unique_ptr<Latest_Version_Info> parseLatestVersionReply(const void* data, size_t size)
{
    const auto& keys = latestVersionKeys();
    // The parser is given only these names. The lambda below reads a key through the same set, and
    // any key or property it does not find becomes empty text.
    static const Known_Names names{keys.version, keys.notes, keys.downloadUrl, keys.newRelease};

    const auto parsed = parseOutsideJson(data, size, names);
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return nullptr;

    const auto text = [object](const juce::String& key)
    {
        const auto* name = names.find(key.toStdString());
        return name == nullptr ? juce::String() : object->getProperty(*name).toString();
    };

    auto version = text(keys.version);
    // A reply without a version counts as no reply, so the caller falls back to the secondary
    // address.
    if (version.isEmpty())
        return nullptr;

    return std::make_unique<Latest_Version_Info>(std::move(version), text(keys.notes), text(keys.downloadUrl),
                                                 text(keys.newRelease));
}
} // namespace corvane
