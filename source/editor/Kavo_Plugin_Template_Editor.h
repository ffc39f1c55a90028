// The plug-in's editor window. It draws nothing itself: it stacks five full-size layers (background, output meters,
// top image layer, meter overlay, main content), chooses and keeps the window's scale from the display, serves the
// processor's request flags in paint, and in paintOverChildren starts the update check, checks the display scale,
// applies the options menu's changes and writes the options file.
//
// Message thread only. The files: Kavo_Plugin_Template_Editor.cpp (construction, paint, lifetime),
// _Scaling.cpp (scale and size classes), _Options.cpp (menu changes and the options file).
#pragma once

#include "editor/Background_Layers.h"
#include "editor/Editor_Parts.h"
#include "editor/Editor_Scaling.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Kavo_Plugin_Template;

// The editor's look: LookAndFeel_V4 with a corner resizer that works but is never drawn.
class ResizeLookAndFeel : public juce::LookAndFeel_V4
{
  public:
    void drawCornerResizer(juce::Graphics&, int, int, bool, bool) override {}
};

class Kavo_Plugin_Template_Editor : public juce::AudioProcessorEditor, private juce::Timer
{
  public:
    explicit Kavo_Plugin_Template_Editor(Kavo_Plugin_Template& processor);
    // With the parts given (tests); the plug-in uses corvane::Editor_Parts::standard().
    Kavo_Plugin_Template_Editor(Kavo_Plugin_Template& processor, corvane::Editor_Parts parts);
    ~Kavo_Plugin_Template_Editor() override;

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // Read access for tests and the diagnostic overlay.
    const corvane::Editor_Scale_State& scaleState() const { return scale; }
    bool isOptionsDirty() const { return optionsDirty; }
    UI_BG_and_Panel& backgroundLayer() { return *background; }
    corvane::Main_Content& mainContent() { return *browser; }
    corvane::Meter_Layer& meterLayer() { return *meterMaster; }
    corvane::Meter_Layer::Overlay& meterOverlay() { return *meterOver; }

  private:
    void timerCallback() override;
    void finishSetUp();

    // Kavo_Plugin_Template_Editor_Scaling.cpp
    juce::Rectangle<int> displayUserArea() const;
    void computeResizeScaleFromDisplay();
    void updateSizeClass();
    void trackResize();
    void checkDisplayScale(juce::Graphics& g);
    void applyUiScale();
    void layoutChildren();
    void applySizeClassLimits();

    // Kavo_Plugin_Template_Editor_Options.cpp
    void applyMenuChanges();
    void saveOptions();
    void setMeterRangesEverywhere(int topLevelDb);

    void startUpdateCheckIfDue();

    Kavo_Plugin_Template& processor;
    ResizeLookAndFeel resizeLookAndFeel;
    std::unique_ptr<corvane::Main_Content> browser;
    bool optionsDirty = false;
    bool scaleResetDone = false;
    corvane::Editor_Scale_State scale;
    std::unique_ptr<UI_BG_and_Panel> background;
    std::unique_ptr<UI_TopGround> topLayer;
    std::unique_ptr<corvane::Meter_Layer> meterMaster;
    std::unique_ptr<corvane::Meter_Layer::Overlay> meterOver;
    std::unique_ptr<corvane::Diagnostic_Overlay> diagnosticOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Kavo_Plugin_Template_Editor)
};
