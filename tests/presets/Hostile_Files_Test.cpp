// Files a user is handed by someone else, and homes that are not there: what used to crash, hang or litter is
// refused cleanly, and what is fine still works.
#include "support/Allocation_Counter.h"
#include "support/Number_Forms.h"
#include "support/Scratch_Folder.h"
#include "support/Test_Helpers.h"

#include "presets/Archive_Reading.h"
#include "presets/Content_Installer.h"
#include "presets/Preset_Banks.h"
#include "presets/Preset_Document.h"
#include "presets/Preset_Files.h"
#include "processor/Options.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using corvane_test::makeProcessor;

namespace
{
using namespace corvane;

const juce::Time entryTime(2026, 0, 1, 12, 0, 0, 0, true);

// A fresh home for each test, so that nothing one test leaves changes another.
class Fresh_Home : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (const auto* old = std::getenv("HOME"))
            savedHome = old;
        home = corvane_test::makeScratchFolder("corvane_hostile_home");
        ASSERT_TRUE(home.isDirectory());
        ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::setenv("HOME", savedHome.c_str(), 1);
        home.deleteRecursively();
    }

    static juce::String deepPreset()
    {
        return "{\"settings\":{\"Hi Gain\":0.5},\"x\":['\"', " + juce::String::repeatedString("[", 65000);
    }

    // The folders and files below `folder`, as relative paths.
    static juce::StringArray contents(const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
            names.add(f.getRelativePathFrom(folder));
        names.sort(false);
        return names;
    }

    juce::File home;
    std::string savedHome;
};

using HostilePresets = Fresh_Home;

TEST_F(HostilePresets, a_preset_that_hides_deep_brackets_is_refused_and_a_byte_order_mark_is_read)
{
    auto processor = makeProcessor();
    const auto before = corvane_test::normalisedValues(*processor);
    const auto folder = home.getChildFile("in");
    ASSERT_TRUE(folder.createDirectory());

    const auto deep = folder.getChildFile("deep.Corvane_Preset");
    ASSERT_TRUE(deep.replaceWithText(deepPreset()));
    Preset_Info info{"Old", "Folder", false};
    EXPECT_FALSE(loadPresetFile(*processor, deep, false, info));
    EXPECT_EQ(corvane_test::normalisedValues(*processor), before);
    EXPECT_EQ(info.patchName, "Old");

    const auto marked = folder.getChildFile("marked.Corvane_Preset");
    const std::string markedText = "\xEF\xBB\xBF{\"settings\":{\"Condition\":0.25}}";
    ASSERT_TRUE(marked.replaceWithData(markedText.data(), markedText.size()));
    EXPECT_TRUE(loadPresetFile(*processor, marked, false, info));
    EXPECT_NEAR(corvane_test::parameter(*processor, "Condition").getValue(), 0.25f, 1e-6f);
}

// The temporary file beside the preset once had a longer name than the preset, so names near the limit could never
// be saved.
TEST_F(HostilePresets, the_longest_accepted_names_save_and_one_byte_more_is_refused)
{
    auto processor = makeProcessor();
    const int longest = 255 - static_cast<int>(("." + Preset_Extension).getNumBytesAsUTF8());
    for (const int length : {longest - 12, longest - 1, longest})
    {
        const auto name = juce::String::repeatedString("n", length);
        const auto file = savePreset(*processor, name);
        EXPECT_TRUE(file.existsAsFile()) << length;
        EXPECT_EQ(file.getFileNameWithoutExtension(), name);
        // A second save replaces the first.
        EXPECT_EQ(savePreset(*processor, name), file) << length;
    }
    EXPECT_EQ(userPresetFileFor(juce::String::repeatedString("n", longest + 1)), juce::File());
    // Nothing but the presets is left in the folder.
    EXPECT_EQ(contents(getUserPresetFolder()).size(), 3);
}

using HostileBanks = Fresh_Home;

