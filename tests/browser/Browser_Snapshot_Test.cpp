// The browser inside the real editor: the hosted window's main content is the browser with the master panel, the
// panes and the options menu. Writes snapshots of the open browser, the save panel and the lock panel into the build
// tree for people to look at; the checks are on behaviour, and on the key faces under the pane's click areas.
#include "editor/Editor_Test_Helpers.h"

#include "browser/BrowserComponent.h"
#include "browser/Browser_Lock.h"
#include "browser/PatchBrowser.h"
#include "browser/SaveSection.h"
#include "panels/KnobMaster.h"
#include "presets/Content_Installer.h"

#include <gtest/gtest.h>

namespace
{
void writeSnapshot(const juce::Image& image, const char* name)
{
    const juce::File folder(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// Light, warm pixels of an engraved or printed legend (the console's cream), which the plain bar and wells never
// reach.
int legendPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = juce::jmax(0, area.getY()); y < juce::jmin(image.getHeight(), area.getBottom()); ++y)
        for (int x = juce::jmax(0, area.getX()); x < juce::jmin(image.getWidth(), area.getRight()); ++x)
            if (pixels.getPixelColour(x, y).getPerceivedBrightness() > 0.62f)
                ++count;
    return count;
}

// Press and release on a component of the editor, through the editor's peer.
void click(juce::Component& editor, juce::Component& target, juce::int64& time)
{
    const auto p = editor.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
    auto* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);
    juce::Desktop::setMousePosition(editor.localPointToGlobal(p).roundToInt());
    for (const auto mods :
         {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys()})
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 1000);
}
} // namespace

TEST(Browser_In_Editor, the_hosted_editor_shows_the_browser_and_its_panels_and_the_meters_run_again_after_them)
{
    corvane_test::resetOptionsWorld();
    ASSERT_TRUE(corvane::installFactoryPresets());
    corvane_test::Editor_Fixture f;
    auto& editor = f.openOnDesktop();
    ASSERT_TRUE(f.waitForTimer());
    f.paint();

    auto* browser = dynamic_cast<BrowserComponent*>(&editor.mainContent());
    ASSERT_NE(browser, nullptr) << "the editor's main content is the browser";
    auto& b = *browser;
    juce::int64 time = juce::Time::currentTimeMillis();
    const auto settle = [&]
    {
        f.paint();
        b.serviceNow();
        f.paint();
        b.serviceNow();
    };
    settle();
    EXPECT_EQ(b.presetNameLabel->getText(), "Default");

    click(editor, *b.browseButton, time);
    corvane_test::runMessagesUntil([&] { return !b.listAnimator.isAnimating(); });
    settle();
    ASSERT_TRUE(b.factoryListA->isVisible());
    writeSnapshot(f.paint(), "browser_open.png");

    click(editor, *b.lockToggle, time);
    settle();
    EXPECT_TRUE(b.lockPanel->isVisible());
    const auto withLocks = f.paint();
    writeSnapshot(withLocks, "browser_lock_panel.png");
    // The pane's buttons are click areas without a face of their own: the pictures under them must show each key
    // and its legend, or a user sees nothing to press.
    for (auto* area : {b.paneSaveButton.get(), b.paneDeleteButton.get(), b.loadFileButton.get(), b.exportButton.get(),
                       b.restoreFactoryButton.get()})
    {
        ASSERT_TRUE(area->isShowing());
        EXPECT_GE(legendPixels(withLocks, editor.getLocalArea(area, area->getLocalBounds())), 12)
            << "no key legend under the click area at " << area->getBounds().toString();
    }
    click(editor, *b.lockToggle, time);
    settle();

    click(editor, *b.knobMaster->savePanelButton, time);
    corvane_test::runMessagesUntil([&] { return !b.savePanel->animator.isAnimating(); });
    settle();
    ASSERT_TRUE(b.savePanel->isVisible());
    EXPECT_TRUE(f.processor->panelOpen) << "the meters pause under the panel";
    writeSnapshot(f.paint(), "browser_save_panel.png");

    click(editor, *b.knobMaster->savePanelButton, time);
    corvane_test::runMessagesUntil([&] { return !b.savePanel->isVisible(); });
    settle();
    EXPECT_FALSE(b.savePanel->isVisible());
    EXPECT_FALSE(f.processor->panelOpen) << "a stuck flag would freeze the meters";
    f.close();
}
