// The main content in a desktop window: layout, the preset bar's actions, the browser state in the parameter tree,
// undo and redo across them, Escape, the panels and the meters' freeze flag. Driven by synthesised mouse events and
// the message loop; the factory presets are installed into the test's own HOME.
#include "Browser_Test_Helpers.h"

#include "browser/Browser_Lock.h"
#include "browser/DeleteSection.h"
#include "browser/SaveSection.h"
#include "controls/Image_Buttons.h"
#include "editor/Menu_Section.h"
#include "presets/Preset_Files.h"
#include "shared_constants/Shared_Constants.h"

#include <gtest/gtest.h>

namespace ids = corvane::Browser_Ids;
using corvane_test::Browser_Host;
using corvane_test::normalisedValues;
using corvane_test::runMessagesUntil;

namespace
{
// Each test starts with the factory presets installed and an empty user preset folder, so the row
// numbers and names a test reads cannot depend on files saved by an earlier test.
class Browser_Main_Content : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, because every test below reaches
        // presets by their row in the factory list.
        ASSERT_TRUE(corvane::installFactoryPresets());
        // Deleting and then recreating the folder leaves it present and empty, so user rows found
        // by indexOfFile hold only this test's saves.
        corvane::getUserPresetFolder().deleteRecursively();
        ASSERT_TRUE(corvane::getUserPresetFolder().createDirectory());
    }
};

// Reads the name label as it stands now. Before the first settle it can still hold its first text
// ("A:Fact Default"); afterwards it holds the slot's display name, with a leading "*" when the
// slot is edited.
juce::String labelText(Browser_Host& h)
{
    return h.browser->presetNameLabel->getText();
}

// The factory presets' display names in list order, read the way the list reads them.
juce::StringArray factoryNames(PatchBrowser& list)
{
    // Built from patchModel->paths through presetDisplayName, so names[i] is row i's name, which
    // is the label a test expects after clicking row i.
    juce::StringArray names;
    for (const auto& p : list.patchModel->paths)
        names.add(corvane::presetDisplayName(p));
    return names;
}

float value(Browser_Host& h, const char* id)
{
    // getValue is the parameter's normalised value, the same 0..1 range that normalisedValues
    // compares.
    return corvane_test::parameter(*h.processor, id).getValue();
}
void setValue(Browser_Host& h, const char* id, float v)
{
    // setValueNotifyingHost also tells the parameter's listeners, unlike a bare setValue, so the
    // change reaches everything that listens to the parameter.
    corvane_test::parameter(*h.processor, id).setValueNotifyingHost(v);
}
} // namespace

// Layout ----------------------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, children_sit_at_their_design_bounds_times_the_scale)
{
    // Bounds are expected per scale rather than computed, because scale 2 is not an exact
    // doubling: the lock toggle's 34 high becomes 67, not 68, and the name label's x of 632
    // becomes 1265, so the rounding the layout uses is pinned here.
    struct Case
    {
        float scale;
        juce::Rectangle<int> lockToggle, lockPanel, nameLabel, browse, factoryTab, userTab, lockRow1;
    };
    const Case cases[]{
        {1.0f,
         {828, 333, 29, 34},
         {870, 153, 150, 350},
         {632, 84, 187, 20},
         {632, 77, 184, 32},
         {601, 114, 110, 25},
         {736, 114, 110, 25},
         {18, 61, 78, 17}},
        {2.0f,
         {1656, 666, 58, 67},
         {1740, 306, 300, 700},
         {1265, 168, 374, 40},
         {1264, 154, 368, 64},
         {1202, 228, 220, 50},
         {1472, 228, 220, 50},
         {36, 122, 156, 35}},
    };
    // A new host per scale, so nothing one case lays out carries into the other.
    for (const auto& c : cases)
    {
        Browser_Host h(c.scale);
        auto& b = *h.browser;
        EXPECT_EQ(b.lockToggle->getBounds(), c.lockToggle) << c.scale;
        EXPECT_EQ(b.lockPanel->getBounds(), c.lockPanel) << c.scale;
        EXPECT_EQ(b.presetNameLabel->getBounds(), c.nameLabel) << c.scale;
        EXPECT_EQ(b.browseButton->getBounds(), c.browse) << c.scale;
        EXPECT_EQ(b.factoryTabButton->getBounds(), c.factoryTab) << c.scale;
        EXPECT_EQ(b.userTabButton->getBounds(), c.userTab) << c.scale;
        // The lock panel's first row is measured only once the browser is open. getBounds is in
        // its parent's coordinates, which is why the row sits at 18,61 while the panel itself sits
        // at 870,153.
        h.openBrowser();
        EXPECT_EQ(b.lockPanel->lockButton1->getBounds(), c.lockRow1) << c.scale;
        // Each pane covers the editor from design y 110 down, through its scale transform.
        EXPECT_EQ(b.factoryListA->getBoundsInParent().getY(), static_cast<int>(110 * c.scale)) << c.scale;
    }
}

