/*
 * Tests for saving, naming, exporting, loading and deleting preset files against a processor from
 * the test helpers. A saved preset is a JSON object with an "Info" name, a version and a
 * "settings" object of normalised values; the tests pin its exact bytes and its round trip back
 * through the reader. Names pass through sanitising before they become files in the user preset
 * folder; refused names yield an empty juce::File. Loads and deletes are checked against damaged
 * text, special files, symbolic links and paths outside the folder. Several tests write under a
 * scratch folder in the home directory and reuse the same file names.
 */
#include "presets/Preset_Files.h"

#include "processor/Kavo_Plugin_Template.h"
#include "support/Number_Forms.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace corvane;
using corvane_test::makeProcessor;
using corvane_test::parameter;

// Loads the raw bytes and decodes them as UTF-8 without changing them, so CR LF pairs and escapes
// are compared exactly as written.
juce::String readBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()), static_cast<int>(block.getSize()));
}

// Writes `content` under scratch/presets in the home directory, creating the folder first. Each
// call with the same name overwrites the previous file.
juce::File writeFile(const juce::String& name, const juce::String& content)
{
    auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                    .getChildFile("scratch")
                    .getChildFile("presets")
                    .getChildFile(name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText(content);
    return file;
}

TEST(PresetFile, WarmVocalFromAFreshInstanceIsWrittenByteForByte)
{
    auto processor = makeProcessor();
    // The meter parameter has no step, so a written value shows the float-to-double widening unchanged.
    storeGainReduction(*processor->gainReductionParameter, 0.115f);

    // savePreset returns the file it wrote: the sanitised name plus the preset extension, directly
    // inside the user preset folder.
    const auto file = savePreset(*processor, "Warm Vocal");
    ASSERT_EQ(file, getUserPresetFolder().getChildFile("Warm Vocal.Corvane_Preset"));

    // The whole file is pinned: CR LF line endings, a two-space indent, "Preset Name" joined to
    // the name with no separator, one line per parameter in host order with the meter's
    // "reduction" last, and no line break after the closing brace.
    const juce::String expected = "{\r\n"
                                  "  \"Info\": \"Preset NameWarm Vocal\",\r\n"
                                  "  \"Corvane\": \"Version 1.0.7\",\r\n"
                                  "  \"settings\": {\r\n"
                                  "    \"Preamp Select\": 0.0,\r\n"
                                  "    \"Trim\": 0.5,\r\n"
                                  "    \"Preamp\": 0.300000011920929,\r\n"
                                  "    \"LINE MIC\": 0.0,\r\n"
                                  "    \"Preamp Enable\": 1.0,\r\n"
                                  "    \"Comp Select\": 0.0,\r\n"
                                  "    \"Threshold\": 1.0,\r\n"
                                  "    \"Ratio\": 0.5,\r\n"
                                  "    \"Recovery\": 0.25,\r\n"
                                  "    \"Gain Makeup\": 0.0,\r\n"
                                  "    \"Comp Mix\": 1.0,\r\n"
                                  "    \"Nuance Slam\": 0.0,\r\n"
                                  "    \"Comp Enable\": 1.0,\r\n"
                                  "    \"EQ Select\": 0.0,\r\n"
                                  "    \"Hi Freq\": 0.6666666865348816,\r\n"
                                  "    \"Hi Gain\": 0.5,\r\n"
                                  "    \"Mid Freq\": 0.3333333432674408,\r\n"
                                  "    \"Mid Gain\": 0.5,\r\n"
                                  "    \"Mid HiQ\": 1.0,\r\n"
                                  "    \"Low Freq\": 1.0,\r\n"
                                  "    \"Low Gain\": 0.5,\r\n"
                                  "    \"High Pass\": 0.0,\r\n"
                                  "    \"Low Pass\": 1.0,\r\n"
                                  "    \"EQ Enable\": 1.0,\r\n"
                                  "    \"OverSampling\": 0.0,\r\n"
                                  "    \"Routing\": 1.0,\r\n"
                                  "    \"Analog Flavor\": 0.0,\r\n"
                                  "    \"Condition\": 0.5,\r\n"
                                  "    \"MasterGain\": 0.5,\r\n"
                                  "    \"Power\": 1.0,\r\n"
                                  "    \"Analog Noise\": 0.5,\r\n"
                                  "    \"reduction\": 0.1150000020861626\r\n"
                                  "  }\r\n"
                                  "}";
    EXPECT_EQ(readBytes(file), expected);
}

TEST(PresetFile, NonAsciiNamesAreEscapedInLowercaseAndLinesEndInCrLf)
{
    auto processor = makeProcessor();
    const auto file = savePreset(*processor, juce::String::fromUTF8("Caf\xc3\xa9 \xe2\x9c\x93"));
    ASSERT_TRUE(file.existsAsFile());

    const auto text = readBytes(file);
    EXPECT_TRUE(text.contains("\"Preset NameCaf\\u00e9 \\u2713\"")) << text;
    // Once every CR LF pair is removed, no bare LF may remain, so every line ends in CR LF.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    EXPECT_FALSE(text.endsWithChar('\n'));
}

TEST(PresetFile, TypedNamesAreSanitised)
{
    const struct
    {
        const char* typed;
        // An empty `saved` means sanitisePresetName returns an empty string, which callers treat
        // as refusing the name.
        const char* saved; // empty: refused
    } cases[]{
        {"Mix: Vox/2", "Mix; Vox-2"},
        {"a<b>c|d?e\"f", "a(b)c-d!e'f"},
        {"*Star*", "#Star#"},
        {"back\\slash", "back-slash"},
        {"tab\there", "tab-here"},
        {"~root", "root"},
        {"..hidden", "hidden"},
        {"Lead 1.5", "Lead 1.5"},
        {"Bass.Corvane_Preset", "Bass"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"~", ""},
        {"   ", ""},
    };
    // Reading the table: ':' becomes ';', '/', '\\', '|' and tab become '-', '<' and '>' become
    // brackets, '?' becomes '!', '"' becomes an apostrophe and '*' becomes '#'. Leading '~' and
    // dots are dropped, a trailing preset extension is removed, and names that end up empty or
    // hold only spaces are refused.
    for (const auto& c : cases)
        EXPECT_EQ(sanitisePresetName(c.typed), juce::String(c.saved)) << c.typed;

    // The two-byte character before "100" is replaced by a single '%', giving "%100".
    EXPECT_EQ(sanitisePresetName(juce::String::fromUTF8("\xc2\xa5"
                                                        "100")),
              "%100");
}

TEST(PresetFile, TheSavePanelOffersTheCurrentNameWithoutItsChangeMarks)
{
    // A name starting with '*' loses all its asterisks ("*Lead*2" gives "Lead2"), while a trailing
    // one alone stays ("Bass*"). "Default", with or without the mark, offers an empty name, but
    // "-Default-" is offered unchanged.
    const std::pair<const char*, const char*> cases[]{
        {"*Lead*2", "Lead2"}, {"Default", ""}, {"*Default", ""}, {"Bass*", "Bass*"}, {"-Default-", "-Default-"}};
    for (const auto& [current, offered] : cases)
        EXPECT_EQ(offeredPresetName(current), juce::String(offered)) << current;
}

TEST(PresetFile, HostileNamesNeverLeaveTheUserFolder)
{
    const auto folder = getUserPresetFolder();
    // Covers parent-folder steps, home-folder marks, absolute paths, an over-long name, control
    // characters and backslash separators.
    const juce::String hostile[]{"..",
                                 "~",
                                 "~root",
                                 "a/../../b",
                                 "../../../etc/passwd",
                                 "/etc/passwd",
                                 juce::String::repeatedString("x", 300),
                                 juce::String("a\nb\x01"
                                              "c"),
                                 "\\..\\.."};
    for (const auto& name : hostile)
    {
        const auto file = userPresetFileFor(name);
        // An empty juce::File means the name was refused; anything else must sit directly in the
        // folder with a file name of at most 255 UTF-8 bytes.
        if (file != juce::File())
        {
            EXPECT_EQ(file.getParentDirectory(), folder) << name;
            EXPECT_LE(file.getFileName().getNumBytesAsUTF8(), 255u) << name;
        }
    }
    // 300 characters exceed the length limit, and the name is refused rather than shortened.
    EXPECT_EQ(userPresetFileFor(juce::String::repeatedString("x", 300)), juce::File());
    // Separators become '-', so the ".." parts stay inside one file name and never step out of the
    // folder.
    EXPECT_EQ(userPresetFileFor("a/../../b").getFileName(), "a-..-..-b.Corvane_Preset");
}

TEST(PresetFile, ADotInTheNameIsKeptAndDoesNotOverwriteAnotherPreset)
{
    auto processor = makeProcessor();
    // "Lead 1" is saved with Trim at its default; Trim is then moved before "Lead 1.5" is saved,
    // so a wrongly shared file would show 0.9 instead of 0.5.
    const auto lead1 = savePreset(*processor, "Lead 1");
    parameter(*processor, "Trim").setValueNotifyingHost(0.9f);
    const auto lead15 = savePreset(*processor, "Lead 1.5");

    EXPECT_EQ(lead15.getFileName(), "Lead 1.5.Corvane_Preset");
    EXPECT_NE(lead1, lead15);
    EXPECT_TRUE(readBytes(lead1).contains("\"Trim\": 0.5,"));
    // Only the preset extension is removed from the display name, so the ".5" stays.
    EXPECT_EQ(presetDisplayName(lead15.getFullPathName()), "Lead 1.5");
    // A name that already ends in the preset extension is not given a second one.
    EXPECT_EQ(savePreset(*processor, "Bass.Corvane_Preset").getFileName(), "Bass.Corvane_Preset");
}

TEST(PresetFile, SavingARefusedNameWritesNothingAndReportsFailure)
{
    auto processor = makeProcessor();
    EXPECT_EQ(savePreset(*processor, ".."), juce::File());
    EXPECT_EQ(savePreset(*processor, ""), juce::File());
    // The recursive search confirms that neither refused name left any file behind.
    EXPECT_TRUE(getUserPresetFolder().findChildFiles(juce::File::findFiles, true).isEmpty());

    // A user folder that cannot hold files: the write fails and is reported as failure.
    getUserPresetFolder().deleteRecursively();
    getUserPresetFolder().getParentDirectory().createDirectory();
    // A plain file now sits where the user folder should be, so the folder cannot be created and
    // the save returns an empty juce::File.
    ASSERT_TRUE(getUserPresetFolder().replaceWithText("in the way"));
    EXPECT_EQ(savePreset(*processor, "Bass"), juce::File());
}

TEST(PresetFile, ExportForcesThePresetExtension)
{
    auto processor = makeProcessor();
    const auto folder =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch").getChildFile("export");
    folder.createDirectory();

    const struct
    {
        const char* chosen;
        const char* written;
    } cases[]{
        {"mix.txt", "mix.Corvane_Preset"}, {"mix", "mix.Corvane_Preset"}, {"a.b.Corvane_Preset", "a.b.Corvane_Preset"}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(writePresetFile(*processor, folder.getChildFile(c.chosen))) << c.chosen;
        const auto written = folder.getChildFile(c.written);
        EXPECT_TRUE(written.existsAsFile()) << c.chosen;
        // The name stored in "Info" is the written file's name without its extension, not the name
        // that was chosen.
        EXPECT_TRUE(readBytes(written).contains("Preset Name" + written.getFileNameWithoutExtension() + "\""));
    }
    // A chosen file whose parent folder does not exist makes writePresetFile return false.
    EXPECT_FALSE(writePresetFile(*processor, folder.getChildFile("missing/x.txt")));
}

// The document's reader keeps every setting its writer writes: a preset with every parameter away from its default,
// the meter's reading too, reads back with every setting, in the order written, at the value written.
TEST(PresetFile, EverySettingTheWriterWritesIsReadBack)
{
    auto processor = makeProcessor();
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost(p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    storeGainReduction(*processor->gainReductionParameter, 0.4f);

    // One entry per host parameter, in host order, each with an id and a value.
    const auto written = currentPresetSettings(*processor);
    const auto fresh = currentPresetSettings(*makeProcessor());
    ASSERT_EQ(written.size(), static_cast<size_t>(processor->getParameters().size()));
    ASSERT_EQ(fresh.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_NE(written[i].value, fresh[i].value) << written[i].id;

    // A round trip through the writer's text and the reader; because values are written as
    // doubles, a tolerance of 1e-12 is enough.
    const auto read = parsePresetSettings(makePresetText("All Moved", makePresetVersionText("1.0.7"), written));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ((*read)[i].id, written[i].id);
        EXPECT_NEAR((*read)[i].value, written[i].value, 1e-12) << written[i].id;
    }
}

TEST(PresetLoad, ASavedPresetRestoresEveryParameterAndFillsTheInfo)
{
    auto processor = makeProcessor();
    parameter(*processor, "Trim").setValueNotifyingHost(0.8f);
    parameter(*processor, "Analog Flavor").setValueNotifyingHost(0.6f);
    parameter(*processor, "Condition").setValueNotifyingHost(0.1f);
    const auto file = savePreset(*processor, "Bass");
    const auto saved = corvane_test::normalisedValues(*processor);

    auto other = makeProcessor();
    Preset_Info info;
    // Passing false as the third argument leaves info.loadedFromFile false. The patch name comes
    // from the file name, and the folder name is that of the user preset folder.
    ASSERT_TRUE(loadPresetFile(*other, file, false, info));
    EXPECT_EQ(corvane_test::normalisedValues(*other), saved);
    EXPECT_EQ(info.patchName, "Bass");
    EXPECT_EQ(info.folderName, "UserPreset");
    EXPECT_FALSE(info.loadedFromFile);
}

TEST(PresetLoad, LockedParametersKeepTheirValues)
{
    auto source = makeProcessor();
    for (const auto* id : {"Trim", "Preamp", "Analog Flavor", "Condition", "MasterGain"})
        parameter(*source, id).setValueNotifyingHost(0.8f);
    const auto file = savePreset(*source, "Locked");

    auto target = makeProcessor();
    target->presetLoadLocks[0] = true; // "Trim"
    target->presetLoadLocks[5] = true; // "Analog Flavor"
    Preset_Info info;
    // With the third argument true, info.loadedFromFile is set. Locked parameters keep the
    // target's own values (Trim's default of 0.5, Analog Flavor's 0.0), while unlocked ones take
    // the file's values.
    ASSERT_TRUE(loadPresetFile(*target, file, true, info));

    EXPECT_FLOAT_EQ(parameter(*target, "Trim").getValue(), 0.5f);
    EXPECT_FLOAT_EQ(parameter(*target, "Analog Flavor").getValue(), 0.0f);
    EXPECT_FLOAT_EQ(parameter(*target, "Preamp").getValue(), parameter(*source, "Preamp").getValue());
    EXPECT_FLOAT_EQ(parameter(*target, "Condition").getValue(), parameter(*source, "Condition").getValue());
    EXPECT_FLOAT_EQ(parameter(*target, "MasterGain").getValue(), parameter(*source, "MasterGain").getValue());
    EXPECT_TRUE(info.loadedFromFile);
}

// What a damaged or hostile file does to "Condition" (default 0.5): refused files change nothing and keep the info.
TEST(PresetLoad, HostileFilesChangeNothingOrOnlyWhatTheyValidlyHold)
{
    // 5000 nested brackets after a valid "Condition" member; the whole file must still be refused,
    // not partly applied.
    const auto deep = "{\"settings\": {\"Condition\": 0.9, \"x\": " + juce::String::repeatedString("[", 5000) +
                      juce::String::repeatedString("]", 5000) + "}}";
    // More than 10 MB of padding makes the file too large to load, even though its settings are
    // valid.
    const auto huge = "{\"settings\": {\"Condition\": 0.9}, \"pad\": \"" +
                      juce::String::repeatedString("x", 10 * 1024 * 1024) + "\"}";
    const struct
    {
        const char* label;
        juce::String content;
        bool loads;
        float condition;
    } cases[]{
        {"deep nesting", deep, false, 0.5f},
        {"10 MB", huge, false, 0.5f},
        {"empty file", "", false, 0.5f},
        {"empty array", "[]", false, 0.5f},
        {"not JSON", "settings = 1", false, 0.5f},
        {"no settings", "{\"Info\": \"x\"}", false, 0.5f},
        {"settings not an object", "{\"settings\": [0.1]}", false, 0.5f},
        {"nan string", "{\"settings\": {\"Condition\": \"nan\"}}", true, 0.5f},
        {"overflowing number", "{\"settings\": {\"Condition\": 1e999}}", false, 0.5f},
        {"array value", "{\"settings\": {\"Condition\": [0.25]}}", true, 0.5f},
        {"object value", "{\"settings\": {\"Condition\": {\"v\": 0.25}}}", true, 0.5f},
        {"numeric string", "{\"settings\": {\"Condition\": \"0.25\"}}", true, 0.25f},
        {"seven", "{\"settings\": {\"Condition\": 7}}", true, 1.0f},
        {"negative", "{\"settings\": {\"Condition\": -3}}", true, 0.0f},
        {"true", "{\"settings\": {\"Condition\": true}}", true, 1.0f},
        {"false", "{\"settings\": {\"Condition\": false}}", true, 0.0f},
        {"wrong case", "{\"settings\": {\"condition\": 0.9}}", true, 0.5f},
        {"unknown members", "{\"settings\": {\"Nope\": 0.9, \"Condition\": 0.3}}", true, 0.3f},
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor();
        const auto before = corvane_test::normalisedValues(*processor);
        // The info starts filled with loadedFromFile true, so a refused load can be seen to leave
        // all of it untouched.
        Preset_Info info{"Old", "Folder", true};

        // Every case rewrites the same scratch file, so no earlier content can leak into a later
        // case.
        const auto loaded = loadPresetFile(*processor, writeFile("case.Corvane_Preset", c.content), false, info);
        EXPECT_EQ(loaded, c.loads) << c.label;
        EXPECT_NEAR(parameter(*processor, "Condition").getValue(), c.condition, 1.0e-3f) << c.label;
        if (!c.loads)
        {
            EXPECT_EQ(corvane_test::normalisedValues(*processor), before) << c.label;
            EXPECT_EQ(info.patchName, "Old") << c.label;
            EXPECT_TRUE(info.loadedFromFile) << c.label;
        }
    }
}

// A value written as text counts only when the whole text is one finite number; anything else is a missing value
// and leaves "Condition" at its default (0.5), never at the number the text starts with.
TEST(PresetLoad, AValueWrittenAsTextCountsOnlyWhenItIsOneFiniteNumber)
{
    // Each form from the test support pairs a text with the number it denotes; an empty value
    // means the text is not one finite number.
    for (const auto& form : corvane_test::numberForms())
    {
        auto processor = makeProcessor();
        Preset_Info info;
        const auto text = juce::String::fromUTF8(form.text.data(), static_cast<int>(form.text.size()));
        const auto content = "{\"settings\": {\"Condition\": \"" + text + "\", \"Trim\": 0.75}}";

        ASSERT_TRUE(loadPresetFile(*processor, writeFile("case.Corvane_Preset", content), false, info)) << form.text;
        // Forms that are not a number must leave Condition at its default of 0.5 while the load
        // still succeeds.
        EXPECT_NEAR(parameter(*processor, "Condition").getValue(), form.value.value_or(0.5), 1.0e-3) << form.text;
        // Trim shows that the rest of the file is applied whatever the Condition text holds.
        EXPECT_NEAR(parameter(*processor, "Trim").getValue(), 0.75f, 1.0e-6f) << form.text;
    }
}

TEST(PresetLoad, AFifoOrAFolderIsRefusedWithoutBlocking)
{
    auto processor = makeProcessor();
    Preset_Info info;
    const auto folder =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch").getChildFile("special");
    folder.createDirectory();

    const auto fifo = folder.getChildFile("pipe.Corvane_Preset");
    // Opening a FIFO for reading would wait for a writer, so loadPresetFile must refuse it without
    // opening it for a blocking read.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE(loadPresetFile(*processor, fifo, false, info));

    const auto link = folder.getChildFile("link.Corvane_Preset");
    // A symbolic link with the preset extension that points at the FIFO must be refused as well.
    ASSERT_TRUE(fifo.createSymbolicLink(link, true));
    EXPECT_FALSE(loadPresetFile(*processor, link, false, info));

    // A folder, a missing file and an empty juce::File each return false.
    EXPECT_FALSE(loadPresetFile(*processor, folder, false, info));
    EXPECT_FALSE(loadPresetFile(*processor, folder.getChildFile("missing.Corvane_Preset"), false, info));
    EXPECT_FALSE(loadPresetFile(*processor, juce::File(), false, info));
}

TEST(PresetDelete, RemovesOnlyOneRegularPresetFileInsideTheFolder)
{
    auto processor = makeProcessor();
    const auto bass = savePreset(*processor, "Bass");
    const auto root = getPresetRootFolder();
    ASSERT_TRUE(bass.existsAsFile());

    const auto outside =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch").getChildFile("outside");
    outside.createDirectory();
    const auto victim = outside.getChildFile("victim.Corvane_Preset");
    victim.replaceWithText("{}");

    const auto link = getUserPresetFolder().getChildFile("link.Corvane_Preset");
    // A link inside the user folder points to a file outside it; deleting through the link must
    // not remove the target.
    ASSERT_TRUE(victim.createSymbolicLink(link, true));
    const auto linkedFolder = getUserPresetFolder().getChildFile("linked");
    // A linked folder makes a path look as if it were inside the user folder while it leads
    // outside.
    ASSERT_TRUE(outside.createSymbolicLink(linkedFolder, true));
    const auto folderPreset = getUserPresetFolder().getChildFile("dir.Corvane_Preset");
    folderPreset.createDirectory();
    const auto text = getUserPresetFolder().getChildFile("notes.txt");
    text.replaceWithText("x");

    // Every one of these is refused: links, paths through a linked folder, files outside the
    // folder, a folder named like a preset, another extension, a missing file and an empty
    // juce::File.
    EXPECT_FALSE(deletePresetFile(link));
    EXPECT_FALSE(deletePresetFile(linkedFolder.getChildFile("victim.Corvane_Preset")));
    EXPECT_FALSE(deletePresetFile(victim));
    EXPECT_FALSE(deletePresetFile(folderPreset));
    EXPECT_FALSE(deletePresetFile(text));
    EXPECT_FALSE(deletePresetFile(getUserPresetFolder().getChildFile("missing.Corvane_Preset")));
    EXPECT_FALSE(deletePresetFile(juce::File()));
    EXPECT_TRUE(victim.existsAsFile());
    EXPECT_TRUE(folderPreset.isDirectory());
    EXPECT_TRUE(text.existsAsFile());

    // Given the preset root, a regular preset file inside it is removed; a second call finds
    // nothing and returns false.
    EXPECT_TRUE(deletePresetFile(bass, root));
    EXPECT_FALSE(bass.exists());
    EXPECT_FALSE(deletePresetFile(bass, root));
}
} // namespace
