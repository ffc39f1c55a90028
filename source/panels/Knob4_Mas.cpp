/*
 * Builds and lays out the master section's controls: two push buttons bound to "OverSampling" and
 * "Routing" through frame attachments, the "Condition" and "MasterGain" knobs with value labels,
 * the "Power" button, and static picture components behind them. The constructor creates each
 * child, registers the panel as listener on it and hands the two value-label knobs to a
 * label-hiding handshake. The destructor undoes those registrations before it releases the
 * children. resized sizes the background label and then calls layoutControls, which places
 * everything from the processor's uiScale. The pointer entering a hover zone, or a button changing
 * state under the pointer, raises a label-hiding request, and paint serves it; ended drags and
 * clicks under the pointer set the processor's controlTouched flag.
 */
#include "panels/Knob4_Mas.h"
#include "editor/Sparse_Layer_Buffer.h"

#include "panels/Layout_Rows.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"

namespace
{
using Section_Mechanics::Design;
using Section_Mechanics::makeClearLabel;

// The gaps between the controls; the pointer reaching one hides a value label left open.
constexpr std::array<Panel_Layouts::Box, Knob4_Mas::hoverLabelCount> hoverZones{{{10, 5, 66, 200},
                                                                                 {127, 5, 65, 200},
                                                                                 {10, 42, 180, 27},
                                                                                 {10, 103, 180, 38},
                                                                                 {10, 175, 182, 119},
                                                                                 {10, 287, 70, 73},
                                                                                 {127, 287, 64, 73},
                                                                                 {10, 380, 60, 100},
                                                                                 {141, 380, 54, 100},
                                                                                 {10, 455, 60, 140},
                                                                                 {136, 455, 60, 140},
                                                                                 {10, 335, 182, 65},
                                                                                 {10, 467, 185, 45},
                                                                                 {10, 585, 185, 40}}};

// Wraps a picture in a component that stretches it to fit, so the picture follows whatever bounds
// layoutControls later sets.
std::unique_ptr<juce::ImageComponent> makeStaticImage(const juce::Image& image)
{
    auto component = std::make_unique<juce::ImageComponent>();
    component->setImage(image, juce::RectanglePlacement::stretchToFit);
    return component;
}

// A push button over a parameter: the attachment drives its toggle, and its own click swaps its picture.
void setUpPushButton(On_Off_Push_Image_Button& button, std::unique_ptr<corvane::Button_Frame_Attachment>& attachment,
                     Kavo_Plugin_Template& processor, const char* parameterID, const juce::Image& on,
                     const juce::Image& off, const juce::Image& pressed, juce::Button::Listener& listener)
{
    // The returned attachment is stored in the caller's member, so the binding lasts as long as
    // the panel; the destructor resets it before the button it drives.
    attachment = corvane::attachButton(processor.valueTreeState, parameterID, *button.button);
    // The three pictures are on, off and pressed, in the order the caller passes them.
    button.setImages(on, off, pressed, true);
    // Clicks on the inner button reach buttonClicked, which arms the master switch fade for these
    // two buttons.
    button.button->addListener(&listener);
}
} // namespace

