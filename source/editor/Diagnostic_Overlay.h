// The editor's diagnostic overlay: framework version and build time, the displays, the size class and resize limits,
// host and plug-in format, drawing rate, bus layouts, latency and the twelve spare diagnostic values, in red over the
// editor's top-left corner. Drawn by the editor's paintOverChildren while the processor's showDebugOverlay is set;
// while shown it keeps its own area repainting so the rate figures stay live. Message thread only.
#pragma once

#include "editor/Editor_Parts.h"

#include <array>
#include <vector>

class Kavo_Plugin_Template;

namespace corvane
{
// One line of the overlay: its text, its box in design units (drawn at (int)(value x uiScale)), its justification and
// its font height in design units.
struct Overlay_Line
{
    juce::String text;
    juce::Rectangle<int> designBox;
    juce::Justification justification;
    float fontHeight;
};

class Editor_Diagnostic_Overlay final : public Diagnostic_Overlay
{
  public:
    explicit Editor_Diagnostic_Overlay(Kavo_Plugin_Template& processor);

    void draw(juce::Graphics& g, const juce::Component& editor, const Editor_Scale_State& scale) override;

    // Advances the drawing-rate figures to time `nowMs` (the first reading) and `laterMs` (the second).
    void measureFrame(double nowMs, double laterMs);
    // The lines for the editor's current state; `physicalPixelScale` is the drawing context's.
    std::vector<Overlay_Line> lines(const juce::Component& editor, const Editor_Scale_State& scale,
                                    float physicalPixelScale) const;

    static constexpr int Frame_Ring = 30;
    // The area kept repainting and outlined, in design units.
    static constexpr int Area_Width = 205, Area_Height = 700;

    double lastOverlayTime = 0.0;
    double smoothedFrameRate = 0.0;
    std::array<double, Frame_Ring> frameIntervals{};
    int frameIntervalIndex = 0;
    double lastFrameTime;
    double averageFrameRate = 0.0;

  private:
    Kavo_Plugin_Template& processor;
};

// The name the overlay shows for a processor's cpuKind, hostKind and pluginFormatCode.
juce::String overlayCpuName(int cpuKind);
juce::String overlayHostName(int hostKind);
juce::String overlayFormatName(int pluginFormatCode);
} // namespace corvane
