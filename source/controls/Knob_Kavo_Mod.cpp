/*
 * Wraps a Multi_Image_Knob in a component that adds an overlay, a value pop-up made of a plate and
 * a label, and parameter binding through Knob_Support. It listens to its children's mouse events,
 * to the slider and to the label. One timer drives the pop-up, with its job chosen by timerState:
 * 1 waits out a hover delay before showing the value, 2 polls the value during a drag, and 3 hides
 * a value shown for an outside change. While the pop-up is up, host changes go through
 * changePacer; changes from the hand or the browser cancel it. paint draws nothing and instead
 * settles hover state, so hide decisions follow repaints.
 */
#include "controls/Knob_Kavo_Mod.h"

#include "controls/Stepped_Knobs.h"
#include "processor/Kavo_Plugin_Template.h"
#include "shared_constants/Label_Face.h"
#include "shared_constants/Number_Input.h"
#include "shared_constants/Shared_Constants.h"

#include <cmath>

Knob_Kavo_Mod::Knob_Kavo_Mod(Kavo_Plugin_Template& p, const juce::String& id, int factor, float labelFontSize,
                             int delayMs, int drawMargin)
    : knob(makeMultiImageKnob(drawMargin)), labelBackground(std::make_unique<Value_Plate>()),
      valueLabel(makeCustomLabel(labelFontSize)), overlay(Knob_Support::makeOverlay()), processor(p)
{
    parameterID = id;
    labelDelayMs = delayMs;

    // The overlay forwards its own and its children's mouse events here, which mouseEnter relies
    // on.
    overlay->addMouseListener(this, true);
    addAndMakeVisible(*overlay);

    attachment = Knob_Support::attach(processor, parameterID, *knob);
    // The slider's double-click reset is off; mouseDoubleClick handles double clicks instead.
    knob->setDoubleClickReturnValue(false, 1.0);
    knob->addListener(this);
    addAndMakeVisible(*knob);

    // The plate and label become children at the first pop-up.
    labelBackground->setVisible(false);
    valueLabel->setVisible(false);
    valueLabel->addListener(this);
    valueLabel->setLookAndFeel(&lookAndFeel);

    dragFactor = factor;
    updateDragSensitivity();

    // Listening with children included routes the knob's and the label's events here too, so
    // handlers check eventComponent where it matters.
    addMouseListener(this, true);
    setPaintingIsUnclipped(true);
}

Knob_Kavo_Mod::~Knob_Kavo_Mod()
{
    // The timer, pacer and animations stop first so none of them calls back during teardown; the
    // attachment is released before the knob it binds.
    stopTimer();
    changePacer.cancel();
    animator.cancelAllAnimations(false);
    valueLabel->removeListener(this);
    valueLabel->hideEditor(true);
    valueLabel->setLookAndFeel(nullptr);
    knob->removeListener(this);
    attachment.reset();
}

void Knob_Kavo_Mod::setKnobImage(const juce::Image& strip, int frames, int x, int y, float scale, bool isHorizontal)
{
    knobImage = strip;
    designX = x;
    designY = y;
    frameCount = frames;
    imageScale = scale;
    horizontal = isHorizontal;
    knob->setFilmstrip(knobImage, frames, isHorizontal);
}

void Knob_Kavo_Mod::setScale(float scale)
{
    // At least one frame, so an empty frame count divides by 1.
    const int frames = juce::jmax(1, frameCount);
    const int width = horizontal ? knobImage.getWidth() / frames : knobImage.getWidth();
    const int height = horizontal ? knobImage.getHeight() : knobImage.getHeight() / frames;
    // Design coordinates are scaled and rounded half up: x 101 at scale 1.5 gives 152.
    knob->setBounds((int)((float)designX * scale + 0.5f), (int)((float)designY * scale + 0.5f),
                    (int)((float)width * imageScale * scale + 0.5f), (int)((float)height * imageScale * scale + 0.5f));
    // The draw size, and the frames with it, must follow the new bounds before updateFrame picks a
    // frame.
    knob->updateDrawSize(scale);
    knob->updateFrame();
}

