/*
 * Backs the preset browser's lists with a juce ListBoxModel holding full file paths. scanFolders
 * refills and sorts those paths, filterByName narrows them by name, and the free helpers read or
 * restore a ListBox selection against them. The click, double-click and delete callbacks only set
 * public flags, and nothing here clears those flags. A selection change calls the listener
 * directly. After a rescan, update the ListBox content, then call restoreListSelection.
 */
#include "presets/Preset_Lists.h"

#include "shared_constants/Folder_Listing.h"
#include "shared_constants/Shared_Constants.h"

#include <algorithm>

namespace corvane
{
namespace
{
const juce::String defaultPresetName{"-Default-"};

juce::String displayName(const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath(path).getFileNameWithoutExtension();
}
} // namespace

int compareFileNames(const juce::String& first, const juce::String& second)
{
    const auto a = juce::File::createFileWithoutCheckingPath(first);
    const auto b = juce::File::createFileWithoutCheckingPath(second);
    // The default preset sorts before every other name. Two default entries fall through to the
    // natural comparison of their full file names, extension included.
    const bool aDefault = a.getFileNameWithoutExtension() == defaultPresetName;
    const bool bDefault = b.getFileNameWithoutExtension() == defaultPresetName;
    if (aDefault != bDefault)
        return aDefault ? -1 : 1;

    return a.getFileName().compareNatural(b.getFileName());
}

juce::StringArray filterByName(const juce::StringArray& paths, const juce::String& search)
{
    if (search.isEmpty())
        return paths;

    juce::StringArray kept;
    for (const auto& path : paths)
        if (displayName(path).containsIgnoreCase(search))
            kept.add(path);
    return kept;
}

int FileListBoxModel::getNumRows()
{
    return paths.size();
}

void FileListBoxModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto textColour = Colour_Grey_B0;
    if (rowIsSelected)
    {
        g.fillAll(Colour_Dark_70);
        textColour = Colour_Cyan;
    }
    else
        g.fillAll(Colour_Dark_20);

    // A ListBox can paint rows past the model's count, and those rows draw no text.
    const auto text = juce::isPositiveAndBelow(row, paths.size()) ? displayName(paths[row]) : juce::String();
    g.setColour(textColour);
    g.setFont(Font_Roboto_Mono_Bold.getFont().withHeight(12.2f));
    g.drawText(text, juce::Rectangle<float>(5.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
               juce::Justification::centredLeft, true);

    g.setColour(Colour_Black_40);
    // Draws a one-pixel divider along the bottom edge of each row.
    g.fillRect(0, height - 1, width, 1);
}

void FileListBoxModel::listBoxItemClicked(int, const juce::MouseEvent&)
{
    clickedFlag = true;
}

void FileListBoxModel::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    doubleClickedFlag = true;
}

void FileListBoxModel::selectedRowsChanged(int)
{
    if (listener != nullptr)
        listener->fileListSelectionChanged(this);
}

void FileListBoxModel::deleteKeyPressed(int)
{
    // Only lists with a DeleteSection attached turn the Delete key into a request.
    if (deleteSection != nullptr)
        deleteRequested = true;
}

void FileListBoxModel::scanFolders(const juce::StringArray& folders, const juce::String& wildcard, bool wantFiles)
{
    paths.clear();
    for (const auto& folderPath : folders)
    {
        // Relative paths are skipped because juce::File expects an absolute path.
        if (!juce::File::isAbsolutePath(folderPath))
            continue;
        const juce::File folder(folderPath);
        if (!folder.isDirectory())
            continue;

        const auto found =
            wantFiles ? listFolder(folder, Entry_Kind::files, wildcard) : listFolder(folder, Entry_Kind::folders, "*");
        for (const auto& file : found)
            paths.add(file.getFullPathName());
    }

    std::sort(paths.begin(), paths.end(),
              [](const juce::String& a, const juce::String& b) { return compareFileNames(a, b) < 0; });
}

int FileListBoxModel::indexOfFile(const juce::String& path) const
{
    // The exact match wins. With both "A.xml" and "a.xml" present, "a.xml" finds its own row
    // rather than the first row that matches ignoring case.
    const auto exact = paths.indexOf(path, false);
    return exact >= 0 ? exact : paths.indexOf(path, true);
}

juce::StringArray getSelectedFiles(const juce::ListBox& list, const FileListBoxModel& model)
{
    juce::StringArray selected;
    const auto rows = list.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        selected.add(model.paths[rows[i]]);
    return selected;
}

juce::StringArray getSelectedOrAllFiles(const juce::ListBox& list, const FileListBoxModel& model)
{
    // With no selection, the result is a copy of every path.
    return list.getNumSelectedRows() > 0 ? getSelectedFiles(list, model) : model.paths;
}

void restoreListSelection(juce::ListBox& list, FileListBoxModel& model, const juce::StringArray& previous)
{
    // Walks both lists in step, so `previous` must be in the model's order. For example, with
    // previous [".../b"] and paths [".../a", ".../b"], row 0 gives -1 and l advances. Row 1 gives
    // 0, so it is selected and both indices advance. A positive k means the previous path sits
    // inside the current path rather than at its start, so that previous entry is dropped.
    int j = 0;
    int l = 0;
    while (j < previous.size() && l < model.getNumRows())
    {
        const auto k = model.paths[l].indexOfWholeWord(previous[j]);
        if (k == 0)
        {
            list.selectRow(l, false, false);
            ++j;
            ++l;
        }
        else if (k > 0)
            ++j;
        else
            ++l;
    }
}
} // namespace corvane
