// Helpers of the editor tests: an editor whose parts record every call the window makes into them, and an editor
// opened on the message loop the way a host opens it.
#pragma once

#include "editor/Kavo_Plugin_Template_Editor.h"
#include "processor/Options.h"
#include "support/Test_Helpers.h"
#include "update/Latest_Version_Checker.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace corvane_test
{
// Calls into the editor's parts, in the order they arrived ("master.setMeterRanges -2").
struct Call_Log
{
    std::vector<std::string> calls;
    void add(const juce::String& call) { calls.push_back(call.toStdString()); }
    void clear() { calls.clear(); }
};

class Recording_Meter_Layer final : public corvane::Meter_Layer
{
  public:
    explicit Recording_Meter_Layer(Call_Log& l) : log(l) {}
    void setMeterRanges(int top) override { log.add("master.setMeterRanges " + juce::String(top)); }
    void loadStripImage() override { log.add("master.loadStripImage"); }
    void loadMeterImages(int style) override { log.add("master.loadMeterImages " + juce::String(style)); }
    void applyMeterImages(int style) override { log.add("master.applyMeterImages " + juce::String(style)); }
    int chosenStyle() const override { return 0; }
    void layoutMeters() override { log.add("master.layoutMeters"); }
    void enableImageBuffering() override { log.add("master.enableImageBuffering"); }
    void setOverlay(Overlay* o) override
    {
        overlay = o;
        log.add("master.setOverlay");
    }
    Overlay* overlay = nullptr;

  private:
    Call_Log& log;
};

class Recording_Meter_Overlay final : public corvane::Meter_Layer::Overlay
{
  public:
    explicit Recording_Meter_Overlay(Call_Log& l) : log(l) {}
    void setMeterRanges(int top) override { log.add("over.setMeterRanges " + juce::String(top)); }
    void layoutMeters() override { log.add("over.layoutMeters"); }

  private:
    Call_Log& log;
};

class Recording_Main_Content final : public corvane::Main_Content,
                                     private corvane::Options_Menu,
                                     private corvane::Section_Panels
{
  public:
    explicit Recording_Main_Content(Call_Log& l) : log(l) { setInterceptsMouseClicks(false, false); }
    void setLayoutMode(int mode, int second) override
    {
        log.add("browser.setLayoutMode " + juce::String(mode) + " " + juce::String(second));
    }
    void layoutContent() override { log.add("browser.layoutContent"); }
    bool isListTimerRunning() const override { return listTimerRunning; }
    bool takeLockToggleChanged() override { return std::exchange(lockToggleChanged, false); }
    bool takeLockPanelChanged() override { return std::exchange(lockPanelChanged, false); }
    void applyAnimationOption() override { log.add("browser.applyAnimationOption"); }
    corvane::Section_Panels& panels() override { return *this; }
    corvane::Options_Menu& menu() override { return *this; }

    corvane::Menu_Changes& changes() override { return menuChanges; }
    void setWeightKnobValue(double v) override { log.add("menu.weightKnob " + juce::String(v)); }
    void setMeterKnobValue(double v) override { log.add("menu.meterKnob " + juce::String(v)); }

    void setPanelsVisible(bool visible) override
    {
        panelsVisible = visible;
        log.add(juce::String("panels.setVisible ") + (visible ? "1" : "0"));
    }
    void applySliderWeight() override { log.add("panels.applySliderWeight"); }
    void enableImageBuffering() override { log.add("panels.enableImageBuffering"); }
    void setPreampKnobSteps(bool five) override
    {
        log.add(juce::String("panels.setPreampKnobSteps ") + (five ? "5" : "0.1"));
    }
    void applyStepOption() override { log.add("panels.applyStepOption"); }
    void updateLineMicPlate() override { log.add("panels.updateLineMicPlate"); }
    void setFlavorMeterRanges(int top) override { log.add("flavor.setMeterRanges " + juce::String(top)); }
    void layoutFlavorPopup() override { log.add("flavor.layoutPopup"); }

    corvane::Menu_Changes menuChanges;
    bool listTimerRunning = false;
    bool lockToggleChanged = false, lockPanelChanged = false;
    bool panelsVisible = true;

  private:
    Call_Log& log;
};

struct Recorded_Parts
{
    Call_Log log;
    Recording_Meter_Layer* meterMaster = nullptr;
    Recording_Meter_Overlay* meterOver = nullptr;
    Recording_Main_Content* browser = nullptr;

    corvane::Editor_Parts parts()
    {
        corvane::Editor_Parts p = corvane::Editor_Parts::standard();
        p.meterMaster = [this](Kavo_Plugin_Template&)
        {
            auto m = std::make_unique<Recording_Meter_Layer>(log);
            meterMaster = m.get();
            return std::unique_ptr<corvane::Meter_Layer>(std::move(m));
        };
        p.meterOver = [this](Kavo_Plugin_Template&)
        {
            auto m = std::make_unique<Recording_Meter_Overlay>(log);
            meterOver = m.get();
            return std::unique_ptr<corvane::Meter_Layer::Overlay>(std::move(m));
        };
        p.browser = [this](Kavo_Plugin_Template&)
        {
            auto b = std::make_unique<Recording_Main_Content>(log);
            browser = b.get();
            return std::unique_ptr<corvane::Main_Content>(std::move(b));
        };
        return p;
    }

    // The calls logged that start with the prefix, in order.
    std::vector<std::string> callsStartingWith(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> found;
        for (const auto& c : log.calls)
            for (const auto& p : prefixes)
                if (c.rfind(p, 0) == 0)
                {
                    found.push_back(c);
                    break;
                }
        return found;
    }
};

// Tests that open the window at its design size skip on a smaller screen rather than test a squeezed layout; the
// caller returns when the test is skipped or failed.
inline void skipUnlessScreenHoldsDesignSize()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    if (display->userArea.getWidth() < 1456 || display->userArea.getHeight() < 832)
        GTEST_SKIP() << "needs a screen of at least 1456 x 832";
}

