// The pace of a host's values on screen, where the window's meters paint frames at a pace of their own: a value that
// waits for its turn reaches the screen at a frame of its own window, in the same paint, and by itself where no frame
// comes. The pace runs on a clock the tests move.
#include "editor/Update_Pacer.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace
{
using namespace std::chrono_literals;

double fakeNowMs = 0.0;
double fakeClock()
{
    return fakeNowMs;
}

constexpr double intervalMs = 1000.0 / corvane::Update_Pacer::updatesPerSecond;

struct Update_Pacer_Test : ::testing::Test
{
    void SetUp() override
    {
        fakeNowMs = 1.0e6;
        corvane::Update_Pacer::setClock(fakeClock);
    }
    void TearDown() override { corvane::Update_Pacer::setClock(nullptr); }
};

// A window with one value shown in it, and how often the value was shown.
struct Paced_Window
{
    juce::Component window, control;
    int shows = 0;
    corvane::Update_Pacer pacer{control, [this] { ++shows; }};

    Paced_Window() { window.addChildComponent(control); }
};

TEST_F(Update_Pacer_Test, a_waiting_value_shows_at_its_windows_next_frame_once_its_turn_has_come)
{
    Paced_Window shown, other;
    corvane::Update_Pacer::frameTick(shown.window);
    corvane::Update_Pacer::frameTick(other.window);

    shown.pacer.request();
    EXPECT_EQ(shown.shows, 1) << "the first value of a movement shows at once";
    fakeNowMs += 10.0;
    shown.pacer.request();
    EXPECT_EQ(shown.shows, 1);
    EXPECT_TRUE(shown.pacer.isWaiting());
    fakeNowMs += 10.0;
    corvane::Update_Pacer::frameTick(shown.window);
    EXPECT_EQ(shown.shows, 1) << "a frame within the interval shows nothing";

    other.pacer.request();
    fakeNowMs += 1.0;
    other.pacer.request();
    ASSERT_TRUE(other.pacer.isWaiting());

    fakeNowMs += intervalMs;
    corvane::Update_Pacer::frameTick(shown.window);
    EXPECT_EQ(shown.shows, 2) << "shown within the frame's call, so into the frame's paint";
    EXPECT_EQ(shown.pacer.showsAtFrames(), 1);
    EXPECT_FALSE(shown.pacer.isWaiting());
    EXPECT_EQ(other.shows, 1) << "a frame of one window shows nothing of another";
    EXPECT_TRUE(other.pacer.isWaiting());

    corvane::Update_Pacer::frameTick(other.window);
    EXPECT_EQ(other.shows, 2);
    EXPECT_EQ(shown.shows, 2);

    // After a pause, a value starts a movement again and shows at once, frames or not.
    fakeNowMs += 2.0 * intervalMs;
    corvane::Update_Pacer::frameTick(shown.window);
    shown.pacer.request();
    EXPECT_EQ(shown.shows, 3);
}

TEST_F(Update_Pacer_Test, a_value_shows_by_itself_when_its_windows_frames_stop_or_never_came)
{
    Paced_Window framedOnce, neverFramed;
    corvane::Update_Pacer::frameTick(framedOnce.window);
    for (auto* w : {&framedOnce, &neverFramed})
    {
        w->pacer.request();
        w->pacer.request();
        ASSERT_TRUE(w->pacer.isWaiting());
    }
    ASSERT_TRUE(corvane_test::runMessagesUntil(
        [&] { return !framedOnce.pacer.isWaiting() && !neverFramed.pacer.isWaiting(); }));
    for (auto* w : {&framedOnce, &neverFramed})
    {
        EXPECT_EQ(w->shows, 2) << "the last value shows";
        EXPECT_EQ(w->pacer.showsAtFrames(), 0);
    }
}

TEST_F(Update_Pacer_Test, a_pacer_gone_before_or_during_a_frame_is_not_shown_by_it)
{
    juce::Component window, first, second;
    window.addChildComponent(first);
    window.addChildComponent(second);
    int firstShows = 0, secondShows = 0;
    // Held apart from the pacers that find it, so that a pacer used after it went is a use of freed memory.
    std::unique_ptr<corvane::Update_Pacer> secondPacer;
    // The first value's show at the frame closes what the second belongs to, as a show that changes the window may.
    bool atTheFrame = false;
    corvane::Update_Pacer firstPacer{first, [&]
                                     {
                                         ++firstShows;
                                         if (atTheFrame)
                                             secondPacer.reset();
                                     }};
    secondPacer = std::make_unique<corvane::Update_Pacer>(second, [&] { ++secondShows; });
    int goneShows = 0;
    auto gone = std::make_unique<corvane::Update_Pacer>(first, [&] { ++goneShows; });

    corvane::Update_Pacer::frameTick(window);
    for (auto* pacer : {&firstPacer, secondPacer.get(), gone.get()})
    {
        pacer->request();
        pacer->request();
        ASSERT_TRUE(pacer->isWaiting());
    }
    gone.reset();
    fakeNowMs += intervalMs;
    atTheFrame = true;
    corvane::Update_Pacer::frameTick(window);
    EXPECT_EQ(goneShows, 1) << "only the first value, before it went";
    EXPECT_EQ(firstShows, 2);
    EXPECT_EQ(secondPacer, nullptr);
    EXPECT_EQ(secondShows, 1) << "the second went within the frame, before its turn";
}
} // namespace
