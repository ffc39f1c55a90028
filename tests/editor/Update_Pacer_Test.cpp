// The pace of a host's values on screen, where the window's meters paint frames at a pace of their own: a value that
// waits for its turn reaches the screen at a frame of its own window, in the same paint, and by itself where no frame
// comes.
#include "editor/Update_Pacer.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// A window with one value shown in it, and how often the value was shown.
struct Paced_Window
{
    juce::Component window, control;
    int shows = 0;
    corvane::Update_Pacer pacer{control, [this] { ++shows; }};

    Paced_Window() { window.addChildComponent(control); }
};

// Lets the pace's interval pass without handling a message, so that no timer of the pacer's can show anything.
void letTheIntervalPass()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / corvane::Update_Pacer::updatesPerSecond + 8));
}

TEST(Update_Pacer, a_waiting_value_shows_at_its_windows_next_frame_once_its_turn_has_come)
{
    Paced_Window shown, other;
    corvane::Update_Pacer::frameTick(shown.window);
    corvane::Update_Pacer::frameTick(other.window);

    shown.pacer.request();
    EXPECT_EQ(shown.shows, 1) << "the first value of a movement shows at once";
    shown.pacer.request();
    EXPECT_EQ(shown.shows, 1);
    EXPECT_TRUE(shown.pacer.isWaiting());
    corvane::Update_Pacer::frameTick(shown.window);
    EXPECT_EQ(shown.shows, 1) << "a frame within the interval shows nothing";

    other.pacer.request();
    other.pacer.request();
    ASSERT_TRUE(other.pacer.isWaiting());

    letTheIntervalPass();
    corvane::Update_Pacer::frameTick(shown.window);
    EXPECT_EQ(shown.shows, 2) << "shown within the frame's call, so into the frame's paint";
    EXPECT_EQ(shown.pacer.showsAtFrames(), 1);
    EXPECT_FALSE(shown.pacer.isWaiting());
    EXPECT_EQ(other.shows, 1) << "a frame of one window shows nothing of another";
    EXPECT_TRUE(other.pacer.isWaiting());

    corvane::Update_Pacer::frameTick(other.window);
    EXPECT_EQ(other.shows, 2);
    EXPECT_EQ(shown.shows, 2);
}

TEST(Update_Pacer, a_value_shows_by_itself_when_its_windows_frames_stop_or_never_came)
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
        [&] { return !framedOnce.pacer.isWaiting() && !neverFramed.pacer.isWaiting(); }, 5s));
    for (auto* w : {&framedOnce, &neverFramed})
    {
        EXPECT_EQ(w->shows, 2) << "the last value shows";
        EXPECT_EQ(w->pacer.showsAtFrames(), 0);
    }
}

TEST(Update_Pacer, a_pacer_closed_while_waiting_is_not_shown_by_a_frame)
{
    juce::Component window;
    int shows = 0;
    {
        juce::Component control;
        window.addChildComponent(control);
        corvane::Update_Pacer pacer{control, [&] { ++shows; }};
        corvane::Update_Pacer::frameTick(window);
        pacer.request();
        pacer.request();
        ASSERT_TRUE(pacer.isWaiting());
        window.removeChildComponent(&control);
    }
    letTheIntervalPass();
    corvane::Update_Pacer::frameTick(window);
    EXPECT_EQ(shows, 1);
}
} // namespace
