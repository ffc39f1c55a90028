// The save and delete panels over a test window, opened as the main content opens them: layout, the name field,
// saving and deleting with their listeners, the ways to close, failures that keep the panel open, and the fades.
#include "Pane_Test_Fixture.h"

#include "browser/DeleteSection.h"
#include "browser/SaveSection.h"
#include "support/Picture_Checks.h"

#include <vector>

namespace corvane_test
{
namespace
{
// Records each path it is told of, in order, so a check can count the calls and compare the paths.
struct Recording_Listener : SaveSection::Listener, DeleteSection::Listener
{
    void presetSaved(const juce::String& path) override { saved.push_back(path); }
    void presetDeleted(const juce::String& path) override { deleted.push_back(path); }
    std::vector<juce::String> saved, deleted;
};

// Maps the child's whole area into the parent's coordinates through any components in between, so
// clicks and picture areas can be given in window pixels.
juce::Rectangle<int> boundsIn(const juce::Component& parent, const juce::Component& child)
{
    return parent.getLocalArea(&child, child.getLocalBounds());
}

// Keeps one save panel per test. The first openPanel makes it and the window; later calls reopen
// the same panel, which the close-and-reopen checks rely on.
class Save_Panel_Fixture : public Pane_Fixture
{
  protected:
    void TearDown() override
    {
        panel.reset();
        Pane_Fixture::TearDown();
    }

    // What the main content does on the save button: panelOpen, images, timer, visible, offered name, shown, fade.
    SaveSection& openPanel(const juce::String& currentName = "Default")
    {
        if (panel == nullptr)
        {
            panel = std::make_unique<SaveSection>(*processor);
            panel->listener = &listener;
            auto& w = openWindow();
            panel->setBounds(w.window().getLocalBounds());
            w.window().addChildComponent(*panel);
        }
        // panelOpen is set before showing, and waitClosed expects it cleared again once the panel
        // hides.
        processor->panelOpen = true;
        panel->loadImages();
        panel->startTimer(30);
        panel->setVisible(true);
        panel->setInitialPatchName(currentName);
        panel->prepareToShow();
        panel->shown = true;
        panel->animateShowState();
        // Only 20 ms are pumped, so the fade-in is still running on return. Checks that need it
        // finished wait on the animator or the alpha.
        pump(20);
        return *panel;
    }

    // The panel counts as closed only when it is both hidden and panelOpen is cleared, which can
    // come after the fade-out.
    bool waitClosed()
    {
        return waitFor([this] { return !panel->isVisible() && !processor->panelOpen; });
    }

    juce::Point<int> centreOf(const juce::Component& c) const { return boundsIn(window->window(), c).getCentre(); }

