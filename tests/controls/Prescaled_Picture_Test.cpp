// The picture kept at the size it is shown: what it draws against JUCE's own resampling of the same picture (at the
// display scales a window meets), when it makes its copy again, and what a held picture draws under a clip. (A
// renderer of the test's own counts the drawn pixels, so the unit sees the editor's row loops.)
#include "editor/Juce_Row_Fills.h"
#include "editor/Prescaled_Picture.h"
#include "support/Picture_Checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvane::Prescaled_Picture;
using corvane_test::differingPixels;

// A picture with hard edges, gradients and transparency, so that resampling differences show.
juce::Image testPicture(int width, int height)
{
    juce::Image picture(juce::Image::ARGB, width, height, true);
    juce::Graphics g(picture);
    g.setGradientFill(juce::ColourGradient(juce::Colours::orange, 0.0f, 0.0f, juce::Colours::darkblue.withAlpha(0.3f),
                                           (float)width, (float)height, false));
    g.fillEllipse(2.0f, 2.0f, (float)width - 4.0f, (float)height - 4.0f);
    g.setColour(juce::Colours::white);
    g.drawLine(0.0f, (float)height * 0.5f, (float)width, (float)height * 0.3f, 3.0f);
    return picture;
}

juce::Image canvas(int width, int height, float pixelScale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)width * pixelScale),
                      juce::roundToInt((float)height * pixelScale), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::darkgrey);
    return image;
}

TEST(Prescaled_Picture, DrawsWhatJuceResamplingDraws)
{
    const auto source = testPicture(120, 90);
    const struct
    {
        juce::Rectangle<int> area, target;
        float pixelScale;
    } cases[] = {
        {{0, 0, 120, 90}, {10, 7, 96, 72}, 1.0f},  // shrunk, as at the default size
        {{0, 0, 120, 90}, {3, 4, 131, 98}, 1.0f},  // enlarged
        {{20, 10, 60, 40}, {5, 5, 48, 32}, 1.0f},  // a frame of a strip
        {{0, 0, 120, 90}, {10, 7, 96, 72}, 2.0f},  // a display of twice the pixels: drawn at its own resolution
        {{0, 0, 120, 90}, {0, 0, 120, 90}, 1.0f},  // the picture's own size: no copy
        {{0, 0, 120, 90}, {11, 3, 77, 41}, 1.25f}, // a fractional display scale: JUCE's own resampling
    };
    for (const auto& c : cases)
    {
        auto expected = canvas(160, 120, c.pixelScale);
        auto actual = canvas(160, 120, c.pixelScale);
        {
            juce::Graphics g(expected);
            g.addTransform(juce::AffineTransform::scale(c.pixelScale));
            g.drawImage(source, c.target.getX(), c.target.getY(), c.target.getWidth(), c.target.getHeight(),
                        c.area.getX(), c.area.getY(), c.area.getWidth(), c.area.getHeight());
        }
        Prescaled_Picture picture;
        {
            juce::Graphics g(actual);
            g.addTransform(juce::AffineTransform::scale(c.pixelScale));
            picture.draw(g, source, c.area, c.target);
        }
        const auto what = c.target.toString() + " at " + juce::String(c.pixelScale);
        // Resampling into a copy first and blending it afterwards rounds differently in a few edge pixels.
        EXPECT_LE(differingPixels(expected, actual, expected.getBounds(), 3), expected.getWidth() / 4) << what;
        EXPECT_EQ(differingPixels(expected, actual, expected.getBounds(), 12), 0) << what;
        if (c.area.getWidth() != c.target.getWidth() && c.pixelScale == std::floor(c.pixelScale))
        {
            EXPECT_EQ(picture.copy().getWidth(), juce::roundToInt((float)c.target.getWidth() * c.pixelScale))
                << "the copy has the display's pixels, not the component's: " << what;
        }
    }
}

// Counts the pixels of the pictures drawn through it.
struct Counting_Renderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    void drawImage(const juce::Image& image, const juce::AffineTransform& transform) override
    {
        drawn += (juce::int64)image.getWidth() * image.getHeight();
        juce::LowLevelGraphicsSoftwareRenderer::drawImage(image, transform);
    }
    juce::int64 drawn = 0;
};

// The area of the tiles of `size` (counted from the target's corner) that a rectangle of the clip touches.
juce::int64 touchedTiles(const juce::RectangleList<int>& clip, juce::Rectangle<int> target, int size)
{
    juce::int64 area = 0;
    for (int y = target.getY(); y < target.getBottom(); y += size)
        for (int x = target.getX(); x < target.getRight(); x += size)
        {
            const auto tile = juce::Rectangle<int>(x, y, size, size).getIntersection(target);
            if (clip.intersects(tile))
                area += (juce::int64)tile.getWidth() * tile.getHeight();
        }
    return area;
}

