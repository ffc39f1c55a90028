// The preset browser's colour schemes and the capsule scrollbar of its preset lists. Each owner holds its
// look-and-feel by value and outlives the components it is set on. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Scrollbar of the preset lists: a capsule thumb across the bar's whole thickness, no track. 8 pixels wide until
// setSlimScrollbar makes it 5.
class Kavo_Browser_LookAndFeel : public juce::LookAndFeel_V3
{
  public:
    Kavo_Browser_LookAndFeel();

    // Width 5 and the hover outline alpha; call before the lists that use it are laid out.
    void setSlimScrollbar(float alpha);

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // The thumb outline, empty when thumbSize is 0 or less.
    static juce::Path thumbShape(int x, int y, int width, int height, bool vertical, int thumbStart, int thumbSize);

    int scrollbarWidth = 8;
    // Alpha of the thumb outline while the bar is hovered or dragged (0.1 otherwise).
    float thumbAlpha = 0.2f;
};

// The save panel's text editors: cyan text on a dark field with a grey outline.
class Kavo_Browser_Editor_Color : public juce::LookAndFeel_V4
{
  public:
    Kavo_Browser_Editor_Color();
};

// The preset-bar name labels: transparent background and outlines; the labels set their own text colour.
class Kavo_Browser_Label_Color : public juce::LookAndFeel_V4
{
  public:
    Kavo_Browser_Label_Color();
};

// The panes' search fields: cyan text on a transparent field without outline.
class Kavo_Browser_Search_Color : public juce::LookAndFeel_V4
{
  public:
    Kavo_Browser_Search_Color();
};
