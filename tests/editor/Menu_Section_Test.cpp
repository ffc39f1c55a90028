// The options menu in its own test window: layout, opening and closing, the option controls, the noise selector
// through its parameter, reset, the diagnostic trigger and the update area, down to a Check Now against an HTTPS
// loopback server.
#include "Menu_Close_Mark.h"
#include "controls/Control_Test_Window.h"
#include "editor/Editor_Test_Helpers.h"
#include "editor/Menu_Section.h"
#include "presets/Content_Installer.h"
#include "support/Tls_Loopback_Server.h"
#include "update/Latest_Version_Checker.h"
#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane_test;

namespace
{
constexpr int Design_Width = 1456, Design_Height = 832;

void writeSnapshot(const juce::Image& image, const char* name)
{
    const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// A processor, a window the size of the design area and the menu in it, opened and closed as its owner does.
class Menu_Window : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetOptionsWorld();
        publishUpdateResult({});
        processor = makeProcessor();
        processor->uiScale = 1.0f;
        window = std::make_unique<Control_Test_Window>(Design_Width, Design_Height);
        menu = std::make_unique<Menu_Section>(*processor);
        menu->setAlwaysOnTop(true);
        window->window().addChildComponent(*menu);
        menu->setBounds(0, 0, Design_Width, Design_Height);
        menu->setLayoutMode(1);
        menu->layoutMenu();
    }

    void TearDown() override
    {
        menu.reset();
        window.reset();
        processor.reset();
        animeOnOff = false;
    }

    void openMenu()
    {
        menu->layoutMenu();
        menu->startTimer(100);
        processor->panelOpen = true;
        menu->setVisible(true);
        menu->grabKeyboardFocus();
        menu->open = true;
        menu->animateShowState();
        settle();
    }

    // Runs the loop until every fade has ended.
    void settle()
    {
        runMessagesUntil([this] { return !menu->animator.isAnimating(); });
        Control_Test_Window::pump(std::chrono::milliseconds(30));
    }

    void click(juce::Component& c) { window->click(window->centreOf(c)); }

    juce::Image snapshot() { return window->window().createComponentSnapshot({0, 0, Design_Width, Design_Height}); }

    std::unique_ptr<Kavo_Plugin_Template> processor;
    std::unique_ptr<Control_Test_Window> window;
    std::unique_ptr<Menu_Section> menu;
};
} // namespace

TEST_F(Menu_Window, LaysOutEveryControlAtItsDesignPlace)
{
    if (!CorvaneImages::embedded)
        GTEST_SKIP() << "no pictures in this build: picture-sized bounds are empty";

    struct Case
    {
        const char* name;
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        {"update switch", menu->updateSwitch.get(), {1115, 194, 115, 22}},
        {"Check Now", menu->checkNowButton.get(), {986, 238, 246, 22}},
        {"download", menu->downloadButton.get(), {986, 337, 246, 22}},
        {"weight knob", menu->weightKnob.get(), {368, 424, 58, 58}},
        {"reset", menu->resetButton.get(), {851, 568, 34, 36}},
        {"about image", menu->backgroundImage.get(), {205, 142, 1044, 505}},
        {"year image", menu->yearImage.get(), {459, 272, 169, 18}},
        {"debug trigger", menu->debugButton.get(), {569, 270, 65, 20}},
        {"version", menu->versionLabel.get(), {1014, 302, 70, 17}},
        {"status", menu->statusLabel.get(), {1117, 302, 110, 17}},
        {"material toggle", menu->materialToggle.get(), {836, 445, 99, 22}},
        {"noise selector", menu->noiseSelector.get(), {315, 582, 252, 21}},
        {"noise button 3", menu->noiseButtons[2].get(), {485, 583, 82, 20}},
        {"guide", menu->guideButton.get(), {811, 194, 130, 22}},
        {"web link", menu->webLink.get(), {740, 238, 138, 22}},
        {"about shield", menu->aboutShield.get(), {685, 170, 570, 210}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.control->getBounds(), c.bounds) << c.name;

    // The meter knob is only a value holder and never gets bounds.
    EXPECT_TRUE(menu->meterKnob->getBounds().isEmpty());
    EXPECT_EQ(menu->layoutOffset, Menu_Section::Mode1_Offset);
    EXPECT_EQ(menu->versionLabel->getText(), "v 1.0.7");
    EXPECT_EQ(menu->statusLabel->getText(), "No Check");

    // At another scale every design coordinate is truncated, not rounded.
    processor->uiScale = 0.7f;
    menu->layoutMenu();
    EXPECT_EQ(menu->checkNowButton->getBounds(), juce::Rectangle<int>(690, 166, 172, 15));
    EXPECT_EQ(menu->weightKnob->getBounds(), juce::Rectangle<int>(258, 297, 40, 40));
}

// The update controls stand on the about panel's plate: just past the right end of each, the open menu still shows
// the plate, not the backdrop that surrounds the about picture.
TEST_F(Menu_Window, TheUpdateControlsStandOnTheAboutPlate)
{
    if (!CorvaneImages::embedded)
        GTEST_SKIP() << "no pictures in this build";

    openMenu();
    const auto picture = snapshot();
    const auto difference = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
               std::abs(a.getBlue() - b.getBlue());
    };
    // The backdrop alone, right of the about picture at the same height.
    const int backdropX = menu->backgroundImage->getRight() + 40;

    const struct
    {
        const char* name;
        juce::Component* control;
    } cases[] = {{"update switch", menu->updateSwitch.get()},
                 {"Check Now", menu->checkNowButton.get()},
                 {"version", menu->versionLabel.get()},
                 {"status", menu->statusLabel.get()}};
    for (const auto& c : cases)
    {
        const auto bounds = c.control->getBounds();
        ASSERT_TRUE(menu->backgroundImage->getBounds().contains(bounds)) << c.name;
        const int y = bounds.getCentreY();
        const auto past = picture.getPixelAt(bounds.getRight() + 8, y);
        const auto backdrop = picture.getPixelAt(backdropX, y);
        EXPECT_GT(difference(past, backdrop), 20)
            << c.name << ": " << past.toDisplayString(false) << " past its right end, backdrop "
            << backdrop.toDisplayString(false);
    }
}

