// What a host hands JUCE's plug-in clients besides the state, as the patched clients read it: parameter values, text
// in fixed UTF-16 buffers, stream reads that come short or report failures, and the number a connection message
// carries for a VST3 controller.
#include "processor/Host_Input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
TEST(HostInput, a_nan_changes_nothing_and_any_other_value_is_kept_within_0_to_1)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const std::pair<float, std::optional<float>> cases[] = {{nan, std::nullopt}, {-nan, std::nullopt}, {inf, 1.0f},
                                                            {-inf, 0.0f},        {2.0f, 1.0f},         {-0.5f, 0.0f},
                                                            {0.0f, 0.0f},        {1.0f, 1.0f},         {0.25f, 0.25f}};
    for (const auto& [sent, kept] : cases)
    {
        SCOPED_TRACE(sent);
        EXPECT_EQ(corvane::acceptedHostValue(sent), kept);
        // The VST3 controller keeps its copy in double.
        EXPECT_EQ(corvane::acceptedHostValue(static_cast<double>(sent)),
                  kept ? std::optional<double>(*kept) : std::nullopt);
    }
}

// The host's units in a heap buffer of exactly their count, so that a read past it is an invalid access under the
// address sanitizer, not a read of whatever follows.
std::string readBuffer(const std::u16string& units)
{
    auto buffer = std::make_unique<char16_t[]>(units.size());
    std::memcpy(buffer.get(), units.data(), units.size() * sizeof(char16_t));
    return corvane::hostText(buffer.get(), units.size());
}

TEST(HostInput, host_text_ends_at_its_terminator_or_its_buffer_whichever_comes_first)
{
    const std::u16string full(128, u'A');
    const struct
    {
        const char* name;
        std::u16string units;
        std::string expected;
    } cases[] = {
        {"terminated", std::u16string(u"Vocal 2\0junk", 12), "Vocal 2"},
        {"empty", std::u16string(1, u'\0'), ""},
        {"a whole String128 without a terminator", full, std::string(128, 'A')},
        {"two- and three-byte characters", u"\u00e9\u65e5\u672c", "\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac"},
        {"a surrogate pair", u"\U0001F3B8", "\xf0\x9f\x8e\xb8"},
        {"a high surrogate in the buffer's last unit", std::u16string(127, u'A') + u'\xd83c',
         std::string(127, 'A') + "\xef\xbf\xbd"},
        {"a high surrogate before a terminator", std::u16string(u"a\xd83c\0b", 4), "a\xef\xbf\xbd"},
        {"a low surrogate alone", u"\xdf38x", "\xef\xbf\xbdx"},
        {"two high surrogates", u"\xd83c\xd83c\xdf38", "\xef\xbf\xbd\xf0\x9f\x8c\xb8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBuffer(c.units), c.expected);
    }
    EXPECT_EQ(corvane::hostText(nullptr, 128), "");
}

// A stream that answers each read as `answer` says for the read's position and size: the bytes it hands over and
// whether it reports success, which readUpTo must ignore.
struct Scripted_Stream
{
    struct Answer
    {
        int bytes;
        bool ok;
    };
    std::string content;
    std::function<Answer(size_t position, int wanted)> answer;
    size_t position = 0;
    int reads = 0;

    std::int32_t operator()(char* to, std::int32_t wanted)
    {
        ++reads;
        const auto [bytes, ok] = answer(position, wanted);
        (void)ok;
        const auto available = static_cast<int>(content.size() - position);
        const auto copied = std::max(0, std::min({bytes, wanted, available}));
        std::memcpy(to, content.data() + position, static_cast<size_t>(copied));
        position += static_cast<size_t>(copied);
        return bytes;
    }
};

TEST(HostInput, stream_reads_go_on_where_a_short_read_ended_and_take_bytes_whatever_the_status)
{
    const std::string content = "0123456789abcdefghijklmnopqrstuvwxyz";
    const int size = static_cast<int>(content.size());
    using Answer = Scripted_Stream::Answer;
    const struct
    {
        const char* name;
        std::function<Answer(size_t, int)> answer;
        int expected;
    } cases[] = {
        {"whole in one read",
         [&](size_t p, int w) {
             return Answer{std::min(w, size - int(p)), true};
         },
         size},
        {"3 bytes a read",
         [&](size_t p, int w) {
             return Answer{std::min({3, w, size - int(p)}), true};
         },
         size},
        {"the last bytes reported with a failure",
         [&](size_t p, int w) {
             return Answer{std::min({10, w, size - int(p)}), int(p) + 10 < size};
         },
         size},
        {"every read reported as a failure",
         [&](size_t p, int w) {
             return Answer{std::min({7, w, size - int(p)}), false};
         },
         size},
        {"a failure without bytes after 20",
         [&](size_t p, int w) {
             return Answer{p < 20 ? std::min(10, w) : 0, p < 20};
         },
         20},
        {"a negative count",
         [&](size_t p, int w) {
             return Answer{p < 10 ? std::min(10, w) : -5, true};
         },
         10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scripted_Stream stream{content, c.answer};
        std::vector<char> buffer(content.size() + 8, '#');
        EXPECT_EQ(corvane::readUpTo(std::ref(stream), buffer.data(), size), c.expected);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(c.expected)), content.substr(0, size_t(c.expected)));
        EXPECT_EQ(buffer[static_cast<size_t>(size)], '#');
    }

    // A read that claims more than it was asked is taken for what it was asked: nothing past `count` is counted.
    Scripted_Stream boasting{content, [](size_t, int) { return Answer{1 << 20, true}; }};
    std::vector<char> buffer(8);
    EXPECT_EQ(corvane::readUpTo(std::ref(boasting), buffer.data(), 8), 8);
    EXPECT_EQ(boasting.reads, 1);
}

