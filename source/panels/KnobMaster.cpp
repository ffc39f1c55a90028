/*
 * Forms the knob layer of the editor. It owns the four section panels (preamp, compressor, EQ,
 * master) and places them side by side, with a preset bar drawn over them: plates for preset
 * stepping, undo/redo, A/B, copy/save and options, zero-alpha buttons over their printed marks,
 * the update badge, and the "Analog Flavor" button with its pop-up selector. Work that spans the
 * sections, such as layout, value-label lists, slider weight and image buffering, goes to each
 * panel in the same order. Mouse enter, down and exit and button clicks swap plate pictures
 * between normal, hover and pressed states. The flavor button opens the pop-up, and Escape closes
 * it through the key listener. paint draws nothing; it brings the flavor pictures into line with
 * the parameter, passes the pop-up's click flag to the processor and shows a pending update badge.
 */
#include "panels/KnobMaster.h"

#include "controls/Knob_Kavo_Mod.h"
#include "controls/Stepped_Knobs.h"
#include "editor/Sparse_Layer_Buffer.h"
#include "panels/AF_Anime.h"
#include "panels/Knob1_Pre.h"
#include "panels/Knob2_Comp.h"
#include "panels/Knob3_EQ.h"
#include "panels/Knob4_Mas.h"
#include "panels/Section_Mechanics.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"

#include <cmath>

using Section_Mechanics::Design;

namespace
{
// A rectangle in design units, scaled by d.T in layoutSections.
struct Box
{
    int x, y, w, h;
};

// The gaps among the preset bar's controls; the pointer entering one hides open value labels in
// every section. layoutSections reads zone i for label i, so hoverLabels must not hold more than
// twelve labels.
constexpr std::array<Box, 12> hoverBoxes{{{550, 67, 42, 57},
                                          {855, 74, 53, 50},
                                          {991, 70, 23, 55},
                                          {1186, 68, 19, 55},
                                          {1245, 70, 24, 55},
                                          {555, 60, 350, 14},
                                          {860, 60, 405, 13},
                                          {555, 111, 700, 16},
                                          {1090, 317, 24, 50},
                                          {1228, 317, 20, 50},
                                          {1105, 317, 130, 18},
                                          {1105, 357, 130, 18}}};

// Preset-bar pictures (members of Main_Image_Set).
enum Member : int
{
    presetPlateImage = 0,
    undoRedoPlateImage = 1,
    abPlateImage = 2,
    optionsPlateImage = 3,
    // The step plate's five pictures are swapped by mouseEnter, mouseDown, mouseExit and
    // buttonClicked.
    stepNormal = 12,
    stepPreviousDown = 13,
    stepNextDown = 14,
    stepPreviousHover = 15,
    stepNextHover = 16,
    copySaveNormal = 23,
    copyDown = 24,
    saveDown = 25,
    optionsNormal = 26,
    optionsHover = 27,
    badgeImage = 28,
    // updateFlavorButton adds the stored choice to this base, so choice 1 reads member 94, the
    // same picture flavorButtonSample names for sizing the button.
    flavorButtonBase = 93,
    flavorButtonSample = 94
};

// With an invalid image the component stays empty; undoRedoImage and abImage are built from a
// default Image and so start out showing nothing.
std::unique_ptr<juce::ImageComponent> makePlate(const juce::Image& image)
{
    auto plate = std::make_unique<juce::ImageComponent>();
    if (image.isValid())
        plate->setImage(image, juce::RectanglePlacement::stretchToFit);
    return plate;
}

// Zero alpha keeps the button undrawn, so the plate under it shows, while it still takes mouse
// events.
std::unique_ptr<juce::TextButton> makeClearButton()
{
    auto button = std::make_unique<juce::TextButton>();
    button->setAlpha(0.0f);
    return button;
}

// A null slider is skipped. The parent is tried as Knob_Kavo_Mod, then as Knob_Kavo_Simple, and a
// slider with any other parent is left as it is.
void updateWeight(juce::Slider* slider)
{
    if (slider == nullptr)
        return;
    auto* owner = slider->getParentComponent();
    if (auto* mod = dynamic_cast<Knob_Kavo_Mod*>(owner))
        mod->updateDragSensitivity();
    else if (auto* simple = dynamic_cast<Knob_Kavo_Simple*>(owner))
        simple->updateDragSensitivity();
}
} // namespace

