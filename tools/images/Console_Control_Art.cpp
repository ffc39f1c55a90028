// Keys, switches, selectors, lamps, value plates, the preset bar and the Analog Flavor pictures. Key positions come
// from the toggle rectangles the panels place over each picture (design units / 0.8 = pixels).
#include "Art_Marks.h"
#include "Console_Art.h"
#include "Console_Style.h"
#include "Flavor_Backdrop.h"

#include <cmath>
#include <functional>

namespace Console_Art
{
using namespace Console_Style;
namespace
{
// Draws the console's control pictures (keys, selectors, lamps, value plates, preset-bar keys and
// the Analog Flavor pop-up), one public draw function per kind of entry. Each function picks the
// variant to paint from the entry's name: suffixes and substrings such as "_on", "_pressed",
// "_press", "_hover_" or a trailing number choose the lit, pressed, hovered or numbered state. Key
// positions are given as design-unit rectangles and turned into picture pixels by toggle, which
// subtracts the picture's origin and divides by 0.8. The painting itself is done by Console_Style
// helpers such as lampKey, jewel, engraveText, recessedWell and glow. Every preset-bar key goes
// through barKey, which takes a glyph callback and picks the glyph's colour from the key's state.
juce::Rectangle<float> bounds(const Entry& e)
{
    // The picture's own pixel rectangle at origin 0,0: width from the entry, height of one frame.
    return {(float)e.width, (float)e.frameHeight};
}

// Design-unit rectangle of a toggle inside its widget, the picture drawn from `imageAt`: the toggle in picture pixels.
juce::Rectangle<float> toggle(float x, float y, float w, float h, float imageX = 0.0f, float imageY = 0.0f)
{
    // Worked example: toggle(34, 22, 64, 72) gives (42.5, 27.5, 80, 90). With an offset,
    // toggle(31, 28, 44, 34, 21, 19) gives (12.5, 11.25, 55, 42.5).
    return {(x - imageX) / 0.8f, (y - imageY) / 0.8f, w / 0.8f, h / 0.8f};
}

// Only the "preamp" and "comp" prefixes are tested; any other name, "eq..." included, is labelled
// EQ.
const char* sectionWord(const juce::String& name)
{
    if (name.startsWith("preamp"))
        return "PREAMP";
    if (name.startsWith("comp"))
        return "COMP";
    return "EQ";
}

// A small bevelled icon key of the preset bar: the drawn glyph inside, lit or not, pressed or not.
// Hover brightens the glyph in white light; lit is amber; pressed sinks the key and shades it.
void barKey(juce::Graphics& g, juce::Rectangle<float> area, bool lit, bool pressed, bool enabled,
            const std::function<void(juce::Graphics&, juce::Rectangle<float>, juce::Colour)>& glyph, bool hover = false)
{
    // Leaves a 3 px margin. Pressing shrinks the key by a further 1 px on each side and drops it
    // 1.5 px, so the glyph sinks with it.
    auto key = area.reduced(3.0f);
    if (pressed)
        key = key.reduced(1.0f).translated(0.0f, 1.5f);
    // Lit takes precedence over hover, so a lit key never gets the white hover glow.
    if (lit)
        glowRect(g, key.reduced(6.0f), 14.0f, amber, 0.7f);
    else if (hover)
        glowRect(g, key.reduced(8.0f), 10.0f, juce::Colour(0xfffff4e0), 0.45f);
    // Colour precedence is disabled, then lit, then hover, then plain cream. Note that the lit
    // glow above is drawn whatever the enabled flag says.
    const auto colour = !enabled ? creamDim.withAlpha(0.28f)
                        : lit    ? amber.brighter(0.3f)
                        : hover  ? juce::Colours::white
                                 : cream.withAlpha(0.9f);
    {
        // The Icon object is scoped to this block, so it lives only for the glyph call and has
        // ended before the pressed shade is painted.
        const Art_Marks::Icon icon(g);
        glyph(g, key, colour);
    }
    // The shade is painted over the glyph, so a pressed key's icon is darkened too.
    if (pressed)
    {
        g.setColour(juce::Colours::black.withAlpha(0.25f));
        g.fillRoundedRectangle(key, 5.0f);
    }
}

void arrowGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool left)
{
    const auto c = area.getCentre();
    // s is 30% of the shorter side. For a 45 px preset key reduced to 39 px, s = 11.7, so the
    // triangle spans 1.7s = 19.9 px across and 2s = 23.4 px tall.
    const float s = juce::jmin(area.getWidth(), area.getHeight()) * 0.3f;
    juce::Path p;
    if (left)
        p.addTriangle(c.x - s, c.y, c.x + s * 0.7f, c.y - s, c.x + s * 0.7f, c.y + s);
    else
        p.addTriangle(c.x + s, c.y, c.x - s * 0.7f, c.y - s, c.x - s * 0.7f, c.y + s);
    g.setColour(colour);
    g.fillPath(p);
}

void curvedArrow(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool undo)
{
    const auto c = area.getCentre();
    const float r = juce::jmin(area.getWidth(), area.getHeight()) * 0.26f;
    juce::Path arc;
    // Undo turns back, anticlockwise over the top with the head at the left; redo is its mirror image.
    const float sign = undo ? 1.0f : -1.0f;
    // The arc's centre is dropped by 0.2r so that the arrow sits visually centred. Its angles are
    // ±1.2 and ∓1.6 radians, measured clockwise from twelve o'clock.
    arc.addCentredArc(c.x, c.y + r * 0.2f, r, r, 0.0f, sign * 1.2f, sign * -1.6f, true);
    g.setColour(colour);
    g.strokePath(arc, juce::PathStrokeType(r * 0.28f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The head is placed at the end of the stroked path. Its apex points a further h in the -sign
    // direction, so it extends beyond the arc's end.
    const auto tip = arc.getPointAlongPath(arc.getLength());
    juce::Path head;
    const float h = r * 0.55f;
    head.addTriangle(tip.x - sign * h, tip.y, tip.x + sign * h * 0.6f, tip.y - h, tip.x + sign * h * 0.6f, tip.y + h);
    g.fillPath(head);
}

void textGlyph(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, const juce::String& text,
               const juce::Font& font)
{
    g.setFont(font);
    g.setColour(colour);
    // Draws on one line only; the text may be squeezed horizontally to 75% of its width before it
    // is cut to fit.
    g.drawFittedText(text, area.toNearestInt(), juce::Justification::centred, 1, 0.75f);
}
} // namespace

void drawEnableButton(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    // Any name not ending "_on" draws the off state.
    const bool on = e.name.endsWith("_on");
    if (e.name.startsWith("master_power"))
    {
        // A red jewel under the toggle, the word beneath it.
        const auto t = toggle(34, 22, 64, 72);
        // For the power toggle (42.5, 27.5, 80, 90), the jewel is centred at (82.5, 72.5) with
        // radius 80 × 0.36 = 28.8. The word's top is at 117.5 + 16 = 133.5.
        jewel(g, t.getCentre(), t.getWidth() * 0.36f, ruby, on, false);
        engraveText(g, "POWER", {0.0f, t.getBottom() + 16.0f, (float)e.width, 20.0f}, geometric(fonts, 16.0f, 0.18f),
                    cream);
        return;
    }
    // EQ keys sit 3 design units further right: x 40 gives 50 px, against 46.25 px for the others.
    const auto t = e.name.startsWith("eq") ? toggle(40, 20, 48, 54) : toggle(37, 20, 48, 54);
    lampKey(g, t.reduced(2.0f), amber, on, false, on ? "IN" : "OUT", geometric(fonts, 15.0f, 0.1f));
    engraveText(g, sectionWord(e.name), {0.0f, t.getBottom() + 6.0f, (float)e.width, 22.0f},
                geometric(fonts, 15.0f, 0.2f), cream);
}

void drawPushButton(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    // Uses contains rather than endsWith, so a name carrying both "_on" and "_pressed" sets both
    // flags.
    const bool on = e.name.contains("_on"), pressed = e.name.contains("_pressed");
    const auto b = bounds(e);
    if (e.name.startsWith("comp_slam"))
    {
        const auto key = b.withSizeKeepingCentre(b.getWidth() * 0.66f, b.getHeight() * 0.66f);
        // The lamp lights when the key is on or held. Its colour lies 35% of the way from ruby to
        // amber.
        lampKey(g, key, ruby.interpolatedWith(amber, 0.35f), on || pressed, pressed, "SLAM",
                geometric(fonts, 17.0f, 0.12f));
        return;
    }
    if (e.name.startsWith("eq_midhiq"))
    {
        const float side = b.getWidth() * 0.64f;
        // The key is a square 64% of the picture width, horizontally centred, with its top 8 px
        // below the picture's top.
        const auto key = juce::Rectangle<float>(side, side).withCentre({b.getCentreX(), b.getY() + side * 0.5f + 8.0f});
        lampKey(g, key, amber, on || pressed, pressed, "HiQ", rounded(fonts, side * 0.34f));
        engraveText(g, "MID Q", {0.0f, key.getBottom() + 4.0f, b.getWidth(), 18.0f}, geometric(fonts, 13.0f, 0.2f),
                    cream);
        return;
    }
    // OverSampling and Routing: a wide key in its well, the choice lit on the key, the function beneath.
    const bool oversampling = e.name.startsWith("master_oversampling");
    const auto key = juce::Rectangle<float>(12.0f, 9.0f, b.getWidth() - 24.0f, 50.0f);
    const juce::String legend = oversampling ? (on ? "IN" : "BYPASS") : (on ? "PRE EQ" : "POST EQ");
    // While pressed, lampKey gets an empty legend. The legend is then printed separately 1.5 px
    // lower in 55% cream.
    lampKey(g, key, amber, on, pressed, pressed ? juce::String() : legend, geometric(fonts, 17.0f, 0.08f));
    if (pressed)
        printText(g, legend, key.translated(0.0f, 1.5f), geometric(fonts, 17.0f, 0.08f), cream.withAlpha(0.55f));
    // The label's y of 64 lies just below the key's bottom at 9 + 50 = 59.
    engraveText(g, oversampling ? "OVERSAMPLING" : "COMP ROUTING", {0.0f, 64.0f, b.getWidth(), 20.0f},
                geometric(fonts, 12.5f, 0.12f), cream);
}

void drawBackdrop(juce::Graphics& g, const Entry& e, int, const Fonts&)
{
    const auto b = bounds(e);
    // This test and the next use exact name matches, unlike the prefix tests after them.
    if (e.name == "master_routing_strip")
    {
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        g.fillRoundedRectangle(b.reduced(4.0f, 3.0f), 3.0f);
        g.setColour(cream.withAlpha(0.35f));
        g.drawLine(14.0f, b.getCentreY(), b.getWidth() - 14.0f, b.getCentreY(), 1.0f);
        // The line runs 14 px in from each end, with a 4 px dot 10 px in from each end.
        for (float x : {10.0f, b.getWidth() - 10.0f})
            g.fillEllipse(juce::Rectangle<float>(4.0f, 4.0f).withCentre({x, b.getCentreY()}));
        return;
    }
    if (e.name == "master_power_backdrop")
    {
        // The bezel ring the power jewel sits in (centred where the power toggle lands on this picture).
        const juce::Point<float> c(73.75f, 72.5f);
        // The 56 px radius pass is drawn black at 45% alpha (r > 52); the 50 px pass lays a
        // near-black disc inside it.
        for (float r : {56.0f, 50.0f})
        {
            g.setColour(r > 52.0f ? juce::Colours::black.withAlpha(0.45f) : juce::Colour(0xff151413));
            g.fillEllipse(juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(c));
        }
        // The rim is drawn on the disc's 50 px edge, dark at the top and fading to faint white at
        // the bottom.
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.7f), c.x, c.y - 50.0f,
                                               juce::Colours::white.withAlpha(0.25f), c.x, c.y + 50.0f, false));
        g.drawEllipse(juce::Rectangle<float>(100.0f, 100.0f).withCentre(c), 1.5f);
        // Four screws at 0.785 + 1.571·i radians (the diagonals), each 62 px from the centre.
        // Their last argument steps through 10, 40, 70 and 100.
        for (int i = 0; i < 4; ++i)
            screw(g,
                  c + juce::Point<float>(std::cos(0.785f + 1.571f * (float)i), std::sin(0.785f + 1.571f * (float)i)) *
                          62.0f,
                  8.0f, 30.0f * (float)i + 10.0f);
        return;
    }
    if (e.name.startsWith("comp_slam_plate"))
    {
        // jmax keeps the index given to compColour at zero or above.
        const int model = juce::jmax(0, modelOf(e.name));
        recessedWell(g, b.reduced(10.0f), 14.0f, juce::Colour(0xff121110));
        g.setColour(compColour(model).brighter(0.8f).withAlpha(0.8f));
        g.drawRoundedRectangle(b.reduced(6.0f), 17.0f, 1.6f);
        return;
    }
    // Wells behind the OverSampling and Routing keys.
    recessedWell(g, b.reduced(3.0f, 2.0f).withTrimmedBottom(28.0f), 9.0f, juce::Colour(0xff121110));
}

