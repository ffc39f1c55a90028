// A filmstrip's frames held at the size they are shown: what they draw against JUCE's resampling of the strip, when a
// frame is made (once per strip, size and display scale, whoever shows it), and the process's budget for them.
#include "editor/Scaled_Frames.h"
#include "support/Picture_Checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvane::Scaled_Frames;
using corvane_test::differingPixels;

// A strip of `frames` frames whose content moves from frame to frame: a soft disc with a hard pointer, on clear.
juce::Image testStrip(int frameWidth, int frameHeight, int frames, bool horizontal)
{
    juce::Image strip(juce::Image::ARGB, horizontal ? frameWidth * frames : frameWidth,
                      horizontal ? frameHeight : frameHeight * frames, true);
    juce::Graphics g(strip);
    for (int i = 0; i < frames; ++i)
    {
        // Each frame starts where the frames before it end, along x when side by side and along y
        // when stacked; for example, stacked frame 2 of 108-pixel-high frames starts at y = 216.
        const auto origin = horizontal ? juce::Point<float>((float)(i * frameWidth), 0.0f)
                                       : juce::Point<float>(0.0f, (float)(i * frameHeight));
        // The 3-pixel inset leaves a clear border round every disc, which the blit test relies on
        // when it expects each frame's held area to be narrower than the shown bounds.
        const auto area = juce::Rectangle<float>((float)frameWidth, (float)frameHeight).withPosition(origin).reduced(3);
        g.setGradientFill(juce::ColourGradient(juce::Colours::orange, area.getTopLeft(),
                                               juce::Colours::darkblue.withAlpha(0.4f), area.getBottomRight(), false));
        g.fillEllipse(area);
        // The pointer turns once round over the whole strip, so neighbouring frames differ; sin
        // and -cos point frame 0 straight up, because y grows downward.
        const float turn = juce::MathConstants<float>::twoPi * (float)i / (float)frames;
        g.setColour(juce::Colours::white);
        g.drawLine(
            juce::Line<float>(area.getCentre(), area.getCentre() + juce::Point<float>(std::sin(turn), -std::cos(turn)) *
                                                                       area.getWidth() * 0.45f),
            2.5f);
    }
    return strip;
}

// The size is given in component units and rounded to display pixels, so 98x86 at scale 2 gives a
// 196x172 canvas.
juce::Image canvas(juce::Point<int> size, float pixelScale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)size.x * pixelScale),
                      juce::roundToInt((float)size.y * pixelScale), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff3a3630));
    return image;
}

// drawSize is componentSize grown by the margin in both directions, so a margin of 3 draws 3
// pixels past the right and bottom edges; with a margin of 0 the two sizes are equal.
Scaled_Frames::Layout layoutOf(int frames, bool horizontal, juce::Point<int> size, float pixelScale, int margin = 0)
{
    Scaled_Frames::Layout layout;
    layout.frameCount = frames;
    layout.horizontal = horizontal;
    layout.componentSize = size;
    layout.drawSize = size + juce::Point<int>(margin, margin);
    layout.pixelScale = pixelScale;
    return layout;
}

