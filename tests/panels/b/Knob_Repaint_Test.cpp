// What one host-automated value of a knob costs the open editor: the areas it repaints and what is drawn there. The
// Threshold knob stands for every continuous knob of the sections.
#include "controls/Knob_Kavo_Mod.h"
#include "editor/Editor_Test_Helpers.h"
#include "editor/Juce_Row_Fills.h"
#include "panels/Knob2_Comp.h"
#include "panels/KnobMaster.h"
#include "processor/Parameters.h"
#include "support/Repaint_Recorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using corvane_test::Editor_Fixture;

using corvane_test::Repaint_Recorder;

// JUCE's software renderer, counting the fills made in a colour that cannot change a pixel and noting the pictures
// drawn.
class Recording_Renderer : public juce::LowLevelGraphicsSoftwareRenderer
{
  public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    int invisibleFills = 0;
    std::vector<juce::Rectangle<int>> pictures;    // the size of each picture drawn
    std::vector<juce::AffineTransform> transforms; // and the whole transform it was drawn through

    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        noteFill();
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
    }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        noteFill();
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(r);
    }
    void fillRectList(const juce::RectangleList<float>& list) override
    {
        noteFill();
        juce::LowLevelGraphicsSoftwareRenderer::fillRectList(list);
    }
    void fillPath(const juce::Path& path, const juce::AffineTransform& t) override
    {
        noteFill();
        juce::LowLevelGraphicsSoftwareRenderer::fillPath(path, t);
    }

    void drawImage(const juce::Image& image, const juce::AffineTransform& t) override
    {
        pictures.push_back(image.getBounds());
        transforms.push_back(t.followedBy(stack->transform.getTransform()));
        juce::LowLevelGraphicsSoftwareRenderer::drawImage(image, t);
    }

  private:
    void noteFill()
    {
        if (stack->fillType.isInvisible())
            ++invisibleFills;
    }
};

class Knob_Repaint : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        corvane_test::resetOptionsWorld();
        corvane_test::skipUnlessScreenHoldsDesignSize();
        if (IsSkipped() || HasFatalFailure())
            return;
        f.openAndSettle(false);
        // Repaints travel up only through visible components.
        f.editor->setVisible(true);
        auto* strip = dynamic_cast<KnobMaster*>(&f.editor->mainContent().panels());
        ASSERT_NE(strip, nullptr);
        knob = strip->compPanel->thresholdKnob.get();
        ASSERT_NE(knob, nullptr);
        recorder = new Repaint_Recorder();
        f.editor->setCachedComponentImage(recorder);
    }

    void TearDown() override
    {
        if (f.editor != nullptr)
            f.editor->setCachedComponentImage(nullptr);
        f.close();
        corvane_test::resetOptionsWorld();
    }

    // Threshold moved as a host's automation moves it, then the message loop run until the knob and its pop-up show
    // the value.
    void automate(float plainValue)
    {
        auto& p = corvane_test::parameter(*f.processor, ParamId::Threshold);
        p.setValueNotifyingHost(p.convertTo0to1(plainValue));
        ASSERT_TRUE(corvane_test::runMessagesUntil(
            [&] { return std::abs(knob->knob->getValue() - (double)plainValue) < 0.01 && !knob->valueWaiting(); }));
    }

    // Runs the message loop past the interval at which a host's values are shown, so that the next change shows at
    // once and the areas recorded for it are its own.
    static void waitOutThePace()
    {
        corvane_test::runMessagesUntil([] { return false; },
                                       std::chrono::milliseconds(2000 / corvane::Update_Pacer::updatesPerSecond));
    }

    // The area one automated Threshold change repaints (editor coordinates).
    juce::RectangleList<int> areaOfOneChange()
    {
        automate(-5.0f);
        waitOutThePace();
        recorder->areas.clear();
        automate(-4.0f);
        return recorder->areas;
    }

    // The editor's paint of the area one Threshold change repaints, as the window's next frame draws it; null when
    // the change repainted nothing.
    Recording_Renderer* paintOfOneChange()
    {
        const auto region = areaOfOneChange();
        EXPECT_FALSE(region.isEmpty()) << "the knob did not repaint";
        if (region.isEmpty())
            return nullptr;
        f.editor->setCachedComponentImage(nullptr);
        recorder = nullptr;
        target = juce::Image(juce::Image::ARGB, f.editor->getWidth(), f.editor->getHeight(), true);
        renderer = std::make_unique<Recording_Renderer>(target, juce::Point<int>(), region);
        juce::Graphics g(*renderer); // a Graphics made on a renderer leaves it to its owner
        f.editor->paintEntireComponent(g, true);
        return renderer.get();
    }

    juce::Rectangle<int> inEditor(const juce::Component& c) const
    {
        return f.editor->getLocalArea(c.getParentComponent(), c.getBounds());
    }

    Editor_Fixture f;
    Knob_Kavo_Mod* knob = nullptr;
    Repaint_Recorder* recorder = nullptr;
    juce::Image target;
    std::unique_ptr<Recording_Renderer> renderer;
};

