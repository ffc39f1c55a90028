// The buffers of the layers that lie over large parts of the window: the aged overlay, which follows Condition by its
// opacity alone, and the sparse buffer, which puts a mostly clear layer on screen only where it shows something. Both
// must show exactly what JUCE's own buffering shows.
#include "editor/Aged_Overlay.h"
#include "editor/Sparse_Layer_Buffer.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Parameters.h"
#include "support/Picture_Checks.h"
#include "support/Repaint_Recorder.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Counts the overlay's own paints: each is a drawing of its picture into its buffer.
struct Counting_Overlay : Aged_Overlay
{
    using Aged_Overlay::Aged_Overlay;
    int paints = 0;
    void paint(juce::Graphics& g) override
    {
        ++paints;
        Aged_Overlay::paint(g);
    }
};

using corvane_test::Repaint_Recorder;

juce::Image solid(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

// `parent` as its own parent would draw it: children through their buffers.
juce::Image drawn(juce::Component& parent)
{
    juce::Image picture(juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
    juce::Graphics g(picture);
    g.fillAll(juce::Colours::white);
    parent.paintEntireComponent(g, true);
    return picture;
}

// What a layer is drawn over in these tests: 200 x 130, no two neighbours alike.
juce::Image gradientBackdrop()
{
    juce::Image backdrop(juce::Image::RGB, 200, 130, false);
    juce::Graphics g(backdrop);
    g.setGradientFill(
        juce::ColourGradient(juce::Colours::darkgreen, 0.0f, 0.0f, juce::Colours::beige, 200.0f, 130.0f, false));
    g.fillAll();
    return backdrop;
}

// A window of the backdrop's size with one layer over all of it, showing `art` stretched.
struct Window_With_Layer
{
    juce::Component parent;
    juce::ImageComponent layer;

    explicit Window_With_Layer(const juce::Image& art)
    {
        parent.setSize(200, 130);
        layer.setImage(art, juce::RectanglePlacement::stretchToFit);
        layer.setBounds(parent.getLocalBounds());
        parent.addAndMakeVisible(layer);
    }
};

// `parent` painted over `backdrop`, as a window paints it.
juce::Image paintedOver(const juce::Image& backdrop, juce::Component& parent)
{
    juce::Image out(juce::Image::ARGB, backdrop.getWidth(), backdrop.getHeight(), true);
    juce::Graphics g(out);
    g.drawImageAt(backdrop, 0, 0);
    parent.paintEntireComponent(g, true);
    return out;
}

// The same pixels, however the rectangles are cut.
bool sameRegion(const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    auto onlyA = a, onlyB = b;
    onlyA.subtract(b);
    onlyB.subtract(a);
    return onlyA.isEmpty() && onlyB.isEmpty();
}

void setCondition(Kavo_Plugin_Template& processor, float value)
{
    auto& p = corvane_test::parameter(processor, ParamId::Condition);
    p.setValueNotifyingHost(p.convertTo0to1(value));
}
} // namespace

TEST(Aged_Overlay, follows_condition_from_any_thread_by_its_opacity_alone)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = corvane_test::makeProcessor();
    juce::Component parent;
    parent.setSize(100, 60);
    parent.setVisible(true); // repaints travel only through visible components
    Counting_Overlay overlay(*processor);
    overlay.setImage(solid(40, 20, juce::Colours::black));
    overlay.setBounds(10, 10, 80, 40);
    parent.addAndMakeVisible(overlay);
    EXPECT_NEAR(overlay.getAlpha(), 0.5f, 1.0f / 255) << "the default Condition, before any audio";

    const auto first = drawn(parent);
    EXPECT_EQ(overlay.paints, 1);
    EXPECT_NEAR(first.getPixelAt(50, 30).getBrightness(), 0.5f, 0.02f);

    // Moved on the message thread (the knob, a preset, undo): at once. The parent repaints the overlay's area; the
    // overlay's picture is not drawn again.
    auto* recorder = new Repaint_Recorder();
    parent.setCachedComponentImage(recorder);
    recorder->areas.clear();
    setCondition(*processor, 20.0f);
    EXPECT_NEAR(overlay.getAlpha(), 0.2f, 1.0f / 255);
    EXPECT_EQ(recorder->areas.getBounds(), overlay.getBounds());
    parent.setCachedComponentImage(nullptr);
    const auto lighter = drawn(parent);
    EXPECT_EQ(overlay.paints, 1);
    EXPECT_NEAR(lighter.getPixelAt(50, 30).getBrightness(), 0.8f, 0.02f);
    EXPECT_EQ(lighter.getPixelAt(5, 5), juce::Colours::white) << "nothing outside the overlay";

    // Values coming faster than the overlay is shown: it ends on the last one.
    for (const float value : {24.0f, 28.0f, 35.0f})
        setCondition(*processor, value);
    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return std::abs(overlay.getAlpha() - 0.35f) < 1.0f / 255; }));
    EXPECT_EQ(overlay.paints, 1);

    // Moved by the host from another thread: on the message thread, a moment later.
    std::thread host([&] { setCondition(*processor, 90.0f); });
    host.join();
    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return std::abs(overlay.getAlpha() - 0.9f) < 1.0f / 255; }));
    EXPECT_NEAR(drawn(parent).getPixelAt(50, 30).getBrightness(), 0.1f, 0.02f);
    EXPECT_EQ(overlay.paints, 1);

    // A new picture is drawn again.
    overlay.setImage(solid(40, 20, juce::Colours::red));
    drawn(parent);
    EXPECT_EQ(overlay.paints, 2);
}

