// Stand-in pictures: the right size and frame layout, the image's name legible, a neutral palette. They let every
// component be built and checked before the finished art exists.
#include "Image_Art.h"

#include <cmath>

namespace Image_Art
{
namespace
{
// Greys with a faint tint per section, so neighbouring pictures of different sections can be told apart.
juce::Colour baseColour(const juce::String& section)
{
    static const std::pair<const char*, juce::uint32> tints[] = {
        {"background", 0xff3a3a3c}, {"presetbar", 0xff45464a}, {"preamp", 0xff4a4744}, {"comp", 0xff44474a},
        {"eq", 0xff47494a},         {"master", 0xff494848},    {"meters", 0xff3f4140}, {"flavor", 0xff48464a},
        {"browser", 0xff404246},    {"locks", 0xff43444a},     {"menu", 0xff3e3f44},   {"shared", 0xff464646},
    };
    for (auto& t : tints)
        if (section == t.first)
            return juce::Colour(t.second);
    return juce::Colour(0xff444444);
}

void drawPointer(juce::Graphics& g, juce::Rectangle<float> area, int frame, int frames)
{
    const float radius = juce::jmin(area.getWidth(), area.getHeight()) * 0.32f;
    if (radius < 3.0f)
        return;
    const auto centre = area.getCentre();
    g.setColour(juce::Colour(0xff2a2a2a));
    g.fillEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre));
    g.setColour(juce::Colour(0xff9a9a9a));
    g.drawEllipse(juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre), 1.0f);
    // -135 to +135 degrees over the frames, like a knob's travel.
    const float proportion = frames > 1 ? (float)frame / (float)(frames - 1) : 0.0f;
    const float angle = juce::degreesToRadians(-135.0f + 270.0f * proportion);
    const juce::Point<float> tip(centre.x + radius * 0.9f * std::sin(angle),
                                 centre.y - radius * 0.9f * std::cos(angle));
    g.setColour(juce::Colour(0xffe0ddd4));
    g.drawLine({centre, tip}, juce::jmax(1.0f, radius * 0.08f));
}
} // namespace

void drawStandIn(juce::Graphics& g, const Image_Manifest::Entry& entry, int frame, const Fonts& fonts)
{
    const auto bounds = juce::Rectangle<int>(entry.width, entry.frameHeight).toFloat();
    const auto base = baseColour(entry.section);
    g.setColour(entry.isStrip() ? base : base.brighter(0.05f));
    g.fillRect(bounds);
    g.setColour(base.brighter(0.6f));
    g.drawRect(bounds, 1.0f);

    // Long thin pictures (plates, meter bars) carry their text turned by a quarter.
    const bool upright = bounds.getHeight() > bounds.getWidth() * 3.0f;
    auto textArea = upright ? juce::Rectangle<float>(bounds.getHeight(), bounds.getWidth()) : bounds;
    juce::Graphics::ScopedSaveState state(g);
    if (upright)
        g.addTransform(
            juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi).translated(0.0f, bounds.getHeight()));

    if (entry.isStrip())
        drawPointer(g, textArea, frame, entry.frames);

    // As large as the picture allows, so the name stays legible on a scaled-down contact sheet.
    textArea = textArea.reduced(3.0f);
    const float fitWidth = textArea.getWidth() * 1.6f / (float)juce::jmax(1, entry.name.length());
    const float nameHeight =
        juce::jlimit(6.0f, 160.0f, juce::jmin(textArea.getHeight() * (entry.isStrip() ? 0.22f : 0.4f), fitWidth));
    g.setColour(juce::Colour(0xfff2efe6));
    g.setFont(Fonts::make(fonts.robotoMono, nameHeight));
    g.drawFittedText(entry.name, textArea.toNearestInt(),
                     entry.isStrip() ? juce::Justification::centredTop : juce::Justification::centred, 3, 0.6f);

    const float noteHeight = juce::jlimit(6.0f, 12.0f, textArea.getHeight() * 0.18f);
    g.setColour(juce::Colour(0xffb8b5ac));
    g.setFont(Fonts::make(fonts.robotoMono, noteHeight));
    const auto note = entry.isStrip() ? juce::String(frame) + "/" + juce::String(entry.frames)
                                      : juce::String(entry.width) + "x" + juce::String(entry.height);
    g.drawFittedText(note, textArea.toNearestInt(), juce::Justification::bottomRight, 1, 0.6f);
}

bool Fonts::load(const juce::File& folder)
{
    auto face = [&folder](const char* file) -> juce::Typeface::Ptr
    {
        juce::MemoryBlock data;
        if (!folder.getChildFile(file).loadFileAsData(data) || data.getSize() == 0)
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    };
    robotoMono = face("RobotoMono_700Bold.ttf");
    baloo2Bold = face("Baloo2_700Bold.ttf");
    baloo2SemiBold = face("Baloo2_600SemiBold.ttf");
    adventorBold = face("texgyreadventor-bold.otf");
    return robotoMono != nullptr && baloo2Bold != nullptr && baloo2SemiBold != nullptr && adventorBold != nullptr;
}
} // namespace Image_Art
