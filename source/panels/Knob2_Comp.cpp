/*
 * Builds the compressor section: the two-model "Comp Select" toggles, the Threshold, Ratio,
 * Recovery, Gain Makeup and Mix knobs with their plates, the slam button, the enable button and
 * the gain-reduction meter frame. Each model's pictures live in modelImages and are fetched
 * lazily. Single strips are fetched when the pointer rests near the selector, and the whole group
 * is fetched when showModel first needs it. A change of the "Comp Select" parameter reaches
 * sliderValueChanged through compSelector, and the toggles write that parameter with undo; both
 * paths end in showModel, which re-places every model-dependent child at processor.uiScale. The
 * panel talks to the editor and processor only through flags on the processor:
 * compMeterImagesRequest, compMeterLayoutRequest, compModelChanged, panelReloadRequest and
 * controlTouched.
 */
#include "panels/Knob2_Comp.h"
#include "editor/Sparse_Layer_Buffer.h"

#include "editor/Background_Layers.h"
#include "editor/Image_Prefetch.h"
#include "panels/Layout_Rows.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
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
    // The three slam button pictures are the same for both models, so they are not part of this
    // struct; groupPictures and loadModelImages add them by their own ids.
    Id thresholdPlate, thresholdStrip, ratioPlate, ratioStrip, recoveryPlate, recoveryStrip, makeupPlate, makeupStrip,
        mixPlate, mixStrip, slamPlate, meterFrame, meterAgeing, panel;
};

// Indexed by model number, so entry 0 serves model 0 and entry 1 serves model 1.
constexpr std::array<Model_Ids, Knob2_Comp::modelCount> modelIds{{
    {Id::comp_threshold_plate_m0, Id::comp_threshold_strip_m0, Id::comp_ratio_plate_m0, Id::comp_ratio_strip_m0,
     Id::comp_recovery_plate_m0, Id::comp_recovery_strip_m0, Id::comp_makeup_plate_m0, Id::comp_makeup_strip_m0,
     Id::comp_mix_plate_m0, Id::comp_mix_strip_m0, Id::comp_slam_plate_m0, Id::comp_meter_frame_m0,
     Id::comp_meter_ageing_m0, Id::comp_panel_m0},
    {Id::comp_threshold_plate_m1, Id::comp_threshold_strip_m1, Id::comp_ratio_plate_m1, Id::comp_ratio_strip_m1,
     Id::comp_recovery_plate_m1, Id::comp_recovery_strip_m1, Id::comp_makeup_plate_m1, Id::comp_makeup_strip_m1,
     Id::comp_mix_plate_m1, Id::comp_mix_strip_m1, Id::comp_slam_plate_m1, Id::comp_meter_frame_m1,
     Id::comp_meter_ageing_m1, Id::comp_panel_m1},
}};

// One model's group as loadModelImages fetches it.
std::vector<Id> groupPictures(int model)
{
    // There is no range check here, so the caller must pass 0 .. modelCount-1; picturesToOpenWith
    // and sliderValueChanged check before calling.
    const auto& ids = modelIds[(size_t)model];
    // Seventeen ids: the model's fourteen, with the three shared slam pictures placed after the
    // slam plate, in the same order loadModelImages fetches them.
    return {ids.thresholdPlate, ids.thresholdStrip, ids.ratioPlate,    ids.ratioStrip,        ids.recoveryPlate,
            ids.recoveryStrip,  ids.makeupPlate,    ids.makeupStrip,   ids.mixPlate,          ids.mixStrip,
            ids.slamPlate,      Id::comp_slam_on,   Id::comp_slam_off, Id::comp_slam_pressed, ids.meterFrame,
            ids.meterAgeing,    ids.panel};
}

// Reads the raw parameter value without going through the panel's selector, so it works before any
// panel exists; for example, 0.6 rounds to model 1.
int chosenModel(const Kavo_Plugin_Template& processor)
{
    const auto* value = processor.valueTreeState.getRawParameterValue(ParamId::Comp_Select);
    // A missing parameter gives -1, which picturesToOpenWith maps to an empty list.
    return value != nullptr ? juce::roundToInt(value->load()) : -1;
}

