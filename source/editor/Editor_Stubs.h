// Stand-ins for the editor's parts whose own components do not exist yet: they take every call, draw nothing and let
// the mouse through to whatever lies below. Each is replaced, in Editor_Parts_Standard.cpp, by its real component.
#pragma once

#include "editor/Editor_Parts.h"

namespace corvane
{
class Stub_Main_Content final : public Main_Content, private Options_Menu, private Section_Panels
{
  public:
    Stub_Main_Content();
    void setLayoutMode(int, int) override {}
    void layoutContent() override {}
    bool isListTimerRunning() const override { return false; }
    bool takeLockToggleChanged() override { return false; }
    bool takeLockPanelChanged() override { return false; }
    void applyAnimationOption() override {}
    Section_Panels& panels() override { return *this; }
    Options_Menu& menu() override { return *this; }

  private:
    Menu_Changes& changes() override { return menuChanges; }
    void setWeightKnobValue(double) override {}
    void setMeterKnobValue(double) override {}

    void setPanelsVisible(bool) override {}
    void applySliderWeight() override {}
    void enableImageBuffering() override {}
    void setPreampKnobSteps(bool) override {}
    void applyStepOption() override {}
    void updateLineMicPlate() override {}
    void setFlavorMeterRanges(int) override {}
    void layoutFlavorPopup() override {}

    Menu_Changes menuChanges;
};

class Stub_Diagnostic_Overlay final : public Diagnostic_Overlay
{
  public:
    void draw(juce::Graphics&, const juce::Component&, const Editor_Scale_State&) override {}
};
} // namespace corvane
