/*
 * Builds and runs the EQ section panel, which shows one of three models: each model has its own
 * filmstrips, plates, Mid HiQ pictures, panel picture, hover-gap layout and value-label
 * placements, all taken from the tables at the top of the file. The constructor creates every
 * control once. showModel then fetches the chosen model's pictures on first need and re-places and
 * re-skins every control, and it runs from layout, from selector toggles and whenever the hidden
 * selector slider changes. Pictures are fetched ahead of need in several places: paint when a
 * panel reload is requested or a toggle is held, and mouseEnter while the pointer rests on the
 * selector. Step buttons map to stepped-knob values through stepTarget, and the controlTouched and
 * label-hiding flags are shared with the processor and the label handshake.
 */
#include "panels/Knob3_EQ.h"
#include "editor/Sparse_Layer_Buffer.h"

#include "editor/Background_Layers.h"
#include "editor/Image_Prefetch.h"
#include "panels/Layout_Rows.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"

namespace
{
using Section_Mechanics::Design;
using Section_Mechanics::makeClearLabel;
using Id = CorvaneImages::Id;
using Box = Panel_Layouts::Box;

// The embedded pictures of one model's group, in the order the group is fetched.
struct Model_Ids
{
    Id hiFreqStrip, midFreqStrip, lowFreqStrip, hiFreqPlate, midFreqPlate, lowFreqPlate;
    Id hiGainStrip, midGainStrip, lowGainStrip, hiGainPlate, midGainPlate, lowGainPlate;
    Id highPassStrip, highPassPlate, lowPassStrip, lowPassPlate, midHiQOn, midHiQOff, midHiQPressed, panel;
};

// Token-pastes the model number into each enum name, so one expansion yields one model's twenty
// ids in Model_Ids field order.
#define CORVANE_EQ_MODEL_IDS(m)                                                                                        \
    Model_Ids                                                                                                          \
    {                                                                                                                  \
        Id::eq_hifreq_strip_m##m, Id::eq_midfreq_strip_m##m, Id::eq_lowfreq_strip_m##m, Id::eq_hifreq_plate_m##m,      \
            Id::eq_midfreq_plate_m##m, Id::eq_lowfreq_plate_m##m, Id::eq_higain_strip_m##m, Id::eq_midgain_strip_m##m, \
            Id::eq_lowgain_strip_m##m, Id::eq_higain_plate_m##m, Id::eq_midgain_plate_m##m, Id::eq_lowgain_plate_m##m, \
            Id::eq_highpass_strip_m##m, Id::eq_highpass_plate_m##m, Id::eq_lowpass_strip_m##m,                         \
            Id::eq_lowpass_plate_m##m, Id::eq_midhiq_on_m##m, Id::eq_midhiq_off_m##m, Id::eq_midhiq_pressed_m##m,      \
            Id::eq_panel_m##m                                                                                          \
    }

// Indexed by model number 0 to 2; each entry's ids pair with the same model's Model_Images slot.
constexpr std::array<Model_Ids, Knob3_EQ::modelCount> modelIds{
    {CORVANE_EQ_MODEL_IDS(0), CORVANE_EQ_MODEL_IDS(1), CORVANE_EQ_MODEL_IDS(2)}};
#undef CORVANE_EQ_MODEL_IDS

// One model's group as loadModelImages fetches it.
std::vector<Id> groupPictures(int model)
{
    // The model is not range-checked here; picturesToOpenWith and sliderValueChanged check it
    // before calling.
    const auto& ids = modelIds[(size_t)model];
    return {ids.hiFreqStrip,  ids.midFreqStrip, ids.lowFreqStrip,  ids.hiFreqPlate,   ids.midFreqPlate,
            ids.lowFreqPlate, ids.hiGainStrip,  ids.midGainStrip,  ids.lowGainStrip,  ids.hiGainPlate,
            ids.midGainPlate, ids.lowGainPlate, ids.highPassStrip, ids.highPassPlate, ids.lowPassStrip,
            ids.lowPassPlate, ids.midHiQOn,     ids.midHiQOff,     ids.midHiQPressed, ids.panel};
}

// Frames in each gain filmstrip; placeGain passes it to setKnobImage, while stepped knobs take
// their frame count from their layout row.
constexpr int gainFrames = 121;

// The gaps between the controls, per model (labels 1 and 12 to 16 are the same in all three).
constexpr std::array<std::array<Box, Knob3_EQ::hoverLabelCount>, Knob3_EQ::modelCount> hoverZones{{
    {{{10, 120, 48, 460},
      {127, 120, 42, 460},
      {140, 127, 93, 186},
      {147, 339, 88, 246},
      {210, 120, 29, 460},
      {296, 120, 64, 460},
      {10, 111, 340, 37},
      {10, 214, 340, 53},
      {10, 332, 145, 53},
      {211, 332, 140, 53},
      {10, 456, 340, 51},
      {10, 573, 350, 45},
      {128, 54, 31, 65},
      {201, 54, 32, 65},
      {277, 54, 77, 65},
      {10, 615, 150, 40},
      {210, 615, 150, 40}}},
    {{{10, 120, 52, 460},
      {127, 120, 42, 460},
      {140, 127, 95, 184},
      {147, 338, 88, 246},
      {212, 120, 28, 460},
      {297, 120, 63, 460},
      {10, 111, 340, 39},
      {10, 205, 340, 62},
      {10, 327, 145, 60},
      {212, 327, 140, 62},
      {10, 447, 340, 60},
      {10, 567, 350, 50},
      {128, 54, 31, 65},
      {201, 54, 32, 65},
      {277, 54, 77, 65},
      {10, 615, 150, 40},
      {210, 615, 150, 40}}},
    {{{10, 120, 55, 460},
      {127, 120, 42, 460},
      {140, 127, 95, 185},
      {147, 347, 88, 246},
      {209, 120, 29, 460},
      {300, 120, 60, 459},
      {10, 111, 340, 36},
      {10, 205, 340, 64},
      {10, 332, 145, 58},
      {210, 329, 140, 61},
      {10, 450, 340, 59},
      {10, 567, 350, 51},
      {128, 54, 31, 65},
      {201, 54, 32, 65},
      {277, 54, 77, 65},
      {10, 615, 150, 40},
      {210, 615, 150, 40}}},
}};

// Hover labels over the selector's strip: resting there fetches every model's "Hi Gain" strip.
constexpr std::array<size_t, 4> selectorZones{6, 12, 13, 14};

// Where each gain knob's value label sits, per model: plate position, then label position, in the knob's own units.
struct Label_Place
{
    float plateX, plateY, labelX, labelY;
};

struct Model_Labels
{
    // Index into imageSet of the plate picture drawn behind all three gain value labels for this
    // model.
    int plateMember;
    Label_Place high, mid, low;
};

constexpr std::array<Model_Labels, Knob3_EQ::modelCount> valueLabels{{
    {100, {14, 83, 15, 83}, {14, 83, 15, 83}, {15, 83, 15, 83}},
    {102, {14, 79, 15, 79.5f}, {15, 79, 16, 79.5f}, {15, 79, 16, 79.5f}},
    {100, {14, 78, 15, 78.5f}, {14, 78, 15, 78.5f}, {15, 78, 16, 78.5f}},
}};

// Model 0's gain knobs are taller than the layout row: their value labels sit lower.
constexpr float model0GainKnobHeight = 112.0f;

void show(juce::ImageComponent& component, const juce::Image& image)
{
    // stretchToFit lets the bounds set later from imageBounds decide the drawn size, whatever the
    // picture's own pixel size.
    component.setImage(image, juce::RectanglePlacement::stretchToFit);
}

std::unique_ptr<Knob_Kavo_Simple> makeStepped(Kavo_Plugin_Template& processor, const char* parameterID,
                                              float resetValue)
{
    // The reset value is the step a reset returns the knob to, e.g. Low Pass resets to step 5 and
    // High Pass to step 0.
    auto knob = std::make_unique<Knob_Kavo_Simple>(processor, parameterID, Knob3_EQ::dragFactor, 0);
    knob->setResetValue(resetValue);
    return knob;
}

std::unique_ptr<Knob_Kavo_Mod> makeGain(Kavo_Plugin_Template& processor, const char* parameterID)
{
    // The value label shows one decimal place with a "dB" suffix.
    auto knob = std::make_unique<Knob_Kavo_Mod>(processor, parameterID, Knob3_EQ::dragFactor, 12.6f, 1200, 0);
    knob->setValueLabelNumber(1, 1.0f, "dB", 0.0f);
    knob->setPrecisionBonus();
    return knob;
}
} // namespace

