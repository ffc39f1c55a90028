// Paces what a value shows on screen. A host sends a value at every audio block (about 94 a second at 512 samples and
// 48 kHz); each one put on screen costs a paint of everything under the control, while the eye gains nothing past
// the rate below. The first request shows at once; while requests keep coming, the latest is shown at most
// `updatesPerSecond` times a second, and the last one always is. Message thread only.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace corvane
{
class Update_Pacer : private juce::Timer
{
  public:
    static constexpr int updatesPerSecond = 30;

    explicit Update_Pacer(std::function<void()> showLatest);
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

  private:
    void timerCallback() override;

    std::function<void()> show;
    double lastShownMs = -1.0e9;
};
} // namespace corvane
