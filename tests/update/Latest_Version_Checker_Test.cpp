#include "update/Latest_Version_Checker.h"

#include "processor/Options.h"
#include "shared_constants/Json_Input.h"
#include "shared_constants/Shared_Constants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

using namespace corvane;

namespace
{
struct Canned_Reply
{
    Canned_Reply() = default;
    Canned_Reply(int statusIn, juce::String bodyIn, juce::String locationIn = {})
        : status(statusIn), body(std::move(bodyIn)), location(std::move(locationIn))
    {
    }

    int status = 0; // 0: not set up, answered with 404
    juce::String body;
    juce::String location; // sent as a Location header when not empty
};

// A one-request-per-connection HTTP server on 127.0.0.1 that answers each path from a table and remembers the
// paths it was asked for. Paths it does not know get a 404.
class Loopback_Server : private juce::Thread
{
  public:
    Loopback_Server() : juce::Thread("LoopbackUpdateServer")
    {
        if (!listener.createListener(0, "127.0.0.1"))
            throw std::runtime_error("cannot listen on loopback");
        startThread();
    }

    ~Loopback_Server() override
    {
        signalThreadShouldExit();
        stopThread(5000);
        listener.close();
    }

    juce::String address(const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String(listener.getBoundPort()) + path;
    }

    void answer(const juce::String& path, Canned_Reply reply)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        replies[path] = std::move(reply);
    }

    juce::StringArray requests() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }

  private:
    void run() override
    {
        while (!threadShouldExit())
        {
            if (listener.waitUntilReady(true, 20) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
            if (client != nullptr)
                serve(*client);
        }
    }

    void serve(juce::StreamingSocket& client)
    {
        juce::String request;
        char buffer[1024];
        while (!request.contains("\r\n\r\n") && client.waitUntilReady(true, 2000) == 1)
        {
            const auto got = client.read(buffer, (int)sizeof(buffer), false);
            if (got <= 0)
                break;
            request += juce::String::fromUTF8(buffer, got);
        }

        const auto path = request.fromFirstOccurrenceOf(" ", false, false).upToFirstOccurrenceOf(" ", false, false);
        Canned_Reply reply{404, "not here"};
        {
            const std::lock_guard<std::mutex> lock(mutex);
            asked.add(path);
            if (auto found = replies.find(path); found != replies.end())
                reply = found->second;
        }

        const auto body = reply.body.toStdString();
        juce::String head = "HTTP/1.1 " + juce::String(reply.status) + " Whatever\r\n";
        if (reply.location.isNotEmpty())
            head << "Location: " << reply.location << "\r\n";
        head << "Content-Type: application/json\r\nContent-Length: " << (int)body.size()
             << "\r\nConnection: close\r\n\r\n";
        const auto headText = head.toStdString();
        client.write(headText.data(), (int)headText.size());
        client.write(body.data(), (int)body.size());
    }

    juce::StreamingSocket listener;
    mutable std::mutex mutex;
    std::map<juce::String, Canned_Reply> replies;
    juce::StringArray asked;
};

// Host names outside loopback appear below only as text: download links inside replies (never fetched) and addresses
// the checker must refuse before connecting. They are in the reserved ".example" domain, which never resolves.
juce::String versionDocument(const juce::String& version, const juce::String& link = "https://kelmora.example/get")
{
    juce::String doc = "{\"corvane1\": \"" + version + "\", \"corvane1-Notes\": \"fixes\"";
    if (link.isNotEmpty())
        doc << ", \"corvane1-win\": \"" << link << "\"";
    return doc + ", \"new-release\": \"\", \"other\": [1, 2]}";
}

class Update_Check : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A proxy from the environment would take loopback requests elsewhere.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
        updateCheckStatus.store(0);
    }

    LatestVersionCheckerAndUpdater checker(const juce::String& primaryPath = "/download/kelmora_updater",
                                           const juce::String& secondaryPath = "/download/kelmora_updater_sub")
    {
        return LatestVersionCheckerAndUpdater({server.address(primaryPath), server.address(secondaryPath)});
    }

    Loopback_Server server;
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
        {"1.0.10", true},   {"1.1", true},
        {"2", true},        {"1.0.8", true},
        {" 1.0.8", true},   {"1.0.8-rc", true},
        {"1.0.7", false},   {"0.9.9", false},
        {"1.0.7.1", false}, {"1.0", false},
        {"beta", false},    {"", false},
        {"-1.5.0", false},  {"99999999999999999999999.0.0", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(isVersionNewer("1.0.7", c.reply), c.newer) << c.reply;
        EXPECT_EQ(Latest_Version_Info(c.reply, {}, {}, {}).isNewerThanCurrent(), c.newer) << c.reply;
    }
    EXPECT_EQ(Version_String, "1.0.7");
}