// The 121-frame strips of the continuous knobs are used as 120 frames: the last frame is never shown.
constexpr int continuousFrames = 120;
// Ratio and Recovery strips have one frame per step, matching the five step buttons each knob gets
// in stepBoxes.
constexpr int steppedFrames = 5;

// One table per model of hoverLabelCount boxes in design units; showModel scales them with d.T.
// Indexes are fixed, since selectorZones refers to them by position.
constexpr std::array<std::array<Box, Knob2_Comp::hoverLabelCount>, Knob2_Comp::modelCount> hoverZones{{
    {{{10, 190, 60, 325},
      {131, 170, 75, 90},
      {130, 257, 98, 270},
      {250, 197, 17, 65},
      {313, 197, 41, 65},
      {289, 257, 66, 270},
      {10, 150, 193, 51},
      {200, 150, 155, 56},
      {10, 257, 350, 66},
      {10, 384, 350, 59},
      {10, 494, 350, 40},
      {10, 532, 141, 54},
      {202, 532, 155, 54},
      {10, 580, 350, 38}}},
    {{{10, 190, 61, 325},
      {131, 170, 75, 90},
      {132, 257, 97, 270},
      {250, 197, 17, 65},
      {313, 197, 41, 65},
      {289, 257, 66, 270},
      {10, 150, 193, 51},
      {200, 150, 155, 56},
      {10, 257, 350, 67},
      {10, 381, 350, 60},
      {10, 494, 350, 40},
      {10, 532, 141, 54},
      {202, 532, 155, 54},
      {10, 580, 350, 38}}},
}};

// Hover labels around the selector: resting there fetches both Gain Makeup strips ahead of a model change.
constexpr std::array<size_t, 6> selectorZones{1, 3, 4, 6, 7, 8};

// Ten boxes: buttonClicked maps the first five to Ratio steps 0 .. 4 and the last five to Recovery
// steps 0 .. 4. Any model other than 0 gets the model-1 layout.
const std::array<Box, 10>& stepBoxes(int model)
{
    return model == 0 ? Panel_Layouts::compStepButtonsModel0 : Panel_Layouts::compStepButtonsModel1;
}

void show(juce::ImageComponent& component, const juce::Image& image)
{
    // The picture fills whatever bounds the caller sets next, so the bounds alone decide its drawn
    // size.
    component.setImage(image, juce::RectanglePlacement::stretchToFit);
}

// The flag stops a second fetch even when the first one returned an invalid image. This lets the
// hover loaders and loadModelImages share a strip without fetching it twice.
void fetchOnce(juce::Image& image, bool& fetched, Id id)
{
    if (image.isValid() || fetched)
        return;
    image = fetchImage(id);
    fetched = true;
}

// A plate drawn from `at` at the picture's size x 0.8 with the given offset, positions rounded (R).
juce::Rectangle<int> plateBounds(const Design& d, Panel_Layouts::Point at, const juce::Image& image, double offset)
{
    return d.imageBounds(d.R(at.x), d.R(at.y), image, 0.8, offset);
}

juce::Rectangle<int> knobBounds(const Design& d, const Box& box)
{
    // Unlike plateBounds, the size comes from the layout box and not from the picture; each edge
    // is rounded through R.
    return {d.R(box.x), d.R(box.y), d.R(box.w), d.R(box.h)};
}
} // namespace

