/*
 * Paints the console's look into a juce::Graphics context: per-section face colours, procedural
 * material textures, raised faces and recessed wells, screws, text styles, glows, knobs, keys and
 * jewels. Each painter sets the context's colour or gradient and paints in layer order, so later
 * layers cover earlier ones; only fillMaterial and recessedWell save and restore state, and the
 * fill left by any call stays set for the caller. Texture comes from hash and smoothNoise, which
 * depend only on coordinates and seed, so a given seed repeats the same picture. fillMaterial
 * samples them at absolute coordinates, so neighbouring areas with one seed join seamlessly.
 */
#include "Console_Style.h"

#include "shared_constants/Label_Face.h"

#include <cmath>

namespace Console_Style
{
// The model is clamped with jlimit, so modelOf's -1 or any value out of range picks the first or
// last entry instead of reading past the table.
juce::Colour preampColour(int model)
{
    // Oxblood, slate blue, olive drab.
    static const juce::uint32 colours[] = {0xff6b2622, 0xff2e4556, 0xff4b5231};
    return juce::Colour(colours[juce::jlimit(0, 2, model)]);
}

// Clamped to 0..1: model 5 gives the second entry, -1 the first.
juce::Colour compColour(int model)
{
    // Grey-green hammertone, midnight navy.
    static const juce::uint32 colours[] = {0xff4a544d, 0xff1f2a3c};
    return juce::Colour(colours[juce::jlimit(0, 1, model)]);
}

juce::Colour eqColour(int model)
{
    // Racing green, burgundy, gunmetal.
    static const juce::uint32 colours[] = {0xff25402f, 0xff4c2029, 0xff3a3d41};
    return juce::Colour(colours[juce::jlimit(0, 2, model)]);
}

// Tries "_m" first, then "_e", checking only the last occurrence of each, and returns the one
// digit right after the tag; the digit need not end the name, and "_m12" yields 1. A tag without a
// digit falls through to the next tag. Example: "eq_m2" finds "_m" at 2, reads index 4, returns 2.
int modelOf(const juce::String& name)
{
    for (auto tag : {"_m", "_e"})
    {
        const int at = name.lastIndexOf(tag);
        // The at + 2 < length test keeps name[at + 2] inside the string.
        if (at >= 0 && at + 2 < name.length() && juce::CharacterFunctions::isDigit(name[at + 2]))
            return name[at + 2] - '0';
    }
    return -1;
}

// Mixes the three inputs by multiply-add in wrapping 32-bit unsigned arithmetic (negative
// coordinates just wrap to large values), then scrambles with an xor-shift, a multiply and a
// second xor-shift.
float hash(int x, int y, int seed)
{
    // Unsigned arithmetic wraps by definition; the signed products overflowed (undefined) for large coordinates.
    auto h = (juce::uint32)x * 374761393u + (juce::uint32)y * 668265263u + (juce::uint32)seed * 982451653u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by 2^24: a float holds every such value exactly and the
    // largest, 0xffffff / 0x1000000, stays below 1, so the range is [0, 1).
    return (float)(h & 0xffffff) / (float)0x1000000;
}

// Value noise: hashes the four lattice corners around (x, y) and blends them with smoothstep
// weights, so the result equals the corner hash at integer points and never leaves the corners'
// range, hence [0, 1).
float smoothNoise(float x, float y, int seed)
{
    // floor rather than an int cast so negative inputs pick the lower corner: x = -0.25 gives ix =
    // -1, fx = 0.75, where truncation would give fx = -0.25, outside the cell.
    const int ix = (int)std::floor(x), iy = (int)std::floor(y);
    const float fx = x - (float)ix, fy = y - (float)iy;
    // Smoothstep 3f² - 2f³ has zero slope at both cell edges, so cells join without creases; fx =
    // 0.25 gives 0.0625 * 2.5 = 0.15625.
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed);
    const float c = hash(ix, iy + 1, seed), d = hash(ix + 1, iy + 1, seed);
    // jmap(t, a, b) is a + t(b - a): the top and bottom edges are blended along x, then those two
    // along y.
    return juce::jmap(sy, juce::jmap(sx, a, b), juce::jmap(sx, c, d));
}