TEST(Prescaled_Picture, AHeldPictureDrawnWhereTheClipReachesShowsWhatTheWholeDrawShows)
{
    // Clips as a repaint leaves them: nothing taken away, a knob and a meter far apart, a clip that crosses many
    // tiles, one within a tile.
    juce::RectangleList<int> apart;
    apart.add({14, 20, 40, 30});
    apart.add({250, 150, 12, 60});
    apart.add({70, 100, 5, 5});
    juce::RectangleList<int> across;
    across.add({5, 5, 290, 9});
    across.add({100, 60, 140, 130});
    const juce::RectangleList<int> clips[] = {juce::RectangleList<int>({0, 0, 320, 240}), apart, across,
                                              juce::RectangleList<int>({30, 40, 20, 20})};
    const juce::Rectangle<int> target(9, 6, 300, 200);
    for (const float pixelScale : {1.0f, 2.0f})
    {
        const auto held = testPicture(juce::roundToInt(300 * pixelScale), juce::roundToInt(200 * pixelScale));
        for (const auto& clip : clips)
        {
            auto expected = canvas(320, 240, pixelScale);
            auto actual = canvas(320, 240, pixelScale);
            {
                juce::Graphics g(expected);
                g.addTransform(juce::AffineTransform::scale(pixelScale));
                g.reduceClipRegion(clip);
                g.drawImageTransformed(held, juce::AffineTransform::scale(1.0f / pixelScale)
                                                 .translated((float)target.getX(), (float)target.getY()));
            }
            Counting_Renderer renderer(actual);
            {
                juce::Graphics g(renderer);
                g.addTransform(juce::AffineTransform::scale(pixelScale));
                g.reduceClipRegion(clip);
                Prescaled_Picture::drawHeld(g, held, target, pixelScale);
            }
            const auto what = clip.getBounds().toString() + " at " + juce::String(pixelScale);
            EXPECT_EQ(differingPixels(expected, actual, expected.getBounds(), 0), 0) << what;
            // Only the tiles the clip's rectangles touch (through a scale, the clip's bounds).
            const auto bounds = clip.getBounds().getIntersection(target);
            const auto reached = pixelScale == 1.0f ? touchedTiles(clip, target, Prescaled_Picture::heldTile)
                                                    : (juce::int64)bounds.getWidth() * bounds.getHeight();
            EXPECT_LE(renderer.drawn, reached * (juce::int64)(pixelScale * pixelScale)) << what;
            EXPECT_GT(renderer.drawn, 0) << what;
        }
    }
}

TEST(Prescaled_Picture, CopiesOnlyWhenSizeScaleOrPictureChange)
{
    const auto source = testPicture(100, 100);
    auto image = canvas(200, 200, 1.0f);
    Prescaled_Picture picture;
    const auto paint = [&](const juce::Image& from, juce::Rectangle<int> target, float pixelScale = 1.0f,
                           juce::Rectangle<int> clip = {0, 0, 200, 200})
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(pixelScale));
        g.reduceClipRegion(clip);
        picture.draw(g, from, target);
    };

    paint(source, {0, 0, 80, 80});
    EXPECT_EQ(picture.copiesMade(), 1);
    paint(source, {0, 0, 80, 80});
    paint(source, {30, 50, 80, 80});
    paint(source, {0, 0, 80, 80}, 1.0f, {10, 10, 5, 5});
    EXPECT_EQ(picture.copiesMade(), 1) << "painting again, moved or clipped, reuses the copy";

    paint(source, {0, 0, 64, 64});
    EXPECT_EQ(picture.copiesMade(), 2) << "a new size";
    paint(source, {0, 0, 64, 64}, 2.0f);
    EXPECT_EQ(picture.copiesMade(), 3) << "a new display scale";
    paint(source.createCopy(), {0, 0, 64, 64}, 2.0f);
    EXPECT_EQ(picture.copiesMade(), 4) << "another picture";
    paint(source, {150, 150, 64, 64}, 1.0f, {0, 0, 100, 100});
    EXPECT_EQ(picture.copiesMade(), 4) << "outside the clip nothing is drawn, nothing copied";

    picture.reset();
    paint(source, {0, 0, 64, 64});
    EXPECT_EQ(picture.copiesMade(), 5) << "reset: the pixels were changed in place";
    picture.sourceChanged(juce::RectangleList<int>({0, 0, 4, 4}));
    paint(source, {0, 0, 64, 64});
    EXPECT_EQ(picture.copiesMade(), 6) << "a copy not made in parts is made whole again for a change in place";
    EXPECT_EQ(picture.partsMade(), 0);
}
} // namespace

