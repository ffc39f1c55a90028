/*
 * Tests the preset and bank list model: scanning folders into ordered paths, comparing names,
 * finding a path, filtering by name, keeping the selection across refreshes and the delete-key
 * request. Each test builds its own FileListBoxModel and, where selection matters, a juce::ListBox
 * that reads rows from the model's `paths`. makeTree rebuilds a scratch folder tree before each
 * scan, so file-system tests do not see earlier trees.
 */
#include "presets/Preset_Lists.h"

#include "presets/Preset_Files.h"

#include <gtest/gtest.h>

namespace
{
using namespace corvane;

// Deletes the scratch base first, then creates each entry: a path ending in '/' becomes a folder,
// anything else a file holding "{}", with its parent folders made as needed.
juce::File makeTree(std::initializer_list<const char*> files)
{
    const auto base =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch").getChildFile("lists");
    base.deleteRecursively();
    for (const auto* path : files)
    {
        const auto file = base.getChildFile(path);
        if (juce::String(path).endsWithChar('/'))
            file.createDirectory();
        else
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText("{}");
        }
    }
    return base;
}

juce::StringArray names(const FileListBoxModel& model)
{
    juce::StringArray result;
    for (const auto& path : model.paths)
        result.add(presetDisplayName(path));
    return result;
}

TEST(PresetLists, PresetsAreInNaturalOrderWithDefaultFirstAcrossFolders)
{
    const auto base = makeTree({"A/Preset 10.Corvane_Preset", "B/Preset 2.Corvane_Preset", "A/Preset 1.Corvane_Preset",
                                "B/-Default-.Corvane_Preset", "A/alpha.Corvane_Preset", "A/notes.txt"});
    FileListBoxModel model;
    // A missing folder and a relative path are passed along with real ones, and neither adds a
    // row. notes.txt is left out because it does not match the wildcard.
    model.scanFolders({base.getChildFile("A").getFullPathName(), base.getChildFile("missing").getFullPathName(),
                       base.getChildFile("B").getFullPathName(), "relative"},
                      "*.Corvane_Preset", true);

    // Numbers compare by value (1, 2, 10), letters ignore case, "-Default-" comes first, and
    // presets from both folders are merged into one order.
    EXPECT_EQ(names(model), juce::StringArray({"-Default-", "alpha", "Preset 1", "Preset 2", "Preset 10"}));
    // Folders play no part in the order: "Z/a" sorts before "A/b".
    EXPECT_LT(compareFileNames("/x/Z/a.Corvane_Preset", "/x/A/b.Corvane_Preset"), 0);
    EXPECT_EQ(compareFileNames("/x/A/Bass.Corvane_Preset", "/x/B/bass.Corvane_Preset"), 0);
    // The folder names compare as names too: "FactoryPreset_v1_0" sorts before "UserPreset".
    EXPECT_LT(compareFileNames("/r/FactoryPreset_v1_0", "/r/UserPreset"), 0);
}

TEST(PresetLists, FolderScansListEveryChildFolderWhateverTheWildcard)
{
    const auto base = makeTree({"Bank1/Mix/", "Bank2/Mix/", "Bank1/Drums/", "Bank1/x.Corvane_Preset"});
    FileListBoxModel model;
    // With the third argument false, the scan lists child folders and ignores the wildcard. The
    // same folder name in two banks gives two rows.
    model.scanFolders({base.getChildFile("Bank1").getFullPathName(), base.getChildFile("Bank2").getFullPathName()},
                      "*.Corvane_Preset", false);
    EXPECT_EQ(names(model), juce::StringArray({"Drums", "Mix", "Mix"}));
}

TEST(PresetLists, IndexOfFileMatchesExactlyBeforeIgnoringCase)
{
    FileListBoxModel model;
    model.paths = {"/p/Bass.Corvane_Preset", "/p/bass.Corvane_Preset"};
    // An exact path match wins over an earlier case-insensitive one; a case-insensitive match is
    // used only when no exact one exists, and no match gives -1.
    EXPECT_EQ(model.indexOfFile("/p/bass.Corvane_Preset"), 1);
    EXPECT_EQ(model.indexOfFile("/p/Bass.Corvane_Preset"), 0);
    EXPECT_EQ(model.indexOfFile("/P/BASS.Corvane_Preset"), 0);
    EXPECT_EQ(model.indexOfFile("/p/Lead.Corvane_Preset"), -1);
}