// Builds a software ARGB image the size of `area`, each pixel being `base` scaled by 1 + v for a
// small signed per-material variation v, then draws it at the area's position. Scaling rather than
// adding keeps the variation proportional, so a black base stays black. An empty area returns
// before any image is allocated.
void fillMaterial(juce::Graphics& g, juce::Rectangle<int> area, juce::Colour base, Material material, int seed,
                  const juce::Path& shape)
{
    if (area.isEmpty())
        return;
    juce::Image texture(juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    {
        // The inner block ends the BitmapData's lifetime, and with it the pixel writing, before
        // drawImageAt reads the image.
        juce::Image::BitmapData data(texture, juce::Image::BitmapData::writeOnly);
        const float r = base.getFloatRed(), gr = base.getFloatGreen(), b = base.getFloatBlue();
        for (int y = 0; y < area.getHeight(); ++y)
        {
            const int ay = area.getY() + y;
            // One hash per row (x held at 0, seed offset by 7), shared by every pixel in the row:
            // it gives the brushed grain its horizontal streaks, and the other materials ignore
            // it.
            const float row = hash(0, ay, seed + 7) - 0.5f;
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const int ax = area.getX() + x;
                float v = 0.0f;
                switch (material)
                {
                case Material::enamel:
                    // Enamel: per-pixel speckle of ±0.025 plus mottling of ±0.035 from noise with
                    // 48-pixel cells, so |v| stays under 0.06.
                    v = (hash(ax, ay, seed) - 0.5f) * 0.05f +
                        (smoothNoise(ax / 48.0f, ay / 48.0f, seed) - 0.5f) * 0.07f;
                    break;
                case Material::brushed:
                    // Brushed: row streaks of ±0.045, noise stretched along x (90-pixel cells
                    // across, y scaled by 0.9 so values change almost every row) of ±0.04, and
                    // ±0.015 speckle; |v| stays under 0.1.
                    v = row * 0.09f + (smoothNoise(ax / 90.0f, (float)ay * 0.9f, seed) - 0.5f) * 0.08f +
                        (hash(ax, ay, seed) - 0.5f) * 0.03f;
                    break;
                case Material::smokedGlass:
                    // Smoked glass: only ±0.0075 speckle, so it reads as nearly flat.
                    v = (hash(ax, ay, seed) - 0.5f) * 0.015f;
                    break;
                }
                // Example: a red channel of 0.5 with v = 0.04 becomes 0.52. The clamp stops bright
                // bases from passing 1, and alpha is fixed at 1, so the texture is opaque inside
                // the clip.
                const float k = 1.0f + v;
                data.setPixelColour(x, y,
                                    juce::Colour::fromFloatRGBA(juce::jlimit(0.0f, 1.0f, r * k),
                                                                juce::jlimit(0.0f, 1.0f, gr * k),
                                                                juce::jlimit(0.0f, 1.0f, b * k), 1.0f));
            }
        }
    }
    // The saved state undoes the shape clip on return, so it does not narrow the caller's later
    // drawing.
    juce::Graphics::ScopedSaveState state(g);
    if (!shape.isEmpty())
        g.reduceClipRegion(shape);
    g.drawImageAt(texture, area.getX(), area.getY());
}

