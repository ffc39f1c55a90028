// One section panel alone in a test window on the Xvfb screen, over its own processor, at a chosen editor scale. The
// panel lies at the window's origin, so a child's bounds read the same in the panel and in the window.
#pragma once

#include "controls/Control_Test_Window.h"
#include "support/Chain_Helpers.h"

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
        return runMessagesUntil([&] { return param(id).getCurrentValueAsText() == text; });
    }

    int undoSteps() const { return processor->undoManager.getUndoDescriptions().size(); }

    // The parameter tree records a change in the undo manager when its timer copies the values into the state, a
    // little after the parameter itself changed.
    bool waitForUndoSteps(int steps)
    {
        return runMessagesUntil([&] { return undoSteps() == steps; });
    }

    // One paint of the panel and its children, as a repaint of the window does.
    juce::Image paint() { return panel->createComponentSnapshot(panel->getLocalBounds(), true, 1.0f); }

    std::unique_ptr<Kavo_Plugin_Template> processor;
    Control_Test_Window window;
    std::unique_ptr<Panel> panel;
};

// Prepares a processor as a host does before the editor changes anything, with its random draws fixed.
inline void prepareForListening(Kavo_Plugin_Template& processor)
{
    processor.seedRandomSources(7);
    prepare(processor, 48000.0, 256);
}

// A programme of tone bursts over a little noise, the same on every call.
inline std::vector<std::vector<double>> listeningProgramme()
{
    std::vector<std::vector<double>> input(2, std::vector<double>(12000));
    juce::Random random(3);
    for (size_t i = 0; i < input[0].size(); ++i)
    {
        const double tone = 0.4 * std::sin(0.031 * (double)i) * (i % 3000 < 1500 ? 1.0 : 0.1);
        input[0][i] = tone + 0.05 * (random.nextDouble() - 0.5);
        input[1][i] = 0.8 * tone + 0.05 * (random.nextDouble() - 0.5);
    }
    return input;
}

// What a fresh instance restored from `processor`'s state plays of the programme.
inline std::vector<std::vector<double>> restoredInstanceOutput(Kavo_Plugin_Template& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    auto fresh = makeProcessor();
    fresh->setStateInformation(state.getData(), (int)state.getSize());
    fresh->takeUpHandedOverState();
    prepareForListening(*fresh);
    return run(*fresh, listeningProgramme(), 256);
}

// The largest difference between two outputs from sample `from` on.
inline double largestDifference(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b,
                                size_t from = 0)
{
    double largest = 0.0;
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = from; i < a[ch].size(); ++i)
            largest = std::max(largest, std::abs(a[ch][i] - b[ch][i]));
    return largest;
}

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