TEST_F(Knob_Repaint, an_automated_value_repaints_only_the_knob_and_its_value_pop_up)
{
    const auto region = areaOfOneChange();
    ASSERT_FALSE(region.isEmpty()) << "the knob did not repaint";
    const auto allowed =
        inEditor(*knob->knob).getUnion(inEditor(*knob->labelBackground)).getUnion(inEditor(*knob->valueLabel));
    for (const auto& area : region)
        EXPECT_TRUE(allowed.contains(area)) << area.toString() << " outside " << allowed.toString();
}

TEST_F(Knob_Repaint, a_burst_of_host_values_repaints_the_knob_once_and_then_for_the_last)
{
    automate(-10.0f);
    // As in a host, the message loop has run a while and the meters' frames come steadily.
    corvane_test::runMessagesUntil([] { return false; }, std::chrono::milliseconds(250));
    recorder->each.clear();
    // Twelve values a frame apart or more with no message handled between them: what a host's blocks look like to a
    // message loop that falls behind, and what thirty-odd values a second look like to the eye.
    auto& p = corvane_test::parameter(*f.processor, ParamId::Threshold);
    for (int i = 1; i <= 12; ++i)
        p.setValueNotifyingHost(p.convertTo0to1(-10.0f + (float)i));
    const auto knobArea = inEditor(*knob->knob);
    const auto textArea = inEditor(*knob->valueLabel);
    const auto repaintsOf = [&](juce::Rectangle<int> bounds)
    {
        int n = 0;
        for (const auto& area : recorder->each)
            n += area == bounds ? 1 : 0;
        return n;
    };
    EXPECT_LE(repaintsOf(knobArea), 1);
    EXPECT_LE(repaintsOf(textArea), 1);

    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return !knob->valueWaiting(); }));
    EXPECT_GE(repaintsOf(knobArea), 1);
    EXPECT_LE(repaintsOf(knobArea), 2);
    EXPECT_GE(repaintsOf(textArea), 1);
    EXPECT_LE(repaintsOf(textArea), 2);
    EXPECT_EQ(knob->knob->shownFrameIndex(),
              juce::roundToInt((2.0 - knob->knob->getMinimum()) * knob->knob->linearFactor))
        << "the last value shows";
    EXPECT_TRUE(knob->valueLabel->getText().startsWith("2.")) << knob->valueLabel->getText();
}

TEST_F(Knob_Repaint, a_value_within_the_knobs_frame_repaints_only_the_pop_up_text)
{
    // -4.0 and -4.1 dB fall on one frame of the strip (a frame every quarter dB): the knob looks the same, and only
    // the pop-up's text changes.
    automate(-4.0f);
    const int frame = knob->knob->shownFrameIndex();
    waitOutThePace();
    recorder->areas.clear();
    automate(-4.1f);
    ASSERT_EQ(knob->knob->shownFrameIndex(), frame);
    const auto text = inEditor(*knob->valueLabel);
    for (const auto& area : recorder->areas)
        EXPECT_TRUE(text.contains(area)) << area.toString() << " outside the pop-up's text " << text.toString();

    // A new frame repaints the knob's own bounds, and nothing around them.
    waitOutThePace();
    recorder->areas.clear();
    automate(-3.0f);
    EXPECT_NE(knob->knob->shownFrameIndex(), frame);
    const auto allowed = inEditor(*knob->knob).getUnion(text);
    bool knobRepainted = false;
    for (const auto& area : recorder->areas)
    {
        EXPECT_TRUE(allowed.contains(area)) << area.toString() << " outside " << allowed.toString();
        knobRepainted = knobRepainted || area.intersects(inEditor(*knob->knob));
    }
    EXPECT_TRUE(knobRepainted);
}