// undoManager points into the processor, so the processor must outlive the panel.
Knob2_Comp::Knob2_Comp(Kavo_Plugin_Template& p) : processor(p), undoManager(&p.undoManager)
{
    // Paints no pixel of its own: the layers in it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    backgroundLabel = makeClearLabel();
    backgroundLabel->addListener(this);
    // With children included, pointer events on the background label also reach this panel's mouse
    // handlers.
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

    compSelectButton = makeDoubleImageButton(processor, {}, {}, true);
    compSelectButton->toggle1->addListener(this);
    compSelectButton->toggle2->addListener(this);
    compSelectButton->setImages(imageSet[62], imageSet[62], imageSet[65], imageSet[65], imageSet[64], imageSet[66],
                                imageSet[67], imageSet[63]);
    compSelectButton->setIndicatorImages(imageSet[83], 0.35f, imageSet[84], 0.38f);

    // Binds to the "Comp Select" parameter. It must exist before the showModel(currentModel())
    // call below, and sliderValueChanged uses owns() to recognise its slider.
    compSelector =
        std::make_unique<Section_Mechanics::Model_Selector>(processor.valueTreeState, ParamId::Comp_Select, *this);

    const auto makePlate = [] { return std::make_unique<juce::ImageComponent>(); };

    thresholdPlate = makePlate();
    thresholdKnob = makeKnobMod(processor, ParamId::Threshold, dragFactor, 12.6f, 1200);
    thresholdKnob->setValueLabelNumber(1, 1.0f, "dB", 10.0f);
    thresholdKnob->knob->addListener(this);

    ratioPlate = makePlate();
    // Ratio and Recovery use the simple knob without a value label, which is why valueLabelKnobs
    // leaves them out.
    ratioKnob = std::make_unique<Knob_Kavo_Simple>(processor, ParamId::Ratio, dragFactor, 0);
    ratioKnob->setResetValue(2.0f);
    ratioKnob->knob->addListener(this);
    recoveryPlate = makePlate();
    recoveryKnob = std::make_unique<Knob_Kavo_Simple>(processor, ParamId::Recovery, dragFactor, 0);
    recoveryKnob->setResetValue(1.0f);
    recoveryKnob->knob->addListener(this);

    makeupPlate = makePlate();
    makeupKnob = std::make_unique<Knob_Kavo_Mod>(processor, ParamId::Gain_Makeup, dragFactor, 12.6f, 1200, 0);
    makeupKnob->setValueLabelNumber(1, 1.0f, "dB", 0.0f);
    makeupKnob->knob->addListener(this);
    mixPlate = makePlate();
    mixKnob = makeKnobMod(processor, ParamId::Comp_Mix, dragFactor, 12.6f, 1200);
    mixKnob->setValueLabelEndTexts(1, 1.0f, "%", 100.0f, "Dry", 0.0, "Wet", 100.0);
    mixKnob->knob->addListener(this);

    // Must come after thresholdKnob and makeupKnob are built, because it sets the ranges of their
    // sliders.
    applyStepOption();

    slamPlate = makePlate();
    slamButton = std::make_unique<On_Off_Push_Image_Button>(1);
    // The attachment ties the button to "Nuance Slam"; the destructor resets it before the button
    // it refers to.
    slamAttachment = corvane::attachButton(processor.valueTreeState, ParamId::Nuance_Slam, *slamButton->button);
    slamButton->button->addListener(this);

    compEnableButton = std::make_unique<Single_Image_Button>(processor, ParamId::Comp_Enable);
    compEnableButton->toggle->addListener(this);
    compEnableButton->setImages(imageSet[40], imageSet[41]);

    meterFrame = makePlate();
    // Receives the model's ageing picture in showModel and the meter frame's bounds, so it lies
    // exactly over the frame.
    meterAgeingOverlay = std::make_unique<Aged_Overlay>(processor);
    modelPlate = makePlate();

    // Only the three knobs that carry value labels fade them.
    thresholdKnob->setLabelFading(true);
    makeupKnob->setLabelFading(true);
    mixKnob->setLabelFading(true);

    // JUCE draws later children on top, so this order keeps each knob above the plates and the
    // ageing overlay above the meter frame.
    for (auto* c : std::initializer_list<juce::Component*>{
             thresholdPlate.get(), ratioPlate.get(), recoveryPlate.get(), makeupPlate.get(), mixPlate.get(),
             slamPlate.get(), modelPlate.get(), compSelectButton.get(), thresholdKnob.get(), ratioKnob.get(),
             recoveryKnob.get(), makeupKnob.get(), mixKnob.get(), slamButton.get(), compEnableButton.get(),
             meterFrame.get(), meterAgeingOverlay.get()})
        addAndMakeVisible(*c);

    // Clear labels added after the controls, so they sit above them in z-order; their bounds are
    // set per model in showModel.
    for (auto& label : hoverLabels)
    {
        label = makeClearLabel();
        addAndMakeVisible(*label);
    }
    // The step buttons are added last. showModel sets a box from stepBoxes for each of them.
    Section_Mechanics::addStepButtons(*this, *this, stepButtons);

    // The three value-label knobs are registered first; each pair after that is passed to
    // addNeighbours.
    labelHiding.setKnobs(valueLabelKnobs());
    labelHiding.addNeighbours(*thresholdKnob, *ratioKnob);
    labelHiding.addNeighbours(*makeupKnob, *recoveryKnob);
    labelHiding.addNeighbours(*makeupKnob, *mixKnob);
    labelHiding.addNeighbours(*mixKnob, *makeupKnob);

    // An out-of-range parameter value makes showModel return at once, leaving every
    // model-dependent child empty and unplaced.
    showModel(currentModel());

    // With children included, mouseEnter fires for any hovered child, which is how it sees the
    // hover labels and the selector toggles.
    addMouseListener(this, true);
}

