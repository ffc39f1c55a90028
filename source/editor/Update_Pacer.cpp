#include "editor/Update_Pacer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane
{
namespace
{
constexpr double intervalMs = 1000.0 / Update_Pacer::updatesPerSecond;
// A frame at most this long ago promises the next one (the meters' frames come about every 36 ms).
constexpr double framesComeWithinMs = 2.5 * intervalMs;
// A value after a pause this long starts a movement: it shows at once, not at the next frame.
constexpr double pauseMs = 1.5 * intervalMs;
// Waiting for a frame that does not come, a value shows by itself this long after the last show.
constexpr double frameFallbackMs = 3.0 * intervalMs;
// A frame shows a value that has waited nearly the interval: frames do not fall on the interval's edge.
constexpr double frameSlackMs = 3.0;

// Every pacer alive, so that a window's frame can find its own. Message thread only, like the pacers. Never
// destroyed: a pacer held by something destroyed after this unit's statics still takes itself off the list.
std::vector<Update_Pacer*>& livePacers()
{
    static auto* pacers = new std::vector<Update_Pacer*>();
    return *pacers;
}

juce::uint64 nextSerial = 0;

double systemClock()
{
    return juce::Time::getMillisecondCounterHiRes();
}

Update_Pacer::Clock clockNow = systemClock;
} // namespace

void Update_Pacer::setClock(Clock clock)
{
    clockNow = clock != nullptr ? clock : systemClock;
}

Update_Pacer::Update_Pacer(juce::Component& shownIn, std::function<void()> showLatest)
    : component(shownIn), show(std::move(showLatest)), serial(++nextSerial)
{
    livePacers().push_back(this);
}

Update_Pacer::~Update_Pacer()
{
    stopTimer();
    auto& pacers = livePacers();
    pacers.erase(std::remove(pacers.begin(), pacers.end(), this), pacers.end());
}

bool Update_Pacer::framesComing(double now) const
{
    return now - lastFrameMs < framesComeWithinMs;
}

void Update_Pacer::request()
{
    if (takeTurn() && show)
        show();
}

bool Update_Pacer::takeTurn()
{
    const double now = clockNow();
    const bool framed = framesComing(now);
    if (now - lastShownMs >= (framed ? pauseMs : intervalMs))
    {
        stopTimer();
        lastShownMs = now;
        return true;
    }
    if (!isTimerRunning())
        startTimer(juce::jmax(1, (int)std::ceil((framed ? frameFallbackMs : intervalMs) - (now - lastShownMs))));
    return false;
}

void Update_Pacer::showNow()
{
    markShown();
    if (show)
        show();
}

void Update_Pacer::markShown()
{
    stopTimer();
    lastShownMs = clockNow();
}

void Update_Pacer::timerCallback()
{
    showNow();
}

void Update_Pacer::frameTick(const juce::Component& window)
{
    const double now = clockNow();
    std::vector<std::pair<Update_Pacer*, juce::uint64>> due;
    for (auto* pacer : livePacers())
    {
        if (pacer->component.getTopLevelComponent() != &window)
            continue;
        pacer->lastFrameMs = now;
        if (pacer->isWaiting() && now - pacer->lastShownMs >= intervalMs - frameSlackMs)
            due.emplace_back(pacer, pacer->serial);
    }
    // A show may close what another pacer belongs to: each is looked up again before it shows.
    for (const auto& [pacer, serial] : due)
    {
        const auto& pacers = livePacers();
        if (std::find(pacers.begin(), pacers.end(), pacer) == pacers.end() || pacer->serial != serial ||
            !pacer->isWaiting())
            continue;
        ++pacer->framedShows;
        pacer->showNow();
    }
}
} // namespace corvane