Knob3_EQ::Knob3_EQ(Kavo_Plugin_Template& p) : processor(p), undoManager(&p.undoManager)
{
    // Paints no pixel of its own: the layers in it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    // A clear label spanning the whole section; its mouse listener lets mouseEnter see the pointer
    // in the gaps between controls.
    backgroundLabel = makeClearLabel();
    backgroundLabel->addListener(this);
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

    // The three toggles feed buttonClicked; the imageSet members for each toggle's states and
    // indicators are fixed indices into the shared set.
    eqSelectButton = std::make_unique<Triple_Image_Button>(processor, true);
    for (auto& toggle : eqSelectButton->toggles)
        toggle->addListener(this);
    eqSelectButton->setImages({imageSet[68], imageSet[72], imageSet[76]},
                              {{{imageSet[69], imageSet[70], imageSet[71]},
                                {imageSet[73], imageSet[74], imageSet[75]},
                                {imageSet[77], imageSet[78], imageSet[79]}}});
    eqSelectButton->setIndicatorImages(imageSet[85], 0.35f, imageSet[86], 0.35f, imageSet[87], 0.32f);

    // The selector owns the hidden slider bound to "EQ Select"; sliderValueChanged tells its
    // changes apart from the knobs' through owns().
    eqSelector =
        std::make_unique<Section_Mechanics::Model_Selector>(processor.valueTreeState, ParamId::Eq_Select, *this);

    const auto makePlate = [] { return std::make_unique<juce::ImageComponent>(); };
    hiFreqPlate = makePlate();
    hiFreqKnob = makeStepped(processor, ParamId::Hi_Freq, 2.0f);
    hiGainPlate = makePlate();
    hiGainKnob = makeGain(processor, ParamId::Hi_Gain);
    midFreqPlate = makePlate();
    midFreqKnob = makeStepped(processor, ParamId::Mid_Freq, 2.0f);
    midGainPlate = makePlate();
    midGainKnob = makeGain(processor, ParamId::Mid_Gain);
    // Mid HiQ changes the sound only through its attachment; buttonClicked returns early for it
    // and only records the touch.
    midHiQButton = std::make_unique<On_Off_Push_Image_Button>(1);
    midHiQAttachment = corvane::attachButton(processor.valueTreeState, ParamId::Mid_HiQ, *midHiQButton->button);
    midHiQButton->button->addListener(this);
    lowFreqPlate = makePlate();
    lowFreqKnob = makeStepped(processor, ParamId::Low_Freq, 4.0f);
    lowGainPlate = makePlate();
    lowGainKnob = makeGain(processor, ParamId::Low_Gain);
    highPassPlate = makePlate();
    highPassKnob = makeStepped(processor, ParamId::High_Pass, 0.0f);
    lowPassPlate = makePlate();
    lowPassKnob = makeStepped(processor, ParamId::Low_Pass, 5.0f);
    // The panel listens to every knob's slider so that sliderDragEnded can set controlTouched on
    // release.
    for (auto* knob : {hiFreqKnob.get(), midFreqKnob.get(), lowFreqKnob.get(), highPassKnob.get(), lowPassKnob.get()})
        knob->knob->addListener(this);
    for (auto* knob : {hiGainKnob.get(), midGainKnob.get(), lowGainKnob.get()})
        knob->knob->addListener(this);

    eqEnableButton = std::make_unique<Single_Image_Button>(processor, ParamId::Eq_Enable);
    eqEnableButton->toggle->addListener(this);
    eqEnableButton->setImages(imageSet[42], imageSet[43]);
    modelPlate = makePlate();

    for (auto* knob : {hiGainKnob.get(), midGainKnob.get(), lowGainKnob.get()})
        knob->setLabelFading(true);

    // JUCE paints children in the order they are added, so plates come before the knobs and
    // buttons that sit over them.
    for (auto* c : std::initializer_list<juce::Component*>{
             hiFreqPlate.get(), midFreqPlate.get(), lowFreqPlate.get(), highPassPlate.get(), lowPassPlate.get(),
             modelPlate.get(),  hiGainPlate.get(),  midGainPlate.get(), lowGainPlate.get(),  eqSelectButton.get(),
             hiFreqKnob.get(),  hiGainKnob.get(),   midFreqKnob.get(),  midGainKnob.get(),   midHiQButton.get(),
             lowFreqKnob.get(), lowGainKnob.get(),  highPassKnob.get(), lowPassKnob.get(),   eqEnableButton.get()})
        addAndMakeVisible(*c);

    // Added after the controls, so the hover labels lie above them in z-order and catch the
    // pointer in the gaps.
    for (auto& label : hoverLabels)
    {
        label = makeClearLabel();
        addAndMakeVisible(*label);
    }
    // The step buttons are added last, above everything, so a click on a printed mark reaches them
    // before the knob under it.
    Section_Mechanics::addStepButtons(*this, *this, stepButtons);

    // Mid Gain is a neighbour of both other gain knobs, while High and Low are neighbours only of
    // Mid, so hiding follows the three knobs' adjacency.
    labelHiding.setKnobs(valueLabelKnobs());
    labelHiding.addNeighbours(*hiGainKnob, *midGainKnob);
    labelHiding.addNeighbours(*midGainKnob, *hiGainKnob);
    labelHiding.addNeighbours(*midGainKnob, *lowGainKnob);
    labelHiding.addNeighbours(*lowGainKnob, *midGainKnob);

    // With wantsEventsForAllNestedChildComponents true, entering any child calls mouseEnter here,
    // which the hover prefetch relies on.
    addMouseListener(this, true);
}