// The mouse listener comes off first. Each listener is removed before the component it is attached
// to is reset, and the slam attachment is reset before the slam button.
Knob2_Comp::~Knob2_Comp()
{
    removeMouseListener(this);
    for (auto& image : modelImages)
        image = {};
    for (auto& button : stepButtons)
        button.reset();
    for (auto& label : hoverLabels)
        label.reset();
    modelPlate.reset();
    meterAgeingOverlay.reset();
    meterFrame.reset();
    compEnableButton->toggle->removeListener(this);
    compEnableButton.reset();
    slamButton->button->removeListener(this);
    slamAttachment.reset();
    slamButton.reset();
    slamPlate.reset();
    for (auto* knob : {mixKnob.get(), makeupKnob.get(), thresholdKnob.get()})
        knob->knob->removeListener(this);
    ratioKnob->knob->removeListener(this);
    recoveryKnob->knob->removeListener(this);
    mixKnob.reset();
    mixPlate.reset();
    makeupKnob.reset();
    makeupPlate.reset();
    recoveryKnob.reset();
    recoveryPlate.reset();
    ratioKnob.reset();
    ratioPlate.reset();
    thresholdKnob.reset();
    thresholdPlate.reset();
    compSelector.reset();
    compSelectButton->toggle1->removeListener(this);
    compSelectButton->toggle2->removeListener(this);
    compSelectButton.reset();
    backgroundLabel->removeListener(this);
    backgroundLabel.reset();
}

// Static and reads only the parameter, so an opening editor can call it before the panel exists. A
// missing parameter or an out-of-range model gives an empty list.
std::vector<CorvaneImages::Id> Knob2_Comp::picturesToOpenWith(const Kavo_Plugin_Template& processor)
{
    const int model = chosenModel(processor);
    return model >= 0 && model < modelCount ? groupPictures(model) : std::vector<Id>{};
}

int Knob2_Comp::currentModel() const
{
    return compSelector->current();
}

// The knobs that have value labels, in the set passed to labelHiding.setKnobs.
std::vector<Knob_Kavo_Mod*> Knob2_Comp::valueLabelKnobs()
{
    return {thresholdKnob.get(), makeupKnob.get(), mixKnob.get()};
}

// All five knob sliders, the stepped ones included.
std::vector<juce::Slider*> Knob2_Comp::weightedSliders()
{
    return {thresholdKnob->knob.get(), ratioKnob->knob.get(), recoveryKnob->knob.get(), makeupKnob->knob.get(),
            mixKnob->knob.get()};
}

void Knob2_Comp::applyStepOption()
{
    // With the step option on, threshold -20 .. 10 dB has 16 positions (-20, -18, ..., 10) and
    // makeup 0 .. 20 dB has 11 positions.
    const double interval = corvane::step2OnOff ? 2.0 : 0.1;
    thresholdKnob->knob->setRange(-20.0, 10.0, interval);
    makeupKnob->knob->setRange(0.0, 20.0, interval);
}

// Fetches only this strip, ahead of a model change. The shared flag makes the later group load
// skip it.
void Knob2_Comp::loadThresholdStrip(int model)
{
    auto& g = modelImages[(size_t)model];
    fetchOnce(g.thresholdStrip, g.thresholdStripFetched, modelIds[(size_t)model].thresholdStrip);
}

