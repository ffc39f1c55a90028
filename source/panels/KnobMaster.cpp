// Stand-in for the master panel until its own implementation is merged: the preset bar's buttons and plates exist
// and are placed, the sections are not built.
#include "panels/KnobMaster.h"

#include "panels/AF_Anime.h"
#include "panels/Knob1_Pre.h"
#include "panels/Knob2_Comp.h"
#include "panels/Knob3_EQ.h"
#include "panels/Knob4_Mas.h"
#include "processor/Kavo_Plugin_Template.h"

KnobMaster::KnobMaster(Kavo_Plugin_Template& p) : processor(p)
{
    for (auto* image : {&presetPlate, &stepPlate, &undoRedoPlate, &undoRedoImage, &abPlate, &abImage, &copySaveImage,
                        &optionsPlate, &optionsImage, &updateBadge})
    {
        *image = std::make_unique<juce::ImageComponent>();
        (*image)->setInterceptsMouseClicks(false, false);
        addAndMakeVisible(image->get());
    }
    for (auto* button : {&previousButton, &nextButton, &undoButton, &redoButton, &slotAButton, &slotBButton,
                         &copyButton, &savePanelButton, &optionsButtons[0], &optionsButtons[1], &optionsButtons[2]})
    {
        *button = std::make_unique<juce::TextButton>();
        (*button)->setAlpha(0.0f);
        addAndMakeVisible(button->get());
    }
}

KnobMaster::~KnobMaster() = default;

void KnobMaster::layoutSections()
{
    const double s = processor.uiScale;
    const auto r = [s](double x, double y, double w, double h)
    {
        return juce::Rectangle<int>(static_cast<int>(x * s + 0.5), static_cast<int>(y * s + 0.5),
                                    static_cast<int>(w * s), static_cast<int>(h * s));
    };
    presetPlate->setBounds(r(564, 57.5, 318, 72));
    previousButton->setBounds(r(591, 75.5, 36, 36));
    nextButton->setBounds(r(822, 75.5, 36, 36));
    undoRedoPlate->setBounds(r(420, 57.5, 120, 72));
    undoRedoImage->setBounds(undoRedoPlate->getBounds());
    undoButton->setBounds(r(430, 75, 48, 36));
    redoButton->setBounds(r(482, 75, 48, 36));
    abPlate->setBounds(r(900, 57.5, 200, 72));
    abImage->setBounds(abPlate->getBounds());
    copySaveImage->setBounds(abPlate->getBounds());
    slotAButton->setBounds(r(910, 75, 40, 36));
    slotBButton->setBounds(r(955, 75, 40, 36));
    copyButton->setBounds(r(1000, 75, 40, 36));
    savePanelButton->setBounds(r(1045, 75, 40, 36));
    optionsButtons[0]->setBounds(r(1206, 70.5, 38, 40));
    optionsButtons[1]->setBounds(r(236, 78, 112, 30));
    optionsButtons[2]->setBounds(r(1274, 75, 35, 35));
}

void KnobMaster::applySliderWeight() {}
void KnobMaster::enableImageBuffering() {}
void KnobMaster::hideKnobValueLabels() {}
void KnobMaster::updateFlavorButton() {}
void KnobMaster::setPreampKnobSteps(bool) {}
void KnobMaster::applyStepOption() {}
void KnobMaster::updateLineMicPlate() {}
void KnobMaster::setFlavorMeterRanges(int) {}
void KnobMaster::layoutFlavorPopup() {}
void KnobMaster::mouseEnter(const juce::MouseEvent&) {}
void KnobMaster::mouseExit(const juce::MouseEvent&) {}
void KnobMaster::mouseDown(const juce::MouseEvent&) {}
void KnobMaster::paint(juce::Graphics&) {}
void KnobMaster::resized() {}
void KnobMaster::sliderDragEnded(juce::Slider*) {}
void KnobMaster::buttonClicked(juce::Button*) {}
void KnobMaster::buttonStateChanged(juce::Button*) {}
bool KnobMaster::keyPressed(const juce::KeyPress&, juce::Component*) { return false; }
void KnobMaster::comboBoxChanged(juce::ComboBox*) {}
std::vector<Knob_Kavo_Mod*> KnobMaster::valueLabelKnobs() const { return {}; }
void KnobMaster::showUpdateBadge() {}
void KnobMaster::setPlateImage(juce::ImageComponent&, int) {}
bool KnobMaster::showsMember(const juce::ImageComponent&, int) const { return false; }
