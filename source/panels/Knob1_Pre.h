// The preamp section of the channel strip: "Preamp Select" (three models), "LINE MIC", the "Trim" and "Preamp"
// knobs with each model's plate and filmstrips, "Preamp Enable", and a LINE/MIC plate that differs for a stereo and
// a mono main input. Model and LINE/MIC reach the sound only through their parameters; the pictures follow the
// parameters (hidden sliders), whoever changes them. Message thread only.
#pragma once

#include "controls/Image_Buttons.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Value_Label.h"
#include "editor/Image_Sets.h"
#include "panels/Section_Mechanics.h"

#include <array>
#include <memory>
#include <vector>

class Kavo_Plugin_Template;

class Knob1_Pre : public juce::Component,
                  public juce::Slider::Listener,
                  public juce::Button::Listener,
                  public juce::Label::Listener
{
  public:
    static constexpr int modelCount = 3;
    static constexpr int trimFrames = 81;
    static constexpr int preampFrames = 121;

    explicit Knob1_Pre(Kavo_Plugin_Template& processor);
    ~Knob1_Pre() override;

    // The pictures the panel fetches while it is built for the chosen model (read from the parameters), for an
    // opening editor to decode side by side beforehand.
    static std::vector<CorvaneImages::Id> picturesToOpenWith(const Kavo_Plugin_Template& processor);

    // Shows the current model, then places every child for the processor's uiScale.
    void layoutControls();
    // Buffers the static pictures and both knobs; only the first call acts.
    void enableImageBuffering();

    void showModel0() { showModel(0); }
    void showModel1() { showModel(1); }
    void showModel2() { showModel(2); }
    // Toggle states, selector picture, the model's plate and filmstrips and the knob bounds of model 0 .. 2; any
    // other value shows nothing.
    void showModel(int model);

    // The LINE/MIC plate, toggle states and stereo overlay for the current LINE/MIC value and input layout.
    void updateLineMicPlate();
    void updateStereoOverlay();
    // The "Preamp" knob's range -20 .. 80 in steps of 5 while step1OnOff is set, else 0.1.
    void applyStepOption();
    void setPreampSteps(bool fiveDbSteps);

    // Each filmstrip is fetched once, on first need.
    void loadTrimStrip(int model);
    void loadPreampStrip(int model);
    void loadModel0TrimStrip() { loadTrimStrip(0); }
    void loadModel0PreampStrip() { loadPreampStrip(0); }
    void loadModel1TrimStrip() { loadTrimStrip(1); }
    void loadModel1PreampStrip() { loadPreampStrip(1); }
    void loadModel2TrimStrip() { loadTrimStrip(2); }
    void loadModel2PreampStrip() { loadPreampStrip(2); }

    // The preamp model and LINE/MIC as the parameters hold them (the hidden sliders), never the audio thread's copy.
    int currentModel() const;
    bool micSelected() const;
    // Whether the processor's main input is stereo (the first input bus has two channels).
    bool stereoInput() const;

    // For KnobMaster: the knobs with value labels and the sliders whose drag weight it sets.
    std::vector<Knob_Kavo_Mod*> valueLabelKnobs() const;
    std::vector<juce::Slider*> weightedSliders() const;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider*) override {}
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;
    void labelTextChanged(juce::Label*) override {}

    Kavo_Plugin_Template& processor;
    juce::UndoManager* undoManager;
    Main_Image_Set imageSet;
    LabelLookAndFeel labelLookAndFeel;
    const int dragFactorTrim = 300, dragFactorPreamp = 400;
    const float labelFontSize = 12.6f;
    const int labelDelayMs = 1200;
    bool imageBufferingDone = false;

    std::unique_ptr<juce::Label> backgroundLabel;
    std::unique_ptr<juce::ImageComponent> lineMicPlate;
    std::unique_ptr<juce::ImageComponent> stereoOverlay;
    std::unique_ptr<Triple_Image_Button> preampSelectButton;
    std::unique_ptr<Section_Mechanics::Model_Selector> preampSelect;
    std::unique_ptr<Double_Image_Button> lineMicButton;
    std::unique_ptr<Section_Mechanics::Model_Selector> lineMicSelect;
    std::unique_ptr<juce::ImageComponent> trimScale;
    std::unique_ptr<Knob_Kavo_Mod> trimKnob;
    std::unique_ptr<juce::ImageComponent> modelPlate;
    std::unique_ptr<Knob_Kavo_Mod> preampKnob;
    std::unique_ptr<Single_Image_Button> preampEnableButton;
    std::unique_ptr<juce::ImageComponent> panelDecor;
    std::array<std::unique_ptr<juce::Label>, 17> hoverLabels;

    std::array<juce::Image, modelCount> modelPlates, trimStrips, preampStrips;
    juce::Image monoLinePlate, monoMicPlate, stereoMicPlate, columnImage;
    std::array<bool, 2 * modelCount> stripLoaded{}; // trim m0, preamp m0, trim m1, ...

  private:
    bool anyToggleUnderMouse() const;
    bool anyGapUnderMouse() const;
    Section_Mechanics::Label_Hide_Handshake labelHiding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob1_Pre)
};
