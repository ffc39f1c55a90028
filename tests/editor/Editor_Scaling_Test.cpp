// The window's scale and size classes: the classes of the display table at chosen user areas (without a display of
// that size), and, run once per Xvfb screen size, the live editor on the screen it finds.
#include "editor/Editor_Test_Helpers.h"

#include "editor/Editor_Scaling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scaling = corvane::scaling;
using corvane_test::Editor_Fixture;

namespace
{
// One row of the display table: a user area, its expected class and limits at display scale 1, and
// the reserved height for that area's height.
struct Class_Case
{
    int width, height;
    const char* name;
    float defaultUiScale;
    float minWidth, minHeight, maxWidth;
    // The two 1366-wide rows differ only here (140 against 165), so reservedHeightFor changes
    // between heights 1100 and 1101.
    int reservedHeight;
};

// Expected values worked out by hand from the display table (i = 1).
const Class_Case classCases[] = {
    {1920, 1040, "Full HD", 1040.0f / 1456.0f * 1.022f, 518.4f, 280.8f, 1728.0f, 140},
    {1920, 1080, "Full HD", 1080.0f / 1456.0f * 1.022f, 518.4f, 291.6f, 1728.0f, 140},
    {2560, 1400, "WQHD Over", 1400.0f / 1456.0f * 0.979f, 691.2f, 378.0f, 2304.0f, 210},
    {3840, 2160, "WQHD Over", 2160.0f / 1456.0f * 0.979f, 1036.8f, 583.2f, 3456.0f, 324},
    {3440, 1400, "Wide", 1400.0f / 1456.0f * 0.95f, 619.2f, 490.0f, 1892.0f, 210},
    {1080, 1880, "Vertical", 1080.0f / 1456.0f * 0.93f, 756.0f, 338.4f, 1047.6f, 282},
    {1280, 1024, "Note x1000", 1024.0f / 1456.0f * 1.02f, 678.4f, 307.2f, 1203.2f, 140},
    {1600, 900, "Note x820", 900.0f / 1456.0f * 1.03f, 848.0f, 270.0f, 1504.0f, 140},
    {1280, 720, "Note Small", 0.5092683f, 678.4f, 216.0f, 1203.2f, 140},
    {1366, 1100, "Note x1000", 1100.0f / 1456.0f * 1.02f, 723.98f, 330.0f, 1284.04f, 140},
    {1366, 1101, "Note x1000", 1101.0f / 1456.0f * 1.02f, 723.98f, 330.3f, 1284.04f, 165},
};

class Size_Classes : public ::testing::TestWithParam<Class_Case>
{
};

// Names each case as width x height, such as "1920x1080"; every size in the table is different, so
// the names stay unique.
std::string caseName(const ::testing::TestParamInfo<Class_Case>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}
} // namespace

TEST_P(Size_Classes, classify_the_user_area_as_the_display_table_says)
{
    const auto& c = GetParam();
    // Display scale 1.0, so the expected values carry no extra factor.
    const auto sizeClass = scaling::chooseSizeClass(c.width, c.height, 1.0f);
    EXPECT_EQ(sizeClass.name, juce::String(c.name));
    EXPECT_NEAR(sizeClass.defaultUiScale, c.defaultUiScale, 1e-6);
    EXPECT_NEAR(sizeClass.minWidth, c.minWidth, 0.01);
    EXPECT_NEAR(sizeClass.minHeight, c.minHeight, 0.01);
    EXPECT_NEAR(sizeClass.maxWidth, c.maxWidth, 0.01);
    // Depends only on the height.
    EXPECT_EQ(scaling::reservedHeightFor(c.height), c.reservedHeight);
}

INSTANTIATE_TEST_SUITE_P(Displays, Size_Classes, ::testing::ValuesIn(classCases), caseName);

TEST(Editor_Scaling, a_display_scale_enters_the_large_classes_and_not_the_small_ones)
{
    // At display scale 0.5 the Full HD default scale halves, and so does its maximum width: 1728 ×
    // 0.5 = 864.
    const auto fullHd = scaling::chooseSizeClass(1920, 1080, 0.5f);
    EXPECT_NEAR(fullHd.defaultUiScale, 1080.0f / 1456.0f * 1.022f * 0.5f, 1e-6);
    EXPECT_NEAR(fullHd.maxWidth, 864.0f, 0.01);
    // The small class keeps its scale and maximum width whatever the display scale.
    const auto note = scaling::chooseSizeClass(1280, 720, 0.5f);
    EXPECT_NEAR(note.defaultUiScale, 0.5092683f, 1e-6);
    EXPECT_NEAR(note.maxWidth, 1203.2f, 0.01);
}

