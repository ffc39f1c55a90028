// The faces of the strip: the chassis and its fixed faces (background), the compressor and EQ faces in their model
// colours (section panels), their wear (aged overlays), the glass over the meters (top layer), and the transparent
// printing that each panel lays over its face (columns, model panels, input plates, meter frame).
#include "Console_Art.h"
#include "Console_Style.h"
#include "panels/Panel_Layouts.h"

#include <cmath>
#include <iterator>

namespace Console_Art
{
using namespace Console_Style;
namespace
{
juce::String middleDot()
{
    return juce::String::fromUTF8("  \xc2\xb7  ");
}

// Faces in design units of the editor (the background and section panel pictures are drawn 1:1).
const juce::Rectangle<float> preampFace{70.0f, 132.0f, 307.0f, 692.0f};
const juce::Rectangle<float> compFace{381.0f, 132.0f, 352.0f, 582.0f};
const juce::Rectangle<float> eqFace{737.0f, 132.0f, 346.0f, 582.0f};
const juce::Rectangle<float> masterFace{1087.0f, 132.0f, 172.0f, 692.0f};
const juce::Rectangle<float> footRail{381.0f, 718.0f, 702.0f, 106.0f};
const juce::Rectangle<float> presetRail{548.0f, 46.0f, 730.0f, 82.0f};
const juce::Rectangle<float> inputWell{88.0f, 178.0f, 98.0f, 532.0f};
const juce::Rectangle<float> outputWell{1266.0f, 178.0f, 104.0f, 532.0f};
const juce::Rectangle<float> grWindow{454.0f + 6.0f, 176.5f + 6.0f, 192.0f - 12.0f, 97.0f - 6.0f};

void cornerScrews(juce::Graphics& g, juce::Rectangle<float> face, float inset, float size)
{
    int i = 0;
    for (auto p : {face.getTopLeft(), face.getTopRight(), face.getBottomLeft(), face.getBottomRight()})
    {
        const auto c =
            p + juce::Point<float>(p.x < face.getCentreX() ? inset : -inset, p.y < face.getCentreY() ? inset : -inset);
        screw(g, c, size, 25.0f + 37.0f * (float)i++ + face.getX() * 0.3f);
    }
}

void meterWell(juce::Graphics& g, juce::Rectangle<float> well, const Fonts& fonts, const juce::String& title)
{
    recessedWell(g, well, 8.0f, juce::Colour(0xff0c0c0d));
    // dB marks beside the bars: the peak range runs from -48 dB at the bottom to +1 dB at the top.
    const float top = well.getY() + 11.0f, bottom = well.getY() + 11.0f + 510.0f;
    for (int db : {0, -3, -6, -10, -15, -20, -30, -40})
    {
        const float y = juce::jmap((float)db, 1.0f, -48.0f, top, bottom);
        g.setColour(creamDim.withAlpha(0.55f));
        g.drawLine(well.getCentreX() - 3.0f, y, well.getCentreX() + 3.0f, y, 1.0f);
    }
    engraveText(g, title, well.withY(well.getY() - 24.0f).withHeight(18.0f), geometric(fonts, 13.0f, 0.3f), cream);
    engraveText(g, "L", {well.getX(), well.getBottom() + 4.0f, well.getWidth() * 0.5f, 16.0f}, geometric(fonts, 12.0f),
                creamDim);
    engraveText(g, "R", {well.getCentreX(), well.getBottom() + 4.0f, well.getWidth() * 0.5f, 16.0f},
                geometric(fonts, 12.0f), creamDim);
}
} // namespace

void drawBackground(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    const auto b = juce::Rectangle<int>(e.width, e.frameHeight);
    fillMaterial(g, b, chassis, Material::enamel, 1);
    // A slow fall-off of light towards the lower corners.
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, (float)b.getCentreX(), 200.0f,
                                           juce::Colours::black.withAlpha(0.45f), 0.0f, (float)b.getBottom(), true));
    g.fillRect(b);

    // Brand plate, upper left.
    printText(g, "corvane", {96.0f, 34.0f, 330.0f, 60.0f}, rounded(fonts, 58.0f), cream,
              juce::Justification::centredLeft);
    engraveText(g, "STEREO CHANNEL STRIP", {100.0f, 94.0f, 330.0f, 18.0f}, geometric(fonts, 13.0f, 0.42f), creamDim,
                juce::Justification::centredLeft);

    raisedFace(g, presetRail, 10.0f, juce::Colour(0xff2b2a28), Material::brushed, 2, 5.0f);
    cornerScrews(g, presetRail, 11.0f, 9.0f);

    raisedFace(g, preampFace, 8.0f, pewter, Material::brushed, 3);
    cornerScrews(g, preampFace, 11.0f, 10.0f);
    meterWell(g, inputWell, fonts, "INPUT");

    raisedFace(g, masterFace, 8.0f, pewter, Material::brushed, 4);
    cornerScrews(g, masterFace, 11.0f, 10.0f);
    meterWell(g, outputWell, fonts, "OUTPUT");

    raisedFace(g, footRail, 8.0f, juce::Colour(0xff2e2c2a), Material::brushed, 5);
    cornerScrews(g, footRail, 11.0f, 9.0f);

    // Side cheek on the right with the name turned on its side.
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(
            juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi).translated(1418.0f, 620.0f));
        engraveText(g, "CORVANE", {0.0f, -16.0f, 360.0f, 32.0f}, geometric(fonts, 24.0f, 0.9f),
                    creamDim.withAlpha(0.6f), juce::Justification::centredLeft);
    }
}