TEST(Sparse_Layer_Buffer, shows_what_juces_own_buffer_shows_and_draws_only_where_the_layer_is_visible)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // A layer like the window's top layer: clear but for an edge, a shadow and a mark, at a size that does not fall
    // on whole tiles, drawn stretched as the layers are.
    juce::Image art(juce::Image::ARGB, 230, 150, true);
    {
        juce::Graphics g(art);
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.fillRect(0, 140, 230, 10);
        g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, 150.0f, 0.0f,
                                               juce::Colours::black.withAlpha(0.3f), 200.0f, 0.0f, false));
        g.fillRect(150, 0, 80, 60);
        g.setColour(juce::Colours::orange);
        g.fillEllipse(40.5f, 50.5f, 17.0f, 11.0f);
    }
    const auto backdrop = gradientBackdrop();

    for (const float scale : {1.0f, 2.0f, 1.5f})
    {
        Window_With_Layer window(art);
        auto& parent = window.parent;
        auto& layer = window.layer;

        const auto picture = [&]
        {
            juce::Image out(juce::Image::ARGB, juce::roundToInt(200 * scale), juce::roundToInt(130 * scale), true);
            juce::Graphics g(out);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.drawImageAt(backdrop, 0, 0);
            parent.paintEntireComponent(g, true);
            return out;
        };
        layer.setBufferedToImage(true);
        const auto standard = picture();
        corvane::Sparse_Layer_Buffer::install(layer);
        const auto sparse = picture();
        EXPECT_EQ(corvane_test::differingPixels(standard, sparse, standard.getBounds(), 0), 0) << "at " << scale;

        // The clear middle of the layer is left out; its edge, shadow and mark are not.
        const auto* buffer = dynamic_cast<const corvane::Sparse_Layer_Buffer*>(layer.getCachedComponentImage());
        ASSERT_NE(buffer, nullptr);
        const auto visible = buffer->visibleRegion();
        EXPECT_FALSE(visible.containsPoint({100, 75})) << "at " << scale;
        for (const juce::Point<int> p : {juce::Point<int>(100, 125), {190, 20}, {43, 48}})
            EXPECT_TRUE(visible.containsPoint(p)) << p.toString() << " at " << scale;
        int area = 0;
        for (const auto& r : visible)
            area += r.getWidth() * r.getHeight();
        EXPECT_LT(area, 200 * 130 / 2) << "at " << scale;
    }
}

