/*
 * Builds and runs the preset browser layer of the editor: the KnobMaster section panel, four
 * PatchBrowser lists (factory and user, for slots A and B), the save, delete and options panels,
 * the lock panel and invisible click areas. The constructor wires each child's listeners to this
 * component and reads the browser state from the processor's tree. layoutContent places everything
 * at processor.uiScale. paint draws nothing; it only schedules handleAsyncUpdate, either at the
 * next frame() or by an async message. The destructor detaches listeners and look-and-feels before
 * it releases the children.
 */
#include "browser/BrowserComponent.h"

#include "browser/Browser_Lock.h"
#include "browser/PatchBrowser.h"
#include "controls/Image_Buttons.h"
#include "editor/Menu_Section.h"
#include "editor/Sparse_Layer_Buffer.h"
#include "panels/KnobMaster.h"
#include "presets/Content_Installer.h"
#include "presets/Preset_Files.h"
#include "presets/Preset_Lists.h"
#include "processor/Kavo_Plugin_Template.h"
#include "shared_constants/Shared_Constants.h"

#include <cmath>

namespace
{
// A bound in pixels: the design value times the scale, truncated.
int T(double designValue, double scale)
{
    // The cast truncates toward zero: T(86.5, 1.5) is 129.75, so 129, and T(828, 1.5) is 1242.
    return static_cast<int>(designValue * scale);
}

// A transparent button that still takes clicks, because alpha does not change hit testing in JUCE.
// A click on it never grabs keyboard focus, so key presses keep arriving through the key listener
// this component adds to itself.
std::unique_ptr<juce::TextButton> makeClickArea(juce::Button::Listener* listener)
{
    auto b = std::make_unique<juce::TextButton>();
    b->setButtonText({});
    b->setAlpha(0.0f);
    b->setWantsKeyboardFocus(false);
    b->setMouseClickGrabsKeyboardFocus(false);
    b->addListener(listener);
    return b;
}

// The label ignores mouse clicks, so they reach whatever lies under it. It is buffered to an image
// because only text, font or bounds changes redraw it.
std::unique_ptr<juce::Label> makeNameLabel(juce::Colour colour, juce::LookAndFeel& lookAndFeel)
{
    auto l = std::make_unique<juce::Label>();
    l->setJustificationType(juce::Justification::centred);
    l->setEditable(false, false, false);
    l->setColour(juce::Label::textColourId, colour);
    l->setLookAndFeel(&lookAndFeel);
    l->setText("A:Fact Default", juce::dontSendNotification);
    l->setBufferedToImage(true);
    l->setInterceptsMouseClicks(false, false);
    return l;
}

// Null-safe, so members that may be absent can be tested in one expression.
bool isOver(const juce::Component* c)
{
    return c != nullptr && c->isMouseOver();
}
} // namespace