TEST(Scaled_Frames, a_frame_drawn_as_a_blit_matches_the_strip_resampled_at_paint)
{
    const struct
    {
        int frameWidth, frameHeight, frames;
        bool horizontal;
        juce::Point<int> shown;
        float pixelScale;
        int margin;
    } cases[] = {
        {122, 108, 31, false, {98, 86}, 1.0f, 0},   // shrunk, as at the default size
        {122, 108, 31, false, {78, 69}, 1.0f, 0},   // at the smaller window size
        {122, 108, 31, true, {98, 86}, 1.0f, 0},    // a strip of frames side by side
        {122, 108, 31, false, {98, 86}, 2.0f, 0},   // a display of twice the pixels: made at its own resolution
        {60, 60, 11, false, {75, 75}, 1.0f, 0},     // enlarged
        {122, 108, 31, false, {98, 86}, 1.0f, 3},   // a drawing margin past the right and bottom edges
        {122, 108, 31, false, {122, 108}, 1.0f, 0}, // the frame's own size
    };
    for (const auto& c : cases)
    {
        const auto strip = testStrip(c.frameWidth, c.frameHeight, c.frames, c.horizontal);
        const auto layout = layoutOf(c.frames, c.horizontal, c.shown, c.pixelScale, c.margin);
        const auto frames = Scaled_Frames::of(strip, layout);
        ASSERT_NE(frames, nullptr);
        for (const int index : {0, c.frames / 2, c.frames - 1})
        {
            const auto what = juce::String(c.shown.x) + "x" + juce::String(c.shown.y) + " at " +
                              juce::String(c.pixelScale) + ", frame " + juce::String(index) +
                              (c.horizontal ? ", side by side" : ", stacked");
            const auto frame = frames->frame(index);
            // pixelBounds is measured in display pixels, so its width is the shown width times the
            // scale, rounded.
            EXPECT_EQ(frames->pixelBounds().getWidth(), juce::roundToInt((float)c.shown.x * c.pixelScale)) << what;
            ASSERT_TRUE(frames->pixelBounds().contains(frame.pixelArea())) << what;
            EXPECT_LT(frame.pixelArea().getWidth(), frames->pixelBounds().getWidth())
                << what << ": the clear edge around the disc is not held";

            // What the knob drew before: its frame resampled from the strip at every paint, clipped to its bounds.
            auto expected = canvas(c.shown, c.pixelScale);
            {
                juce::Graphics g(expected);
                g.addTransform(juce::AffineTransform::scale(c.pixelScale));
                // The expected frame is cut from the strip at its own offset; for example, stacked
                // frame 15 of 108-high frames starts at sy = 1620.
                const int sx = c.horizontal ? index * c.frameWidth : 0, sy = c.horizontal ? 0 : index * c.frameHeight;
                // The frame is stretched to the shown size plus the margin, and the canvas, which
                // has only the shown size, clips off the margin.
                g.drawImage(strip, 0, 0, c.shown.x + c.margin, c.shown.y + c.margin, sx, sy, c.frameWidth,
                            c.frameHeight);
            }
            // What it draws now: the frame made beforehand, as a translation only.
            auto actual = canvas(c.shown, c.pixelScale);
            {
                juce::Graphics g(actual);
                g.addTransform(juce::AffineTransform::scale(c.pixelScale));
                const auto placement = frames->placement(frame);
                // Once the placement is followed by the display scale it must move pixels only,
                // never resample them, so the frame made beforehand lands pixel for pixel on the
                // canvas.
                EXPECT_TRUE(placement.followedBy(juce::AffineTransform::scale(c.pixelScale)).isOnlyTranslation())
                    << what << ": a blit";
                g.drawImageTransformed(frame.pixels, placement);
            }
            // The compare uses the helper's threshold of 2, since the frame is resampled once
            // beforehand rather than at each paint.
            EXPECT_EQ(differingPixels(expected, actual, expected.getBounds(), 2), 0) << what;
        }
    }
}

TEST(Scaled_Frames, a_frame_holds_only_the_rectangle_around_its_visible_pixels)
{
    // Frame 0 clear, frame 1 a dot: what is held (and counted against the budget) is the dot's rectangle, and where
    // it goes in the component.
    juce::Image strip(juce::Image::ARGB, 40, 80, true);
    // Frame 1 covers rows 40 to 79 of the stacked 40x80 strip, so these two pixels sit at (30, 10)
    // and (31, 12) inside it, and their bounding rectangle is the 2x3 one checked below.
    strip.setPixelAt(30, 40 + 10, juce::Colours::red);
    // The alpha of 0.02 is faint but not zero, so this pixel still counts as visible and widens
    // the held rectangle.
    strip.setPixelAt(31, 40 + 12, juce::Colours::red.withAlpha(0.02f));
    const auto frames = Scaled_Frames::of(strip, layoutOf(2, false, {40, 40}, 1.0f));
    ASSERT_NE(frames, nullptr);
    // The count is read before frame(1) is asked for, because a frame is made and counted only
    // when first requested.
    const auto held = Scaled_Frames::bytesHeld();

    const auto dot = frames->frame(1);
    EXPECT_EQ(dot.pixelArea(), juce::Rectangle<int>(30, 10, 2, 3));
    EXPECT_EQ(dot.pixels.getPixelAt(0, 0), juce::Colours::red);
    // A 2x3 ARGB frame adds 2 * 3 * 4 = 24 bytes to the process-wide count.
    EXPECT_EQ(Scaled_Frames::bytesHeld(), held + 2u * 3u * 4u);

    const auto clear = frames->frame(0);
    // A wholly clear frame still holds one transparent pixel, not an empty image.
    EXPECT_EQ(clear.pixels.getBounds(), juce::Rectangle<int>(1, 1));
    EXPECT_EQ(clear.pixels.getPixelAt(0, 0).getAlpha(), 0);
}