TEST(HostInput, a_message_s_number_only_selects_a_waiting_controller_of_the_module)
{
    corvane::Vst3_Awaiting_Controllers controllers;
    int first = 0, second = 0;
    const auto numberOf = [](void* p) { return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p)); };
    controllers.add(&first);
    controllers.add(&second);

    void* taken = nullptr;
    const auto take = [&](std::int64_t number)
    {
        taken = nullptr;
        return controllers.take(number,
                                [&](void* controller)
                                {
                                    taken = controller;
                                    return true;
                                });
    };
    // Numbers a host or another plug-in may send: none is a listed controller, none is used.
    for (const std::int64_t number :
         {std::int64_t(0), std::int64_t(0x4141414141414141), numberOf(&first) + 1, std::int64_t(-1)})
    {
        EXPECT_FALSE(take(number));
        EXPECT_EQ(taken, nullptr);
    }
    EXPECT_TRUE(take(numberOf(&second)));
    EXPECT_EQ(taken, &second);
    // A controller is handed over once; one that went away is never handed over.
    EXPECT_FALSE(take(numberOf(&second)));
    controllers.remove(&first);
    EXPECT_FALSE(take(numberOf(&first)));
}

// A counted controller as the client's is: its destructor takes itself off the list.
struct Counted_Controller
{
    explicit Counted_Controller(corvane::Vst3_Awaiting_Controllers& listIn) : list(listIn) { list.add(this); }
    ~Counted_Controller() { list.remove(this); }

    // What the client's controller does under the list's lock.
    bool retainUnlessDestroyed()
    {
        if (count == 0)
            return false;
        ++count;
        return true;
    }

    corvane::Vst3_Awaiting_Controllers& list;
    int count = 1;
};

TEST(HostInput, a_controller_being_destroyed_is_not_handed_over)
{
    corvane::Vst3_Awaiting_Controllers controllers;
    const auto numberOf = [](void* p) { return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p)); };
    Counted_Controller dying(controllers), living(controllers);
    const auto take = [&](Counted_Controller& controller)
    {
        return controllers.take(numberOf(&controller), [](void* listed)
                                { return static_cast<Counted_Controller*>(listed)->retainUnlessDestroyed(); });
    };

    // Its last reference went, and its destructor waits for the list: no new reference brings it back.
    dying.count = 0;
    EXPECT_FALSE(take(dying));
    EXPECT_FALSE(take(dying));
    EXPECT_EQ(dying.count, 0);

    // A living one is handed over with a reference of its own, once.
    EXPECT_TRUE(take(living));
    EXPECT_EQ(living.count, 2);
    EXPECT_FALSE(take(living));
    EXPECT_EQ(living.count, 2);
}
} // namespace
