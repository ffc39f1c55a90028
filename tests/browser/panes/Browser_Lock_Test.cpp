// The preset-load lock panel in a test window where the main content puts it: row geometry at two scales, clicks
// that flip the processor's locks and pictures, and a lock holding its parameter through a preset load.
#include "Pane_Test_Fixture.h"

#include "browser/Browser_Lock.h"

namespace corvane_test
{
namespace
{
// Where the panel sits in the window. rowCentre adds its top-left to a row's panel coordinates to
// get the window point that a click needs.
const juce::Rectangle<int> panelBounds{870, 153, 150, 350};
// Off-picture sizes of the seven rows, in lock order.
constexpr int offWidths[] = {140, 166, 206, 131, 187, 178, 158};

class Browser_Lock_Fixture : public Pane_Fixture
{
  protected:
    // The panel was built on the fixture's processor and added to its window, so it is released
    // before the base tear-down runs.
    void TearDown() override
    {
        panel.reset();
        Pane_Fixture::TearDown();
    }

    // Buttons are added only once the panel is in the window. Layout is optional so that a test
    // can look at the panel before its first layout.
    Browser_Lock& openPanel(bool layout = true)
    {
        panel = std::make_unique<Browser_Lock>(*processor);
        auto& w = openWindow();
        panel->setBounds(panelBounds);
        w.window().addAndMakeVisible(*panel);
        panel->addButtons();
        if (layout)
            panel->layoutButtons();
        pump(30);
        return *panel;
    }

    juce::Point<int> rowCentre(int row) const
    {
        // lockButton bounds are in panel coordinates and panelBounds is in window coordinates.
        return panelBounds.getTopLeft() + panel->lockButton(row).getBounds().getCentre();
    }

    // The image the row's button draws now, for comparing with the panel's images table.
    const juce::Image& shownPicture(int row) const { return panel->lockButton(row).button->currentImage; }