juce::File makeArchive(const juce::File& file, const std::vector<std::pair<juce::String, std::string>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, bytes] : entries)
        builder.addEntry(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), 0, name, entryTime);
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out(file);
    out.setPosition(0);
    out.truncate();
    builder.writeToStream(out, nullptr);
    return file;
}

TEST_F(HostileBanks, a_fifo_or_device_is_refused_at_once)
{
    const auto fifo = home.getChildFile("bank.zel");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = home.getChildFile("zero.zel");
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(zero, true));
    const auto root = home.getChildFile("root");
    ASSERT_TRUE(root.createDirectory());

    EXPECT_EQ(importBank(fifo, root), -1);
    EXPECT_EQ(importBank(zero, root), -1);
    EXPECT_EQ(importBank(home, root), -1);
    EXPECT_TRUE(contents(root).isEmpty());
}

TEST_F(HostileBanks, hostile_entries_leave_nothing_behind_and_good_ones_still_import)
{
    const auto root = home.getChildFile("root");
    ASSERT_TRUE(root.createDirectory());

    // Deep enough that the file system refuses a level of the path part way down.
    juce::StringArray levels;
    for (int i = 0; i < 20; ++i)
        levels.add(juce::String::repeatedString(juce::String(i % 10), 250));
    const auto deepName = "Deep/" + levels.joinIntoString("/") + "/x.Corvane_Preset";

    const auto archive = makeArchive(home.getChildFile("in.zel"),
                                     {{deepName, "{\"settings\":{\"Trim\":0.5}}"},
                                      {"Bank/Hidden.Corvane_Preset", deepPreset().toStdString()},
                                      {"Bank/Good.Corvane_Preset", "\xEF\xBB\xBF{\"settings\":{\"Trim\":0.5}}"}});
    EXPECT_EQ(importBank(archive, root), 1);
    EXPECT_EQ(contents(root), juce::StringArray({"Bank", "Bank/Good.Corvane_Preset"}));
}

// A name that ends in a UTF-8 lead byte made JUCE's own archive reader copy a negative length (found by the bank
// fuzz target). Such an entry is skipped; the rest of the archive still imports.
TEST_F(HostileBanks, an_entry_name_that_is_not_utf8_is_skipped)
{
    const auto root = home.getChildFile("root");
    ASSERT_TRUE(root.createDirectory());
    const std::string preset = "{\"settings\":{\"Trim\":0.5}}";
    const auto archive = makeArchive(home.getChildFile("in.zel"),
                                     {{"Bank/Good.Corvane_Preset", preset}, {"Bank/Q.Corvane_Preset", preset}});

    // The same name length with a lone lead byte in place of "Q", in the local header and the central directory.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(archive.loadFileAsData(bytes));
    const std::string marker = "Bank/Q.";
    auto* data = static_cast<char*>(bytes.getData());
    int replaced = 0;
    for (size_t i = 0; i + marker.size() <= bytes.getSize(); ++i)
        if (std::equal(marker.begin(), marker.end(), data + i))
        {
            data[i + 5] = '\xF4';
            ++replaced;
        }
    ASSERT_EQ(replaced, 2);
    ASSERT_TRUE(archive.replaceWithData(bytes.getData(), bytes.getSize()));

    EXPECT_EQ(importBank(archive, root), 1);
    EXPECT_EQ(contents(root), juce::StringArray({"Bank", "Bank/Good.Corvane_Preset"}));
}