void drawSectionPanels(juce::Graphics& g, const Entry& e, int, const Fonts&)
{
    // bg_panel_c<c>_e<e>: the compressor and EQ faces in their model colours; everything else stays see-through.
    const int comp = e.name.fromFirstOccurrenceOf("_c", false, false).getIntValue();
    const int eq = e.name.fromFirstOccurrenceOf("_e", false, false).getIntValue();
    raisedFace(g, compFace, 8.0f, compColour(comp), Material::enamel, 10 + comp);
    if (comp == 0)
    {
        // Hammertone: a soft dimpled pattern over the paint.
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(compFace.toNearestInt());
        for (int i = 0; i < 900; ++i)
        {
            const float x = compFace.getX() + hash(i, 1, 77) * compFace.getWidth();
            const float y = compFace.getY() + hash(i, 2, 77) * compFace.getHeight();
            const float r = 3.0f + hash(i, 3, 77) * 7.0f;
            g.setColour(juce::Colours::white.withAlpha(0.025f));
            g.fillEllipse(x - r, y - r, r * 2.0f, r * 2.0f);
            g.setColour(juce::Colours::black.withAlpha(0.03f));
            g.fillEllipse(x - r * 0.6f, y - r * 0.2f, r * 1.4f, r * 1.2f);
        }
    }
    cornerScrews(g, compFace, 11.0f, 10.0f);
    raisedFace(g, eqFace, 8.0f, eqColour(eq), eq == 2 ? Material::brushed : Material::enamel, 20 + eq);
    cornerScrews(g, eqFace, 11.0f, 10.0f);
}

