#include "editor/Aged_Overlay.h"

#include "processor/Kavo_Plugin_Template.h"

Aged_Overlay::Aged_Overlay(Kavo_Plugin_Template& processor)
{
    setImagePlacement(juce::RectanglePlacement::stretchToFit);
    setInterceptsMouseClicks(false, false);
    setBufferedToImage(true);
    setAlpha(conditionAlpha(processor));
    if (auto* parameter = processor.valueTreeState.getParameter(ParamId::Condition))
        condition = std::make_unique<corvane::Frame_Attachment>(
            *parameter, [this](float value) { follow(value); }, nullptr);
}

Aged_Overlay::~Aged_Overlay()
{
    condition.reset();
    pacer.cancel();
}

void Aged_Overlay::follow(float conditionValue)
{
    pendingAlpha = juce::jlimit(0.0f, 1.0f, conditionValue * 0.01f);
    pacer.request();
}

float Aged_Overlay::conditionAlpha(const Kavo_Plugin_Template& processor)
{
    if (const auto* value = processor.valueTreeState.getRawParameterValue(ParamId::Condition))
        return juce::jlimit(0.0f, 1.0f, value->load() * 0.01f);
    return (float)processor.conditionOverlayAlpha.load();
}

void Aged_Overlay::alphaChanged()
{
    // Component's own answer would throw the buffer away with the repaint; the picture in it has not changed, only
    // the opacity it is composed with, so only the area is repainted around it.
    if (onOpacityChange)
        onOpacityChange();
    else if (auto* parent = getParentComponent())
        parent->repaint(getBoundsInParent());
}