void Knob2_Comp::loadMixStrip(int model)
{
    auto& g = modelImages[(size_t)model];
    fetchOnce(g.mixStrip, g.mixStripFetched, modelIds[(size_t)model].mixStrip);
}

// Unlike the Threshold and Mix loaders, this one also raises the model's meter picture request.
void Knob2_Comp::loadMakeupStrip(int model)
{
    auto& g = modelImages[(size_t)model];
    if (g.makeupStrip.isValid() || g.makeupStripFetched)
        return;
    g.makeupStrip = fetchImage(modelIds[(size_t)model].makeupStrip);
    g.makeupStripFetched = true;
    // The meter style of this model is wanted soon too; the editor loads it in its next paint.
    processor.compMeterImagesRequest[(size_t)model] = true;
}

// The Ratio strip is fetched only by this function, so a valid one means the group has already
// been loaded.
void Knob2_Comp::loadModelImages(int model)
{
    auto& g = modelImages[(size_t)model];
    if (g.ratioStrip.isValid() || g.modelImagesFetched)
        return;
    const auto& ids = modelIds[(size_t)model];
    // Decoded side by side first (a model change waits for the whole group); the fetches below find them cached.
    const auto decoded = corvane::prefetchImages(groupPictures(model));
    // Plates and the other pictures are fetched directly. The three strips the hover loaders may
    // already hold go through fetchOnce.
    g.thresholdPlateImage = fetchImage(ids.thresholdPlate);
    fetchOnce(g.thresholdStrip, g.thresholdStripFetched, ids.thresholdStrip);
    g.ratioPlateImage = fetchImage(ids.ratioPlate);
    g.ratioStrip = fetchImage(ids.ratioStrip);
    g.recoveryPlateImage = fetchImage(ids.recoveryPlate);
    g.recoveryStrip = fetchImage(ids.recoveryStrip);
    g.makeupPlateImage = fetchImage(ids.makeupPlate);
    fetchOnce(g.makeupStrip, g.makeupStripFetched, ids.makeupStrip);
    g.mixPlateImage = fetchImage(ids.mixPlate);
    fetchOnce(g.mixStrip, g.mixStripFetched, ids.mixStrip);
    g.slamPlateImage = fetchImage(ids.slamPlate);
    g.slamOnImage = fetchImage(Id::comp_slam_on);
    g.slamOffImage = fetchImage(Id::comp_slam_off);
    g.slamPressedImage = fetchImage(Id::comp_slam_pressed);
    g.meterFrameImage = fetchImage(ids.meterFrame);
    g.meterAgeingImage = fetchImage(ids.meterAgeing);
    g.panelImage = fetchImage(ids.panel);
    // Set even if some fetches returned invalid pictures, so the group is never retried.
    g.modelImagesFetched = true;
}

