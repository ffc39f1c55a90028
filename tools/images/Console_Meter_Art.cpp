// Meters: lit level bars and their glows, peak markers, the gain-reduction faces and needles, the drive lamps.
#include "Console_Art.h"
#include "Console_Style.h"

#include <cmath>

namespace Console_Art
{
using namespace Console_Style;
namespace
{
// The gain-reduction needle turns about a pivot below the face; frame 400 (no reduction) rests at the left.
const juce::Point<float> pivot{120.0f, 152.0f};
// 0.82 rad is about 47°.
constexpr float swing = 0.82f; // radians either side of upright

// Proportion 0 gives +swing (right of upright), 0.5 gives upright and 1 gives -swing (left), using
// the clockwise-from-up convention of polar.
float needleAngle(float proportion)
{
    return swing - 2.0f * swing * proportion;
}

// Angle 0 points straight up from c and positive angles turn clockwise, because screen y grows
// downward.
juce::Point<float> polar(juce::Point<float> c, float r, float a)
{
    return {c.x + r * std::sin(a), c.y - r * std::cos(a)};
}

// Height is the fraction of the bar measured from the bottom. Above 0.9 a segment is ruby and
// above 0.72 it is deep amber. Below that, RMS bars and peak bars each have their own colour.
juce::Colour segmentColour(float height, bool rms)
{
    if (height > 0.9f)
        return ruby;
    if (height > 0.72f)
        return amberDeep.brighter(0.3f);
    return rms ? juce::Colour(0xffd9e8a8) : juce::Colour(0xfff3c55c);
}

void grFace(juce::Graphics& g, const Entry& e, const Fonts& fonts)
{
    // Names ending in "_1" get the ivory face and dark printing, and every other name gets the
    // dark face with cream printing.
    const bool ivory = e.name.endsWith("_1");
    const auto b = juce::Rectangle<float>((float)e.width, (float)e.frameHeight);
    const auto paper = ivory ? juce::Colour(0xfff0e3c0) : juce::Colour(0xff141516);
    const auto printing = ivory ? juce::Colour(0xff2a2018) : cream;
    g.setGradientFill(juce::ColourGradient(paper.brighter(0.08f), b.getCentreX(), 20.0f, paper.darker(0.25f),
                                           b.getCentreX(), b.getBottom() + 60.0f, true));
    g.fillRect(b);
    // Back light from below.
    glow(g, {b.getCentreX(), b.getBottom() + 10.0f}, 170.0f, ivory ? juce::Colour(0xffffd890) : amber,
         ivory ? 0.25f : 0.16f);

    const float radius = 104.0f;
    juce::Path arc;
    // The printed arc spans the needle's whole travel, from -swing to +swing.
    arc.addCentredArc(pivot.x, pivot.y, radius, radius, 0.0f, -swing, swing, true);
    g.setColour(printing);
    g.strokePath(arc, juce::PathStrokeType(1.4f));
    // The heavy part of the scale, from 10 dB of reduction on.
    juce::Path red;
    // This runs from needleAngle(0.5), which is upright, to needleAngle(0), at the right. Since dB
    // maps to proportion 1 - dB/20, that is the span from 10 dB to 20 dB.
    red.addCentredArc(pivot.x, pivot.y, radius + 3.0f, radius + 3.0f, 0.0f, needleAngle(0.5f), needleAngle(0.0f), true);
    g.setColour(ivory ? juce::Colour(0xffb8281c) : amberDeep);
    g.strokePath(red, juce::PathStrokeType(4.0f));

    const auto font = mono(fonts, 12.0f);
    for (int db = 0; db <= 20; ++db)
    {
        // 0 dB maps to proportion 1, at the far left, and 20 dB maps to proportion 0, at the far
        // right. For example, 5 dB gives 0.75, a quarter of the way from the left.
        const float a = needleAngle(1.0f - (float)db / 20.0f);
        // Majors fall at 0, 2, 5, 10, 15 and 20. They get longer, heavier ticks and a number 19
        // units outside the arc.
        const bool major = db % 5 == 0 || db == 2;
        g.setColour(printing);
        g.drawLine({polar(pivot, radius, a), polar(pivot, radius + (major ? 9.0f : 5.0f), a)}, major ? 1.6f : 1.0f);
        if (major)
        {
            const auto at = polar(pivot, radius + 19.0f, a);
            g.setFont(font);
            g.drawText(juce::String(db), juce::Rectangle<float>(26.0f, 14.0f).withCentre(at),
                       juce::Justification::centred, false);
        }
    }
    g.setFont(geometric(fonts, 12.0f, 0.2f));
    g.setColour(printing.withAlpha(0.85f));
    g.drawText("dB", juce::Rectangle<float>(40.0f, 14.0f).withCentre({b.getCentreX(), 84.0f}),
               juce::Justification::centred, false);
    g.setFont(rounded(fonts, 13.0f));
    g.setColour(printing.withAlpha(0.6f));
    g.drawText(ivory ? "25" : "32", juce::Rectangle<float>(40.0f, 16.0f).withCentre({b.getCentreX(), 110.0f}),
               juce::Justification::centred, false);
}

void grNeedle(juce::Graphics& g, const Entry& e, int frame)
{
    const bool ivory = e.name.endsWith("_1");
    // The jmax keeps a single-frame entry from dividing by zero. With 401 frames, frame 400 lands
    // at -swing (left) and frame 200 lands upright.
    const float a = needleAngle((float)frame / (float)juce::jmax(1, e.frames - 1));
    // The needle runs from 34 to 118 units out from the pivot, which lies below the face, so only
    // its upper part is on the picture.
    const auto from = polar(pivot, 34.0f, a), to = polar(pivot, 118.0f, a);
    // Shadow on the face, then the needle, then its counterweight hub peeking above the lower edge.
    g.setColour(juce::Colours::black.withAlpha(0.22f));
    g.drawLine({from.translated(3.0f, 4.0f), to.translated(3.0f, 4.0f)}, 2.2f);
    g.setColour(ivory ? juce::Colour(0xff161210) : juce::Colour(0xffffc070));
    g.drawLine({from, to}, 1.8f);
    g.setColour(ivory ? juce::Colour(0xffc02818) : juce::Colour(0xffffe6b0));
    // The outer 20 units, from 98 to the tip, are redrawn in a second colour.
    g.drawLine({polar(pivot, 98.0f, a), to}, 1.8f);
}

void driveLamp(juce::Graphics& g, const Entry& e, int frame)
{
    static const juce::uint32 colours[] = {0xffffa53a, 0xffff4a36, 0xff8cff6a};
    // The model index is limited to 0–2, so any name maps to one of the three colours.
    const auto light = juce::Colour(colours[juce::jlimit(0, 2, modelOf(e.name))]);
    const float level = (float)frame / (float)juce::jmax(1, e.frames - 1);
    const juce::Point<float> c(17.5f, 17.5f);
    // Frame 0 gives level 0, with no glow and an unlit lens. Each later frame raises the glow and
    // the lens's brightness linearly.
    glow(g, c, 17.5f, light, 0.75f * level);
    g.setColour(juce::Colour(0xff0b0a09));
    g.fillEllipse(juce::Rectangle<float>(22.0f, 22.0f).withCentre(c));
    const auto dark = light.darker(2.6f);
    const auto lit = light.interpolatedWith(juce::Colours::white, 0.5f * level);
    g.setGradientFill(juce::ColourGradient(dark.interpolatedWith(lit, level), c.x, c.y,
                                           dark.interpolatedWith(light.darker(0.3f), level), c.x + 10.0f, c.y, true));
    g.fillEllipse(juce::Rectangle<float>(19.0f, 19.0f).withCentre(c));
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.45f), c.x - 3.0f, c.y - 4.0f,
                                           juce::Colours::transparentWhite, c.x + 4.0f, c.y + 2.0f, true));
    g.fillEllipse(juce::Rectangle<float>(19.0f, 19.0f).withCentre(c));
}
} // namespace

