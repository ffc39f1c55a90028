#include "update/Latest_Version_Checker.h"

#include "processor/Options.h"
#include "shared_constants/Json_Input.h"
#include "shared_constants/Shared_Constants.h"

#include "support/Test_Helpers.h"
#include "support/Tls_Loopback_Server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

using namespace corvane;
using namespace corvane_test;

namespace
{
// Host names outside loopback appear below only as text: download links inside replies (never fetched; the tests
// that open one put a recording stand-in for xdg-open first on PATH) and addresses the checker must refuse before
// connecting, in the reserved ".example" domain, which never resolves.
constexpr const char* goodLink = "https://www.kelmora.com/get/Corvane-linux.tar.gz";

juce::String member(const juce::String& key, const juce::String& value)
{
    return juce::JSON::toString(key) + ": " + juce::JSON::toString(value);
}

juce::String versionDocument(const juce::String& version, const juce::String& link = goodLink)
{
    const auto& keys = latestVersionKeys();
    juce::String doc = "{" + member(keys.version, version) + ", " + member(keys.notes, "fixes");
    if (link.isNotEmpty())
        doc << ", " << member(keys.downloadUrl, link);
    return doc + ", " + member(keys.newRelease, "") + ", \"other\": [1, 2]}";
}

class Update_Check : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { authority = std::make_unique<Throwaway_Authority>(); }
    static void TearDownTestSuite() { authority.reset(); }

    void SetUp() override
    {
        // A proxy from the environment would take loopback requests elsewhere.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
        publishUpdateResult({});
    }

    LatestVersionCheckerAndUpdater checker(const juce::String& primaryPath = "/download/kelmora_updater",
                                           const juce::String& secondaryPath = "/download/kelmora_updater_sub")
    {
        return LatestVersionCheckerAndUpdater(
            {server.address(primaryPath), server.address(secondaryPath), authority->authorityFile()});
    }

    static inline std::unique_ptr<Throwaway_Authority> authority;
    Loopback_Server server{authority.get()};
};
} // namespace