void drawSelector(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    // The lit jewel is the model shown; a pressed one sinks while the pointer holds it.
    int selected = 0, pressed = -1;
    std::vector<juce::Point<float>> keys;
    juce::StringArray names;
    if (e.name.startsWith("preamp_linemic"))
    {
        // Three names mean MIC is the chosen input: the plain one and two press variants. All
        // other names light LINE.
        const bool mic = e.name == "preamp_linemic_mic" || e.name == "preamp_linemic_off_press_mic" ||
                         e.name == "preamp_linemic_mic_press_line";
        // "press_mic" sinks key 1 and "press_line" sinks key 0; -1 sinks neither.
        pressed = e.name.endsWith("press_mic") ? 1 : e.name.endsWith("press_line") ? 0 : -1;
        // The line key is (12.5, 11.25, 55, 42.5) and becomes (14.5, 15.75, 51, 33.5) after the
        // reduction.
        const auto line = toggle(31, 28, 44, 34, 21, 19).reduced(2.0f, 4.5f),
                   micKey = toggle(78, 28, 44, 34, 21, 19).reduced(2.0f, 4.5f);
        lampKey(g, line, amber, !mic, pressed == 0, "LINE", geometric(fonts, 14.0f, 0.1f));
        lampKey(g, micKey, amber, mic, pressed == 1, "MIC", geometric(fonts, 14.0f, 0.1f));
        return;
    }
    const int model = juce::jmax(0, modelOf(e.name));
    selected = model;
    const int at = e.name.indexOf("_press");
    // The number after "_press" is 1-based, so "..._press2" sinks key index 1. Names without
    // "_press" leave pressed at -1.
    if (at >= 0)
        pressed = e.name.getTrailingIntValue() - 1;
    if (e.name.startsWith("preamp"))
    {
        for (float x : {27.0f, 80.0f, 130.0f})
            keys.push_back(toggle(x, 24, 42, 42, 18, 18).getCentre());
        names = {"84", "31", "Mod"};
    }
    else if (e.name.startsWith("comp"))
    {
        for (float x : {34.0f, 96.0f})
            keys.push_back(toggle(x, 25, 42, 42, 21, 19).getCentre());
        names = {"25", "32"};
    }
    else
    {
        for (float x : {53.0f, 127.0f, 201.0f})
            keys.push_back(toggle(x, 33, 42, 42, 39, 29).getCentre());
        names = {"84", "31", "MOD"};
    }
    const float radius = 17.0f;
    for (int i = 0; i < (int)keys.size(); ++i)
    {
        // Only the index equal to selected lights. A pressed value of -1 matches no key.
        jewel(g, keys[(size_t)i], radius, amber, i == selected, i == pressed);
        // names must have at least as many entries as keys. Each label is 60 px wide, centred, and
        // starts radius + 9 = 26 px below the jewel's centre.
        printText(g, names[i], {keys[(size_t)i].x - 30.0f, keys[(size_t)i].y + radius + 9.0f, 60.0f, 22.0f},
                  rounded(fonts, 21.0f), i == selected ? amber.brighter(0.2f) : cream);
    }
}

