// A needle's frames at the size they are shown: each shows exactly what JUCE's resampling of the whole frame shows,
// whatever frame came before, and a frame shown again is not resampled again.
#include "editor/Compact_Filmstrip.h"
#include "editor/Shown_Filmstrip.h"
#include "support/Hang_Guard.h"
#include "support/Picture_Checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace
{
using Id = CorvaneImages::Id;

juce::Image canvas(juce::Rectangle<int> size, float pixelScale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)size.getWidth() * pixelScale),
                      juce::roundToInt((float)size.getHeight() * pixelScale), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::darkgrey);
    return image;
}

TEST(Shown_Filmstrip, every_frame_shows_what_resampling_the_whole_frame_shows_and_is_resampled_once)
{
    const auto strip = corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_1);
    ASSERT_NE(strip, nullptr);
    const int frames = strip->frameCount();
    const auto own = juce::Rectangle<int>(strip->frameWidth(), strip->frameHeight());
    const auto shrunk = juce::Rectangle<int>(3, 2, own.getWidth() * 4 / 5, own.getHeight() * 4 / 5);
    // In turn on one strip shown, as a window resized and moved between displays meets them: what a size leaves
    // behind must not show at the next.
    const struct
    {
        juce::Rectangle<int> target;
        float pixelScale;
    } cases[] = {
        {shrunk, 1.0f},                                                  // shrunk, as at a small window
        {{0, 0, own.getWidth() * 5 / 4, own.getHeight() * 5 / 4}, 1.0f}, // enlarged
        {shrunk, 2.0f},                                                  // a display of twice the pixels
        {shrunk, 1.5f},                                                  // between device pixels: JUCE resamples
        {own.withPosition(2, 3), 1.0f},                                  // the frame's own size
        {shrunk, 2.0f},                                                  // back: the frames made are kept
        {shrunk, 1.0f},
    };
    // Near and far moves, back and forth, and frames shown again.
    const std::vector<int> order{0, 1, 2, frames / 2, frames - 1, 3, frames / 2, 1, frames / 3, 0, frames - 1};
    corvane::Shown_Filmstrip shown;
    juce::Image frame;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target.toString() + " at " + juce::String(c.pixelScale));
        const auto area = c.target.withZeroOrigin().expanded(4).withPosition(0, 0);
        for (const int index : order)
        {
            strip->render(index, frame);
            auto juces = canvas(area, c.pixelScale);
            auto wholeCopy = canvas(area, c.pixelScale);
            auto actual = canvas(area, c.pixelScale);
            {
                juce::Graphics g(juces);
                g.addTransform(juce::AffineTransform::scale(c.pixelScale));
                g.drawImage(frame, c.target.getX(), c.target.getY(), c.target.getWidth(), c.target.getHeight(), 0, 0,
                            frame.getWidth(), frame.getHeight());
            }
            {
                // The frame resampled whole into a copy of its own, drawn as a copy is.
                juce::Graphics g(wholeCopy);
                g.addTransform(juce::AffineTransform::scale(c.pixelScale));
                corvane::Prescaled_Picture whole{true};
                whole.draw(g, frame, c.target);
            }
            {
                juce::Graphics g(actual);
                g.addTransform(juce::AffineTransform::scale(c.pixelScale));
                shown.draw(g, strip, index, c.target);
            }
            EXPECT_EQ(corvane_test::differingPixels(wholeCopy, actual, actual.getBounds(), 0), 0) << "frame " << index;
            // A copy blended afterwards rounds a few edge pixels otherwise than JUCE's resampling as it draws.
            EXPECT_LE(corvane_test::differingPixels(juces, actual, actual.getBounds(), 3), actual.getWidth() / 4)
                << "frame " << index;
            EXPECT_EQ(corvane_test::differingPixels(juces, actual, actual.getBounds(), 12), 0) << "frame " << index;
        }
        if (c.pixelScale == std::floor(c.pixelScale) && c.target.getWidth() != own.getWidth())
        {
            EXPECT_EQ(shown.framesResampled(), 6) << "each frame other than the first, once for its size";
            // The pictures of one frame held (the face, the frame shown, the frame at its own size, the resampler's
            // copy), a line for each frame of the strip, and for the six frames made no more than a fifth of a face
            // each: where their needle and the first frame's are, not their faces.
            const auto face =
                (size_t)(c.target.getWidth() * c.target.getHeight() * 4) * (size_t)(c.pixelScale * c.pixelScale);
            const auto ownFace = (size_t)(own.getWidth() * own.getHeight() * 4);
            EXPECT_LT(shown.heldBytes(), 3 * face + ownFace + (size_t)frames * 64 + 6 * face / 5);
        }
    }
}