BrowserComponent::BrowserComponent(Kavo_Plugin_Template& p) : processor(p), stateTree(p.valueTreeState.state)
{
    // Paints no pixel of its own: the layers in it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    listLookAndFeel.setSlimScrollbar(0.2f);

    knobMaster = std::make_unique<KnobMaster>(processor);
    // This component listens to eight KnobMaster buttons and to every options button.
    for (auto* b : {knobMaster->undoButton.get(), knobMaster->redoButton.get(), knobMaster->previousButton.get(),
                    knobMaster->nextButton.get(), knobMaster->slotAButton.get(), knobMaster->slotBButton.get(),
                    knobMaster->copyButton.get(), knobMaster->savePanelButton.get()})
        b->addListener(this);
    for (auto& b : knobMaster->optionsButtons)
        b->addListener(this);

    presetNameLabel = makeNameLabel(corvane::Colour_Cream_A, nameLabelLookAndFeel);
    presetNameShadowLabel = makeNameLabel(corvane::Colour_Cream_B, nameLabelLookAndFeel);

    // A user list selects folder row 1 and gets folderKind 1; a factory list gets 0 for both. Each
    // list starts fully transparent and is filled at once.
    auto makeList = [this](bool userKind)
    {
        auto list = std::make_unique<PatchBrowser>(processor, userKind);
        list->folderList->selectRow(userKind ? 1 : 0);
        list->folderKind = userKind ? 1 : 0;
        list->searchEditor->setLookAndFeel(&searchLookAndFeel);
        list->patchList->setLookAndFeel(&listLookAndFeel);
        list->setAlpha(0.0f);
        list->refreshAllLists();
        return list;
    };
    factoryListA = makeList(false);
    userListA = makeList(true);
    factoryListB = makeList(false);
    userListB = makeList(true);
    // Each list gets a Load_Transaction that sits between its model and the list as the model's
    // listener. This lets a preset load that a selection triggers be wrapped in an undo
    // transaction. The destructor puts the list itself back as listener.
    for (size_t i = 0; i < 4; ++i)
    {
        auto& list = *lists()[i];
        loadTransactions[i] = std::make_unique<Load_Transaction>(*this, list);
        list.patchModel->listener = loadTransactions[i].get();
    }

    browseButton = makeClickArea(this);
    factoryTabButton = makeClickArea(this);
    userTabButton = makeClickArea(this);

    optionsMenu = std::make_unique<corvane::Menu_Section>(processor);
    optionsMenu->setAlwaysOnTop(true);
    savePanel = std::make_unique<SaveSection>(processor);
    savePanel->listener = this;
    savePanel->setAlwaysOnTop(true);
    deletePanel = std::make_unique<DeleteSection>(processor);
    deletePanel->listeners.add(this);
    // Only the two user lists get the delete panel; the factory lists have none.
    for (auto* list : {userListA.get(), userListB.get()})
        list->patchModel->deleteSection = deletePanel.get();
    deletePanel->setAlwaysOnTop(true);

    paneSaveButton = makeClickArea(this);
    paneDeleteButton = makeClickArea(this);
    exportButton = makeClickArea(this);
    loadFileButton = makeClickArea(this);

    lockToggle = std::make_unique<On_Off_Push_Image_Button>(1);
    lockToggle->setAlpha(0.0f);
    lockToggle->button->addListener(this);
    lockPanel = std::make_unique<Browser_Lock>(processor);
    restoreFactoryButton = makeClickArea(this);

    // The shadow label is added before the name label, so the name paints over its shadow. The
    // lists and panels are added hidden and appear only when shown.
    addAndMakeVisible(*knobMaster);
    addAndMakeVisible(*presetNameShadowLabel);
    addAndMakeVisible(*presetNameLabel);
    for (auto* list : lists())
        addChildComponent(*list);
    addAndMakeVisible(*browseButton);
    addChildComponent(*savePanel);
    addChildComponent(*deletePanel);
    addChildComponent(*optionsMenu);

    // With loading off, the row selections that readStateFromTree makes cannot load a preset.
    // Loading on select is turned on elsewhere.
    for (auto* list : lists())
        list->loadOnSelect = false;

    // The state is read before the tree listener is attached, so this first read raises no tree
    // callbacks here.
    readStateFromTree();
    stateTree.addListener(this);

    abMember = corvane::abPlateMember(state.abState);
    showAbImage(abMember);
    showUndoRedoImage(undoRedoMember);

    savePanel->shown = false;
    deletePanel->shown = false;
    optionsMenu->open = false;

    for (juce::Component* panel :
         {static_cast<juce::Component*>(savePanel.get()), static_cast<juce::Component*>(deletePanel.get()),
          static_cast<juce::Component*>(optionsMenu.get())})
        panel->addComponentListener(this);

    // With true, mouse events from every child reach this component too. That is why the mouse
    // handlers ask isOver for each button rather than trusting the event's source.
    addMouseListener(this, true);
    addKeyListener(this);
    // paintedOnce stays false until the first paintOverChildren. Until then layoutContent never
    // raises the resize overlay.
    paintedOnce = false;
}