TEST(Scaled_Frames, frames_are_made_once_per_strip_size_and_scale_and_shared)
{
    const auto strip = testStrip(60, 50, 21, false);
    const auto layout = layoutOf(21, false, {48, 40}, 1.0f);
    auto first = Scaled_Frames::of(strip, layout);
    auto second = Scaled_Frames::of(strip, layout);
    ASSERT_NE(first, nullptr);
    // The same strip and layout give back the same shared object, not an equal copy.
    EXPECT_EQ(first, second) << "two knobs showing one strip at one size share its frames";

    const auto made = Scaled_Frames::framesMade();
    const auto a = first->frame(7);
    EXPECT_EQ(Scaled_Frames::framesMade(), made + 1);
    const auto b = second->frame(7);
    EXPECT_EQ(Scaled_Frames::framesMade(), made + 1) << "the frame is reused, not made again";
    EXPECT_EQ(a, b);
    // Indices are clamped at both ends, so index 999 gives frame 20 and index -3 gives frame 0.
    EXPECT_EQ(first->frame(999), first->frame(20)) << "an index past the strip shows its last frame";
    EXPECT_EQ(first->frame(-3), first->frame(0));

    auto doubled = Scaled_Frames::of(strip, layoutOf(21, false, {48, 40}, 2.0f));
    ASSERT_NE(doubled, nullptr);
    EXPECT_NE(doubled, first) << "another display scale";
    // 48x40 shown at scale 2 gives display-pixel bounds of 96x80.
    EXPECT_EQ(doubled->pixelBounds(), juce::Rectangle<int>(96, 80));
    EXPECT_TRUE(doubled->pixelBounds().contains(doubled->frame(7).pixelArea()));
    auto resized = Scaled_Frames::of(strip, layoutOf(21, false, {40, 33}, 1.0f));
    EXPECT_NE(resized, first) << "another size";
    // A copy with the same pixels is still another picture, so it gets frames of its own.
    auto other = Scaled_Frames::of(strip.createCopy(), layout);
    EXPECT_NE(other, first) << "another picture";

    // There are no frames for an empty picture, for zero frames, or for a zero width.
    EXPECT_EQ(Scaled_Frames::of(juce::Image(), layout), nullptr);
    EXPECT_EQ(Scaled_Frames::of(strip, layoutOf(0, false, {48, 40}, 1.0f)), nullptr);
    EXPECT_EQ(Scaled_Frames::of(strip, layoutOf(21, false, {0, 40}, 1.0f)), nullptr);
}

TEST(Scaled_Frames, the_process_holds_no_more_than_its_budget)
{
    // The budget is process-wide, so it is saved here and restored after the block for the tests
    // that follow.
    const auto budget = Scaled_Frames::budgetBytes();
    const auto strip = testStrip(60, 50, 40, false);
    {
        auto frames = Scaled_Frames::of(strip, layoutOf(40, false, {50, 50}, 1.0f));
        ASSERT_NE(frames, nullptr);
        const std::size_t frameBytes = 50u * 50u * 4u;
        // The budget is what is already held plus ten whole 50x50 frames of 10000 bytes each; held
        // frames drop their clear border, so more than ten may fit before any is evicted.
        Scaled_Frames::setBudgetBytes(Scaled_Frames::bytesHeld() + 10u * frameBytes);
        const auto made = Scaled_Frames::framesMade();
        // Making all 40 frames in turn forces evictions, and the held bytes must stay within the
        // budget after every one.
        for (int i = 0; i < 40; ++i)
        {
            frames->frame(i);
            EXPECT_LE(Scaled_Frames::bytesHeld(), Scaled_Frames::budgetBytes()) << "frame " << i;
        }
        EXPECT_EQ(Scaled_Frames::framesMade(), made + 40);
        // Frame 39 was made last, so it is still held and asking for it makes nothing new.
        frames->frame(39);
        EXPECT_EQ(Scaled_Frames::framesMade(), made + 40) << "the latest frames stay";
        // Frame 0 was the least recently used, so it was evicted and has to be made again.
        frames->frame(0);
        EXPECT_EQ(Scaled_Frames::framesMade(), made + 41) << "the longest unused went first, and is made again";
        EXPECT_TRUE(juce::Rectangle<int>(50, 50).contains(frames->frame(0).pixelArea()));
    }
    Scaled_Frames::setBudgetBytes(budget);
    // When the last shared holder of the strip's frames leaves scope, their bytes are released,
    // and the count returns to zero.
    EXPECT_EQ(Scaled_Frames::bytesHeld(), 0u) << "frames go with the last holder of their strip";
}
} // namespace