Knob4_Mas::Knob4_Mas(Kavo_Plugin_Template& p) : processor(p)
{
    // Paints no pixel of its own: the layers in it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    // The background label covers the whole panel, and its mouse events, nested children included,
    // reach mouseEnter so the pointer can be found in a gap.
    backgroundLabel = makeClearLabel();
    backgroundLabel->addListener(this);
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

    overSamplingButton = std::make_unique<On_Off_Push_Image_Button>(1);
    setUpPushButton(*overSamplingButton, overSamplingAttachment, processor, ParamId::OverSampling, imageSet[88],
                    imageSet[89], imageSet[90], *this);
    overSamplingBackdrop = makeStaticImage(imageSet[104]);

    routingButton = std::make_unique<On_Off_Push_Image_Button>(1);
    setUpPushButton(*routingButton, routingAttachment, processor, ParamId::Routing, imageSet[91], imageSet[92],
                    imageSet[93], *this);
    routingBackdrop = makeStaticImage(imageSet[105]);
    routingStrip = makeStaticImage(imageSet[106]);

    conditionScale = makeStaticImage(imageSet[108]);
    // The drag factor is the header constant, 300 here and 400 for master gain.
    conditionKnob = std::make_unique<Knob_Kavo_Mod>(processor, ParamId::Condition, conditionDragFactor, 12.0f, 1200, 0);
    // The knob scale comes from the "master_condition_strip" layout row, the same row
    // layoutControls uses to place the knob and its scale, so picture size and bounds share one
    // entry.
    conditionKnob->setKnobImage(imageSet[107], 81, 0, 0, Layout_Rows::scaled("master_condition_strip").knobScale,
                                false);
    // The end texts are tied to the inner slider's minimum and maximum, read after construction,
    // so they follow the parameter's range.
    conditionKnob->setValueLabelEndTexts(1, 1.0f, {}, 50.0f, "NEW", conditionKnob->knob->getMinimum(), "AGED",
                                         conditionKnob->knob->getMaximum());
    conditionKnob->knob->addListener(this);

    masterGainScale = makeStaticImage(imageSet[110]);
    masterGainKnob =
        std::make_unique<Knob_Kavo_Mod>(processor, ParamId::MasterGain, masterGainDragFactor, 12.6f, 1200, 0);
    masterGainKnob->setKnobImage(imageSet[109], 121, 0, 0, Layout_Rows::scaled("master_gain_strip").knobScale, false);
    masterGainKnob->setValueLabelNumber(1, 1.0f, "dB", 0.0f);
    masterGainKnob->setPrecisionBonus();
    masterGainKnob->knob->addListener(this);

    powerBackdrop = makeStaticImage(imageSet[111]);
    // Power is built over the parameter itself, with no separate attachment; its toggle is heard
    // so buttonClicked can refresh the picture after a click.
    powerButton = std::make_unique<Single_Image_Button>(processor, ParamId::Power);
    powerButton->toggle->addListener(this);
    powerButton->setImages(imageSet[36], imageSet[37]);

    // The picture is kept in a member because layoutControls sizes the column from it; the
    // destructor clears it after releasing the component.
    columnPicture = fetchImage(CorvaneImages::Id::master_column);
    columnImage = makeStaticImage(columnPicture);

    // Each call puts the child in front of the ones before it, so the backdrops, scales and column
    // lie under the buttons and knobs.
    for (auto* c : std::initializer_list<juce::Component*>{
             overSamplingBackdrop.get(), routingBackdrop.get(), routingStrip.get(), conditionScale.get(),
             masterGainScale.get(), powerBackdrop.get(), columnImage.get(), overSamplingButton.get(),
             routingButton.get(), conditionKnob.get(), masterGainKnob.get(), powerButton.get()})
        addAndMakeVisible(*c);
    conditionKnob->setLabelFading(true);
    masterGainKnob->setLabelFading(true);

    // The hover labels are added last, so they lie in front of any control their zones overlap.
    for (auto& label : hoverLabels)
    {
        label = makeClearLabel();
        addAndMakeVisible(*label);
    }

    // The handshake sees only this panel's two knobs. Two calls, one per direction, pair them as
    // neighbours for hideNeighbours in mouseEnter.
    labelHiding.setKnobs(valueLabelKnobs());
    labelHiding.addNeighbours(*conditionKnob, *masterGainKnob);
    labelHiding.addNeighbours(*masterGainKnob, *conditionKnob);

    // With nested events, mouseEnter runs when the pointer enters any child, not only the panel
    // itself.
    addMouseListener(this, true);
}

Knob4_Mas::~Knob4_Mas()
{
    // Listeners come off before the components they were added to are released, and each
    // attachment is reset before its button, so no attachment outlives the button it drives.
    removeMouseListener(this);
    for (auto& label : hoverLabels)
        label.reset();
    columnImage.reset();
    columnPicture = {};
    powerButton->toggle->removeListener(this);
    powerButton.reset();
    powerBackdrop.reset();
    masterGainKnob->knob->removeListener(this);
    masterGainKnob.reset();
    masterGainScale.reset();
    conditionKnob->knob->removeListener(this);
    conditionKnob.reset();
    conditionScale.reset();
    routingStrip.reset();
    routingBackdrop.reset();
    routingButton->button->removeListener(this);
    routingAttachment.reset();
    routingButton.reset();
    overSamplingBackdrop.reset();
    overSamplingButton->button->removeListener(this);
    overSamplingAttachment.reset();
    overSamplingButton.reset();
    backgroundLabel->removeListener(this);
    backgroundLabel.reset();
}

std::vector<Knob_Kavo_Mod*> Knob4_Mas::valueLabelKnobs()
{
    // KnobMaster appends these, in this order, to its list across all sections.
    return {conditionKnob.get(), masterGainKnob.get()};
}

std::vector<juce::Slider*> Knob4_Mas::weightedSliders()
{
    // These are the inner sliders, not the wrappers; KnobMaster's updateWeight finds each wrapper
    // again through the slider's parent component.
    return {conditionKnob->knob.get(), masterGainKnob->knob.get()};
}

void Knob4_Mas::resized()
{
    const Design d{processor.uiScale};
    // This is the same 1456 by 832 design area KnobMaster gives its own background label.
    backgroundLabel->setBounds(0, 0, d.T(1456), d.T(832));
    layoutControls();
}

