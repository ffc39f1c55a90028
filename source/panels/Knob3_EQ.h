// The equaliser section: the "EQ Select" model selector (three models, each with its own look), the stepped
// frequency and pass-filter knobs with a transparent step button over each printed mark, the three gain knobs with
// value labels, "Mid HiQ" and "EQ Enable".
//
// The model shown is the hidden selector slider's, which follows "EQ Select" on the message thread whoever changes it,
// so the pictures follow a click, an undo, a preset or automation at once, with or without audio. The panel changes
// the sound only through parameters. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Buttons.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Stepped_Knobs.h"
#include "controls/Value_Label.h"
#include "editor/Image_Sets.h"
#include "panels/Section_Mechanics.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class Kavo_Plugin_Template;

class Knob3_EQ : public juce::Component,
                 public juce::Slider::Listener,
                 public juce::Button::Listener,
                 public juce::Label::Listener
{
  public:
    static constexpr int modelCount = 3;
    static constexpr int hoverLabelCount = 17;
    static constexpr int stepButtonCount = 27;
    static constexpr int dragFactor = 300;

    explicit Knob3_EQ(Kavo_Plugin_Template& processor);
    ~Knob3_EQ() override;

    // The pictures the panel fetches while it is built for the chosen model (read from the parameters), for an
    // opening editor to decode side by side beforehand.
    static std::vector<CorvaneImages::Id> picturesToOpenWith(const Kavo_Plugin_Template& processor);

    // Every child at the processor's uiScale, the current model included.
    void layoutControls();
    // Plates and knobs into image buffers; only the first call acts.
    void enableImageBuffering();

    // One model on screen: its pictures, plates, knob sizes, value-label places and hover zones.
    void showModel0() { showModel(0); }
    void showModel1() { showModel(1); }
    void showModel2() { showModel(2); }
    // The "EQ Select" index the hidden slider holds.
    int currentModel() const;

    // A model's picture group, and its three gain filmstrips fetched ahead of need; each does nothing once its
    // picture was fetched.
    void loadModel0Images() { loadModelImages(0); }
    void loadModel1Images() { loadModelImages(1); }
    void loadModel2Images() { loadModelImages(2); }
    void loadModel0HiGainStrip() { loadGainStrip(0, Gain_Band::High); }
    void loadModel0MidGainStrip() { loadGainStrip(0, Gain_Band::Mid); }
    void loadModel0LowGainStrip() { loadGainStrip(0, Gain_Band::Low); }
    void loadModel1HiGainStrip() { loadGainStrip(1, Gain_Band::High); }
    void loadModel1MidGainStrip() { loadGainStrip(1, Gain_Band::Mid); }
    void loadModel1LowGainStrip() { loadGainStrip(1, Gain_Band::Low); }
    void loadModel2HiGainStrip() { loadGainStrip(2, Gain_Band::High); }
    void loadModel2MidGainStrip() { loadGainStrip(2, Gain_Band::Mid); }
    void loadModel2LowGainStrip() { loadGainStrip(2, Gain_Band::Low); }

    std::vector<Knob_Kavo_Mod*> valueLabelKnobs();
    std::vector<juce::Slider*> weightedSliders();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent&) override {}
    void mouseUp(const juce::MouseEvent&) override {}

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider*) override {}
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;
    void labelTextChanged(juce::Label*) override {}

    enum class Gain_Band
    {
        High,
        Mid,
        Low
    };

    // One EQ model's pictures (no two models share picture data), fetched on first need and kept until the panel
    // goes.
    struct Model_Images
    {
        juce::Image panelImage;
        juce::Image hiFreqStrip, midFreqStrip, lowFreqStrip;
        juce::Image hiFreqPlateImage, midFreqPlateImage, lowFreqPlateImage;
        juce::Image hiGainStrip, midGainStrip, lowGainStrip;
        juce::Image hiGainPlateImage, midGainPlateImage, lowGainPlateImage;
        juce::Image highPassStrip, highPassPlateImage, lowPassStrip, lowPassPlateImage;
        juce::Image midHiQOnImage, midHiQOffImage, midHiQPressedImage;
        bool modelImagesFetched = false;
        bool hiGainStripFetched = false, midGainStripFetched = false, lowGainStripFetched = false;
    };

    Kavo_Plugin_Template& processor;
    juce::UndoManager* undoManager;
    Main_Image_Set imageSet;
    LabelLookAndFeel labelLookAndFeel;

    std::unique_ptr<juce::Label> backgroundLabel;
    std::unique_ptr<Triple_Image_Button> eqSelectButton;
    std::unique_ptr<Section_Mechanics::Model_Selector> eqSelector;
    std::unique_ptr<juce::ImageComponent> hiFreqPlate, midFreqPlate, lowFreqPlate, highPassPlate, lowPassPlate;
    std::unique_ptr<juce::ImageComponent> hiGainPlate, midGainPlate, lowGainPlate, modelPlate;
    std::unique_ptr<Knob_Kavo_Simple> hiFreqKnob, midFreqKnob, lowFreqKnob, highPassKnob, lowPassKnob;
    std::unique_ptr<Knob_Kavo_Mod> hiGainKnob, midGainKnob, lowGainKnob;
    std::unique_ptr<On_Off_Push_Image_Button> midHiQButton;
    std::unique_ptr<corvane::Button_Frame_Attachment> midHiQAttachment;
    std::unique_ptr<Single_Image_Button> eqEnableButton;
    std::array<std::unique_ptr<juce::Label>, hoverLabelCount> hoverLabels;
    std::array<std::unique_ptr<juce::TextButton>, stepButtonCount> stepButtons;
    std::array<Model_Images, modelCount> modelImages;
    bool imageBufferingDone = false;

  private:
    void showModel(int model);
    void loadModelImages(int model);
    void loadGainStrip(int model, Gain_Band band);
    // The stepped knob a step button turns, and the choice index it stands for.
    std::pair<Knob_Kavo_Simple*, int> stepTarget(size_t button) const;
    bool anyButtonUnderMouse() const;

    Section_Mechanics::Label_Hide_Handshake labelHiding;
};