void Knob_Kavo_Mod::setValueLabelImage(const juce::Image& plate, float plateX, float plateY, float labelX, float labelY,
                                       float plateImageScale, float scale, float offset)
{
    labelImage = plate;
    labelBackground->setImage(labelImage, juce::RectanglePlacement::stretchToFit);
    // Plate and label share one size; offset is added to both positions and sizes.
    const int width = (int)((float)labelImage.getWidth() * plateImageScale * scale + offset);
    const int height = (int)((float)labelImage.getHeight() * plateImageScale * scale + offset);
    labelBackground->setBounds((int)(plateX * scale + offset), (int)(plateY * scale + offset), width, height);
    labelBackground->prepare();
    valueLabel->setFont(
        corvane::Font_URW_Form_Bold.getFont().withHeight(corvane::labelFaceHeight(valueLabel->fontSize * scale)));
    valueLabel->setBounds((int)(labelX * scale + offset), (int)(labelY * scale + offset), width, height);
    valueLabelEnabled = true;
}

void Knob_Kavo_Mod::setValueLabelNumber(int newDecimals, float newValueScale, const juce::String& newSuffix,
                                        float newResetValue)
{
    valueLabelMode = 1;
    decimals = newDecimals;
    valueScale = newValueScale;
    suffix = newSuffix;
    resetValue = newResetValue;
    resetArmed = true;
}

void Knob_Kavo_Mod::setValueLabelEndTexts(int newDecimals, float newValueScale, const juce::String& newSuffix,
                                          float newResetValue, const juce::String& newMinText, double newMinValue,
                                          const juce::String& newMaxText, double newMaxValue)
{
    valueLabelMode = 3;
    decimals = newDecimals;
    valueScale = newValueScale;
    suffix = newSuffix;
    resetValue = newResetValue;
    minText = newMinText;
    minValue = newMinValue;
    maxText = newMaxText;
    maxValue = newMaxValue;
    resetArmed = true;
}

void Knob_Kavo_Mod::updateDragSensitivity()
{
    knob->setMouseDragSensitivity(knobDragSensitivity(processor, dragFactor));
}

void Knob_Kavo_Mod::enableImageBuffering()
{
    // The knob draws a frame made at its shown size from the start (Multi_Image_Knob): nothing to buffer.
    bufferingWanted = true;
}

void Knob_Kavo_Mod::stopTimerIfState(int state)
{
    // Stops the timer only for the named job, so a timer running another job keeps going.
    if (timerState == state)
        stopTimer();
}

void Knob_Kavo_Mod::hideValueLabelAndRearm()
{
    changePacer.cancel();
    // Already hidden: the hover timer is not restarted.
    if (!valueLabel->isVisible())
        return;
    hideValueLabel(*valueLabel, *labelBackground);
    // With a hover delay, the timer restarts in state 1, so hovering shows the value again after
    // the delay.
    if (labelDelayMs != 0)
    {
        stopTimerIfState(1);
        labelShown = false;
        timerState = 1;
        startTimer(labelDelayMs);
    }
}

void Knob_Kavo_Mod::hideLabelWhenOverModKnob(Knob_Kavo_Mod& other)
{
    // Hides this knob's pop-up while the pointer is over another knob.
    if (valueLabel->isVisible() && (other.knob->isMouseOver(false) || other.overlay->isMouseOver(false)))
        hideValueLabelAndRearm();
}

void Knob_Kavo_Mod::hideLabelWhenOverSimpleKnob(Knob_Kavo_Simple& other)
{
    if (valueLabel->isVisible() && (other.knob->isMouseOver(false) || other.overlay->isMouseOver(false)))
        hideValueLabelAndRearm();
}

void Knob_Kavo_Mod::resized()
{
    overlay->setBounds(0, 0, getWidth(), getHeight());
}

void Knob_Kavo_Mod::mouseDown(const juce::MouseEvent& e)
{
    // Only a press on the knob itself frees the pointer for unbounded dragging; restorePointer
    // undoes this on release.
    if (e.eventComponent == knob.get())
        e.source.enableUnboundedMouseMovement(true);
}