// Layers in order: drop shadow, material clipped to the rounded rectangle, a faint light-to-dark
// wash, a stronger light-to-dark bevel stroke, then an inner highlight. The material fills the
// smallest integer rectangle containing `area`, so fractional edges are covered and the shape clip
// trims them.
void raisedFace(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base, Material material,
                int seed, float shadow)
{
    juce::Path shape;
    shape.addRoundedRectangle(area, corner);
    // A shadow of 0 or less skips this step. The cast binds to `shadow` alone, so 6.5 gives radius
    // 6 * 2 = 12, and the offset is (int)(6.5 * 0.6) = 3 pixels down.
    if (shadow > 0.0f)
        juce::DropShadow(juce::Colours::black.withAlpha(0.7f), (int)shadow * 2, {0, (int)(shadow * 0.6f)})
            .drawForPath(g, shape);
    fillMaterial(g, area.getSmallestIntegerContainer(), base, material, seed, shape);

    // Light from above: the face brightens towards its top, the upper lip catches the light.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.07f), 0.0f, area.getY(),
                                           juce::Colours::black.withAlpha(0.12f), 0.0f, area.getBottom(), false));
    g.fillPath(shape);
    // A 1.4-pixel stroke centred on the outline, bright at the top and dark at the bottom, makes
    // the bevelled edge.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.35f), 0.0f, area.getY(),
                                           juce::Colours::black.withAlpha(0.5f), 0.0f, area.getBottom(), false));
    g.strokePath(shape, juce::PathStrokeType(1.4f));
    juce::Path inner;
    // Inset by 1.6 with the corner reduced by 1.5 and held at 0 or more, so tight corners cannot
    // go negative; its highlight fades out 24 pixels below the top, whatever the face's height.
    inner.addRoundedRectangle(area.reduced(1.6f), juce::jmax(0.0f, corner - 1.5f));
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.12f), 0.0f, area.getY(),
                                           juce::Colours::transparentWhite, 0.0f, area.getY() + 24.0f, false));
    g.strokePath(inner, juce::PathStrokeType(1.0f));
}

// The shadow is drawn here, before opacity is reset, and raisedFace is then called with a zero
// shadow so it does not draw a second one.
void opaqueRaisedFace(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base,
                      Material material, int seed, float shadow)
{
    juce::Path shape;
    shape.addRoundedRectangle(area, corner);
    if (shadow > 0.0f)
        juce::DropShadow(juce::Colours::black.withAlpha(0.7f), (int)shadow * 2, {0, (int)(shadow * 0.6f)})
            .drawForPath(g, shape);
    g.setOpacity(1.0f);
    raisedFace(g, area, corner, base, material, seed, 0.0f);
}

// Fills with `inside`, darkens the top inside a clip that ScopedSaveState removes again, then
// strokes a rim dark at the top and light at the bottom, the reverse of raisedFace's bevel, so the
// well reads as sunk.
void recessedWell(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour inside)
{
    juce::Path shape;
    shape.addRoundedRectangle(area, corner);
    g.setColour(inside);
    g.fillPath(shape);
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(shape);
        // Inner shadow cast by the upper rim.
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.65f), 0.0f, area.getY(),
                                               juce::Colours::transparentBlack, 0.0f,
                                               area.getY() + juce::jmin(14.0f, area.getHeight() * 0.4f), false));
        // The shadow fades out over min(14, 40% of the height): 8 pixels for a 20-pixel well, 14
        // for a 100-pixel one.
        g.fillRect(area);
    }
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.7f), 0.0f, area.getY(),
                                           juce::Colours::white.withAlpha(0.22f), 0.0f, area.getBottom(), false));
    g.strokePath(shape, juce::PathStrokeType(1.3f));
}

// Layers a slightly larger shadow disc a quarter radius lower, a radially shaded head lit from the
// upper left, an outline, and the slot. The floors on line widths keep small screws legible.
void screw(juce::Graphics& g, juce::Point<float> centre, float size, float slotDegrees)
{
    const auto r = size * 0.5f;
    const auto box = juce::Rectangle<float>(size, size).withCentre(centre);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(box.translated(0.0f, r * 0.25f).expanded(r * 0.12f));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd9d6cf), centre.x - r * 0.4f, centre.y - r * 0.5f,
                                           juce::Colour(0xff4a4743), centre.x + r * 0.6f, centre.y + r, true));
    g.fillEllipse(box);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawEllipse(box, juce::jmax(0.6f, r * 0.1f));
    const float a = juce::degreesToRadians(slotDegrees);
    // With y pointing down, 0 degrees gives a horizontal slot and 90 a vertical one; the slot
    // spans 75% of the radius each side of the centre.
    const juce::Point<float> d(std::cos(a) * r * 0.75f, std::sin(a) * r * 0.75f);
    g.setColour(juce::Colour(0xff24211e));
    g.drawLine({centre - d, centre + d}, juce::jmax(0.9f, r * 0.22f));
    g.setColour(juce::Colours::white.withAlpha(0.25f));
    g.drawLine({centre - d + juce::Point<float>(0.0f, r * 0.16f), centre + d + juce::Point<float>(0.0f, r * 0.16f)},
               juce::jmax(0.5f, r * 0.08f));
}

