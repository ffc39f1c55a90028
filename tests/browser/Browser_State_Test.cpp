// The browser's working copy of its thirteen tree properties, and the small derivations the main content draws from
// it (label text, plate pictures, the resize overlay's text). No display needed.
#include "browser/Browser_State.h"
#include "shared_constants/Shared_Constants.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

namespace ids = corvane::Browser_Ids;

namespace
{
// Returns a state that differs from the initial one in a slot, a flag, rows and names, so that
// writing it must record a change and reading a bare tree must overwrite fields that are already
// set.
corvane::Browser_State someState()
{
    corvane::Browser_State s;
    s.abState = 1;
    s.showsUserA = true;
    s.factoryRowB = 3;
    s.userRowA = 2;
    s.factoryNameB = "Bass Warm";
    s.userNameA = "Mine";
    s.patchEditedB = true;
    return s;
}
} // namespace

TEST(Browser_State, a_fresh_processor_tree_reads_as_the_initial_state_and_writing_it_back_records_nothing)
{
    auto processor = corvane_test::makeProcessor();
    auto tree = processor->valueTreeState.state;
    // A fresh processor tree gives rows of -1 and names of "Default", while a bare tree gives 0
    // and empty (next test), so these values come from the processor's tree and not from
    // readFrom's fallbacks.
    corvane::Browser_State s;
    s.readFrom(tree);
    EXPECT_EQ(s.abState, 0);
    EXPECT_FALSE(s.showsUserA);
    EXPECT_EQ(s.factoryRowA, -1);
    EXPECT_EQ(s.userRowB, -1);
    EXPECT_EQ(s.factoryNameA, "Default");
    EXPECT_EQ(s.userNameB, "Default");
    EXPECT_FALSE(s.patchEditedA);

    // History is cleared and a transaction opened first, so that canUndo afterwards can only mean
    // that this write changed some property.
    processor->undoManager.clearUndoHistory();
    processor->undoManager.beginNewTransaction("AAA");
    // The constructor stores the flags as integer 0; the same state written as booleans is no change.
    s.writeTo(tree, &processor->undoManager);
    EXPECT_FALSE(processor->undoManager.canUndo());
}

TEST(Browser_State, a_written_change_is_one_undo_step_that_restores_every_property)
{
    auto processor = corvane_test::makeProcessor();
    auto tree = processor->valueTreeState.state;
    auto& um = processor->undoManager;
    um.clearUndoHistory();

    // Taken before the write, so that the undo can be compared against it field by field.
    corvane::Browser_State before;
    before.readFrom(tree);
    um.beginNewTransaction("AAA");
    someState().writeTo(tree, &um);
    // An assertion, because the undo below needs a step to exist.
    ASSERT_TRUE(um.canUndo());

    corvane::Browser_State after;
    after.readFrom(tree);
    EXPECT_EQ(after.abState, 1);
    EXPECT_EQ(after.factoryRowB, 3);
    EXPECT_EQ(after.factoryNameB, "Bass Warm");
    EXPECT_TRUE(after.patchEditedB);
    // Types as a saved project keeps them: rows and the slot integers, flags booleans, names strings.
    EXPECT_TRUE(tree[ids::Undo_PatchSelect_Factory_B].isInt());
    EXPECT_TRUE(tree[ids::Undo_Change_AB].isInt());
    EXPECT_TRUE(tree[ids::Patch_Edit_B].isBool());
    EXPECT_TRUE(tree[ids::Undo_PatchName_Factory_B].isString());

    // All properties return together because writeTo set them inside the single transaction begun
    // above.
    um.undo();
    corvane::Browser_State undone;
    undone.readFrom(tree);
    EXPECT_EQ(undone.abState, before.abState);
    EXPECT_EQ(undone.factoryRowB, before.factoryRowB);
    EXPECT_EQ(undone.factoryNameB, before.factoryNameB);
    EXPECT_EQ(undone.patchEditedB, before.patchEditedB);
    EXPECT_FALSE(um.canUndo()) << "one action, one step";
}

