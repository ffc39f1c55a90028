/*
 * Builds and lays out the preamp section: the three-model selector, the line/mic switch, the trim
 * and preamp knobs, the enable button, and the plates and overlays under them. The model and
 * line/mic choices live in parameters reached through two Model_Selector objects. Clicks call
 * choose with the undo manager, and slider changes redraw through showModel or updateLineMicPlate.
 * Per-model strips are fetched lazily and only once, and fetched ahead when the pointer nears the
 * selector. picturesToOpenWith lists what the current model needs at opening, and labelHiding acts
 * on requests during paint.
 */
#include "panels/Knob1_Pre.h"
#include "editor/Sparse_Layer_Buffer.h"

#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"

using Section_Mechanics::Design;
using Section_Mechanics::makeClearLabel;
using Id = CorvaneImages::Id;

namespace
{
// Indexed by model 0..2, the same index currentModel returns.
constexpr std::array<Id, 3> plateIds{Id::preamp_model_plate_m0, Id::preamp_model_plate_m1, Id::preamp_model_plate_m2};
constexpr std::array<Id, 3> trimIds{Id::preamp_trim_strip_m0, Id::preamp_trim_strip_m1, Id::preamp_trim_strip_m2};
constexpr std::array<Id, 3> preampIds{Id::preamp_drive_strip_m0, Id::preamp_drive_strip_m1, Id::preamp_drive_strip_m2};

struct Box
{
    int x, y, w, h;
};

// Design-unit rectangles for the hover labels. layoutControls gives hoverLabels[i] the box
// hoverBoxes[i]. Indices 0 to 3, 11 and 12 lie over the model selector.
constexpr std::array<Box, 17> hoverBoxes{{{185, 360, 28, 67},
                                          {253, 370, 10, 55},
                                          {303, 370, 10, 55},
                                          {355, 370, 19, 55},
                                          {185, 430, 74, 75},
                                          {307, 440, 65, 65},
                                          {307, 440, 65, 65},
                                          {185, 548, 59, 80},
                                          {319, 548, 55, 80},
                                          {187, 650, 51, 80},
                                          {328, 650, 45, 80},
                                          {185, 352, 188, 30},
                                          {185, 420, 187, 29},
                                          {185, 492, 69, 60},
                                          {240, 492, 133, 60},
                                          {185, 620, 188, 50},
                                          {185, 701, 188, 41}}};

// Hover labels over the model selector: passing them fetches every model's Preamp strip ahead of a click.
constexpr std::array<int, 6> selectorHoverLabels{0, 1, 2, 3, 11, 12};

// Shows the value in dB with one decimal. resetValue is the trim's 0 or the preamp's 10.
void setupValueLabel(Knob_Kavo_Mod& knob, float resetValue)
{
    knob.valueLabelMode = 1;
    knob.decimals = 1;
    knob.valueScale = 1.0f;
    knob.suffix = "dB";
    knob.resetValue = resetValue;
    knob.resetArmed = true;
}

// Each of the four values is scaled and truncated separately through d.T, so the right edge can
// differ by a pixel from T(x + w).
juce::Rectangle<int> box(const Design& d, double x, double y, double w, double h)
{
    return {d.T(x), d.T(y), d.T(w), d.T(h)};
}
} // namespace

