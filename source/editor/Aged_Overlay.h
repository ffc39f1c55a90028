// The aged look laid over a part of the strip: a picture shown at the opacity "Condition" sets.
//
// The picture is drawn once into its own buffer at the size it is shown; a new Condition value changes only the
// opacity that buffer is blitted with (or, for a parent that composes the overlay into its own picture, the mix it
// makes). The overlay follows the parameter itself, whoever moves it (the knob, the host, a preset, undo, a restored
// project), on the message thread. Every pixel under it changes with the opacity, so a moving Condition has the whole
// area put on screen again: the first value shows at once, and while values keep coming the overlay takes the latest
// at most `updatesPerSecond` times a second, always ending on the last one. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Update_Pacer.h"

#include <functional>
#include <memory>

class Kavo_Plugin_Template;

class Aged_Overlay : public juce::ImageComponent
{
  public:
    explicit Aged_Overlay(Kavo_Plugin_Template& processor);
    ~Aged_Overlay() override;

    // 0 for a new unit, 1 for a fully aged one, from the parameter (the processor's own copy follows only when the
    // host processes).
    static float conditionAlpha(const Kavo_Plugin_Template& processor);

    // Called in place of the repaint around the overlay when its opacity changes: a parent that composes the overlay
    // into its own picture recomposes it from there.
    std::function<void()> onOpacityChange;

    static constexpr int updatesPerSecond = corvane::Update_Pacer::updatesPerSecond;

  private:
    void alphaChanged() override;
    void follow(float conditionValue);

    float pendingAlpha = 0.0f;
    corvane::Update_Pacer pacer{*this, [this] { setAlpha(pendingAlpha); }};
    std::unique_ptr<corvane::Frame_Attachment> condition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Aged_Overlay)
};