TEST(Browser_State, missing_properties_read_as_zero_false_or_empty_and_strangers_are_not_mirrored)
{
    juce::ValueTree bare("Corvane_Param");
    auto s = someState();
    // readFrom overwrites every field, including missing ones: factoryRowB goes from 3 to 0 and
    // factoryNameB from "Bass Warm" to empty.
    s.readFrom(bare);
    EXPECT_EQ(s.abState, 0);
    EXPECT_EQ(s.factoryRowB, 0);
    EXPECT_FALSE(s.showsUserA);
    EXPECT_TRUE(s.factoryNameB.isEmpty());
    EXPECT_FALSE(s.patchEditedB);

    // mirror returns false for an identifier that is not one of the browser's properties and
    // leaves the state alone; for a known one it copies that single property and returns true.
    bare.setProperty("Something_Else", 5, nullptr);
    EXPECT_FALSE(s.mirror(bare, "Something_Else"));
    bare.setProperty(ids::Undo_Change_AB, 7, nullptr);
    EXPECT_TRUE(s.mirror(bare, ids::Undo_Change_AB));
    EXPECT_EQ(s.abState, 1) << "any slot but 0 is slot B";
}

TEST(Browser_State, the_slot_name_comes_from_the_selected_file_or_the_stored_name_with_defaults)
{
    struct Case
    {
        bool rowSelected;
        const char* file;
        const char* stored;
        bool searchShowing;
        const char* expected;
    };
    // A selected row takes its file name without the last extension: "Vox.take.Corvane_Preset"
    // gives "Vox.take". With no file it falls back to "Default" and ignores the stored "old".
    // "Search" wins in both rows where the search shows. Without a selected row the stored name is
    // used, and an empty one gives "Default".
    const Case cases[]{
        {true, "/home/u/Documents/Kelmora/Corvane/Preset/UserPreset/Vox.take.Corvane_Preset", "old", false, "Vox.take"},
        {true, "", "old", false, "Default"},
        {true, "", "old", true, "Search"},
        {false, "", "Kept", false, "Kept"},
        {false, "/x/Other.Corvane_Preset", "", true, "Search"},
        {false, "", "", false, "Default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(corvane::slotPresetName(c.rowSelected, c.file, c.stored, c.searchShowing), juce::String(c.expected))
            << c.file << " / " << c.stored;

    // A true edited flag puts "*" in front of the name.
    EXPECT_EQ(corvane::presetLabelText("Default", true), "*Default");
    EXPECT_EQ(corvane::presetLabelText("Default", false), "Default");
}

TEST(Browser_State, plate_pictures_follow_the_undo_possibilities_and_the_held_button)
{
    // The first flag adds 1 and the second adds 2 to a base of 4, which gives 4, 5, 6 and 7.
    EXPECT_EQ(corvane::undoRedoPlateMember(false, false), 4);
    EXPECT_EQ(corvane::undoRedoPlateMember(true, false), 5);
    EXPECT_EQ(corvane::undoRedoPlateMember(false, true), 6);
    EXPECT_EQ(corvane::undoRedoPlateMember(true, true), 7);
    EXPECT_EQ(corvane::undoRedoPressedMember(true, true, false), 8);
    EXPECT_EQ(corvane::undoRedoPressedMember(true, true, true), 9);
    EXPECT_EQ(corvane::undoRedoPressedMember(false, false, true), 10);
    EXPECT_EQ(corvane::undoRedoPressedMember(false, true, true), 11);
    // Slot 0 gives 17, and any other slot gives 20 as far as these two cases show.
    EXPECT_EQ(corvane::abPlateMember(0), 17);
    EXPECT_EQ(corvane::abPlateMember(1), 20);
}

TEST(Browser_State, the_resize_overlay_shows_the_scale_relative_to_the_default)
{
    // The percentage is 100 plus the difference from the default: 0.9 against 0.8 gives 110%, not
    // the ratio's 112.5%.
    EXPECT_EQ(corvane::resizeOverlayText(1.2, 1.0), "Resize : 120%");
    EXPECT_EQ(corvane::resizeOverlayText(0.9, 0.8), "Resize : 110%");
    EXPECT_EQ(corvane::resizeOverlayText(1.0f, 1.0f), "Resize : 100%");
    // Single-precision scales as the processor keeps them still round to the intended percentage.
    EXPECT_EQ(corvane::resizeOverlayText(1.1f, 0.9f), "Resize : 120%");
}