Knob1_Pre::Knob1_Pre(Kavo_Plugin_Template& p) : processor(p), undoManager(&p.undoManager)
{
    // Paints no pixel of its own: the layers in it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    backgroundLabel = makeClearLabel();
    backgroundLabel->addListener(this);
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

    lineMicPlate = std::make_unique<juce::ImageComponent>();
    stereoOverlay = std::make_unique<juce::ImageComponent>();

    // Each of the three toggles gets a base picture and three state pictures. The listeners route
    // every toggle click to buttonClicked.
    preampSelectButton = std::make_unique<Triple_Image_Button>(processor, true);
    preampSelectButton->setImages({imageSet[44], imageSet[48], imageSet[52]},
                                  {{{imageSet[45], imageSet[46], imageSet[47]},
                                    {imageSet[49], imageSet[50], imageSet[51]},
                                    {imageSet[53], imageSet[54], imageSet[55]}}});
    preampSelectButton->setIndicatorImages(imageSet[80], 0.6f, imageSet[81], 0.45f, imageSet[82], 0.5f);
    for (auto& t : preampSelectButton->toggles)
        t->addListener(this);
    preampSelect =
        std::make_unique<Section_Mechanics::Model_Selector>(processor.valueTreeState, ParamId::Preamp_Select, *this);

    lineMicButton = makeDoubleImageButton(processor, {}, {}, true);
    lineMicButton->toggle1->addListener(this);
    lineMicButton->toggle2->addListener(this);
    lineMicButton->setImages(imageSet[56], imageSet[56], imageSet[57], imageSet[57], imageSet[58], imageSet[60],
                             imageSet[59], imageSet[61]);
    lineMicButton->setIndicatorImages(imageSet[83], 0.2f, imageSet[84], 0.1f);
    lineMicSelect =
        std::make_unique<Section_Mechanics::Model_Selector>(processor.valueTreeState, ParamId::Line_Mic, *this);

    trimScale = std::make_unique<juce::ImageComponent>();
    trimScale->setImage(imageSet[103], juce::RectanglePlacement::stretchToFit);

    trimKnob = makeKnobMod(processor, ParamId::Trim, dragFactorTrim, labelFontSize, labelDelayMs);
    setupValueLabel(*trimKnob, 0.0f);
    trimKnob->knob->addListener(this);

    modelPlate = std::make_unique<juce::ImageComponent>();

    preampKnob = makeKnobMod(processor, ParamId::Preamp, dragFactorPreamp, labelFontSize, labelDelayMs);
    setupValueLabel(*preampKnob, 10.0f);
    preampKnob->knob->addListener(this);
    // Needs preampKnob already made, since it sets that knob's range.
    applyStepOption();

    preampEnableButton = std::make_unique<Single_Image_Button>(processor, ParamId::Preamp_Enable);
    preampEnableButton->setImages(imageSet[38], imageSet[39]);
    preampEnableButton->toggle->addListener(this);

    columnImage = fetchImage(Id::preamp_column);
    panelDecor = std::make_unique<juce::ImageComponent>();
    panelDecor->setImage(columnImage, juce::RectanglePlacement::stretchToFit);

    // Needs lineMicSelect, preampSelect and stereoOverlay in place: it reads both selectors and
    // sets the overlay.
    updateLineMicPlate();
    trimKnob->setLabelFading(true);
    preampKnob->setLabelFading(true);

    // Added bottom to top. The hover labels come last so they lie above every control.
    addAndMakeVisible(*trimScale);
    addAndMakeVisible(*modelPlate);
    addAndMakeVisible(*panelDecor);
    addAndMakeVisible(*lineMicPlate);
    addAndMakeVisible(*stereoOverlay);
    addAndMakeVisible(*preampSelectButton);
    addAndMakeVisible(*lineMicButton);
    addAndMakeVisible(*trimKnob);
    addAndMakeVisible(*preampKnob);
    addAndMakeVisible(*preampEnableButton);

    for (auto& label : hoverLabels)
    {
        label = makeClearLabel();
        addAndMakeVisible(*label);
    }

    // Each knob is the other's neighbour, so showing one knob's label can hide the other's.
    labelHiding.setKnobs(valueLabelKnobs());
    labelHiding.addNeighbours(*trimKnob, *preampKnob);
    labelHiding.addNeighbours(*preampKnob, *trimKnob);

    // Listening with children brings enter, down and up events from every child here.
    addMouseListener(this, true);
}

// Each control's listeners are removed before it is reset, and each Model_Selector is reset before
// the button it serves.
Knob1_Pre::~Knob1_Pre()
{
    removeMouseListener(this);
    for (auto& label : hoverLabels)
        label.reset();
    preampEnableButton->toggle->removeListener(this);
    preampEnableButton.reset();
    preampKnob->knob->removeListener(this);
    preampKnob.reset();
    modelPlate.reset();
    trimKnob->knob->removeListener(this);
    trimKnob.reset();
    lineMicSelect.reset();
    lineMicButton->toggle1->removeListener(this);
    lineMicButton->toggle2->removeListener(this);
    lineMicButton.reset();
    preampSelect.reset();
    for (auto& t : preampSelectButton->toggles)
        t->removeListener(this);
    preampSelectButton.reset();
    backgroundLabel->removeMouseListener(this);
    backgroundLabel->removeListener(this);
    backgroundLabel.reset();
}

// Always includes the column. With a valid model it adds that model's plate, trim strip and drive
// strip. The stored value is rounded, so 1.4 picks model 1. A missing parameter gives -1, which
// lists only the column.
std::vector<CorvaneImages::Id> Knob1_Pre::picturesToOpenWith(const Kavo_Plugin_Template& processor)
{
    std::vector<Id> ids{Id::preamp_column};
    const auto* value = processor.valueTreeState.getRawParameterValue(ParamId::Preamp_Select);
    const int model = value != nullptr ? juce::roundToInt(value->load()) : -1;
    if (model >= 0 && model < modelCount)
        ids.insert(ids.end(), {plateIds[(size_t)model], trimIds[(size_t)model], preampIds[(size_t)model]});
    return ids;
}