TEST(Update_Version_Order, ComparesTheFirstThreePartsNumerically)
{
    struct Case
    {
        const char* reply;
        bool newer;
    };
    const Case cases[] = {
        {"1.0.10", true},
        {"1.1", true},
        {"2", true},
        {"1.0.8", true},
        {"1.0.7", false},
        {"0.9.9", false},
        {"1.0.7.1", false},
        {"1.0", false},
        {"beta", false},
        {"", false},
        // Only digits and dots, at most 32 characters; a huge part is read whole rather than overflowing, and an
        // empty part counts as 0.
        {" 1.0.8", false},
        {"1.0.8-rc", false},
        {"-1.5.0", false},
        {"+2.0.0", false},
        {"99999999999999999999999.0.0", true},
        {"99999999999999999999", true},
        {"1.0.9999999999999999999999999999", true},
        {"1..8", true},
        {"1.0.", false},
        {"1e99999", false},
        {"0.3e4294967296", false},
        {"1.2.3e4e5--", false},
        {"1.5e4294967296", false},
        {"2.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(isVersionNewer("1.0.7", c.reply), c.newer) << c.reply;
        EXPECT_EQ(Latest_Version_Info(c.reply, {}, {}, {}).isNewerThanCurrent(), c.newer) << c.reply;
    }
    EXPECT_EQ(Version_String, "1.0.7");
}

// The reply's table names this product's four members, and each of them is read into its field.
TEST(Update_Reply, EveryMemberOfTheTableIsRead)
{
    const auto& keys = latestVersionKeys();
    EXPECT_EQ(keys.version, "corvane1");
    EXPECT_EQ(keys.notes, "corvane1-Notes");
    EXPECT_EQ(keys.downloadUrl, "corvane1-linux");
    EXPECT_EQ(keys.newRelease, "new-release");

    const auto text = "{" + member(keys.version, "2.0.1") + ", " + member(keys.notes, "notes") + ", " +
                      member(keys.downloadUrl, goodLink) + ", " + member(keys.newRelease, "soon") + "}";
    const auto info = parseLatestVersionReply(text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, "2.0.1");
    EXPECT_EQ(info->notes, "notes");
    EXPECT_EQ(info->downloadUrl, goodLink);
    EXPECT_EQ(info->newRelease, "soon");
}

// What a reply's version becomes once read: the text the comparison sees, or no reply at all.
TEST(Update_Reply, TheVersionIsReadWholeOrTheReplyIsRefused)
{
    const auto reply = [](const std::string& bytes) { return parseLatestVersionReply(bytes.data(), bytes.size()); };

    const auto asNumber = reply(R"({"corvane1": 2})");
    ASSERT_NE(asNumber, nullptr);
    EXPECT_TRUE(asNumber->isNewerThanCurrent());
    EXPECT_EQ(reply(R"({"corvane1": 1e99999})"), nullptr);

    // A NUL ended the document: the rest was never looked at. Inside the version it cut the text short.
    EXPECT_EQ(reply(std::string("{\"corvane1\": \"2.0.0\"}\0garbage", 29)), nullptr);
    EXPECT_EQ(reply(R"({"corvane1": "2.0.0\u0000beta"})"), nullptr);
    EXPECT_EQ(reply(R"({"\u0000": "x", "corvane1": "2.0.0"})"), nullptr);

    const auto huge = reply(R"({"corvane1": "1.0.7e4294967296"})");
    ASSERT_NE(huge, nullptr);
    EXPECT_FALSE(huge->isNewerThanCurrent());
}

TEST(Update_Addresses, OnlyHttpsIsContacted)
{
    struct Case
    {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.kelmora.example/download/kelmora_updater", true},
        {"HTTPS://updates.kelmora.example:8443/x", true},
        {"https://127.0.0.1:8443/x", true},
        {"http://127.0.0.1:8080/x", false},
        {"http://localhost/x", false},
        {"http://updates.kelmora.example/x", false},
        {"http://127.0.0.1@evil.example/x", false},
        {"https://user@updates.kelmora.example/x", false},
        {"file:///etc/passwd", false},
        {"ftp://updates.kelmora.example/x", false},
        {"https://", false},
        {"https://updates.kelmora.example:/x", false},
        {"https://updates kelmora.example/x", false},
        {"updates.kelmora.example/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAllowedUpdateAddress(c.address), c.allowed) << c.address;
}

// Links that would be handed to the desktop: only HTTPS on the maker's domain, and nothing a launcher or a shell could
// read as more than one address.
const char* const hostileLinks[] = {
    "http://www.kelmora.com/get",
    "file:///usr/bin/xterm",
    "--help",
    "https://kelmora.example/get",
    "https://kelmora.com.evil.example/get",
    "https://evilkelmora.com/get",
    "https://www.kelmora.com@evil.example/get",
    "https://www.kelmora.com/get\"; touch /tmp/owned; \"",
    "https://www.kelmora.com/$(touch /tmp/owned)",
    "https://www.kelmora.com/`id`",
    "https://www.kelmora.com/a'b",
    "https://www.kelmora.com/a\\b",
    "https://www.kelmora.com/a b",
    "https://www.kelmora.com/a\nb",
    "https://www.kelmora.com/a\tb",
};

TEST(Update_Links, OnlyPlainHttpsLinksOnTheMakersDomainAreOpened)
{
    EXPECT_TRUE(isAllowedExternalLink(goodLink));
    EXPECT_TRUE(isAllowedExternalLink("https://kelmora.com/"));
    EXPECT_TRUE(isAllowedExternalLink(Maker_Web_Site));
    for (const auto* link : hostileLinks)
        EXPECT_FALSE(isAllowedExternalLink(link)) << link;
}

TEST(Update_Links, ALinkIsLaunchedAsOneArgumentWithoutAShell)
{
    corvane_test::Xdg_Open_Stub xdgOpen;
    for (const auto* link : hostileLinks)
        EXPECT_FALSE(launchExternalLink(link, true)) << link;
    EXPECT_TRUE(xdgOpen.calls().isEmpty()) << xdgOpen.calls().joinIntoString("|");

    const juce::String withQuery = "https://www.kelmora.com/get?os=linux&v=1.1.0#top";
    ASSERT_TRUE(launchExternalLink(withQuery, true));
    EXPECT_EQ(xdgOpen.calls().joinIntoString("|"), withQuery + "|--end--");
}

TEST(Update_Addresses, TestBuildsCompileInNoServer)
{
    // The test configuration must never be able to reach the real server.
    const auto compiled = Update_Server_Addresses::compiledIn();
    EXPECT_TRUE(compiled.primary.isEmpty());
    EXPECT_TRUE(compiled.secondary.isEmpty());

    LatestVersionCheckerAndUpdater checker;
    publishUpdateResult({});
    checker.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 2);
}

TEST_F(Update_Check, PublishesTheOutcomeOfThePrimaryOrElseTheSecondaryReply)
{
    struct Case
    {
        const char* name;
        Canned_Reply primary;
        Canned_Reply secondary;
        int status;
        const char* version;
        const char* link;
    };
    const auto big = versionDocument("1.2.0") + juce::String::repeatedString(" ", 1024 * 1024);
    const auto deep = juce::String::repeatedString("[", 100000);
    const Case cases[] = {
        {"newer on primary", {200, versionDocument("1.2.0")}, {}, 1, "1.2.0", goodLink},
        {"newer 1.0.10", {200, versionDocument("1.0.10")}, {}, 1, "1.0.10", goodLink},
        {"newer 1.1", {200, versionDocument("1.1")}, {}, 1, "1.1", goodLink},
        {"newer 2", {200, versionDocument("2")}, {}, 1, "2", goodLink},
        {"same with a fourth part", {200, versionDocument("1.0.7.1")}, {}, 3, "", ""},
        {"not a version", {200, versionDocument("beta")}, {}, 3, "", ""},
        {"up to date", {200, versionDocument("1.0.7")}, {}, 3, "", ""},
        {"older", {200, versionDocument("0.9.9")}, {}, 3, "", ""},
        {"primary missing, secondary newer", {404, "gone"}, {200, versionDocument("1.0.10")}, 1, "1.0.10", goodLink},
        {"primary not JSON", {200, "<html>"}, {200, versionDocument("1.0.8")}, 1, "1.0.8", goodLink},
        {"both fail", {500, "{}"}, {404, "{}"}, 2, "", ""},
        {"array reply", {200, "[\"1.2.0\"]"}, {}, 2, "", ""},
        {"missing version key", {200, "{\"corvane2\": \"9.0.0\"}"}, {}, 2, "", ""},
        {"empty version", {200, versionDocument("")}, {}, 2, "", ""},
        {"no download link", {200, versionDocument("1.1.0", "")}, {}, 1, "1.1.0", ""},
        {"download link not https", {200, versionDocument("1.1.0", "file:///usr/bin/xterm")}, {}, 1, "1.1.0", ""},
        {"download link elsewhere", {200, versionDocument("1.1.0", "https://127.0.0.1/x")}, {}, 1, "1.1.0", ""},
        {"oversized reply", {200, big}, {}, 2, "", ""},
        {"nesting bomb", {200, deep}, {}, 2, "", ""},
        {"numeric version", {200, "{\"corvane1\": 2}"}, {}, 1, "2", ""},
    };

    for (const auto& c : cases)
    {
        server.answer("/p", c.primary);
        server.answer("/s", c.secondary.status == 0 ? Canned_Reply{404, ""} : c.secondary);
        publishUpdateResult({});

        auto check = checker("/p", "/s");
        check.checkForNewVersion();

        EXPECT_EQ(publishedUpdateResult()->status, c.status) << c.name;
        EXPECT_EQ(publishedUpdateResult()->version, c.version) << c.name;
        EXPECT_EQ(publishedUpdateResult()->downloadUrl, c.link) << c.name;
    }
}

TEST_F(Update_Check, AnUpToDateReplyKeepsTheVersionFoundEarlier)
{
    server.answer("/p", {200, versionDocument("1.3.0")});
    auto check = checker("/p", "/s");
    check.checkForNewVersion();
    ASSERT_EQ(publishedUpdateResult()->status, 1);

    server.answer("/p", {200, versionDocument("1.0.7")});
    check.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 3);
    EXPECT_EQ(publishedUpdateResult()->version, "1.3.0");
    EXPECT_EQ(publishedUpdateResult()->downloadUrl, goodLink);
}

TEST_F(Update_Check, OnlyTheAuthorityTheCheckIsGivenIsTrusted)
{
    server.answer("/p", {200, versionDocument("1.2.0")});
    server.answer("/s", {200, versionDocument("1.2.0")});

    // A certificate from an authority the check does not know: both requests fail at the handshake.
    Throwaway_Authority stranger;
    LatestVersionCheckerAndUpdater untrusting({server.address("/p"), server.address("/s"), stranger.authorityFile()});
    untrusting.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 2);
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(server.requests().isEmpty());

    // The system's store knows nothing of the throwaway authority either.
    LatestVersionCheckerAndUpdater systemStore({server.address("/p"), server.address("/s"), {}});
    systemStore.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 2);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Update_Check, RedirectsAreFollowedOnlyWhereARequestMayGo)
{
    // Relative and absolute redirects on loopback are followed.
    server.answer("/p", {302, "", "/moved"});
    server.answer("/moved", {301, "", server.address("/final")});
    server.answer("/final", {200, versionDocument("1.4.0")});
    auto check = checker("/p", "/s");
    check.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 1);
    EXPECT_EQ(publishedUpdateResult()->version, "1.4.0");

    // A redirect onto plain HTTP is never contacted, not even on loopback: the request fails and the secondary
    // answers.
    Loopback_Server plain(nullptr);
    plain.answer("/download/kelmora_updater", {200, versionDocument("9.0.0")});
    server.answer("/p", {307, "", plain.address("/download/kelmora_updater")});
    server.answer("/s", {200, versionDocument("1.0.7")});
    const auto before = server.requests().size();
    check.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 3);
    EXPECT_EQ(server.requests().size() - before, 2);
    EXPECT_EQ(plain.connections(), 0);

    // Nor is a plain HTTP address given directly.
    LatestVersionCheckerAndUpdater plainCheck({plain.address("/download/kelmora_updater"), {}, {}});
    plainCheck.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 2);
    EXPECT_EQ(plain.connections(), 0);

    // A redirect loop ends after the allowed number of hops.
    server.answer("/p", {302, "", "/p"});
    server.answer("/s", {404, ""});
    const auto beforeLoop = server.requests().size();
    check.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 2);
    EXPECT_EQ(server.requests().size() - beforeLoop, LatestVersionCheckerAndUpdater::Max_Redirects + 1 + 1);
}