void Knob2_Comp::showModel(int model)
{
    // Any other value leaves the previous model's pictures and bounds in place.
    if (model < 0 || model >= modelCount)
        return;
    // d converts design units at the UI scale; the raw scale u goes to the knobs and value labels.
    const Design d{processor.uiScale};
    const float u = processor.uiScale;
    const auto m = (size_t)model;
    auto& g = modelImages[m];

    loadModelImages(model);
    // Raised at every show, not only on a model change, so the editor re-lays out the meter after
    // each resize too.
    processor.compMeterLayoutRequest[m] = true;

    show(*meterFrame, g.meterFrameImage);
    // Placed at (84, 56.5) design units, with its size taken from the picture x 0.8.
    meterFrame->setBounds(d.imageBounds(d.R(84), d.R(56.5), g.meterFrameImage, 0.8, 0.0));
    show(*meterAgeingOverlay, g.meterAgeingImage);
    meterAgeingOverlay->setBounds(meterFrame->getBounds());

    // Hover zones and step buttons come from per-model tables, so switching models moves them as
    // well.
    for (size_t i = 0; i < hoverLabels.size(); ++i)
    {
        const auto& z = hoverZones[m][i];
        hoverLabels[i]->setBounds(d.T(z.x), d.T(z.y), d.T(z.w), d.T(z.h));
    }
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        const auto& b = stepBoxes(model)[i];
        stepButtons[i]->setBounds(d.T(b.x), d.T(b.y), d.T(b.w), d.T(b.h));
    }

    show(*modelPlate, g.panelImage);
    modelPlate->setBounds(d.imageBounds(d.R(3), d.R(1), g.panelImage, 0.8, 0.0));

    // One row serves both models through the wildcard name; Ratio and Recovery look up a row per
    // model.
    const auto& threshold = Layout_Rows::scaled("comp_threshold_strip_m*");
    show(*thresholdPlate, g.thresholdPlateImage);
    thresholdPlate->setBounds(plateBounds(d, threshold.plateAt, g.thresholdPlateImage, 0.0));
    thresholdKnob->setKnobImage(g.thresholdStrip, continuousFrames, 0, 0, threshold.knobScale, false);
    thresholdKnob->setBounds(knobBounds(d, threshold.control));

    // The stepped knobs take their width from the strip and their height from the design.
    const auto placeStepped = [&](Knob_Kavo_Simple& knob, juce::ImageComponent& plate, const juce::Image& plateImage,
                                  const juce::Image& strip, const char* rowName)
    {
        const auto& row = Layout_Rows::stepped(rowName);
        show(plate, plateImage);
        plate.setBounds(plateBounds(d, row.plateAt, plateImage, 0.0));
        knob.setKnobImage(strip, steppedFrames, 0, 0, Panel_Layouts::imageFraction, false);
        knob.setBounds(d.R(row.knobAt.x), d.R(row.knobAt.y), d.width(strip, 0.8, 0.5), d.R(145));
    };
    placeStepped(*ratioKnob, *ratioPlate, g.ratioPlateImage, g.ratioStrip,
                 model == 0 ? "comp_ratio_strip_m0" : "comp_ratio_strip_m1");
    placeStepped(*recoveryKnob, *recoveryPlate, g.recoveryPlateImage, g.recoveryStrip,
                 model == 0 ? "comp_recovery_strip_m0" : "comp_recovery_strip_m1");

    const auto& makeup = Layout_Rows::scaled("comp_makeup_strip_m*");
    show(*makeupPlate, g.makeupPlateImage);
    makeupPlate->setBounds(plateBounds(d, makeup.plateAt, g.makeupPlateImage, 0.0));
    makeupKnob->setKnobImage(g.makeupStrip, continuousFrames, 0, 0, makeup.knobScale, false);
    makeupKnob->setBounds(knobBounds(d, makeup.control));

    const auto& mix = Layout_Rows::scaled("comp_mix_strip_m*");
    show(*mixPlate, g.mixPlateImage);
    mixPlate->setBounds(plateBounds(d, mix.plateAt, g.mixPlateImage, 0.0));
    mixKnob->setKnobImage(g.mixStrip, continuousFrames, 0, 0, mix.knobScale, false);
    mixKnob->setBounds(knobBounds(d, mix.control));

    show(*slamPlate, g.slamPlateImage);
    // Model 0's slam button is shifted from its plate to (128, 507.5) with offset -0.5. Model 1's
    // button takes the plate's position and offset.
    slamPlate->setBounds(d.imageBounds(d.R(127), d.R(507), g.slamPlateImage, 0.8, 1.0));
    slamButton->setImages(g.slamOnImage, g.slamOffImage, g.slamPressedImage, true);
    if (model == 0)
        slamButton->setBounds(d.imageBounds(d.R(128), d.R(507.5), g.slamOnImage, 0.8, -0.5));
    else
        slamButton->setBounds(d.imageBounds(d.R(127), d.R(507), g.slamOnImage, 0.8, 1.0));

    // The value-label picture is chosen by model; the threshold label's first offset also differs
    // by model.
    const auto& plate = imageSet[model == 0 ? 101 : 102];
    thresholdKnob->setValueLabelImage(plate, 13.0f, 72.0f, model == 0 ? 14.0f : 13.0f, 72.5f, 0.4f, u, 0.0f);
    makeupKnob->setValueLabelImage(plate, 8.0f, 80.0f, 9.0f, 80.0f, 0.4f, u, 0.0f);
    mixKnob->setValueLabelImage(plate, 18.0f, 80.0f, 19.0f, 80.0f, 0.4f, u, 0.0f);

    thresholdKnob->setScale(u);
    ratioKnob->setScale(u);
    recoveryKnob->setScale(u);
    makeupKnob->setScale(u);
    mixKnob->setScale(u);

    // dontSendNotification keeps buttonClicked from firing again, which would call choose and
    // showModel in a loop.
    compSelectButton->toggle1->setToggleState(model == 0, juce::dontSendNotification);
    compSelectButton->toggle2->setToggleState(model == 1, juce::dontSendNotification);
    compSelectButton->updateImage();
    repaint();
}