// Labels and state ----------------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, a_fresh_instance_shows_default_and_a_touched_control_marks_the_slot_edited)
{
    // Before any settle the label still shows its first text. After the settle it shows the slot's
    // plain name. Undo_Change_AB 0 names slot A, and Undo_PatchSelect_Factory_A -1 means no row is
    // chosen.
    Browser_Host h;
    EXPECT_EQ(labelText(h), "A:Fact Default");
    h.settle();
    EXPECT_EQ(labelText(h), "Default");
    EXPECT_EQ(h.browser->presetNameShadowLabel->getText(), "Default");
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_Change_AB)), 0);
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_PatchSelect_Factory_A)), -1);
    EXPECT_EQ(h.property(ids::Undo_PatchName_Factory_A).toString(), "Default");

    // A paint only asks for the service; the tree is written when the message loop runs it.
    h.processor->controlTouched = true;
    h.snapshot();
    EXPECT_FALSE(static_cast<bool>(h.property(ids::Patch_Edit_A)));
    // runMessagesUntil pumps the message loop and returns whether the condition came true, so the
    // EXPECT fails if the service never writes Patch_Edit_A.
    EXPECT_TRUE(runMessagesUntil([&] { return static_cast<bool>(h.property(ids::Patch_Edit_A)); }));
    h.settle();
    EXPECT_EQ(labelText(h), "*Default");
    // The service takes the touch: once the mark is written, controlTouched is false again.
    EXPECT_FALSE(h.processor->controlTouched);
}

TEST_F(Browser_Main_Content, while_the_window_shows_frames_a_paints_service_waits_for_the_next_frame)
{
    Browser_Host h;
    h.settle();
    // The touch is set only after frames drive the service. Before that, a paint would post a
    // message instead, and the first checks below would not hold.
    ASSERT_TRUE(runMessagesUntil([&] { return h.browser->serviceRidesFrames(); }));
    h.processor->controlTouched = true;
    h.snapshot();
    // Parked on the next frame with no posted message: Patch_Edit_A is still false until the loop
    // delivers a frame.
    EXPECT_TRUE(h.browser->serviceWaitsForFrame());
    EXPECT_FALSE(h.browser->serviceMessagePending()) << "no message of its own";
    EXPECT_FALSE(static_cast<bool>(h.property(ids::Patch_Edit_A)));
    EXPECT_TRUE(runMessagesUntil([&] { return static_cast<bool>(h.property(ids::Patch_Edit_A)); }));
    h.settle();
    EXPECT_EQ(labelText(h), "*Default");

    // A service waiting for a frame when the window leaves the screen runs at its first frame once it is back.
    ASSERT_TRUE(runMessagesUntil([&] { return h.browser->serviceRidesFrames(); }));
    h.processor->controlTouched = true;
    h.snapshot();
    ASSERT_TRUE(h.browser->serviceWaitsForFrame());
    // Removing the window while a service waits, then adding it back. The waiting service must
    // still run, which shows as controlTouched turning false.
    h.window.removeFromDesktop();
    h.window.addToDesktop(0);
    EXPECT_TRUE(runMessagesUntil([&] { return !h.processor->controlTouched; }));

    // Off screen no frame comes: a paint asks the message loop at once.
    h.window.removeFromDesktop();
    h.processor->controlTouched = true;
    h.snapshot();
    // With the window off the desktop no frame arrives, so the paint has posted a message of its
    // own.
    EXPECT_TRUE(h.browser->serviceMessagePending());
    EXPECT_TRUE(runMessagesUntil([&] { return !h.processor->controlTouched; }));
}

TEST_F(Browser_Main_Content, while_the_flavor_popup_is_open_labels_and_state_wait_and_then_catch_up)
{
    Browser_Host h;
    // Both the touch and a settle happen while flavorSelectorOpen is set. The label keeps its
    // first text and Patch_Edit_A stays false, and only the settle after clearing the flag brings
    // "*Default".
    h.processor->flavorSelectorOpen = true;
    h.processor->controlTouched = true;
    h.settle();
    EXPECT_EQ(labelText(h), "A:Fact Default");
    EXPECT_FALSE(static_cast<bool>(h.property(ids::Patch_Edit_A)));
    h.processor->flavorSelectorOpen = false;
    h.settle();
    EXPECT_EQ(labelText(h), "*Default");
}

// Browse and load
// -------------------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, browse_opens_the_slots_list_and_a_row_click_loads_that_preset_and_names_the_slot)
{
    Browser_Host h;
    h.settle();
    // Opening shows slot A's factory list at full alpha, keeps the user list hidden and parents
    // the lock toggle to the browser.
    h.openBrowser();
    auto& b = *h.browser;
    ASSERT_TRUE(b.factoryListA->isVisible());
    EXPECT_FLOAT_EQ(b.factoryListA->getAlpha(), 1.0f);
    EXPECT_FALSE(b.userListA->isVisible());
    EXPECT_TRUE(b.paneSaveButton->isVisible()) << "the pane's buttons come with the list";
    EXPECT_EQ(b.lockToggle->getParentComponent(), &b);
    // At least four rows, so that rows 2 and 3 exist for the clicks below.
    ASSERT_GT(b.factoryListA->patchModel->getNumRows(), 3);

    const auto names = factoryNames(*b.factoryListA);
    const auto before = normalisedValues(*h.processor);
    // A row click loads at once: the values change before any settle. The tree's chosen row and
    // name, and the label, follow after the settle.
    h.clickRow(*b.factoryListA, 2);
    EXPECT_NE(normalisedValues(*h.processor), before) << "the preset's values are live";
    h.settle();
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_PatchSelect_Factory_A)), 2);
    EXPECT_EQ(h.property(ids::Undo_PatchName_Factory_A).toString(), names[2]);
    EXPECT_EQ(labelText(h), names[2]);

    // Touching a control marks it; loading the next preset clears the mark.
    h.processor->controlTouched = true;
    h.settle();
    EXPECT_EQ(labelText(h), "*" + names[2]);
    // Loading row 3 over the touched row-2 preset drops the "*", because a fresh load is unedited.
    h.clickRow(*b.factoryListA, 3);
    h.settle();
    EXPECT_EQ(labelText(h), names[3]);
}

