// The preset browser, its lock panel, the save and delete panels, and the options menu with its about panel: the same
// materials as the strip, quieter, so the lists and texts the components draw over them stay in front.
#include "About_Line.h"
#include "Art_Marks.h"
#include "Console_Art.h"
#include "Console_Style.h"
#include "Menu_Close_Mark.h"

#include <cmath>
#include <optional>

namespace Console_Art
{
using namespace Console_Style;
namespace
{
juce::Rectangle<float> bounds(const Entry& e)
{
    return {(float)e.width, (float)e.frameHeight};
}

// A row of segments, one lit: the option switches of the menu.
void segments(juce::Graphics& g, juce::Rectangle<float> area, const juce::StringArray& names, int lit,
              const juce::Font& font)
{
    recessedWell(g, area, juce::jmin(10.0f, area.getHeight() * 0.3f), juce::Colour(0xff111010));
    const float w = (area.getWidth() - 4.0f) / (float)names.size();
    for (int i = 0; i < names.size(); ++i)
    {
        const auto seg =
            juce::Rectangle<float>(area.getX() + 2.0f + w * (float)i, area.getY() + 2.0f, w, area.getHeight() - 4.0f)
                .reduced(2.0f, 1.0f);
        if (i == lit)
        {
            lampKey(g, seg, amber, true, false, names[i], font);
        }
        else
        {
            g.setFont(font);
            g.setColour(cream.withAlpha(0.7f));
            g.drawFittedText(names[i], seg.reduced(3.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);
        }
    }
}

void wideKey(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool down, juce::Colour light,
             const juce::Font& font)
{
    lampKey(g, area, light, down, down, text, font);
}

// The about panel and the option captions. The menu draws this picture at 0.6 from (205, 142) of its own layout, so a
// menu position p lands on pixel (p - origin) / 0.6; the captions sit beside the controls the menu places there.
void drawAbout(juce::Graphics& g, juce::Rectangle<float> b, const Fonts& fonts)
{
    auto at = [](float x, float y, float w, float h)
    { return juce::Rectangle<float>((x - 205.0f) / 0.6f, (y - 142.0f) / 0.6f, w / 0.6f, h / 0.6f); };

    // Upper part: a translucent dark panel with the name, the About column and the Updates column. It spans the whole
    // width of the picture: the update switch and Check Now end less than 20 menu pixels short of the picture's right
    // edge, and must stand on the plate, not on the backdrop beside it.
    const auto upper = juce::Rectangle<float>(8.0f, 20.0f, b.getWidth() - 16.0f, 350.0f);
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.fillRoundedRectangle(upper.translated(0.0f, 6.0f).expanded(4.0f), 26.0f);
    g.setColour(juce::Colour(0xff1c1b1a).withAlpha(0.92f));
    g.fillRoundedRectangle(upper, 24.0f);
    g.setColour(cream.withAlpha(0.25f));
    g.drawRoundedRectangle(upper.reduced(1.0f), 24.0f, 1.5f);

    // The product: a miniature of the strip's knob and its name; the year line is laid under the name.
    roundKnob(g, {150.0f, 130.0f}, 62.0f, 0.6f, amber, true);
    printText(g, "corvane", {250.0f, 48.0f, 520.0f, 120.0f}, rounded(fonts, 112.0f), cream,
              juce::Justification::centredLeft);
    engraveText(g, "STEREO CHANNEL STRIP", {256.0f, 160.0f, 520.0f, 36.0f}, geometric(fonts, 24.0f, 0.45f), creamDim,
                juce::Justification::centredLeft);

    const auto heading = geometric(fonts, 26.0f, 0.35f), caption = geometric(fonts, 24.0f, 0.08f);
    engraveText(g, "ABOUT", at(740.0f, 168.0f, 200.0f, 20.0f), heading, amber, juce::Justification::centredLeft);
    // The two links are written where both can be clicked: the guide's button starts at 811 and the web link's area
    // runs from 740 to 878. The indent under the heading holds a glyph for each: a page for the guide, a globe for
    // the web site.
    printText(g, "User Guide", at(811.0f, 194.0f, 130.0f, 22.0f), caption, cream, juce::Justification::centredLeft);
    printText(g, "Web Site", at(811.0f, 238.0f, 130.0f, 22.0f), caption, cream, juce::Justification::centredLeft);
    {
        const float line = 1.6f / 0.6f;
        std::optional<Art_Marks::Icon> icon(std::in_place, g);
        const auto page = at(786.0f, 195.0f, 14.0f, 19.0f);
        const float fold = page.getWidth() * 0.38f;
        juce::Path sheet;
        sheet.startNewSubPath(page.getX(), page.getY());
        sheet.lineTo(page.getRight() - fold, page.getY());
        sheet.lineTo(page.getRight(), page.getY() + fold);
        sheet.lineTo(page.getRight(), page.getBottom());
        sheet.lineTo(page.getX(), page.getBottom());
        sheet.closeSubPath();
        g.setColour(amber);
        g.strokePath(sheet, juce::PathStrokeType(line, juce::PathStrokeType::curved));
        g.drawLine(page.getRight() - fold, page.getY(), page.getRight() - fold, page.getY() + fold, line * 0.8f);
        g.drawLine(page.getRight() - fold, page.getY() + fold, page.getRight(), page.getY() + fold, line * 0.8f);
        for (int i = 0; i < 3; ++i)
        {
            const float y = page.getY() + page.getHeight() * (0.45f + 0.17f * (float)i);
            g.drawLine(page.getX() + page.getWidth() * 0.22f, y, page.getRight() - page.getWidth() * 0.22f, y,
                       line * 0.7f);
        }
        icon.reset();

        icon.emplace(g);
        const auto globe = at(785.0f, 240.0f, 17.0f, 17.0f);
        g.drawEllipse(globe, line);
        g.drawEllipse(globe.reduced(globe.getWidth() * 0.28f, 0.0f), line * 0.8f);
        g.drawLine(globe.getCentreX(), globe.getY(), globe.getCentreX(), globe.getBottom(), line * 0.8f);
        g.drawLine(globe.getX(), globe.getCentreY(), globe.getRight(), globe.getCentreY(), line * 0.8f);
        for (const float k : {0.25f, 0.75f})
        {
            const float y = globe.getY() + globe.getHeight() * k;
            const float half = globe.getWidth() * 0.5f * std::sqrt(1.0f - 4.0f * (k - 0.5f) * (k - 0.5f));
            g.drawLine(globe.getCentreX() - half, y, globe.getCentreX() + half, y, line * 0.7f);
        }
    }
    {
        g.setFont(geometric(fonts, 19.0f, 0.04f));
        g.setColour(creamDim);
        g.drawFittedText(About_Line::fontLicences, at(740.0f, 272.0f, 215.0f, 40.0f).toNearestInt(),
                         juce::Justification::topLeft, 3, 0.85f);
    }
    g.setColour(cream.withAlpha(0.2f));
    g.drawLine(at(965.0f, 175.0f, 1.0f, 190.0f).getX(), at(0.0f, 175.0f, 1.0f, 1.0f).getY(),
               at(965.0f, 175.0f, 1.0f, 190.0f).getX(), at(0.0f, 360.0f, 1.0f, 1.0f).getY(), 1.5f);
    engraveText(g, "UPDATES", at(986.0f, 168.0f, 200.0f, 20.0f), heading, amber, juce::Justification::centredLeft);
    printText(g, "Update Check", at(986.0f, 194.0f, 125.0f, 22.0f), caption, cream, juce::Justification::centredLeft);
    printText(g, "Current Version", at(986.0f, 282.0f, 126.0f, 18.0f), caption.withHeight(20.0f), creamDim,
              juce::Justification::centredLeft);
    printText(g, "New Version", at(1117.0f, 282.0f, 126.0f, 18.0f), caption.withHeight(20.0f), creamDim,
              juce::Justification::centredLeft);

    // Lower part: transparent, the captions of the option controls, fitted to two lines where they are long.
    auto printFitted =
        [&g](const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour)
    {
        g.setFont(font);
        g.setColour(juce::Colours::black.withAlpha(0.45f));
        g.drawFittedText(text, area.translated(0.0f, 1.0f).toNearestInt(), juce::Justification::centred, 2, 0.8f);
        g.setColour(colour);
        g.drawFittedText(text, area.toNearestInt(), juce::Justification::centred, 2, 0.8f);
    };
    const auto option = geometric(fonts, 25.0f, 0.12f), small = geometric(fonts, 21.0f, 0.08f);
    printText(g, "Knob Weight", at(330.0f, 400.0f, 135.0f, 20.0f), option, cream);
    printText(g, "Light", at(318.0f, 470.0f, 48.0f, 16.0f), small, creamDim, juce::Justification::centredRight);
    printText(g, "Heavy", at(430.0f, 470.0f, 52.0f, 16.0f), small, creamDim, juce::Justification::centredLeft);
    printText(g, "Knob Step", at(533.0f, 400.0f, 206.0f, 20.0f), option, cream);
    printText(g, "Preamp", at(533.0f, 430.0f, 80.0f, 18.0f), small, creamDim);
    printFitted("Comp (Threshold & Gain)", at(630.0f, 424.0f, 140.0f, 28.0f), small, creamDim);
    printFitted("Hide Analog Flavor Section", at(800.0f, 396.0f, 175.0f, 44.0f), option, cream);
    printFitted("Animation On/Off", at(1010.0f, 396.0f, 160.0f, 44.0f), option, cream);
    printText(g, "Analog Noise", at(315.0f, 555.0f, 150.0f, 22.0f), option, cream, juce::Justification::centredLeft);
    printText(g, "Enable", at(470.0f, 555.0f, 90.0f, 22.0f), small, creamDim, juce::Justification::centredLeft);
    printText(g, "Reset", at(895.0f, 575.0f, 80.0f, 22.0f), option, cream, juce::Justification::centredLeft);

    // The close mark just past the top right corner of the options area, where a click falls through to the backdrop.
    const auto close = at(Menu_Close_Mark::x, Menu_Close_Mark::y, Menu_Close_Mark::size, Menu_Close_Mark::size);
    const Art_Marks::Icon icon(g);
    g.setColour(cream.withAlpha(0.85f));
    g.drawLine({close.getTopLeft(), close.getBottomRight()}, 3.0f);
    g.drawLine({close.getTopRight(), close.getBottomLeft()}, 3.0f);
}
} // namespace

void drawBrowser(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    const auto b = bounds(e);
    const auto& n = e.name;
    if (n.startsWith("browser_title"))
    {
        raisedFace(g, b.reduced(1.0f), 6.0f, juce::Colour(0xff2c2a28), Material::brushed, 70, 0.0f);
        engraveText(g, n.endsWith("factory") ? "FACTORY PRESETS" : "USER PRESETS", b, geometric(fonts, 17.0f, 0.3f),
                    cream);
        return;
    }
    if (n.startsWith("browser_bottom"))
    {
        // The pane's four click areas lie over this bar (design x 583, 654, 725 and 797, 68 wide, drawn at half
        // size from 581), so each gets the key it stands for. Once a user preset is chosen, DELETE is lit: it now
        // has something to delete.
        raisedFace(g, b.reduced(1.0f), 6.0f, juce::Colour(0xff2c2a28), Material::brushed, 71, 0.0f);
        const bool chosen = n.endsWith("chosen");
        static const char* const legends[] = {"SAVE", "DELETE", "LOAD", "EXPORT"};
        const float lefts[] = {583.0f, 654.0f, 725.0f, 797.0f};
        for (int i = 0; i < 4; ++i)
        {
            const auto key = juce::Rectangle<float>((lefts[i] - 581.0f) * 2.0f, 0.0f, 136.0f, b.getHeight())
                                 .reduced(7.0f, 8.0f)
                                 .withTrimmedBottom(2.0f);
            lampKey(g, key, i == 1 ? ruby : amber, chosen && i == 1, false, legends[i], geometric(fonts, 17.0f, 0.22f));
        }
        return;
    }
    if (n == "browser_search_icon")
    {
        const Art_Marks::Icon icon(g);
        g.setColour(cream);
        g.drawEllipse(3.0f, 3.0f, 13.0f, 13.0f, 2.2f);
        g.drawLine(14.5f, 14.5f, 22.0f, 22.0f, 3.0f);
        return;
    }
    if (n.startsWith("lock_"))
    {
        static const std::pair<const char*, const char*> names[] = {{"lock_trim", "Trim"},
                                                                    {"lock_preamp", "Preamp"},
                                                                    {"lock_threshold", "Threshold"},
                                                                    {"lock_comp_mix", "Comp Mix"},
                                                                    {"lock_oversampling", "OverSampling"},
                                                                    {"lock_flavor", "Analog Flavor"},
                                                                    {"lock_master_gain", "MasterGain"}};
        juce::String text;
        for (auto& entry : names)
            if (n.startsWith(entry.first + juce::String("_o")))
                text = entry.second;
        const bool on = n.endsWith("_on");
        const auto box = juce::Rectangle<float>(5.0f, 6.0f, 21.0f, 21.0f);
        recessedWell(g, box, 4.0f, juce::Colour(0xff0e0d0c));
        if (on)
        {
            glow(g, box.getCentre(), 16.0f, amber, 0.5f);
            juce::Path tick;
            tick.startNewSubPath(box.getX() + 4.5f, box.getCentreY());
            tick.lineTo(box.getCentreX() - 1.0f, box.getBottom() - 5.0f);
            tick.lineTo(box.getRight() - 4.0f, box.getY() + 4.5f);
            g.setColour(amber.brighter(0.3f));
            g.strokePath(tick, juce::PathStrokeType(2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        printText(g, text, b.withTrimmedLeft(33.0f), geometric(fonts, 16.0f, 0.04f), on ? cream : creamDim,
                  juce::Justification::centredLeft);
        return;
    }
    if (n.startsWith("browser_background"))
    {
        // The pane draws this at half size from (551, -8): its title, search field, list and bottom bar land on
        // the wells below (pixels = (design - origin) x 2).
        auto at = [](float x, float y, float w, float h)
        { return juce::Rectangle<float>((x - 551.0f) * 2.0f, (y + 8.0f) * 2.0f, w * 2.0f, h * 2.0f); };
        raisedFace(g, b.reduced(4.0f), 14.0f, juce::Colour(0xff262523), Material::brushed, 72, 4.0f);
        recessedWell(g, at(590.0f, 28.0f, 267.0f, 26.0f), 10.0f, juce::Colour(0xff0f0e0d));
        recessedWell(g, at(581.0f, 57.0f, 291.0f, 357.0f), 12.0f, juce::Colour(0xff121211));
        g.setColour(cream.withAlpha(0.3f));
        g.drawLine(at(600.0f, 18.0f, 1.0f, 1.0f).getX(), at(0.0f, 18.0f, 1.0f, 1.0f).getY(),
                   at(840.0f, 18.0f, 1.0f, 1.0f).getX(), at(0.0f, 18.0f, 1.0f, 1.0f).getY(), 1.5f);
        if (n.endsWith("locks"))
        {
            // The lock panel lays its rows out from design x 888; the column starts just short of them, clear of the
            // list's well (which ends at 872), so every box and name sits inside it.
            const auto columnLeft = at(880.0f, 0.0f, 1.0f, 1.0f).getX();
            const auto column =
                juce::Rectangle<float>(columnLeft, 24.0f, b.getWidth() - 20.0f - columnLeft, b.getHeight() - 48.0f);
            recessedWell(g, column, 12.0f, juce::Colour(0xff161514));
            engraveText(g, "LOAD LOCKS", column.withHeight(56.0f), geometric(fonts, 20.0f, 0.3f), cream);
            // The restore click area (design 878..1018 x 471..491) overlaps the column's foot: its key is drawn
            // inside both, with a rule above it that sets it apart from the lock toggles.
            const auto restoreTop = at(0.0f, 471.0f - 110.0f, 1.0f, 1.0f).getY();
            const auto restoreRight = at(1016.0f, 0.0f, 1.0f, 1.0f).getX();
            const auto restore =
                juce::Rectangle<float>(column.getX() + 8.0f, restoreTop, restoreRight - column.getX() - 8.0f, 40.0f)
                    .reduced(0.0f, 3.0f);
            g.setColour(cream.withAlpha(0.18f));
            g.drawLine(restore.getX() + 10.0f, restore.getY() - 14.0f, restore.getRight() - 10.0f,
                       restore.getY() - 14.0f, 1.2f);
            lampKey(g, restore, amber, false, false, "RESTORE FACTORY", geometric(fonts, 15.0f, 0.16f));
        }
        for (auto p :
             {juce::Point<float>(22, 22), juce::Point<float>(b.getWidth() - 22, 22),
              juce::Point<float>(22, b.getHeight() - 22), juce::Point<float>(b.getWidth() - 22, b.getHeight() - 22)})
            screw(g, p, 12.0f, p.x + p.y);
        return;
    }
    if (n == "save_panel" || n == "delete_panel")
    {
        const bool save = n == "save_panel";
        raisedFace(g, b.reduced(6.0f), 16.0f, save ? juce::Colour(0xff2f2d2a) : juce::Colour(0xff3a2422),
                   Material::brushed, save ? 73 : 74, 6.0f);
        engraveText(g, save ? "SAVE PRESET" : "DELETE PRESET", b.reduced(24.0f).withHeight(40.0f),
                    geometric(fonts, 26.0f, 0.4f), cream);
        if (save)
            recessedWell(g, {40.0f, 74.0f, b.getWidth() - 80.0f, 58.0f}, 8.0f, glass);
        for (auto p :
             {juce::Point<float>(22, 22), juce::Point<float>(b.getWidth() - 22, 22),
              juce::Point<float>(22, b.getHeight() - 22), juce::Point<float>(b.getWidth() - 22, b.getHeight() - 22)})
            screw(g, p, 12.0f, p.x);
        return;
    }
    // Save, Delete, Close: wide keys; the "over" picture is the key held down and lit.
    const bool over = n.endsWith("_over");
    const auto key = b.reduced(10.0f, 12.0f);
    if (n.startsWith("save_button"))
        wideKey(g, key, "SAVE", over, amber, geometric(fonts, 28.0f, 0.3f));
    else if (n.startsWith("delete_button"))
        wideKey(g, key, "DELETE", over, ruby, geometric(fonts, 28.0f, 0.3f));
    else
        wideKey(g, key, "CANCEL", over, juce::Colour(0xffd8d0c0), geometric(fonts, 28.0f, 0.3f));
}

void drawMenu(juce::Graphics& g, const Entry& e, int, const Fonts& fonts)
{
    const auto b = bounds(e);
    const auto& n = e.name;
    const auto font = geometric(fonts, juce::jmin(20.0f, b.getHeight() * 0.42f), 0.12f);
    if (n.startsWith("menu_update"))
        return segments(g, b.reduced(1.0f), {"AUTO", "MANUAL"}, n.endsWith("auto") ? 0 : 1, font);
    if (n.startsWith("menu_check_now"))
        return wideKey(g, b.reduced(2.0f), "CHECK NOW", n.endsWith("_down"), amber, font);
    if (n.startsWith("menu_download"))
        return wideKey(g, b.reduced(2.0f), "DOWNLOAD", n.endsWith("_down"), amber, font);
    if (n == "menu_knob")
        return roundKnob(g, b.getCentre(), b.getWidth() * 0.4f, 0.0f, amber, true);
    if (n.startsWith("menu_click"))
        return segments(g, b.reduced(4.0f, 8.0f), {"DOUBLE CLICK", "SINGLE CLICK"}, n.endsWith("double") ? 0 : 1, font);
    if (n.startsWith("menu_anime"))
        return segments(g, b.reduced(4.0f, 8.0f), {"ON", "OFF"}, n.endsWith("_on") ? 0 : 1, font);
    if (n.startsWith("menu_step1"))
        return segments(g, b.reduced(4.0f, 8.0f), {"5 dB", "FINE"}, n.endsWith("_on") ? 0 : 1, font);
    if (n.startsWith("menu_step2"))
        return segments(g, b.reduced(4.0f, 8.0f), {"2 dB", "FINE"}, n.endsWith("_on") ? 0 : 1, font);
    if (n.startsWith("menu_noise"))
        return segments(g, b.reduced(4.0f, 8.0f), {"DISABLE", "MUTE", "ON"},
                        n.endsWith("disable") ? 0
                        : n.endsWith("mute")  ? 1
                                              : 2,
                        font);
    if (n.startsWith("menu_reset"))
    {
        const bool down = n.endsWith("_down");
        const auto key = b.reduced(5.0f);
        lampKey(g, key, amber, down, down, {}, font);
        // The turning arrow is what the key shows: a reader must see it, as the other keys' icons.
        const Art_Marks::Icon icon(g);
        juce::Path arc;
        const auto c = key.getCentre();
        arc.addCentredArc(c.x, c.y, 12.0f, 12.0f, 0.0f, 0.6f, 5.4f, true);
        g.setColour(down ? ink : cream);
        g.strokePath(arc, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        const auto tip = arc.getPointAlongPath(arc.getLength());
        juce::Path head;
        head.addTriangle(tip.x - 6.0f, tip.y - 2.0f, tip.x + 4.0f, tip.y - 6.0f, tip.x + 2.0f, tip.y + 5.0f);
        g.fillPath(head);
        return;
    }
    if (n.startsWith("menu_year"))
    {
        printText(g, About_Line::forYear(n.getTrailingIntValue()), b, geometric(fonts, 17.0f, 0.15f), creamDim);
        return;
    }
    if (n == "menu_about")
        drawAbout(g, b, fonts);
}
} // namespace Console_Art