void Knob4_Mas::layoutControls()
{
    const Design d{processor.uiScale};

    // Each button and its backdrop share one anchor point, so they stay aligned at any uiScale.
    overSamplingButton->setBounds(d.imageBounds(d.R(50.3), d.R(55.5), imageSet[88], 0.8, -1.0));
    overSamplingBackdrop->setBounds(d.imageBounds(d.R(50.3), d.R(55.5), imageSet[104], 0.8, 0.0));
    routingButton->setBounds(d.imageBounds(d.R(50.3), d.R(129), imageSet[91], 0.8, -1.0));
    routingBackdrop->setBounds(d.imageBounds(d.R(50.3), d.R(129), imageSet[105], 0.8, 0.0));
    routingStrip->setBounds(d.R(50.7), d.R(246), d.width(imageSet[106], 0.8, 0.0), d.height(imageSet[106], 0.8, 1.0));
    // The knob and its scale both come from one layout row, so editing the row moves them
    // together.
    const auto& condition = Layout_Rows::scaled("master_condition_strip");
    conditionScale->setBounds(
        d.imageBounds(d.R(condition.plateAt.x), d.R(condition.plateAt.y), imageSet[108], 0.8, 1.0));
    conditionKnob->setBounds(d.R(condition.control.x), d.R(condition.control.y), d.R(condition.control.w),
                             d.R(condition.control.h));
    const auto& masterGain = Layout_Rows::scaled("master_gain_strip");
    masterGainScale->setBounds(
        d.imageBounds(d.R(masterGain.plateAt.x), d.R(masterGain.plateAt.y), imageSet[110], 0.8, 0.0));
    masterGainKnob->setBounds(d.R(masterGain.control.x), d.R(masterGain.control.y), d.R(masterGain.control.w),
                              d.R(masterGain.control.h));
    powerBackdrop->setBounds(d.imageBounds(d.R(46), d.R(490), imageSet[111], 0.8, 1.0));
    powerButton->setBounds(d.imageBounds(d.T(39), d.R(490), imageSet[36], 0.8, 1.0));
    powerButton->setBounds(d.imageBounds(d.T(0), d.T(0), imageSet[36], 0.8, 0.0), {d.T(34), d.T(22), d.T(64), d.T(72)});
    columnImage->setBounds(d.imageBounds(d.R(0), d.R(1), columnPicture, 0.8, 0.0));

    // Zone i sizes label i; hoverZones is declared with hoverLabelCount entries, so the index
    // never runs past it.
    for (size_t i = 0; i < hoverLabels.size(); ++i)
    {
        const auto& z = hoverZones[i];
        hoverLabels[i]->setBounds(d.T(z.x), d.T(z.y), d.T(z.w), d.T(z.h));
    }

    // Knob scale and value-label pictures are set on every layout, so they follow a change of
    // uiScale.
    conditionKnob->setScale(processor.uiScale);
    masterGainKnob->setScale(processor.uiScale);
    conditionKnob->setValueLabelImage(imageSet[100], 8.0f, 69.0f, 9.0f, 68.5f, 0.4f, processor.uiScale, 0.0f);
    masterGainKnob->setValueLabelImage(imageSet[100], 18.0f, 94.0f, 20.0f, 93.5f, 0.4f, processor.uiScale, 0.0f);
}

void Knob4_Mas::enableImageBuffering()
{
    // A second call returns here, so no component gets a buffer installed twice.
    if (imageBufferingDone)
        return;
    // Only the column, the backdrops and the scales get layer buffers, and the knobs buffer
    // themselves; the three buttons stay unbuffered.
    corvane::Sparse_Layer_Buffer::install(*columnImage);
    conditionKnob->enableImageBuffering();
    masterGainKnob->enableImageBuffering();
    for (auto* c : {overSamplingBackdrop.get(), routingBackdrop.get(), routingStrip.get(), conditionScale.get(),
                    masterGainScale.get(), powerBackdrop.get()})
        corvane::Sparse_Layer_Buffer::install(*c);
    imageBufferingDone = true;
}

bool Knob4_Mas::anyButtonUnderMouse() const
{
    // This tells a change made with the pointer on a button from one arriving through a parameter
    // with the pointer elsewhere.
    return Section_Mechanics::anyUnderMouse(
        {powerButton->toggle.get(), overSamplingButton->button.get(), routingButton->button.get()});
}

void Knob4_Mas::paint(juce::Graphics&)
{
    // The panel draws nothing; a pending label-hide request takes effect when the panel next
    // paints.
    labelHiding.serve();
}

void Knob4_Mas::mouseEnter(const juce::MouseEvent&)
{
    // Only the pointer in a gap between controls requests hiding. hideNeighbours runs on every
    // entry.
    if (Section_Mechanics::pointerInGap(*backgroundLabel, hoverLabels))
        labelHiding.request();
    labelHiding.hideNeighbours();
}

void Knob4_Mas::sliderDragEnded(juce::Slider*)
{
    // Only the end of a drag marks the control as touched, so a whole drag counts once.
    processor.controlTouched = true;
}

void Knob4_Mas::buttonClicked(juce::Button* button)
{
    // A click that arrives with no button under the pointer does not count as a touch.
    if (anyButtonUnderMouse())
        processor.controlTouched = true;

    // The parameter change through the attachment is the switch itself: the processor rebuilds nothing under the
    // running audio thread and takes the new oversampling state at a block boundary. The fade keeps that boundary
    // from clicking.
    if (button == overSamplingButton->button.get() || button == routingButton->button.get())
        processor.armMasterSwitchFade();
    else if (button == powerButton->toggle.get())
        powerButton->updateImage();
}

void Knob4_Mas::buttonStateChanged(juce::Button*)
{
    // Hover and press changes on a button also request hiding, so a value label left open goes
    // away when the pointer reaches a button.
    if (anyButtonUnderMouse())
        labelHiding.request();
}
