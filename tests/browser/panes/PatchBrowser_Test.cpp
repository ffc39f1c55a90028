// The preset pane in a test window: its rows, the search filter, the click, double-click and Delete-key flags, the
// step through the list, the hover close and the search button, and the chooser that loads any preset file.
#include "Pane_Test_Fixture.h"

#include "browser/Browser_Look_And_Feels.h"
#include "browser/DeleteSection.h"
#include "browser/PatchBrowser.h"
#include "support/Picture_Checks.h"

namespace corvane_test
{
namespace
{
// Pane coordinates are design units; the pane sits at design y 110 of the editor.
constexpr int paneTop = 110;

// Adds to the shared fixture a known set of factory and user presets and one pane per test. Tests
// that open a second pane reset `pane` and `window` first, so the old pane is gone before the new
// one is made.
class PatchBrowser_Fixture : public Pane_Fixture
{
  protected:
    void SetUp() override
    {
        Pane_Fixture::SetUp();
        // Rows in list order: "-Default-" first, then natural order ignoring case.
        writePreset(factoryFolder, "Preset 10", 0.40f);
        writePreset(factoryFolder, "Preset 2", 0.60f);
        writePreset(factoryFolder, "bass DI", 0.20f);
        writePreset(factoryFolder, "-Default-", 0.50f);
        writePreset(factoryFolder, "Preset 1", 0.30f);
        writePreset(factoryFolder, "Bass Amp", 0.10f);
        // The user folder holds two presets, so the user pane's rows are "Lead" (0.70) and "Pad"
        // (0.80).
        writePreset(userFolder, "Lead", 0.70f);
        writePreset(userFolder, "Pad", 0.80f);
    }

    void TearDown() override
    {
        // The children are detached from the fixture's look-and-feels before the pane is
        // destroyed. `pane` is null when a test never opened one.
        if (pane != nullptr)
        {
            pane->searchEditor->setLookAndFeel(nullptr);
            pane->patchList->setLookAndFeel(nullptr);
        }
        pane.reset();
        Pane_Fixture::TearDown();
    }

    // Folder kind, looks, children, layout, images and list refresh are all set up before the pane
    // goes into a window. Each call makes a new pane and a new window, replacing any earlier ones.
    PatchBrowser& openPane(bool user)
    {
        listLook.setSlimScrollbar(0.2f);
        pane = std::make_unique<PatchBrowser>(*processor, user);
        pane->folderKind = user ? 1 : 0;
        pane->searchEditor->setLookAndFeel(&searchLook);
        pane->patchList->setLookAndFeel(&listLook);
        pane->setUpChildren();
        pane->setBounds(0, paneTop, 1456, 832);
        pane->layoutChildren();
        pane->loadImages(false);
        pane->refreshAllLists();
        auto& w = openWindow();
        // Added hidden and then shown, as the main content shows its panes.
        w.window().addChildComponent(*pane);
        pane->setVisible(true);
        pump(50);
        return *pane;
    }

    // Gives the window point 100 pixels into the list and halfway down row `row`, using the
    // 21-pixel row height. With the list at (586, 53), as the layout test expects, row 4 gives x
    // 686 and y 110 + 53 + 84 + 10 = 257.
    juce::Point<int> rowCentre(int row) const
    {
        const auto list = pane->patchList->getBounds();
        return {list.getX() + 100, paneTop + list.getY() + 21 * row + 10};
    }

    // Reads the rows straight from the model's paths, so it shows what the filter kept, in list
    // order.
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (const auto& path : pane->patchModel->paths)
            names.add(corvane::presetDisplayName(path));
        return names;
    }

    // Returns -1 when nothing is selected, the value the stepping and refiltering checks compare
    // against.
    int selectedRow() const
    {
        return pane->patchList->getNumSelectedRows() > 0 ? pane->patchList->getSelectedRow(0) : -1;
    }