TEST_F(Menu_Window, FadesInClosesOnTheBackdropAndHidesAfterTheFade)
{
    openMenu();
    EXPECT_TRUE(menu->isVisible());
    for (auto* c : std::initializer_list<juce::Component*>{menu->backdrop.get(), menu->checkNowButton.get(),
                                                           menu->noiseSelector.get(), menu->statusLabel.get()})
    {
        EXPECT_TRUE(c->isVisible());
        EXPECT_FLOAT_EQ(c->getAlpha(), 1.0f);
    }
    writeSnapshot(snapshot(), "menu_open.png");

    // A release on a shield or a control keeps the menu open.
    window->click({700, 360});
    window->click(window->centreOf(*menu->step1Toggle));
    EXPECT_TRUE(menu->open);

    // A release on the backdrop closes it; it hides itself at the first timer tick after the fades.
    window->click({60, 60});
    EXPECT_FALSE(menu->open);
    ASSERT_TRUE(runMessagesUntil([this] { return !menu->isVisible(); }));
    EXPECT_FALSE(menu->isTimerRunning());
    EXPECT_TRUE(menu->closedNotice);
    EXPECT_FALSE(processor->panelOpen);

    // With animations off the menu opens and closes at once.
    menu->closedNotice = false;
    animeOnOff = true;
    openMenu();
    EXPECT_FLOAT_EQ(menu->backdrop->getAlpha(), 1.0f);
    EXPECT_TRUE(menu->checkNowButton->isVisible());
    menu->open = false;
    menu->animateShowState();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(menu->closedNotice);
}

