// What the save and delete panels have in common: a dimmed backdrop over the editor with a picture and two buttons,
// fading in and out with the panel's `shown` (at once with animeOnOff), and hidden by the panel's own timer once a
// closing fade is over. The timer does the hiding, not paint, so a closed panel never stays up invisibly and keeps
// panelOpen raised when nothing repaints.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace corvane::dialog
{
// The backdrop first; its alpha tells when a fade-out is over.
using Fading_Children = std::array<juce::Component*, 5>;

inline constexpr int Hide_Timer_Ms = 30;

void setButtonImages(juce::ImageButton& button, const juce::Image& normal, const juce::Image& over);

// Fades the children in or out following `shown`; with animeOnOff the panel opens and closes at once. A closing
// panel starts its timer if the opener did not.
void animateShowState(juce::Component& panel, juce::Timer& hideTimer, juce::ComponentAnimator& animator,
                      const Fading_Children& children, bool shown, int fadeInMs, int fadeOutMs);

// animeOnOff changed: every child fully visible with it, transparent (ready to fade in) without it.
void applyAnimationOption(juce::Component& panel, const Fading_Children& children);

// The timer's step: hides a closing panel once nothing moves any more and the backdrop is faded or hidden. A fade
// that could not run (the panel was not on screen) leaves the alpha where it was, so that case counts as over too.
void hideWhenFaded(juce::Component& panel, juce::Timer& hideTimer, const juce::ComponentAnimator& animator,
                   const Fading_Children& children, bool shown);

// The panel picture's frame: 420 x 133 design units, centred across and 88 above the middle.
struct Frame
{
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;

    static Frame centredIn(const juce::Component& panel, float uiScale);

    // A box at (dx, dy) design units inside the frame, w x h design units, each bound truncated.
    juce::Rectangle<int> box(float dx, float dy, float w, float h) const;
};
} // namespace corvane::dialog