juce::Font geometric(const Image_Art::Fonts& fonts, float height, float kerning)
{
    // Unlike mono and rounded, the height goes through labelFaceHeight before the font is made,
    // and extra kerning is applied.
    return Image_Art::Fonts::make(fonts.adventorBold, corvane::labelFaceHeight(height)).withExtraKerningFactor(kerning);
}

juce::Font mono(const Image_Art::Fonts& fonts, float height)
{
    return Image_Art::Fonts::make(fonts.robotoMono, height);
}

juce::Font rounded(const Image_Art::Fonts& fonts, float height)
{
    return Image_Art::Fonts::make(fonts.baloo2Bold, height);
}

void printText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
               juce::Colour colour, juce::Justification justification)
{
    g.setFont(font);
    // The shadow's alpha scales with the text colour's, so text at alpha 0.5 gets a shadow at
    // 0.225.
    g.setColour(juce::Colours::black.withAlpha(0.45f * colour.getFloatAlpha()));
    g.drawText(text, area.translated(0.0f, 1.0f), justification, false);
    g.setColour(colour);
    g.drawText(text, area, justification, false);
}

// Three passes: a dark copy 0.8 pixel up for the cut, a faint white copy 0.9 pixel down for the
// lip, then the colour on top, which covers all but thin edges of the other two.
void engraveText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                 juce::Colour colour, juce::Justification justification)
{
    g.setFont(font);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.drawText(text, area.translated(0.0f, -0.8f), justification, false);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.drawText(text, area.translated(0.0f, 0.9f), justification, false);
    g.setColour(colour);
    g.drawText(text, area, justification, false);
}

void glow(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float strength)
{
    juce::ColourGradient gradient(colour.withAlpha(strength), centre.x, centre.y, colour.withAlpha(0.0f),
                                  centre.x + radius, centre.y, true);
    gradient.addColour(0.25, colour.withAlpha(strength * 0.55f));
    gradient.addColour(0.6, colour.withAlpha(strength * 0.15f));
    g.setGradientFill(gradient);
    g.fillEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));
}

void glowRect(juce::Graphics& g, juce::Rectangle<float> area, float spread, juce::Colour colour, float strength)
{
    // Stacked rounded rectangles, each fainter and wider: a light that spills evenly around a lit window.
    const int layers = 14;
    // Drawn widest first (t = 1, alpha 0) to narrowest, so the overlapping layers add up towards
    // the window. Each alpha is strength × (1 - t)² × 0.22; t = 0.5 gives 0.055 × strength. The
    // narrowest layer is still spread / 14 larger than the area.
    for (int i = layers; i > 0; --i)
    {
        const float t = (float)i / (float)layers;
        g.setColour(colour.withAlpha(strength * (1.0f - t) * (1.0f - t) * 0.22f));
        g.fillRoundedRectangle(area.expanded(spread * t), spread * t + 2.0f);
    }
}

