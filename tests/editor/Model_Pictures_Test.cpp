// Model changes made outside the panels (a host's generic controls, automation, a restored project) while the host
// is not processing: the meters show the chosen models, and the editor holds no picture of a model that is not on
// screen; and the pictures decoded ahead of their fetch are those the cache's own loader would give. "Held" is read
// from the image cache after it has dropped every picture nobody keeps: the panels keep each group they fetched until
// they go, so a held picture is one that was fetched.
#include "editor/Editor_Test_Helpers.h"

#include "controls/Meter_Sections.h"
#include "editor/Image_Prefetch.h"
#include "editor/Image_Sets.h"

#include <gtest/gtest.h>

#include <cstring>

using corvane_test::Editor_Fixture;
using CorvaneImages::Id;

namespace
{
struct Setting
{
    const char* parameter;
    int index;
};

class Model_Pictures : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!CorvaneImages::embedded)
            GTEST_SKIP() << "this build embeds no pictures";
        corvane_test::resetOptionsWorld();
        ASSERT_TRUE(corvane::optionsFolder().createDirectory());
        // Cold: nothing decoded by an earlier test.
        juce::ImageCache::setCacheTimeout(0);
        juce::ImageCache::releaseUnusedImages();
        corvane::releaseUnusedFilmstrips();
    }

    void TearDown() override
    {
        f.close();
        corvane_test::resetOptionsWorld();
        juce::ImageCache::setCacheTimeout(10000);
    }

    static bool held(Id id)
    {
        juce::ImageCache::releaseUnusedImages();
        const auto& d = CorvaneImages::get(id);
        return juce::ImageCache::getFromHashCode(imageCacheKey(d)).isValid();
    }

    // A project saved with these settings, restored into the fixture's processor on the message thread.
    void restoreProject(const std::vector<Setting>& settings)
    {
        auto source = corvane_test::makeProcessor();
        for (const auto& s : settings)
        {
            auto& p = corvane_test::parameter(*source, s.parameter);
            p.setValueNotifyingHost(p.convertTo0to1((float)s.index));
        }
        juce::MemoryBlock state;
        source->getStateInformation(state);
        f.processor->setStateInformation(state.getData(), (int)state.getSize());
    }

    // Set as a host sets them, then the message loop runs until the parameter tree has taken them up (the editor's
    // request flags are raised from the tree), and the editor paints.
    void changeFromOutside(const std::vector<Setting>& settings)
    {
        f.processor->compModelChanged = false;
        f.processor->preampModelChanged = false;
        for (const auto& s : settings)
        {
            auto& p = corvane_test::parameter(*f.processor, s.parameter);
            p.setValueNotifyingHost(p.convertTo0to1((float)s.index));
        }
        ASSERT_TRUE(corvane_test::runMessagesUntil(
            [&] { return f.processor->compModelChanged.load() || f.processor->preampModelChanged.load(); }));
        f.paint();
    }

    Meter_Master& meters() { return dynamic_cast<Meter_Master&>(f.editor->meterLayer()); }

    Editor_Fixture f;
};
} // namespace

