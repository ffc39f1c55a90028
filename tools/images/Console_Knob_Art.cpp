// Knobs and the plates under them: continuous knobs over printed scales, pointer knobs over their choice texts. Both
// are placed from Panel_Layouts.h, so every scale is centred on the knob the panel puts over it.
#include "Console_Art.h"
#include "Console_Style.h"
#include "Legend_Placement.h"

#include <cmath>

namespace Console_Art
{
using namespace Console_Style;
namespace
{
juce::Colour accentFor(const juce::String& name)
{
    const int model = juce::jmax(0, modelOf(name));
    if (name.startsWith("preamp"))
        return preampColour(model).brighter(0.6f);
    if (name.startsWith("comp"))
        return model == 0 ? juce::Colour(0xffb9c4b4) : juce::Colour(0xff7f9cc8);
    if (name.startsWith("eq"))
        return eqColour(model).brighter(model == 2 ? 1.2f : 0.9f);
    return amber;
}

// Continuous knobs: frame i of n used frames turns from the start to the end of the travel.
float travelAngle(const Image_Manifest::Entry& entry, int frame)
{
    // Clamping to at least 2 frames keeps the divisor used - 1 at 1 or more. With 128 used frames,
    // frame 64 gives 64/127 ≈ 0.5 of the travel and frame 127 gives the end. Frames past used - 1
    // are clamped to 1, so they stay at the end of the travel.
    const int used = juce::jmax(2, entry.usedFrames);
    const float proportion = juce::jmin(1.0f, (float)frame / (float)(used - 1));
    return juce::degreesToRadians(Panel_Layouts::knobStartDegrees +
                                  (Panel_Layouts::knobEndDegrees - Panel_Layouts::knobStartDegrees) * proportion);
}

// Draws a radial tick from radius from to radius to, measured from the centre. Angle 0 points
// straight up and positive angles turn clockwise, because screen y grows downward: π/2 gives
// direction (1, 0), to the right.
void ticks(juce::Graphics& g, juce::Point<float> centre, float from, float to, float angle, float width,
           juce::Colour colour)
{
    const juce::Point<float> d(std::sin(angle), -std::cos(angle));
    g.setColour(colour);
    g.drawLine({centre + d * from, centre + d * to}, width);
}

void drawLegends(juce::Graphics& g, const std::vector<Legend_Placement::Legend>& legends,
                 const juce::Typeface::Ptr& face, juce::Colour colour)
{
    for (auto& legend : legends)
    {
        // A legend with no positive font height is left unprinted.
        if (legend.fontHeight <= 0.0f)
            continue;
        const auto font = Legend_Placement::legendFont(face, legend.fontHeight, legend.horizontalScale);
        printText(g, legend.text, legend.box, font, colour);
    }
}
} // namespace

// Looks the name up in three places, in this order: the scaled knobs, then the stepped knobs, then
// the option menu's knob. Each strip frame is drawn at its own position.
void drawKnobStrip(juce::Graphics& g, const Image_Manifest::Entry& entry, int frame, const Image_Art::Fonts&)
{
    if (auto* knob = Legend_Placement::rowFor(Panel_Layouts::scaledKnobs, entry.name, false))
    {
        // Moves the panel's knob centre into the strip picture: subtract the picture's origin,
        // then divide by knobScale. With centre.x 100, knobAt.x 60 and knobScale 0.8, the result
        // is (100 - 60) / 0.8 = 50 px.
        const juce::Point<float> centre((knob->centre.x - knob->knobAt.x) / knob->knobScale,
                                        (knob->centre.y - knob->knobAt.y) / knob->knobScale);
        const float radius = knob->radius / knob->knobScale;
        // The last argument is true only for knobs whose radius in the picture exceeds 36 px.
        roundKnob(g, centre, radius, travelAngle(entry, frame), accentFor(entry.name), radius > 36.0f);
        return;
    }
    if (auto* knob = Legend_Placement::rowFor(Panel_Layouts::steppedKnobs, entry.name, false))
    {
        // Stepped knobs are converted with toPlate and imageFraction rather than knobScale, the
        // same way their plates below are.
        const auto centre = Legend_Placement::toPlate(knob->knobAt, knob->centre.x, knob->centre.y);
        const float radius = Legend_Placement::steppedRadius(*knob) / Panel_Layouts::imageFraction;
        // Frames beyond the last step keep showing the last step's position.
        pointerKnob(g, centre, radius, Legend_Placement::stepAngle(*knob, juce::jmin(frame, knob->steps - 1)),
                    accentFor(entry.name));
        return;
    }
    // The option menu's knob: one picture, no travel.
    const auto bounds = juce::Rectangle<float>((float)entry.width, (float)entry.frameHeight);
    // The radius is 40% of the frame's shorter side. Angle 0 draws the knob at rest, so the
    // picture has no travel.
    roundKnob(g, bounds.getCentre(), juce::jmin(bounds.getWidth(), bounds.getHeight()) * 0.4f, 0.0f, amber, true);
}

// The frame argument is ignored because a plate is a single picture. The true argument to rowFor
// picks the plate's row rather than the knob strip's.
void drawKnobPlate(juce::Graphics& g, const Image_Manifest::Entry& entry, int, const Image_Art::Fonts& fonts)
{
    const auto plate = juce::Rectangle<float>((float)entry.width, (float)entry.height);
    if (auto* knob = Legend_Placement::rowFor(Panel_Layouts::scaledKnobs, entry.name, true))
    {
        const auto centre = Legend_Placement::toPlate(knob->plateAt, knob->centre.x, knob->centre.y);
        const float radius = knob->radius / Panel_Layouts::imageFraction;
        // The legends are computed here but drawn last, so they lie over the rings and ticks.
        const auto legends = Legend_Placement::scaledLegends(*knob, fonts.robotoMono);

        if (entry.name.startsWith("preamp_model_plate"))
        {
            // The preamp's escutcheon carries the model's colour: a round enamel plate under the drive knob.
            const int model = juce::jmax(0, modelOf(entry.name));
            // The disc is as large as the plate's shorter side allows, less 2 px. It is centred on
            // the knob, not on the plate.
            const float r = juce::jmin(plate.getWidth(), plate.getHeight()) * 0.5f - 2.0f;
            const auto disc = juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(centre);
            juce::Path shape;
            shape.addEllipse(disc);
            // The shadow goes down first, then the enamel with a seed per model, then a rim stroke
            // that is light at the top and dark at the bottom.
            juce::DropShadow(juce::Colours::black.withAlpha(0.7f), 8, {0, 3}).drawForPath(g, shape);
            fillMaterial(g, disc.getSmallestIntegerContainer(), preampColour(model), Material::enamel, 31 + model,
                         shape);
            g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.4f), 0.0f, disc.getY(),
                                                   juce::Colours::black.withAlpha(0.6f), 0.0f, disc.getBottom(),
                                                   false));
            g.strokePath(shape, juce::PathStrokeType(1.5f));

