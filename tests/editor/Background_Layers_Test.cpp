// The background layers: which panel pair and input plate they show, the Condition overlay's alpha and buffering, and
// what an invalid model does. Pictures are compared by identity with the image cache's (the builds that embed no
// pictures check the bounds and flags only).
#include "editor/Editor_Test_Helpers.h"

#include "browser/BrowserComponent.h"
#include "controls/Image_Meters.h"
#include "controls/Meter_Sections.h"
#include "editor/Image_Prefetch.h"
#include "editor/Image_Sets.h"
#include "editor/Sparse_Layer_Buffer.h"
#include "support/Picture_Checks.h"

#include <gtest/gtest.h>

#include <functional>

using corvane_test::Editor_Fixture;
using CorvaneImages::Id;

namespace
{
class Background_Layers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        corvane_test::resetOptionsWorld();
        // A known window scale: 1456 x 832.
        ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    }
    void TearDown() override { corvane_test::resetOptionsWorld(); }

    static bool shows(const juce::ImageComponent& component, Id id)
    {
        return !CorvaneImages::embedded || component.getImage() == fetchImage(id);
    }
};
} // namespace

TEST_F(Background_Layers, show_the_panel_pair_of_the_chosen_models_and_keep_it_for_an_invalid_model)
{
    Editor_Fixture f;
    auto& editor = f.openAndSettle();
    auto& background = editor.backgroundLayer();
    EXPECT_TRUE(shows(background.panel(), Id::bg_panel_c0_e0));
    EXPECT_TRUE(shows(background.overlay(), Id::bg_aged_c0_e0));
    EXPECT_EQ(background.panel().getBounds(),
              CorvaneImages::embedded ? juce::Rectangle<int>(0, 0, 1272, 752) : juce::Rectangle<int>());
    EXPECT_EQ(background.loadedPanelPairs(), 1) << "only the pair on screen is loaded";

    // A model change through the parameters (a preset or an undo would do the same) swaps the pair at the next paint.
    corvane_test::parameter(*f.processor, ParamId::Comp_Select).setValueNotifyingHost(1.0f);
    corvane_test::parameter(*f.processor, ParamId::Eq_Select).setValueNotifyingHost(1.0f);
    f.processor->compModelChanged = false;
    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return f.processor->compModelChanged.load(); }));
    f.paint();
    EXPECT_TRUE(shows(background.panel(), Id::bg_panel_c1_e2));
    EXPECT_TRUE(shows(background.overlay(), Id::bg_aged_c1_e2));
    EXPECT_EQ(background.loadedPanelPairs(), 2);

    const int invalid[][2] = {{2, 0}, {0, 3}, {-1, 1}};
    for (const auto& models : invalid)
    {
        f.processor->compModelChanged = true;
        background.loadPanelImages(models[0], models[1]);
        EXPECT_TRUE(shows(background.panel(), Id::bg_panel_c1_e2)) << models[0] << " " << models[1];
        EXPECT_EQ(background.loadedPanelPairs(), 2);
    }

    // Hidden under the preset lists and shown again: the pair is applied anew.
    f.processor->compModelChanged = false;
    background.setVisible(false);
    background.setVisible(true);
    EXPECT_TRUE(f.processor->compModelChanged.load());
    f.paint();
    EXPECT_FALSE(f.processor->compModelChanged.load());
}

TEST_F(Background_Layers, the_input_plate_follows_the_bus_layout_and_line_mic_at_four_fifths)
{
    struct Case
    {
        bool stereo, mic;
        Id picture;
    };
    const Case cases[] = {{true, false, Id::bg_plate_stereo_line},
                          {true, true, Id::bg_plate_stereo_mic},
                          {false, false, Id::bg_plate_mono_line},
                          {false, true, Id::bg_plate_mono_mic}};
    for (const auto& c : cases)
    {
        Editor_Fixture f;
        if (!c.stereo)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add(juce::AudioChannelSet::mono());
            mono.outputBuses.add(juce::AudioChannelSet::mono());
            ASSERT_TRUE(f.processor->setBusesLayout(mono));
        }
        auto& editor = f.openAndSettle();
        corvane_test::parameter(*f.processor, ParamId::Line_Mic).setValueNotifyingHost(c.mic ? 1.0f : 0.0f);
        f.processor->lineMicChanged = true;
        f.paint();
        EXPECT_FALSE(f.processor->lineMicChanged.load());
        const auto& plate = editor.backgroundLayer().lineMicPlateComponent();
        EXPECT_TRUE(shows(plate, c.picture)) << c.stereo << c.mic;
        if (CorvaneImages::embedded)
        {
            EXPECT_EQ(plate.getBounds(), juce::Rectangle<int>(0, 0, 68, 667)) << "86 x 834 at 0.8";
        }
    }
}