TEST_F(Browser_Main_Content, closing_the_last_list_takes_the_pane_buttons_away_and_ends_the_load_on_select)
{
    Browser_Host h;
    h.settle();
    h.openBrowser();
    auto& b = *h.browser;
    // While a list is open, loadOnSelect and browserParameterChange are set; these are the two
    // flags the close must clear.
    ASSERT_TRUE(b.factoryListA->loadOnSelect);
    ASSERT_TRUE(h.processor->browserParameterChange);
    h.click(*b.browseButton); // the second click on the name closes the list
    h.settle();
    EXPECT_FALSE(b.factoryListA->isVisible());
    // All four lists (factory and user, for slots A and B) must drop loadOnSelect, not only the
    // one that was visible.
    for (auto* list : {b.factoryListA.get(), b.userListA.get(), b.factoryListB.get(), b.userListB.get()})
        EXPECT_FALSE(list->loadOnSelect);
    // The pane's save button, the lock toggle and the lock panel are taken out of the component
    // tree, not just hidden.
    for (juce::Component* c :
         {static_cast<juce::Component*>(b.paneSaveButton.get()), static_cast<juce::Component*>(b.lockToggle.get()),
          static_cast<juce::Component*>(b.lockPanel.get())})
        EXPECT_EQ(c->getParentComponent(), nullptr);
    EXPECT_FALSE(h.processor->browserParameterChange);
}

TEST_F(Browser_Main_Content, next_and_previous_from_default_land_on_the_second_and_the_last_row)
{
    // Each direction gets its own host, so both start from Default with no row chosen.
    for (const int direction : {1, -1})
    {
        Browser_Host h;
        h.settle();
        auto& b = *h.browser;
        const auto names = factoryNames(*b.factoryListA);
        ASSERT_GT(names.size(), 2);
        h.click(direction > 0 ? *b.knobMaster->nextButton : *b.knobMaster->previousButton);
        h.settle();
        // Next from no selection lands on row 1; previous wraps to the last row. With 10 names,
        // for example, previous selects row 9.
        const int expected = direction > 0 ? 1 : names.size() - 1;
        EXPECT_EQ(b.factoryListA->patchList->getSelectedRow(0), expected) << direction;
        EXPECT_EQ(labelText(h), names[expected]) << direction;
        EXPECT_FALSE(b.factoryListA->loadOnSelect) << "stepping ends with loading switched off again";

        // One undo takes the whole step back: the parameters and the browser state.
        h.click(*b.knobMaster->undoButton);
        // The undo restores both the selection (-1) and the name "Default"; the step and its
        // browser state are one undo step.
        h.settle();
        EXPECT_EQ(b.factoryListA->patchList->getSelectedRow(0), -1) << direction;
        EXPECT_EQ(labelText(h), "Default") << direction;
    }
}

// A/B, copy, undo and redo
// ----------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, ab_switch_swaps_the_values_and_one_undo_returns_to_a_then_redo_to_b)
{
    Browser_Host h;
    h.settle();
    auto& b = *h.browser;
    auto& km = *b.knobMaster;
    // Trim is moved in slot A only. The flush writes it to the tree, and clearing the history
    // removes this setup, so the first undo step is the switch itself.
    setValue(h, "Trim", 0.8f);
    const auto slotA = normalisedValues(*h.processor);
    h.browser->flushParametersToTree();
    h.processor->undoManager.clearUndoHistory();

    h.click(*km.slotBButton);
    h.settle();
    // abState and Undo_Change_AB both read 1 for slot B. B's values differ from A's because B
    // never got A's Trim change.
    EXPECT_EQ(b.state.abState, 1);
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_Change_AB)), 1);
    EXPECT_EQ(b.abMember, 20);
    const auto slotB = normalisedValues(*h.processor);
    EXPECT_NE(slotB, slotA);
    // The label still shows "Default", because slot B holds no chosen preset either.
    EXPECT_EQ(labelText(h), "Default");

    h.click(*km.undoButton);
    h.settle();
    EXPECT_EQ(b.state.abState, 0);
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_Change_AB)), 0);
    EXPECT_EQ(b.abMember, 17);
    EXPECT_EQ(normalisedValues(*h.processor), slotA);
    EXPECT_FALSE(h.processor->undoManager.canUndo()) << "the switch was one step";

    h.click(*km.redoButton);
    h.settle();
    EXPECT_EQ(b.state.abState, 1);
    EXPECT_EQ(normalisedValues(*h.processor), slotB);
    EXPECT_EQ(b.undoRedoMember, 5) << "undo possible, redo used up";
}

