// The browser's lists of banks, folders and presets: a list model over full file paths, the folder scan that fills
// it, the natural name order with "-Default-" first, the name search, and reading and restoring list selections.
//
// Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DeleteSection;

namespace corvane
{
// Order of two paths by their file names (never the folders above): "-Default-" (without extension) first, then
// juce's natural comparison, in which runs of digits compare by value and letters ignore case.
int compareFileNames(const juce::String& first, const juce::String& second);

// The paths whose display name (file name without extension) contains `search`, ignoring case; a plain substring,
// no wildcards. An empty search keeps everything. Order is kept.
juce::StringArray filterByName(const juce::StringArray& paths, const juce::String& search);

class FileListBoxModel : public juce::ListBoxModel
{
  public:
    class Listener
    {
      public:
        virtual ~Listener() = default;
        virtual void fileListSelectionChanged(FileListBoxModel* model) = 0;
    };

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;

    // Refills `paths` from the existing folders among `folders` (missing ones and files are skipped): their child
    // files matching `wildcard` (juce's matching: case-insensitive, ";" separates patterns) when wantFiles, else
    // their child folders. Not recursive; sorted by compareFileNames. Follow with ListBox::updateContent.
    void scanFolders(const juce::StringArray& folders, const juce::String& wildcard, bool wantFiles);

    // Row of `path`: an exact match first, else the first match ignoring case; -1 when absent.
    int indexOfFile(const juce::String& path) const;

    juce::StringArray paths;
    bool clickedFlag = false;
    bool doubleClickedFlag = false;
    bool deleteRequested = false;
    Listener* listener = nullptr;
    // Attached to the user lists only: enables the Delete key.
    DeleteSection* deleteSection = nullptr;
};

// Paths of the selected rows, ascending; a selected row outside the model contributes an empty string.
juce::StringArray getSelectedFiles(const juce::ListBox& list, const FileListBoxModel& model);
// The selected paths, or every path when nothing is selected.
juce::StringArray getSelectedOrAllFiles(const juce::ListBox& list, const FileListBoxModel& model);
// After a refresh, selects (adding to the selection) the rows whose paths begin with a previously selected path as a
// whole word, walking both lists in order.
void restoreListSelection(juce::ListBox& list, FileListBoxModel& model, const juce::StringArray& previous);
} // namespace corvane