void drawIndicator(juce::Graphics& g, const Entry& e, int, const Fonts&)
{
    // The panels lay these over the selector keys at low alpha: light spilling from the lit jewel.
    const auto b = bounds(e);
    // A wide amber glow of half the shorter side, then a warm core at 18% of that side.
    glow(g, b.getCentre(), juce::jmin(b.getWidth(), b.getHeight()) * 0.5f, amber, 1.0f);
    glow(g, b.getCentre(), juce::jmin(b.getWidth(), b.getHeight()) * 0.18f, juce::Colour(0xfffff0d0), 0.6f);
}

void drawValuePlate(juce::Graphics& g, const Entry& e, int, const Fonts&)
{
    const auto b = bounds(e).reduced(2.0f);
    // Names ending "_b" take compColour(0), "_c" compColour(1); all others are pewter.
    const auto tint = e.name.endsWith("_b") ? compColour(0) : e.name.endsWith("_c") ? compColour(1) : pewter;
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // The shadow is the plate's own shape offset 2 px down, painted before the plate.
    g.fillRoundedRectangle(b.translated(0.0f, 2.0f), 12.0f);
    g.setGradientFill(
        juce::ColourGradient(tint.brighter(0.5f), 0.0f, b.getY(), tint.darker(0.6f), 0.0f, b.getBottom(), false));
    g.fillRoundedRectangle(b, 12.0f);
    // The glass window is inset 6 px. Its upper half gets a highlight fading from 12% white at the
    // top to clear at the centre.
    const auto window = b.reduced(6.0f, 6.0f);
    g.setColour(glass);
    g.fillRoundedRectangle(window, 8.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.12f), 0.0f, window.getY(),
                                           juce::Colours::transparentWhite, 0.0f, window.getCentreY(), false));
    g.fillRoundedRectangle(window.withHeight(window.getHeight() * 0.5f), 8.0f);
}