            // The drive lamp of the meter layer shows through a bezel at the plate's upper left corner (the meter
            // places a 28-unit lamp at (221, 528) of the preamp panel): a chrome ring around a see-through hole.
            const auto lamp = Legend_Placement::toPlate(knob->plateAt, 221.0f + 14.0f, 528.0f + 14.4f);
            juce::Path ring;
            ring.addEllipse(juce::Rectangle<float>(30.0f, 30.0f).withCentre(lamp));
            ring.addEllipse(juce::Rectangle<float>(21.0f, 21.0f).withCentre(lamp));
            // Even-odd filling makes the inner ellipse cut a hole in the outer one, so only the
            // ring is painted and the lamp shows through the middle.
            ring.setUsingNonZeroWinding(false);
            juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 4, {0, 2}).drawForPath(g, ring);
            g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe6e2da), lamp.x, lamp.y - 15.0f,
                                                   juce::Colour(0xff45423e), lamp.x, lamp.y + 15.0f, false));
            g.fillPath(ring);
            g.setColour(juce::Colours::black.withAlpha(0.6f));
            g.drawEllipse(juce::Rectangle<float>(21.0f, 21.0f).withCentre(lamp), 1.0f);
        }
        else
        {
            // A faint recessed ring where the knob sits, so it reads as mounted in the face.
            g.setColour(juce::Colours::black.withAlpha(0.28f));
            // The ring's diameter is 2.2 times the radius, so it reaches 0.1 radius beyond the
            // knob's edge. The 1 px lower highlight then reads as a lit lower lip.
            g.fillEllipse(juce::Rectangle<float>(radius * 2.2f, radius * 2.2f).withCentre(centre));
            g.setColour(juce::Colours::white.withAlpha(0.08f));
            g.drawEllipse(juce::Rectangle<float>(radius * 2.2f, radius * 2.2f).withCentre(centre.translated(0, 1)),
                          1.0f);
        }

        // Scales with a sixth labelled mark get 21 minor ticks, and others get 11. The ticks are
        // spread evenly, i / (minor - 1), so the first sits at the start of the travel and the
        // last at the end.
        const int minor = knob->marks[5].text != nullptr ? 21 : 11;
        for (int i = 0; i < minor; ++i)
        {
            const float angle = juce::degreesToRadians(
                Panel_Layouts::knobStartDegrees +
                (Panel_Layouts::knobEndDegrees - Panel_Layouts::knobStartDegrees) * (float)i / (float)(minor - 1));
            ticks(g, centre, radius + 2.5f, radius + 5.5f, angle, 1.0f, creamDim.withAlpha(0.8f));
        }
        // Each labelled mark gets a longer, heavier tick at its own value's angle from degreesFor,
        // rather than at an even spacing.
        for (auto& mark : knob->marks)
            if (mark.text != nullptr)
                ticks(g, centre, radius + 2.0f, radius + 7.5f,
                      juce::degreesToRadians(Panel_Layouts::degreesFor(*knob, mark.value)), 1.8f, cream);
        drawLegends(g, legends, fonts.robotoMono, cream);
        return;
    }
    if (auto* knob = Legend_Placement::rowFor(Panel_Layouts::steppedKnobs, entry.name, true))
    {
        const auto centre = Legend_Placement::toPlate(knob->plateAt, knob->centre.x, knob->centre.y);
        const float radius = Legend_Placement::steppedRadius(*knob) / Panel_Layouts::imageFraction;
        g.setColour(juce::Colours::black.withAlpha(0.3f));
        // A shadow disc of 1.5 times the radius sits under the pointer knob.
        g.fillEllipse(juce::Rectangle<float>(radius * 1.5f, radius * 1.5f).withCentre(centre));
        // A printed arc joins the step marks.
        const float first = Legend_Placement::stepAngle(*knob, 0);
        const float last = Legend_Placement::stepAngle(*knob, knob->steps - 1);
        juce::Path arc;
        // If the last step's angle is numerically below the first, 2π is added so the arc still
        // runs forward from the first step to the last. For example, first 5.5 and last 0.8 become
        // an arc from 5.5 to 7.08.
        arc.addCentredArc(centre.x, centre.y, radius + 3.0f, radius + 3.0f, 0.0f, first,
                          last < first ? last + juce::MathConstants<float>::twoPi : last, true);
        g.setColour(creamDim.withAlpha(0.7f));
        g.strokePath(arc, juce::PathStrokeType(1.0f));
        // Every step gets the same heavy tick, so the ticks mark each position the pointer can
        // take.
        for (int i = 0; i < knob->steps; ++i)
        {
            const float angle = Legend_Placement::stepAngle(*knob, i);
            ticks(g, centre, radius + 1.0f, radius + 5.0f, angle, 2.0f, cream);
        }
        // Stepped legends are laid out against the whole plate rectangle.
        drawLegends(g, Legend_Placement::steppedLegends(*knob, plate, fonts.robotoMono), fonts.robotoMono, cream);
    }
}
} // namespace Console_Art