// The close mark is drawn in the about picture and has no control of its own: a release on it must reach the backdrop.
// The options around it, and the shields' edges next to it, keep the menu open.
TEST_F(Menu_Window, TheCloseMarkClosesTheMenuAndTheOptionsBesideItDoNot)
{
    openMenu();
    const auto mark =
        juce::Rectangle<float>(Menu_Close_Mark::x, Menu_Close_Mark::y, Menu_Close_Mark::size, Menu_Close_Mark::size);
    const auto centre = mark.getCentre().roundToInt();

    if (CorvaneImages::embedded)
    {
        // The mark is where the picture draws it: its crossing stands out from the bare backdrop (top left, outside
        // the about picture).
        const auto picture = snapshot();
        const auto brightness = [&picture](juce::Point<int> p) { return picture.getPixelAt(p.x, p.y).getBrightness(); };
        EXPECT_GT(brightness(centre), brightness({60, 60}) + 0.3f)
            << "no close mark at " << centre.toString() << ": "
            << picture.getPixelAt(centre.x, centre.y).toDisplayString(false);
    }

    const struct
    {
        const char* name;
        juce::Point<int> at;
    } keepOpen[] = {
        {"options area left of the mark", {(int)mark.getX() - 20, centre.y}},
        {"about panel above the mark", {centre.x, (int)mark.getY() - 10}},
        {"animation toggle", window->centreOf(*menu->animeToggle)},
        {"material toggle", window->centreOf(*menu->materialToggle)},
    };
    for (const auto& c : keepOpen)
    {
        window->click(c.at);
        EXPECT_TRUE(menu->open) << c.name << " closed the menu";
        EXPECT_TRUE(menu->isVisible()) << c.name;
    }

    window->click(centre);
    EXPECT_FALSE(menu->open) << "a click on the close mark at " << centre.toString() << " left the menu open";
    EXPECT_TRUE(runMessagesUntil([this] { return !menu->isVisible(); }));
    EXPECT_FALSE(processor->panelOpen);
}

TEST_F(Menu_Window, TogglesChangeTheirOptionRaiseTheirFlagAndResetRestoresThem)
{
    if (!CorvaneImages::embedded)
        GTEST_SKIP() << "no pictures in this build: the toggles sized from their pictures have no area to click";
    openMenu();
    struct Case
    {
        const char* name;
        On_Off_Push_Image_Button* toggle;
        bool* option;
        bool Menu_Changes::*flag;
    };
    const Case cases[] = {
        {"material", menu->materialToggle.get(), &materialClick, &Menu_Changes::materialChanged},
        {"step 1", menu->step1Toggle.get(), &step1OnOff, &Menu_Changes::step1Changed},
        {"step 2", menu->step2Toggle.get(), &step2OnOff, &Menu_Changes::step2Changed},
        {"update switch", menu->updateSwitch.get(), &updateCheckOnOff, &Menu_Changes::updateSwitchChanged},
        {"animation", menu->animeToggle.get(), &animeOnOff, &Menu_Changes::animeChanged},
    };
    for (const auto& c : cases)
    {
        const auto before = c.toggle->button->currentImage;
        click(*c.toggle);
        EXPECT_TRUE(*c.option) << c.name;
        EXPECT_TRUE(menu->changes().*c.flag) << c.name;
        if (CorvaneImages::embedded)
        {
            EXPECT_FALSE(c.toggle->button->currentImage == before) << c.name << ": the picture follows the option";
        }
    }

    click(*menu->noiseButtons[2]);
    menu->changes() = {};
    click(*menu->resetButton);
    EXPECT_FALSE(materialClick);
    EXPECT_FALSE(animeOnOff);
    EXPECT_FALSE(step1OnOff);
    EXPECT_FALSE(step2OnOff);
    EXPECT_TRUE(updateCheckOnOff) << "reset keeps the update switch";
    EXPECT_TRUE(menu->changes().resetRequest);
    EXPECT_TRUE(menu->repaintRequest);
    EXPECT_FLOAT_EQ(
        parameter(*processor, "Analog Noise").convertFrom0to1(parameter(*processor, "Analog Noise").getValue()), 1.0f);
    EXPECT_EQ(parameter(*processor, "Analog Noise").getCurrentValueAsText(), "Enable Mute");
    updateCheckOnOff = false;
}

TEST_F(Menu_Window, NoiseChoicesGoThroughTheParameterAndThePictureFollowsIt)
{
    openMenu();
    auto& noise = parameter(*processor, "Analog Noise");
    const int modeBefore = processor->analogNoiseMode.load();

    struct Case
    {
        int button;
        const char* text;
        CorvaneImages::Id picture;
    };
    const Case cases[] = {{0, "Disable", CorvaneImages::Id::menu_noise_disable},
                          {2, "Enable On", CorvaneImages::Id::menu_noise_on},
                          {1, "Enable Mute", CorvaneImages::Id::menu_noise_mute}};
    for (const auto& c : cases)
    {
        click(*menu->noiseButtons[(size_t)c.button]);
        EXPECT_EQ(noise.getCurrentValueAsText(), c.text);
        if (CorvaneImages::embedded)
        {
            EXPECT_TRUE(menu->noiseSelector->button->currentImage == fetchImage(c.picture)) << c.text;
        }
    }
    // The processor takes the mode from the parameter on its own thread; the menu writes no stage field.
    EXPECT_EQ(processor->analogNoiseMode.load(), modeBefore);

    // Host automation moves the selector too.
    noise.setValueNotifyingHost(noise.convertTo0to1(0.0f));
    ASSERT_TRUE(runMessagesUntil([this] { return menu->noiseSlider->getValue() == 0.0; }));
    if (CorvaneImages::embedded)
    {
        EXPECT_TRUE(menu->noiseSelector->button->currentImage == fetchImage(CorvaneImages::Id::menu_noise_disable));
    }
}

