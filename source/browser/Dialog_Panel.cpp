/*
 * Both panels call these helpers, passing themselves as both the component and the hide timer.
 * animateShowState starts an opening or closing. The timer's hideWhenFaded finishes a closing by
 * hiding the panel. applyAnimationOption resets the children's alpha when the option changes, and
 * Frame converts design units into pixel boxes for the current scale.
 */
#include "browser/Dialog_Panel.h"

#include "processor/Options.h"

namespace corvane::dialog
{
void setButtonImages(juce::ImageButton& button, const juce::Image& normal, const juce::Image& over)
{
    button.setImages(false, true, false, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f,
                     juce::Colours::transparentBlack, over, 1.0f, juce::Colours::transparentBlack);
}

// When animeOnOff is false, every child fades. When it is true, a closing panel is hidden at once
// with its timer stopped, and an opening sets every child opaque and visible immediately.
void animateShowState(juce::Component& panel, juce::Timer& hideTimer, juce::ComponentAnimator& animator,
                      const Fading_Children& children, bool shown, int fadeInMs, int fadeOutMs)
{
    if (!corvane::animeOnOff)
    {
        for (auto* child : children)
        {
            if (shown)
                animator.fadeIn(child, fadeInMs);
            else
                animator.fadeOut(child, fadeOutMs);
        }
    }
    else if (!shown && panel.isVisible())
    {
        panel.setVisible(false);
        hideTimer.stopTimer();
    }
    else if (shown)
    {
        for (auto* child : children)
        {
            child->setAlpha(1.0f);
            child->setVisible(true);
        }
    }

    // Only a panel that is still visible after the branches above, which means a fading one, needs
    // the timer to hide it later.
    if (!shown && panel.isVisible() && !hideTimer.isTimerRunning())
        hideTimer.startTimer(Hide_Timer_Ms);
}

void applyAnimationOption(juce::Component& panel, const Fading_Children& children)
{
    for (auto* child : children)
    {
        if (corvane::animeOnOff)
        {
            child->setAlpha(1.0f);
            // A child that was detached is re-added before being shown.
            if (child->getParentComponent() != &panel)
                panel.addChildComponent(*child);
            child->setVisible(true);
        }
        else
            child->setAlpha(0.0f);
    }
}

void hideWhenFaded(juce::Component& panel, juce::Timer& hideTimer, const juce::ComponentAnimator& animator,
                   const Fading_Children& children, bool shown)
{
    // The backdrop is judged alone; the other children fade with it.
    const auto& backdrop = *children.front();
    const bool faded = backdrop.getAlpha() <= 0.0f || !backdrop.isVisible();
    if (!shown && !animator.isAnimating() && faded && panel.isVisible())
    {
        panel.setVisible(false);
        hideTimer.stopTimer();
    }
}

// Worked example with uiScale 1.5 in a 1000 x 700 panel: x = (1000 - 630) / 2 + 1.5 = 186.5, and y
// = (700 - 199.5) / 2 - 132 = 118.25.
Frame Frame::centredIn(const juce::Component& panel, float uiScale)
{
    return {(static_cast<float>(panel.getWidth()) - 420.0f * uiScale) / 2.0f + uiScale,
            (static_cast<float>(panel.getHeight()) - 133.0f * uiScale) / 2.0f - 88.0f * uiScale, uiScale};
}

juce::Rectangle<int> Frame::box(float dx, float dy, float w, float h) const
{
    return {static_cast<int>(x + dx * scale), static_cast<int>(y + dy * scale), static_cast<int>(w * scale),
            static_cast<int>(h * scale)};
}
} // namespace corvane::dialog