TEST(Shown_Filmstrip, another_size_or_strip_makes_the_frames_again)
{
    const auto first = corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_1);
    const auto second = corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const auto small = juce::Rectangle<int>(first->frameWidth() * 3 / 4, first->frameHeight() * 3 / 4);
    auto picture = canvas(small.expanded(20).withPosition(0, 0), 1.0f);
    juce::Graphics g(picture);
    corvane::Shown_Filmstrip shown;
    shown.draw(g, first, 10, small);
    shown.draw(g, first, 10, small.translated(5, 5));
    EXPECT_EQ(shown.framesResampled(), 1) << "moved, not resized: the frame is kept";
    shown.draw(g, first, 10, small.withWidth(small.getWidth() + 8));
    EXPECT_EQ(shown.framesResampled(), 1) << "a new size starts again, with that frame";
    shown.draw(g, first, 11, small.withWidth(small.getWidth() + 8));
    EXPECT_EQ(shown.framesResampled(), 2);
    shown.draw(g, second, 11, small.withWidth(small.getWidth() + 8));
    EXPECT_EQ(shown.framesResampled(), 1) << "another strip starts again";

    // The frame at its own size is the one the owner can look at, whichever strip was drawn last.
    juce::Image expected;
    second->render(11, expected);
    EXPECT_EQ(corvane_test::differingPixels(expected, shown.frameAtOwnSize(second, 11), expected.getBounds(), 0), 0);
}

