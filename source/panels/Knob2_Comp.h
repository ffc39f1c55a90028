// The compressor section: the "Comp Select" model selector (two models), the "Threshold", "Gain Makeup" and "Comp Mix"
// knobs with value labels, the stepped "Ratio" and "Recovery" knobs with a transparent step button over each printed
// mark, "Nuance Slam", "Comp Enable", and the frame around the editor's gain-reduction meter with its wear overlay.
//
// The model shown is the hidden selector slider's, which follows "Comp Select" on the message thread whoever changes
// it (click, undo, preset, automation, restore), so the pictures follow at once whether or not audio runs. The panel
// changes the sound only through parameters; what it asks of the editor (meter pictures and layout per model) it asks
// through the processor's request flags, which the editor's paint serves with its meter layer. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Buttons.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Stepped_Knobs.h"
#include "controls/Value_Label.h"
#include "editor/Aged_Overlay.h"
#include "editor/Image_Sets.h"
#include "panels/Section_Mechanics.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class Kavo_Plugin_Template;

class Knob2_Comp : public juce::Component,
                   public juce::Slider::Listener,
                   public juce::Button::Listener,
                   public juce::Label::Listener
{
  public:
    static constexpr int modelCount = 2;
    static constexpr int hoverLabelCount = 14;
    static constexpr int stepButtonCount = 10;
    static constexpr int dragFactor = 300;

    explicit Knob2_Comp(Kavo_Plugin_Template& processor);
    ~Knob2_Comp() override;

    // The pictures the panel fetches while it is built for the chosen model (read from the parameters), for an
    // opening editor to decode side by side beforehand.
    static std::vector<CorvaneImages::Id> picturesToOpenWith(const Kavo_Plugin_Template& processor);

    // Every child at the processor's uiScale, the current model first.
    void layoutControls();
    // Plates and knobs into image buffers; only the first call acts.
    void enableImageBuffering();
    // "Threshold" and "Gain Makeup" in steps of 2 dB with step2OnOff, of 0.1 dB without.
    void applyStepOption();

    void showModel0() { showModel(0); }
    void showModel1() { showModel(1); }
    // The "Comp Select" index the hidden slider holds.
    int currentModel() const;

    // Model picture groups and the filmstrips fetched ahead of need; each does nothing once its picture is there.
    void loadModel0Images() { loadModelImages(0); }
    void loadModel1Images() { loadModelImages(1); }
    void loadModel0ThresholdStrip() { loadThresholdStrip(0); }
    void loadModel1ThresholdStrip() { loadThresholdStrip(1); }
    void loadModel0MixStrip() { loadMixStrip(0); }
    void loadModel1MixStrip() { loadMixStrip(1); }
    void loadModel0MakeupStrip() { loadMakeupStrip(0); }
    void loadModel1MakeupStrip() { loadMakeupStrip(1); }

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

    // One compressor model's pictures, fetched on first need and kept until the panel goes.
    struct Model_Images
    {
        juce::Image panelImage, meterFrameImage, meterAgeingImage;
        juce::Image thresholdPlateImage, thresholdStrip, ratioPlateImage, ratioStrip, recoveryPlateImage, recoveryStrip;
        juce::Image makeupPlateImage, makeupStrip, mixPlateImage, mixStrip;
        juce::Image slamPlateImage, slamOnImage, slamOffImage, slamPressedImage;
        bool modelImagesFetched = false;
        bool thresholdStripFetched = false, makeupStripFetched = false, mixStripFetched = false;
    };

    Kavo_Plugin_Template& processor;
    juce::UndoManager* undoManager;
    Main_Image_Set imageSet;
    LabelLookAndFeel labelLookAndFeel;

    std::unique_ptr<juce::Label> backgroundLabel;
    std::unique_ptr<Double_Image_Button> compSelectButton;
    std::unique_ptr<Section_Mechanics::Model_Selector> compSelector;
    std::unique_ptr<juce::ImageComponent> thresholdPlate, ratioPlate, recoveryPlate, makeupPlate, mixPlate, slamPlate;
    std::unique_ptr<Knob_Kavo_Mod> thresholdKnob;
    std::unique_ptr<Knob_Kavo_Simple> ratioKnob, recoveryKnob;
    std::unique_ptr<Knob_Kavo_Mod> makeupKnob, mixKnob;
    std::unique_ptr<On_Off_Push_Image_Button> slamButton;
    std::unique_ptr<corvane::Button_Frame_Attachment> slamAttachment;
    std::unique_ptr<Single_Image_Button> compEnableButton;
    std::unique_ptr<juce::ImageComponent> meterFrame, modelPlate;
    std::unique_ptr<Aged_Overlay> meterAgeingOverlay;
    std::array<std::unique_ptr<juce::Label>, hoverLabelCount> hoverLabels;
    std::array<std::unique_ptr<juce::TextButton>, stepButtonCount> stepButtons;
    std::array<Model_Images, modelCount> modelImages;
    bool imageBufferingDone = false;

  private:
    void showModel(int model);
    void loadModelImages(int model);
    void loadThresholdStrip(int model);
    void loadMixStrip(int model);
    void loadMakeupStrip(int model);
    // The wear overlay's alpha from "Condition" itself: the audio thread's copy lags while no audio runs.
    bool anyButtonUnderMouse() const;

    Section_Mechanics::Label_Hide_Handshake labelHiding;
};