TEST_F(Browser_Main_Content, clicking_the_active_slot_changes_nothing_but_still_opens_a_transaction)
{
    Browser_Host h;
    h.settle();
    const auto before = normalisedValues(*h.processor);
    // The click begins an undo transaction named "AAA" even though nothing switches; the checks
    // after the settle show that it marks no edit and leaves slot A in use.
    h.click(*h.browser->knobMaster->slotAButton);
    EXPECT_EQ(normalisedValues(*h.processor), before);
    EXPECT_EQ(h.processor->undoManager.getCurrentTransactionName(), "AAA");
    h.settle();
    EXPECT_EQ(labelText(h), "Default") << "still slot A, unedited";
    EXPECT_EQ(h.browser->state.abState, 0);
    EXPECT_FALSE(static_cast<bool>(h.property(ids::Patch_Edit_A)));
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_Change_AB)), 0);
}

TEST_F(Browser_Main_Content, copy_names_the_same_preset_in_the_other_slot_without_loading_and_switching_keeps_values)
{
    Browser_Host h;
    h.settle();
    h.openBrowser();
    auto& b = *h.browser;
    const auto names = factoryNames(*b.factoryListA);
    // Row 3 is loaded into slot A; these values are the ones slot B must later show.
    h.clickRow(*b.factoryListA, 3);
    h.settle();
    const auto loaded = normalisedValues(*h.processor);

    h.click(*b.knobMaster->copyButton);
    h.settle();
    // The copy chooses row 3 in B's factory list and sets factoryNameB without loading anything.
    // Both user names stay empty because the source was a factory preset.
    EXPECT_EQ(b.factoryListB->patchList->getSelectedRow(0), 3);
    EXPECT_EQ(b.state.factoryNameB, names[3]);
    EXPECT_TRUE(b.state.userNameA.isEmpty());
    EXPECT_TRUE(b.state.userNameB.isEmpty());

    // Switching to B brings the copied values and the copied name: B now sounds exactly like A
    // did.
    h.click(*b.knobMaster->slotBButton);
    h.settle();
    EXPECT_EQ(normalisedValues(*h.processor), loaded);
    EXPECT_EQ(labelText(h), names[3]);
}

// COPY writes only the other slot's snapshot, which undo does not track: undo right after it takes back the step
// before it, and the other slot keeps the copy.
TEST_F(Browser_Main_Content, undo_after_copy_takes_back_the_earlier_step_and_the_other_slot_keeps_the_copy)
{
    Browser_Host h;
    h.settle();
    const auto defaults = normalisedValues(*h.processor);
    h.openBrowser();
    auto& b = *h.browser;
    h.clickRow(*b.factoryListA, 3);
    h.settle();
    const auto loaded = normalisedValues(*h.processor);
    // Row 3 must differ from the defaults, otherwise the undo check below would pass whether or
    // not the load was taken back.
    ASSERT_NE(loaded, defaults);

    h.click(*b.knobMaster->copyButton);
    h.settle();
    h.click(*b.knobMaster->undoButton);
    h.settle();
    EXPECT_EQ(normalisedValues(*h.processor), defaults) << "the preset load before the copy is taken back";
    EXPECT_EQ(b.state.abState, 0);

    h.click(*b.knobMaster->slotBButton);
    h.settle();
    EXPECT_EQ(normalisedValues(*h.processor), loaded) << "slot B still holds the copy";
}

// Undo brings back the settings that were in use, not the other slot's: after an undone switch from B to A, both
// slots hold B's settings and A's are gone.
TEST_F(Browser_Main_Content, undoing_an_ab_switch_brings_back_the_settings_in_use_but_not_the_other_slots)
{
    Browser_Host h;
    h.settle();
    auto& km = *h.browser->knobMaster;
    // Slot A gets Trim 0.8 and is flushed to the tree, and the history is cleared, so the only
    // undo steps are the switches below.
    setValue(h, "Trim", 0.8f);
    const auto slotA = normalisedValues(*h.processor);
    h.browser->flushParametersToTree();
    h.processor->undoManager.clearUndoHistory();

    h.click(*km.slotBButton);
    h.settle();
    // Slot B gets its own Trim of 0.2, so the two slots hold distinct settings.
    setValue(h, "Trim", 0.2f);
    const auto slotB = normalisedValues(*h.processor);
    ASSERT_NE(slotB, slotA);
    // Switching back to A must bring back 0.8; this proves the slots were separate before the undo
    // is tried.
    h.click(*km.slotAButton);
    h.settle();
    ASSERT_EQ(normalisedValues(*h.processor), slotA);

    h.click(*km.undoButton);
    h.settle();
    EXPECT_EQ(h.browser->state.abState, 1);
    EXPECT_EQ(normalisedValues(*h.processor), slotB) << "the settings in use before the switch";

    h.click(*km.slotAButton);
    h.settle();
    EXPECT_EQ(normalisedValues(*h.processor), slotB) << "slot A's own settings do not come back";
}