    Kavo_Browser_LookAndFeel listLook;
    Kavo_Browser_Search_Color searchLook;
    std::unique_ptr<PatchBrowser> pane;
};

TEST_F(PatchBrowser_Fixture, ListsItsFolderInNaturalOrderAndFiltersByTypedSearch)
{
    auto& p = openPane(false);
    EXPECT_EQ(shownNames(),
              juce::StringArray({"-Default-", "Bass Amp", "bass DI", "Preset 1", "Preset 2", "Preset 10"}));

    // Typing into the search field filters by name, ignoring case.
    typeText(*p.searchEditor, "BASS");
    EXPECT_EQ(shownNames(), juce::StringArray({"Bass Amp", "bass DI"}));
    // Four backspaces remove the four typed letters, so the filter is empty again and all six
    // factory rows return.
    for (int i = 0; i < 4; ++i)
        typeKey(*p.searchEditor, juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(shownNames().size(), 6);

    // The user pane lists the user folder only.
    pane.reset();
    window.reset();
    // The user pane and its window replace the factory ones freed just above.
    openPane(true);
    EXPECT_EQ(shownNames(), juce::StringArray({"Lead", "Pad"}));
}

TEST_F(PatchBrowser_Fixture, ClickingARowLoadsItsPresetAndRaisesTheClickFlag)
{
    auto& p = openPane(false);
    // Row 4 is "Preset 2", written with Trim 0.60.
    window->click(rowCentre(4));
    EXPECT_EQ(selectedRow(), 4);
    EXPECT_TRUE(p.patchModel->clickedFlag);
    EXPECT_FALSE(p.patchModel->doubleClickedFlag);
    EXPECT_NEAR(trim(), 0.60f, 1e-4f);
    EXPECT_EQ(p.getPatchName(), "Preset 2");
    EXPECT_EQ(p.presetInfo.folderName, corvane::Factory_Preset_Folder);
    EXPECT_FALSE(p.loadedFromFile);
    // A factory pane keeps its bottom bar and never reports a user preset.
    EXPECT_FALSE(p.userPresetChosen);

    // Row 1 is "Bass Amp" (0.10), so the double-click is expected to load a different preset as
    // well as raise its flag.
    window->doubleClick(rowCentre(1));
    EXPECT_TRUE(p.patchModel->doubleClickedFlag);
    EXPECT_NEAR(trim(), 0.10f, 1e-4f);
}

TEST_F(PatchBrowser_Fixture, ChoosingAUserRowMarksTheUserPresetChosen)
{
    auto& p = openPane(true);
    // Kept so the check below can show that choosing a user row swaps the bottom picture to the
    // fourth image of the set.
    const auto before = p.bottomImage->getImage();
    window->click(rowCentre(1));
    EXPECT_TRUE(p.userPresetChosen);
    EXPECT_EQ(p.getSelectedPresetFile(), userFolder.getChildFile("Pad.Corvane_Preset").getFullPathName());
    EXPECT_NEAR(trim(), 0.80f, 1e-4f);
    EXPECT_NE(p.bottomImage->getImage(), before);
    EXPECT_EQ(p.bottomImage->getImage(), p.imageSet[3]);
}

TEST_F(PatchBrowser_Fixture, DeleteKeyIsHeardOnlyWhereADeletePanelIsAttached)
{
    // One delete panel serves both rounds. Only the user pane is given it, so the factory round
    // expects no request from either key.
    DeleteSection deletePanel(*processor);
    for (const bool user : {false, true})
    {
        SCOPED_TRACE(user ? "user pane" : "factory pane");
        auto& p = openPane(user);
        if (user)
            p.patchModel->deleteSection = &deletePanel;
        window->click(rowCentre(0));
        typeKey(*p.patchList, juce::KeyPress(juce::KeyPress::deleteKey));
        EXPECT_EQ(p.patchModel->deleteRequested, user);
        // Cleared so the Backspace check below proves that key on its own.
        p.patchModel->deleteRequested = false;
        typeKey(*p.patchList, juce::KeyPress(juce::KeyPress::backspaceKey));
        EXPECT_EQ(p.patchModel->deleteRequested, user);
        // The key asks; nothing is deleted by the list itself.
        EXPECT_TRUE(juce::File(p.getSelectedPresetFile()).existsAsFile());
        pane.reset();
        window.reset();
    }
}

TEST_F(PatchBrowser_Fixture, SteppingWrapsAroundAndLoadsOnlyWhileLoadOnSelectIsSet)
{
    struct Step
    {
        int from, delta, to;
    };
    // Each case is a starting row, a step and the expected row, with -1 meaning nothing selected.
    // From nothing, either direction lands on row 0. Stepping past either end of the six rows
    // wraps: 5 + 1 gives 0, and 0 - 1 gives 5.
    const Step steps[] = {{-1, 1, 0}, {-1, -1, 0}, {5, 1, 0}, {0, -1, 5}, {2, 1, 3}, {3, -1, 2}};
    // Trim of each row in list order: -Default- 0.50, Bass Amp 0.10, bass DI 0.20, Preset 1 0.30,
    // Preset 2 0.60, Preset 10 0.40.
    const float trims[] = {0.50f, 0.10f, 0.20f, 0.30f, 0.60f, 0.40f};

    auto& p = openPane(false);
    for (const bool load : {true, false})
        for (const auto& s : steps)
        {
            SCOPED_TRACE(juce::String("from ") + juce::String(s.from) + " by " + juce::String(s.delta) +
                         (load ? " loading" : " not loading"));
            // The starting row is selected with loading off, then Trim is set to 0.95, which no
            // preset holds. After the step, Trim reads the new row's value if the step loaded, or
            // still 0.95 if it did not.
            p.loadOnSelect = false;
            p.selectRowWithoutLoading(s.from);
            parameter(*processor, "Trim").setValueNotifyingHost(0.95f);
            p.loadOnSelect = load;
            p.stepPreset(s.delta);
            EXPECT_EQ(selectedRow(), s.to);
            EXPECT_NEAR(trim(), load ? trims[s.to] : 0.95f, 1e-4f);
        }
}

TEST_F(PatchBrowser_Fixture, SteppingAnEmptyListSelectsNothing)
{
    auto& p = openPane(false);
    // A filter that matches nothing leaves zero rows, so stepping has no row to land on in either
    // direction.
    typeText(*p.searchEditor, "no such preset");
    ASSERT_EQ(p.patchModel->getNumRows(), 0);
    p.stepPreset(1);
    p.stepPreset(-1);
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_TRUE(p.getSelectedPresetFile().isEmpty());
}

TEST_F(PatchBrowser_Fixture, RefilteringKeepsTheChosenPresetWithoutLoadingItAgain)
{
    auto& p = openPane(false);
    window->click(rowCentre(4));
    ASSERT_EQ(p.getPatchName(), "Preset 2");
    // The user edits after loading; a refresh that re-selects the preset must not undo the edit.
    parameter(*processor, "Trim").setValueNotifyingHost(0.90f);

    // "Preset 2" is row 4 in the full list but row 1 in the filtered one. Keeping the choice means
    // the selection follows the file, not the row number, and Trim stays at 0.90 because nothing
    // is reloaded.
    p.searchEditor->setText("preset", true);
    pump();
    EXPECT_EQ(shownNames(), juce::StringArray({"Preset 1", "Preset 2", "Preset 10"}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_NEAR(trim(), 0.90f, 1e-4f);

    // Filtered out, the preset is no longer selected: the row number it had names another file now.
    p.searchEditor->setText("bass", true);
    pump();
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_TRUE(p.getSelectedPresetFile().isEmpty());
    EXPECT_NEAR(trim(), 0.90f, 1e-4f);
}

TEST_F(PatchBrowser_Fixture, LeavingTheListForAnEmptyPartOfThePaneHidesIt)
{
    // Both rounds leave the list the same way. On a plain leave, hiding sets loadOnSelect false;
    // after a deletion it stays true. suppressRowSync is cleared in both.
    for (const bool suppress : {false, true})
    {
        SCOPED_TRACE(suppress ? "after a deletion" : "plain");
        auto& p = openPane(false);
        window->click(rowCentre(2));
        p.suppressRowSync = suppress;
        p.loadOnSelect = true;
        // Over the list's surroundings the pane stays.
        window->moveTo({700, paneTop + 430});
        EXPECT_TRUE(p.isVisible());
        // (200, 500) lies away from the list and its surroundings, so the pane is expected to hide
        // on the move alone.
        window->moveTo({200, 500});
        EXPECT_FALSE(p.isVisible());
        EXPECT_TRUE(p.wasHidden);
        EXPECT_EQ(p.loadOnSelect, suppress);
        EXPECT_FALSE(p.suppressRowSync);
        pane.reset();
        window.reset();
    }
}

TEST_F(PatchBrowser_Fixture, EscapeInTheSearchFieldHidesThePaneAndEmptiesTheSearch)
{
    auto& p = openPane(false);
    typeText(*p.searchEditor, "bass");
    ASSERT_EQ(p.patchModel->getNumRows(), 2);
    // The hide is awaited rather than checked right after the key.
    typeKey(*p.searchEditor, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(waitFor([&] { return !p.isVisible(); }));
    EXPECT_TRUE(p.wasHidden);
    EXPECT_TRUE(p.searchEditor->isEmpty());

    // Shown again, the whole folder is listed.
    p.setVisible(true);
    pump();
    EXPECT_EQ(p.patchModel->getNumRows(), 6);
}

TEST_F(PatchBrowser_Fixture, SearchButtonRemembersTheRowAndHoverCloseRestoresItWithoutLoading)
{
    auto& p = openPane(false);
    window->click(rowCentre(3));
    // With a preset chosen and no search text, the field gives way to the icon and its transparent button.
    ASSERT_TRUE(waitFor([&] { return p.searchButton->isVisible(); }));
    EXPECT_FALSE(p.searchEditor->isVisible());

    // The button's bounds are pane-relative, so paneTop is added to get the window's y.
    window->click({p.searchButton->getBounds().getCentreX(), paneTop + p.searchButton->getBounds().getCentreY()});
    EXPECT_TRUE(p.searchEditor->isVisible());
    // The click remembers row 3 and clears the selection.
    EXPECT_EQ(p.storedRow, 3);
    EXPECT_EQ(selectedRow(), -1);

    // Row 3 is "Preset 1" (0.30). Moving Trim to 0.95 makes any reload on the hover close show up.
    parameter(*processor, "Trim").setValueNotifyingHost(0.95f);
    window->moveTo({200, 500});
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(selectedRow(), 3);
    EXPECT_NEAR(trim(), 0.95f, 1e-4f);
}

TEST_F(PatchBrowser_Fixture, LoadFromFileLoadsTheChosenFileAndCancelChangesNothing)
{
    auto& p = openPane(false);
    // A folder outside both preset folders, so the chosen file comes from neither list.
    const auto elsewhere = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("Elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    const auto file = writePreset(elsewhere, "Shared", 0.25f);

    // Cancel: the chooser never answers.
    p.chooseFileToLoad = [](std::function<void(const juce::File&)>) {};
    p.importPresetWithChooser();
    EXPECT_FALSE(p.loadedFromFile);
    EXPECT_NE(trim(), 0.25f);

    // The chooser answers at once with the file, so the load completes inside
    // importPresetWithChooser.
    p.chooseFileToLoad = [file](std::function<void(const juce::File&)> chosen) { chosen(file); };
    p.importPresetWithChooser();
    EXPECT_TRUE(p.loadedFromFile);
    EXPECT_NEAR(trim(), 0.25f, 1e-4f);
    EXPECT_EQ(p.getPatchName(), "Shared");
    // The folder name is expected to be the chosen file's parent folder.
    EXPECT_EQ(p.presetInfo.folderName, "Elsewhere");

    // A damaged file changes nothing and keeps what the pane knew.
    const auto damaged = elsewhere.getChildFile("Broken.Corvane_Preset");
    // Content that cannot be read as a preset. The checks expect the name and Trim from the last
    // good load to stay.
    ASSERT_TRUE(damaged.replaceWithText("{ not json"));
    p.chooseFileToLoad = [damaged](std::function<void(const juce::File&)> chosen) { chosen(damaged); };
    p.importPresetWithChooser();
    EXPECT_EQ(p.getPatchName(), "Shared");
    EXPECT_NEAR(trim(), 0.25f, 1e-4f);
}

TEST_F(PatchBrowser_Fixture, HiddenListButtonsFollowTheBankSelectionAndCloseThePane)
{
    auto& p = openPane(false);
    // Never children of the pane, so no user reaches them; they are kept in step all the same.
    for (auto* b : {p.importBankButton.get(), p.exportBankButton.get(), p.allBanksButton.get(),
                    p.allFoldersButton.get(), p.clearSearchButton.get(), p.doneButton.get()})
        EXPECT_EQ(b->getParentComponent(), nullptr);

    // Selecting a bank enables export; clearing the bank selection with allBanksButton disables it
    // again.
    ASSERT_GE(p.bankModel->getNumRows(), 1);
    EXPECT_FALSE(p.exportBankButton->isEnabled());
    p.bankList->selectRow(0);
    EXPECT_TRUE(p.exportBankButton->isEnabled());
    // The folder list holds both preset folders, factory first.
    EXPECT_EQ(p.folderModel->paths, juce::StringArray(factoryFolder.getFullPathName(), userFolder.getFullPathName()));
    p.buttonClicked(p.allBanksButton.get());
    EXPECT_EQ(p.bankList->getNumSelectedRows(), 0);
    EXPECT_FALSE(p.exportBankButton->isEnabled());

    // Each closer is checked on a pane shown again, with search text set without notifying.
    for (auto* closer : {p.clearSearchButton.get(), p.doneButton.get()})
    {
        p.setVisible(true);
        p.searchEditor->setText("bass", false);
        p.buttonClicked(closer);
        EXPECT_FALSE(p.isVisible());
        EXPECT_TRUE(p.searchEditor->isEmpty());
        EXPECT_TRUE(p.wasHidden);
    }
}

TEST_F(PatchBrowser_Fixture, ChildrenSitAtTheirDesignPlaces)
{
    auto& p = openPane(true);
    // Design-unit bounds of the user pane after openPane. The list's 357 pixels hold 17 rows of
    // 21.
    EXPECT_EQ(p.searchEditor->getBounds(), juce::Rectangle<int>(595, 31, 257, 20));
    EXPECT_EQ(p.patchList->getBounds(), juce::Rectangle<int>(586, 53, 281, 357));
    EXPECT_EQ(p.patchList->getRowHeight(), 21);
    EXPECT_EQ(p.bottomImage->getBounds(), juce::Rectangle<int>(581, 416, 286, 22));
    EXPECT_EQ(p.titleImage->getBounds(), juce::Rectangle<int>(626, 5, 186, 25));
    EXPECT_EQ(p.titleImage->getImage(), p.imageSet[1]);
    EXPECT_EQ(p.backgroundImage->getBounds(), juce::Rectangle<int>(551, -8, 356, 504));
    // loadImages(true) is expected to widen the background from 356 to 508. It also places the
    // third hover area at x 870, just right of the list's edge at 867.
    p.loadImages(true);
    EXPECT_EQ(p.backgroundImage->getBounds(), juce::Rectangle<int>(551, -8, 508, 504));
    EXPECT_EQ(p.hoverAreas[2]->getBounds(), juce::Rectangle<int>(870, 1, 170, 450));
    // The slim scrollbar of the browser's look reaches the list.
    EXPECT_EQ(p.patchList->getViewport()->getScrollBarThickness(), 5);
}

TEST_F(PatchBrowser_Fixture, TheFactoryListPictureMarksTheClickedRowOnly)
{
    // Twenty more presets make 26 rows, more than the 17 that fit, so the list scrolls. The
    // "Extra" names sort after "bass DI", so rows 0 to 2 keep their presets.
    for (int i = 0; i < 20; ++i)
        writePreset(factoryFolder, "Extra " + juce::String(i), 0.5f);
    auto& p = openPane(false);
    p.refreshPatchList();
    // Away from the rows, so that no hover look is in either picture.
    window->moveTo({5, 5});
    pump(50);
    const auto picture = [this] { return window->window().createComponentSnapshot(window->window().getLocalBounds()); };
    // Row areas in window coordinates, leaving out the right 8 pixels where a scrolling list draws
    // its scrollbar.
    const auto rowArea = [this](int row)
    {
        const auto list = pane->patchList->getBounds();
        return juce::Rectangle<int>(list.getX(), paneTop + list.getY() + 21 * row, list.getWidth() - 8, 21);
    };
    const auto before = picture();

    window->click(rowCentre(2));
    window->moveTo({5, 5});
    pump(50);
    ASSERT_EQ(p.patchList->getSelectedRow(), 2);
    const auto after = picture();
    // The chosen row must change in more pixels than its width, while rows 0, 1, 3 and 5 must not
    // change at all.
    EXPECT_GT(differingPixels(before, after, rowArea(2)), rowArea(2).getWidth()) << "the chosen row is marked";
    for (const int row : {0, 1, 3, 5})
        EXPECT_EQ(differingPixels(before, after, rowArea(row)), 0) << "row " << row << " stays as it was";
    EXPECT_TRUE(writeSnapshotPng(after, juce::File(CORVANE_SNAPSHOT_DIR), "pane_factory_list.png"));
}
} // namespace
} // namespace corvane_test