Knob3_EQ::~Knob3_EQ()
{
    // The mouse listener goes first so no mouseEnter reaches a half-destroyed panel.
    removeMouseListener(this);
    for (auto& images : modelImages)
        images = {};
    for (auto& button : stepButtons)
        button.reset();
    for (auto& label : hoverLabels)
        label.reset();
    modelPlate.reset();
    // Each listener is removed before its component is reset, so no callback can reach this panel
    // through a component that is going.
    eqEnableButton->toggle->removeListener(this);
    eqEnableButton.reset();
    for (auto* knob : {hiFreqKnob.get(), midFreqKnob.get(), lowFreqKnob.get(), highPassKnob.get(), lowPassKnob.get()})
        knob->knob->removeListener(this);
    for (auto* knob : {hiGainKnob.get(), midGainKnob.get(), lowGainKnob.get()})
        knob->knob->removeListener(this);
    lowPassKnob.reset();
    lowPassPlate.reset();
    highPassKnob.reset();
    highPassPlate.reset();
    lowGainKnob.reset();
    lowGainPlate.reset();
    lowFreqKnob.reset();
    lowFreqPlate.reset();
    midHiQButton->button->removeListener(this);
    // The attachment refers to the button, so it is reset before the button.
    midHiQAttachment.reset();
    midHiQButton.reset();
    midGainKnob.reset();
    midGainPlate.reset();
    midFreqKnob.reset();
    midFreqPlate.reset();
    hiGainKnob.reset();
    hiGainPlate.reset();
    hiFreqKnob.reset();
    hiFreqPlate.reset();
    eqSelector.reset();
    // The selector slider goes before the toggles, and the toggles lose their listener before the
    // button owning them is reset.
    for (auto& toggle : eqSelectButton->toggles)
        toggle->removeListener(this);
    eqSelectButton.reset();
    backgroundLabel->removeListener(this);
    backgroundLabel.reset();
}