TEST_F(Background_Layers, a_new_condition_mixes_the_aged_overlay_in_without_drawing_a_picture_again)
{
    Editor_Fixture f;
    auto& editor = f.openAndSettle();
    auto& background = editor.backgroundLayer();
    // The layer's own picture alone, without the layers over it that it can draw too (checked below).
    background.setLayersHandOver(false);
    f.paint();
    auto* buffer = background.getCachedComponentImage();
    ASSERT_NE(buffer, nullptr) << "buffered once, as one picture, from the start-up timer";
    EXPECT_NEAR(background.overlay().getAlpha(), 0.5f, 1.0f / 255)
        << "the default Condition, although no audio has been processed yet";
    const int drawn = background.picturesDrawn();
    EXPECT_GE(drawn, 1);

    auto& condition = *f.processor->valueTreeState.getParameter(ParamId::Condition);
    for (const float value : {25.0f, 0.0f, 100.0f, 62.5f})
    {
        const int mixes = background.compositions();
        condition.setValueNotifyingHost(condition.convertTo0to1(value));
        // Values closer together than the overlay's updates land a moment later; no paint is needed for them.
        ASSERT_TRUE(corvane_test::runMessagesUntil(
            [&] { return std::abs(background.overlay().getAlpha() - value * 0.01f) < 1.0f / 255; }));

        // The layer as the editor's paint shows it: its buffer.
        juce::Image shown(juce::Image::ARGB, background.getWidth(), background.getHeight(), true);
        {
            juce::Graphics g(shown);
            buffer->paint(g);
        }
        // The same layer drawn part by part, as JUCE draws it unbuffered: the stack, then the overlay over it at its
        // opacity.
        const auto expected = background.createComponentSnapshot(background.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(corvane_test::differingPixels(expected, shown, shown.getBounds(), 2), 0) << "Condition " << value;
        EXPECT_EQ(background.picturesDrawn(), drawn) << "a new opacity draws no picture again";
        EXPECT_EQ(background.compositions(), mixes + 1);
    }

    // Another panel pair is a picture of the layer that changes: drawn again, once.
    corvane_test::parameter(*f.processor, ParamId::Comp_Select).setValueNotifyingHost(1.0f);
    f.processor->compModelChanged = false;
    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return f.processor->compModelChanged.load(); }));
    f.paint();
    EXPECT_TRUE(shows(background.overlay(), Id::bg_aged_c1_e0));
    EXPECT_EQ(background.picturesDrawn(), drawn + 1);
}

TEST_F(Background_Layers, pictures_decoded_side_by_side_are_the_ones_the_layers_then_fetch)
{
    if (!CorvaneImages::embedded)
        GTEST_SKIP() << "this build embeds no pictures";
    juce::ImageCache::setCacheTimeout(0);
    juce::ImageCache::releaseUnusedImages();

    const std::vector<Id> ids{Id::bg_panel_c1_e1, Id::bg_aged_c1_e1, Id::bg_panel_c1_e1, Id::bg_plate_mono_mic};
    const auto decoded = corvane::prefetchImages(ids);
    ASSERT_EQ(decoded.size(), 3u) << "each picture once";
    EXPECT_TRUE(decoded[0] == fetchImage(Id::bg_panel_c1_e1)) << "the fetch finds the decoded picture in the cache";
    EXPECT_TRUE(decoded[1] == fetchImage(Id::bg_aged_c1_e1));
    EXPECT_TRUE(decoded[2] == fetchImage(Id::bg_plate_mono_mic));
    EXPECT_EQ(decoded[0].getWidth(), 1272);
    EXPECT_TRUE(corvane::prefetchImages(ids).empty()) << "cached pictures are not decoded again";
    juce::ImageCache::setCacheTimeout(10000);
}