namespace
{
// The faces the overlay covers, in its own pixels (one design unit each).
const juce::Rectangle<float> agedFaces[] = {preampFace, compFace, eqFace, masterFace, footRail, presetRail};

// Where hands turn things: the axes and outer radii of the knobs for this compressor model, in design units.
struct Knob_Spot
{
    juce::Point<float> centre;
    float radius;
};

juce::Point<float> sectionOrigin(const char* strip)
{
    const juce::String name(strip);
    const auto origin = name.startsWith("comp")     ? Panel_Layouts::compOrigin
                        : name.startsWith("eq")     ? Panel_Layouts::eqOrigin
                        : name.startsWith("master") ? Panel_Layouts::masterOrigin
                                                    : Panel_Layouts::preampOrigin;
    return {origin.x, origin.y};
}

juce::Array<Knob_Spot> knobSpots(int comp)
{
    juce::Array<Knob_Spot> spots;
    const auto otherModel = juce::String("_m") + juce::String(1 - comp);
    for (const auto& k : Panel_Layouts::steppedKnobs)
        if (!juce::String(k.strip).endsWith(otherModel))
            spots.add({sectionOrigin(k.strip) + juce::Point<float>(k.centre.x, k.centre.y), 30.0f});
    for (const auto& k : Panel_Layouts::scaledKnobs)
        spots.add({sectionOrigin(k.strip) + juce::Point<float>(k.centre.x, k.centre.y), k.radius});
    return spots;
}

juce::Array<juce::Point<float>> screwSpots()
{
    juce::Array<juce::Point<float>> spots;
    for (const auto& f : agedFaces)
        for (auto c : {f.getTopLeft(), f.getTopRight(), f.getBottomLeft(), f.getBottomRight()})
            spots.add(c +
                      juce::Point<float>(c.x < f.getCentreX() ? 11.0f : -11.0f, c.y < f.getCentreY() ? 11.0f : -11.0f));
    return spots;
}

// Distance to the nearest face edge, and to the nearest face corner, from inside or out.
std::pair<float, float> edgeAndCornerDistance(float x, float y)
{
    float edge = 1.0e6f, corner = 1.0e6f;
    for (const auto& f : agedFaces)
    {
        const float dx = juce::jmin(std::abs(x - f.getX()), std::abs(x - f.getRight()));
        const float dy = juce::jmin(std::abs(y - f.getY()), std::abs(y - f.getBottom()));
        const bool withinX = x > f.getX() - 12.0f && x < f.getRight() + 12.0f;
        const bool withinY = y > f.getY() - 12.0f && y < f.getBottom() + 12.0f;
        if (withinY)
            edge = juce::jmin(edge, dx);
        if (withinX)
            edge = juce::jmin(edge, dy);
        if (withinX && withinY)
            corner = juce::jmin(corner, std::sqrt(dx * dx + dy * dy));
    }
    return {edge, corner};
}
} // namespace