TEST(Editor_Scaling, the_first_opening_scale_follows_the_display)
{
    struct Case
    {
        int width, height, windowWidth, windowHeight;
    };
    // The expected sizes drop the fraction: 1080 × 1.022 = 1103.76 gives 1103 wide, and 1103.76 /
    // 1456 × 832 = 630.7 gives 630 high.
    const Case cases[] = {
        {1920, 1080, 1103, 630}, // H / 1456 x 1.022
        {2560, 1440, 1409, 805}, // H / 1456 x 0.979
        {3440, 1440, 1368, 781}, // H / 1456 x 0.95
        {1280, 720, 741, 423},   // H / 820 x 0.58
        {1080, 1920, 1004, 573}, // portrait: W / 1456 x 0.93
    };
    for (const auto& c : cases)
    {
        const auto s = scaling::resizeScaleFromDisplay(c.width, c.height);
        EXPECT_EQ(scaling::windowWidth(s), c.windowWidth) << c.width << "x" << c.height;
        EXPECT_EQ(scaling::windowHeight(s), c.windowHeight) << c.width << "x" << c.height;
    }
}

TEST(Editor_Scaling, an_unsettled_scale_settles_by_display_width_at_the_thresholds)
{
    // Each threshold width belongs to the lower step (2000 gives 0.8, 2001 gives 0.9), and width 0
    // falls to the lowest value.
    const std::pair<int, float> cases[] = {{1920, 0.8f},  {2000, 0.8f},  {2001, 0.9f},  {2800, 0.9f},
                                           {2801, 0.99f}, {3501, 1.09f}, {4001, 1.12f}, {0, 0.8f}};
    for (const auto& [width, expected] : cases)
        EXPECT_EQ(scaling::widthBasedScale(width), expected) << width;
}

TEST(Editor_Scaling, a_window_1456_wide_has_scale_one_exactly)
{
    // Exact equality: the stored inverse times 1456 must round to 1.0f with no drift.
    EXPECT_EQ(1456.0f * scaling::inverseDesignWidth, 1.0f);
}

// The live editor on the screen this run was given (the test list runs this suite on several Xvfb screen sizes).
namespace
{
struct Screen_Case
{
    int width, height;
    const char* sizeClass;
};
// The screen sizes the test list runs this suite under, matched exactly against the primary
// display's user area.
const Screen_Case screenCases[] = {{1920, 1080, "Full HD"},  {1280, 720, "Note Small"}, {3840, 2160, "WQHD Over"},
                                   {3440, 1440, "Wide"},     {1080, 1920, "Vertical"},  {1600, 900, "Note x820"},
                                   {2560, 1440, "WQHD Over"}};

// Returns nullptr when there is no primary display or its user area matches none of the listed
// sizes.
const Screen_Case* thisScreen()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return nullptr;
    for (const auto& c : screenCases)
        if (display->userArea.getWidth() == c.width && display->userArea.getHeight() == c.height)
            return &c;
    return nullptr;
}

class Screen : public ::testing::Test
{
  protected:
    // Reset both before and after, so the options file this test writes never reaches another
    // test.
    void SetUp() override { corvane_test::resetOptionsWorld(); }
    void TearDown() override { corvane_test::resetOptionsWorld(); }
};
} // namespace

TEST_F(Screen, the_editor_takes_its_size_class_and_a_reset_returns_it_to_the_class_default)
{
    const auto* screen = thisScreen();
    // Fails rather than skips on a screen that is not listed.
    ASSERT_NE(screen, nullptr) << "run under xvfb-run with one of the listed screen sizes";

    // A saved scale far too large for this screen: the window must come back within it.
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    // Written before the editor opens, so the editor reads the oversized scale while it is built.
    ASSERT_TRUE(corvane::optionsFile().replaceWithText("{ \"Option_Resize_Scale\": 4.5 }"));

    Editor_Fixture f;
    auto& editor = f.openOnDesktop();
    ASSERT_TRUE(f.waitForTimer());
    f.paint();
    f.paint();

    EXPECT_EQ(editor.scaleState().sizeClassName, juce::String(screen->sizeClass));
    // Whatever the saved scale of 4.5 asked for, the window must fit the screen width.
    EXPECT_LE(editor.getWidth(), screen->width);

    // An options reset takes the class's default scale.
    f.close();
    Editor_Fixture g;
    auto& second = g.openAndSettle(true);
    second.setVisible(true);
    // The paint that follows takes up the reset request from the recording browser's menu changes.
    g.recorded.browser->menuChanges.resetRequest = true;
    g.paint();
    // The processor's default scale, which the test expects the reset window to match exactly.
    const auto expected = g.processor->defaultUiScale;
    EXPECT_EQ(second.getWidth(), scaling::windowWidth(expected));
    EXPECT_EQ(second.getHeight(), scaling::windowHeight(expected));
    EXPECT_LE(second.getWidth(), screen->width);
    EXPECT_LE(second.getHeight(), screen->height);

    // The snapshot of the class's default window, for people to look at.
    const auto snapshot = g.paint();
    const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    // Spaces in the class name become underscores, so Full HD on 1920 x 1080 gives
    // "editor_Full_HD_1920x1080.png".
    const auto file = folder.getChildFile("editor_" + juce::String(screen->sizeClass).replace(" ", "_") + "_" +
                                          juce::String(screen->width) + "x" + juce::String(screen->height) + ".png");
    // Deleted first because the output stream would otherwise append to the previous image.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(snapshot, out));
}