TEST_F(Browser_Main_Content, undoing_a_row_click_reselects_the_earlier_row_without_reloading_its_file)
{
    Browser_Host h;
    h.settle();
    h.openBrowser();
    auto& b = *h.browser;
    h.clickRow(*b.factoryListA, 2);
    h.settle();
    const auto afterRow2 = normalisedValues(*h.processor);
    // A hand-made change after the load: a reload of row 2's file would wipe it.
    h.processor->undoManager.beginNewTransaction("AAA");
    setValue(h, "MasterGain", 0.1f);
    h.settle();
    const auto edited = normalisedValues(*h.processor);

    h.clickRow(*b.factoryListA, 3);
    h.settle();
    ASSERT_NE(normalisedValues(*h.processor), edited);

    // The undo must choose row 2 again without reading its file, since reading it would replace
    // MasterGain 0.1 with the file's value.
    h.click(*b.knobMaster->undoButton);
    h.settle();
    EXPECT_EQ(b.factoryListA->patchList->getSelectedRow(0), 2);
    EXPECT_EQ(normalisedValues(*h.processor), edited);
    EXPECT_NE(normalisedValues(*h.processor), afterRow2);
    EXPECT_TRUE(h.processor->undoManager.canRedo()) << "nothing was recorded on top of the undo";
}

// Locks
// ---------------------------------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, a_set_lock_opens_the_lock_panel_with_the_list_and_keeps_its_parameter_through_a_load)
{
    Browser_Host h;
    h.settle();
    auto& b = *h.browser;
    // With a lock set, opening the browser turns lockCheck on and brings in the lock panel and the
    // restore-factory button beside the list.
    h.processor->presetLoadLocks[0] = true; // "Trim"
    setValue(h, "Trim", 0.93f);
    h.openBrowser();
    EXPECT_TRUE(h.processor->lockCheck);
    EXPECT_TRUE(b.lockPanel->isVisible());
    EXPECT_EQ(b.lockPanel->getParentComponent(), &b);
    EXPECT_EQ(b.restoreFactoryButton->getParentComponent(), &b);

    const auto before = normalisedValues(*h.processor);
    // Loading row 2 changes the other values while the locked Trim keeps 0.93.
    h.clickRow(*b.factoryListA, 2);
    EXPECT_FLOAT_EQ(value(h, "Trim"), 0.93f);
    EXPECT_NE(normalisedValues(*h.processor), before);
}

TEST_F(Browser_Main_Content, the_lock_toggle_flips_lock_check_only_once_faded_in_but_always_reports_the_click)
{
    Browser_Host h;
    h.settle();
    h.openBrowser();
    auto& b = *h.browser;
    // The toggle only acts at full alpha, so the first click is made in that state.
    ASSERT_FLOAT_EQ(b.lockToggle->getAlpha(), 1.0f);
    h.click(*b.lockToggle);
    EXPECT_TRUE(h.processor->lockCheck);
    EXPECT_TRUE(b.takeLockToggleChanged());
    h.settle();
    EXPECT_TRUE(b.lockPanel->isVisible());

    // At half alpha the click does not flip lockCheck back off, but takeLockToggleChanged still
    // reports the click.
    b.lockToggle->setAlpha(0.5f);
    h.click(*b.lockToggle);
    EXPECT_TRUE(h.processor->lockCheck);
    EXPECT_TRUE(b.takeLockToggleChanged());
}

// Panels, Escape and the meters
// -----------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, escape_closes_the_topmost_panel_first_and_is_not_consumed_otherwise)
{
    Browser_Host h;
    h.settle();
    auto& b = *h.browser;
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    // With nothing open, Escape returns false, so the key is left for whoever handles it next.
    EXPECT_FALSE(b.keyPressed(escape, &b));
    h.openBrowser();
    // The first options button opens the options menu, which sets panelOpen and stops the meters.
    h.click(*b.knobMaster->optionsButtons[0]);
    ASSERT_TRUE(h.processor->panelOpen);

    // A key other than Escape is not consumed, even with a panel open.
    EXPECT_FALSE(b.keyPressed(juce::KeyPress('a'), &b));
    // The first Escape closes only the menu, which leaves through the message loop; the second
    // Escape then closes the list beneath it.
    EXPECT_TRUE(b.keyPressed(escape, &b));
    runMessagesUntil([&] { return !b.optionsMenu->isVisible(); });
    EXPECT_FALSE(b.optionsMenu->isVisible());
    EXPECT_FALSE(h.processor->panelOpen) << "the meters run again as soon as the menu is gone, paint or no paint";
    EXPECT_TRUE(b.factoryListA->isVisible()) << "only the menu closes";
    EXPECT_TRUE(b.keyPressed(escape, &b));
    EXPECT_FALSE(b.factoryListA->isVisible());

    // The delete panel comes before the lists.
    const auto file = corvane::savePreset(*h.processor, "Escape Me");
    h.openBrowser();
    h.click(*b.userTabButton);
    h.settle();
    h.clickRow(*b.userListA, b.userListA->patchModel->indexOfFile(file.getFullPathName()));
    h.click(*b.paneDeleteButton);
    ASSERT_TRUE(b.deletePanel->isVisible());
    // Escape closes the delete panel but not the user list, and the file must still exist
    // afterwards.
    EXPECT_TRUE(b.keyPressed(escape, &b));
    EXPECT_TRUE(b.userListA->isVisible());
    runMessagesUntil([&] { return !b.deletePanel->isVisible(); });
    h.settle();
    EXPECT_FALSE(h.processor->panelOpen);
    EXPECT_TRUE(file.existsAsFile());

    // A hidden browser consumes no Escape, even though one of its lists had been open.
    b.setVisible(false);
    EXPECT_FALSE(b.keyPressed(escape, &b));
}