void drawAged(juce::Graphics& g, const Entry& e, int, const Fonts&)
{
    // Shown at the Condition knob's alpha, so half strength (the default) must read as a gentle patina and full
    // strength as gear that has seen years of sessions. Wear goes where hands and time put it: grime settles at the
    // face edges, in the corners and around the screws, hairlines gather round the knobs, and the middle of a face
    // only fades. The legends lie above this layer and stay readable at full age.
    const int comp = e.name.fromFirstOccurrenceOf("_c", false, false).getIntValue();
    const int eq = e.name.fromFirstOccurrenceOf("_e", false, false).getIntValue();
    const int seed = 300 + comp * 10 + eq;
    const auto knobs = knobSpots(comp);
    const auto screws = screwSpots();

    juce::Image grime(juce::Image::ARGB, e.width, e.frameHeight, true, juce::SoftwareImageType());
    {
        juce::Image::BitmapData data(grime, juce::Image::BitmapData::writeOnly);
        const auto dirt = juce::Colour(0xff2a1e12), faded = juce::Colour(0xffb8b0a0);
        for (int y = 0; y < e.frameHeight; ++y)
            for (int x = 0; x < e.width; ++x)
            {
                const float fx = (float)x, fy = (float)y;
                const auto [edge, corner] = edgeAndCornerDistance(fx, fy);
                float screwDistance = 1.0e6f;
                for (auto s : screws)
                    screwDistance = juce::jmin(screwDistance, s.getDistanceFrom({fx, fy}));
                // Dirt is thickest in the seams and corners and thins out within a finger's width of them.
                const float settled = juce::jmax(std::exp(-edge / 20.0f) * 0.6f, std::exp(-corner / 48.0f),
                                                 std::exp(-juce::jmax(0.0f, screwDistance - 6.0f) / 9.0f) * 0.85f);
                const float n = smoothNoise(fx / 46.0f, fy / 46.0f, seed) * 0.6f +
                                smoothNoise(fx / 12.0f, fy / 12.0f, seed + 1) * 0.28f + hash(x, y, seed + 2) * 0.12f;
                const float patchy = juce::jlimit(0.0f, 1.0f, 0.25f + (n - 0.45f) * 2.2f);
                // Fades out towards the overlay's right and lower edges, where the chassis continues uncovered.
                const float fade = juce::jlimit(0.0f, 1.0f, (float)juce::jmin(e.width - x, e.frameHeight - y) / 60.0f);
                const float dirtAlpha = juce::jlimit(0.0f, 0.6f, settled * patchy * 0.9f) * fade;
                // Paint and anodising bleached a little by years of light, faint and soft over the whole face.
                const float bleach = 0.08f * smoothNoise(fx / 180.0f, fy / 180.0f, seed + 3) * fade;
                const auto c =
                    faded.withAlpha(bleach).interpolatedWith(dirt, dirtAlpha / (dirtAlpha + bleach + 1.0e-6f));
                data.setPixelColour(x, y, c.withAlpha(juce::jmin(1.0f, dirtAlpha + bleach)));
            }
    }
    g.drawImageAt(grime, 0, 0);

    // Hairlines: short arcs round the knobs, where fingers and rings brush the paint while turning them.
    const auto hairline = juce::Colour(0xffe8e0d0);
    for (int i = 0; i < 110; ++i)
    {
        const auto& k = knobs.getReference(i % knobs.size());
        const float angle = hash(i, 11, seed) * juce::MathConstants<float>::twoPi;
        const float r = k.radius + 2.0f + hash(i, 12, seed) * 16.0f;
        const float sweep = (3.0f + hash(i, 14, seed) * 9.0f) / r;
        juce::Path arc;
        arc.addCentredArc(k.centre.x, k.centre.y, r, r, 0.0f, angle, angle + sweep, true);
        g.setColour(hairline.withAlpha(0.14f + 0.2f * hash(i, 15, seed)));
        g.strokePath(arc, juce::PathStrokeType(0.5f));
    }
    // A few straight ones along the face edges, where racks, hands and cables rub.
    for (int i = 0; i < 60; ++i)
    {
        const auto& f = agedFaces[i % (int)std::size(agedFaces)];
        const float t = hash(i, 21, seed);
        const int side = (int)(hash(i, 22, seed) * 4.0f);
        const float inset = 3.0f + hash(i, 23, seed) * 14.0f;
        const juce::Point<float> p =
            side == 0   ? juce::Point<float>(f.getX() + t * f.getWidth(), f.getY() + inset)
            : side == 1 ? juce::Point<float>(f.getX() + t * f.getWidth(), f.getBottom() - inset)
            : side == 2 ? juce::Point<float>(f.getX() + inset, f.getY() + t * f.getHeight())
                        : juce::Point<float>(f.getRight() - inset, f.getY() + t * f.getHeight());
        // Mostly along the edge, a few degrees off it.
        const float along = side < 2 ? 0.0f : juce::MathConstants<float>::halfPi;
        const float a = along + (hash(i, 24, seed) - 0.5f) * 0.5f, len = 4.0f + hash(i, 25, seed) * 12.0f;
        g.setColour(hairline.withAlpha(0.12f + 0.18f * hash(i, 26, seed)));
        g.drawLine(p.x, p.y, p.x + std::cos(a) * len, p.y + std::sin(a) * len, 0.45f);
    }
    // Screwdriver slips: a tiny bright nick beside some screw heads.
    for (int i = 0; i < screws.size(); ++i)
    {
        if (hash(i, 31, seed) < 0.55f)
            continue;
        const auto s = screws[i];
        const float a = hash(i, 32, seed) * juce::MathConstants<float>::twoPi;
        const float r0 = 6.5f, r1 = r0 + 2.0f + hash(i, 33, seed) * 4.0f;
        g.setColour(hairline.withAlpha(0.3f));
        g.drawLine(s.x + std::cos(a) * r0, s.y + std::sin(a) * r0, s.x + std::cos(a) * r1, s.y + std::sin(a) * r1,
                   0.5f);
    }
    // Chipped paint: a few small flakes at the painted faces' corners.
    for (int i = 0; i < 26; ++i)
    {
        const auto& f = hash(i, 41, seed) < 0.5f ? compFace : eqFace;
        const bool left = hash(i, 42, seed) < 0.5f, top = hash(i, 43, seed) < 0.5f;
        const float along = 4.0f + hash(i, 44, seed) * 40.0f;
        const bool onVertical = hash(i, 45, seed) < 0.5f;
        const float cx = left ? f.getX() : f.getRight(), cy = top ? f.getY() : f.getBottom();
        const float x = onVertical ? cx : cx + (left ? along : -along);
        const float y = onVertical ? cy + (top ? along : -along) : cy;
        const float r = 0.6f + hash(i, 46, seed) * 1.2f;
        g.setColour(juce::Colour(0xffa8a198).withAlpha(0.5f));
        g.fillEllipse(x - r, y - r * 0.7f, r * 2.0f, r * 1.4f);
    }
}