std::vector<CorvaneImages::Id> Knob3_EQ::picturesToOpenWith(const Kavo_Plugin_Template& processor)
{
    // getRawParameterValue gives nullptr for an unknown id, which becomes model -1 and thus an
    // empty list.
    const auto* value = processor.valueTreeState.getRawParameterValue(ParamId::Eq_Select);
    // The stored float is rounded, so 2.0 gives model 2; an out-of-range result also yields an
    // empty list.
    const int model = value != nullptr ? juce::roundToInt(value->load()) : -1;
    return model >= 0 && model < modelCount ? groupPictures(model) : std::vector<Id>{};
}

int Knob3_EQ::currentModel() const
{
    // No range check here; showModel ignores any value outside 0 to 2.
    return eqSelector->current();
}

std::vector<Knob_Kavo_Mod*> Knob3_EQ::valueLabelKnobs()
{
    return {hiGainKnob.get(), midGainKnob.get(), lowGainKnob.get()};
}

std::vector<juce::Slider*> Knob3_EQ::weightedSliders()
{
    return {hiFreqKnob->knob.get(),  hiGainKnob->knob.get(),  midFreqKnob->knob.get(),  midGainKnob->knob.get(),
            lowFreqKnob->knob.get(), lowGainKnob->knob.get(), highPassKnob->knob.get(), lowPassKnob->knob.get()};
}

// Maps a step button index to its stepped knob and step value by walking the knobs' step counts in
// order; 4 + 7 + 5 + 5 + 6 gives 27 buttons in all.
std::pair<Knob_Kavo_Simple*, int> Knob3_EQ::stepTarget(size_t button) const
{
    // Buttons in knob order: Hi Freq 0-3, Mid Freq 4-10, Low Freq 11-15, High Pass 16-20, Low Pass 21-26.
    const std::array<std::pair<Knob_Kavo_Simple*, int>, 5> knobs{{{hiFreqKnob.get(), 4},
                                                                  {midFreqKnob.get(), 7},
                                                                  {lowFreqKnob.get(), 5},
                                                                  {highPassKnob.get(), 5},
                                                                  {lowPassKnob.get(), 6}}};
    // Example: button 12 passes Hi Freq (12 - 4 = 8) and Mid Freq (8 - 7 = 1), then lands on Low
    // Freq at step 1.
    int index = (int)button;
    for (auto& [knob, steps] : knobs)
    {
        if (index < steps)
            return {knob, index};
        index -= steps;
    }
    // An index of 27 or more matches no knob; buttonClicked then does nothing for it.
    return {nullptr, 0};
}

