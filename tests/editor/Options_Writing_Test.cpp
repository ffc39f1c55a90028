// The options file as the editor writes it: its bytes, when it is (and is not) written, the options menu's changes
// and the reset, and a failed write that must leave the previous file whole.
#include "editor/Editor_Test_Helpers.h"

#include "shared_constants/Safe_File_Write.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

using corvane_test::Editor_Fixture;
using corvane_test::readOptionsFile;
using Calls = std::vector<std::string>;

namespace
{
class Options_Writing : public ::testing::Test
{
  protected:
    void SetUp() override { corvane_test::resetOptionsWorld(); }
    void TearDown() override { corvane_test::resetOptionsWorld(); }
};

juce::MemoryBlock fileBytes()
{
    juce::MemoryBlock bytes;
    corvane::optionsFile().loadFileAsData(bytes);
    return bytes;
}
} // namespace

TEST_F(Options_Writing, the_file_holds_every_key_in_order_with_crlf_and_its_json_types)
{
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    Editor_Fixture f;
    f.openAndSettle();
    corvane::sliderWeight = 1.2;
    corvane::meterScale = -2.0f;
    corvane::step2OnOff = true;
    f.processor->lockCheck = true;
    f.processor->presetLoadLocks[1] = true; // "Preamp"
    f.processor->changeMeter = true;
    f.recorded.browser->lockPanelChanged = true;
    f.paint();

    const auto bytes = fileBytes();
    const auto text = bytes.toString();
    ASSERT_GT(bytes.getSize(), 3u);
    EXPECT_NE((unsigned char)bytes[0], 0xef) << "no byte-order mark";
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n')) << "every line ends in CRLF";
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\r'));

    // The scale is compared as a number (its digits are the JSON writer's); everything else byte for byte.
    juce::StringArray lines;
    lines.addTokens(text, "\r\n", "");
    lines.removeEmptyStrings();
    ASSERT_EQ(lines.size(), 19);
    EXPECT_TRUE(lines[1].startsWith("  \"Option_Resize_Scale\": "));
    lines.set(1, "  \"Option_Resize_Scale\": <scale>,");
    EXPECT_EQ(lines.joinIntoString("\n"), juce::String("{\n"
                                                       "  \"Option_Resize_Scale\": <scale>,\n"
                                                       "  \"Option_Slider_Weight\": \"1.2\",\n"
                                                       "  \"Option_Meter_Scale\": \"-2\",\n"
                                                       "  \"Option_Material_Click\": false,\n"
                                                       "  \"Option_Anime_OnOff\": false,\n"
                                                       "  \"Option_Step1_OnOff\": false,\n"
                                                       "  \"Option_Step2_OnOff\": true,\n"
                                                       "  \"Option_Update_Check_OnOff\": false,\n"
                                                       "  \"Option_Change_Meter\": true,\n"
                                                       "  \"No_Tri_Load\": false,\n"
                                                       "  \"No_Pre_Load\": true,\n"
                                                       "  \"No_The_Load\": false,\n"
                                                       "  \"No_Mix_Load\": false,\n"
                                                       "  \"No_Ovs_Load\": false,\n"
                                                       "  \"No_Afv_Load\": false,\n"
                                                       "  \"No_Mas_Load\": false,\n"
                                                       "  \"Lock_Check\": true\n"
                                                       "}"));
    EXPECT_NEAR((double)readOptionsFile()["Option_Resize_Scale"], (double)f.processor->resizeScale, 1e-12);
}

TEST_F(Options_Writing, the_process_wide_weight_and_meter_scale_are_written_not_a_knob_value)
{
    // 5 dB lies outside the menu knob's -8 .. 2, but inside what the file accepts.
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    ASSERT_TRUE(corvane::optionsFile().replaceWithText(
        "{ \"Option_Resize_Scale\": 1.0, \"Option_Meter_Scale\": \"5\", \"Option_Slider_Weight\": \"2.2\" }"));
    Editor_Fixture f;
    f.openAndSettle();
    const auto saved = readOptionsFile();
    EXPECT_EQ(saved["Option_Meter_Scale"].toString(), juce::String("5"));
    EXPECT_EQ(saved["Option_Slider_Weight"].toString(), juce::String("2.2"));
}

TEST_F(Options_Writing, nothing_changed_leaves_the_file_untouched_and_a_resize_rewrites_it)
{
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    Editor_Fixture f;
    auto& editor = f.openAndSettle();
    const auto file = corvane::optionsFile();
    ASSERT_TRUE(file.existsAsFile()) << "opening writes the file once";

    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
    ASSERT_TRUE(file.setLastModificationTime(past));
    const auto stamp = file.getLastModificationTime();
    for (int i = 0; i < 3; ++i)
        f.paint();
    EXPECT_EQ(file.getLastModificationTime(), stamp);

    editor.setSize(1281, 732);
    f.paint();
    EXPECT_NE(file.getLastModificationTime(), stamp);
    EXPECT_NEAR((double)readOptionsFile()["Option_Resize_Scale"], 1281.0 * 0.0006868132, 1e-6);
}