TEST_F(Knob_Repaint, the_knob_and_its_pop_up_plate_are_drawn_without_resampling)
{
    auto* painted = paintOfOneChange();
    ASSERT_NE(painted, nullptr);
    // Every picture drawn into the repainted area is a blit: the knob's frame and the plate were made at the size
    // they are shown, and the buffered layers are drawn at theirs.
    for (size_t i = 0; i < painted->pictures.size(); ++i)
        EXPECT_TRUE(painted->transforms[i].isOnlyTranslation())
            << painted->pictures[i].toString() << " drawn through a scaling transform";
    EXPECT_EQ(knob->knob->resampledPaints(), 0);
    EXPECT_EQ(knob->labelBackground->resampledPaints(), 0);
}

TEST_F(Knob_Repaint, the_repainted_area_draws_no_invisible_fill)
{
    auto* painted = paintOfOneChange();
    ASSERT_NE(painted, nullptr);
    // A clear backdrop or outline drawn over the area costs as much as a visible one and changes no pixel.
    EXPECT_EQ(painted->invisibleFills, 0);
}

TEST_F(Knob_Repaint, the_layers_under_the_sections_are_drawn_as_one_picture)
{
    auto* painted = paintOfOneChange();
    ASSERT_NE(painted, nullptr);
    // Each large picture drawn costs an edge table of the whole repainted span at every value a host sends: under the
    // sections only the background stack (background, input plate, panel and aged overlay in one) and the top layer.
    const auto panel = f.editor->backgroundLayer().panel().getBounds();
    int large = 0;
    juce::String sizes;
    for (const auto& picture : painted->pictures)
    {
        sizes << picture.getWidth() << "x" << picture.getHeight() << " ";
        if (picture.getWidth() >= panel.getWidth() && picture.getHeight() >= panel.getHeight())
            ++large;
    }
    EXPECT_LE(large, 2) << sizes;
}

TEST_F(Knob_Repaint, a_condition_value_recomposes_the_aged_panels_without_resampling)
{
    // Condition changes every pixel of the sections. A new value must put them on screen from what is held: the
    // background layer mixes its aged overlay in, the compressor meter's overlay is blitted at the new opacity, and no
    // picture is drawn again or through a scale.
    auto* strip = dynamic_cast<KnobMaster*>(&f.editor->mainContent().panels());
    ASSERT_NE(strip, nullptr);
    auto& background = f.editor->backgroundLayer();
    f.paint();
    const int drawn = background.picturesDrawn();
    auto& condition = corvane_test::parameter(*f.processor, ParamId::Condition);
    recorder->areas.clear();
    condition.setValueNotifyingHost(condition.convertTo0to1(30.0f));
    EXPECT_NEAR(background.overlay().getAlpha(), 0.3f, 1.0f / 255);
    EXPECT_NEAR(strip->compPanel->meterAgeingOverlay->getAlpha(), 0.3f, 1.0f / 255);
    const auto region = recorder->areas;
    EXPECT_TRUE(region.containsRectangle(inEditor(background.overlay())));

    f.editor->setCachedComponentImage(nullptr);
    recorder = nullptr;
    target = juce::Image(juce::Image::ARGB, f.editor->getWidth(), f.editor->getHeight(), true);
    renderer = std::make_unique<Recording_Renderer>(target, juce::Point<int>(), region);
    {
        juce::Graphics g(*renderer);
        f.editor->paintEntireComponent(g, true);
    }
    for (size_t i = 0; i < renderer->pictures.size(); ++i)
        EXPECT_TRUE(renderer->transforms[i].isOnlyTranslation())
            << renderer->pictures[i].toString() << " drawn through a scaling transform";
    EXPECT_EQ(background.picturesDrawn(), drawn);
    EXPECT_NE(strip->compPanel->meterAgeingOverlay->getCachedComponentImage(), nullptr);
}
} // namespace