TEST_F(Browser_Main_Content, save_under_a_new_name_shows_it_selected_in_the_user_list_and_names_the_slot)
{
    Browser_Host h;
    h.settle();
    h.openBrowser();
    auto& b = *h.browser;
    h.click(*b.paneSaveButton);
    // The save panel appears through the message loop, so the loop is pumped until it shows.
    runMessagesUntil([&] { return b.savePanel->isVisible(); });
    ASSERT_TRUE(b.savePanel->isVisible());
    EXPECT_TRUE(h.processor->panelOpen);
    // An unedited Default slot offers an empty name field.
    EXPECT_TRUE(b.savePanel->nameEditor->getText().isEmpty()) << "\"Default\" is not offered as a name";

    b.savePanel->nameEditor->setText("My Vocal", juce::sendNotification);
    h.click(*b.savePanel->saveButton);
    // settle(3) gives the save, the list update and the label update several rounds of the message
    // loop.
    h.settle(3);
    // The file is named after the typed text plus Preset_Extension, directly in the user folder.
    const auto saved = corvane::getUserPresetFolder().getChildFile("My Vocal." + corvane::Preset_Extension);
    ASSERT_TRUE(saved.existsAsFile());
    // After the save, slot A shows the user list with the new file chosen, and the label shows its
    // name.
    EXPECT_TRUE(b.state.showsUserA);
    EXPECT_TRUE(b.userListA->isVisible());
    EXPECT_EQ(b.userListA->getSelectedPresetFile(), saved.getFullPathName());
    EXPECT_EQ(labelText(h), "My Vocal");
    runMessagesUntil([&] { return !b.savePanel->isVisible(); });
    h.settle();
    EXPECT_FALSE(h.processor->panelOpen);
}

TEST_F(Browser_Main_Content, a_refused_name_changes_nothing_of_the_edited_factory_preset_but_shows_why)
{
    Browser_Host h;
    h.settle();
    h.openBrowser();
    auto& b = *h.browser;
    const auto names = factoryNames(*b.factoryListA);
    h.clickRow(*b.factoryListA, 2);
    h.settle();
    h.processor->controlTouched = true;
    h.settle();
    ASSERT_EQ(labelText(h), "*" + names[2]);
    ASSERT_TRUE(static_cast<bool>(h.property(ids::Patch_Edit_A)));

    h.click(*b.paneSaveButton);
    ASSERT_TRUE(runMessagesUntil([&] { return b.savePanel->isVisible(); }));
    auto& name = *b.savePanel->nameEditor;
    // For an edited factory preset, the name field offers that preset's name.
    EXPECT_EQ(name.getText(), names[2]) << "the edited preset's name is offered";
    name.selectAll();
    // selectAll followed by typed characters replaces the field's text with "..", as typing by
    // hand would.
    for (const auto c : juce::String(".."))
        name.keyPressed(juce::KeyPress(static_cast<int>(c), {}, c));
    ASSERT_EQ(name.getText(), "..");

    // The undo history, the open transaction's action count and the user file count are recorded,
    // so the refused save can be shown to touch none of them.
    const auto undoSteps = h.processor->undoManager.getUndoDescriptions();
    const auto pendingActions = h.processor->undoManager.getNumActionsInCurrentTransaction();
    const auto userFilesBefore = corvane::getUserPresetFolder().findChildFiles(juce::File::findFiles, true).size();

    h.click(*b.savePanel->saveButton);
    h.settle(3);

    // The refusal shows its reason and keeps the panel open. The slot stays on the edited factory
    // row 2 with its "*", and no file is written.
    EXPECT_TRUE(b.savePanel->failureLabel->isVisible());
    EXPECT_EQ(b.savePanel->failureLabel->getText(), "This name cannot be used");
    EXPECT_TRUE(b.savePanel->shown) << "the panel stays open for another name";
    EXPECT_EQ(labelText(h), "*" + names[2]);
    EXPECT_TRUE(b.state.patchEditedA);
    EXPECT_TRUE(static_cast<bool>(h.property(ids::Patch_Edit_A)));
    EXPECT_EQ(h.processor->undoManager.getUndoDescriptions(), undoSteps);
    EXPECT_EQ(h.processor->undoManager.getNumActionsInCurrentTransaction(), pendingActions);
    EXPECT_FALSE(b.state.showsUserA);
    EXPECT_TRUE(b.factoryListA->isVisible());
    EXPECT_FALSE(b.userListA->isVisible());
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_PatchSelect_Factory_A)), 2);
    EXPECT_EQ(corvane::getUserPresetFolder().findChildFiles(juce::File::findFiles, true).size(), userFilesBefore);
}