TEST(Shown_Filmstrip,
     frames_made_ahead_show_what_frames_made_on_demand_show_and_none_is_resampled_on_the_drawing_thread)
{
    const auto strip = corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_1);
    ASSERT_NE(strip, nullptr);
    const int frames = strip->frameCount();
    const auto own = juce::Rectangle<int>(strip->frameWidth(), strip->frameHeight());
    const auto shrunk = juce::Rectangle<int>(2, 3, own.getWidth() * 4 / 5, own.getHeight() * 4 / 5);
    const std::vector<int> order{frames - 1, 1, frames / 2, frames / 2 + 1, 0, frames / 3, frames - 1};

    const auto drawn = [](corvane::Shown_Filmstrip& shown, const std::shared_ptr<const corvane::Compact_Filmstrip>& s,
                          int index, juce::Rectangle<int> target, float pixelScale)
    {
        auto picture = canvas(target.withZeroOrigin().expanded(4).withPosition(0, 0), pixelScale);
        juce::Graphics g(picture);
        g.addTransform(juce::AffineTransform::scale(pixelScale));
        shown.draw(g, s, index, target);
        return picture;
    };

    // A display of twice the pixels at a smaller size, as a window there opens.
    const auto half = juce::Rectangle<int>(2, 3, own.getWidth() / 2, own.getHeight() / 2);
    for (const auto& [target, pixelScale] : {std::pair{shrunk, 1.0f}, std::pair{half, 2.0f}})
    {
        SCOPED_TRACE(pixelScale);
        corvane::Shown_Filmstrip onDemand, ahead{true};
        // A frame shown before the worker is done is made here, and is the one shown when the worker's are taken.
        drawn(onDemand, strip, frames / 4, target, pixelScale);
        drawn(ahead, strip, frames / 4, target, pixelScale);
        ahead.waitForFramesAhead();
        for (const int index : order)
        {
            const auto expected = drawn(onDemand, strip, index, target, pixelScale);
            const auto actual = drawn(ahead, strip, index, target, pixelScale);
            EXPECT_EQ(corvane_test::differingPixels(expected, actual, actual.getBounds(), 0), 0) << "frame " << index;
        }
        EXPECT_TRUE(ahead.tookFramesAhead());
        EXPECT_LE(ahead.framesResampled(), 1) << "every frame but the first shown came from the worker";
        // Every frame held as the runs in which it differs from the face (where its needle and the first frame's are):
        // a few kilobytes a frame, not a face each.
        const auto face = (size_t)(target.getWidth() * target.getHeight() * 4) * (size_t)(pixelScale * pixelScale);
        const auto ownFace = (size_t)(own.getWidth() * own.getHeight() * 4);
        EXPECT_LT(ahead.heldBytes(), 3 * face + ownFace + (size_t)frames * face / 12);
    }

    // Another strip, then frames shown while the worker is at work, and a new size before it is done (its worker
    // stopped): what is shown is what the frames made on demand show. A worker stopped or waited for wrongly shows
    // under the sanitizers.
    const auto larger = shrunk.withSize(own.getWidth() * 9 / 10, own.getHeight() * 9 / 10);
    corvane::Shown_Filmstrip onDemand, ahead{true};
    {
        auto other = corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_2);
        ASSERT_NE(other, nullptr);
        drawn(ahead, other, 3, shrunk, 1.0f);
    }
    drawn(ahead, strip, 3, shrunk, 1.0f);
    drawn(ahead, strip, frames - 2, shrunk, 1.0f);
    for (const int index : {frames - 2, 5, frames - 2})
    {
        const auto expected = drawn(onDemand, strip, index, larger, 1.0f);
        const auto actual = drawn(ahead, strip, index, larger, 1.0f);
        EXPECT_EQ(corvane_test::differingPixels(expected, actual, actual.getBounds(), 0), 0) << "frame " << index;
    }
    ahead.waitForFramesAhead();
    for (const int index : {frames - 2, 7})
    {
        const auto expected = drawn(onDemand, strip, index, larger, 1.0f);
        const auto actual = drawn(ahead, strip, index, larger, 1.0f);
        EXPECT_EQ(corvane_test::differingPixels(expected, actual, actual.getBounds(), 0), 0) << "frame " << index;
    }
    EXPECT_TRUE(ahead.tookFramesAhead());

    // Taken by a draw that nothing made wait for the worker: the frames reach the drawing thread only through the job's
    // `done`, so frames published before they are written show here (under the thread sanitizer as a race, elsewhere
    // as frames that show nothing).
    {
        corvane::Shown_Filmstrip taken{true};
        const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
        for (int draws = 0; !taken.tookFramesAhead() && std::chrono::steady_clock::now() < deadline; ++draws)
            drawn(taken, strip, 1 + draws % 2, shrunk, 1.0f);
        ASSERT_TRUE(taken.tookFramesAhead());
        for (const int index : order)
        {
            const auto expected = drawn(onDemand, strip, index, shrunk, 1.0f);
            const auto actual = drawn(taken, strip, index, shrunk, 1.0f);
            EXPECT_EQ(corvane_test::differingPixels(expected, actual, actual.getBounds(), 0), 0) << "frame " << index;
        }
        EXPECT_LE(taken.framesResampled(), 2) << "the frames shown before the take were made here, no others";
    }

    // Destroyed with its worker at work: the worker stops and is waited for (the sanitizers see it if not).
    {
        corvane::Shown_Filmstrip leaving{true};
        drawn(leaving, strip, 1, shrunk, 1.0f);
    }
}
} // namespace
