/*
 * Builds two knob widgets, each an image-drawn slider in front of a transparent overlay label and
 * bound to a processor parameter through an attachment. Both constructors share buildKnobWidget.
 * The owner then calls setKnobImage, whose stored position and scale setScale turns into pixel
 * bounds. A press on the knob hides the pointer for an unbounded drag, and the release puts it
 * back, applies any modifier reset and redraws. The reset depends on resetArmed, which
 * sliderValueChanged clears while the button is held and mouseUp sets again.
 */
#include "controls/Stepped_Knobs.h"

#include "controls/Value_Label.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "shared_constants/Shared_Constants.h"

int knobDragSensitivity(const Kavo_Plugin_Template& processor, int dragFactor)
{
    const auto weight = (float)((double)processor.dragSensitivityScale * corvane::sliderWeight);
    // Truncates toward zero: a scale product of 0.8 with the default factor 250 gives 0.8f × 250 =
    // 200.000003, so 200 pixels.
    return (int)(weight * (float)dragFactor);
}

namespace Knob_Support
{
// Clear_Label skips its paint while its text is empty, no editor is open, and its background and
// outline are transparent; the clear background set here meets one of those conditions.
std::unique_ptr<juce::Label> makeOverlay()
{
    auto overlay = std::make_unique<Clear_Label>();
    overlay->setColour(juce::Label::backgroundColourId, corvane::Colour_Clear);
    return overlay;
}

std::unique_ptr<corvane::Slider_Frame_Attachment> attach(Kavo_Plugin_Template& processor,
                                                         const juce::String& parameterID, juce::Slider& slider)
{
    // An unbound knob is a free slider its owner drives.
    return corvane::attachSlider(processor.valueTreeState, parameterID, slider);
}

bool hasResetModifier(const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown();
}

void restorePointer(const juce::MouseEvent& e)
{
    auto source = e.source;
    // JUCE ends unbounded movement after this handler by moving the pointer into the component at the release
    // position, which would undo the move below; ending it here first leaves the pointer where the press began.
    source.enableUnboundedMouseMovement(false);
    source.setScreenPosition(source.getLastMouseDownPosition());
}
} // namespace Knob_Support

namespace
{
// Scales the design position and the image size by imageScale and the UI scale, adding 0.5 before
// the int cast to round non-negative values. For example, designX 37 at scale 1.5 gives 55.5 +
// 0.5, so x is 56, and a 64-pixel frame at imageScale 0.5 becomes 48 pixels.
template <typename Widget> void placeKnob(Widget& widget, int imageWidth, int imageHeight, float s)
{
    widget.knob->setBounds((int)((float)widget.designX * s + 0.5f), (int)((float)widget.designY * s + 0.5f),
                           (int)((float)imageWidth * widget.imageScale * s + 0.5f),
                           (int)((float)imageHeight * widget.imageScale * s + 0.5f));
}

template <typename Widget> void buildKnobWidget(Widget& widget, const juce::String& parameterID)
{
    // The overlay is added before the knob, so the knob sits in front of it and takes the presses
    // inside its own bounds.
    widget.overlay = Knob_Support::makeOverlay();
    widget.overlay->addMouseListener(&widget, true);
    widget.addAndMakeVisible(*widget.overlay);
    widget.attachment = Knob_Support::attach(widget.processor, parameterID, *widget.knob);
    // Turns off the slider's own double-click reset; resets come only from the modifier release in
    // mouseUp.
    widget.knob->setDoubleClickReturnValue(false, 1.0);
    widget.knob->addListener(&widget);
    widget.addAndMakeVisible(*widget.knob);
    widget.updateDragSensitivity();
    // Listening to nested children lets mouseDown and mouseUp see presses on the knob, told apart
    // by eventComponent.
    widget.addMouseListener(&widget, true);
    widget.setPaintingIsUnclipped(true);
}
} // namespace

Knob_Kavo_Simple::Knob_Kavo_Simple(Kavo_Plugin_Template& p, const juce::String& parameterID, int factor, int drawMargin)
    : knob(makeMultiImageKnob(drawMargin)), processor(p), dragFactor(factor)
{
    buildKnobWidget(*this, parameterID);
}

// The listener is removed and the attachment released while the knob still exists.
Knob_Kavo_Simple::~Knob_Kavo_Simple()
{
    knob->removeListener(this);
    attachment.reset();
}

void Knob_Kavo_Simple::setKnobImage(const juce::Image& strip, int frames, int x, int y, float scale, bool isHorizontal)
{
    knobImage = strip;
    frameCount = frames;
    designX = x;
    designY = y;
    imageScale = scale;
    horizontal = isHorizontal;
    knob->setFilmstrip(knobImage, frames, isHorizontal);
}

// A horizontal strip holds its frames side by side, so a 640×64 strip of 10 frames gives 64×64
// frames; jmax keeps a zero frame count from dividing by zero.
void Knob_Kavo_Simple::setScale(float uiScale)
{
    const int frames = juce::jmax(1, frameCount);
    const int width = horizontal ? knobImage.getWidth() / frames : knobImage.getWidth();
    const int height = horizontal ? knobImage.getHeight() : knobImage.getHeight() / frames;
    placeKnob(*this, width, height, uiScale);
    knob->updateDrawSize(uiScale);
    knob->updateFrame();
}