namespace
{
// Angle runs clockwise from up in y-down coordinates: 0 lands straight above the centre, π/2 to
// the right.
juce::Point<float> polar(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

juce::Rectangle<float> circle(juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
}

// Eight discs, largest first, offset slightly right and down, out to 1.22 radius; alphas run from
// 0.02 at the edge to about 0.1 at the core, and their overlap darkens the middle.
void castShadow(juce::Graphics& g, juce::Point<float> centre, float radius)
{
    for (int i = 8; i > 0; --i)
    {
        const float t = (float)i / 8.0f;
        g.setColour(juce::Colours::black.withAlpha(0.09f * (1.0f - t) + 0.02f));
        g.fillEllipse(circle(centre.translated(radius * 0.05f, radius * 0.16f), radius * (1.0f + 0.22f * t)));
    }
}

// The highlight of a domed surface lit from the upper left: it belongs to the light, not the knob, so it never turns.
void specular(juce::Graphics& g, juce::Point<float> centre, float radius, float strength)
{
    // The hot spot sits up and left of the centre and fades within 0.9 radius, but only the disc
    // of `radius` is filled, so the highlight stays on the dome.
    const auto spot = centre.translated(-radius * 0.35f, -radius * 0.45f);
    juce::ColourGradient gradient(juce::Colours::white.withAlpha(strength), spot.x, spot.y,
                                  juce::Colours::white.withAlpha(0.0f), spot.x + radius * 0.9f, spot.y, true);
    g.setGradientFill(gradient);
    g.fillEllipse(circle(centre, radius));
}
} // namespace

// Only the knurl teeth and the two pointers use `angle`; shadow, gradients, rings and highlight
// are rotation-invariant, so the light stays put as the knob turns.
void roundKnob(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, juce::Colour accent, bool large)
{
    castShadow(g, centre, radius);

    // Skirt: dark aluminium with knurled edge and an accent ring.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff77736c), centre.x, centre.y - radius,
                                           juce::Colour(0xff1c1a18), centre.x, centre.y + radius, false));
    g.fillEllipse(circle(centre, radius));
    const int teeth = large ? 60 : 40;
    for (int i = 0; i < teeth; ++i)
    {
        // Each tooth's angle includes the knob's, so the knurling turns with the knob.
        const float a = angle + juce::MathConstants<float>::twoPi * (float)i / (float)teeth;
        // Shade follows screen position: cos(a + 0.6) peaks just left of the top, so teeth near
        // the upper left get alpha 0.35, those opposite 0.6.
        const float lightness = 0.5f + 0.5f * std::cos(a + 0.6f);
        g.setColour(juce::Colours::black.withAlpha(0.35f + 0.25f * (1.0f - lightness)));
        g.drawLine({polar(centre, radius * 0.9f, a), polar(centre, radius * 0.995f, a)},
                   juce::jmax(0.7f, radius * 0.025f));
    }
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(circle(centre, radius - 0.5f), 1.0f);

    // Skirt pointer: a cream line on the skirt.
    g.setColour(cream);
    g.drawLine({polar(centre, radius * 0.74f, angle), polar(centre, radius * 0.97f, angle)},
               juce::jmax(1.4f, radius * 0.07f));

    // Cap: black bakelite with a side wall.
    const float cap = radius * 0.72f;
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillEllipse(circle(centre.translated(0.0f, radius * 0.05f), cap * 1.04f));
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b3936), centre.x, centre.y - cap, juce::Colour(0xff0a0a0a),
                                           centre.x, centre.y + cap, false));
    g.fillEllipse(circle(centre, cap));
    // Accent band around the cap's top.
    g.setColour(accent.withAlpha(0.9f));
    g.drawEllipse(circle(centre, cap * 0.86f), juce::jmax(1.0f, radius * 0.05f));

    // Machined top: concentric rings, unchanged by rotation.
    const float top = cap * 0.74f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a2826), centre.x, centre.y - top, juce::Colour(0xff121110),
                                           centre.x, centre.y + top, false));
    g.fillEllipse(circle(centre, top));
    // Rings start at 15% of the top radius and step by at least 1.2 pixels, so small knobs do not
    // pack them solid; top = 20 steps by 1.8 from 3 to 19.2, ten rings.
    for (float r = top * 0.15f; r < top; r += juce::jmax(1.2f, top * 0.09f))
    {
        g.setColour(juce::Colours::white.withAlpha(0.035f));
        g.drawEllipse(circle(centre, r), 0.6f);
    }

    // Pointer line across the cap.
    const auto inner = polar(centre, cap * 0.18f, angle), outer = polar(centre, cap * 0.96f, angle);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // A wider dark copy 0.8 pixel lower, drawn first, shadows the cream pointer line.
    g.drawLine({inner.translated(0.0f, 0.8f), outer.translated(0.0f, 0.8f)}, juce::jmax(1.8f, radius * 0.085f));
    g.setColour(cream);
    g.drawLine({inner, outer}, juce::jmax(1.3f, radius * 0.065f));

    // Drawn after the pointer so the gloss lies over it too, and sized to the cap, not the skirt.
    specular(g, centre, cap, 0.2f);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.drawEllipse(circle(centre, cap).reduced(0.6f), 0.8f);
}

