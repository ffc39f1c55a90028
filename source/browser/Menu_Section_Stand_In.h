// A stand-in for the options menu until its own component is merged: it opens and closes at once and changes no
// option. Message thread only.
#pragma once

#include "editor/Editor_Parts.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Kavo_Plugin_Template;

class Menu_Section : public juce::Component, public juce::Timer, public corvane::Options_Menu
{
  public:
    explicit Menu_Section(Kavo_Plugin_Template&) { setInterceptsMouseClicks(false, false); }

    corvane::Menu_Changes& changes() override { return menuChanges; }
    void setWeightKnobValue(double) override {}
    void setMeterKnobValue(double) override {}

    void setLayoutMode(int mode) { verticalOffset = mode == 1 ? 82 : 0; }
    void layoutMenu() {}
    void bufferImages() {}
    void animateShowState()
    {
        setVisible(openFlag);
        if (!openFlag)
            closedFlag = true;
    }
    void timerCallback() override {}

    bool openFlag = false;
    bool closedFlag = false;
    int verticalOffset = 0;
    corvane::Menu_Changes menuChanges;
};
