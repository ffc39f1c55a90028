// The preset browser's state as the parameter tree keeps it: which slot is active, which list each slot's preset
// comes from, each list's selected row and preset name, and whether each slot was edited since its preset loaded.
//
// The thirteen values live as properties of the state tree's root, so the host saves them with the project and the
// parameter tree's undo manager reverts them together with the parameters. This record is the browser's working copy;
// it knows nothing of the display. Message thread only.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace corvane
{
struct Browser_State
{
    bool patchEditedA = false, patchEditedB = false;
    int factoryRowA = -1, userRowA = -1, factoryRowB = -1, userRowB = -1;
    bool showsUserA = false, showsUserB = false;
    // Active slot: 0 = A, 1 = B.
    int abState = 0;
    juce::String factoryNameA, userNameA, factoryNameB, userNameB;

    // Writes all thirteen properties through `undoManager` (null: unrecorded). A value equal to the stored one
    // records nothing, so writing an unchanged state leaves the undo history alone.
    void writeTo(juce::ValueTree& tree, juce::UndoManager* undoManager) const;

    // Reads all thirteen; a missing property reads as 0, false or an empty string.
    void readFrom(const juce::ValueTree& tree);

    // Mirrors one property of `tree` into its member. False when `property` is not one of the thirteen.
    bool mirror(const juce::ValueTree& tree, const juce::Identifier& property);

    // Per-slot access (slot 0 = A, 1 = B) for code that works on "the active slot" or "the other slot".
    bool& showsUser(int slot) { return slot == 0 ? showsUserA : showsUserB; }
    bool& edited(int slot) { return slot == 0 ? patchEditedA : patchEditedB; }
    int& factoryRow(int slot) { return slot == 0 ? factoryRowA : factoryRowB; }
    int& userRow(int slot) { return slot == 0 ? userRowA : userRowB; }
    juce::String& factoryName(int slot) { return slot == 0 ? factoryNameA : factoryNameB; }
    juce::String& userName(int slot) { return slot == 0 ? userNameA : userNameB; }
};

// The name a slot shows for a list: `nameFromRow` when a row is selected in either slot's list of that kind (the
// selected file's display name), else the stored name; an empty result becomes "Search" while the list's search
// field shows, "Default" otherwise.
juce::String slotPresetName(bool rowSelected, const juce::String& selectedFile, const juce::String& storedName,
                            bool searchShowing);

// The text of the preset-name label: the name, marked with a leading "*" while the slot is edited.
juce::String presetLabelText(const juce::String& name, bool edited);

// The undo/redo plate picture (Main_Image_Set member) for the undo manager's possibilities: 4 neither, 5 undo only,
// 6 redo only, 7 both.
int undoRedoPlateMember(bool canUndo, bool canRedo);

// The pressed picture of the undo/redo plate: undo held gives 9 (redo also possible) or 8; redo held 11 or 10.
int undoRedoPressedMember(bool undoHeld, bool canUndo, bool canRedo);

// The A/B plate picture for the active slot: 17 (A) or 20 (B).
inline int abPlateMember(int abState)
{
    return abState == 0 ? 17 : 20;
}

// The resize overlay's text: "Resize : N%" with N = (uiScale - (defaultUiScale - 1)) x 100, rounded.
juce::String resizeOverlayText(double uiScale, double defaultUiScale);
} // namespace corvane