TEST_F(Update_Check, ARedirectWhoseLocationIsNotUtf8IsNeverFollowed)
{
    // The server's Location bytes become text with U+FFFD where they break, which no allowed address holds, so the
    // hop is refused before it is contacted and the secondary answers.
    Canned_Reply broken{302, ""};
    broken.locationBytes = server.address("/final").toStdString() + "\xF0" + std::string(30, 'A');
    server.answer("/p", broken);
    server.answer("/final", {200, versionDocument("9.0.0")});
    server.answer("/s", {200, versionDocument("1.0.7")});

    auto check = checker("/p", "/s");
    check.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 3);
    EXPECT_EQ(server.requests(), juce::StringArray({"/p", "/s"}));
}

TEST_F(Update_Check, NobodyListeningCountsAsNoReply)
{
    juce::StreamingSocket closed;
    ASSERT_TRUE(closed.createListener(0, "127.0.0.1"));
    const auto port = closed.getBoundPort();
    closed.close();

    const auto address = "https://127.0.0.1:" + juce::String(port) + "/download/kelmora_updater";
    LatestVersionCheckerAndUpdater check({address, address + "_sub", authority->authorityFile()});
    check.checkForNewVersion();
    EXPECT_EQ(publishedUpdateResult()->status, 2);
}