TEST_F(Menu_Window, TheWeightKnobSetsTheWeightAndTheYearLineFallsBackTo2022)
{
    auto& knob = *menu->weightKnob->knob;
    EXPECT_DOUBLE_EQ(knob.getMinimum(), 0.8);
    EXPECT_DOUBLE_EQ(knob.getMaximum(), 2.0);
    EXPECT_NEAR(knob.proportionOfLengthToValue(0.5), 1.0, 1e-9) << "1.0 sits at the middle of the turn";

    knob.setValue(1.6, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(sliderWeight, 1.6);
    EXPECT_TRUE(menu->changes().weightChanged);

    menu->changes() = {};
    menu->setMeterKnobValue(-4.0);
    Control_Test_Window::pump(std::chrono::milliseconds(30));
    EXPECT_DOUBLE_EQ(menu->meterKnob->knob->getValue(), -4.0);
    EXPECT_FALSE(menu->changes().meterChanged) << "the menu never raises the meter flag";

    const std::pair<int, int> years[] = {{2021, 2022}, {2022, 2022}, {2026, 2026}, {2029, 2029}, {2030, 2022}};
    for (const auto& [local, shown] : years)
        EXPECT_EQ(Menu_Section::yearImageYear(local), shown) << local;
}

TEST_F(Menu_Window, TheDiagnosticTriggerWorksOnlyWhilePowerIsOff)
{
    openMenu();
    processor->powerOn = true;
    click(*menu->debugButton);
    EXPECT_FALSE(processor->showDebugOverlay);

    processor->powerOn = false;
    click(*menu->debugButton);
    EXPECT_TRUE(processor->showDebugOverlay);
}

TEST_F(Menu_Window, TheGuideButtonOpensTheInstalledGuide)
{
    openMenu();
    Xdg_Open_Stub xdgOpen;
    click(*menu->guideButton);
    ASSERT_TRUE(runMessagesUntil([&] { return xdgOpen.calls().contains("--end--"); }));
    const auto opened = juce::File(xdgOpen.calls()[0]);
    EXPECT_EQ(opened, userGuideFile(false));
    EXPECT_TRUE(opened.existsAsFile());
}

TEST_F(Menu_Window, TheUpdateAreaShowsEachOutcomeAndOpensOnlyAcceptableLinks)
{
    if (!CorvaneImages::embedded)
        GTEST_SKIP() << "no pictures in this build: the toggles sized from their pictures have no area to click";
    openMenu();
    Xdg_Open_Stub xdgOpen;

    // No check started yet: the status stays as it is.
    publishUpdateResult({3, {}, {}});
    menu->repaint();
    snapshot();
    EXPECT_EQ(menu->statusLabel->getText(), "No Check");

    updateCheckPending = false;
    struct Case
    {
        int status;
        const char* link;
        const char* text;
        juce::uint32 colour;
        bool download;
    };
    const Case cases[] = {
        {1, "", "v 1.1.0", 0xFFFFA500, false},
        {2, "", "No Internet Connect", 0xFFFFA500, false},
        {3, "", "No New Update", 0xFF808080, false},
        {1, "https://www.kelmora.com/get?v=1.1.0", "v 1.1.0", 0xFFFFA500, true},
    };
    for (const auto& c : cases)
    {
        publishUpdateResult({c.status, "1.1.0", c.link});
        // The timer notices the new status and repaints; paint shows it.
        ASSERT_TRUE(runMessagesUntil([&] { return menu->statusLabel->getText() == c.text; })) << c.text;
        settle();
        EXPECT_EQ(menu->statusLabel->findColour(juce::Label::textColourId).getARGB(), c.colour) << c.text;
        EXPECT_EQ(menu->downloadButton->isVisible(), c.download) << c.text;
        EXPECT_EQ(menu->downloadLink.isEmpty(), !c.download) << c.text;
    }
    EXPECT_TRUE(updateAvailable);
    writeSnapshot(snapshot(), "menu_update_found.png");

    // The menu does not wait for the launched program, so each launch is awaited by its record's end marker.
    const auto launchesRecorded = [&](int launches)
    {
        return runMessagesUntil(
            [&]
            {
                const auto calls = xdgOpen.calls();
                return std::count(calls.begin(), calls.end(), juce::String("--end--")) >= launches;
            });
    };
    click(*menu->downloadButton);
    ASSERT_TRUE(launchesRecorded(1));
    EXPECT_EQ(xdgOpen.calls().joinIntoString("|"), "https://www.kelmora.com/get?v=1.1.0|--end--");

    // The web-site link goes the same way.
    click(*menu->webLink);
    ASSERT_TRUE(launchesRecorded(2));
    EXPECT_EQ(xdgOpen.calls().joinIntoString("|"),
              "https://www.kelmora.com/get?v=1.1.0|--end--|" + juce::String(Maker_Web_Site) + "|--end--");

    // A link that reached the checker some other way still has to pass the rule before anything is launched.
    menu->downloadLink = juce::URL("https://www.kelmora.com/$(reboot)");
    menu->buttonClicked(menu->downloadButton.get());
    EXPECT_EQ(xdgOpen.calls().size(), 4);

    publishUpdateResult({});
    updateCheckPending = true;
}

// The whole path: with automatic checking off no request reaches the server, however often the editor paints, until
// Check Now runs the check on the checker's thread and the menu shows what it found.
TEST(Menu_Update_Check, NothingIsAskedUntilCheckNow)
{
    resetOptionsWorld();
    publishUpdateResult({});
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);

    Throwaway_Authority authority;
    Loopback_Server server(&authority);
    server.answer("/download/kelmora_updater", {200, "not json"});
    server.answer("/download/kelmora_updater_sub",
                  {200, "{\"corvane1\": \"1.0.10\", \"corvane1-linux\": \"https://www.kelmora.com/get/1.0.10\"}"});
    LatestVersionCheckerAndUpdater::setServerAddresses({server.address("/download/kelmora_updater"),
                                                        server.address("/download/kelmora_updater_sub"),
                                                        authority.authorityFile()});

    {
        Editor_Fixture f;
        f.openAndSettle(false);
        for (int i = 0; i < 5; ++i)
            f.paint();
        Control_Test_Window::pump(std::chrono::milliseconds(100));
        EXPECT_EQ(server.connections(), 0);
        EXPECT_TRUE(updateCheckPending);
    }

    auto processor = makeProcessor();
    processor->uiScale = 1.0f;
    Control_Test_Window window(Design_Width, Design_Height);
    Menu_Section menu(*processor);
    window.window().addAndMakeVisible(menu);
    menu.setBounds(0, 0, Design_Width, Design_Height);
    menu.layoutMenu();
    menu.startTimer(100);
    menu.open = true;
    menu.animateShowState();

    // A second press while the check is still waiting for the server is ignored: one check, two requests.
    // Without pictures the button has no area under the pointer; the press then comes from the button itself.
    const auto pressCheckNow = [&]
    {
        if (CorvaneImages::embedded)
            window.click(window.centreOf(*menu.checkNowButton));
        else
            menu.checkNowButton->triggerClick();
        Control_Test_Window::pump(std::chrono::milliseconds(50));
    };
    server.holdReplies();
    pressCheckNow();
    EXPECT_FALSE(updateCheckPending);
    ASSERT_TRUE(runMessagesUntil([&] { return server.connections() == 1; }));
    pressCheckNow();
    server.releaseReplies();
    ASSERT_TRUE(runMessagesUntil([&] { return menu.statusLabel->getText() == "v 1.0.10"; }));
    EXPECT_EQ(server.requests().joinIntoString("|"), "/download/kelmora_updater|/download/kelmora_updater_sub");
    EXPECT_EQ(menu.downloadLink.toString(true), "https://www.kelmora.com/get/1.0.10");
    EXPECT_TRUE(menu.downloadButton->isVisible());

    LatestVersionCheckerAndUpdater::getInstance().waitForThreadToExit(corvane_test::hangGuardMilliseconds);
    LatestVersionCheckerAndUpdater::setServerAddresses(Update_Server_Addresses::compiledIn());
    updateCheckPending = true;
    updateAvailable = false;
}

