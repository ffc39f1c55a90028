// Stand-ins for the editor's parts whose own components do not exist yet: they take every call, draw nothing and let
// the mouse through to whatever lies below. Each is replaced, in Editor_Parts_Standard.cpp, by its real component.
#pragma once

#include "editor/Editor_Parts.h"

#include <memory>

class KnobMaster;

namespace corvane
{
// Until the preset browser exists, the main content is the channel strip alone: a real KnobMaster over the whole
// design area, with the preset bar's buttons doing nothing yet.
class Stub_Main_Content final : public Main_Content, private Options_Menu
{
  public:
    explicit Stub_Main_Content(Kavo_Plugin_Template& processor);
    ~Stub_Main_Content() override;
    void setLayoutMode(int, int) override {}
    void layoutContent() override;
    bool isListTimerRunning() const override { return false; }
    bool takeLockToggleChanged() override { return false; }
    bool takeLockPanelChanged() override { return false; }
    void applyAnimationOption() override {}
    Section_Panels& panels() override;
    Options_Menu& menu() override { return *this; }

  private:
    Menu_Changes& changes() override { return menuChanges; }
    void setWeightKnobValue(double) override {}
    void setMeterKnobValue(double) override {}

    Menu_Changes menuChanges;
    std::unique_ptr<KnobMaster> knobMaster;
};

class Stub_Diagnostic_Overlay final : public Diagnostic_Overlay
{
  public:
    void draw(juce::Graphics&, const juce::Component&, const Editor_Scale_State&) override {}
};
} // namespace corvane