TEST(Sparse_Layer_Buffer, hands_the_tiles_clear_of_what_lies_under_it_to_the_picture_under_it_and_draws_each_once)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // A plate with a window in it, half transparent at its edge, over a backdrop, with a meter under its right part.
    juce::Image art(juce::Image::ARGB, 200, 130, true);
    {
        juce::Graphics g(art);
        g.setColour(juce::Colours::steelblue.withAlpha(0.6f));
        g.fillRect(art.getBounds());
        g.setColour(juce::Colours::transparentBlack);
        g.getInternalContext().setFill(juce::Colours::transparentBlack);
        g.getInternalContext().fillRect({64, 32, 64, 64}, true);
    }
    const auto backdrop = gradientBackdrop();
    Window_With_Layer window(art);
    auto& parent = window.parent;
    auto& layer = window.layer;
    corvane::Sparse_Layer_Buffer::install(layer);
    auto& buffer = *dynamic_cast<corvane::Sparse_Layer_Buffer*>(layer.getCachedComponentImage());

    const auto plain = paintedOver(backdrop, parent);

    buffer.prepare(1.0f);
    const juce::Rectangle<int> meter(150, 10, 30, 100);
    std::vector<juce::Rectangle<int>> kept;
    EXPECT_TRUE(buffer.handOverTilesClearOf({meter}, parent.getLocalBounds(), {}, kept));
    const auto handed = buffer.handedRegion();
    EXPECT_TRUE(buffer.handsOverTiles());
    EXPECT_FALSE(handed.intersectsRectangle(meter)) << "what lies over the meter stays over it";
    EXPECT_TRUE(handed.containsPoint({20, 20}));
    EXPECT_FALSE(handed.containsPoint({100, 65})) << "the clear window is no tile at all";
    juce::RectangleList<int> keptRegion;
    for (const auto& r : kept)
        keptRegion.add(r);
    for (const juce::Point<int> p : {juce::Point<int>(150, 10), {179, 60}, {165, 109}})
        EXPECT_TRUE(keptRegion.containsPoint(p)) << p.toString();
    auto all = handed;
    all.add(keptRegion);
    EXPECT_TRUE(sameRegion(all, buffer.visibleRegion())) << "every visible tile is either handed or kept";
    std::vector<juce::Rectangle<int>> again;
    EXPECT_FALSE(buffer.handOverTilesClearOf({meter}, parent.getLocalBounds(), {}, again)) << "nothing changed";

    // The picture under the layer with the handed tiles drawn into it, then the window's paint through the same
    // context: every tile is drawn once.
    {
        juce::Image out(juce::Image::ARGB, 200, 130, true);
        juce::Graphics g(out);
        g.drawImageAt(backdrop, 0, 0);
        buffer.drawHandedTiles(g);
        buffer.handedTilesDrawnIn(&g.getInternalContext());
        parent.paintEntireComponent(g, true);
        EXPECT_EQ(corvane_test::differingPixels(plain, out, out.getBounds(), 0), 0);
    }
    // Any other paint (a snapshot of the layer alone) draws every tile itself.
    EXPECT_EQ(corvane_test::differingPixels(plain, paintedOver(backdrop, parent), plain.getBounds(), 0), 0);

    // A new picture finds its tiles again, none handed, until the picture under it plans again.
    const int version = buffer.pictureVersion();
    layer.repaint();
    EXPECT_NE(buffer.pictureVersion(), version);
    buffer.prepare(1.0f);
    EXPECT_FALSE(buffer.handsOverTiles());
    EXPECT_TRUE(sameRegion(buffer.visibleRegion(), all));
    std::vector<juce::Rectangle<int>> fresh;
    EXPECT_TRUE(buffer.handOverTilesClearOf({}, juce::Rectangle<int>(0, 0, 100, 130), {}, fresh));
    EXPECT_TRUE(juce::Rectangle<int>(0, 0, 100, 130).contains(buffer.handedRegion().getBounds()))
        << "tiles beyond the clip stay with the layer";
    EXPECT_TRUE(buffer.takeBackTiles());
    EXPECT_FALSE(buffer.handsOverTiles());
}