void drawPresetBar(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    const auto b = bounds(e);
    const auto& n = e.name;
    if (n.startsWith("presetbar_plate"))
    {
        // Each plate is an inset of the rail, filling its picture (opaque pictures decode smaller), a display in it.
        fillMaterial(g, b.toNearestInt(), juce::Colour(0xff2b2a28), Material::brushed, 2);
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.35f), 0.0f, 0.0f,
                                               juce::Colours::white.withAlpha(0.08f), 0.0f, b.getBottom(), false));
        // The plate's edge is drawn with a gradient, dark at the top and faintly light at the
        // bottom.
        g.drawRect(b, 1.2f);
        recessedWell(g, b.reduced(4.0f, 6.0f), 10.0f, glass);
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.06f), 0.0f, 8.0f,
                                               juce::Colours::transparentWhite, 0.0f, b.getCentreY(), false));
        g.fillRoundedRectangle(b.reduced(6.0f, 8.0f).withHeight(b.getHeight() * 0.4f), 8.0f);
        return;
    }
    // Key rectangles in picture pixels, from the buttons over each plate (design offsets / 0.8).
    auto key = [](float dx, float dy, float w, float h) { return toggle(dx, dy, w, h); };
    if (n.startsWith("presetbar_step"))
    {
        // States: 1 or 2 lights and presses the back or forward key; 3 or 4 only hovers it. Any
        // other number draws both keys plain.
        const int s = n.getTrailingIntValue();
        const auto prev = key(27, 18, 36, 36), next = key(257, 18, 36, 36);
        barKey(
            g, prev, s == 1, s == 1, true, [](auto& gg, auto a, auto c) { arrowGlyph(gg, a, c, true); }, s == 3);
        barKey(
            g, next, s == 2, s == 2, true, [](auto& gg, auto a, auto c) { arrowGlyph(gg, a, c, false); }, s == 4);
        return;
    }
    if (n.startsWith("presetbar_undoredo"))
    {
        const int s = n.getTrailingIntValue();
        // For example, s = 4 presses undo with redo disabled, s = 6 presses redo with undo
        // disabled, s = 5 or 7 presses one key with both enabled, and s = 3 enables both
        // unpressed.
        const bool undoOn = s == 1 || s == 3 || s == 4 || s == 5 || s == 7, redoOn = s == 2 || s == 3 || s >= 5;
        const auto undo = key(21, 13, 38, 40), redo = key(66, 13, 38, 40);
        barKey(g, undo, s == 4 || s == 5, s == 4 || s == 5, undoOn || s == 4,
               [](auto& gg, auto a, auto c) { curvedArrow(gg, a, c, true); });
        barKey(g, redo, s == 6 || s == 7, s == 6 || s == 7, redoOn || s == 6,
               [](auto& gg, auto a, auto c) { curvedArrow(gg, a, c, false); });
        return;
    }
    if (n.startsWith("presetbar_ab"))
    {
        const int s = n.getTrailingIntValue();
        // s of 1 or 2 lights A and presses it. s = 3 lights B unpressed; 4 and 5 press B. s = 0
        // lights A with nothing pressed.
        const bool aSelected = s <= 2;
        const auto a = key(15, 13, 38, 40), bKey = key(59, 13, 38, 40);
        const auto font = rounded(fonts, 34.0f);
        barKey(g, a, aSelected, s == 1 || s == 2, true,
               [&](auto& gg, auto r, auto c) { textGlyph(gg, r, c, "A", font); });
        barKey(g, bKey, !aSelected, s == 4 || s == 5, true,
               [&](auto& gg, auto r, auto c) { textGlyph(gg, r, c, "B", font); });
        return;
    }
    if (n.startsWith("presetbar_copysave"))
    {
        const int s = n.getTrailingIntValue();
        const auto copy = key(102, 13, 38, 40), save = key(146, 13, 38, 40);
        const auto font = geometric(fonts, 14.0f, 0.05f);
        // s = 1 lights and presses COPY, s = 2 SAVE; any other number leaves both plain.
        barKey(g, copy, s == 1, s == 1, true, [&](auto& gg, auto r, auto c) { textGlyph(gg, r, c, "COPY", font); });
        barKey(g, save, s == 2, s == 2, true, [&](auto& gg, auto r, auto c) { textGlyph(gg, r, c, "SAVE", font); });
        return;
    }
    if (n.startsWith("presetbar_options"))
    {
        // Only the "_s1" variant hovers; the key is never lit or pressed.
        const bool hover = n.endsWith("_s1");
        barKey(
            g, key(15, 13, 38, 40), false, false, true,
            [](auto& gg, auto r, auto c)
            {
                gg.setColour(c);
                // Three bars, each half the key's width and 4 px tall, 10 px apart, centred on the
                // key.
                for (int i = -1; i <= 1; ++i)
                    gg.fillRoundedRectangle(
                        r.withSizeKeepingCentre(r.getWidth() * 0.5f, 4.0f).translated(0.0f, (float)i * 10.0f), 2.0f);
            },
            hover);
        return;
    }
    if (n == "presetbar_update_badge")
    {
        // The jewel's radius is 30% of the badge width; the "!" is centred over the whole picture.
        jewel(g, b.getCentre(), b.getWidth() * 0.3f, ruby, true, false);
        printText(g, "!", b, rounded(fonts, 24.0f), juce::Colours::white);
        return;
    }
    if (n.startsWith("presetbar_lock"))
    {
        const bool on = n.endsWith("_on");
        // The lock is centred 6 px below the picture's centre. The body is 30 × 24, 4 px lower
        // still, with a 5 px keyhole 3 px below the centre.
        const auto c = b.getCentre().translated(0.0f, 6.0f);
        const auto colour = on ? amber : cream.withAlpha(0.8f);
        if (on)
            glow(g, c, 26.0f, amber, 0.5f);
        // The padlock is what the key shows: a reader must see it, as the other keys' icons.
        const Art_Marks::Icon icon(g);
        juce::Path shackle;
        // From -halfPi to halfPi the arc runs from nine o'clock to three o'clock over the top,
        // forming the shackle's loop above the body.
        shackle.addCentredArc(c.x, c.y - 12.0f, 10.0f, 11.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                              juce::MathConstants<float>::halfPi, true);
        if (!on)
            shackle.applyTransform(juce::AffineTransform::translation(0.0f, -6.0f));
        g.setColour(colour);
        g.strokePath(shackle, juce::PathStrokeType(4.0f));
        g.fillRoundedRectangle(juce::Rectangle<float>(30.0f, 24.0f).withCentre(c.translated(0.0f, 4.0f)), 4.0f);
        g.setColour(juce::Colours::black.withAlpha(0.6f));
        g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f).withCentre(c.translated(0.0f, 3.0f)));
    }
}