int Knob1_Pre::currentModel() const
{
    return preampSelect->current();
}

bool Knob1_Pre::micSelected() const
{
    return lineMicSelect->current() != 0;
}

// Only a main input bus with exactly two channels counts as stereo; no bus gives the mono
// pictures.
bool Knob1_Pre::stereoInput() const
{
    auto* bus = processor.getBus(true, 0);
    return bus != nullptr && bus->getNumberOfChannels() == 2;
}

std::vector<Knob_Kavo_Mod*> Knob1_Pre::valueLabelKnobs() const
{
    return {trimKnob.get(), preampKnob.get()};
}

std::vector<juce::Slider*> Knob1_Pre::weightedSliders() const
{
    return {trimKnob->knob.get(), preampKnob->knob.get()};
}

// The trim flag for model m sits at slot 2m, and the preamp flag for the same model at 2m + 1;
// model 2 uses 4 and 5. The flag stops a refetch even when the first fetch returned an invalid
// image. The caller must pass a model from 0 to modelCount - 1.
void Knob1_Pre::loadTrimStrip(int model)
{
    const auto m = (size_t)model;
    if (trimStrips[m].isValid() || stripLoaded[2 * m])
        return;
    trimStrips[m] = fetchImage(trimIds[m]);
    stripLoaded[2 * m] = true;
}

void Knob1_Pre::loadPreampStrip(int model)
{
    const auto m = (size_t)model;
    if (preampStrips[m].isValid() || stripLoaded[2 * m + 1])
        return;
    preampStrips[m] = fetchImage(preampIds[m]);
    stripLoaded[2 * m + 1] = true;
}

// Reads the global step option, so calling this again after the option changes re-applies the
// range.
void Knob1_Pre::applyStepOption()
{
    setPreampSteps(corvane::step1OnOff);
}

// The range is -20 to 80 dB. In 5 dB steps, counted from -20, a value of 12.3 snaps to 10.
void Knob1_Pre::setPreampSteps(bool fiveDbSteps)
{
    preampKnob->knob->setRange(-20.0, 80.0, fiveDbSteps ? 5.0 : 0.1);
}

// Out-of-range models are ignored. The model plate is fetched again on every call, while the
// strips go through the once-only loaders.
void Knob1_Pre::showModel(int model)
{
    if (model < 0 || model >= modelCount)
        return;
    const auto m = (size_t)model;
    const Design d{processor.uiScale};

    modelPlates[m] = fetchImage(plateIds[m]);
    loadPreampStrip(model);
    loadTrimStrip(model);

    trimKnob->setKnobImage(trimStrips[m], trimFrames, 0, 0, 0.8f, false);
    trimKnob->setBounds(d.R(242), d.R(433), d.R(90), d.R(95));
    modelPlate->setImage(modelPlates[m], juce::RectanglePlacement::stretchToFit);
    modelPlate->setBounds(d.R(220), d.R(523.5), d.width(modelPlates[m], 0.8, 0.0), d.height(modelPlates[m], 0.8, 0.0));
    preampKnob->setKnobImage(preampStrips[m], preampFrames, 0, 0, 0.8f, false);
    preampKnob->setBounds(d.R(220), d.R(523.5), d.R(148), d.R(145));
    trimKnob->setScale(processor.uiScale);
    preampKnob->setScale(processor.uiScale);

    // The toggle states are set without notification so buttonClicked does not run again.
    for (size_t i = 0; i < preampSelectButton->toggles.size(); ++i)
        preampSelectButton->toggles[i]->setToggleState(i == m, juce::dontSendNotification);
    preampSelectButton->updateImage();

    // The stereo overlay depends on the model, so it is redone here.
    updateLineMicPlate();
    repaint();
}