void drawMeter(juce::Graphics& g, const Entry& e, int frame, const Fonts& fonts)
{
    const auto b = juce::Rectangle<float>((float)e.width, (float)e.frameHeight);
    const auto& n = e.name;
    // The name's prefix picks the piece, and a name matching none of the prefixes draws nothing.
    // The "meter_output_glow" names do not start with "meter_glow", so they reach their own
    // branch.
    if (n.startsWith("meter_bar"))
    {
        // Lit segments, bottom to top; the meter reveals as much of the bar as the level reaches.
        const int bar = n.getTrailingIntValue();
        // Bars 2, 3, 6 and 7 use the RMS palette, and the other bars use the peak palette.
        const bool rms = bar == 2 || bar == 3 || bar == 6 || bar == 7;
        const float pitch = 8.0f;
        // Segments are stacked on an 8 px pitch from the bottom up until y drops below 0. In a 400
        // px frame, the first segment (y 392) has height 0.02 and the one at y 32 has height 0.92,
        // so it turns ruby.
        for (float y = b.getBottom() - pitch; y >= 0.0f; y -= pitch)
        {
            const float height = 1.0f - y / b.getHeight();
            const auto colour = segmentColour(height, rms);
            // Each segment is inset 4 px on both sides and is 5.5 px tall, leaving a 2.5 px dark
            // gap to the next one.
            const auto seg = juce::Rectangle<float>(4.0f, y + 1.0f, b.getWidth() - 8.0f, pitch - 2.5f);
            g.setColour(colour.withAlpha(0.35f));
            // A translucent, slightly larger halo goes under each segment before its gradient
            // body.
            g.fillRoundedRectangle(seg.expanded(2.5f, 1.0f), 2.0f);
            g.setGradientFill(juce::ColourGradient(colour.interpolatedWith(juce::Colours::white, 0.45f),
                                                   seg.getCentreX(), seg.getY(), colour, seg.getCentreX(),
                                                   seg.getBottom(), false));
            g.fillRoundedRectangle(seg, 1.2f);
        }
        return;
    }
    if (n.startsWith("meter_glow"))
    {
        // Slides with the level, its top edge at the level: brightest just below the top, fading down the column.
        const int bar = n.getTrailingIntValue();
        const auto colour = (bar == 2 || bar == 3 || bar == 6 || bar == 7) ? juce::Colour(0xffd9e8a8) : amber;
        // There are 24 stacked translucent layers, each wider, taller, rounder and fainter than
        // the last. Alpha falls from 0.05 at t 0 to about 0.002 at the last layer, so the narrow
        // top of the column, where all the layers overlap, is brightest.
        for (int i = 0; i < 24; ++i)
        {
            const float t = (float)i / 24.0f;
            g.setColour(colour.withAlpha(0.05f * (1.0f - t)));
            g.fillRoundedRectangle(juce::Rectangle<float>(b.getCentreX() - 6.0f - t * 24.0f, 10.0f + t * 8.0f,
                                                          12.0f + t * 48.0f, b.getHeight() * (0.35f + 0.6f * t)),
                                   10.0f + t * 20.0f);
        }
        return;
    }
    if (n.startsWith("meter_marker"))
    {
        // The marker is a 6 px bar, 12 px from the top of its frame, over a ruby halo.
        const auto seg = juce::Rectangle<float>(2.0f, 12.0f, b.getWidth() - 4.0f, 6.0f);
        g.setColour(ruby.withAlpha(0.4f));
        g.fillRoundedRectangle(seg.expanded(2.0f, 3.0f), 3.0f);
        g.setColour(juce::Colour(0xffffd0b0));
        g.fillRoundedRectangle(seg, 1.5f);
        return;
    }
    if (n.startsWith("meter_output_glow"))
    {
        // Names ending in "rms" take the RMS colour, and every other name takes amber.
        const auto colour = n.endsWith("rms") ? juce::Colour(0xffd9e8a8) : amber;
        for (int i = 0; i < 20; ++i)
        {
            const float t = (float)i / 20.0f;
            g.setColour(colour.withAlpha(0.045f * (1.0f - t)));
            // At t 0 the ellipse is reduced by 45% of the width (plus 4 px) on each side, a small
            // core. As t approaches 1 it grows to the frame less 4 px, so the overlapping centre
            // is brightest.
            g.fillEllipse(
                b.reduced(b.getWidth() * 0.45f * (1.0f - t) + 4.0f, b.getHeight() * 0.3f * (1.0f - t) + 4.0f));
        }
        return;
    }
    if (n.startsWith("meter_gr_face"))
        return grFace(g, e, fonts);
    if (n.startsWith("meter_gr_needle"))
    {
        // Each frame carries the whole face under its needle: drawn over the face it changes nothing, and a picture
        // without transparent pixels decodes into 3 bytes a pixel instead of 4.
        grFace(g, e, fonts);
        return grNeedle(g, e, frame);
    }
    // Names that match no earlier prefix, including this one when it fails, fall through and draw
    // nothing.
    if (n.startsWith("meter_drive_lamp"))
        return driveLamp(g, e, frame);
}
} // namespace Console_Art