KnobMaster::KnobMaster(Kavo_Plugin_Template& p) : processor(p)
{
    // Paints no pixel of its own: the layers in it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    backgroundLabel = Section_Mechanics::makeClearLabel();
    backgroundLabel->addListener(this);
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

    // The panels are added before the preset bar, so the bar's plates and buttons lie in front
    // wherever they overlap a panel.
    preampPanel = std::make_unique<Knob1_Pre>(processor);
    addAndMakeVisible(*preampPanel);
    compPanel = std::make_unique<Knob2_Comp>(processor);
    addAndMakeVisible(*compPanel);
    eqPanel = std::make_unique<Knob3_EQ>(processor);
    addAndMakeVisible(*eqPanel);
    masterSectionPanel = std::make_unique<Knob4_Mas>(processor);
    addAndMakeVisible(*masterSectionPanel);

    presetPlate = makePlate(imageSet[presetPlateImage]);
    stepPlate = makePlate(imageSet[stepNormal]);
    previousButton = makeClearButton();
    nextButton = makeClearButton();
    undoRedoPlate = makePlate(imageSet[undoRedoPlateImage]);
    undoRedoImage = makePlate({});
    undoButton = makeClearButton();
    redoButton = makeClearButton();
    abPlate = makePlate(imageSet[abPlateImage]);
    abImage = makePlate({});
    slotAButton = makeClearButton();
    slotBButton = makeClearButton();
    copySaveImage = makePlate(imageSet[copySaveNormal]);
    copyButton = makeClearButton();
    savePanelButton = makeClearButton();
    optionsPlate = makePlate(imageSet[optionsPlateImage]);
    optionsImage = makePlate(imageSet[optionsNormal]);
    // The buttons are indexed up to 2 below. Only optionsButtons[0] is listened to, and the other
    // two never take keyboard focus.
    for (auto& b : optionsButtons)
        b = makeClearButton();
    optionsButtons[1]->setWantsKeyboardFocus(false);
    optionsButtons[2]->setWantsKeyboardFocus(false);
    updateBadge = makePlate(imageSet[badgeImage]);
    // Only these seven buttons report clicks to this layer; the slot buttons and optionsButtons[1]
    // and [2] are not heard here.
    for (auto* b : {previousButton.get(), nextButton.get(), undoButton.get(), redoButton.get(), copyButton.get(),
                    savePanelButton.get(), optionsButtons[0].get()})
        b->addListener(this);

    // The order here sets the stacking: plates first, then the state pictures, then the buttons on
    // top. optionsButtons[2] is left out and only added by showUpdateBadge.
    for (auto* c : std::initializer_list<juce::Component*>{
             presetPlate.get(), undoRedoPlate.get(), abPlate.get(), optionsPlate.get(), stepPlate.get(),
             undoRedoImage.get(), abImage.get(), copySaveImage.get(), optionsImage.get(), previousButton.get(),
             nextButton.get(), undoButton.get(), redoButton.get(), slotAButton.get(), slotBButton.get(),
             copyButton.get(), savePanelButton.get(), optionsButtons[1].get(), optionsButtons[0].get()})
        addAndMakeVisible(c);

    // The badge starts hidden. It is shown here only if an update is already known; otherwise
    // paint shows it later through updateBadgePending.
    addChildComponent(*updateBadge);
    if (corvane::updateAvailable)
        showUpdateBadge();

    // The selector starts hidden with no open request. It is added as a child only after the hover
    // labels, so it lies above every other child.
    flavorSelector = std::make_unique<AF_Anime>(processor);
    flavorSelector->setVisible(false);
    flavorSelector->openRequested = false;
    flavorSelector->comboBox->addListener(this);

    flavorButton = std::make_unique<On_Off_Push_Image_Button>(2);
    // Nested mouse events on the flavor button reach mouseEnter, which loads and toggles the
    // pop-up on hover.
    flavorButton->addMouseListener(this, true);
    flavorButton->button->addListener(this);
    // The button gets the stored choice's picture before it is first shown.
    updateFlavorButton();
    addAndMakeVisible(*flavorButton);

    for (auto& label : hoverLabels)
    {
        label = Section_Mechanics::makeClearLabel();
        addAndMakeVisible(*label);
    }

    addChildComponent(*flavorSelector);
    addMouseListener(this, true);
    // The key listener is what lets Escape close the pop-up.
    addKeyListener(this);
}