BrowserComponent::~BrowserComponent()
{
    // Drops any queued service message, so handleAsyncUpdate cannot run on a half-destroyed
    // component.
    cancelPendingUpdate();
    for (juce::Component* panel :
         {static_cast<juce::Component*>(savePanel.get()), static_cast<juce::Component*>(deletePanel.get()),
          static_cast<juce::Component*>(optionsMenu.get())})
        panel->removeComponentListener(this);
    // The models are pointed back at their lists before the Load_Transaction objects are destroyed
    // with the members. Otherwise a later selection would call a freed listener.
    for (size_t i = 0; i < 4; ++i)
        lists()[i]->patchModel->listener = lists()[i];
    stateTree.removeListener(this);
    removeKeyListener(this);
    removeMouseListener(this);
    listAnimator.cancelAllAnimations(false);

    // The look-and-feels are members: nothing may still point at them when they go.
    presetNameLabel->setLookAndFeel(nullptr);
    presetNameShadowLabel->setLookAndFeel(nullptr);
    for (auto* list : lists())
    {
        list->searchEditor->setLookAndFeel(nullptr);
        list->patchList->setLookAndFeel(nullptr);
    }
    // Both panels are cut off from this component before they are released below.
    deletePanel->listeners.removeAllInstancesOf(this);
    savePanel->listener = nullptr;

    // Releasing the children here, in the body, ends every one of them before any member
    // look-and-feel is destroyed, whatever order the members are declared in.
    lockPanel.reset();
    lockToggle.reset();
    deletePanel.reset();
    savePanel.reset();
    optionsMenu.reset();
    userListB.reset();
    factoryListB.reset();
    userListA.reset();
    factoryListA.reset();
    knobMaster.reset();
}

corvane::Section_Panels& BrowserComponent::panels()
{
    return *knobMaster;
}
corvane::Options_Menu& BrowserComponent::menu()
{
    return *optionsMenu;
}

bool BrowserComponent::takeLockPanelChanged()
{
    // A one-shot read: it returns the lock panel's changed flag and clears it, so each change is
    // reported once.
    return std::exchange(lockPanel->changed, false);
}

void BrowserComponent::applyAnimationOption()
{
    savePanel->applyAnimationOption();
    deletePanel->applyAnimationOption();
}

void BrowserComponent::applyOptionsToSections()
{
    knobMaster->layoutFlavorPopup();
    applyAnimationOption();
}

// The second argument is unused. Only the options menu and the lists follow the layout mode.
void BrowserComponent::setLayoutMode(int mode, int)
{
    layoutMode = mode;
    optionsMenu->setLayoutMode(mode);
    for (auto* list : lists())
        list->setLayoutMode(mode);
}

// Layout -------------------------------------------------------------------------------------------------------------