void Knob3_EQ::loadGainStrip(int model, Gain_Band band)
{
    auto& g = modelImages[(size_t)model];
    const auto& ids = modelIds[(size_t)model];
    // The flag is set even when the fetch yields an invalid image, so a picture that fails to load
    // is not fetched again on every hover.
    const auto fetch = [](juce::Image& image, bool& fetched, Id id)
    {
        // A strip already fetched by hover or a held toggle is kept, so the group load below does
        // not fetch it twice.
        if (image.isValid() || fetched)
            return;
        image = fetchImage(id);
        fetched = true;
    };
    switch (band)
    {
    case Gain_Band::High:
        fetch(g.hiGainStrip, g.hiGainStripFetched, ids.hiGainStrip);
        break;
    case Gain_Band::Mid:
        fetch(g.midGainStrip, g.midGainStripFetched, ids.midGainStrip);
        break;
    case Gain_Band::Low:
        fetch(g.lowGainStrip, g.lowGainStripFetched, ids.lowGainStrip);
        break;
    }
}

void Knob3_EQ::loadModelImages(int model)
{
    auto& g = modelImages[(size_t)model];
    // Checking the first picture and the flag together lets a group be fetched at most once, even
    // if the hi-frequency strip came back invalid.
    if (g.hiFreqStrip.isValid() || g.modelImagesFetched)
        return;
    const auto& ids = modelIds[(size_t)model];
    // Decoded side by side first (a model change waits for the whole group); the fetches below find them cached.
    const auto decoded = corvane::prefetchImages(
        {ids.hiFreqStrip,  ids.midFreqStrip, ids.lowFreqStrip,  ids.hiFreqPlate,   ids.midFreqPlate,
         ids.lowFreqPlate, ids.hiGainStrip,  ids.midGainStrip,  ids.lowGainStrip,  ids.hiGainPlate,
         ids.midGainPlate, ids.lowGainPlate, ids.highPassStrip, ids.highPassPlate, ids.lowPassStrip,
         ids.lowPassPlate, ids.midHiQOn,     ids.midHiQOff,     ids.midHiQPressed, ids.panel});
    g.hiFreqStrip = fetchImage(ids.hiFreqStrip);
    g.midFreqStrip = fetchImage(ids.midFreqStrip);
    g.lowFreqStrip = fetchImage(ids.lowFreqStrip);
    g.hiFreqPlateImage = fetchImage(ids.hiFreqPlate);
    g.midFreqPlateImage = fetchImage(ids.midFreqPlate);
    g.lowFreqPlateImage = fetchImage(ids.lowFreqPlate);
    // Gain strips go through loadGainStrip so those fetched ahead by mouseEnter are reused and
    // their own flags are set.
    loadGainStrip(model, Gain_Band::High);
    loadGainStrip(model, Gain_Band::Mid);
    loadGainStrip(model, Gain_Band::Low);
    g.hiGainPlateImage = fetchImage(ids.hiGainPlate);
    g.midGainPlateImage = fetchImage(ids.midGainPlate);
    g.lowGainPlateImage = fetchImage(ids.lowGainPlate);
    g.highPassStrip = fetchImage(ids.highPassStrip);
    g.highPassPlateImage = fetchImage(ids.highPassPlate);
    g.lowPassStrip = fetchImage(ids.lowPassStrip);
    g.lowPassPlateImage = fetchImage(ids.lowPassPlate);
    g.midHiQOnImage = fetchImage(ids.midHiQOn);
    g.midHiQOffImage = fetchImage(ids.midHiQOff);
    g.midHiQPressedImage = fetchImage(ids.midHiQPressed);
    g.panelImage = fetchImage(ids.panel);
    g.modelImagesFetched = true;
}