// A stereo line input uses imageSet[29]. The other three plates are fetched on first use and kept.
// toggle1 stands for line and toggle2 for mic.
void Knob1_Pre::updateLineMicPlate()
{
    const bool mic = micSelected();
    juce::Image plate;
    if (stereoInput())
    {
        if (mic)
        {
            if (!stereoMicPlate.isValid())
                stereoMicPlate = fetchImage(Id::preamp_linemic_plate_stereo_mic);
            plate = stereoMicPlate;
        }
        else
        {
            plate = imageSet[29];
        }
    }
    else if (mic)
    {
        if (!monoMicPlate.isValid())
            monoMicPlate = fetchImage(Id::preamp_linemic_plate_mono_mic);
        plate = monoMicPlate;
    }
    else
    {
        if (!monoLinePlate.isValid())
            monoLinePlate = fetchImage(Id::preamp_linemic_plate_mono_line);
        plate = monoLinePlate;
    }
    lineMicPlate->setImage(plate, juce::RectanglePlacement::stretchToFit);

    lineMicButton->toggle1->setToggleState(!mic, juce::dontSendNotification);
    lineMicButton->toggle2->setToggleState(mic, juce::dontSendNotification);
    lineMicButton->updateImage();
    updateStereoOverlay();
}

// The overlay picture is imageSet[30 + model] for line and imageSet[33 + model] for mic; model 2
// on mic gives 35. On mono the overlay is hidden, but its picture is kept.
void Knob1_Pre::updateStereoOverlay()
{
    const bool stereo = stereoInput();
    const int model = currentModel();
    if (stereo && model >= 0 && model < modelCount)
        stereoOverlay->setImage(imageSet[(micSelected() ? 33 : 30) + model], juce::RectanglePlacement::xLeft);
    stereoOverlay->setVisible(stereo);
    stereoOverlay->repaint();
}

// showModel runs first so the knob strips and bounds exist before the rest is placed around them.
void Knob1_Pre::layoutControls()
{
    const Design d{processor.uiScale};
    showModel(currentModel());
    updateLineMicPlate();

    lineMicPlate->setBounds(d.imageBounds(d.R(0), d.R(0), imageSet[29], 0.8, 0.5));
    stereoOverlay->setBounds(d.imageBounds(d.R(0), d.R(0), imageSet[30], 0.8, 0.5));

    // The first call places the whole button. The second passes the picture's bounds and one box
    // per toggle, in the button's own design units.
    lineMicButton->setBounds(box(d, 210, 651, 172, 115));
    lineMicButton->setBounds(d.imageBounds(d.T(21), d.T(19), imageSet[56], 0.8, 0.0), box(d, 31, 28, 44, 34),
                             box(d, 78, 28, 44, 34));
    lineMicButton->setIndicatorBounds(
        {d.T(-10), d.T(-14), d.width(imageSet[83], 0.5, 0.0), d.height(imageSet[83], 0.5, 0.0)},
        {d.T(46), d.T(-21), d.width(imageSet[84], 0.5, 0.0), d.height(imageSet[84], 0.5, 0.0)});

    trimScale->setBounds(d.imageBounds(d.R(242), d.R(433), imageSet[103], 0.8, 1.0));

    preampSelectButton->setBounds(box(d, 184.5, 359, 210, 95));
    preampSelectButton->setBounds(d.imageBounds(d.T(18), d.T(18), imageSet[44], 0.8, 0.0), box(d, 27, 24, 42, 42),
                                  box(d, 80, 24, 42, 42), box(d, 130, 24, 42, 42));
    const int iw = d.width(imageSet[80], 0.5, 0.0), ih = d.height(imageSet[80], 0.5, 0.0);
    preampSelectButton->setIndicatorBounds({d.T(-10), d.T(-6), iw, ih}, {d.T(41), d.T(-6), iw, ih},
                                           {d.T(91), d.T(-4), iw, ih});

    preampEnableButton->setBounds(d.imageBounds(d.R(221.5), d.R(718), imageSet[38], 0.8, 0.5));
    preampEnableButton->setBounds(d.imageBounds(d.T(0), d.T(0), imageSet[38], 0.8, 0.0), box(d, 37, 20, 48, 54));

    panelDecor->setBounds(d.imageBounds(d.R(193), d.R(121), columnImage, 0.8, 0.0));

    for (size_t i = 0; i < hoverLabels.size(); ++i)
    {
        const auto& b = hoverBoxes[i];
        hoverLabels[i]->setBounds(box(d, b.x, b.y, b.w, b.h));
    }

    trimKnob->setValueLabelImage(imageSet[100], 2.0f, 66.0f, 3.0f, 66.0f, 0.4f, processor.uiScale, 0.0f);
    preampKnob->setValueLabelImage(imageSet[100], 21.5f, 109.0f, 23.0f, 108.5f, 0.4f, processor.uiScale, 0.0f);
}