namespace
{
// A needle redrawn in place: the copy made again only around what changed shows what a whole new copy shows.
TEST(Prescaled_Picture, APictureChangedInPlaceIsCopiedAgainOnlyAroundTheChange)
{
    const struct
    {
        juce::Rectangle<int> area, target;
        float pixelScale;
    } cases[] = {
        {{0, 0, 160, 120}, {0, 0, 97, 73}, 1.0f},   // shrunk, as at the default size
        {{0, 0, 160, 120}, {0, 0, 211, 158}, 1.0f}, // enlarged
        {{0, 0, 160, 120}, {0, 0, 97, 73}, 2.0f},   // a display of twice the pixels
    };
    // Needles at three angles, each drawn over the same face in the same picture.
    const auto drawNeedle = [](juce::Image& picture, float angle)
    {
        juce::Graphics g(picture);
        g.setColour(juce::Colours::red);
        const juce::Point<float> pivot(80.0f, 110.0f);
        g.drawLine(juce::Line<float>(pivot, pivot.getPointOnCircumference(90.0f, angle)), 2.5f);
    };
    for (const auto& c : cases)
    {
        const auto what = c.target.toString() + " at " + juce::String(c.pixelScale);
        const auto face = testPicture(160, 120);
        auto frame = face.createCopy();
        drawNeedle(frame, -0.9f);
        Prescaled_Picture partly{true};
        const auto paint = [&](Prescaled_Picture& picture, const juce::Image& from)
        {
            auto image = canvas(240, 180, c.pixelScale);
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(c.pixelScale));
            picture.draw(g, from, c.area, c.target);
            return image;
        };
        paint(partly, frame);

        for (const float angle : {-0.3f, 0.4f, 1.1f})
        {
            // The face is put back and the next needle drawn, in the same pixels; only the needle's sweep changed.
            const auto before = frame.createCopy();
            frame.clear(frame.getBounds());
            {
                juce::Graphics g(frame);
                g.drawImageAt(face, 0, 0);
            }
            drawNeedle(frame, angle);
            // What changed, row by row (as a compact strip's runs tell it), with a frame's tag in its corner.
            frame.setPixelAt(0, 0, juce::Colour::fromFloatRGBA(0.0f, 0.0f, 0.0f, angle * 0.1f + 0.2f));
            juce::RectangleList<int> changed;
            int changedPixels = 0;
            for (int y = 0; y < frame.getHeight(); ++y)
            {
                int left = -1, right = -1;
                for (int x = 0; x < frame.getWidth(); ++x)
                    if (frame.getPixelAt(x, y) != before.getPixelAt(x, y))
                    {
                        left = left < 0 ? x : left;
                        right = x + 1;
                        ++changedPixels;
                    }
                if (left >= 0)
                    changed.add({left, y, right - left, 1});
            }
            ASSERT_FALSE(changed.isEmpty());
            ASSERT_LT(changedPixels, 160 * 120 / 4) << "a needle's sweep, not the face";

            partly.sourceChanged(changed);
            const auto shownPartly = paint(partly, frame);
            Prescaled_Picture whole{true};
            const auto shownWhole = paint(whole, frame);
            EXPECT_EQ(differingPixels(shownWhole, shownPartly, shownWhole.getBounds(), 0), 0)
                << what << ", needle at " << angle;
        }
        EXPECT_EQ(partly.copiesMade(), 1) << what;
        EXPECT_EQ(partly.partsMade(), 3) << what;
    }
}

// A picture drawn at its own size holds no copy: the changes it is told of, one per frame a needle moves to, are not
// gathered for as long as it is shown so; a copy at another size later is made whole.
TEST(Prescaled_Picture, ChangesToAPictureHeldWithNoCopyAreNotGathered)
{
    const auto face = testPicture(160, 120);
    Prescaled_Picture partly{true};
    auto image = canvas(240, 180, 1.0f);
    juce::Graphics g(image);
    for (int move = 0; move < 500; ++move)
    {
        partly.draw(g, face, {0, 0, 160, 120});
        partly.sourceChanged(juce::RectangleList<int>({move % 150, 3, 4, 4}));
    }
    EXPECT_EQ(partly.changesWaiting(), 0);
    partly.draw(g, face, {0, 0, 97, 73});
    EXPECT_EQ(partly.copiesMade(), 1);
    EXPECT_EQ(partly.partsMade(), 0);
    partly.sourceChanged(juce::RectangleList<int>({1, 1, 4, 4}));
    EXPECT_EQ(partly.changesWaiting(), 1) << "with a copy held, a change waits for the next draw";
}
} // namespace