KnobMaster::~KnobMaster()
{
    // Every listener registration comes off before any child is released. The combo box listener
    // is removed while flavorSelector still exists, and the section panels go last, in reverse
    // order of creation.
    removeKeyListener(this);
    removeMouseListener(this);
    flavorSelector->comboBox->removeListener(this);
    flavorButton->button->removeListener(this);
    flavorButton->removeMouseListener(this);
    for (auto* b : {previousButton.get(), nextButton.get(), undoButton.get(), redoButton.get(), copyButton.get(),
                    savePanelButton.get(), optionsButtons[0].get()})
        b->removeListener(this);
    backgroundLabel->removeMouseListener(this);
    backgroundLabel->removeListener(this);

    for (auto& label : hoverLabels)
        label.reset();
    flavorButton.reset();
    flavorSelector.reset();
    updateBadge.reset();
    for (auto it = optionsButtons.rbegin(); it != optionsButtons.rend(); ++it)
        it->reset();
    optionsImage.reset();
    optionsPlate.reset();
    savePanelButton.reset();
    copyButton.reset();
    copySaveImage.reset();
    slotBButton.reset();
    slotAButton.reset();
    abImage.reset();
    abPlate.reset();
    redoButton.reset();
    undoButton.reset();
    undoRedoImage.reset();
    undoRedoPlate.reset();
    nextButton.reset();
    previousButton.reset();
    stepPlate.reset();
    presetPlate.reset();
    masterSectionPanel.reset();
    eqPanel.reset();
    compPanel.reset();
    preampPanel.reset();
    backgroundLabel.reset();
}

void KnobMaster::showUpdateBadge()
{
    // optionsButtons[2] is added together with the badge, so it is on screen only while the badge
    // is shown.
    updateBadge->setVisible(true);
    addAndMakeVisible(*optionsButtons[2]);
}