void BrowserComponent::layoutContent()
{
    const double s = processor.uiScale;
    // The overlay answers a resize the user makes. The editor's own size settling right after it opens is not one:
    // it would hide the whole editor behind "Resize" for the first 700 ms of every opening.
    if (paintedOnce && processor.scaleSettled)
        processor.browserListsShown = true;

    knobMaster->setBounds(getLocalBounds());
    knobMaster->layoutSections();

    // The transform is cleared first, so bounds are set in design units: 1456 x 832 at y 110. The
    // scale transform applied near the end then maps them. At s = 1.5 a list covers 2184 x 1248
    // from y 165.
    for (auto* list : lists())
    {
        list->setTransform({});
        list->setBounds(0, 110, 1456, 832);
        list->layoutChildren();
    }

    // The toggle is half the picture's pixel size times the scale, plus one, then truncated.
    // Example: a 57-pixel-wide picture at s = 1.5 gives 57 x 0.5 x 1.5 + 1 = 43.75, so 43. 57 x 66
    // is used while the picture is not valid.
    const auto& toggleImage = browserImageSet[5];
    const int toggleW = toggleImage.isValid() ? toggleImage.getWidth() : 57;
    const int toggleH = toggleImage.isValid() ? toggleImage.getHeight() : 66;
    lockToggle->setBounds(T(828, s), T(333, s), static_cast<int>(toggleW * 0.5 * s + 1.0),
                          static_cast<int>(toggleH * 0.5 * s + 1.0));
    lockPanel->setBounds(T(870, s), T(153, s), T(150, s), T(350, s));
    restoreFactoryButton->setBounds(T(878, s), T(471, s), T(140, s), T(20, s));

    const auto labelFont =
        corvane::Font_Baloo2_Bold.getFont().withHeight(static_cast<float>(14.2 * s)).withExtraKerningFactor(0.02f);
    for (auto* label : {presetNameLabel.get(), presetNameShadowLabel.get()})
    {
        label->setFont(labelFont);
        label->setTransform(juce::AffineTransform::translation(0.0f, 0.6f));
    }
    // The shadow sits 2 design pixels right of the name and 2.5 lower. Example: at s = 1.5 the
    // name starts at 632.5 x 1.5 + 0.3 = 949.05, so 949, and the shadow at 952.
    presetNameLabel->setBounds(static_cast<int>(632.5 * s + 0.3), T(84, s), T(187, s), T(20, s));
    presetNameShadowLabel->setBounds(static_cast<int>(634.5 * s + 0.3), T(86.5, s), T(187, s), T(20, s));
    browseButton->setBounds(T(632, s), T(77, s), T(184, s), T(32, s));

    // Each panel covers the whole component and draws its own placement inside it.
    for (juce::Component* panel :
         {static_cast<juce::Component*>(savePanel.get()), static_cast<juce::Component*>(deletePanel.get()),
          static_cast<juce::Component*>(optionsMenu.get())})
        panel->setBounds(getLocalBounds());

    factoryTabButton->setBounds(T(601, s), T(114, s), T(110, s), T(25, s));
    userTabButton->setBounds(T(736, s), T(114, s), T(110, s), T(25, s));
    paneSaveButton->setBounds(T(583, s), T(526, s), T(68, s), T(24, s));
    paneDeleteButton->setBounds(T(654, s), T(526, s), T(68, s), T(24, s));
    loadFileButton->setBounds(T(725, s), T(526, s), T(68, s), T(24, s));
    exportButton->setBounds(T(797, s), T(526, s), T(68, s), T(24, s));

    for (auto* list : lists())
        list->setTransform(juce::AffineTransform::scale(static_cast<float>(s)));

    // Panels that are open while the scale changes reload their pictures or re-lay their menu at
    // the new size.
    if (processor.browserListsShown)
    {
        if (savePanel->isVisible())
            savePanel->loadImages();
        if (deletePanel->isVisible())
            deletePanel->loadImages();
        if (optionsMenu->isVisible())
            optionsMenu->layoutMenu();
    }
}

// Paint and the service it asks for ----------------------------------------------------------------------------------

void BrowserComponent::paint(juce::Graphics&)
{
    // Drawing nothing: the component's paint is the heartbeat of the browser's service. The service may load presets
    // and write files, which a paint must not do, so it runs right after: at the next frame, or by a message where no
    // frame is known to come.
    if (serviceRidesFrames())
        serviceDue = true;
    else
        triggerAsyncUpdate();
}

// Frames are trusted only with a native peer and a frame() call within the last 100 ms. Otherwise
// paint falls back to an async message.
bool BrowserComponent::serviceRidesFrames() const
{
    return getPeer() != nullptr && juce::Time::getMillisecondCounterHiRes() - lastFrameMs < 100.0;
}

// The time is recorded before the service runs, so a paint during the service still sees the
// frames as running.
void BrowserComponent::frame()
{
    lastFrameMs = juce::Time::getMillisecondCounterHiRes();
    if (serviceDue)
        serviceNow();
}

// When a paint has marked the service due, the queued message is cancelled and the service runs
// now, once. Otherwise any pending message is handled at once, and nothing happens if none is
// pending.
void BrowserComponent::serviceNow()
{
    if (serviceDue)
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        handleUpdateNowIfNeeded();
    }
}

