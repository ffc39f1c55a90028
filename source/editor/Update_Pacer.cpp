#include "editor/Update_Pacer.h"

#include <cmath>

namespace corvane
{
Update_Pacer::Update_Pacer(std::function<void()> showLatest) : show(std::move(showLatest)) {}

Update_Pacer::~Update_Pacer()
{
    stopTimer();
}

void Update_Pacer::request()
{
    if (takeTurn() && show)
        show();
}

bool Update_Pacer::takeTurn()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double interval = 1000.0 / updatesPerSecond;
    if (now - lastShownMs >= interval)
    {
        stopTimer();
        lastShownMs = now;
        return true;
    }
    if (!isTimerRunning())
        startTimer(juce::jmax(1, (int)std::ceil(interval - (now - lastShownMs))));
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
    lastShownMs = juce::Time::getMillisecondCounterHiRes();
}

void Update_Pacer::timerCallback()
{
    showNow();
}
} // namespace corvane