// Rewrites a little-endian field of every local header and central directory record of an archive made by
// makeArchive (its entries hold text, which never looks like a header's signature).
void patchHeaders(const juce::File& archive, size_t localOffset, size_t centralOffset, juce::uint32 value, size_t width)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(archive.loadFileAsData(bytes));
    auto* data = static_cast<unsigned char*>(bytes.getData());
    int patched = 0;
    for (size_t i = 0; i + 46 <= bytes.getSize(); ++i)
    {
        if (data[i] != 'P' || data[i + 1] != 'K')
            continue;
        const bool local = data[i + 2] == 3 && data[i + 3] == 4;
        const bool central = data[i + 2] == 1 && data[i + 3] == 2;
        if (!local && !central)
            continue;
        for (size_t b = 0; b < width; ++b)
            data[i + (local ? localOffset : centralOffset) + b] = static_cast<unsigned char>(value >> (8 * b));
        ++patched;
    }
    ASSERT_GE(patched, 2);
    ASSERT_TRUE(archive.replaceWithData(bytes.getData(), bytes.getSize()));
}

// Header fields: compression method, checksum, uncompressed size.
constexpr size_t localMethod = 8, centralMethod = 10, localCrc = 14, centralCrc = 16, localSize = 22, centralSize = 24;

// minizip hands over an entry whose method it does not inflate (bzip2) still compressed, and checks no checksum for
// it; a bad checksum or a size the entry does not hold refuses it whatever the method claims.
TEST_F(HostileBanks, entries_not_stored_or_deflated_or_not_whole_are_refused)
{
    const auto root = home.getChildFile("root");
    ASSERT_TRUE(root.createDirectory());
    const std::string preset = "{\"settings\":{\"Trim\":0.5}}";

    const struct
    {
        const char* label;
        size_t localOffset, centralOffset, width;
        juce::uint32 value;
    } cases[] = {
        {"bzip2", localMethod, centralMethod, 2, 12},
        {"unknown method", localMethod, centralMethod, 2, 99},
        {"bad checksum", localCrc, centralCrc, 4, 0x12345678},
        {"claims more than it holds", localSize, centralSize, 4, static_cast<juce::uint32>(preset.size() + 10)},
    };
    for (const auto& c : cases)
    {
        const auto archive = makeArchive(home.getChildFile("in.zel"), {{"Bank/Bad.Corvane_Preset", preset}});
        patchHeaders(archive, c.localOffset, c.centralOffset, c.value, c.width);

        EXPECT_EQ(importBank(archive, root), 0) << c.label;
        EXPECT_TRUE(contents(root).isEmpty()) << c.label;
    }

    // The same entry untouched still imports.
    EXPECT_EQ(importBank(makeArchive(home.getChildFile("in.zel"), {{"Bank/Good.Corvane_Preset", preset}}), root), 1);
}

// The embedded content's cap is 64 MB; an entry that claims nearly that much but holds a few bytes must not cost the
// claim in memory, and is refused for not holding it.
TEST_F(HostileBanks, a_claimed_size_is_not_allocated_before_the_entry_holds_it)
{
    const auto root = home.getChildFile("root");
    ASSERT_TRUE(root.createDirectory());
    const auto archive = makeArchive(home.getChildFile("in.zel"), {{"Bank/Short.Corvane_Preset", "{}"}});
    const juce::uint32 claimed = 60 * 1024 * 1024;
    patchHeaders(archive, localSize, centralSize, claimed, 4);

    juce::FileInputStream in(archive);
    ASSERT_TRUE(in.openedOk());
    int failures = 0;
    corvane_test::Scoped_Allocation_Count allocations;
    EXPECT_EQ(unpackArchive(in, root, {16, 64 * 1024 * 1024, false}, {}, &failures), 0);
    EXPECT_EQ(failures, 1);
    if (corvane_test::countsEveryAllocation())
    {
        EXPECT_LT(allocations.bytes(), 1024u * 1024u);
    }
    EXPECT_TRUE(contents(root).isEmpty());
}