TEST_F(Background_Layers, draws_the_layers_with_nothing_moving_under_them_and_the_window_looks_the_same)
{
    Editor_Fixture f;
    auto& editor = f.openAndSettle(false);
    auto& background = editor.backgroundLayer();

    // The meters, in the window's coordinates: a layer over one of them drawn into the background would lie under it
    // instead. The output meters' glow lies over the top layer and under the panels' plates.
    const auto metersIn = [&](juce::Component& layer)
    {
        std::vector<juce::Rectangle<int>> found;
        std::function<void(juce::Component&)> find = [&](juce::Component& c)
        {
            if (!c.isVisible())
                return;
            if (dynamic_cast<One_ImageMeter*>(&c) != nullptr || dynamic_cast<Multi_ImageMeter*>(&c) != nullptr)
                found.push_back(editor.getLocalArea(&c, c.getLocalBounds()));
            for (auto* child : c.getChildren())
                find(*child);
        };
        find(layer);
        return found;
    };
    // What the layers in a part of the window hand to the background.
    const auto handedIn = [&](juce::Component& part)
    {
        juce::RectangleList<int> region;
        std::function<void(juce::Component&)> find = [&](juce::Component& c)
        {
            if (auto* buffer = dynamic_cast<corvane::Sparse_Layer_Buffer*>(c.getCachedComponentImage()))
            {
                auto tiles = buffer->handedRegion();
                tiles.offsetAll(editor.getLocalPoint(&c, juce::Point<int>()));
                region.add(tiles);
            }
            for (auto* child : c.getChildren())
                find(*child);
        };
        find(part);
        return region;
    };
    juce::Component *under = nullptr, *over = nullptr, *panels = nullptr;
    for (auto* child : editor.getChildren())
    {
        if (dynamic_cast<Meter_Master*>(child) != nullptr)
            under = child;
        else if (dynamic_cast<Meter_Over*>(child) != nullptr)
            over = child;
        else if (dynamic_cast<BrowserComponent*>(child) != nullptr)
            panels = child;
    }
    ASSERT_TRUE(under != nullptr && over != nullptr && panels != nullptr);
    const auto metersUnderAll = metersIn(*under), glows = metersIn(*over);
    ASSERT_GE(metersUnderAll.size(), 6u);
    ASSERT_GE(glows.size(), 8u);

    const auto set = [&](const char* id, float value)
    {
        auto& p = corvane_test::parameter(*f.processor, id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    };
    struct Step
    {
        const char* name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"as opened", [] {}},
        {"a new unit", [&] { set(ParamId::Condition, 0.0f); }},
        {"fully aged", [&] { set(ParamId::Condition, 100.0f); }},
        {"the other models", [&] { set(ParamId::Comp_Select, 1.0f), set(ParamId::Eq_Select, 2.0f); }},
        {"another preamp on MIC", [&] { set(ParamId::Preamp_Select, 2.0f), set(ParamId::Line_Mic, 1.0f); }},
    };
    for (const auto& step : steps)
    {
        step.apply();
        // The panels take the new pictures at their paint, and the overlay its opacity at its pace.
        corvane_test::runMessagesUntil([] { return false; }, std::chrono::milliseconds(150));
        f.paint();
        const auto with = f.paint();
        const auto handed = background.handedRegion();
        background.setLayersHandOver(false);
        const auto without = f.paint();
        background.setLayersHandOver(true);
        EXPECT_TRUE(background.handedRegion().isEmpty()) << step.name;
        f.paint();

        EXPECT_EQ(corvane_test::differingPixels(with, without, with.getBounds(), 1), 0) << step.name;
        for (const auto& meter : metersUnderAll)
            EXPECT_FALSE(handed.intersectsRectangle(meter)) << step.name << ": " << meter.toString();
        const auto fromPanels = handedIn(*panels);
        for (const auto& glow : glows)
            EXPECT_FALSE(fromPanels.intersectsRectangle(glow)) << step.name << ": " << glow.toString();
        if (CorvaneImages::embedded)
        {
            // The panels' plates are most of what is drawn over the background.
            int area = 0;
            for (const auto& r : handed)
                area += r.getWidth() * r.getHeight();
            EXPECT_GT(area, editor.getWidth() * editor.getHeight() / 6) << step.name;
        }
    }
}