TEST_F(Model_Pictures, only_the_models_on_screen_are_fetched)
{
    struct Case
    {
        const char* what;
        std::vector<Setting> restoredBeforeOpening, changedAfterOpening;
        std::vector<Id> shown, notFetched;
    };
    const std::vector<Case> cases{
        {"a project restored before the editor opens",
         {{ParamId::Comp_Select, 0}, {ParamId::Eq_Select, 0}},
         {},
         {Id::comp_panel_m0, Id::eq_panel_m0},
         {Id::comp_panel_m1, Id::comp_ratio_strip_m1, Id::eq_panel_m1, Id::eq_panel_m2, Id::eq_hifreq_strip_m2}},
        {"\"EQ Enable\" switched off",
         {},
         {{ParamId::Eq_Enable, 0}},
         {Id::comp_panel_m0, Id::eq_panel_m0},
         {Id::comp_panel_m1, Id::eq_panel_m1, Id::eq_panel_m2, Id::eq_midfreq_strip_m1}},
        {"\"EQ Select\" set to MOD",
         {},
         {{ParamId::Eq_Select, 2}},
         {Id::eq_panel_m2, Id::eq_hifreq_strip_m2, Id::bg_panel_c0_e2},
         {Id::eq_panel_m1, Id::comp_panel_m1, Id::comp_recovery_strip_m1}},
        {"\"Comp Select\" set to 32",
         {},
         {{ParamId::Comp_Select, 1}},
         {Id::comp_panel_m1, Id::comp_ratio_strip_m1, Id::meter_gr_face_2},
         {Id::eq_panel_m1, Id::eq_panel_m2}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        f.processor = corvane_test::makeProcessor();
        juce::ImageCache::releaseUnusedImages();
        if (!c.restoredBeforeOpening.empty())
            restoreProject(c.restoredBeforeOpening);
        f.openAndSettle(false);
        if (!c.changedAfterOpening.empty())
            changeFromOutside(c.changedAfterOpening);
        f.paint();

        for (const auto id : c.shown)
            EXPECT_TRUE(held(id)) << CorvaneImages::names[(int)id];
        for (const auto id : c.notFetched)
            EXPECT_FALSE(held(id)) << CorvaneImages::names[(int)id] << " fetched for a model that is not shown";
        f.close();
    }
}

TEST_F(Model_Pictures, the_meters_follow_the_model_parameters_while_the_host_is_stopped)
{
    // The processor is never prepared: its own copies of the models stay at the defaults throughout.
    struct Case
    {
        const char* what;
        std::vector<Setting> restoredBeforeOpening, changedAfterOpening;
        bool layersHiddenAndShown; // as the preset lists do
        Id face, needle, lamp;
        // Set one by one while no editor is open, each taken up by the tree before the next.
        std::vector<Setting> setBeforeOpening = {};
    };
    const std::vector<Case> cases{
        {"preamp model changed",
         {},
         {{ParamId::Preamp_Select, 2}},
         false,
         Id::meter_gr_face_1,
         Id::meter_gr_needle_1,
         Id::meter_drive_lamp_m2},
        {"compressor model changed, then the layers hidden under the preset lists and shown again",
         {},
         {{ParamId::Comp_Select, 1}},
         true,
         Id::meter_gr_face_2,
         Id::meter_gr_needle_2,
         Id::meter_drive_lamp_m0},
        {"both restored before the editor opens",
         {{ParamId::Comp_Select, 1}, {ParamId::Preamp_Select, 1}},
         {},
         true,
         Id::meter_gr_face_2,
         Id::meter_gr_needle_2,
         Id::meter_drive_lamp_m1},
        {"compressor model moved to the other and back with no editor open",
         {},
         {},
         false,
         Id::meter_gr_face_1,
         Id::meter_gr_needle_1,
         Id::meter_drive_lamp_m0,
         {{ParamId::Comp_Select, 1}, {ParamId::Comp_Select, 0}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        f.processor = corvane_test::makeProcessor();
        if (!c.restoredBeforeOpening.empty())
            restoreProject(c.restoredBeforeOpening);
        for (const auto& setting : c.setBeforeOpening)
        {
            f.processor->compModelChanged = false;
            auto& p = corvane_test::parameter(*f.processor, setting.parameter);
            p.setValueNotifyingHost(p.convertTo0to1((float)setting.index));
            ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return f.processor->compModelChanged.load(); }));
        }
        f.openAndSettle(false);
        if (!c.changedAfterOpening.empty())
            changeFromOutside(c.changedAfterOpening);
        if (c.layersHiddenAndShown)
        {
            meters().setVisible(false);
            meters().setVisible(true);
            f.paint();
        }
        ASSERT_EQ(f.processor->compModel.load(), 0) << "the audio thread's copy must not have moved";
        ASSERT_EQ(f.processor->preampModel.load(), 0);

        auto& m = meters();
        // The needle strip arrives from its worker through the message loop.
        ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return !m.needlePending(); }));
        EXPECT_TRUE(m.grBackground->getImage() == fetchImage(c.face)) << "gain-reduction face";
        EXPECT_TRUE(m.grNeedle->filmstrip != nullptr && m.grNeedle->filmstrip == corvane::cachedFilmstrip(c.needle))
            << "gain-reduction needle";
        EXPECT_TRUE(m.driveStrip == fetchImage(c.lamp)) << "drive lamp";
        EXPECT_TRUE(m.driveLamp->strip == m.driveStrip);
        f.close();
    }
}

TEST_F(Model_Pictures, pictures_decoded_side_by_side_have_the_pixels_of_the_image_cache_loader)
{
    // Opaque pictures are decoded row by row into RGB images; the others as the cache's loader decodes them.
    for (const auto id : {Id::bg_background, Id::meter_gr_face_2, Id::bg_panel_c1_e1, Id::comp_slam_on})
    {
        SCOPED_TRACE(CorvaneImages::names[(int)id]);
        const auto& d = CorvaneImages::get(id);
        const auto expected = juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size());
        const auto decoded = corvane::prefetchImages({id});
        ASSERT_EQ(decoded.size(), 1u);
        const auto& image = decoded[0];
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getFormat(), expected.getFormat());
        ASSERT_EQ(image.getBounds(), expected.getBounds());
        const juce::Image::BitmapData a(image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(expected, juce::Image::BitmapData::readOnly);
        ASSERT_EQ(a.pixelStride, b.pixelStride);
        int differingRows = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            differingRows +=
                std::memcmp(a.getLinePointer(y), b.getLinePointer(y), (size_t)(image.getWidth() * a.pixelStride)) != 0;
        EXPECT_EQ(differingRows, 0);
    }
}
