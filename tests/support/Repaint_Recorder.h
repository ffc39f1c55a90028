// A stand-in for a component's buffer that buffers nothing and collects the areas repainted under the component it is
// set on (a repaint anywhere below travels up to it). Installing it repaints the whole component once: clear `areas`
// after setting it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvane_test
{
struct Repaint_Recorder : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    std::vector<juce::Rectangle<int>> each; // every repaint as asked, in order
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate({0, 0, 1 << 16, 1 << 16}); }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        each.push_back(area);
        return true;
    }
    void releaseResources() override {}
};
} // namespace corvane_test