// The blade is built around the origin pointing up (negative y), rotated by `angle`, then moved to
// the centre; a shifted, blurred copy is drawn first as its shadow. The base and its shadow use
// 0.62 radius while the blade tip reaches 1.02.
void pointerKnob(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, juce::Colour accent)
{
    castShadow(g, centre, radius * 0.62f);

    // Round base with a ribbed rim.
    const float base = radius * 0.62f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff55524d), centre.x, centre.y - base,
                                           juce::Colour(0xff151413), centre.x, centre.y + base, false));
    g.fillEllipse(circle(centre, base));
    g.setColour(accent.withAlpha(0.85f));
    g.drawEllipse(circle(centre, base * 0.93f), juce::jmax(1.0f, radius * 0.04f));

    // The blade: tapered, longer towards the pointer end.
    juce::Path blade;
    const float w0 = radius * 0.34f, w1 = radius * 0.16f;
    // Wide rounded tail between 0.55 and 0.72 radius below the centre, narrow rounded tip between
    // 0.92 and 1.02 above; the width tapers from 0.68 to 0.32 radius.
    blade.startNewSubPath(-w0, radius * 0.55f);
    blade.quadraticTo(0.0f, radius * 0.72f, w0, radius * 0.55f);
    blade.lineTo(w1, -radius * 0.92f);
    blade.quadraticTo(0.0f, -radius * 1.02f, -w1, -radius * 0.92f);
    blade.closeSubPath();
    // Rotation comes before translation so the blade turns about the knob centre; it maps the tip
    // (0, -r) to (r sin a, -r cos a), the same point polar gives, so the inlaid line lies along
    // the blade.
    const auto place = juce::AffineTransform::rotation(angle).translated(centre);
    juce::Path shadow(blade);
    // The offset is added after placement, so the shadow falls 0.05 radius right and 0.14 down at
    // any angle.
    shadow.applyTransform(place.translated(radius * 0.05f, radius * 0.14f));
    juce::DropShadow(juce::Colours::black.withAlpha(0.75f), (int)(radius * 0.25f) + 2, {}).drawForPath(g, shadow);
    blade.applyTransform(place);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3e3c39), centre.x - radius, centre.y - radius,
                                           juce::Colour(0xff070707), centre.x + radius, centre.y + radius, false));
    g.fillPath(blade);
    g.setColour(juce::Colours::white.withAlpha(0.16f));
    g.strokePath(blade, juce::PathStrokeType(0.8f));

    // Inlaid pointer line.
    const auto from = polar(centre, radius * 0.12f, angle), to = polar(centre, radius * 0.86f, angle);
    g.setColour(cream);
    g.drawLine({from, to}, juce::jmax(1.3f, radius * 0.055f));

    // Centre cap with its fixed highlight.
    const float hub = radius * 0.22f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffb8b2a6), centre.x - hub, centre.y - hub,
                                           juce::Colour(0xff3a3733), centre.x + hub, centre.y + hub, false));
    g.fillEllipse(circle(centre, hub));
    // Sized to 0.9 radius so the fixed highlight spans the blade, not just the hub.
    specular(g, centre, radius * 0.9f, 0.12f);
}