    std::unique_ptr<SaveSection> panel;
    Recording_Listener listener;
};

TEST_F(Save_Panel_Fixture, PanelAndFieldSitWhereTheDesignPutsThemAtEachScale)
{
    struct Case
    {
        float scale;
        int width, height;
        juce::Rectangle<int> image, field, close, save;
    };
    // The 2.0 row is not exactly twice the 1.0 row (image y 261 becomes 523, close width 145
    // becomes 291), so each scale's bounds are listed instead of derived.
    const Case cases[] = {
        {1.0f, 1456, 832, {519, 261, 420, 133}, {606, 305, 250, 24}, {560, 348, 145, 45}, {754, 348, 145, 45}},
        {2.0f, 2912, 1664, {1038, 523, 840, 266}, {1212, 611, 500, 48}, {1120, 697, 291, 91}, {1508, 697, 291, 91}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // The scale is set on the processor before the panel is made and laid out.
        processor->uiScale = c.scale;
        SaveSection p(*processor);
        p.setSize(c.width, c.height);
        p.loadImages();
        EXPECT_EQ(p.panelImage->getBounds(), c.image);
        EXPECT_EQ(p.nameEditor->getBounds(), c.field);
        EXPECT_EQ(p.closeButton->getBounds(), c.close);
        EXPECT_EQ(p.saveButton->getBounds(), c.save);
        // The background label covers the whole panel at every scale.
        EXPECT_EQ(p.backgroundLabel->getBounds(), juce::Rectangle<int>(0, 0, c.width, c.height));
    }
}

TEST_F(Save_Panel_Fixture, FirstOpeningMakesThePresetFoldersAndLaterOnesDoNotFail)
{
    // The folders made by SetUp are removed, so the opening itself must create them.
    corvane::getPresetRootFolder().deleteRecursively();
    auto& p = openPanel();
    const auto preset = corvane::getPresetRootFolder().getChildFile("Preset");
    EXPECT_TRUE(preset.getChildFile(corvane::Factory_Preset_Folder).isDirectory());
    EXPECT_TRUE(preset.getChildFile("UserPreset").isDirectory());
    EXPECT_GE(p.folderList->getNumSelectedRows(), 1);

    // Closing and reopening the same panel checks that creating folders that now exist does not
    // stop the second opening.
    p.shown = false;
    p.animateShowState();
    ASSERT_TRUE(waitClosed());
    openPanel();
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(processor->panelOpen);
}

TEST_F(Save_Panel_Fixture, TypingANameAndReturnSavesTellsTheListenerAndCloses)
{
    // "*Warm" is offered; the field is expected to show "Warm" without the star.
    auto& p = openPanel("*Warm");
    // The timer serves the focus request of the opening.
    EXPECT_TRUE(waitFor([&] { return !p.focusRequest; }));
    // The offered name survives the opening, so Return alone would save it again.
    EXPECT_EQ(p.nameEditor->getText(), "Warm");
    // End puts the caret after "Warm", so the typed text is appended.
    typeKey(*p.nameEditor, juce::KeyPress(juce::KeyPress::endKey));
    // The slash is expected to come out as a dash in the file name, "Warm Vox-2".
    typeText(*p.nameEditor, " Vox/2");
    // Trim is set after typing but before Return, so the saved file must hold 0.35.
    parameter(*processor, "Trim").setValueNotifyingHost(0.35f);
    typeKey(*p.nameEditor, juce::KeyPress(juce::KeyPress::returnKey));

    const auto file = userFolder.getChildFile("Warm Vox-2.Corvane_Preset");
    ASSERT_TRUE(file.existsAsFile());
    ASSERT_EQ(listener.saved.size(), 1u);
    EXPECT_EQ(listener.saved[0], file.getFullPathName());
    EXPECT_TRUE(p.saveRequested);
    EXPECT_TRUE(p.closedFlag);
    EXPECT_FALSE(p.shown);
    EXPECT_TRUE(p.nameEditor->isEmpty());
    EXPECT_TRUE(waitClosed());

    // What was written is what is loaded back.
    parameter(*processor, "Trim").setValueNotifyingHost(0.9f);
    corvane::Preset_Info info;
    // Trim was moved to 0.9 just before, so 0.35 after loading can only come from the file.
    ASSERT_TRUE(corvane::loadPresetFile(*processor, file, false, info));
    EXPECT_NEAR(trim(), 0.35f, 1e-4f);
}

TEST_F(Save_Panel_Fixture, SaveButtonSavesWithTheMouse)
{
    auto& p = openPanel("Bass");
    // The click waits for the fade-in to end, so it reaches a fully shown panel.
    ASSERT_TRUE(waitFor([&] { return p.backgroundLabel->getAlpha() >= 1.0f; }));
    window->click(centreOf(*p.saveButton));
    EXPECT_TRUE(userFolder.getChildFile("Bass.Corvane_Preset").existsAsFile());
    EXPECT_EQ(listener.saved.size(), 1u);
    EXPECT_TRUE(waitClosed());
}

TEST_F(Save_Panel_Fixture, CloseButtonClickOutsideAndEscapeCloseWithoutSaving)
{
    enum class Way
    {
        closeButton,
        outside,
        escape
    };
    // The same panel and listener serve all three ways, so listener.saved and the user folder must
    // stay empty through every round.
    for (const auto way : {Way::closeButton, Way::outside, Way::escape})
    {
        SCOPED_TRACE(static_cast<int>(way));
        auto& p = openPanel("Keep");
        ASSERT_TRUE(waitFor([&] { return p.backgroundLabel->getAlpha() >= 1.0f && !p.animator.isAnimating(); }));
        // A click on the panel's picture is not a click outside.
        window->click(boundsIn(window->window(), *p.panelImage).getTopLeft() + juce::Point<int>(10, 10));
        EXPECT_TRUE(p.shown);

        // Cleared so each way has to raise it again by itself.
        p.closedFlag = false;
        if (way == Way::closeButton)
            window->click(centreOf(*p.closeButton));
        else if (way == Way::outside)
            window->click({100, 700});
        else
        {
            typeKey(*p.nameEditor, juce::KeyPress(juce::KeyPress::escapeKey));
        }
        EXPECT_FALSE(p.shown);
        EXPECT_TRUE(p.closedFlag);
        EXPECT_TRUE(waitClosed());
        EXPECT_TRUE(listener.saved.empty());
        EXPECT_EQ(userFolder.getNumberOfChildFiles(juce::File::findFiles), 0);
    }
}

TEST_F(Save_Panel_Fixture, AFailedSaveKeepsThePanelOpenShowsWhyAndTellsNobody)
{
    struct Case
    {
        const char* what;
        juce::String name;
    };
    // "Mix" fails because a folder named Mix.Corvane_Preset is made first. ".." leaves no usable
    // file name.
    const Case cases[] = {{"a folder holds the file's name", "Mix"}, {"nothing usable in the name", ".."}};
    ASSERT_TRUE(userFolder.getChildFile("Mix.Corvane_Preset").createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto& p = openPanel(c.name);
        p.closedFlag = false;
        typeKey(*p.nameEditor, juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_FALSE(p.saveRequested) << "the main content would take the attempt for a save";
        EXPECT_TRUE(p.shown);
        EXPECT_FALSE(p.closedFlag);
        EXPECT_TRUE(p.failureLabel->isVisible());
        EXPECT_TRUE(p.failureLabel->getText().isNotEmpty());
        // After the failure, the typed name stays in the field.
        EXPECT_EQ(p.nameEditor->getText(), c.name);
        // 100 ms of messages show the timer does not close the panel later.
        pump(100);
        EXPECT_TRUE(p.isVisible());
        EXPECT_TRUE(processor->panelOpen);
        EXPECT_TRUE(listener.saved.empty());
    }

    // The next opening starts without the old failure.
    panel->shown = false;
    panel->animateShowState();
    ASSERT_TRUE(waitClosed());
    openPanel("Other");
    EXPECT_FALSE(panel->failureLabel->isVisible());
}

TEST_F(Save_Panel_Fixture, AnEmptyNameDoesNothing)
{
    auto& p = openPanel("Default");
    // The offered "Default" leaves the field empty. Return and the save button then have no name,
    // and neither saves nor shows a failure.
    EXPECT_TRUE(p.nameEditor->isEmpty());
    typeKey(*p.nameEditor, juce::KeyPress(juce::KeyPress::returnKey));
    window->click(centreOf(*p.saveButton));
    EXPECT_TRUE(p.shown);
    EXPECT_FALSE(p.failureLabel->isVisible());
    EXPECT_TRUE(listener.saved.empty());
}

TEST_F(Save_Panel_Fixture, FadesRunUnlessTheAnimationOptionIsOn)
{
    auto& p = openPanel("Fade");
    // openPanel pumps only 20 ms, so the fade-in is still running and the background is partly
    // transparent.
    EXPECT_TRUE(p.animator.isAnimating());
    EXPECT_LT(p.backgroundLabel->getAlpha(), 1.0f);
    ASSERT_TRUE(waitFor([&] { return !p.animator.isAnimating(); }));
    EXPECT_EQ(p.backgroundLabel->getAlpha(), 1.0f);
    EXPECT_EQ(p.nameEditor->getAlpha(), 1.0f);

    p.shown = false;
    p.animateShowState();
    // Fading out, the panel still covers the editor until the timer sees the fade end.
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(p.animator.isAnimating());
    EXPECT_TRUE(waitClosed());
    // Once the panel is hidden, its timer has stopped.
    EXPECT_FALSE(p.isTimerRunning());

    // With animeOnOff true and applied to the reused panel, opening and closing skip the fades.
    corvane::animeOnOff = true;
    p.applyAnimationOption();
    openPanel("Instant");
    EXPECT_FALSE(p.animator.isAnimating());
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{p.backgroundLabel.get(), p.panelImage.get(), p.nameEditor.get()})
    {
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(child->getAlpha(), 1.0f);
    }
    p.shown = false;
    p.animateShowState();
    // Hidden, timer stopped and panelOpen cleared straight after animateShowState, with no
    // waiting.
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(p.isTimerRunning());
    EXPECT_FALSE(processor->panelOpen);
}

TEST_F(Save_Panel_Fixture, ThePicturesShowTheDarkenedEditorThePanelAndTheOfferedName)
{
    const auto picture = [this] { return window->window().createComponentSnapshot(window->window().getLocalBounds()); };
    auto& p = openPanel("*Warm Vocal");
    ASSERT_TRUE(waitFor([&] { return !p.animator.isAnimating(); }));
    const auto named = picture();
    const auto panelArea = boundsIn(window->window(), *p.panelImage);
    const auto fieldArea = boundsIn(window->window(), *p.nameEditor);
    // A corner of the editor far from the panel, where only the darkening can differ.
    const juce::Rectangle<int> corner{0, 0, 40, 40};

    p.shown = false;
    p.animateShowState();
    ASSERT_TRUE(waitClosed());
    const auto closed = picture();
    // More than half of the panel's area must differ from the closed window.
    EXPECT_GT(differingPixels(closed, named, panelArea), panelArea.getWidth() * panelArea.getHeight() / 2)
        << "the panel's picture is there";
    EXPECT_GT(differingPixels(closed, named, corner), 0) << "the editor around it is covered";

    // Opened for another name, only the field differs.
    openPanel("*Bass");
    ASSERT_TRUE(waitFor([&] { return !p.animator.isAnimating(); }));
    const auto renamed = picture();
    // More than 20 pixels of the field differ between the two names. The panel above the field's
    // top and the corner stay identical.
    EXPECT_GT(differingPixels(named, renamed, fieldArea), 20);
    EXPECT_EQ(differingPixels(named, renamed, panelArea.withHeight(fieldArea.getY() - panelArea.getY())), 0);
    EXPECT_EQ(differingPixels(named, renamed, corner), 0);
    EXPECT_TRUE(writeSnapshotPng(named, juce::File(CORVANE_SNAPSHOT_DIR), "pane_save.png"));
}

// Reuses one panel per test like the save fixture. Two listeners are registered so each can be
// checked to be told exactly once.
class Delete_Panel_Fixture : public Pane_Fixture
{
  protected:
    void TearDown() override
    {
        panel.reset();
        Pane_Fixture::TearDown();
    }

    DeleteSection& openPanel(const juce::String& path)
    {
        if (panel == nullptr)
        {
            panel = std::make_unique<DeleteSection>(*processor);
            panel->listeners.add(&first);
            panel->listeners.add(&second);
            auto& w = openWindow();
            panel->setBounds(w.window().getLocalBounds());
            w.window().addChildComponent(*panel);
        }
        processor->panelOpen = true;
        panel->loadImages();
        panel->startTimer(30);
        panel->setVisible(true);
        panel->setFileToDelete(path);
        panel->shown = true;
        panel->animateShowState();
        // Unlike the save fixture, this waits for the fade-in to end, so the buttons can be
        // clicked at once.
        waitFor([this] { return !panel->animator.isAnimating(); });
        return *panel;
    }

    bool waitClosed()
    {
        return waitFor([this] { return !panel->isVisible() && !processor->panelOpen; });
    }

    juce::Point<int> centreOf(const juce::Component& c) const { return boundsIn(window->window(), c).getCentre(); }

    std::unique_ptr<DeleteSection> panel;
    Recording_Listener first, second;
};

TEST_F(Delete_Panel_Fixture, ConfirmDeletesTheFileTellsEveryListenerOnceAndCloses)
{
    const auto file = writePreset(userFolder, "Bass", 0.2f);
    auto& p = openPanel(file.getFullPathName());
    pump(50);
    EXPECT_EQ(p.nameLabel->getText(), "Bass");
    // The name label sits at (605, 305) in window pixels, one pixel left of the save panel's field
    // at 606.
    EXPECT_EQ(boundsIn(window->window(), *p.nameLabel), juce::Rectangle<int>(605, 305, 250, 24));

    window->click(centreOf(*p.confirmButton));
    EXPECT_FALSE(file.exists());
    ASSERT_EQ(first.deleted.size(), 1u);
    ASSERT_EQ(second.deleted.size(), 1u);
    EXPECT_EQ(first.deleted[0], file.getFullPathName());
    EXPECT_FALSE(p.shown);
    EXPECT_TRUE(p.closedFlag);
    EXPECT_TRUE(waitClosed());
    // The target does not outlive the panel.
    EXPECT_TRUE(p.fileToDelete.isEmpty());
}

TEST_F(Delete_Panel_Fixture, CancelAndTheDarkBackgroundCloseWithoutDeletingThePictureDoesNothing)
{
    const auto file = writePreset(userFolder, "Keep", 0.2f);
    for (const bool viaCancel : {true, false})
    {
        SCOPED_TRACE(viaCancel ? "cancel" : "background");
        auto& p = openPanel(file.getFullPathName());
        // A click on the panel's picture must not close it.
        window->click(boundsIn(window->window(), *p.panelImage).getTopLeft() + juce::Point<int>(10, 10));
        EXPECT_TRUE(p.shown);
        // (100, 700) lies on the dark background outside the panel's picture.
        window->click(viaCancel ? centreOf(*p.cancelButton) : juce::Point<int>(100, 700));
        EXPECT_FALSE(p.shown);
        EXPECT_TRUE(waitClosed());
        EXPECT_TRUE(file.existsAsFile());
        EXPECT_TRUE(first.deleted.empty());
    }
}

TEST_F(Delete_Panel_Fixture, AFailedDeletionKeepsThePanelOpenShowsWhyAndTellsNobody)
{
    // Written to the factory folder, so its deletion falls outside the user folder and must fail.
    const auto outside = writePreset(factoryFolder, "Factory", 0.2f);
    struct Case
    {
        const char* what;
        juce::String path;
    };
    const Case cases[] = {{"no path", {}},
                          {"a file that is gone", userFolder.getChildFile("Gone.Corvane_Preset").getFullPathName()},
                          {"a preset outside the user folder", outside.getFullPathName()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto& p = openPanel(c.path);
        p.closedFlag = false;
        window->click(centreOf(*p.confirmButton));
        EXPECT_TRUE(p.shown);
        EXPECT_FALSE(p.closedFlag);
        EXPECT_TRUE(p.failureLabel->isVisible());
        pump(100);
        EXPECT_TRUE(p.isVisible());
        EXPECT_TRUE(processor->panelOpen);
        EXPECT_TRUE(first.deleted.empty());
        EXPECT_TRUE(second.deleted.empty());
    }
    // The factory preset survives its failed deletion.
    EXPECT_TRUE(outside.existsAsFile());
}

TEST_F(Delete_Panel_Fixture, LabelShowsTheNameWithoutFolderAndExtension)
{
    // The file is "a.b.Corvane_Preset". Only the last extension is removed, so the label keeps the
    // inner dot.
    const auto dotted = writePreset(userFolder, "a.b", 0.2f);
    auto& p = openPanel(dotted.getFullPathName());
    pump(50);
    EXPECT_EQ(p.nameLabel->getText(), "a.b");
}

TEST_F(Delete_Panel_Fixture, WithTheAnimationOptionConfirmHidesAtOnce)
{
    corvane::animeOnOff = true;
    const auto file = writePreset(userFolder, "Quick", 0.2f);
    auto& p = openPanel(file.getFullPathName());
    // The option is applied to the panel already open before confirm is clicked.
    p.applyAnimationOption();
    window->click(centreOf(*p.confirmButton));
    EXPECT_FALSE(file.exists());
    // Hidden, timer stopped and panelOpen cleared straight after the click, with no waiting.
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(p.isTimerRunning());
    EXPECT_FALSE(processor->panelOpen);
}

TEST_F(Delete_Panel_Fixture, ThePictureNamesThePresetToDelete)
{
    const auto warm = writePreset(userFolder, "Warm Vocal", 0.2f);
    const auto bass = writePreset(userFolder, "Bass", 0.2f);
    auto& p = openPanel(warm.getFullPathName());
    pump(50);
    const auto picture = [this] { return window->window().createComponentSnapshot(window->window().getLocalBounds()); };
    const auto warmPicture = picture();
    const auto nameArea = boundsIn(window->window(), *p.nameLabel);
    const auto panelArea = boundsIn(window->window(), *p.panelImage);

    // Only the target changes, on the open panel. The region above the name label must stay
    // identical.
    p.setFileToDelete(bass.getFullPathName());
    pump(50);
    const auto bassPicture = picture();
    EXPECT_GT(differingPixels(warmPicture, bassPicture, nameArea), 20) << "the name is drawn";
    EXPECT_EQ(differingPixels(warmPicture, bassPicture, panelArea.withHeight(nameArea.getY() - panelArea.getY())), 0)
        << "nothing else changes with it";
    EXPECT_TRUE(writeSnapshotPng(warmPicture, juce::File(CORVANE_SNAPSHOT_DIR), "pane_delete.png"));
}
} // namespace
} // namespace corvane_test