void KnobMaster::layoutSections()
{
    const Design d{processor.uiScale};
    // Neighbouring panels overlap by 10 to 15 design units: preamp ends at 380 and compressor
    // starts at 370; compressor ends at 735 and EQ starts at 720; EQ ends at 1085 and master
    // starts at 1070. The panel added later lies on top in each overlap.
    preampPanel->setBounds(d.T(0), d.T(0), d.T(380), d.T(822));
    compPanel->setBounds(d.T(370), d.T(120), d.T(365), d.T(702));
    eqPanel->setBounds(d.T(720), d.T(120), d.T(365), d.T(702));
    masterSectionPanel->setBounds(d.T(1070), d.T(120), d.T(200), d.T(702));
    // This is called directly because setBounds only triggers resized when the size changes, and
    // the controls must be placed even if it did not.
    preampPanel->layoutControls();
    compPanel->layoutControls();
    eqPanel->layoutControls();
    masterSectionPanel->layoutControls();

    const auto& flavorSample = imageSet[flavorButtonSample];
    flavorButton->setBounds(d.T(1095.5), d.T(323.5), d.width(flavorSample, 0.4, -0.5),
                            d.height(flavorSample, 0.4, -0.5));
    // The selector spans the whole layer, not just the area under the flavor button.
    flavorSelector->setBounds(0, 0, getWidth(), getHeight());

    // Each plate is placed at a design point and sized from its own picture.
    auto plateBounds = [&d, this](double x, double y, int member)
    { return d.imageBounds(d.R(x), d.R(y), imageSet[member], 0.8, 0.5); };
    presetPlate->setBounds(plateBounds(564, 57.5, presetPlateImage));
    // The state pictures take their plate's bounds, so each state covers its plate exactly;
    // copySaveImage shares the A/B plate's bounds.
    stepPlate->setBounds(presetPlate->getBounds());
    previousButton->setBounds(d.R(591), d.R(75.5), d.T(36), d.T(36));
    nextButton->setBounds(d.R(821), d.R(75.5), d.T(36), d.T(36));
    undoRedoPlate->setBounds(plateBounds(886, 57.5, undoRedoPlateImage));
    undoRedoImage->setBounds(undoRedoPlate->getBounds());
    undoButton->setBounds(d.R(907), d.R(70.5), d.T(38), d.T(40));
    redoButton->setBounds(d.R(952), d.R(70.5), d.T(38), d.T(40));
    abPlate->setBounds(plateBounds(999, 57.5, abPlateImage));
    abImage->setBounds(abPlate->getBounds());
    copySaveImage->setBounds(abPlate->getBounds());
    slotAButton->setBounds(d.R(1014), d.R(70.5), d.T(38), d.T(40));
    slotBButton->setBounds(d.R(1058), d.R(70.5), d.T(38), d.T(40));
    copyButton->setBounds(d.R(1101), d.R(70.5), d.T(38), d.T(40));
    savePanelButton->setBounds(d.R(1145), d.R(70.5), d.T(38), d.T(40));
    updateBadge->setBounds(plateBounds(1273, 74, badgeImage));
    optionsPlate->setBounds(plateBounds(1191, 57.5, optionsPlateImage));
    optionsImage->setBounds(optionsPlate->getBounds());
    optionsButtons[0]->setBounds(d.R(1206), d.R(70.5), d.T(38), d.T(40));
    optionsButtons[1]->setBounds(d.R(236), d.R(78), d.T(112), d.T(30));
    optionsButtons[2]->setBounds(d.R(1274), d.R(75), d.R(35), d.R(35));

    for (size_t i = 0; i < hoverLabels.size(); ++i)
    {
        const auto& b = hoverBoxes[i];
        hoverLabels[i]->setBounds(d.T(b.x), d.T(b.y), d.T(b.w), d.T(b.h));
    }

    // The line/mic plate is refreshed after layout, and the processor's preampPlateRefresh flag is
    // cleared because that refresh has just run.
    preampPanel->updateLineMicPlate();
    processor.preampPlateRefresh = false;
}

void KnobMaster::resized()
{
    backgroundLabel->setBounds(0, 0, Section_Mechanics::T(1456, processor.uiScale),
                               Section_Mechanics::T(832, processor.uiScale));
    layoutSections();
}

std::vector<Knob_Kavo_Mod*> KnobMaster::valueLabelKnobs() const
{
    // The sections are always appended in the order preamp, compressor, EQ, master.
    std::vector<Knob_Kavo_Mod*> knobs = preampPanel->valueLabelKnobs();
    for (auto* k : compPanel->valueLabelKnobs())
        knobs.push_back(k);
    for (auto* k : eqPanel->valueLabelKnobs())
        knobs.push_back(k);
    for (auto* k : masterSectionPanel->valueLabelKnobs())
        knobs.push_back(k);
    return knobs;
}

void KnobMaster::hideKnobValueLabels()
{
    // One call across all sections, unlike each panel's own handshake, which covers only that
    // panel's knobs.
    Section_Mechanics::Label_Hide_Handshake::hideAllExceptHovered(valueLabelKnobs());
}