TEST_F(Options_Writing, menu_changes_are_served_in_order_each_marking_the_file)
{
    Editor_Fixture f;
    f.openAndSettle();
    auto& browser = *f.recorded.browser;
    auto& changes = browser.menuChanges;

    corvane::step1OnOff = true;
    corvane::meterScale = 3.9f;
    changes.weightChanged = changes.meterChanged = changes.materialChanged = changes.animeChanged = true;
    changes.step1Changed = changes.step2Changed = changes.updateSwitchChanged = true;
    f.recorded.log.clear();
    f.paint();

    EXPECT_EQ(f.recorded.callsStartingWith({"panels.", "master.setMeterRanges", "over.setMeterRanges", "flavor.",
                                            "browser.applyAnimationOption"}),
              (Calls{"panels.applySliderWeight", "master.setMeterRanges 3", "over.setMeterRanges 3",
                     "flavor.setMeterRanges 3", "flavor.layoutPopup", "browser.applyAnimationOption",
                     "panels.setPreampKnobSteps 5", "panels.applyStepOption"}));
    EXPECT_FALSE(changes.weightChanged || changes.meterChanged || changes.materialChanged || changes.animeChanged ||
                 changes.step1Changed || changes.step2Changed || changes.updateSwitchChanged);
    EXPECT_FALSE(f.editor->isOptionsDirty());

    // Each flag alone marks the file: a lock toggle's new value reaches its key.
    const struct
    {
        bool corvane::Menu_Changes::*flag;
        const char* name;
    } single[] = {{&corvane::Menu_Changes::materialChanged, "material"},
                  {&corvane::Menu_Changes::updateSwitchChanged, "update switch"}};
    for (const auto& s : single)
    {
        corvane::optionsFile().deleteFile();
        changes.*(s.flag) = true;
        f.paint();
        EXPECT_TRUE(corvane::optionsFile().existsAsFile()) << s.name;
    }
    f.processor->presetLoadLocks[6] = true;
    browser.lockToggleChanged = true;
    f.paint();
    EXPECT_TRUE((bool)readOptionsFile()["No_Mas_Load"]);
}

TEST_F(Options_Writing, a_reset_restores_the_defaults_and_the_window_scale_only_the_first_time)
{
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    Editor_Fixture f;
    auto& editor = f.openAndSettle();
    auto& browser = *f.recorded.browser;
    editor.setVisible(true);

    corvane::sliderWeight = 1.8;
    corvane::meterScale = -6.0f;
    corvane::animeOnOff = true;
    corvane::step1OnOff = true;
    corvane::step2OnOff = true;
    f.recorded.log.clear();
    browser.menuChanges.resetRequest = true;
    f.paint();

    EXPECT_EQ(
        f.recorded.callsStartingWith({"menu.", "panels.", "master.setMeterRanges", "over.setMeterRanges", "flavor.",
                                      "browser.applyAnimationOption"}),
        (Calls{"menu.weightKnob 1", "panels.applySliderWeight", "master.setMeterRanges 0", "over.setMeterRanges 0",
               "flavor.setMeterRanges 0", "menu.meterKnob 0", "panels.setPreampKnobSteps 5", "panels.applyStepOption",
               "panels.applySliderWeight", "flavor.layoutPopup", "browser.applyAnimationOption"}));
    EXPECT_EQ(corvane::sliderWeight, 1.0);
    EXPECT_EQ(corvane::meterScale, 0.0f);
    EXPECT_FALSE(corvane::animeOnOff || corvane::step1OnOff || corvane::step2OnOff);
    EXPECT_FALSE(browser.menuChanges.resetRequest);
    const auto defaultWidth = corvane::scaling::windowWidth(f.processor->defaultUiScale);
    EXPECT_EQ(editor.getWidth(), defaultWidth);
    const auto saved = readOptionsFile();
    EXPECT_EQ(saved["Option_Slider_Weight"].toString(), juce::String("1"));
    EXPECT_EQ(saved["Option_Meter_Scale"].toString(), juce::String("0"));

    // A second reset keeps the size the user chose ...
    editor.setSize(1400, 800);
    browser.menuChanges.resetRequest = true;
    f.paint();
    EXPECT_EQ(editor.getWidth(), 1400);

    // ... until the preset lists have covered the editor again.
    f.processor->browserListsShown = true;
    browser.listTimerRunning = true;
    f.paint();
    f.processor->browserListsShown = false;
    browser.listTimerRunning = false;
    f.paint();
    browser.menuChanges.resetRequest = true;
    f.paint();
    EXPECT_EQ(editor.getWidth(), defaultWidth);
}