// The checker goes with the last processor, but what it found belongs to the process: the next editor's menu shows the
// version and offers its download, as its badge already does.
TEST(Menu_Update_Check, AFoundUpdateOutlivesTheCheckerThatFoundIt)
{
    resetOptionsWorld();
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
    Throwaway_Authority authority;
    Loopback_Server server(&authority);
    server.answer("/p",
                  {200, "{\"corvane1\": \"1.0.10\", \"corvane1-linux\": \"https://www.kelmora.com/get/1.0.10\"}"});
    LatestVersionCheckerAndUpdater::setServerAddresses(
        {server.address("/p"), server.address("/s"), authority.authorityFile()});

    {
        Editor_Fixture first;
        first.open(false);
        updateCheckOnOff = true;
        ASSERT_TRUE(runMessagesUntil(
            [&]
            {
                first.paint();
                return updateAvailable;
            }));
        EXPECT_FALSE(updateCheckPending);
        LatestVersionCheckerAndUpdater::getInstance().waitForThreadToExit(corvane_test::hangGuardMilliseconds);
    }
    ASSERT_FALSE(LatestVersionCheckerAndUpdater::hasInstance()) << "the checker went with the last processor";
    LatestVersionCheckerAndUpdater::setServerAddresses(Update_Server_Addresses::compiledIn());

    auto processor = makeProcessor();
    processor->uiScale = 1.0f;
    Control_Test_Window window(Design_Width, Design_Height);
    Menu_Section menu(*processor);
    window.window().addAndMakeVisible(menu);
    menu.setBounds(0, 0, Design_Width, Design_Height);
    menu.layoutMenu();
    menu.startTimer(100);
    menu.open = true;
    menu.animateShowState();
    menu.repaint();
    ASSERT_TRUE(runMessagesUntil([&] { return menu.statusLabel->getText().startsWith("v "); }));
    EXPECT_EQ(menu.statusLabel->getText(), "v 1.0.10");
    EXPECT_EQ(menu.downloadLink.toString(true), "https://www.kelmora.com/get/1.0.10");
    EXPECT_TRUE(menu.downloadButton->isVisible());
    EXPECT_EQ(server.requests().size(), 1) << "nothing was asked again";
    resetOptionsWorld();
}