void Knob_Kavo_Simple::updateDragSensitivity()
{
    knob->setMouseDragSensitivity(knobDragSensitivity(processor, dragFactor));
}

void Knob_Kavo_Simple::enableImageBuffering()
{
    // The knob draws a frame made at its shown size from the start (Multi_Image_Knob): nothing to buffer.
    bufferingWanted = true;
}

// Arms the reset at once, so a modifier-click can reset even before any release has armed it.
void Knob_Kavo_Simple::setResetValue(float value)
{
    resetValue = value;
    resetArmed = true;
}

void Knob_Kavo_Simple::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == knob.get())
        e.source.enableUnboundedMouseMovement(true);
}

void Knob_Kavo_Simple::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent != knob.get())
        return;
    Knob_Support::restorePointer(e);
    // resetArmed is false when the value moved during this press, so a modifier-drag stays where
    // it was dragged instead of snapping to resetValue.
    if (Knob_Support::hasResetModifier(e.mods) && resetArmed)
        knob->setValue(resetValue, juce::sendNotificationAsync);
    // The slider holds the new value at once while its listeners hear of it later, so the frame is
    // redrawn here without waiting for sliderValueChanged.
    knob->updateFrame();
    resetArmed = true;
}

void Knob_Kavo_Simple::resized()
{
    overlay->setBounds(0, 0, getWidth(), getHeight());
}

void Knob_Kavo_Simple::sliderValueChanged(juce::Slider* slider)
{
    if (slider != knob.get())
        return;
    knob->updateFrame();
    // Value changes with the button held come from a drag and disarm the reset; changes with the
    // button up, including the reset itself, arm it.
    resetArmed = !knob->isMouseButtonDown();
}

void Knob_Kavo_Simple::sliderDragStarted(juce::Slider*) {}

void Knob_Kavo_Simple::sliderDragEnded(juce::Slider*) {}

std::unique_ptr<Knob_Kavo_Simple> makeKnobSimple(Kavo_Plugin_Template& processor, const juce::String& parameterID,
                                                 int dragFactor)
{
    return std::make_unique<Knob_Kavo_Simple>(processor, parameterID, dragFactor, 0);
}

Knob_Kavo_Simple_Single::Knob_Kavo_Simple_Single(Kavo_Plugin_Template& p, const juce::String& parameterID, int factor,
                                                 int drawMargin)
    : knob(makeSingleImageKnob2(drawMargin)), processor(p), dragFactor(factor)
{
    buildKnobWidget(*this, parameterID);
}

Knob_Kavo_Simple_Single::~Knob_Kavo_Simple_Single()
{
    knob->removeListener(this);
    attachment.reset();
}

void Knob_Kavo_Simple_Single::setKnobImage(const juce::Image& image, int x, int y, float scale)
{
    knobImage = image;
    designX = x;
    designY = y;
    imageScale = scale;
    knob->image = image;
}

void Knob_Kavo_Simple_Single::setScale(float uiScale)
{
    // Places the whole picture; unlike the filmstrip knob, no draw size is updated.
    placeKnob(*this, knobImage.getWidth(), knobImage.getHeight(), uiScale);
}

void Knob_Kavo_Simple_Single::updateDragSensitivity()
{
    knob->setMouseDragSensitivity(knobDragSensitivity(processor, dragFactor));
}

void Knob_Kavo_Simple_Single::setResetValue(float value)
{
    resetValue = value;
    resetArmed = true;
}

void Knob_Kavo_Simple_Single::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == knob.get())
        e.source.enableUnboundedMouseMovement(true);
}

void Knob_Kavo_Simple_Single::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent != knob.get())
        return;
    Knob_Support::restorePointer(e);
    if (Knob_Support::hasResetModifier(e.mods) && resetArmed)
        knob->setValue(resetValue, juce::sendNotificationAsync);
    knob->updateAngle(knob->angleRangeDegrees);
    resetArmed = true;
}

void Knob_Kavo_Simple_Single::resized()
{
    overlay->setBounds(0, 0, getWidth(), getHeight());
}

void Knob_Kavo_Simple_Single::sliderValueChanged(juce::Slider* slider)
{
    if (slider != knob.get())
        return;
    knob->updateAngle(knob->angleRangeDegrees);
    resetArmed = !knob->isMouseButtonDown();
}

void Knob_Kavo_Simple_Single::sliderDragStarted(juce::Slider* slider)
{
    if (slider == knob.get() && dropBufferWhileDragging && bufferingWanted)
        knob->setBufferedToImage(false);
}

void Knob_Kavo_Simple_Single::sliderDragEnded(juce::Slider* slider)
{
    if (slider == knob.get() && dropBufferWhileDragging && bufferingWanted &&
        knob->getCachedComponentImage() == nullptr)
        knob->setBufferedToImage(true);
}

std::unique_ptr<Knob_Kavo_Simple_Single>
makeKnobSimpleSingle(Kavo_Plugin_Template& processor, const juce::String& parameterID, int dragFactor, int drawMargin)
{
    return std::make_unique<Knob_Kavo_Simple_Single>(processor, parameterID, dragFactor, drawMargin);
}