void Knob3_EQ::showModel(int model)
{
    // Guards every table lookup below: the hidden slider's value is never trusted to be in range.
    if (model < 0 || model >= modelCount)
        return;
    const Design d{processor.uiScale};
    const float u = processor.uiScale;
    const auto m = (size_t)model;
    auto& g = modelImages[m];

    // Blocks on the first showing of a model until its whole group is decoded; later calls return
    // at once.
    loadModelImages(model);

    // Every gap label is moved to this model's table row, so pointerInGap tests the gaps that
    // match the pictures now shown.
    for (size_t i = 0; i < hoverLabels.size(); ++i)
    {
        const auto& z = hoverZones[m][i];
        hoverLabels[i]->setBounds(d.T(z.x), d.T(z.y), d.T(z.w), d.T(z.h));
    }

    show(*modelPlate, g.panelImage);
    modelPlate->setBounds(d.imageBounds(d.R(3), d.R(1), g.panelImage, 0.8, 0.0));

    // Stepped knobs and their plates sit at truncated positions; the knob is one filmstrip frame x 0.8.
    const auto placeStepped = [&](Knob_Kavo_Simple& knob, juce::ImageComponent& plate, const juce::Image& plateImage,
                                  const juce::Image& strip, const char* rowName)
    {
        const auto& row = Layout_Rows::stepped(rowName);
        show(plate, plateImage);
        plate.setBounds(d.imageBounds(d.T(row.plateAt.x), d.T(row.plateAt.y), plateImage, 0.8, 1.0));
        knob.setKnobImage(strip, row.steps, 0, 0, Panel_Layouts::imageFraction, false);
        // The strip stacks one frame per step vertically, e.g. a 700-pixel strip with 7 steps
        // gives 100-pixel frames for the knob height.
        const int frameHeight = strip.getHeight() / row.steps;
        knob.setBounds(d.T(row.knobAt.x), d.T(row.knobAt.y), d.width(strip, 0.8, 0.0),
                       Section_Mechanics::imageSize(frameHeight, 0.8, u, 0.0));
    };
    // Gain knobs and their plates sit at rounded positions.
    const auto placeGain = [&](Knob_Kavo_Mod& knob, juce::ImageComponent& plate, const juce::Image& plateImage,
                               const juce::Image& strip, const char* rowName)
    {
        const auto& row = Layout_Rows::scaled(rowName);
        show(plate, plateImage);
        plate.setBounds(d.imageBounds(d.R(row.plateAt.x), d.R(row.plateAt.y), plateImage, 0.8, 1.0));
        knob.setKnobImage(strip, gainFrames, 0, 0, row.knobScale, false);
        // Model 0's gain knobs use 112 units instead of the row height, which moves their value
        // labels lower as well.
        const float height = model == 0 ? model0GainKnobHeight : row.control.h;
        knob.setBounds(d.R(row.control.x), d.R(row.control.y), d.R(row.control.w), d.R(height));
    };

    placeStepped(*hiFreqKnob, *hiFreqPlate, g.hiFreqPlateImage, g.hiFreqStrip, "eq_hifreq_strip_m*");
    placeGain(*hiGainKnob, *hiGainPlate, g.hiGainPlateImage, g.hiGainStrip, "eq_higain_strip_m*");
    placeStepped(*midFreqKnob, *midFreqPlate, g.midFreqPlateImage, g.midFreqStrip, "eq_midfreq_strip_m*");
    placeGain(*midGainKnob, *midGainPlate, g.midGainPlateImage, g.midGainStrip, "eq_midgain_strip_m*");
    placeStepped(*lowFreqKnob, *lowFreqPlate, g.lowFreqPlateImage, g.lowFreqStrip, "eq_lowfreq_strip_m*");
    placeGain(*lowGainKnob, *lowGainPlate, g.lowGainPlateImage, g.lowGainStrip, "eq_lowgain_strip_m*");

    midHiQButton->setImages(g.midHiQOnImage, g.midHiQOffImage, g.midHiQPressedImage, true);
    // Model 2's Mid HiQ button sits 18 units lower and is aligned the other way around its anchor.
    if (model == 2)
        midHiQButton->setBounds(d.imageBounds(d.R(150), d.R(291), g.midHiQOnImage, 0.8, 0.5));
    else
        midHiQButton->setBounds(d.imageBounds(d.R(150), d.R(273), g.midHiQOnImage, 0.8, -0.5));

    placeStepped(*highPassKnob, *highPassPlate, g.highPassPlateImage, g.highPassStrip, "eq_highpass_strip_m*");
    placeStepped(*lowPassKnob, *lowPassPlate, g.lowPassPlateImage, g.lowPassStrip, "eq_lowpass_strip_m*");

    const auto& labels = valueLabels[m];
    // One plate picture is shared by all three gain labels; each knob gets its own plate and label
    // offsets from the table.
    const auto& plate = imageSet[labels.plateMember];
    const auto placeLabel = [&](Knob_Kavo_Mod& knob, const Label_Place& at)
    { knob.setValueLabelImage(plate, at.plateX, at.plateY, at.labelX, at.labelY, 0.4f, u, 0.0f); };
    placeLabel(*hiGainKnob, labels.high);
    placeLabel(*midGainKnob, labels.mid);
    placeLabel(*lowGainKnob, labels.low);

    // Each knob is rescaled after its image and bounds change, so the filmstrip frames are drawn
    // at the current uiScale.
    hiFreqKnob->setScale(u);
    hiGainKnob->setScale(u);
    midFreqKnob->setScale(u);
    midGainKnob->setScale(u);
    lowFreqKnob->setScale(u);
    lowGainKnob->setScale(u);
    highPassKnob->setScale(u);
    lowPassKnob->setScale(u);

    // dontSendNotification keeps buttonClicked from being re-entered while the toggles are synced
    // to the shown model.
    for (size_t i = 0; i < eqSelectButton->toggles.size(); ++i)
        eqSelectButton->toggles[i]->setToggleState(i == m, juce::dontSendNotification);
    eqSelectButton->updateImage();
    repaint();
}

