/*
 * Draws the preset lists' scrollbar and sets up three colour schemes. thumbShape builds the thumb
 * as a rounded rectangle whose corner radius is half the bar's thickness, which makes a capsule.
 * drawScrollbar fills that shape, then strokes a one-pixel outline whose alpha is thumbAlpha while
 * the bar is hovered or pressed and the idle constant otherwise. setSlimScrollbar changes width
 * and hover alpha together, and getDefaultScrollbarWidth reports whichever width is in effect. The
 * colour constructors only set colour ids: the editor and search schemes share caret, text and
 * highlight colours and differ in field and outline.
 */
#include "browser/Browser_Look_And_Feels.h"

#include "shared_constants/Shared_Constants.h"

namespace
{
const juce::Colour thumbFill{0xFF555555};
const juce::Colour caretGrey{0xE6888888};
const juce::Colour highlightGrey{0x80888888};
const juce::Colour editorField{0xFF323232};
const juce::Colour editorOutline{0xFF666666};
// Outline alpha while the pointer is neither over the bar nor pressing it.
constexpr float idleOutlineAlpha = 0.1f;
} // namespace

Kavo_Browser_LookAndFeel::Kavo_Browser_LookAndFeel() = default;

void Kavo_Browser_LookAndFeel::setSlimScrollbar(float alpha)
{
    thumbAlpha = alpha;
    // Width and alpha change together; no call sets one without the other.
    scrollbarWidth = 5;
}

juce::Path Kavo_Browser_LookAndFeel::thumbShape(int x, int y, int width, int height, bool vertical, int thumbStart,
                                                int thumbSize)
{
    juce::Path shape;
    // A zero or negative thumb size yields an empty path, which drawScrollbar treats as nothing to
    // draw.
    if (thumbSize <= 0)
        return shape;

    // Example: vertical, width 5, thumbStart 20, thumbSize 40 gives the rectangle (x, 20, 5, 40)
    // with corner radius 2.5; x and width come from the bar, so the thumb spans its full
    // thickness.
    if (vertical)
        shape.addRoundedRectangle(static_cast<float>(x), static_cast<float>(thumbStart), static_cast<float>(width),
                                  static_cast<float>(thumbSize), static_cast<float>(width) * 0.5f);
    else
        shape.addRoundedRectangle(static_cast<float>(thumbStart), static_cast<float>(y), static_cast<float>(thumbSize),
                                  static_cast<float>(height), static_cast<float>(height) * 0.5f);
    return shape;
}

void Kavo_Browser_LookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                             bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                             bool isMouseOver, bool isMouseDown)
{
    const auto shape = thumbShape(x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize);
    if (shape.isEmpty())
        return;

    g.setColour(thumbFill);
    g.fillPath(shape);

    // No track: the list shows through around the thumb.
    const auto outlineAlpha = (isMouseOver || isMouseDown) ? thumbAlpha : idleOutlineAlpha;
    g.setColour(corvane::Colour_Grey_55.withAlpha(outlineAlpha));
    g.strokePath(shape, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

int Kavo_Browser_LookAndFeel::getDefaultScrollbarWidth()
{
    return scrollbarWidth;
}

Kavo_Browser_Editor_Color::Kavo_Browser_Editor_Color()
{
    setColour(juce::CaretComponent::caretColourId, caretGrey);
    setColour(juce::TextEditor::textColourId, corvane::Colour_Cyan);
    setColour(juce::TextEditor::highlightedTextColourId, corvane::Colour_Cyan);
    setColour(juce::TextEditor::highlightColourId, highlightGrey);
    setColour(juce::TextEditor::backgroundColourId, editorField);
    setColour(juce::TextEditor::outlineColourId, editorOutline);
    // Focused and unfocused outlines share one colour, so gaining focus does not change the
    // outline.
    setColour(juce::TextEditor::focusedOutlineColourId, editorOutline);
}

Kavo_Browser_Label_Color::Kavo_Browser_Label_Color()
{
    setColour(juce::Label::backgroundColourId, corvane::Colour_Clear);
    setColour(juce::Label::outlineColourId, corvane::Colour_Clear);
    setColour(juce::Label::backgroundWhenEditingColourId, corvane::Colour_Clear);
    setColour(juce::Label::textWhenEditingColourId, corvane::Colour_Clear);
    setColour(juce::Label::outlineWhenEditingColourId, corvane::Colour_Clear);
}

Kavo_Browser_Search_Color::Kavo_Browser_Search_Color()
{
    setColour(juce::CaretComponent::caretColourId, caretGrey);
    setColour(juce::TextEditor::textColourId, corvane::Colour_Cyan);
    setColour(juce::TextEditor::highlightedTextColourId, corvane::Colour_Cyan);
    setColour(juce::TextEditor::highlightColourId, highlightGrey);
    setColour(juce::TextEditor::backgroundColourId, corvane::Colour_Clear);
    setColour(juce::TextEditor::outlineColourId, corvane::Colour_Clear);
    // Both outline ids are clear, so the search field has no outline whether focused or not.
    setColour(juce::TextEditor::focusedOutlineColourId, corvane::Colour_Clear);
}