void BrowserComponent::handleAsyncUpdate()
{
    // The flag is cleared first, so a paint caused by the service schedules a new run rather than
    // being lost.
    serviceDue = false;
    // After the host restores a state, the processor's tree may be another object. The listener is
    // moved to it, the state is read again and the label is marked for an update.
    if (processor.stateRestored.exchange(false))
    {
        stateTree.removeListener(this);
        stateTree = processor.valueTreeState.state;
        stateTree.addListener(this);
        readStateFromTree();
        labelDirty = true;
    }

    // While the flavor selector is open, the label, the browser sync and the undo/redo images are
    // not updated. labelDirty stays set for a later service.
    if (!processor.flavorSelectorOpen)
    {
        if (labelDirty)
            updatePatchNameLabel();
        syncBrowserState();
        updateUndoRedoButtons();
    }

    // Closing notices are one-shot and are cleared on every service.
    savePanel->closedFlag = false;
    optionsMenu->closedNotice = false;
    // A closed delete panel forgets its file, so that nothing can delete it later without a new choice.
    if (std::exchange(deletePanel->closedFlag, false))
        deletePanel->setFileToDelete({});
    lowerPanelOpenWhenAllClosed();

    // When any list reports it was hidden and none is visible now, selecting stops loading, the
    // pane's controls are removed and browserParameterChange falls. The wasHidden flags are
    // cleared in either case.
    bool visibilityChanged = false;
    for (auto* list : lists())
        visibilityChanged |= list->wasHidden;
    if (visibilityChanged)
    {
        if (!anyListVisible())
        {
            for (auto* list : lists())
                list->loadOnSelect = false;
            hidePaneChildren();
            processor.browserParameterChange = false;
        }
        for (auto* list : lists())
            list->wasHidden = false;
    }
}

void BrowserComponent::componentVisibilityChanged(juce::Component&)
{
    lowerPanelOpenWhenAllClosed();
}

void BrowserComponent::lowerPanelOpenWhenAllClosed()
{
    // The meters stand still while panelOpen is set, so it must fall as soon as the last panel has gone, however it
    // went (its own close button, Escape, the toggle or a fade that ended).
    if (processor.panelOpen && !savePanel->isVisible() && !deletePanel->isVisible() && !optionsMenu->isVisible())
        processor.panelOpen = false;
}

// Removes the pane's tabs, buttons, lock toggle, lock panel and restore button from the component.
// They stay owned by their members.
void BrowserComponent::hidePaneChildren()
{
    for (juce::Component* c :
         {static_cast<juce::Component*>(factoryTabButton.get()), static_cast<juce::Component*>(userTabButton.get()),
          static_cast<juce::Component*>(paneSaveButton.get()), static_cast<juce::Component*>(paneDeleteButton.get()),
          static_cast<juce::Component*>(loadFileButton.get()), static_cast<juce::Component*>(exportButton.get()),
          static_cast<juce::Component*>(lockToggle.get())})
        removeChildComponent(c);
    lockPanel->removeButtons();
    removeChildComponent(lockPanel.get());
    removeChildComponent(restoreFactoryButton.get());
}

void BrowserComponent::paintOverChildren(juce::Graphics& g)
{
    // Each call with browserListsShown restarts the 700 ms timer. So the overlay lasts 700 ms
    // after the last resize.
    paintedOnce = true;
    const double s = processor.uiScale;

    if (processor.browserListsShown)
        startTimer(700);

    // While the timer runs, the whole component is painted opaque with the resize text, and
    // repaint keeps the overlay drawn. After timerCallback stops the timer, the next paint draws
    // nothing here.
    if (isTimerRunning())
    {
        g.fillAll(juce::Colour(0xFF0B1214));
        g.setColour(juce::Colours::white);
        g.setFont(corvane::Font_Baloo2_SemiBold.getFont().withHeight(static_cast<float>(19.0 * s)));
        g.drawText(corvane::resizeOverlayText(processor.uiScale, processor.defaultUiScale), getLocalBounds(),
                   juce::Justification::centred, true);
        processor.browserListsShown = false;
        repaint();
    }

    // Shows the browser state fields in red and keeps asking for a repaint of that area while the
    // option is set.
    if (processor.showDebugOverlay)
    {
        const double d = s;
        g.setColour(juce::Colour(0xB2000000));
        g.fillRect(T(210, d), T(310, d), T(300, d), T(400, d));
        g.setFont(static_cast<float>(15.0 * d));
        g.setColour(juce::Colour(0xFFFF0000));
        const auto line = [&](const juce::String& text, double y, double width)
        { g.drawText(text, T(240, d), T(y, d), T(width, d), T(30, d), juce::Justification::centredLeft, true); };
        line("AB : " + juce::String(state.abState), 320, 300);
        line("Factory or User A : " + juce::String(static_cast<int>(state.showsUserA)), 340, 300);
        line("Factory or User B : " + juce::String(static_cast<int>(state.showsUserB)), 360, 300);
        line("Text Factory A : " + state.factoryNameA, 390, 400);
        line("Text User A     : " + state.userNameA, 410, 400);
        line("Text Factory B : " + state.factoryNameB, 430, 400);
        line("Text User B     : " + state.userNameB, 450, 400);
        line("Patch Factory A : " + juce::String(state.factoryRowA), 480, 300);
        line("Patch User A     : " + juce::String(state.userRowA), 500, 300);
        line("Patch Factory B : " + juce::String(state.factoryRowB), 520, 300);
        line("Patch User B     : " + juce::String(state.userRowB), 540, 300);
        repaint(T(210, d), T(310, d), T(350, d), T(400, d));
    }
}