TEST_F(Browser_Main_Content, delete_removes_the_chosen_user_preset_and_the_panel_only_opens_for_a_real_file)
{
    Browser_Host h;
    h.settle();
    auto& b = *h.browser;
    const auto file = corvane::savePreset(*h.processor, "Gone Soon");
    ASSERT_TRUE(file.existsAsFile());

    // Nothing chosen: the delete button does nothing and the meters keep running.
    h.openBrowser();
    h.click(*b.userTabButton);
    h.settle();
    ASSERT_TRUE(b.userListA->isVisible());
    // With no row chosen, the delete button opens nothing and leaves panelOpen false.
    h.click(*b.paneDeleteButton);
    EXPECT_FALSE(b.deletePanel->isVisible());
    EXPECT_FALSE(h.processor->panelOpen);

    h.clickRow(*b.userListA, b.userListA->patchModel->indexOfFile(file.getFullPathName()));
    h.settle();
    // With the file chosen, the panel opens, stops the meters and records that file's full path as
    // its target.
    h.click(*b.paneDeleteButton);
    ASSERT_TRUE(b.deletePanel->isVisible());
    EXPECT_TRUE(h.processor->panelOpen);
    EXPECT_EQ(b.deletePanel->fileToDelete, file.getFullPathName());

    // Confirming removes the file from disk and from the list model (indexOfFile gives -1), and
    // clears userPresetChosen.
    h.click(*b.deletePanel->confirmButton);
    h.settle();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(b.userListA->patchModel->indexOfFile(file.getFullPathName()), -1);
    EXPECT_FALSE(b.userListA->userPresetChosen);
    runMessagesUntil([&] { return !b.deletePanel->isVisible(); });
    h.settle();
    EXPECT_FALSE(h.processor->panelOpen);
    EXPECT_TRUE(b.deletePanel->fileToDelete.isEmpty()) << "the target does not outlive the panel";
}

// Host restore
// -------------------------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, a_project_saved_on_a_user_preset_in_slot_b_reopens_with_that_name_in_slot_a)
{
    // The first host lives in its own scope, so it is destroyed before the second host restores
    // its saved state from `project`.
    juce::MemoryBlock project;
    {
        Browser_Host h;
        const auto file = corvane::savePreset(*h.processor, "Kept Mix");
        ASSERT_TRUE(file.existsAsFile());
        h.settle();
        h.click(*h.browser->knobMaster->slotBButton);
        h.openBrowser();
        h.click(*h.browser->userTabButton);
        h.settle();
        // The user preset is chosen in slot B's user list, so the saved project has its choice in
        // B.
        h.clickRow(*h.browser->userListB, h.browser->userListB->patchModel->indexOfFile(file.getFullPathName()));
        h.settle(3);
        ASSERT_EQ(labelText(h), "Kept Mix");
        h.processor->getStateInformation(project);
    }

    Browser_Host h;
    const auto before = normalisedValues(*h.processor);
    // Values are read right after setStateInformation; the later check that they are unchanged
    // after the settle shows that the restored name is not loaded again.
    h.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    const auto restored = normalisedValues(*h.processor);
    h.settle();
    // The choice comes back in slot A (abState 0) as a user preset, with its name on the label.
    EXPECT_EQ(h.browser->state.abState, 0);
    EXPECT_TRUE(h.browser->state.showsUserA);
    EXPECT_EQ(labelText(h), "Kept Mix");
    EXPECT_EQ(normalisedValues(*h.processor), restored) << "a restored choice is not loaded again";
    (void)before;
}

// A reopened project has the sound that was in use in slot A, whichever slot it was in; slot B starts afresh, named
// "Default" and holding the default setting.
TEST_F(Browser_Main_Content, a_reopened_project_has_the_sound_in_use_in_a_and_a_default_slot_b)
{
    juce::MemoryBlock project;
    juce::String presetB;
    std::vector<float> inUse;
    {
        Browser_Host h;
        h.settle();
        h.openBrowser();
        // Slot A gets factory row 3 and slot B gets row 5. The project is saved while B is in use.
        h.clickRow(*h.browser->factoryListA, 3);
        h.settle();
        h.click(*h.browser->knobMaster->slotBButton);
        h.openBrowser();
        h.clickRow(*h.browser->factoryListB, 5);
        h.settle(3);
        presetB = factoryNames(*h.browser->factoryListB)[5];
        ASSERT_EQ(labelText(h), presetB);
        inUse = normalisedValues(*h.processor);
        h.processor->getStateInformation(project);
    }

    Browser_Host h;
    const auto defaults = normalisedValues(*h.processor);
    h.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    h.settle();
    EXPECT_EQ(h.browser->state.abState, 0);
    // The reopened project starts in slot A with B's name and B's values.
    EXPECT_EQ(labelText(h), presetB);
    EXPECT_EQ(normalisedValues(*h.processor), inUse);

    // Slot B starts afresh: named "Default" and holding the same values a new host had before the
    // restore.
    h.click(*h.browser->knobMaster->slotBButton);
    h.settle();
    EXPECT_EQ(labelText(h), "Default");
    EXPECT_EQ(normalisedValues(*h.processor), defaults) << "slot A's preset of the saved project is not kept";
}

