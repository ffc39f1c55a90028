// The preset-load lock panel: seven picture toggles, one per lockable parameter. A set lock keeps that parameter's
// value when a preset loads; the processor's presetLoadLocks hold the truth, the pictures follow them.
//
// Message thread only.
#pragma once

#include "controls/Image_Buttons.h"
#include "editor/Image_Sets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Kavo_Plugin_Template;

class Browser_Lock : public juce::Component, public juce::Button::Listener
{
  public:
    static constexpr int lockRowCount = 7;

    explicit Browser_Lock(Kavo_Plugin_Template& processor);
    ~Browser_Lock() override;

    // Adds the seven toggles as visible children, in lock order.
    void addButtons();
    void removeButtons();
    // Pictures from the processor's locks, this panel as listener of each inner toggle, and the rows' bounds at
    // the processor's uiScale: x 18, y 61 + 28 i, (off picture + (16, 2)) x half the scale, truncated.
    void layoutButtons();

    void paint(juce::Graphics&) override {}
    void resized() override {}
    void buttonClicked(juce::Button* button) override;

    // Toggle of lock row i (0 to 6), i.e. lockButton1 ... lockButton7.
    On_Off_Push_Image_Button& lockButton(int row) const;

    // Design bounds of row i at scale s (what layoutButtons gives it).
    static juce::Rectangle<int> rowBounds(int row, float scale, int offPictureWidth, int offPictureHeight);

    std::unique_ptr<On_Off_Push_Image_Button> lockButton1, lockButton2, lockButton3, lockButton4, lockButton5,
        lockButton6, lockButton7;
    // A lock was toggled since the editor last looked; the editor clears it after marking the options for saving.
    bool changed = false;
    Kavo_Plugin_Template& processor;
    Browser_Image_Set images;

  private:
    std::array<On_Off_Push_Image_Button*, lockRowCount> rows() const;
    void showLockPicture(int row);
};
