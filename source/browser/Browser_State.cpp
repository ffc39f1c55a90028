/*
 * Keeps the browser's thirteen values in step with a ValueTree and derives the preset bar's texts.
 * writeTo pushes every field through the undo manager. readFrom and single-property updates both
 * go through mirror, which maps one identifier to one field and returns false for any other
 * identifier, so a tree listener can ignore unrelated properties. The free functions depend only
 * on their arguments: they turn selection and undo state into a display name, label text,
 * image-set member numbers and the resize overlay's percentage.
 */
#include "browser/Browser_State.h"

#include "presets/Preset_Files.h"
#include "shared_constants/Shared_Constants.h"

#include <cmath>

namespace corvane
{
namespace ids = Browser_Ids;

// Each property is set through undoManager, so a changed value becomes an undoable action; a null
// manager sets it without recording.
void Browser_State::writeTo(juce::ValueTree& tree, juce::UndoManager* undoManager) const
{
    // Rows and the slot as integers, flags as booleans, names as strings, so that a saved project reads back the
    // same types whichever side wrote it last.
    tree.setProperty(ids::Undo_Change_AB, abState, undoManager);
    tree.setProperty(ids::Undo_Factory_or_UserA, showsUserA, undoManager);
    tree.setProperty(ids::Undo_Factory_or_UserB, showsUserB, undoManager);
    tree.setProperty(ids::Undo_PatchSelect_Factory_A, factoryRowA, undoManager);
    tree.setProperty(ids::Undo_PatchSelect_User_A, userRowA, undoManager);
    tree.setProperty(ids::Undo_PatchSelect_Factory_B, factoryRowB, undoManager);
    tree.setProperty(ids::Undo_PatchSelect_User_B, userRowB, undoManager);
    tree.setProperty(ids::Undo_PatchName_Factory_A, factoryNameA, undoManager);
    tree.setProperty(ids::Undo_PatchName_User_A, userNameA, undoManager);
    tree.setProperty(ids::Undo_PatchName_Factory_B, factoryNameB, undoManager);
    tree.setProperty(ids::Undo_PatchName_User_B, userNameB, undoManager);
    tree.setProperty(ids::Patch_Edit_A, patchEditedA, undoManager);
    tree.setProperty(ids::Patch_Edit_B, patchEditedB, undoManager);
}

void Browser_State::readFrom(const juce::ValueTree& tree)
{
    // These are the same thirteen identifiers writeTo sets; a property the tree lacks leaves its
    // row at 0 and its flag false.
    for (const auto* id :
         {&ids::Undo_Change_AB, &ids::Undo_Factory_or_UserA, &ids::Undo_Factory_or_UserB,
          &ids::Undo_PatchSelect_Factory_A, &ids::Undo_PatchSelect_User_A, &ids::Undo_PatchSelect_Factory_B,
          &ids::Undo_PatchSelect_User_B, &ids::Undo_PatchName_Factory_A, &ids::Undo_PatchName_User_A,
          &ids::Undo_PatchName_Factory_B, &ids::Undo_PatchName_User_B, &ids::Patch_Edit_A, &ids::Patch_Edit_B})
        mirror(tree, *id);
}

namespace
{
// A row as the tree holds it; a missing property reads 0 like every other missing number.
int rowValue(const juce::var& v)
{
    // Rows keep their sign, so a stored -1 reads back as -1.
    return v.isVoid() ? 0 : static_cast<int>(v);
}
} // namespace

bool Browser_State::mirror(const juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto& v = tree[property];
    // Any nonzero value selects slot 1 (for example 2 or -1), so abState always stays 0 or 1.
    if (property == ids::Undo_Change_AB)
        abState = rowValue(v) == 0 ? 0 : 1;
    else if (property == ids::Undo_Factory_or_UserA)
        showsUserA = static_cast<bool>(v);
    else if (property == ids::Undo_Factory_or_UserB)
        showsUserB = static_cast<bool>(v);
    else if (property == ids::Undo_PatchSelect_Factory_A)
        factoryRowA = rowValue(v);
    else if (property == ids::Undo_PatchSelect_User_A)
        userRowA = rowValue(v);
    else if (property == ids::Undo_PatchSelect_Factory_B)
        factoryRowB = rowValue(v);
    else if (property == ids::Undo_PatchSelect_User_B)
        userRowB = rowValue(v);
    else if (property == ids::Undo_PatchName_Factory_A)
        factoryNameA = v.toString();
    else if (property == ids::Undo_PatchName_User_A)
        userNameA = v.toString();
    else if (property == ids::Undo_PatchName_Factory_B)
        factoryNameB = v.toString();
    else if (property == ids::Undo_PatchName_User_B)
        userNameB = v.toString();
    else if (property == ids::Patch_Edit_A)
        patchEditedA = static_cast<bool>(v);
    else if (property == ids::Patch_Edit_B)
        patchEditedB = static_cast<bool>(v);
    else
        return false;
    return true;
}

juce::String slotPresetName(bool rowSelected, const juce::String& selectedFile, const juce::String& storedName,
                            bool searchShowing)
{
    // The display name is taken with the platform's own separators: a row's path never holds a backslash here, so a
    // name cut at the last backslash would be the whole path.
    auto name = rowSelected ? (selectedFile.isEmpty() ? juce::String() : presetDisplayName(selectedFile)) : storedName;
    if (name.isEmpty())
        name = searchShowing ? "Search" : "Default";
    return name;
}

juce::String presetLabelText(const juce::String& name, bool edited)
{
    // An edited preset gets a leading asterisk, so "Warm" becomes "*Warm".
    return edited ? "*" + name : name;
}

int undoRedoPlateMember(bool canUndo, bool canRedo)
{
    // Plate member by availability: both gives 7, undo only 5, redo only 6, neither 4.
    if (canUndo)
        return canRedo ? 7 : 5;
    return canRedo ? 6 : 4;
}

int undoRedoPressedMember(bool undoHeld, bool canUndo, bool canRedo)
{
    // While undo is held canUndo is not consulted: 9 with redo available, else 8; otherwise 11 if
    // undo is available, else 10.
    if (undoHeld)
        return canRedo ? 9 : 8;
    return canUndo ? 11 : 10;
}

juce::String resizeOverlayText(double uiScale, double defaultUiScale)
{
    // The default scale maps to 100%; uiScale = default + 0.25 gives 1.25 x 100 = 125, and lround
    // rounds halves away from zero.
    const auto percent = static_cast<int>(std::lround((uiScale - (defaultUiScale - 1.0)) * 100.0));
    return "Resize : " + juce::String(percent) + "%";
}
} // namespace corvane
