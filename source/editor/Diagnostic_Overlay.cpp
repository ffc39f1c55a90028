/*
 * Builds and draws a red text overlay of build, display, host, bus, scaling and processor debug
 * figures over the editor. lines() lays out each figure as text in a box given in unscaled design
 * units. draw() times the frame through measureFrame, scales every box and font height by the
 * processor's uiScale, and draws them. It then asks for its own area to be repainted again, so the
 * frame-rate figures keep updating. The helpers above format rectangles, buses and numeric codes
 * for those lines.
 */
#include "editor/Diagnostic_Overlay.h"

#include "editor/Editor_Scaling.h"
#include "processor/Kavo_Plugin_Template.h"

namespace corvane
{
namespace
{
juce::String areaText(juce::Rectangle<int> area)
{
    // Writes x, y, width and height separated by single spaces, for example "0 0 1920 1080".
    return juce::String(area.getX()) + " " + juce::String(area.getY()) + " " + juce::String(area.getWidth()) + " " +
           juce::String(area.getHeight());
}

juce::String busDescription(const juce::AudioProcessor::Bus* bus)
{
    // A missing bus is described as the disabled channel set instead of being dereferenced.
    return (bus != nullptr ? bus->getCurrentLayout() : juce::AudioChannelSet::disabled()).getDescription();
}

int busChannels(const juce::AudioProcessor::Bus* bus)
{
    return bus != nullptr ? bus->getNumberOfChannels() : 0;
}

juce::Rectangle<int> scaled(juce::Rectangle<int> box, float s)
{
    // Each coordinate is scaled and truncated toward zero on its own, so at s = 1.5 the box {69,
    // 100, 120, 30} becomes {103, 150, 180, 45}.
    return {(int)((float)box.getX() * s), (int)((float)box.getY() * s), (int)((float)box.getWidth() * s),
            (int)((float)box.getHeight() * s)};
}
} // namespace

juce::String overlayCpuName(int cpuKind)
{
    // Any code outside 0..2 reads as "Windows".
    switch (cpuKind)
    {
    case 0:
        return "Intel";
    case 1:
        return "Apple Silicon(Rosetta)";
    case 2:
        return "Apple Silicon(Native)";
    default:
        return "Windows";
    }
}

juce::String overlayHostName(int hostKind)
{
    // Code 0 and any code outside 1..5 read as "Other".
    switch (hostKind)
    {
    case 1:
        return "Logic";
    case 2:
        return "Protools";
    case 3:
        return "Live";
    case 4:
        return "S1";
    case 5:
        return "Cubase / Nuendo";
    default:
        return "Other";
    }
}

juce::String overlayFormatName(int pluginFormatCode)
{
    // Code 0 and any code outside 1..4 read as "None".
    switch (pluginFormatCode)
    {
    case 1:
        return "AAX";
    case 2:
        return "VST2";
    case 3:
        return "VST3";
    case 4:
        return "AU";
    default:
        return "None";
    }
}

// lastFrameTime starts at construction, so the first ring slot measures from when the overlay was
// made.
Editor_Diagnostic_Overlay::Editor_Diagnostic_Overlay(Kavo_Plugin_Template& p)
    : lastFrameTime(juce::Time::getMillisecondCounterHiRes()), processor(p)
{
}

void Editor_Diagnostic_Overlay::measureFrame(double nowMs, double laterMs)
{
    // Each call moves the smoothed rate 8% of the way toward the instant rate. From 50 with a
    // 16.67 ms interval (60 per second), it becomes 50.8. A zero or negative interval counts as
    // rate 0 rather than dividing by zero.
    const double interval = nowMs - lastOverlayTime;
    lastOverlayTime = nowMs;
    const double instantRate = interval > 0.0 ? 1000.0 / interval : 0.0;
    smoothedFrameRate += (instantRate - smoothedFrameRate) * 0.08;

    // A slot spans from the previous call's nowMs to this call's laterMs. draw passes two
    // back-to-back clock reads, so the slot includes the short gap between them. The index wraps
    // at Frame_Ring, overwriting the oldest slot.
    frameIntervals[(size_t)frameIntervalIndex] = laterMs - lastFrameTime;
    lastFrameTime = nowMs;
    frameIntervalIndex = (frameIntervalIndex + 1) % Frame_Ring;

    double sum = 0.0;
    for (const auto v : frameIntervals)
        sum += v;
    const double mean = sum / Frame_Ring;
    // Averaged over every slot of the ring, so this figure reacts more slowly than the smoothed
    // rate; a zero mean gives 0.
    averageFrameRate = mean > 0.0 ? 1000.0 / mean : 0.0;
}

std::vector<Overlay_Line> Editor_Diagnostic_Overlay::lines(const juce::Component& editor,
                                                           const Editor_Scale_State& scale,
                                                           float physicalPixelScale) const
{
    using J = juce::Justification;
    std::vector<Overlay_Line> out;
    // Boxes are in design units, and the font height defaults to 14.
    const auto add = [&out](juce::String text, int x, int y, int w, int h, J just, float height = 14.0f) {
        out.push_back({std::move(text), {x, y, w, h}, just, height});
    };

    add(juce::SystemStats::getJUCEVersion().replace("JUCE ", ""), 6, 2, 120, 30, J::topLeft);
    // __DATE__ and __TIME__ show when this file was compiled.
    add(__DATE__, 62, 2, 120, 30, J::topLeft);
    add(__TIME__, 147, 2, 120, 30, J::topLeft);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    for (int i = 0; i < displays.displays.size(); ++i)
    {
        const auto& d = displays.displays.getReference(i);
        // Each display takes a block 110 units high at x 220, so the second display's lines start
        // at y 130.
        const int r = 110 * i;
        add("Display " + juce::String(i + 1) + (d.isMain ? " (main)" : " (Sub)"), 220, r + 20, 240, 30, J::topLeft);
        add("  Total area: " + areaText(d.totalArea), 220, r + 37, 260, 30, J::topLeft);
        add("  User area:  " + areaText(d.userArea), 220, r + 54, 260, 30, J::topLeft);
        add("  DPI: " + juce::String(d.dpi), 220, r + 71, 80, 30, J::topLeft);
        add("  Scale: " + juce::String(d.scale), 300, r + 71, 80, 30, J::topLeft);
    }

    add("BufferCheck " + juce::String(processor.bufferCheck), 0, 82, 120, 30, J::centred);
    add("FrameRate " + juce::String(smoothedFrameRate, 1), 0, 100, 120, 30, J::centred);
    add(" / " + juce::String(averageFrameRate, 1), 69, 100, 120, 30, J::centred);
    add(" CPU : " + juce::String(processor.cpuKind) + " : " + overlayCpuName(processor.cpuKind), 0, 122, 210, 30,
        J::left);
    add(" Host : " + juce::String(processor.hostKind) + " : " + overlayHostName(processor.hostKind), 0, 138, 210, 30,
        J::left);
    add(" PluginType : " + juce::String(processor.pluginFormatCode) + " : " +
            overlayFormatName(processor.pluginFormatCode),
        0, 154, 210, 30, J::left);
    add(" Resize Scale " + juce::String(processor.resizeScale), 0, 178, 200, 30, J::left);
    add(" Resize All " + juce::String(processor.uiScale), 0, 196, 200, 30, J::left);

    // The editor's own display is found from its on-screen bounds; when none matches, its
    // user-area width and height show 0.
    const auto screenArea = editor.localAreaToGlobal(editor.getLocalBounds());
    const auto* own = displays.getDisplayForRect(screenArea);
    const auto* main = displays.getPrimaryDisplay();
    const auto ownUser = own != nullptr ? own->userArea : juce::Rectangle<int>();
    add(" W : " + juce::String(ownUser.getWidth()), 0, 216, 100, 30, J::left);
    add(" Type : " + scale.sizeClassName, 65, 216, 140, 30, J::left);
    add(" D : " + juce::String(scale.displayHeight), 0, 234, 100, 30, J::left);
    add(" H : " + juce::String(main != nullptr ? main->userArea.getHeight() : 0), 63, 234, 100, 30, J::left);
    add(" H : " + juce::String(ownUser.getHeight()), 126, 234, 100, 30, J::left);
    add("Scale: " + juce::String(main != nullptr ? main->scale : 0.0), 0, 252, 100, 30, J::left);
    add(" DPI: " + juce::String(main != nullptr ? main->dpi : 0.0), 50, 252, 100, 30, J::left);
    add(" H-DPI: " + juce::String(physicalPixelScale) + " / " + juce::String(scale.inverseDisplayScale), 106, 252, 120,
        30, J::left);

    const auto* parent = editor.getParentComponent();
    // Compares the on-screen width, the parent width as the editor reports it, the editor's own
    // width, and the parent component's width (0 without a parent).
    add("W : " + juce::String(screenArea.getWidth()) + " : " + juce::String(editor.getParentWidth()) + " : " +
            juce::String(editor.getWidth()) + " : " + juce::String(parent != nullptr ? parent->getWidth() : 0),
        0, 270, 200, 30, J::centred);
    add("H : " + juce::String(screenArea.getHeight()) + " : " + juce::String(editor.getParentHeight()) + " : " +
            juce::String(editor.getHeight()) + " : " + juce::String(parent != nullptr ? parent->getHeight() : 0),
        0, 288, 200, 30, J::centred);
    add(" X_min : " + juce::String(scale.minWidth, 1), 0, 306, 120, 30, J::left);
    add(" Y_min : " + juce::String(scale.minHeight, 1), 102, 306, 120, 30, J::left);
    add(" X_max : " + juce::String(scale.maxWidth, 1), 0, 323, 120, 30, J::left);
    add(" Y_max : " + juce::String(scale.maxHeight, 1), 102, 323, 120, 30, J::left);
    add("Latency : " + juce::String(processor.latencySamples.load()), 0, 342, 120, 30, J::centred);

    const auto* input = processor.getBus(true, 0);
    const auto* output = processor.getBus(false, 0);
    add(busDescription(input) + " - " + busDescription(output), 0, 12, 180, 25, J::centred);
    add(juce::String::formatted("Main IN : %d", busChannels(input)), 0, 28, 100, 30, J::centred);
    add(juce::String::formatted("Main Out : %d", busChannels(output)), 0, 64, 100, 30, J::centred);

    for (int n = 1; n <= 12; ++n)
    {
        // Single-digit numbers get two spaces so their colons line up with Bug_Check10 to 12. Each
        // value is written with seven decimals, in rows 20 units apart starting at y 360.
        const auto label = "Bug_Check" + juce::String(n) + (n < 10 ? "  : " : " : ");
        add(label + juce::String(processor.bugCheck[(size_t)(n - 1)], 7), 10, 360 + 20 * (n - 1), 200, 30, J::left,
            15.0f);
    }
    return out;
}

void Editor_Diagnostic_Overlay::draw(juce::Graphics& g, const juce::Component& editor, const Editor_Scale_State& scale)
{
    // One factor scales both the boxes and the font heights.
    const float s = processor.uiScale;
    const double first = juce::Time::getMillisecondCounterHiRes();
    measureFrame(first, juce::Time::getMillisecondCounterHiRes());

    g.setColour(juce::Colours::red);
    // The current context's physical pixel scale is what the H-DPI line shows.
    for (const auto& line : lines(editor, scale, g.getInternalContext().getPhysicalPixelScaleFactor()))
    {
        g.setFont(g.getCurrentFont().withHeight(line.fontHeight * s));
        g.drawText(line.text, scaled(line.designBox, s), line.justification);
    }

    // The overlay keeps its own area repainting, so the drawing-rate figures stay live without any other cause. The
    // editor hands itself over as const; a repaint request changes nothing the editor's owner can observe.
    const_cast<juce::Component&>(editor).repaint(scaled({0, 0, Area_Width, Area_Height}, s));
    g.setColour(juce::Colours::red.withAlpha(0.4f));
    // The outline marks the area the overlay keeps repainting.
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, Area_Width * s, Area_Height * s), 1.0f);
}
} // namespace corvane
