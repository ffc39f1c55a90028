// What the editor window needs of the layers it stacks but does not build itself: the output meters, the meter
// overlay, the main content (the preset browser with the section panels and the options menu) and the diagnostic
// overlay.
//
// The window knows these parts only through the small interfaces below. Editor_Parts::standard() (in
// Editor_Parts_Standard.cpp) says which component implements each part in the plug-in; tests hand the window their
// own Editor_Parts to record or replace a part, and the window's code stays as it is.
//
// Everything here runs on the message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Kavo_Plugin_Template;

namespace corvane
{
struct Editor_Scale_State;

// The output meters layer (Meter_Master). Full editor size, between the background and the top image layer.
class Meter_Layer : public juce::Component
{
  public:
    class Overlay;

    // Both meter groups' ranges from the top level in dB: the editor passes the integer part of meterScale.
    virtual void setMeterRanges(int topLevelDb) = 0;
    // The drive-meter strip of the processor's current preamp model (the editor calls it after a model change).
    virtual void loadStripImage() = 0;
    // Meter style 1 (compressor model 0) or 2 (compressor model 1): load that style's pictures ...
    virtual void loadMeterImages(int style) = 0;
    // ... and show them, reset to the current level.
    virtual void applyMeterImages(int style) = 0;
    // The meter style of the compressor model the parameters choose (1 or 2; 0 where the layer cannot tell).
    virtual int chosenStyle() const = 0;
    // Every meter at its design position times the processor's uiScale.
    virtual void layoutMeters() = 0;
    // The meter background goes into image buffering; the editor's start-up timer calls this once.
    virtual void enableImageBuffering() = 0;
    // The overlay whose bars this layer drives from its timer; the editor sets it right after building both.
    virtual void setOverlay(Overlay* overlay) = 0;
};

// The meter overlay (Meter_Over): bar meters drawn above the top image layer.
class Meter_Layer::Overlay : public juce::Component
{
  public:
    virtual void setMeterRanges(int topLevelDb) = 0;
    virtual void layoutMeters() = 0;
};

// The change flags the options menu (Menu_Section) raises after it changed a process-wide option. The editor's
// paintOverChildren serves and clears them in member order; nothing else clears them.
struct Menu_Changes
{
    bool weightChanged = false;
    bool meterChanged = false;
    bool materialChanged = false;
    bool animeChanged = false;
    bool step1Changed = false;
    bool step2Changed = false;
    bool updateSwitchChanged = false;
    bool resetRequest = false;
};

// The options menu (Menu_Section) as the editor sees it; the main content owns it.
class Options_Menu
{
  public:
    virtual ~Options_Menu() = default;
    virtual Menu_Changes& changes() = 0;
    // The menu's slider-weight and meter-scale knobs take a value with asynchronous notification (options reset).
    virtual void setWeightKnobValue(double value) = 0;
    virtual void setMeterKnobValue(double value) = 0;
};

// The master panel (KnobMaster) and what the editor reaches through it: the preamp panel (Knob1_Pre), the compressor
// panel (Knob2_Comp) and the Analog Flavor pop-up (AF_Anime with its For_Anime_Meter).
class Section_Panels
{
  public:
    virtual ~Section_Panels() = default;
    // KnobMaster's visibility, switched together with the editor's own layers under the preset lists.
    virtual void setPanelsVisible(bool visible) = 0;
    // Drag distance of every section knob from sliderWeight.
    virtual void applySliderWeight() = 0;
    // The panels' start-up image buffering; the editor's start-up timer calls this once.
    virtual void enableImageBuffering() = 0;
    // The "Preamp" knob's range -20 .. 80 with interval 5 (fiveDbSteps) or 0.1.
    virtual void setPreampKnobSteps(bool fiveDbSteps) = 0;
    // "Threshold" and "Gain Makeup" steps from step2OnOff (Knob2_Comp::applyStepOption).
    virtual void applyStepOption() = 0;
    // The preamp panel's LINE/MIC plate from the input bus layout and lineMic.
    virtual void updateLineMicPlate() = 0;
    // The Analog Flavor pop-up's meter ranges (For_Anime_Meter::setMeterRanges).
    virtual void setFlavorMeterRanges(int topLevelDb) = 0;
    // The pop-up's button grid and animation targets (AF_Anime::layoutPopup).
    virtual void layoutFlavorPopup() = 0;
};

// The main content (BrowserComponent): the top layer, owner of the section panels, the preset panes and the menu.
class Main_Content : public juce::Component
{
  public:
    // The editor always passes 1 and 0.
    virtual void setLayoutMode(int mode, int second) = 0;
    // Every child laid out at uiScale.
    virtual void layoutContent() = 0;
    // The browser's own timer runs while its preset lists are opening or shown.
    virtual bool isListTimerRunning() const = 0;
    // The lock toggle's and the lock panel's change flags: each call returns the flag and clears it.
    virtual bool takeLockToggleChanged() = 0;
    virtual bool takeLockPanelChanged() = 0;
    // SaveSection's and DeleteSection's applyAnimationOption.
    virtual void applyAnimationOption() = 0;
    virtual Section_Panels& panels() = 0;
    virtual Options_Menu& menu() = 0;
};

// The diagnostic overlay, drawn over everything while the processor's showDebugOverlay is set.
class Diagnostic_Overlay
{
  public:
    virtual ~Diagnostic_Overlay() = default;
    // Called from the editor's paintOverChildren with the editor's graphics context and its scale state.
    virtual void draw(juce::Graphics& g, const juce::Component& editor, const Editor_Scale_State& scale) = 0;
};

// How the editor builds each part. Tests give their own; plug-ins use standard().
struct Editor_Parts
{
    std::function<std::unique_ptr<Meter_Layer>(Kavo_Plugin_Template&)> meterMaster;
    std::function<std::unique_ptr<Meter_Layer::Overlay>(Kavo_Plugin_Template&)> meterOver;
    std::function<std::unique_ptr<Main_Content>(Kavo_Plugin_Template&)> browser;
    std::function<std::unique_ptr<Diagnostic_Overlay>(Kavo_Plugin_Template&)> overlay;

    static Editor_Parts standard();
};
} // namespace corvane