// Check Now after an earlier result: the menu repaints while checks publish new results, and each paint shows one
// whole result (in the ThreadSanitizer build this is also the race check of the menu's reading).
TEST_F(Menu_Window, RepaintsWhileChecksPublishShowWholeResults)
{
    openMenu();
    updateCheckPending = false;
    publishUpdateResult({3, {}, {}});
    std::atomic<bool> done{false};
    std::thread publisher(
        [&done]
        {
            for (int i = 0; i < 400; ++i)
            {
                // No download links: a menu that offers a download stops following later results.
                if (i % 3 == 0)
                    publishUpdateResult({1, "1.2.0", {}});
                else if (i % 3 == 1)
                    publishUpdateResult({3, "1.2.0", {}});
                else
                    publishUpdateResult({1, "1.3.0", {}});
                std::this_thread::yield();
            }
            done = true;
        });
    const juce::StringArray whole{"v 1.2.0", "v 1.3.0", "No New Update"};
    int paints = 0;
    while (!done || paints < 20)
    {
        menu->repaint();
        snapshot();
        ++paints;
        EXPECT_TRUE(whole.contains(menu->statusLabel->getText())) << menu->statusLabel->getText();
    }
    publisher.join();
    // The labels change with the status (a Check Now starts them afresh), so whether the paints above caught the
    // publisher's last status change is up to the scheduler: a change of status made here is what the last paint
    // must show.
    publishUpdateResult({3, {}, {}});
    menu->repaint();
    snapshot();
    EXPECT_EQ(menu->statusLabel->getText(), "No New Update");
    publishUpdateResult({1, "1.2.0", {}});
    menu->repaint();
    snapshot();
    EXPECT_EQ(menu->statusLabel->getText(), "v 1.2.0") << "the last result shows";
    publishUpdateResult({});
    updateCheckPending = true;
}