void drawTopLayer(juce::Graphics& g, const Entry& e, int, const Fonts&)
{
    // Glass over the meter wells and the gain-reduction window (this picture is 1.25 design units per pixel).
    const float s = (float)e.width / 1456.0f;
    for (auto well : {inputWell, outputWell, grWindow})
    {
        const auto r = well.transformedBy(juce::AffineTransform::scale(s));
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(r.toNearestInt());
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.10f), r.getX(), r.getY(),
                                               juce::Colours::transparentWhite, r.getX(),
                                               r.getY() + r.getHeight() * 0.3f, false));
        g.fillRect(r);
        // A diagonal sheen.
        juce::Path sheen;
        sheen.addQuadrilateral(r.getX(), r.getY() + r.getHeight() * 0.1f, r.getRight(), r.getY() - r.getWidth() * 0.2f,
                               r.getRight(), r.getY() + r.getWidth() * 0.15f, r.getX(),
                               r.getY() + r.getHeight() * 0.1f + r.getWidth() * 0.55f);
        g.setColour(juce::Colours::white.withAlpha(0.05f));
        g.fillPath(sheen);
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        g.drawRoundedRectangle(r.reduced(1.0f), 8.0f * s, 2.5f);
    }
}

void drawInputPlate(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    // The input plate at the far left: a raised nameplate that tells the input layout and the LINE/MIC choice.
    const auto b = juce::Rectangle<float>((float)e.width, (float)e.frameHeight);
    const bool mic = e.name.endsWith("_mic"), stereo = e.name.contains("stereo");
    // The plate fills its picture (an opaque picture decodes smaller); its raised centre strip carries the print.
    fillMaterial(g, b.toNearestInt(), chassis, Material::enamel, 1);
    const auto plate = b.reduced(10.0f, 14.0f);
    raisedFace(g, plate, 8.0f, juce::Colour(0xff2c2a27), Material::brushed, 40, 5.0f);
    screw(g, {plate.getCentreX(), plate.getY() + 16.0f}, 11.0f, 30.0f);
    screw(g, {plate.getCentreX(), plate.getBottom() - 16.0f}, 11.0f, 110.0f);
    jewel(g, {plate.getCentreX(), plate.getY() + 56.0f}, 9.0f, mic ? ruby : amber, true, false);
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                       .translated(plate.getCentreX(), plate.getBottom() - 40.0f));
    engraveText(g, juce::String(stereo ? "STEREO" : "MONO") + middleDot() + (mic ? "MIC" : "LINE"),
                {0.0f, -16.0f, 420.0f, 32.0f}, geometric(fonts, 26.0f, 0.35f), cream, juce::Justification::centredLeft);
}