// Bank entries are read by the preset reader: a value written as text is kept only when it is one finite number;
// otherwise the entry still imports, without that value.
TEST_F(HostileBanks, number_texts_in_entries_are_read_strictly)
{
    const auto root = home.getChildFile("root");
    ASSERT_TRUE(root.createDirectory());
    const auto forms = corvane_test::numberForms();
    std::vector<std::pair<juce::String, std::string>> entries;
    for (size_t i = 0; i < forms.size(); ++i)
        entries.push_back({"Bank/F" + juce::String(static_cast<int>(i)) + ".Corvane_Preset",
                           "{\"settings\":{\"Trim\":\"" + forms[i].text + "\",\"Condition\":0.5}}"});
    ASSERT_EQ(importBank(makeArchive(home.getChildFile("in.zel"), entries), root), static_cast<int>(forms.size()));

    for (size_t i = 0; i < forms.size(); ++i)
    {
        const auto settings =
            readPresetSettings(root.getChildFile("Bank/F" + juce::String(static_cast<int>(i)) + ".Corvane_Preset"));
        ASSERT_TRUE(settings.has_value()) << forms[i].text;
        std::optional<double> trim;
        for (const auto& setting : *settings)
            if (setting.id == "Trim")
                trim = setting.value;
        ASSERT_EQ(trim.has_value(), forms[i].value.has_value()) << forms[i].text;
        if (trim)
        {
            EXPECT_DOUBLE_EQ(*trim, *forms[i].value) << forms[i].text;
        }
    }
}

using NoHome = Fresh_Home;

TEST_F(NoHome, an_empty_missing_or_non_folder_home_writes_nothing_anywhere)
{
    auto processor = makeProcessor();
    const auto notAFolder = home.getChildFile("file");
    ASSERT_TRUE(notAFolder.replaceWithText("x"));
    const auto missing = home.getChildFile("gone");

    for (const auto& value : {juce::String(), missing.getFullPathName(), notAFolder.getFullPathName()})
    {
        SCOPED_TRACE(value.toStdString());
        ::setenv("HOME", value.toRawUTF8(), 1);
        EXPECT_FALSE(writeOptionsFile(*processor));
        EXPECT_FALSE(installFactoryPresets());
        EXPECT_FALSE(installUserGuides());
        EXPECT_EQ(savePreset(*processor, "Anything"), juce::File());
        EXPECT_EQ(getPresetRootFolder(), juce::File());
        processor->loadOptions();
    }
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(juce::File("/.config/Kelmora").exists());
    EXPECT_FALSE(juce::File("/Documents/Kelmora").exists());
    EXPECT_FALSE(juce::File("/Kelmora").exists());
}

using HostileOptions = Fresh_Home;

TEST_F(HostileOptions, a_deep_overflowing_fifo_or_endless_options_file_changes_nothing_and_returns_at_once)
{
    auto processor = makeProcessor();
    ASSERT_TRUE(optionsFolder().createDirectory());
    const auto file = optionsFile();
    const struct
    {
        const char* label;
        std::function<void()> make;
    } cases[]{
        {"100 KB of brackets", [&] { ASSERT_TRUE(file.replaceWithText(juce::String::repeatedString("[", 100000))); }},
        {"hidden brackets", [&] { ASSERT_TRUE(file.replaceWithText(deepPreset())); }},
        {"number past double's range",
         [&] { ASSERT_TRUE(file.replaceWithText("{\"Option_Slider_Weight\": 1.2, \"Option_Resize_Scale\": 1e400}")); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0); }},
        {"link to /dev/zero", [&] { ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(file, true)); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        file.deleteFile();
        c.make();
        corvane::sliderWeight = 1.7;
        processor->resizeScale = 2.0f;
        processor->scaleSettled = false;
        processor->loadOptions();
        EXPECT_FALSE(processor->scaleSettled);
        EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.7);
        EXPECT_FLOAT_EQ(processor->resizeScale, 2.0f);
    }
    file.deleteFile();
    corvane::sliderWeight = 1.0;

    // With the folder missing, a save makes only the folders below the application-data folder.
    optionsFolder().deleteRecursively();
    EXPECT_TRUE(writeOptionsFile(*processor));
    EXPECT_TRUE(optionsFile().existsAsFile());
}
} // namespace