void Knob2_Comp::resized()
{
    const Design d{processor.uiScale};
    // The clear background covers the full 1456 x 832 design area, so every pointer position over
    // the panel reaches the mouse handlers.
    backgroundLabel->setBounds(0, 0, d.T(1456), d.T(832));
    layoutControls();
}

void Knob2_Comp::layoutControls()
{
    const Design d{processor.uiScale};
    // The model-dependent children are placed first; the selector and enable buttons below do not
    // depend on the model.
    showModel(currentModel());

    compSelectButton->setBounds(d.T(174), d.T(186), d.T(172), d.T(115));
    compSelectButton->setBounds(d.imageBounds(d.T(21), d.T(19), imageSet[62], 0.8, 0.0),
                                {d.T(34), d.T(25), d.T(42), d.T(42)}, {d.T(96), d.T(25), d.T(42), d.T(42)});
    compSelectButton->setIndicatorBounds(d.imageBounds(d.T(3), d.T(2), imageSet[83], 0.5, 0.0),
                                         d.imageBounds(d.T(58), d.T(-1), imageSet[84], 0.5, 0.0));

    compEnableButton->setBounds(d.imageBounds(d.R(117.5), d.R(598), imageSet[40], 0.8, 0.5));
    compEnableButton->setBounds(d.imageBounds(d.T(0), d.T(0), imageSet[40], 0.8, 0.0),
                                {d.T(37), d.T(20), d.T(48), d.T(54)});
}

void Knob2_Comp::enableImageBuffering()
{
    // Only the first call acts.
    if (imageBufferingDone)
        return;
    // Buffering goes on the panel picture, the six plates and the meter frame; each knob sets up
    // its own.
    corvane::Sparse_Layer_Buffer::install(*modelPlate);
    thresholdKnob->enableImageBuffering();
    ratioKnob->enableImageBuffering();
    recoveryKnob->enableImageBuffering();
    makeupKnob->enableImageBuffering();
    mixKnob->enableImageBuffering();
    for (auto* plate : {thresholdPlate.get(), ratioPlate.get(), recoveryPlate.get(), makeupPlate.get(), mixPlate.get(),
                        slamPlate.get()})
        corvane::Sparse_Layer_Buffer::install(*plate);
    // The frame lies over the gain-reduction needle, which repaints under it at every meter tick.
    corvane::Sparse_Layer_Buffer::install(*meterFrame);
    // Nothing resets this flag, so children made later are never buffered.
    imageBufferingDone = true;
}

bool Knob2_Comp::anyButtonUnderMouse() const
{
    // Only the two selector toggles, the slam button and the enable toggle count; the step buttons
    // do not.
    return Section_Mechanics::anyUnderMouse({compSelectButton->toggle1.get(), compSelectButton->toggle2.get(),
                                             slamButton->button.get(), compEnableButton->toggle.get()});
}

void Knob2_Comp::paint(juce::Graphics&)
{
    // The preset bar was pressed (a preset step may bring any model): every model's pictures are fetched now, so that
    // the switch is immediate. The EQ panel serves the same request; whichever paints first does.
    if (processor.panelReloadRequest.exchange(false))
    {
        loadModel0Images();
        loadModel1Images();
        processor.compMeterImagesRequest[0] = true;
        processor.compMeterImagesRequest[1] = true;
        // Re-placed so the current model picks up the freshly fetched pictures.
        showModel(currentModel());
    }

    // The other model's pictures are fetched while its toggle is held down, before the click completes.
    const auto& shown = compSelectButton->image->getImage();
    if (compSelectButton->toggle1->isMouseOver(false) && shown == imageSet[66])
        loadModel0Images();
    if (compSelectButton->toggle2->isMouseOver(false) && shown == imageSet[64])
        loadModel1Images();

    // Runs on every paint, so label-hiding requests from the mouse handlers take effect at the
    // next repaint.
    labelHiding.serve();
}