void BrowserComponent::timerCallback()
{
    stopTimer();
}

// Keys and mouse -----------------------------------------------------------------------------------------------------

bool BrowserComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Escape closes one thing per press: the options menu first, then the delete panel, then every
    // visible list. It returns false when none of them is open, so the key passes on.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || !isVisible())
        return false;

    if (optionsMenu->isVisible())
    {
        closeOptionsMenu();
        return true;
    }
    if (deletePanel->isVisible())
    {
        deletePanel->shown = false;
        deletePanel->animateShowState();
        // The set flag makes the next service clear the panel's file choice.
        deletePanel->closedFlag = true;
        return true;
    }
    if (anyListVisible())
    {
        for (auto* list : lists())
            list->setVisible(false);
        return true;
    }
    return false;
}

// Hovering a button prepares what its click will show. The save panel and lists get buffered, the
// menu gets laid out and its image buffering is enabled only the first time, and panel pictures
// are loaded before they are needed.
void BrowserComponent::mouseEnter(const juce::MouseEvent&)
{
    if (isOver(knobMaster->savePanelButton.get()))
        savePanel->bufferToImage();
    if (isOver(browseButton.get()))
        for (auto* list : lists())
            list->bufferToImage();
    for (auto& b : knobMaster->optionsButtons)
        if (isOver(b.get()))
        {
            optionsMenu->layoutMenu();
            if (!std::exchange(menuImagesBuffered, true))
                optionsMenu->enableImageBuffering();
        }
    if (isOver(knobMaster->savePanelButton.get()) || isOver(paneSaveButton.get()))
        savePanel->loadImages();
    if (isOver(paneDeleteButton.get()))
        deletePanel->loadImages();
    // Hovering the A or B slot button hides any visible list.
    if (isOver(knobMaster->slotAButton.get()) || isOver(knobMaster->slotBButton.get()))
        for (auto* list : lists())
            if (list->isVisible())
                list->setVisible(false);
}

void BrowserComponent::mouseExit(const juce::MouseEvent&)
{
    // imageSet members 8 and 9 count as undo pressed, and 10 and 11 as redo pressed. When the
    // pointer has left that button, the image is repainted.
    const bool undoPressedShown = undoRedoMember == 8 || undoRedoMember == 9;
    const bool redoPressedShown = undoRedoMember == 10 || undoRedoMember == 11;
    if ((!isOver(knobMaster->undoButton.get()) && undoPressedShown) ||
        (!isOver(knobMaster->redoButton.get()) && redoPressedShown))
        knobMaster->undoRedoImage->repaint();

    // Members 18 and 19 count as A pressed, and 21 and 22 as B pressed. Leaving the button puts
    // back the plate that abState gives.
    const bool aPressedShown = abMember == 18 || abMember == 19;
    const bool bPressedShown = abMember == 21 || abMember == 22;
    if ((!isOver(knobMaster->slotAButton.get()) && aPressedShown) ||
        (!isOver(knobMaster->slotBButton.get()) && bPressedShown))
        showAbImage(corvane::abPlateMember(state.abState));
}

void BrowserComponent::mouseDown(const juce::MouseEvent&)
{
    auto& um = processor.undoManager;
    // Example: with abState 0, pressing A shows member 19 and pressing B shows 21. With any other
    // state they show 18 and 22.
    if (knobMaster->slotAButton->isMouseButtonDown())
        showAbImage(state.abState == 0 ? 19 : 18);
    if (knobMaster->slotBButton->isMouseButtonDown())
        showAbImage(state.abState == 0 ? 21 : 22);
    if (isOver(knobMaster->undoButton.get()) && um.canUndo())
        showUndoRedoImage(corvane::undoRedoPressedMember(true, true, um.canRedo()));
    if (isOver(knobMaster->redoButton.get()) && um.canRedo())
        showUndoRedoImage(corvane::undoRedoPressedMember(false, um.canUndo(), true));
    // Pressing browse, previous or next asks the processor to reload its panels.
    if (isOver(browseButton.get()) || isOver(knobMaster->previousButton.get()) || isOver(knobMaster->nextButton.get()))
        processor.panelReloadRequest = true;
}