void drawFlavor(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    static const char* names[] = {"None", "M-AIR", "CRN-H", "Console1", "Console2", "Fake"};
    const auto b = bounds(e);
    const auto& n = e.name;
    // The trailing number is clamped to 1–6 before indexing names. A name with no number yields 0,
    // which becomes 1, "None".
    const int choice = juce::jlimit(1, 6, n.getTrailingIntValue());
    const juce::String name = names[choice - 1];
    if (n.startsWith("flavor_button"))
    {
        // A square-cut badge plate filling the picture (opaque pictures decode smaller), its window recessed.
        fillMaterial(g, b.toNearestInt(), juce::Colour(0xff34322f), Material::brushed, 130);
        g.setColour(juce::Colours::white.withAlpha(0.25f));
        g.drawRect(b, 1.5f);
        recessedWell(g, b.reduced(7.0f), 14.0f, glass);
        printText(g, "ANALOG FLAVOR", b.reduced(20.0f, 10.0f).withHeight(26.0f), geometric(fonts, 19.0f, 0.3f),
                  creamDim);
        // The glow is centred 16 px below the picture's centre, with a radius of 30% of the width.
        glow(g, {b.getCentreX(), b.getCentreY() + 16.0f}, b.getWidth() * 0.3f, amber, 0.18f);
        // The name fills the area below a 30 px top strip, under the 26 px-tall title.
        printText(g, name, b.reduced(20.0f, 8.0f).withTrimmedTop(30.0f), rounded(fonts, 56.0f), amber.brighter(0.2f));
        return;
    }
    if (n.startsWith("flavor_backdrop"))
    {
        // The pop-up floats over the console: its face is opaque, and its title stands on the band above the plates,
        // between two screws and two engraved rules.
        const int model = juce::jmax(0, modelOf(n));
        // The face, band, title box and platesTop come from Flavor_Backdrop rather than the
        // picture bounds.
        const auto face = Flavor_Backdrop::face();
        opaqueRaisedFace(g, face, Flavor_Backdrop::corner, eqColour(model).darker(0.3f), Material::enamel, 90 + model,
                         8.0f);

        const auto band = Flavor_Backdrop::titleBand();
        const auto box = Flavor_Backdrop::titleBox();
        const auto font = geometric(fonts, 25.0f, 0.32f);
        // Checked only in debug builds: the 25-unit title must fit its box.
        jassert(font.getStringWidthFloat("ANALOG FLAVOR") <= box.getWidth());
        engraveText(g, "ANALOG FLAVOR", box, font, cream);
        const float textHalf = font.getStringWidthFloat("ANALOG FLAVOR") * 0.5f;
        const float y = box.getCentreY() + 0.5f;
        for (const float side : {-1.0f, 1.0f})
        {
            // Each rule starts 16 px beyond its end of the measured title and stops 30 px inside
            // the band's edge. Its screw sits 12 px inside that edge.
            const float inner = box.getCentreX() + side * (textHalf + 16.0f);
            const float outer = side < 0.0f ? band.getX() + 30.0f : band.getRight() - 30.0f;
            g.setColour(juce::Colours::black.withAlpha(0.5f));
            g.drawLine(inner, y - 0.8f, outer, y - 0.8f, 1.2f);
            g.setColour(cream.withAlpha(0.35f));
            g.drawLine(inner, y + 0.6f, outer, y + 0.6f, 1.0f);
            // The last screw argument is 15 on the left and 65 on the right.
            screw(g, {side < 0.0f ? band.getX() + 12.0f : band.getRight() - 12.0f, y}, 12.0f, 40.0f + side * 25.0f);
        }

        // A dark well under the plates, from the band down, so the gaps between them read as depth.
        recessedWell(g, face.withTop(Flavor_Backdrop::platesTop + 1.0f).reduced(10.0f, 0.0f).withTrimmedBottom(8.0f),
                     10.0f, juce::Colour(0xff141312));
        return;
    }
    if (n.startsWith("flavor_highlight"))
    {
        // Light spilling around the chosen card: an oval bloom, brightest at its heart.
        juce::Graphics::ScopedSaveState state(g);
        // Scales y by height/width about the centre, turning the round glow into an oval. Example:
        // a 200 × 100 picture gets a y scale of 0.5, so a 100 px radius glow covers 200 × 100.
        g.addTransform(
            juce::AffineTransform::scale(1.0f, b.getHeight() / b.getWidth(), b.getCentreX(), b.getCentreY()));
        glow(g, b.getCentre(), b.getWidth() * 0.5f, amber, 0.9f);
        glow(g, b.getCentre(), b.getWidth() * 0.22f, juce::Colour(0xfffff0d0), 0.35f);
        return;
    }
    // Choice cards: the flavor's name on a small face, a lamp that lights when chosen.
    const bool fly = n.startsWith("flavor_choice_fly");
    const bool hover = n.contains("_hover_"), selected = n.contains("_selected_");
    // The fly cards draw at half scale: every margin, radius, offset and font size is multiplied
    // by s = 0.5.
    const float s = fly ? 0.5f : 1.0f;
    const auto card = b.reduced(14.0f * s);
    // Hovering brightens the pewter; the material's last integer argument differs per choice (120
    // + choice).
    opaqueRaisedFace(g, card, 14.0f * s, hover ? pewter.brighter(0.25f) : pewter, Material::brushed, 120 + choice,
                     6.0f * s);
    // The lamp sits 46 px (23 px on fly cards) below the card's top and lights only when selected.
    const auto lamp = juce::Point<float>(card.getCentreX(), card.getY() + 46.0f * s);
    jewel(g, lamp, 15.0f * s, amber, selected, false);
    // The name band runs from 80 px below the top to 50 px above the bottom. The choice number is
    // engraved in the last 46 px less a 12 px bottom margin.
    printText(g, name, card.withTrimmedTop(80.0f * s).withTrimmedBottom(50.0f * s), rounded(fonts, 54.0f * s),
              selected ? amber.brighter(0.25f) : cream);
    engraveText(g, juce::String(choice), card.withTop(card.getBottom() - 46.0f * s).withTrimmedBottom(12.0f * s),
                mono(fonts, 20.0f * s), creamDim);
}
} // namespace Console_Art