// Resize overlay
// ----------------------------------------------------------------------------------------------------------

TEST_F(Browser_Main_Content, a_resize_after_the_first_paint_shows_the_overlay_until_its_timer_ends)
{
    // At scale 1.2, the first layout is followed by a paint. The second layout comes after that
    // paint, so it counts as a resize.
    Browser_Host h(1.2f);
    h.browser->layoutContent();
    h.snapshot();
    EXPECT_FALSE(h.browser->isTimerRunning()) << "no overlay before the first paint";

    h.browser->layoutContent();
    const auto image = h.snapshot();
    EXPECT_TRUE(h.browser->isTimerRunning());
    // While the overlay timer runs, one corner pixel is checked against a fixed ARGB value.
    EXPECT_EQ(image.getPixelAt(3, 3).getARGB(), 0xFF0B1214u);
    EXPECT_TRUE(runMessagesUntil([&] { return !h.browser->isTimerRunning(); }));

    // The editor settling its size right after opening is no resize of the user's.
    h.processor->scaleSettled = false;
    // With scaleSettled false, a layout starts no overlay timer.
    h.browser->layoutContent();
    h.snapshot();
    EXPECT_FALSE(h.browser->isTimerRunning());
}

TEST_F(Browser_Main_Content, the_delete_key_in_a_user_list_opens_the_delete_panel_for_the_chosen_file)
{
    Browser_Host h;
    h.settle();
    auto& b = *h.browser;
    const auto file = corvane::savePreset(*h.processor, "Keyed Away");
    h.openBrowser();
    h.click(*b.userTabButton);
    h.settle();
    h.clickRow(*b.userListA, b.userListA->patchModel->indexOfFile(file.getFullPathName()));
    // The user list consumes the Delete key. After the settle the browser has opened its own
    // delete panel for the chosen file, and deleteRequested is false again.
    ASSERT_TRUE(b.userListA->patchList->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    h.settle();
    ASSERT_TRUE(b.deletePanel->isVisible());
    EXPECT_TRUE(h.processor->panelOpen);
    EXPECT_EQ(b.deletePanel->fileToDelete, file.getFullPathName());
    EXPECT_FALSE(b.userListA->patchModel->deleteRequested);
}

TEST_F(Browser_Main_Content, a_held_undo_button_keeps_its_pressed_plate_until_released_and_hovering_a_slot_hides_lists)
{
    Browser_Host h;
    h.settle();
    auto& b = *h.browser;
    auto& km = *b.knobMaster;
    // Both undo and redo possible: two switches, one undone.
    h.click(*km.slotBButton);
    h.settle();
    h.click(*km.slotAButton);
    h.settle();
    h.click(*km.undoButton);
    h.settle();
    ASSERT_EQ(b.undoRedoMember, 7);

    // A press alone changes undoRedoMember, and the settle after it leaves that value as it is.
    h.press(*km.undoButton);
    EXPECT_EQ(b.undoRedoMember, 9);
    h.settle();
    EXPECT_EQ(b.undoRedoMember, 9) << "the service leaves a held plate alone";
    h.release(*km.undoButton);
    h.settle();
    EXPECT_EQ(b.undoRedoMember, 6) << "released over the button: undone, only redo is left";

    h.openBrowser();
    ASSERT_TRUE(b.factoryListA->isVisible());
    // Hovering the slot B button hides the open factory list.
    h.hover(*km.slotBButton);
    EXPECT_FALSE(b.factoryListA->isVisible());
}

TEST_F(Browser_Main_Content, a_restored_choice_is_found_by_its_name_when_new_files_have_moved_the_rows)
{
    juce::MemoryBlock project;
    juce::String chosenName;
    {
        Browser_Host h;
        h.settle();
        h.openBrowser();
        // Row 3's name is kept, because the restore in the second host must find the preset by
        // that name, not by the row.
        chosenName = factoryNames(*h.browser->factoryListA)[3];
        h.clickRow(*h.browser->factoryListA, 3);
        h.settle(3);
        ASSERT_EQ(labelText(h), chosenName);
        h.processor->getStateInformation(project);
    }

    // A preset that sorts first pushes every row down by one.
    const auto early = corvane::getFactoryPresetFolder().getChildFile("0 Early." + corvane::Preset_Extension);
    ASSERT_TRUE(
        corvane::getFactoryPresetFolder().getChildFile("-Default-." + corvane::Preset_Extension).copyFileTo(early));

    Browser_Host h;
    ASSERT_EQ(factoryNames(*h.browser->factoryListA).indexOf(chosenName), 4);
    // The project still stores row 3. The browser must still choose row 4, the one with the saved
    // name, and must write 4 back as the chosen row.
    h.processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    const auto restored = normalisedValues(*h.processor);
    h.settle(3);
    EXPECT_EQ(h.browser->factoryListA->patchList->getSelectedRow(0), 4);
    EXPECT_EQ(labelText(h), chosenName);
    EXPECT_EQ(static_cast<int>(h.property(ids::Undo_PatchSelect_Factory_A)), 4);
    EXPECT_EQ(normalisedValues(*h.processor), restored);
    // The extra file is removed at the end, so later hosts list the factory rows without it.
    early.deleteFile();
}
