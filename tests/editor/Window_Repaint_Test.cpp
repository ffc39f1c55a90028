// What the X server shows of a desktop window after it has repainted itself again and again: each repaint shows one
// paint, laid over nothing that an earlier paint left in the window's repaint image. An opaque window covers what is
// repainted by itself; a window that is not opaque has the area cleared for it before each paint.
#include "support/Test_Helpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>

namespace
{
struct Painting_Window : juce::Component
{
    juce::Colour colour;
    int paints = 0;
    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(colour);
    }
};

// The pixel the X server holds at (x, y) of the component's window, or transparent black when it cannot be read.
juce::Colour shownAt(juce::Component& component, int x, int y)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    juce::Colour colour;
    const auto window = (::Window)(juce::pointer_sized_uint)component.getWindowHandle();
    XSync(display, False);
    if (auto* image = window != 0 ? XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap) : nullptr)
    {
        const auto pixel = XGetPixel(image, 0, 0);
        const auto channel = [pixel](unsigned long mask)
        {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            return (juce::uint8)((pixel >> shift) & mask);
        };
        colour = juce::Colour(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

} // namespace

TEST(Window_Repaints, show_one_paint_each_whether_the_window_is_opaque_or_not)
{
    struct Case
    {
        const char* name;
        bool opaque;
        juce::Colour paints, shows;
    };
    // Half-transparent white over a cleared area shows as half grey; laid over what the last paint left, it would
    // show brighter at every repaint.
    const Case cases[] = {
        {"opaque", true, juce::Colour(200, 40, 20), juce::Colour(200, 40, 20)},
        {"not opaque", false, juce::Colours::white.withAlpha((juce::uint8)128), juce::Colour(128, 128, 128)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Painting_Window window;
        window.colour = c.paints;
        window.setOpaque(c.opaque);
        window.setBounds(40, 40, 120, 90);
        window.addToDesktop(0);
        window.setVisible(true);
        ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return window.paints > 0; }, std::chrono::seconds(5)));
        for (int round = 0; round < 4; ++round)
        {
            const int before = window.paints;
            window.repaint(10, 10, 60, 40);
            ASSERT_TRUE(
                corvane_test::runMessagesUntil([&] { return window.paints > before; }, std::chrono::seconds(5)));
        }
        for (const auto& point : {juce::Point<int>(30, 25), juce::Point<int>(100, 70)})
        {
            const auto shown = shownAt(window, point.x, point.y);
            EXPECT_LE(std::abs(shown.getRed() - c.shows.getRed()), 1) << point.toString();
            EXPECT_LE(std::abs(shown.getGreen() - c.shows.getGreen()), 1) << point.toString();
            EXPECT_LE(std::abs(shown.getBlue() - c.shows.getBlue()), 1) << point.toString();
        }
        window.removeFromDesktop();
    }
}