TEST(PresetLists, SearchIsACaseInsensitiveSubstringOfTheNameNeverAWildcard)
{
    const juce::StringArray paths{"/r/Bass/Vocal Male.Corvane_Preset", "/r/Vocal/Bass DI.Corvane_Preset",
                                  "/r/x/Mix*Bus.Corvane_Preset", "/r/x/Drum?.Corvane_Preset"};
    // Only the display name is searched: the folder "Bass" and the extension's "Preset" do not
    // match. '*' and '?' match only themselves, and an empty query returns every path unchanged.
    EXPECT_EQ(filterByName(paths, "bass"), juce::StringArray({"/r/Vocal/Bass DI.Corvane_Preset"}));
    EXPECT_EQ(filterByName(paths, "*"), juce::StringArray({"/r/x/Mix*Bus.Corvane_Preset"}));
    EXPECT_EQ(filterByName(paths, "?"), juce::StringArray({"/r/x/Drum?.Corvane_Preset"}));
    EXPECT_TRUE(filterByName(paths, "Preset").isEmpty());
    EXPECT_EQ(filterByName(paths, ""), paths);
}

TEST(PresetLists, SelectionIsRestoredByPathAfterARefresh)
{
    FileListBoxModel model;
    juce::ListBox list("banks", &model);
    list.setMultipleSelectionEnabled(true);

    model.paths = {"/r/Bank", "/r/Other", "/r/Zed"};
    list.updateContent();
    list.selectRow(0);
    list.selectRow(2, false, false);
    // getSelectedFiles returns the paths of the selected rows in row order.
    const auto previous = getSelectedFiles(list, model);
    ASSERT_EQ(previous, juce::StringArray({"/r/Bank", "/r/Zed"}));

    // New rows move the old ones; the refreshed list starts with nothing selected. A path is found again where it
    // begins a row's path as a whole word ("/r/Bank 2"), not inside a longer word ("/r/Banks").
    model.paths = {"/r/Alpha", "/r/Bank 2", "/r/Banks", "/r/Other", "/r/Zed"};
    list.updateContent();
    list.deselectAllRows();
    restoreListSelection(list, model, previous);
    EXPECT_EQ(getSelectedFiles(list, model), juce::StringArray({"/r/Bank 2", "/r/Zed"}));

    list.deselectAllRows();
    // With nothing to restore, nothing is selected, and getSelectedOrAllFiles then falls back to
    // every path.
    restoreListSelection(list, model, {});
    EXPECT_EQ(list.getNumSelectedRows(), 0);
    EXPECT_EQ(getSelectedOrAllFiles(list, model), model.paths);
}

TEST(PresetLists, TheDeleteKeyOnlyRaisesARequestOnUserLists)
{
    struct Recorder : FileListBoxModel::Listener
    {
        int calls = 0;
        void fileListSelectionChanged(FileListBoxModel*) override { ++calls; }
    } recorder;

    FileListBoxModel model;
    model.listener = &recorder;
    model.paths = {"/r/a"};
    juce::ListBox list("presets", &model);
    list.updateContent();

    model.deleteKeyPressed(0);
    // Without a deleteSection, the delete key raises no request.
    EXPECT_FALSE(model.deleteRequested);

    // The model is given a non-null deleteSection; after that, the same key press sets
    // deleteRequested.
    model.deleteSection = reinterpret_cast<DeleteSection*>(&recorder);
    model.deleteKeyPressed(0);
    EXPECT_TRUE(model.deleteRequested);

    list.selectRow(0);
    // Selecting a row notifies the listener once; the delete key presses before it caused no
    // notification.
    EXPECT_EQ(recorder.calls, 1);
}

TEST(PresetLists, TheRootFolderIsCreatedWhenMissing)
{
    const auto expected =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Kelmora/Corvane");
    // The root folder sits under the user's documents folder and is removed first;
    // getPresetRootFolder must create it again and return it.
    expected.deleteRecursively();
    EXPECT_EQ(getPresetRootFolder(), expected);
    EXPECT_TRUE(expected.isDirectory());
}
} // namespace