void KnobMaster::applySliderWeight()
{
    // Each section's weighted sliders pass through updateWeight, which looks up their wrapper
    // knob.
    for (auto* s : preampPanel->weightedSliders())
        updateWeight(s);
    for (auto* s : compPanel->weightedSliders())
        updateWeight(s);
    for (auto* s : eqPanel->weightedSliders())
        updateWeight(s);
    for (auto* s : masterSectionPanel->weightedSliders())
        updateWeight(s);
}

void KnobMaster::enableImageBuffering()
{
    // The sections are always forwarded, since each one guards itself; this layer's flag guards
    // only its own plates, which use plain component buffering rather than layer buffers.
    preampPanel->enableImageBuffering();
    compPanel->enableImageBuffering();
    eqPanel->enableImageBuffering();
    masterSectionPanel->enableImageBuffering();
    if (imageBufferingDone)
        return;
    for (auto* c : std::initializer_list<juce::Component*>{
             presetPlate.get(), stepPlate.get(), undoRedoPlate.get(), undoRedoImage.get(), abPlate.get(), abImage.get(),
             copySaveImage.get(), optionsPlate.get(), optionsImage.get(), updateBadge.get(), flavorButton.get()})
        c->setBufferedToImage(true);
    imageBufferingDone = true;
}

void KnobMaster::updateFlavorButton()
{
    // A choice outside 1 to choiceCount keeps the previous picture, and the repaint still happens.
    const int choice = flavorSelector->storedChoiceId;
    if (choice >= 1 && choice <= AF_Anime::choiceCount)
        flavorButton->setSingleImage(imageSet[flavorButtonBase + choice], true);
    flavorButton->repaint();
}

void KnobMaster::setPreampKnobSteps(bool fiveDbSteps)
{
    preampPanel->setPreampSteps(fiveDbSteps);
}

void KnobMaster::applyStepOption()
{
    compPanel->applyStepOption();
}

void KnobMaster::updateLineMicPlate()
{
    preampPanel->updateLineMicPlate();
}

void KnobMaster::setFlavorMeterRanges(int topLevelDb)
{
    flavorSelector->flavorMeter->setMeterRanges(topLevelDb);
}

void KnobMaster::layoutFlavorPopup()
{
    flavorSelector->layoutPopup();
}

void KnobMaster::setPlateImage(juce::ImageComponent& plate, int member)
{
    plate.setImage(imageSet[member], juce::RectanglePlacement::stretchToFit);
}

bool KnobMaster::showsMember(const juce::ImageComponent& plate, int member) const
{
    // juce::Image equality compares the shared pixel data, not pixel values, so this is true only
    // when the plate holds the very image imageSet returns for member.
    return plate.getImage() == imageSet[member];
}

void KnobMaster::mouseEnter(const juce::MouseEvent&)
{
    // Because this layer hears nested children, entering either step button shows that button's
    // hover picture on the plate.
    if (previousButton->isMouseOver(false))
        setPlateImage(*stepPlate, stepPreviousHover);
    if (nextButton->isMouseOver(false))
        setPlateImage(*stepPlate, stepNextHover);

    // Hovering the flavor button toggles the pop-up through openClose and loads its pictures.
    if (flavorButton->button->isMouseOver(false))
    {
        flavorSelector->openClose();
        flavorSelector->loadImages();
    }

    // Only a gap zone hides the value labels; entering a control does not.
    if (Section_Mechanics::pointerInGap(*backgroundLabel, hoverLabels))
        hideKnobValueLabels();
}

void KnobMaster::mouseDown(const juce::MouseEvent&)
{
    if (previousButton->isMouseOver(false))
        setPlateImage(*stepPlate, stepPreviousDown);
    if (nextButton->isMouseOver(false))
        setPlateImage(*stepPlate, stepNextDown);
    if (copyButton->isMouseOver(false))
        setPlateImage(*copySaveImage, copyDown);
    if (savePanelButton->isMouseOver(false))
        setPlateImage(*copySaveImage, saveDown);
    // The options plate uses its hover picture as the pressed state.
    if (optionsButtons[0]->isMouseOver(false))
        setPlateImage(*optionsImage, optionsHover);
}