void Knob_Kavo_Mod::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent != knob.get())
        return;
    Knob_Support::restorePointer(e);
    // resetArmed is false after any value change during this press, so a drag that ends with the
    // modifier held does not reset.
    if (Knob_Support::hasResetModifier(e.mods) && resetArmed && writesLabel())
        showResetValue(*knob, *valueLabel, *labelBackground);
    knob->updateFrame();
    // Rearmed for the next press. selfHideState goes back to 1, which lets mouseEnter arm it
    // again.
    resetArmed = true;
    selfHideState = 1;
    labelHideState = 1;
}

void Knob_Kavo_Mod::mouseEnter(const juce::MouseEvent&)
{
    // Entering the overlay, label or plate while the pop-up is enabled moves selfHideState to 2;
    // the next paint hides the pop-up and sets 3.
    if ((overlay->isMouseOver(false) || valueLabel->isMouseOver(false) || labelBackground->isMouseOver(false)) &&
        valueLabelEnabled && selfHideState == 1)
        selfHideState = 2;

    // Entering the knob starts the hover delay unless a timer job is already running.
    if (knob->isMouseOver(false) && labelDelayMs != 0 && !isTimerRunning())
    {
        timerState = 1;
        startTimer(labelDelayMs);
    }
}

void Knob_Kavo_Mod::mouseDoubleClick(const juce::MouseEvent&)
{
    if (valueLabelEnabled && writesLabel())
        showValueOnDoubleClick(*knob, *valueLabel, *labelBackground, decimals + precisionBonus);
}

void Knob_Kavo_Mod::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    if (!valueLabelEnabled)
        return;
    if (writesLabel())
        showValueOnWheel(*knob, *valueLabel, *labelBackground);
    // wheelShown lets paint hide the pop-up once the pointer leaves the knob.
    wheelShown = true;
    // A wheel turn keeps a value shown for an outside change on screen by stopping the state 3
    // hide timer.
    if (timerState == 3)
        stopTimer();
}

void Knob_Kavo_Mod::sliderValueChanged(juce::Slider* slider)
{
    if (slider != knob.get())
        return;
    // The frame follows every change, and updateFrame applies the pacing itself.
    knob->updateFrame();
    const bool pressed = knob->isMouseButtonDown();
    // Any change while the button is down disarms the reset in mouseUp.
    resetArmed = !pressed;

    if (pressed || processor.browserParameterChange)
    {
        // The hand or the browser has the value now: a host's change still waiting is not shown over it.
        changePacer.cancel();
        // With the pointer over the knob, a pending hide of an outside change is dropped, so the
        // pop-up stays while hovered.
        if (changeShown && isTimerRunning() && knob->isMouseOver(false))
        {
            stopTimerIfState(3);
            changeShown = false;
        }
        return;
    }

    // The pop-up appears at once; once shown, it follows a host's values at the pace of the knob's frame.
    if (valueLabel->isVisible() && labelBackground->isVisible())
        changePacer.request();
    else
        changePacer.showNow();
}

void Knob_Kavo_Mod::showOutsideChange()
{
    changeShown = true;
    // Asked once: with the pointer over the knob, each answer is a round trip to the X server.
    const bool pointerOver = knob->isMouseOver(false);
    if (!pointerOver)
    {
        // Away from the knob, the value hides itself after hideDelayMs.
        timerState = 3;
        startTimer(hideDelayMs);
    }
    if (writesLabel())
        showValueOnChange(*knob, *valueLabel, *labelBackground);

    // Over the knob, a state 3 hide timer left from an earlier change is stopped.
    if (pointerOver && isTimerRunning())
    {
        stopTimerIfState(3);
        changeShown = false;
    }
}

void Knob_Kavo_Mod::sliderDragStarted(juce::Slider* slider)
{
    if (slider != knob.get())
        return;
    if (writesLabel())
        showValueOnDragStart(*knob, *valueLabel, *labelBackground);
    // A drag takes over from hover and wheel pop-ups, and the hover delay is cancelled before
    // polling starts.
    hoverShown = wheelShown = false;
    stopTimerIfState(1);
    timerState = 2;
    startTimer(dragPollMs);
}