    std::unique_ptr<Browser_Lock> panel;
};

TEST_F(Browser_Lock_Fixture, RowsSitTwentyEightDesignUnitsApartAndScaleAsAWhole)
{
    auto& p = openPanel();
    // Row 0 width is (140 + 16) / 2 = 78.
    EXPECT_EQ(p.lockButton(0).getBounds(), juce::Rectangle<int>(18, 61, 78, 17));
    for (int row = 0; row < Browser_Lock::lockRowCount; ++row)
    {
        SCOPED_TRACE(row);
        // Each row is 28 lower than the one before, and its width is half of its off picture's
        // width plus 16.
        EXPECT_EQ(p.lockButton(row).getBounds(),
                  juce::Rectangle<int>(18, 61 + 28 * row, (offWidths[row] + 16) / 2, 17));
        EXPECT_TRUE(p.lockButton(row).isVisible());
    }

    // layoutButtons reads uiScale afresh, so positions and the 28-unit spacing double (56).
    processor->uiScale = 2.0f;
    p.layoutButtons();
    EXPECT_EQ(p.lockButton(0).getBounds(), juce::Rectangle<int>(36, 122, 156, 35));
    EXPECT_EQ(p.lockButton(6).getY() - p.lockButton(5).getY(), 56);
}

TEST_F(Browser_Lock_Fixture, ClickingARowFlipsItsLockAndPictureAndASecondClickRestoresThem)
{
    auto& p = openPanel();
    for (int row = 0; row < Browser_Lock::lockRowCount; ++row)
    {
        SCOPED_TRACE(row);
        const auto off = shownPicture(row);
        // Row r shows images[8 + 2r] when off and images[7 + 2r] when on; for row 5 that is 18 and
        // 17.
        EXPECT_EQ(off, p.images[8 + 2 * row]);
        // Cleared so that only the coming click can set it.
        p.changed = false;

        window->click(rowCentre(row));
        EXPECT_TRUE(processor->presetLoadLocks[(size_t)row]);
        EXPECT_EQ(shownPicture(row), p.images[7 + 2 * row]);
        EXPECT_TRUE(p.changed);

        window->click(rowCentre(row));
        EXPECT_FALSE(processor->presetLoadLocks[(size_t)row]);
        EXPECT_EQ(shownPicture(row), off);
        // Left for the editor to clear once it marked the options for saving.
        EXPECT_TRUE(p.changed);
    }
    // Clicks on the seven rows never touch the locks after them.
    for (size_t lock = 7; lock < processor->presetLoadLocks.size(); ++lock)
        EXPECT_FALSE(processor->presetLoadLocks[lock]);
}

TEST_F(Browser_Lock_Fixture, LocksFromTheOptionsShowOnAtTheFirstLayoutAndNothingListensBefore)
{
    // Set before the panel exists, the way loaded options would leave it.
    processor->presetLoadLocks[5] = true;
    auto& p = openPanel(false);
    for (int row = 0; row < Browser_Lock::lockRowCount; ++row)
        EXPECT_TRUE(p.lockButton(row).getBounds().isEmpty());
    window->click(panelBounds.getTopLeft() + juce::Point<int>(40, 69));
    EXPECT_FALSE(p.changed);
    EXPECT_FALSE(processor->presetLoadLocks[0]);

    // The first layout picks each picture from the locks: lit row 5 gets images[17], and unlit row
    // 0 gets images[8].
    p.layoutButtons();
    EXPECT_EQ(shownPicture(5), p.images[17]);
    EXPECT_EQ(shownPicture(0), p.images[8]);
    EXPECT_TRUE(processor->presetLoadLocks[5]);
}

TEST_F(Browser_Lock_Fixture, AClickedLockKeepsItsParameterThroughTheNextPresetLoad)
{
    // Trim and Comp Mix are set before the file is written and then changed. The later checks
    // expect the file to give Trim 0.8 and Comp Mix 0.3.
    auto& trimParameter = parameter(*processor, "Trim");
    auto& mixParameter = parameter(*processor, "Comp Mix");
    trimParameter.setValueNotifyingHost(0.2f);
    mixParameter.setValueNotifyingHost(0.3f);
    const auto file = writePreset(userFolder, "Other", 0.8f);
    trimParameter.setValueNotifyingHost(0.4f);
    mixParameter.setValueNotifyingHost(0.6f);

    openPanel();
    // With Trim locked, the load keeps its 0.4, while the unlocked Comp Mix takes the file's 0.3.
    window->click(rowCentre(0)); // "Trim"
    corvane::Preset_Info info;
    ASSERT_TRUE(corvane::loadPresetFile(*processor, file, false, info));
    EXPECT_NEAR(trimParameter.getValue(), 0.4f, 1e-4f);
    EXPECT_NEAR(mixParameter.getValue(), 0.3f, 1e-4f);

    // A second click unlocks Trim, and the same file then sets it to 0.8.
    window->click(rowCentre(0));
    ASSERT_TRUE(corvane::loadPresetFile(*processor, file, false, info));
    EXPECT_NEAR(trimParameter.getValue(), 0.8f, 1e-4f);
}

TEST_F(Browser_Lock_Fixture, SnapshotOfTheLockPanel)
{
    // Two rows lit, so the snapshot shows both pictures.
    processor->presetLoadLocks[1] = true;
    processor->presetLoadLocks[4] = true;
    auto& p = openPanel();
    juce::Image image(juce::Image::ARGB, panelBounds.getWidth(), panelBounds.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xFF0B1214));
        p.paintEntireComponent(g, true);
    }
    const juce::File folder(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile("pane_lock.png");
    // Deleted first because a FileOutputStream on an existing file writes at its end.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    // The lit row shows its picture: something other than the fill is drawn there.
    const auto row = p.lockButton(1).getBounds().getCentre();
    // Row bounds are in panel coordinates and the image is the panel's size, so they index the
    // image directly.
    EXPECT_NE(image.getPixelAt(row.x, row.y), juce::Colour(0xFF0B1214));
}
} // namespace
} // namespace corvane_test
