// One section panel alone in a test window on the Xvfb screen, over its own processor, at a chosen editor scale. The
// panel lies at the window's origin, so a child's bounds read the same in the panel and in the window.
#pragma once

#include "controls/Control_Test_Window.h"
#include "support/Test_Helpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace corvane_test
{
// Where a rectangle is expected, for naming a failing row.
struct Expected_Bounds
{
    const char* what;
    juce::Rectangle<int> atScale1;
    juce::Rectangle<int> atScale125;
};

template <typename Panel> struct Panel_Fixture
{
    explicit Panel_Fixture(float scale = 1.0f)
        : processor(makeProcessor()),
          window((int)std::trunc(365.0 * (double)scale) + 20, (int)std::trunc(702.0 * (double)scale) + 20)
    {
        processor->uiScale = scale;
        panel = std::make_unique<Panel>(*processor);
        window.window().addAndMakeVisible(*panel);
        panel->setBounds(0, 0, (int)std::trunc(365.0 * (double)scale), (int)std::trunc(702.0 * (double)scale));
        Control_Test_Window::pump(std::chrono::milliseconds(30));
    }

    ~Panel_Fixture() { panel.reset(); }

    juce::RangedAudioParameter& param(const char* id) { return parameter(*processor, id); }

    // A parameter change as a host's automation or a preset makes it, on the message thread.
    void setFromOutside(const char* id, float plainValue)
    {
        auto& p = param(id);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
    }

    // Clicks the centre of a child (of any depth) of the panel.
    void click(const juce::Component& c) { window.click(window.centreOf(c)); }

    // Runs the message loop until the parameter reads `text`; asynchronous slider notifications land there.
    bool waitForText(const char* id, const juce::String& text)
    {
        return runMessagesUntil([&] { return param(id).getCurrentValueAsText() == text; }, std::chrono::seconds(5));
    }

    int undoSteps() const { return processor->undoManager.getUndoDescriptions().size(); }

    // The parameter tree records a change in the undo manager when its timer copies the values into the state, a
    // little after the parameter itself changed.
    bool waitForUndoSteps(int steps)
    {
        return runMessagesUntil([&] { return undoSteps() == steps; }, std::chrono::seconds(5));
    }

    // One paint of the panel and its children, as a repaint of the window does.
    juce::Image paint() { return panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f); }

    // The panel as the screen shows it, written to the build tree's snapshot folder.
    juce::Image snapshot(const juce::String& fileName)
    {
        const auto image = paint();
        const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
        folder.createDirectory();
        auto file = folder.getChildFile(fileName);
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }

    std::unique_ptr<Kavo_Plugin_Template> processor;
    Control_Test_Window window;
    std::unique_ptr<Panel> panel;
};

// The share of pixels that differ between two pictures of one size (1 when the sizes differ).
inline double differingShare(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getWidth() == 0)
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++differing;
    return (double)differing / (double)(a.getWidth() * a.getHeight());
}
} // namespace corvane_test