void Knob2_Comp::mouseEnter(const juce::MouseEvent&)
{
    // The pointer is on the background but inside none of the hover labels.
    if (Section_Mechanics::pointerInGap(*backgroundLabel, hoverLabels))
        labelHiding.request();

    labelHiding.hideNeighbours();

    // One matching zone is enough to load both Gain Makeup strips, so the loop stops at the first
    // match.
    for (auto i : selectorZones)
        if (hoverLabels[i]->isMouseOver(false))
        {
            loadModel0MakeupStrip();
            loadModel1MakeupStrip();
            break;
        }
    // Resting on a toggle loads that model's Mix and Threshold strips; each is fetched only once.
    if (compSelectButton->toggle1->isMouseOver(false))
    {
        loadModel0MixStrip();
        loadModel0ThresholdStrip();
    }
    if (compSelectButton->toggle2->isMouseOver(false))
    {
        loadModel1MixStrip();
        loadModel1ThresholdStrip();
    }
}

void Knob2_Comp::sliderValueChanged(juce::Slider* slider)
{
    // The knob sliders also report here; only the selector's slider is handled.
    if (!compSelector->owns(slider))
        return;
    // Whatever moved "Comp Select", the processor re-voices the compressor from the parameter by itself; the panel
    // only follows with its pictures and asks the editor for the model's meter style.
    const int model = currentModel();
    if (model < 0 || model >= modelCount)
        return;
    // The background's panel pair is decoded here with the model's group, side by side.
    auto pictures = UI_BG_and_Panel::panelPairPictures(processor);
    if (!modelImages[(size_t)model].modelImagesFetched)
    {
        const auto group = groupPictures(model);
        pictures.insert(pictures.end(), group.begin(), group.end());
    }
    const auto decoded = corvane::prefetchImages(pictures);
    // These flags are read elsewhere; this panel only raises them.
    processor.compModelChanged = true;
    processor.compMeterImagesRequest[(size_t)model] = true;
    showModel(model);
}

void Knob2_Comp::sliderDragEnded(juce::Slider*)
{
    // The end of a drag on any of the five knob sliders marks the controls as touched.
    processor.controlTouched = true;
}

void Knob2_Comp::buttonClicked(juce::Button* button)
{
    // A click that comes from a step button alone does not set controlTouched, since the step
    // buttons are not among the checked toggles.
    if (anyButtonUnderMouse())
        processor.controlTouched = true;

    const auto choose = [this](int model)
    {
        // Writes "Comp Select" with undo. The panel is re-placed at once, without waiting for the
        // parameter to report back.
        compSelector->choose(model, *undoManager);
        showModel(model);
    };

    if (button == compSelectButton->toggle1.get())
    {
        choose(0);
        return;
    }
    if (button == compSelectButton->toggle2.get())
    {
        choose(1);
        return;
    }
    if (button == compEnableButton->toggle.get())
    {
        // Only the toggle's picture is refreshed here.
        compEnableButton->updateImage();
        return;
    }
    // A step button moves its knob's slider; the attachment then sets the parameter, and the processor applies it.
    for (size_t i = 0; i < stepButtons.size(); ++i)
    {
        if (button != stepButtons[i].get())
            continue;
        // For example, i = 3 sets Ratio to 3, and i = 7 sets Recovery to 2.
        auto& knob = i < 5 ? *ratioKnob->knob : *recoveryKnob->knob;
        // The async notification lets the slider's listeners run later on the message thread
        // instead of inside this click.
        knob.setValue((double)(i < 5 ? i : i - 5), juce::sendNotificationAsync);
        return;
    }
}

void Knob2_Comp::buttonStateChanged(juce::Button*)
{
    // Hovering or pressing any of the four toggles asks for the value labels to be hidden.
    if (anyButtonUnderMouse())
        labelHiding.request();
}
