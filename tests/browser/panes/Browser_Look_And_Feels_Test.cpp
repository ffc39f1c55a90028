// The browser's looks: the capsule scrollbar thumb (drawn into an image) and the colour schemes of the search field,
// the save panel's name field and the name labels.
#include "Pane_Test_Fixture.h"

#include "browser/Browser_Look_And_Feels.h"

namespace corvane_test
{
namespace
{
// fill is the colour expected where the thumb fully covers a pixel. page is the backdrop, so
// untouched pixels can be told apart from drawn ones.
const juce::Colour fill{0xFF555555};
const juce::Colour page{0xFF102030};

// Draws a scrollbar thumb onto an opaque page and returns the picture.
juce::Image drawBar(Kavo_Browser_LookAndFeel& look, int width, int height, bool vertical, int start, int size,
                    bool over)
{
    // The thumb is drawn at the origin, so image pixels are bar coordinates. A ScrollBar of the
    // right orientation is passed because drawScrollbar takes one.
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(page);
    juce::ScrollBar bar(vertical);
    look.drawScrollbar(g, bar, 0, 0, width, height, vertical, start, size, over, false);
    return image;
}

TEST(Browser_Look_And_Feels, ScrollbarIsEightWideUntilMadeSlim)
{
    Kavo_Browser_LookAndFeel look;
    // setSlimScrollbar narrows the default width from 8 to 5 and keeps the given alpha as
    // thumbAlpha.
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 8);
    look.setSlimScrollbar(0.4f);
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 5);
    EXPECT_EQ(look.thumbAlpha, 0.4f);
}

TEST(Browser_Look_And_Feels, ThumbIsACapsuleAcrossTheBarWithNoTrack)
{
    Kavo_Browser_LookAndFeel look;
    look.setSlimScrollbar(0.2f);

    // A thumb starting at 30 with size 40 covers y 30 to 70, so row 50 is its middle.
    const auto vertical = drawBar(look, 5, 100, true, 30, 40, false);
    // Filled across the whole thickness in the middle of the thumb, rounded at its ends, nothing beyond it.
    for (int x = 1; x <= 3; ++x)
        EXPECT_EQ(vertical.getPixelAt(x, 50), fill) << x;
    EXPECT_NE(vertical.getPixelAt(0, 50), page);
    EXPECT_NE(vertical.getPixelAt(4, 50), page);
    // Its corner at (0, 30) is not full fill because the end is rounded. Row 27 lies just above
    // the thumb, and rows 10 and 90 show that no track is drawn.
    EXPECT_NE(vertical.getPixelAt(0, 30), fill);
    EXPECT_EQ(vertical.getPixelAt(2, 27), page);
    EXPECT_EQ(vertical.getPixelAt(2, 10), page);
    EXPECT_EQ(vertical.getPixelAt(2, 90), page);

    const auto shape = Kavo_Browser_LookAndFeel::thumbShape(0, 0, 5, 100, true, 30, 40);
    // The capsule's bounds equal the thumb rectangle exactly: the full thickness and the full
    // length.
    EXPECT_EQ(shape.getBounds(), juce::Rectangle<float>(0.0f, 30.0f, 5.0f, 40.0f));

    // In the horizontal case the thumb spans x 10 to 40 across a bar 8 high. (25, 4) is its
    // middle, (10, 0) is a rounded corner, and (60, 4) is past its end.
    const auto horizontal = drawBar(look, 100, 8, false, 10, 30, false);
    EXPECT_EQ(horizontal.getPixelAt(25, 4), fill);
    EXPECT_EQ(horizontal.getPixelAt(10, 0), page);
    EXPECT_EQ(horizontal.getPixelAt(60, 4), page);

    // A zero or negative size yields an empty shape and a bar with nothing drawn, even while
    // hovered.
    for (const int size : {0, -3})
    {
        SCOPED_TRACE(size);
        EXPECT_TRUE(Kavo_Browser_LookAndFeel::thumbShape(0, 0, 5, 100, true, 30, size).isEmpty());
        const auto empty = drawBar(look, 5, 100, true, 30, size, true);
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(empty.getPixelAt(2, y), page) << y;
    }
}

