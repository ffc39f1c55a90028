// The editor's main content: the master panel with the preset bar, the four preset lists (factory and user for each
// of the A/B slots), the save, delete and lock panels, the options menu and the preset-name labels.
//
// It performs the preset bar's actions, keeps the A/B and browser state in the parameter tree (through the processor's
// undo manager, so one undo reverts an action with its browser state), and serves the request flags its children and
// the processor raise. The service is asked for by paint and runs from the message loop, so a paint never loads a
// preset or writes a file.
//
// Message thread only.
#pragma once

#include "browser/Browser_Look_And_Feels.h"
#include "browser/Browser_State.h"
#include "browser/DeleteSection.h"
#include "browser/SaveSection.h"
#include "editor/Editor_Parts.h"
#include "editor/Image_Sets.h"
#include "presets/Preset_Lists.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <utility>

class Kavo_Plugin_Template;
class KnobMaster;
namespace corvane
{
class Menu_Section;
} // namespace corvane
class PatchBrowser;
class Browser_Lock;
class On_Off_Push_Image_Button;

class BrowserComponent : public corvane::Main_Content,
                         public juce::Timer,
                         public juce::Button::Listener,
                         public juce::KeyListener,
                         public SaveSection::Listener,
                         public DeleteSection::Listener,
                         public juce::ValueTree::Listener,
                         private juce::AsyncUpdater,
                         private juce::ComponentListener
{
  public:
    explicit BrowserComponent(Kavo_Plugin_Template& processor);
    ~BrowserComponent() override;

    // corvane::Main_Content ---------------------------------------------------------------------------------------
    void setLayoutMode(int mode, int second) override;
    void layoutContent() override;
    bool isListTimerRunning() const override { return isTimerRunning(); }
    bool takeLockToggleChanged() override { return std::exchange(lockToggleChanged, false); }
    bool takeLockPanelChanged() override;
    void applyAnimationOption() override;
    corvane::Section_Panels& panels() override;
    corvane::Options_Menu& menu() override;

    void setLayoutMode(int mode) { setLayoutMode(mode, 0); }
    // The Analog Flavor pop-up's layout and both panels' animation option.
    void applyOptionsToSections();

    // juce::Component ---------------------------------------------------------------------------------------------
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override {}

    void timerCallback() override;

    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}

    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged(bool, juce::Component*) override { return false; }

    void presetSaved(const juce::String& path) override;
    void presetDeleted(const juce::String& path) override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    // The periodic service that paint asks for: a host restore taken up, the name labels, the browser state written
    // to the tree, the undo/redo plate, the panels' closed flags and the lists' visibility. Runs after a paint: at the
    // window's next frame while frames come (that wake-up comes anyway; a message of its own would be one more), else
    // from the message loop. A test may run a pending one at once with serviceNow().
    void serviceNow();
    // Frames come (one at most 100 ms ago promises the next), so a paint's service waits for the next one.
    bool serviceRidesFrames() const;
    bool serviceWaitsForFrame() const { return serviceDue; }
    bool serviceMessagePending() const { return isUpdatePending(); }

    // Browser state ------------------------------------------------------------------------------------------------
    void syncBrowserState();
    void updatePatchNameLabel();
    void readStateFromTree();
    void setPatchEdited(const juce::String& slot, bool edited);

    // Preset bar -----------------------------------------------------------------------------------------------------
    void updateUndoRedoButtons();
    void refreshLockIndicators();
    // The index of the first element equal to `text` (case-sensitive), -1 when none.
    static int indexOfString(const juce::StringArray& array, const juce::String& text);

    // Members (public: the editor, the tests and the panels' owner read them directly) -------------------------------
    Kavo_Plugin_Template& processor;
    juce::ValueTree stateTree;
    Main_Image_Set imageSet;
    Browser_Image_Set browserImageSet;
    Kavo_Browser_Label_Color nameLabelLookAndFeel;
    Kavo_Browser_Search_Color searchLookAndFeel;
    Kavo_Browser_LookAndFeel listLookAndFeel;

    std::unique_ptr<PatchBrowser> factoryListA, userListA, factoryListB, userListB;
    std::unique_ptr<Browser_Lock> lockPanel;
    std::unique_ptr<KnobMaster> knobMaster;
    std::unique_ptr<corvane::Menu_Section> optionsMenu;
    std::unique_ptr<SaveSection> savePanel;
    std::unique_ptr<DeleteSection> deletePanel;
    std::unique_ptr<On_Off_Push_Image_Button> lockToggle;
    bool lockToggleChanged = false;
    int layoutMode = 1;

    std::unique_ptr<juce::TextButton> factoryTabButton, userTabButton, paneSaveButton, paneDeleteButton, loadFileButton,
        exportButton, restoreFactoryButton, browseButton;
    std::unique_ptr<juce::Label> presetNameLabel;
    juce::String lastNameText;
    std::unique_ptr<juce::Label> presetNameShadowLabel;
    juce::String lastShadowText;
    bool labelDirty = true;
    bool tabChoiceA = false, tabChoiceB = false;

    // The working copy of the thirteen tree properties (slot, list kinds, rows, names, edited flags).
    corvane::Browser_State state;

    juce::ComponentAnimator listAnimator;
    bool paintedOnce = false;
    double fadeInMs = 5.0;

    // The plate pictures currently shown (Main_Image_Set members), so a change is drawn only once.
    int undoRedoMember = 4;
    int abMember = 17;

    // Copies parameter changes that the parameter tree has not yet recorded into it now, so that they land in the
    // undo transaction they belong to rather than in whichever is open when the tree's own timer gets to them.
    void flushParametersToTree();

  private:
    // Sits between a list's model and the list: a selection that is about to load a preset first closes the undo
    // transaction before it and opens its own, and the preset's values are recorded in it before anything else can
    // open another.
    struct Load_Transaction final : corvane::FileListBoxModel::Listener
    {
        Load_Transaction(BrowserComponent& o, PatchBrowser& l) : owner(o), list(l) {}
        void fileListSelectionChanged(corvane::FileListBoxModel* model) override;
        BrowserComponent& owner;
        PatchBrowser& list;
    };
    std::array<std::unique_ptr<Load_Transaction>, 4> loadTransactions;
    // Set while a preset-bar action holds its own transaction for every load it makes.
    bool actionTransactionOpen = false;

    void handleAsyncUpdate() override;
    void frame();
    bool serviceDue = false;
    double lastFrameMs = -1.0e9;
    juce::VBlankAttachment frames{this, [this] { frame(); }};
    // The panels' visibility: the meters' pause ends the moment the last panel is gone, whether or not anything
    // repaints afterwards.
    void componentVisibilityChanged(juce::Component& component) override;

    // Lists by slot (0 = A, 1 = B) and kind.
    PatchBrowser& factoryList(int slot) const { return slot == 0 ? *factoryListA : *factoryListB; }
    PatchBrowser& userList(int slot) const { return slot == 0 ? *userListA : *userListB; }
    std::array<PatchBrowser*, 4> lists() const
    {
        return {factoryListA.get(), userListA.get(), factoryListB.get(), userListB.get()};
    }
    int& rowOf(int listIndex);
    bool anyListVisible() const;

    // Selects `row` in a list without loading its preset (undo, redo, restore and copy replay a choice; the
    // parameters already hold its values).
    static void selectWithoutLoading(PatchBrowser& list, int row);
    // The row whose preset has the display name `name`, -1 when there is none.
    static int rowNamed(const PatchBrowser& list, const juce::String& name);

    void showAbImage(int member);
    void showUndoRedoImage(int member);
    void repaintLabelsAndPlate();
    void hidePaneChildren();
    void lowerPanelOpenWhenAllClosed();
    void showListFor(int slot, bool userKind);

    void openSavePanel();
    void toggleSavePanel();
    void openDeletePanel();
    void toggleOptionsMenu();
    void closeOptionsMenu();
    void toggleLockPanel();
    void restoreFactoryPresets();
    void switchSlot(int slot);
    void copySlot();
    void browse();
    void stepPreset(int direction);
    void assignUndoRedoActions();
    void undoAction();
    void redoAction();

    bool menuImagesBuffered = false;
};