void Knob3_EQ::resized()
{
    const Design d{processor.uiScale};
    // The background label spans the full design area of 1456 by 832 units, scaled, so gap
    // detection covers the whole section.
    backgroundLabel->setBounds(0, 0, d.T(1456), d.T(832));
    layoutControls();
}

void Knob3_EQ::layoutControls()
{
    const Design d{processor.uiScale};

    // Step buttons keep one fixed placement for all models, so they are placed here rather than in
    // showModel.
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        const auto& b = Panel_Layouts::eqStepButtons[i];
        stepButtons[i]->setBounds(d.T(b.x), d.T(b.y), d.T(b.w), d.T(b.h));
    }

    // Model-dependent controls are re-placed at the new scale through showModel, which also keeps
    // the toggles in step with the parameter.
    showModel(currentModel());

    eqSelectButton->setBounds(d.T(33.5), d.T(36.5), d.T(288), d.T(120));
    eqSelectButton->setBounds(d.imageBounds(d.T(39), d.T(29), imageSet[68], 0.8, 0.0),
                              {d.T(53), d.T(33), d.T(42), d.T(42)}, {d.T(127), d.T(33), d.T(42), d.T(42)},
                              {d.T(201), d.T(33), d.T(42), d.T(42)});
    eqSelectButton->setIndicatorBounds(d.imageBounds(d.T(28), d.T(9), imageSet[85], 0.5, 0.0),
                                       d.imageBounds(d.T(105), d.T(12), imageSet[86], 0.5, 0.0),
                                       d.imageBounds(d.T(180), d.T(15), imageSet[87], 0.5, 0.0));

    eqEnableButton->setBounds(d.imageBounds(d.R(125), d.R(598), imageSet[42], 0.8, 0.5));
    eqEnableButton->setBounds(d.imageBounds(0, 0, imageSet[42], 0.8, 0.0), {d.T(40), d.T(20), d.T(48), d.T(54)});
}

void Knob3_EQ::enableImageBuffering()
{
    // Only the first call installs buffers; later calls, e.g. after a re-layout, return at once.
    if (imageBufferingDone)
        return;
    corvane::Sparse_Layer_Buffer::install(*modelPlate);
    hiFreqKnob->enableImageBuffering();
    hiGainKnob->enableImageBuffering();
    midFreqKnob->enableImageBuffering();
    midGainKnob->enableImageBuffering();
    lowFreqKnob->enableImageBuffering();
    lowGainKnob->enableImageBuffering();
    highPassKnob->enableImageBuffering();
    lowPassKnob->enableImageBuffering();
    for (auto* plate : {hiFreqPlate.get(), hiGainPlate.get(), midFreqPlate.get(), midGainPlate.get(),
                        lowFreqPlate.get(), lowGainPlate.get(), highPassPlate.get(), lowPassPlate.get()})
        corvane::Sparse_Layer_Buffer::install(*plate);
    imageBufferingDone = true;
}

bool Knob3_EQ::anyButtonUnderMouse() const
{
    // Limited to the five toggle-type buttons, so step buttons and knobs do not count as the
    // pointer being over a button.
    return Section_Mechanics::anyUnderMouse({eqSelectButton->toggles[0].get(), eqSelectButton->toggles[1].get(),
                                             eqSelectButton->toggles[2].get(), midHiQButton->button.get(),
                                             eqEnableButton->toggle.get()});
}