TEST(Browser_Look_And_Feels, ThumbOutlineBrightensWhileHovered)
{
    Kavo_Browser_LookAndFeel look;
    look.setSlimScrollbar(1.0f);
    // On a white page the outline's alpha shows at the thumb's straight edge.
    const auto edge = [&](bool over)
    {
        juce::Image image(juce::Image::ARGB, 20, 100, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        juce::ScrollBar bar(true);
        look.drawScrollbar(g, bar, 5, 0, 10, 100, true, 20, 60, over, false);
        return image.getPixelAt(4, 50);
    };
    // On white, more outline alpha means a darker pixel, so lower brightness means a brighter
    // outline.
    EXPECT_LT(edge(true).getBrightness(), edge(false).getBrightness());
}

TEST(Browser_Look_And_Feels, ColourSchemesSetTheirTables)
{
    Kavo_Browser_Search_Color search;
    Kavo_Browser_Editor_Color editor;
    Kavo_Browser_Label_Color label;
    using TE = juce::TextEditor;
    struct Row
    {
        int id;
        juce::uint32 search, editor;
    };
    // Search and editor share the caret, text and highlight colours. The search field's background
    // and outlines are fully transparent, while the editor's are opaque.
    const Row rows[] = {{juce::CaretComponent::caretColourId, 0xE6888888, 0xE6888888},
                        {TE::textColourId, 0xCC0ADFFF, 0xCC0ADFFF},
                        {TE::highlightedTextColourId, 0xCC0ADFFF, 0xCC0ADFFF},
                        {TE::highlightColourId, 0x80888888, 0x80888888},
                        {TE::backgroundColourId, 0x00000000, 0xFF323232},
                        {TE::outlineColourId, 0x00000000, 0xFF666666},
                        {TE::focusedOutlineColourId, 0x00000000, 0xFF666666}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(search.findColour(r.id).getARGB(), r.search);
        EXPECT_EQ(editor.findColour(r.id).getARGB(), r.editor);
    }
    // The label's background, outline and editing colours are all fully transparent.
    for (const int id :
         {juce::Label::backgroundColourId, juce::Label::outlineColourId, juce::Label::backgroundWhenEditingColourId,
          juce::Label::textWhenEditingColourId, juce::Label::outlineWhenEditingColourId})
        EXPECT_EQ(label.findColour(id).getARGB(), 0x00000000u) << id;
    // The labels keep their own text colour.
    EXPECT_EQ(label.findColour(juce::Label::textColourId),
              juce::LookAndFeel_V4().findColour(juce::Label::textColourId));
}

TEST(Browser_Look_And_Feels, SearchFieldDrawsCyanTextOnATransparentField)
{
    Kavo_Browser_Search_Color look;
    juce::TextEditor field;
    field.setLookAndFeel(&look);
    field.setBounds(0, 0, 120, 20);
    // false: no change message is sent.
    field.setText("Bass", false);
    juce::Image image(juce::Image::ARGB, 120, 20, true);
    {
        juce::Graphics g(image);
        field.paintEntireComponent(g, true);
    }
    // Nothing but the text is drawn: corners stay transparent, and some pixels carry the cyan.
    EXPECT_EQ(image.getPixelAt(119, 0).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(0, 19).getAlpha(), 0);
    bool cyan = false;
    for (int y = 0; y < 20 && !cyan; ++y)
        for (int x = 0; x < 120 && !cyan; ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Loose bounds, so that the table's text colour and its antialiased edge blends both
            // count.
            cyan = c.getAlpha() > 100 && c.getBlue() > 200 && c.getRed() < 80;
        }
    EXPECT_TRUE(cyan);
    field.setLookAndFeel(nullptr);
}
} // namespace
} // namespace corvane_test
