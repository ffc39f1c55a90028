// Paces what a value shows on screen. A host sends a value at every audio block (about 94 a second at 512 samples and
// 48 kHz); each one put on screen costs a paint of everything under the control, while the eye gains nothing past
// the rate below. The first request shows at once; while requests keep coming, the latest is shown at most
// `updatesPerSecond` times a second, and the last one always is. Message thread only.
//
// A window whose meters move paints at their pace anyway. Where that window calls frameTick, a waiting value is shown
// at its next frame, so that the value and the meters reach the screen in one paint rather than in a paint each; a
// value only waits for a frame that is known to come, and shows by itself if the frames stop.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvane
{
class Update_Pacer : private juce::Timer
{
  public:
    static constexpr int updatesPerSecond = 30;

    // `shownIn`: the component that shows the value, which holds the pacer (it outlives it); the window it is in is
    // the one whose frames it waits for.
    Update_Pacer(juce::Component& shownIn, std::function<void()> showLatest);
    ~Update_Pacer() override;

    // Asks for the latest value to be shown: now, or once the interval since the last show has passed.
    void request();
    // Shows now, whatever the pace: a change the user makes by hand follows the hand.
    void showNow();
    // For an owner that shows by itself: true (and counted as a show) when a show is due now; otherwise the show is
    // called once it is due.
    bool takeTurn();
    // Counts a show the owner made by itself outside the pace.
    void markShown();
    // Drops a show still waiting (the owner shows what it needs itself).
    void cancel() { stopTimer(); }
    bool isWaiting() const { return isTimerRunning(); }
    // Shows made at a frame of the window (tests).
    int showsAtFrames() const { return framedShows; }

    // `window` (a top-level component) is about to paint a frame: every value in it whose turn has come is shown
    // now, into the same paint. Called at a steady pace by what moves in the window (the meters).
    static void frameTick(const juce::Component& window);

    // The time the pace is measured in, in milliseconds (tests set a clock of their own; null for the system's).
    using Clock = double (*)();
    static void setClock(Clock clock);

  private:
    void timerCallback() override;
    // Frames of the window came recently: a waiting value can count on the next one.
    bool framesComing(double now) const;

    juce::Component& component;
    std::function<void()> show;
    double lastShownMs = -1.0e9;
    double lastFrameMs = -1.0e9;
    int framedShows = 0;
    // Tells this pacer from one made later at the same address.
    juce::uint64 serial = 0;
};
} // namespace corvane