TEST_F(Update_Check, TheThreadAndCheckNowDoNotWriteTheResultAtOnce)
{
    server.answer("/p", {200, versionDocument("1.5.0", "https://www.kelmora.com/a")});
    auto check = checker("/p", "/s");
    EXPECT_EQ(check.getThreadName(), "VersionChecker");

    check.startThread();
    check.checkForNewVersion(); // Check Now while the automatic check may still run
    ASSERT_TRUE(check.waitForThreadToExit(corvane_test::hangGuardMilliseconds));

    EXPECT_EQ(publishedUpdateResult()->status, 1);
    EXPECT_EQ(publishedUpdateResult()->version, "1.5.0");
    EXPECT_EQ(publishedUpdateResult()->downloadUrl, "https://www.kelmora.com/a");
    EXPECT_EQ(server.requests().size(), 2);
}

// What the options menu does while Check Now runs: read the published result and show its version and link. Two
// checks with different replies publish on their own threads (and a third writer swaps results without the network
// in between); every read holds one reply's version with that reply's link. Under ThreadSanitizer this is also the
// proof that reading never races the publishing.
TEST_F(Update_Check, ReadersSeeOneWholeResultWhileChecksPublish)
{
    const juce::String linkA = "https://www.kelmora.com/a", linkB = "https://www.kelmora.com/b";
    server.answer("/a", {200, versionDocument("1.2.0", linkA)});
    server.answer("/b", {200, versionDocument("1.3.0", linkB)});
    server.answer("/s", {404, ""});
    publishUpdateResult({});

    std::atomic<int> writersLeft{3};
    const auto runChecks = [&](const juce::String& path)
    {
        auto check = checker(path, "/s");
        for (int i = 0; i < 5; ++i)
            check.checkForNewVersion();
        --writersLeft;
    };
    std::thread checksA(runChecks, "/a"), checksB(runChecks, "/b");
    std::thread swaps(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                publishUpdateResult(i % 2 == 0 ? Update_Result{1, "1.2.0", linkA} : Update_Result{3, "1.3.0", linkB});
            --writersLeft;
        });

    const std::map<juce::String, juce::String> linkOf{{"", ""}, {"1.2.0", linkA}, {"1.3.0", linkB}};
    int reads = 0, torn = 0;
    while (writersLeft.load() > 0 || reads < 100)
    {
        const auto result = publishedUpdateResult();
        const auto expected = linkOf.find(result->version);
        if (expected == linkOf.end() || expected->second != result->downloadUrl)
            ++torn;
        ++reads;
    }
    checksA.join();
    checksB.join();
    swaps.join();

    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(server.requests().size(), 10);
    publishUpdateResult({});
}