void BrowserComponent::mouseUp(const juce::MouseEvent&)
{
    // Releasing over a navigation, A/B or undo/redo button clears browserParameterChange.
    for (auto* b : {knobMaster->previousButton.get(), knobMaster->nextButton.get(), knobMaster->slotAButton.get(),
                    knobMaster->slotBButton.get(), knobMaster->undoButton.get(), knobMaster->redoButton.get()})
        if (isOver(b))
            processor.browserParameterChange = false;
}

void BrowserComponent::showAbImage(int member)
{
    abMember = member;
    knobMaster->abImage->setImage(imageSet[member], juce::RectanglePlacement::stretchToFit);
}

void BrowserComponent::showUndoRedoImage(int member)
{
    undoRedoMember = member;
    knobMaster->undoRedoImage->setImage(imageSet[member], juce::RectanglePlacement::stretchToFit);
}

void BrowserComponent::repaintLabelsAndPlate()
{
    presetNameLabel->repaint();
    knobMaster->undoRedoImage->repaint();
}

bool BrowserComponent::anyListVisible() const
{
    for (auto* list : lists())
        if (list->isVisible())
            return true;
    return false;
}

// Returns a reference, so callers can write the row. Indexes 0 to 2 are factory A, user A and
// factory B; any other index, negative ones included, maps to user B.
int& BrowserComponent::rowOf(int listIndex)
{
    switch (listIndex)
    {
    case 0:
        return state.factoryRowA;
    case 1:
        return state.userRowA;
    case 2:
        return state.factoryRowB;
    default:
        return state.userRowB;
    }
}

// A linear search that returns the first match, or -1 when the text is absent or the array is
// empty.
int BrowserComponent::indexOfString(const juce::StringArray& array, const juce::String& text)
{
    for (int i = 0; i < array.size(); ++i)
        if (array[i] == text)
            return i;
    return -1;
}

// Suspends loading for the selection and then restores the list's earlier setting, not true. A row
// outside the model's range clears the selection. The call scrolls to the row and deselects the
// others.
void BrowserComponent::selectWithoutLoading(PatchBrowser& list, int row)
{
    const bool load = std::exchange(list.loadOnSelect, false);
    if (row >= 0 && row < list.patchModel->getNumRows())
        list.patchList->selectRow(row, false, true);
    else
        list.patchList->deselectAllRows();
    list.loadOnSelect = load;
}

// Compares display names built from the model's paths and returns the first row that matches. An
// empty name gives -1 without a search.
int BrowserComponent::rowNamed(const PatchBrowser& list, const juce::String& name)
{
    if (name.isEmpty())
        return -1;
    const auto& paths = list.patchModel->paths;
    for (int i = 0; i < paths.size(); ++i)
        if (corvane::presetDisplayName(paths[i]) == name)
            return i;
    return -1;
}

void BrowserComponent::flushParametersToTree()
{
    // The copy is thrown away. The call is made for its side effect: the current parameter values
    // are written into the state tree.
    processor.valueTreeState.copyState();
}

void BrowserComponent::Load_Transaction::fileListSelectionChanged(corvane::FileListBoxModel* model)
{
    // A load happens only when the list loads on select, no action transaction is open and a row
    // is selected. The tree is flushed before and after the list loads, and a new undo transaction
    // starts first, so the preset change forms one undo step of its own.
    const bool loads = list.loadOnSelect && !owner.actionTransactionOpen && list.patchList->getNumSelectedRows() > 0;
    if (loads)
    {
        owner.flushParametersToTree();
        owner.processor.undoManager.beginNewTransaction("AAA");
    }
    list.fileListSelectionChanged(model);
    if (loads)
        owner.flushParametersToTree();
}