// The process-wide options at their initial values, the update check off (no test contacts the network) and no
// options folder.
inline void resetOptionsWorld()
{
    corvane::optionsFolder().deleteRecursively();
    corvane::sliderWeight = 1.0;
    corvane::meterScale = 0.0f;
    corvane::materialClick = false;
    corvane::animeOnOff = false;
    corvane::step1OnOff = false;
    corvane::step2OnOff = false;
    corvane::updateCheckOnOff = false;
    corvane::updateCheckPending = true;
    corvane::updateResultPending = true;
    corvane::updateAvailable = false;
    corvane::publishUpdateResult({});
}

// One processor with one editor, built in the test's thread (the message thread).
struct Editor_Fixture
{
    std::unique_ptr<Kavo_Plugin_Template> processor;
    std::unique_ptr<Kavo_Plugin_Template_Editor> editor;
    Recorded_Parts recorded;

    explicit Editor_Fixture(juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
        : processor(makeProcessor(type))
    {
    }

    ~Editor_Fixture() { close(); }

    Kavo_Plugin_Template_Editor& open(bool recordParts = true)
    {
        editor = std::make_unique<Kavo_Plugin_Template_Editor>(
            *processor, recordParts ? recorded.parts() : corvane::Editor_Parts::standard());
        // The options file may have switched the update check on; it must be off before the first paint.
        corvane::updateCheckOnOff = false;
        return *editor;
    }

    void close()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    // Opened with the standard parts in a window of its own on the desktop, as a host shows it.
    Kavo_Plugin_Template_Editor& openOnDesktop()
    {
        open(false);
        editor->addToDesktop(0);
        editor->setVisible(true);
        return *editor;
    }

    // Runs the message loop until the editor's 5 ms start-up timer has fired.
    bool waitForTimer()
    {
        return runMessagesUntil([this] { return editor->scaleState().timerFired; });
    }

    // One full paint of the editor and its layers (paint, children, paintOverChildren), as a host's repaint does.
    juce::Image paint() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    // Opened, timer fired, painted once: what a user sees a moment after opening.
    Kavo_Plugin_Template_Editor& openAndSettle(bool recordParts = true)
    {
        open(recordParts);
        waitForTimer();
        paint();
        return *editor;
    }
};

inline juce::var readOptionsFile()
{
    return juce::JSON::parse(corvane::optionsFile().loadFileAsString());
}
} // namespace corvane_test