void drawPanelPrint(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    const auto& n = e.name;
    const int model = juce::jmax(0, modelOf(n));
    // Each print is drawn from `origin` (design units of its panel) at 0.8: design point -> picture pixel.
    auto place = [](juce::Point<float> origin, float x, float y, float w, float h)
    { return juce::Rectangle<float>((x - origin.x) / 0.8f, (y - origin.y) / 0.8f, w / 0.8f, h / 0.8f); };
    auto title = [&](juce::Rectangle<float> r, const juce::String& t)
    { engraveText(g, t, r, geometric(fonts, r.getHeight() * 0.8f, 0.4f), cream); };
    auto label = [&](juce::Rectangle<float> r, const juce::String& t)
    { printText(g, t, r, geometric(fonts, 13.0f, 0.18f), cream); };

    if (n == "preamp_column")
    {
        const juce::Point<float> o{193.0f, 121.0f};
        title(place(o, 195, 136, 180, 18), "PREAMP");
        g.setColour(cream.withAlpha(0.4f));
        g.drawLine(place(o, 205, 158, 160, 1).getX(), place(o, 205, 158, 160, 1).getY(),
                   place(o, 205, 158, 160, 1).getRight(), place(o, 205, 158, 160, 1).getY(), 1.2f);
        label(place(o, 194, 468, 46, 12), "TRIM");
        label(place(o, 194, 560, 40, 11), "DRIVE");
        return;
    }
    if (n == "master_column")
    {
        const juce::Point<float> o{0.0f, 1.0f};
        title(place(o, 10, 16, 180, 18), "MASTER");
        g.setColour(cream.withAlpha(0.4f));
        const auto line = place(o, 25, 38, 150, 1);
        g.drawLine(line.getX(), line.getY(), line.getRight(), line.getY(), 1.2f);
        label(place(o, 40, 264, 120, 11), "CONDITION");
        label(place(o, 40, 368, 120, 11), "OUTPUT");
        return;
    }
    if (n.startsWith("comp_panel"))
    {
        const juce::Point<float> o{3.0f, 1.0f};
        title(place(o, 20, 16, 320, 18), "COMPRESSOR");
        label(place(o, 52, 274, 100, 11), "THRESHOLD");
        label(place(o, 60, 402, 82, 11), "RATIO");
        label(place(o, 216, 402, 84, 11), "RECOVERY");
        label(place(o, 60, 514, 84, 11), "MAKEUP");
        label(place(o, 222, 514, 74, 11), "MIX");
        printText(g, model == 0 ? "25" : "32", place(o, 300, 14, 40, 22), rounded(fonts, 24.0f), amber.brighter(0.2f));
        return;
    }
    if (n.startsWith("eq_panel"))
    {
        const juce::Point<float> o{3.0f, 1.0f};
        static const char* names[] = {"84", "31", "MOD"};
        title(place(o, 20, 16, 320, 18), "EQUALIZER");
        printText(g, names[juce::jlimit(0, 2, model)], place(o, 296, 14, 50, 22), rounded(fonts, 24.0f),
                  amber.brighter(0.2f));
        label(place(o, 22, 126, 42, 11), "HIGH");
        label(place(o, 22, 247, 42, 11), "MID");
        label(place(o, 22, 366, 42, 11), "LOW");
        label(place(o, 52, 582, 86, 11), "HIGH PASS");
        label(place(o, 226, 582, 84, 11), "LOW PASS");
        return;
    }
    if (n.startsWith("preamp_linemic_plate") || n.startsWith("preamp_overlay"))
    {
        // The LINE/MIC plate prints the input layout in a small lamp window under the section title; the stereo
        // overlay adds the model's link note beside it.
        const juce::Point<float> o{0.0f, 0.0f};
        const bool mic = n.endsWith("_mic") || n.contains("_mic_");
        if (n.startsWith("preamp_linemic_plate"))
        {
            const bool stereo = n.contains("stereo");
            const auto window = place(o, 212, 164, 146, 20);
            recessedWell(g, window, 5.0f, glass);
            glow(g, window.getCentre(), window.getWidth() * 0.4f, amber, 0.12f);
            printText(g, juce::String(stereo ? "STEREO" : "MONO") + middleDot() + (mic ? "MIC" : "LINE"), window,
                      geometric(fonts, 15.0f, 0.25f), amber.brighter(0.3f));
            return;
        }
        static const char* names[] = {"84", "31", "Mod"};
        printText(g, juce::String(names[juce::jlimit(0, 2, model)]) + (mic ? " MIC" : " LINE") + middleDot() + "LINKED",
                  place(o, 200, 190, 170, 12), geometric(fonts, 12.0f, 0.2f), creamDim);
        return;
    }
    if (n.startsWith("comp_meter_frame"))
    {
        // A bezel around the gain-reduction window (the face shows through it), the name plate beneath.
        const auto b = juce::Rectangle<float>((float)e.width, (float)e.frameHeight);
        const auto window = juce::Rectangle<float>(7.5f, 7.5f, 225.0f, 114.0f);
        juce::Path frame;
        frame.addRoundedRectangle(b, 10.0f);
        juce::Path hole;
        hole.addRoundedRectangle(window, 6.0f);
        frame.addPath(hole);
        frame.setUsingNonZeroWinding(false);
        const auto metal = model == 0 ? juce::Colour(0xff8a8780) : juce::Colour(0xff2a2d33);
        fillMaterial(g, b.toNearestInt(), metal, Material::brushed, 60 + model, frame);
        g.setColour(juce::Colours::black.withAlpha(0.7f));
        g.drawRoundedRectangle(window.expanded(0.5f), 6.0f, 1.5f);
        g.setColour(juce::Colours::white.withAlpha(0.3f));
        g.drawRoundedRectangle(b.reduced(0.75f), 10.0f, 1.0f);
        printText(g, "GAIN REDUCTION", {0.0f, 124.0f, b.getWidth(), 24.0f}, geometric(fonts, 13.0f, 0.3f),
                  model == 0 ? ink : cream);
        for (auto p : {juce::Point<float>(10, 136), juce::Point<float>(230, 136)})
            screw(g, p, 8.0f, p.x);
        return;
    }
    if (n.startsWith("comp_meter_ageing"))
    {
        // Glass that has aged with the console, drawn over the window at the Condition knob's alpha: a faint warm
        // tint deepening towards the rim, dust settled in the corners, and one short hairline crack from the bezel.
        const auto window = juce::Rectangle<float>(7.5f, 7.5f, 225.0f, 114.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffc8a040).withAlpha(0.06f), window.getCentreX(),
                                               window.getCentreY(), juce::Colour(0xff5a3a10).withAlpha(0.26f),
                                               window.getX(), window.getY(), true));
        g.fillRoundedRectangle(window, 6.0f);
        const int seed = 500 + model;
        for (int i = 0; i < 70; ++i)
        {
            // Dust drifts into the corners: each speck sits near one, further out the rarer.
            const bool left = hash(i, 4, seed) < 0.5f, top = hash(i, 5, seed) < 0.4f;
            const float dx = hash(i, 1, seed) * hash(i, 6, seed) * window.getWidth() * 0.45f;
            const float dy = hash(i, 2, seed) * hash(i, 7, seed) * window.getHeight() * 0.6f;
            const float x = left ? window.getX() + 2.0f + dx : window.getRight() - 2.0f - dx;
            const float y = top ? window.getY() + 2.0f + dy : window.getBottom() - 2.0f - dy;
            const float r = 0.5f + 0.5f * hash(i, 8, seed);
            g.setColour(juce::Colour(0xff30281c).withAlpha(0.18f + 0.22f * hash(i, 3, seed)));
            g.fillEllipse(x - r, y - r, r * 2.0f, r * 2.0f);
        }
        juce::Path crack;
        crack.startNewSubPath(window.getRight() - 3.0f, window.getY() + 9.0f);
        crack.lineTo(window.getRight() - 14.0f, window.getY() + 19.0f);
        crack.lineTo(window.getRight() - 18.0f, window.getY() + 30.0f);
        g.setColour(juce::Colours::white.withAlpha(0.22f));
        g.strokePath(crack, juce::PathStrokeType(0.5f));
        return;
    }
}
} // namespace Console_Art