TEST(Update_Instance, OneInstanceForTheProcess)
{
    auto& first = LatestVersionCheckerAndUpdater::getInstance();
    auto& second = LatestVersionCheckerAndUpdater::getInstance();
    EXPECT_EQ(&first, &second);
    // The download link of this build is read from "corvane1-linux".
    EXPECT_STREQ(LatestVersionCheckerAndUpdater::getPlatformTag(), "linux");
}

TEST_F(Update_Check, TheLastProcessorGoingStopsARunningCheck)
{
    LatestVersionCheckerAndUpdater::setServerAddresses(
        {server.address("/p"), server.address("/s"), authority->authorityFile()});
    auto first = std::make_unique<Update_Checker_Lifetime>();
    auto second = std::make_unique<Update_Checker_Lifetime>();

    // A check that is certainly still waiting for the server when the processors go.
    server.holdReplies();
    LatestVersionCheckerAndUpdater::getInstance().startThread();
    ASSERT_TRUE(runMessagesUntil([this] { return server.connections() == 1; }));

    first.reset();
    EXPECT_TRUE(LatestVersionCheckerAndUpdater::hasInstance()) << "another processor still lives";
    second.reset();
    EXPECT_FALSE(LatestVersionCheckerAndUpdater::hasInstance());

    server.releaseReplies();
    LatestVersionCheckerAndUpdater::setServerAddresses(Update_Server_Addresses::compiledIn());
}