// Runs only once; later calls return at once.
void Knob1_Pre::enableImageBuffering()
{
    if (imageBufferingDone)
        return;
    corvane::Sparse_Layer_Buffer::install(*panelDecor);
    trimKnob->enableImageBuffering();
    preampKnob->enableImageBuffering();
    corvane::Sparse_Layer_Buffer::install(*lineMicPlate);
    corvane::Sparse_Layer_Buffer::install(*stereoOverlay);
    corvane::Sparse_Layer_Buffer::install(*trimScale);
    corvane::Sparse_Layer_Buffer::install(*modelPlate);
    imageBufferingDone = true;
}

// The background label covers the whole 1456 x 832 design area at the current scale.
void Knob1_Pre::resized()
{
    backgroundLabel->setBounds(0, 0, Section_Mechanics::T(1456, processor.uiScale),
                               Section_Mechanics::T(832, processor.uiScale));
    layoutControls();
}

// Label hiding is requested by mouse and button handlers and carried out here, on the next paint.
void Knob1_Pre::paint(juce::Graphics&)
{
    labelHiding.serve();
}

bool Knob1_Pre::anyToggleUnderMouse() const
{
    const auto& t = preampSelectButton->toggles;
    return Section_Mechanics::anyUnderMouse({t[0].get(), t[1].get(), t[2].get(), lineMicButton->toggle1.get(),
                                             lineMicButton->toggle2.get(), preampEnableButton->toggle.get()});
}

bool Knob1_Pre::anyGapUnderMouse() const
{
    return Section_Mechanics::pointerInGap(*backgroundLabel, hoverLabels);
}

// A pointer over the selector, or over one of its hover labels, fetches all three preamp strips. A
// pointer over a given toggle fetches only that model's trim strip: toggle 1 loads trim 1 and sets
// stripLoaded[2].
void Knob1_Pre::mouseEnter(const juce::MouseEvent&)
{
    if (anyGapUnderMouse())
        labelHiding.request();
    labelHiding.hideNeighbours();

    bool overSelector = preampSelectButton->isMouseOver(false);
    for (int i : selectorHoverLabels)
        overSelector = overSelector || hoverLabels[(size_t)i]->isMouseOver(false);
    if (overSelector)
        for (int m = 0; m < modelCount; ++m)
            loadPreampStrip(m);
    for (int m = 0; m < modelCount; ++m)
        if (preampSelectButton->toggles[(size_t)m]->isMouseOver(false))
            loadTrimStrip(m);
}

void Knob1_Pre::mouseDown(const juce::MouseEvent&)
{
    // The pressed picture of the current model's toggle lies under the overlay: let it show while held.
    const int model = currentModel();
    if (model >= 0 && model < modelCount && preampSelectButton->toggles[(size_t)model]->isMouseOver(false))
    {
        stereoOverlay->setVisible(false);
        repaint(stereoOverlay->getBounds());
    }
}

// Brings back the overlay hidden by mouseDown. Visibility returns to whether the input is stereo.
void Knob1_Pre::mouseUp(const juce::MouseEvent&)
{
    updateStereoOverlay();
}

void Knob1_Pre::sliderValueChanged(juce::Slider* slider)
{
    // The attachment has already set the parameter, and the processor follows it (switch fade included); what is
    // left is to show what the parameter now holds.
    if (preampSelect->owns(slider))
    {
        showModel(currentModel());
    }
    else if (lineMicSelect->owns(slider))
    {
        processor.lineMicChanged = true;
        updateLineMicPlate();
    }
}

void Knob1_Pre::sliderDragEnded(juce::Slider*)
{
    processor.controlTouched = true;
}

// controlTouched is set only when a toggle lies under the pointer, so a click not made by the
// pointer does not count as a touch.
void Knob1_Pre::buttonClicked(juce::Button* button)
{
    if (anyToggleUnderMouse())
        processor.controlTouched = true;

    for (int m = 0; m < modelCount; ++m)
    {
        if (button == preampSelectButton->toggles[(size_t)m].get())
        {
            // The new model is shown at once rather than waiting for the parameter's slider
            // callback.
            preampSelect->choose(m, *undoManager);
            showModel(m);
            return;
        }
    }
    if (button == lineMicButton->toggle1.get() || button == lineMicButton->toggle2.get())
    {
        // toggle2 picks 1, which is mic; toggle1 picks 0, which is line.
        lineMicSelect->choose(button == lineMicButton->toggle2.get() ? 1 : 0, *undoManager);
        processor.lineMicChanged = true;
        updateLineMicPlate();
        return;
    }
    if (button == preampEnableButton->toggle.get())
        preampEnableButton->updateImage();
}

// A hover or press change over any toggle asks for label hiding on the next paint.
void Knob1_Pre::buttonStateChanged(juce::Button*)
{
    if (anyToggleUnderMouse())
        labelHiding.request();
}