void Knob3_EQ::paint(juce::Graphics&)
{
    // The preset bar was pressed (a preset step may bring any model): the missing model groups are fetched now, so
    // that the switch is immediate. The compressor panel serves the same request; whichever paints first does.
    if (processor.panelReloadRequest.exchange(false))
    {
        loadModel0Images();
        loadModel1Images();
        loadModel2Images();
    }

    // A model's pictures are fetched while its toggle is held down, before the click completes.
    const auto& shown = eqSelectButton->image->getImage();
    // True only while the pointer is over that toggle and the selector's current picture is one of
    // the two set members paired with it.
    const auto pressing = [&](size_t toggle, int memberA, int memberB)
    {
        return eqSelectButton->toggles[toggle]->isMouseOver(false) &&
               (shown == imageSet[memberA] || shown == imageSet[memberB]);
    };
    if (pressing(0, 73, 77))
        loadModel0Images();
    if (pressing(1, 70, 78))
        loadModel1Images();
    if (pressing(2, 71, 75))
        loadModel2Images();

    // Pending label-hiding requests from mouseEnter and buttonStateChanged are acted on during
    // paint.
    labelHiding.serve();
}

void Knob3_EQ::mouseEnter(const juce::MouseEvent&)
{
    // Resting in a gap between controls, rather than on one, asks for value labels to be hidden at
    // the next paint.
    if (Section_Mechanics::pointerInGap(*backgroundLabel, hoverLabels))
        labelHiding.request();

    labelHiding.hideNeighbours();

    // The selector itself or any of its four gap zones counts as over the selector.
    bool overSelector = eqSelectButton->isMouseOver(false);
    for (auto i : selectorZones)
        overSelector = overSelector || hoverLabels[i]->isMouseOver(false);
    if (overSelector)
    {
        loadModel0HiGainStrip();
        loadModel1HiGainStrip();
        loadModel2HiGainStrip();
    }
    // Holding the pointer over one toggle also fetches that model's Mid and Low gain strips, so
    // all three gain strips of the model are ready before a click.
    for (int model = 0; model < modelCount; ++model)
        if (eqSelectButton->toggles[(size_t)model]->isMouseOver(false))
        {
            loadGainStrip(model, Gain_Band::Mid);
            loadGainStrip(model, Gain_Band::Low);
        }
}

void Knob3_EQ::sliderValueChanged(juce::Slider* slider)
{
    // Whatever moved "EQ Select", the processor re-voices the chain from the parameter by itself; the panel only
    // follows with its pictures.
    if (eqSelector->owns(slider))
    {
        // The background's panel pair follows in the editor's next paint, without waiting for the parameter tree;
        // it is decoded here with the model's group, side by side.
        const int model = currentModel();
        // The editor's background panel pair is always decoded; the model group is added only if
        // it has not been fetched yet.
        auto pictures = UI_BG_and_Panel::panelPairPictures(processor);
        // An out-of-range model skips the group, and showModel below then returns without changes.
        if (model >= 0 && model < modelCount && !modelImages[(size_t)model].modelImagesFetched)
        {
            const auto group = groupPictures(model);
            pictures.insert(pictures.end(), group.begin(), group.end());
        }
        // The decoded set is held in a local until the end of the block, which spans showModel's
        // fetches of the same pictures.
        const auto decoded = corvane::prefetchImages(pictures);
        processor.compModelChanged = true;
        showModel(model);
    }
}

void Knob3_EQ::sliderDragEnded(juce::Slider*)
{
    // Every listened slider counts, so releasing any knob marks a control as touched.
    processor.controlTouched = true;
}

void Knob3_EQ::buttonClicked(juce::Button* button)
{
    // A click with none of the five buttons under the pointer, such as a step button, leaves
    // controlTouched as it was.
    if (anyButtonUnderMouse())
        processor.controlTouched = true;

    // Mid HiQ's parameter is set by its attachment, so nothing more is needed here.
    if (button == midHiQButton->button.get())
        return;
    for (size_t k = 0; k < eqSelectButton->toggles.size(); ++k)
    {
        if (button != eqSelectButton->toggles[k].get())
            continue;
        // Goes through the selector with the undo manager so the model change can be undone;
        // showModel follows at once instead of waiting for the slider callback.
        eqSelector->choose((int)k, *undoManager);
        showModel((int)k);
        return;
    }
    if (button == eqEnableButton->toggle.get())
    {
        eqEnableButton->updateImage();
        return;
    }
    // A step button moves its knob's slider; the attachment then sets the parameter, and the processor applies it.
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        if (button != stepButtons[i].get())
            continue;
        // The asynchronous notification lets the click finish before the slider's listeners and
        // attachment react.
        if (auto [knob, value] = stepTarget(i); knob != nullptr)
            knob->knob->setValue((double)value, juce::sendNotificationAsync);
        return;
    }
}

void Knob3_EQ::buttonStateChanged(juce::Button*)
{
    // Any press, release or hover change on one of the five buttons hides value labels at the next
    // paint.
    if (anyButtonUnderMouse())
        labelHiding.request();
}