void KnobMaster::mouseExit(const juce::MouseEvent&)
{
    if (!showsMember(*stepPlate, stepNormal) &&
        (!previousButton->isMouseOver(false) || !nextButton->isMouseOver(false)))
        setPlateImage(*stepPlate, stepNormal);
    // The copy/save plate goes back to normal only when the pressed picture belongs to the button
    // the pointer has just left.
    if ((showsMember(*copySaveImage, copyDown) && !copyButton->isMouseOver(false)) ||
        (showsMember(*copySaveImage, saveDown) && !savePanelButton->isMouseOver(false)))
        setPlateImage(*copySaveImage, copySaveNormal);
    if (showsMember(*optionsImage, optionsHover) && !optionsButtons[0]->isMouseOver(false))
        setPlateImage(*optionsImage, optionsNormal);
}

void KnobMaster::sliderDragEnded(juce::Slider*)
{
    processor.controlTouched = true;
}

void KnobMaster::buttonClicked(juce::Button* button)
{
    // The pointer is still over the button after a click, so the step plate returns to hover, not
    // normal; copy/save returns to normal.
    if (button == previousButton.get())
        setPlateImage(*stepPlate, stepPreviousHover);
    else if (button == nextButton.get())
        setPlateImage(*stepPlate, stepNextHover);
    else if (button == copyButton.get() || button == savePanelButton.get())
        setPlateImage(*copySaveImage, copySaveNormal);
    else if (button == optionsButtons[0].get())
        setPlateImage(*optionsImage, optionsHover);
    else if (button == flavorButton->button.get())
    {
        // Pictures are loaded before showing. The visible flag and openRequested are set before
        // openClose, so a click on a hidden pop-up opens it.
        flavorSelector->loadImages();
        if (!flavorSelector->isVisible())
        {
            flavorSelector->setVisible(true);
            flavorSelector->openRequested = true;
        }
        flavorSelector->openClose();
        // Escape reaches this layer's key listener only from a focused component inside it.
        if (flavorSelector->isShowing())
            flavorSelector->grabKeyboardFocus();
    }
}

void KnobMaster::buttonStateChanged(juce::Button* button)
{
    // Only a state change of the flavor button with the pointer over it hides the labels.
    if (button == flavorButton->button.get() && flavorButton->button->isMouseOver(false))
        hideKnobValueLabels();
}

bool KnobMaster::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Any other key, or Escape while the layer or the pop-up is hidden, returns false so other key
    // listeners still get it.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || !isVisible() || !flavorSelector->isVisible())
        return false;
    // The open request is cleared before openClose, so the pop-up closes.
    flavorSelector->openRequested = false;
    flavorSelector->openClose();
    // Returning true consumes Escape.
    return true;
}

void KnobMaster::comboBoxChanged(juce::ComboBox*)
{
    // The pop-up hears the same change; whichever listener runs first, the button shows the parameter's choice.
    flavorSelector->takeChoiceFromParameter();
    updateFlavorButton();
}

void KnobMaster::paint(juce::Graphics&)
{
    // The processor follows "Analog Flavor" itself; here only the pictures catch up with the parameter.
    if (flavorSelector->comboBox->getSelectedId() != flavorSelector->storedChoiceId)
    {
        flavorSelector->takeChoiceFromParameter();
        updateFlavorButton();
        // The flag makes the next block run updateFlavorButton again before clearing it.
        flavorSelector->flavorChanged = true;
    }
    if (flavorSelector->flavorChanged)
    {
        updateFlavorButton();
        flavorSelector->flavorChanged = false;
    }
    if (flavorSelector->choiceClicked)
    {
        // A choice clicked in the pop-up counts as a touch once, because the flag is cleared right
        // away.
        processor.controlTouched = true;
        flavorSelector->choiceClicked = false;
    }
    // updateBadgePending waits until an update is known, and the badge is then shown once.
    if (updateBadgePending && corvane::updateAvailable)
    {
        showUpdateBadge();
        updateBadgePending = false;
    }
}