void lampKey(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour light, bool lit, bool pressed,
             const juce::String& legend, const juce::Font& font)
{
    // The corner is 14% of the shorter side.
    const float corner = juce::jmin(area.getWidth(), area.getHeight()) * 0.14f;
    // Held down, a key sinks and its lamp only warms: no spill of light until it is released.
    if (lit && !pressed)
        glowRect(g, area, juce::jmin(area.getWidth(), area.getHeight()) * 0.32f, light, 1.0f);
    // `light` is a by-value parameter, so the darker lamp only colours this key's gradient below.
    if (lit && pressed)
        light = light.darker(0.55f);
    // Bezel and shadow; a pressed key sits lower and casts less.
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillRoundedRectangle(area.translated(0.0f, pressed ? 1.0f : 3.0f).expanded(1.0f), corner);
    // A pressed key shrinks by a pixel and drops 1.5, while its shadow drops to a 1-pixel offset
    // from 3.
    auto key = pressed ? area.reduced(1.0f).translated(0.0f, 1.5f) : area;
    // An unlit key uses fixed dark colours and ignores `light`.
    const auto top = lit ? light.interpolatedWith(juce::Colours::white, 0.35f) : juce::Colour(0xff4a4540);
    const auto bottom = lit ? light.interpolatedWith(amberDeep, 0.4f) : juce::Colour(0xff1c1a18);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, key.getY(), bottom, 0.0f, key.getBottom(), false));
    g.fillRoundedRectangle(key, corner);
    if (lit)
        glow(g, key.getCentre(), key.getWidth() * 0.5f, juce::Colours::white, 0.35f);
    // Frosted rim.
    g.setColour(juce::Colours::white.withAlpha(pressed ? 0.12f : 0.3f));
    g.drawRoundedRectangle(key.reduced(0.6f), corner, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawRoundedRectangle(key, corner, 1.0f);
    if (legend.isNotEmpty())
    {
        g.setFont(font);
        g.setColour(lit ? juce::Colour(0xff3a1a06).withAlpha(0.85f) : cream.withAlpha(pressed ? 0.6f : 0.85f));
        // One line only, squeezed horizontally to as little as 70% before being cut short.
        g.drawFittedText(legend, key.reduced(3.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);
    }
}

// Layers an optional glow, a chrome bezel at 1.28 radius, a black seat at 1.04, the lens, its
// spokes and its highlight. Pressed, the lens shrinks to 0.94 radius and drops 4%; spokes and
// highlight follow the lens centre `c`, while the dark ring stays on the bezel centre.
void jewel(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour light, bool lit, bool pressed)
{
    if (lit)
        glow(g, centre, radius * 2.4f, light, 0.8f);
    // Chrome bezel.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe8e4dc), centre.x, centre.y - radius * 1.3f,
                                           juce::Colour(0xff3a3733), centre.x, centre.y + radius * 1.3f, false));
    g.fillEllipse(circle(centre, radius * 1.28f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(circle(centre, radius * 1.28f), 1.0f);
    g.setColour(juce::Colour(0xff0b0a09));
    g.fillEllipse(circle(centre, radius * 1.04f));
    const float r = pressed ? radius * 0.94f : radius;
    const auto c = pressed ? centre.translated(0.0f, radius * 0.04f) : centre;
    // Lit, the core blends towards white and the rim is a darker shade of the light; unlit, both
    // are much darker shades, so the lens still shows its colour.
    const auto core = lit ? light.interpolatedWith(juce::Colours::white, 0.45f) : light.darker(2.2f);
    const auto rim = lit ? light.darker(0.4f) : light.darker(3.5f);
    g.setGradientFill(juce::ColourGradient(core, c.x, c.y, rim, c.x + r, c.y, true));
    g.fillEllipse(circle(c, r));
    // Facets: a ring of faint spokes.
    for (int i = 0; i < 12; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float)i / 12.0f;
        g.setColour(juce::Colours::white.withAlpha(lit ? 0.12f : 0.05f));
        g.drawLine({polar(c, r * 0.3f, a), polar(c, r * 0.95f, a)}, 0.8f);
    }
    specular(g, c, r, lit ? 0.5f : 0.3f);
    if (pressed)
    {
        // Held down: the jewel sinks into its bezel, which shades it and throws a dark ring around it.
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        g.fillEllipse(circle(c, r));
        g.setColour(juce::Colours::black.withAlpha(0.8f));
        g.drawEllipse(circle(centre, radius * 1.08f), radius * 0.12f);
    }
}
} // namespace Console_Style