void Knob_Kavo_Mod::sliderDragEnded(juce::Slider* slider)
{
    if (slider != knob.get())
        return;
    // Only the drag poll stops; a timer running another job keeps going.
    stopTimerIfState(2);
}

void Knob_Kavo_Mod::labelTextChanged(juce::Label* label)
{
    if (label != valueLabel.get())
        return;
    // Makes the next updateFrame repaint the knob even if its frame does not change.
    knob->repaintPending = true;

    // Only one finite number, with the label's own unit after it if the user likes, is taken: anything else (empty
    // text, "nan", a word, an exponent past double's range) keeps the current value and puts the label back to it.
    const auto typed = corvane::readTypedNumber(valueLabel->getText(), suffix);
    if (!typed)
    {
        if (writesLabel())
        {
            writeValueText(*knob, *valueLabel, decimals, true);
            fixNegativeZeroText(*knob, *valueLabel, decimals);
        }
        knob->updateFrame();
        return;
    }

    // With async notification, sliderValueChanged runs later rather than inside this label
    // callback.
    knob->setValue(*typed, juce::sendNotificationAsync);
    // The pop-up is rewritten only while the pointer is still on the knob.
    if (knob->isMouseOver(false) && writesLabel())
        rewriteEditedValue(*knob, *valueLabel, *labelBackground);
}

void Knob_Kavo_Mod::timerCallback()
{
    switch (timerState)
    {
    case 1:
        // If a hover pop-up is already up or no delay is set, this tick does nothing; the timer
        // keeps running until paint or another job stops it.
        if (labelShown || labelDelayMs == 0)
            return;
        if (writesLabel())
            showValueOnHover(*knob, *valueLabel, *labelBackground);
        hoverShown = true;
        return;
    case 2:
    {
        const double value = knob->getValue();
        // Writes the label only when the value has moved since the last tick.
        if (value != lastPolledValue)
        {
            if (writesLabel())
                showValueOnDragStart(*knob, *valueLabel, *labelBackground);
            lastPolledValue = value;
        }
        return;
    }
    case 3:
        if (changeShown)
        {
            hideValueLabelAndRearm();
            changeShown = false;
        }
        // State 3 fires once: the timer stops and goes idle whether or not a change was still
        // shown.
        stopTimer();
        timerState = 0;
        return;
    default:
        return;
    }
}

void Knob_Kavo_Mod::paint(juce::Graphics&)
{
    // The deferred self-hide from mouseEnter takes effect here.
    if (selfHideState == 2)
    {
        hideValueLabelAndRearm();
        selfHideState = 3;
    }

    const bool overKnob = knob->isMouseOver(false);
    // A hover or wheel pop-up hides once the pointer has left the knob; with a hover delay, the
    // next hover starts again in state 1.
    if ((hoverShown || wheelShown) && !overKnob && labelBackground->isVisible())
    {
        hoverShown = wheelShown = false;
        if (valueLabel->isVisible())
        {
            hideValueLabel(*valueLabel, *labelBackground);
            if (labelDelayMs != 0)
            {
                labelShown = false;
                timerState = 1;
            }
        }
        stopTimerIfState(1);
    }

    if (isTimerRunning() && timerState == 1)
    {
        const bool plateShown = labelBackground->isVisible();
        // A running hover delay stops when the pointer is away with no pop-up, or over the knob
        // with the pop-up already up.
        if ((!overKnob && !plateShown) || (overKnob && plateShown))
            stopTimer();
    }
}

std::unique_ptr<Knob_Kavo_Mod> makeKnobMod(Kavo_Plugin_Template& processor, const char* parameterID, int dragFactor,
                                           float labelFontSize, int labelDelayMs)
{
    // Made without a draw margin.
    return std::make_unique<Knob_Kavo_Mod>(processor, juce::String(parameterID), dragFactor, labelFontSize,
                                           labelDelayMs, 0);
}