namespace
{
// Ways a write can fail on this system, each applied around one write.
struct Failure
{
    const char* name;
    std::function<void()> begin, end;
};

std::vector<Failure> failures()
{
    std::vector<Failure> list;
    // A folder that the writing user may not write to. Root passes permission checks, so when the tests run as root
    // the writing thread's file-system identity is dropped to an ordinary user for the write.
    list.push_back({"read-only folder",
                    []
                    {
                        corvane::optionsFolder().setReadOnly(true, false);
                        if (geteuid() == 0)
                            setfsuid(65534);
                    },
                    []
                    {
                        if (geteuid() == 0)
                            setfsuid(0);
                        corvane::optionsFolder().setReadOnly(false, false);
                    }});
    // A disk that fills up mid-write: the file-size limit makes the write come back short.
    list.push_back({"short write",
                    []
                    {
                        std::signal(SIGXFSZ, SIG_IGN);
                        rlimit limit{};
                        getrlimit(RLIMIT_FSIZE, &limit);
                        limit.rlim_cur = 64;
                        setrlimit(RLIMIT_FSIZE, &limit);
                    },
                    []
                    {
                        rlimit limit{};
                        getrlimit(RLIMIT_FSIZE, &limit);
                        limit.rlim_cur = limit.rlim_max;
                        setrlimit(RLIMIT_FSIZE, &limit);
                        std::signal(SIGXFSZ, SIG_DFL);
                    }});
    return list;
}
} // namespace

TEST_F(Options_Writing, a_failed_write_leaves_the_previous_file_whole)
{
    for (const auto& failure : failures())
    {
        corvane_test::resetOptionsWorld();
        ASSERT_TRUE(corvane::optionsFolder().createDirectory());
        Editor_Fixture f;
        f.openAndSettle();
        const auto before = fileBytes();
        ASSERT_GT(before.getSize(), 64u);

        corvane::sliderWeight = 2.0;
        f.recorded.browser->menuChanges.weightChanged = true;
        failure.begin();
        f.paint();
        failure.end();

        EXPECT_EQ(fileBytes(), before) << failure.name;
        EXPECT_FALSE(f.editor->isOptionsDirty()) << failure.name << ": a failed write is not retried";
        const auto leftovers =
            corvane::optionsFolder().findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        EXPECT_EQ(leftovers.size(), 1) << failure.name << ": no temporary file left behind";

        // The next change writes the whole file again.
        f.recorded.browser->menuChanges.weightChanged = true;
        f.paint();
        EXPECT_EQ(readOptionsFile()["Option_Slider_Weight"].toString(), juce::String("2")) << failure.name;
    }
}

// A home the editor cannot use: it opens, paints and closes as usual and writes nothing, neither into the working
// folder (where a relative home would resolve) nor at the file-system root. A HOME of "~" used to recurse through
// JUCE's home look-up until the stack overflowed at every opening.
TEST_F(Options_Writing, an_unusable_home_opens_the_editor_and_writes_nothing)
{
    const auto scratch = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch");
    ASSERT_TRUE(scratch.getChildFile("home/.config").createDirectory());
    ASSERT_TRUE(scratch.getChildFile("home/Documents").createDirectory());
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(scratch.setAsCurrentWorkingDirectory());
    const auto before = scratch.findChildFiles(juce::File::findFilesAndDirectories, true, "*").size();
    const std::string savedHome = std::getenv("HOME");
    // JUCE sets up its font list and its desktop (which asks gsettings for the theme) once per process, and both use
    // the home themselves, beyond our reach. They are set up here with the test's home, as any earlier editor in the
    // process would have, so that what follows is ours.
    ASSERT_NE(corvane::Font_Roboto_Mono_Bold.getTypeface(), nullptr);
    juce::Desktop::getInstance();

    for (const auto* home : {"~", "~/home", "home", ""})
    {
        SCOPED_TRACE(home);
        ::setenv("HOME", home, 1);
        {
            Editor_Fixture f;
            f.openOnDesktop();
            ASSERT_TRUE(f.waitForTimer());
            f.paint();
            EXPECT_EQ(corvane::optionsFile(), juce::File());
        }
        EXPECT_EQ(scratch.findChildFiles(juce::File::findFilesAndDirectories, true, "*").size(), before);
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    previousFolder.setAsCurrentWorkingDirectory();
    EXPECT_FALSE(juce::File("/.config/Kelmora").exists());
    EXPECT_FALSE(juce::File("/Documents/Kelmora").exists());
}