TEST(Update_Addresses, OnlyHttpsOrLoopbackHttpIsContacted)
{
    struct Case
    {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://updates.kelmora.example/download/kelmora_updater", true},
        {"HTTPS://updates.kelmora.example:8443/x", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:80/x", true},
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

    EXPECT_TRUE(isAllowedDownloadLink("https://kelmora.example/get/Corvane.zip"));
    EXPECT_FALSE(isAllowedDownloadLink("http://kelmora.example/get"));
    EXPECT_FALSE(isAllowedDownloadLink("file:///usr/bin/xterm"));
    EXPECT_FALSE(isAllowedDownloadLink("--help"));
}

TEST(Update_Addresses, TestBuildsCompileInNoServer)
{
    // The test configuration must never be able to reach the real server.
    const auto compiled = Update_Server_Addresses::compiledIn();
    EXPECT_TRUE(compiled.primary.isEmpty());
    EXPECT_TRUE(compiled.secondary.isEmpty());

    LatestVersionCheckerAndUpdater checker;
    updateCheckStatus.store(0);
    checker.checkForNewVersion();
    EXPECT_EQ(updateCheckStatus.load(), 2);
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
    const auto big = versionDocument("1.2.0") + juce::String::repeatedString(" ", 70 * 1024);
    const auto deep = juce::String::repeatedString("[", 100000);
    const Case cases[] = {
        {"newer on primary", {200, versionDocument("1.2.0")}, {}, 1, "1.2.0", "https://kelmora.example/get"},
        {"up to date", {200, versionDocument("1.0.7")}, {}, 3, "", ""},
        {"older", {200, versionDocument("0.9.9")}, {}, 3, "", ""},
        {"primary missing, secondary newer",
         {404, "gone"},
         {200, versionDocument("1.0.10")},
         1,
         "1.0.10",
         "https://kelmora.example/get"},
        {"primary not JSON",
         {200, "<html>"},
         {200, versionDocument("1.0.8")},
         1,
         "1.0.8",
         "https://kelmora.example/get"},
        {"both fail", {500, "{}"}, {404, "{}"}, 2, "", ""},
        {"array reply", {200, "[\"1.2.0\"]"}, {}, 2, "", ""},
        {"missing version key", {200, "{\"corvane2\": \"9.0.0\"}"}, {}, 2, "", ""},
        {"empty version", {200, versionDocument("")}, {}, 2, "", ""},
        {"no download link", {200, versionDocument("1.1.0", "")}, {}, 1, "1.1.0", ""},
        {"download link not https", {200, versionDocument("1.1.0", "file:///usr/bin/xterm")}, {}, 1, "1.1.0", ""},
        {"oversized reply", {200, big}, {}, 2, "", ""},
        {"nesting bomb", {200, deep}, {}, 2, "", ""},
        {"numeric version", {200, "{\"corvane1\": 2}"}, {}, 1, "2", ""},
    };

    for (const auto& c : cases)
    {
        server.answer("/p", c.primary);
        server.answer("/s", c.secondary.status == 0 ? Canned_Reply{404, ""} : c.secondary);
        updateCheckStatus.store(0);

        auto check = checker("/p", "/s");
        check.checkForNewVersion();

        EXPECT_EQ(updateCheckStatus.load(), c.status) << c.name;
        EXPECT_EQ(check.latestVersion, c.version) << c.name;
        EXPECT_EQ(check.downloadUrl, c.link) << c.name;
    }
}

TEST_F(Update_Check, AnUpToDateReplyKeepsTheVersionFoundEarlier)
{
    server.answer("/p", {200, versionDocument("1.3.0")});
    auto check = checker("/p", "/s");
    check.checkForNewVersion();
    ASSERT_EQ(updateCheckStatus.load(), 1);

    server.answer("/p", {200, versionDocument("1.0.7")});
    check.checkForNewVersion();
    EXPECT_EQ(updateCheckStatus.load(), 3);
    EXPECT_EQ(check.latestVersion, "1.3.0");
    EXPECT_EQ(check.downloadUrl, "https://kelmora.example/get");
}

TEST_F(Update_Check, RedirectsAreFollowedOnlyWhereARequestMayGo)
{
    // Relative and absolute redirects on loopback are followed.
    server.answer("/p", {302, "", "/moved"});
    server.answer("/moved", {301, "", server.address("/final")});
    server.answer("/final", {200, versionDocument("1.4.0")});
    auto check = checker("/p", "/s");
    check.checkForNewVersion();
    EXPECT_EQ(updateCheckStatus.load(), 1);
    EXPECT_EQ(check.latestVersion, "1.4.0");

    // A redirect off loopback onto plain HTTP is never contacted: the request fails and the secondary answers.
    server.answer("/p", {307, "", "http://updates.kelmora.example/download/kelmora_updater"});
    server.answer("/s", {200, versionDocument("1.0.7")});
    const auto before = server.requests().size();
    check.checkForNewVersion();
    EXPECT_EQ(updateCheckStatus.load(), 3);
    EXPECT_EQ(server.requests().size() - before, 2);

    // A redirect loop ends after the allowed number of hops.
    server.answer("/p", {302, "", "/p"});
    server.answer("/s", {404, ""});
    const auto beforeLoop = server.requests().size();
    check.checkForNewVersion();
    EXPECT_EQ(updateCheckStatus.load(), 2);
    EXPECT_EQ(server.requests().size() - beforeLoop, LatestVersionCheckerAndUpdater::Max_Redirects + 1 + 1);
}

TEST_F(Update_Check, NobodyListeningCountsAsNoReply)
{
    juce::StreamingSocket closed;
    ASSERT_TRUE(closed.createListener(0, "127.0.0.1"));
    const auto port = closed.getBoundPort();
    closed.close();

    const auto address = "http://127.0.0.1:" + juce::String(port) + "/download/kelmora_updater";
    LatestVersionCheckerAndUpdater check({address, address + "_sub"});
    check.checkForNewVersion();
    EXPECT_EQ(updateCheckStatus.load(), 2);
}

TEST_F(Update_Check, TheThreadAndCheckNowDoNotWriteTheResultAtOnce)
{
    server.answer("/p", {200, versionDocument("1.5.0", "https://kelmora.example/a")});
    auto check = checker("/p", "/s");
    EXPECT_EQ(check.getThreadName(), "VersionChecker");

    check.startThread();
    check.checkForNewVersion(); // Check Now while the automatic check may still run
    ASSERT_TRUE(check.waitForThreadToExit(20000));

    EXPECT_EQ(updateCheckStatus.load(std::memory_order_acquire), 1);
    EXPECT_EQ(check.latestVersion, "1.5.0");
    EXPECT_EQ(check.downloadUrl, "https://kelmora.example/a");
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(Update_Instance, OneInstanceForTheProcess)
{
    auto& first = LatestVersionCheckerAndUpdater::getInstance();
    auto& second = LatestVersionCheckerAndUpdater::getInstance();
    EXPECT_EQ(&first, &second);
    EXPECT_STREQ(LatestVersionCheckerAndUpdater::getPlatformTag(), "win");
}

TEST(Json_Input, NestingIsBoundedOutsideStrings)
{
    EXPECT_TRUE(jsonNestingWithin("{\"a\": [[1], {\"b\": 2}]}", 3));
    EXPECT_FALSE(jsonNestingWithin("[[[[1]]]]", 3));
    EXPECT_TRUE(jsonNestingWithin("{\"text\": \"[[[[[[ \\\" {{{{\"}", 1));
    EXPECT_TRUE(
        parseOutsideJson(juce::String::repeatedString("[", 20) + juce::String::repeatedString("]", 20)).isArray());
    EXPECT_TRUE(parseOutsideJson(juce::String::repeatedString("[", 5000)).isVoid());
    EXPECT_TRUE(parseOutsideJson("{broken").isVoid());
}
