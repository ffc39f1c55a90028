// Helpers of the main-content tests: a processor with its browser in a desktop window at a chosen scale, the
// browser's service run the way a host's repaint runs it, and clicks synthesised through the window's peer, so that
// hover, press and release reach every mouse listener as a real pointer's would.
#pragma once

#include "browser/BrowserComponent.h"
#include "browser/PatchBrowser.h"
#include "panels/KnobMaster.h"
#include "presets/Content_Installer.h"
#include "processor/Kavo_Plugin_Template.h"
#include "support/Test_Helpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace corvane_test
{
class Browser_Host
{
  public:
    explicit Browser_Host(float scale = 1.0f) : processor(makeProcessor())
    {
        processor->uiScale = scale;
        processor->defaultUiScale = 1.0f;
        // As the editor leaves it once its size has settled after opening.
        processor->scaleSettled = true;
        window.setOpaque(true);
        window.setSize(static_cast<int>(1456 * scale), static_cast<int>(832 * scale));
        browser = std::make_unique<BrowserComponent>(*processor);
        browser->setLayoutMode(1, 0);
        window.addAndMakeVisible(*browser);
        browser->setBounds(window.getLocalBounds());
        browser->layoutContent();
        window.addToDesktop(0);
        window.setVisible(true);
    }

    ~Browser_Host()
    {
        browser.reset();
        window.removeFromDesktop();
    }

    // What a host's repaint does for the browser: one paint of it and its children, then the message loop runs the
    // service that the paint asked for. Twice, because the service's own changes (a row taken, then its name) show
    // on the next pass.
    void settle(int passes = 2)
    {
        for (int i = 0; i < passes; ++i)
        {
            snapshot();
            browser->serviceNow();
        }
    }

    juce::Image snapshot() { return window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f); }

    // A pointer move onto the centre of `target` (or onto `at`, in target's coordinates), press and release.
    void click(juce::Component& target) { click(target, target.getLocalBounds().getCentre()); }
    void click(juce::Component& target, juce::Point<int> at)
    {
        const auto p = window.getLocalPoint(&target, at).toFloat();
        send(p, {});
        send(p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        send(p, {});
    }
    void press(juce::Component& target)
    {
        const auto p = window.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        send(p, {});
        send(p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    }
    void release(juce::Component& target)
    {
        const auto p = window.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        send(p, {});
    }
    void hover(juce::Component& target)
    {
        send(window.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat(), {});
    }

    // A click on a preset row of a list (which must be showing).
    void clickRow(PatchBrowser& list, int row)
    {
        list.patchList->scrollToEnsureRowIsOnscreen(row);
        if (row < 0 || row >= list.patchModel->getNumRows() || !list.isShowing())
            throw std::runtime_error(("row " + juce::String(row) + " of " +
                                      juce::String(list.patchModel->getNumRows()) + " cannot be clicked")
                                         .toStdString());
        click(*list.patchList, list.patchList->getRowPosition(row, true).getCentre());
    }

    // The browse button (the preset name), then the message loop until the fade-in has ended.
    void openBrowser()
    {
        click(*browser->browseButton);
        runMessagesUntil([this] { return !browser->listAnimator.isAnimating(); });
        settle();
    }

    juce::var property(const juce::Identifier& id) const { return processor->valueTreeState.state[id]; }

    std::unique_ptr<Kavo_Plugin_Template> processor;
    juce::Component window;
    std::unique_ptr<BrowserComponent> browser;

  private:
    void send(juce::Point<float> position, juce::ModifierKeys modifiers)
    {
        // Spaced in time so that consecutive clicks never count as a double click unless a test asks for one.
        eventTime += 1000;
        auto* peer = window.getPeer();
        if (peer == nullptr)
            throw std::runtime_error("window not on the desktop");
        // The screen's pointer goes there too: the desktop polls it and would otherwise send its own moves from
        // wherever it was left (hovering a list away, say).
        juce::Desktop::setMousePosition(window.localPointToGlobal(position).roundToInt());
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               eventTime);
    }

    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
} // namespace corvane_test
