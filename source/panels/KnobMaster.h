// The channel-strip layer of the editor's main content: the four section panels side by side, the preset bar's
// plates and transparent buttons (their actions belong to the main content), the update badge, the Analog Flavor
// button with its pop-up, and the drag weight and image buffering of every section knob. Message thread only.
#pragma once

#include "controls/Image_Buttons.h"
#include "controls/Value_Label.h"
#include "editor/Editor_Parts.h"
#include "editor/Image_Sets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class Kavo_Plugin_Template;
class Knob_Kavo_Mod;
class Knob1_Pre;
class Knob2_Comp;
class Knob3_EQ;
class Knob4_Mas;
class AF_Anime;

class KnobMaster : public juce::Component,
                   public juce::Slider::Listener,
                   public juce::Button::Listener,
                   public juce::Label::Listener,
                   public juce::KeyListener,
                   public juce::ComboBox::Listener,
                   public corvane::Section_Panels
{
  public:
    explicit KnobMaster(Kavo_Plugin_Template& processor);
    ~KnobMaster() override;

    // Places the sections and every own child for the processor's uiScale; the main content calls it after every
    // editor resize.
    void layoutSections();
    // Pixels per full drag of each of the 17 section knobs from the slider-weight option.
    void applySliderWeight() override;
    // The sections' buffering every time; the own plates once.
    void enableImageBuffering() override;
    // Hides every section knob's value label unless that knob is under the pointer.
    void hideKnobValueLabels();
    // The flavor button's picture for the pop-up's stored choice.
    void updateFlavorButton();

    // Section_Panels: what the editor reaches through this layer.
    void setPanelsVisible(bool visible) override { setVisible(visible); }
    void setPreampKnobSteps(bool fiveDbSteps) override;
    void applyStepOption() override;
    void updateLineMicPlate() override;
    void setFlavorMeterRanges(int topLevelDb) override;
    void layoutFlavorPopup() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragStarted(juce::Slider*) override {}
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;
    void labelTextChanged(juce::Label*) override {}
    using juce::Component::keyPressed;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    Kavo_Plugin_Template& processor;
    Main_Image_Set imageSet;
    LabelLookAndFeel labelLookAndFeel;
    std::unique_ptr<juce::Label> backgroundLabel;
    std::array<std::unique_ptr<juce::Label>, 12> hoverLabels;

    std::unique_ptr<Knob1_Pre> preampPanel;
    std::unique_ptr<Knob2_Comp> compPanel;
    std::unique_ptr<Knob3_EQ> eqPanel;
    std::unique_ptr<Knob4_Mas> masterSectionPanel;

    // The preset bar. The main content adds its own listeners and click handlers to the buttons and sets the
    // pictures of undoRedoImage and abImage; this layer only swaps hover and press pictures.
    std::unique_ptr<juce::ImageComponent> presetPlate;
    std::unique_ptr<juce::ImageComponent> stepPlate;
    std::unique_ptr<juce::TextButton> previousButton, nextButton;
    std::unique_ptr<juce::ImageComponent> undoRedoPlate;
    std::unique_ptr<juce::ImageComponent> undoRedoImage;
    std::unique_ptr<juce::TextButton> undoButton, redoButton;
    std::unique_ptr<juce::ImageComponent> abPlate;
    std::unique_ptr<juce::ImageComponent> abImage;
    std::unique_ptr<juce::TextButton> slotAButton, slotBButton;
    std::unique_ptr<juce::ImageComponent> copySaveImage;
    std::unique_ptr<juce::TextButton> copyButton, savePanelButton;
    std::unique_ptr<juce::ImageComponent> optionsPlate;
    std::unique_ptr<juce::ImageComponent> optionsImage;
    // [0] opens the options menu, [1] lies over the preamp column's caption, [2] over the update badge (added only
    // once an update is known).
    std::array<std::unique_ptr<juce::TextButton>, 3> optionsButtons;
    std::unique_ptr<juce::ImageComponent> updateBadge;

    std::unique_ptr<On_Off_Push_Image_Button> flavorButton;
    std::unique_ptr<AF_Anime> flavorSelector;

    bool updateBadgePending = true;
    bool imageBufferingDone = false;

  private:
    std::vector<Knob_Kavo_Mod*> valueLabelKnobs() const;
    void showUpdateBadge();
    void setPlateImage(juce::ImageComponent& plate, int member);
    bool showsMember(const juce::ImageComponent& plate, int member) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobMaster)
};
