/*
 * Tests bank export and import against the folder from getPresetRootFolder. Export should pack
 * only the preset files below the named bank, stored rather than compressed, into an archive whose
 * name always ends in .zel. Import should write back only valid presets whose paths stay inside
 * the given root. The small helpers build paths under a "scratch" folder in the home directory,
 * write text files after making their parent folders, and list an archive's entry names in sorted
 * order. All tests write into the same preset root and the same scratch folder.
 */
#include "presets/Preset_Banks.h"

#include "presets/Preset_Files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace corvane;

// Archive entries carry a date from 1980 on.
const juce::Time entryTime(2026, 0, 1, 12, 0, 0, 0, true);

// Content for every entry. It holds no newline, so it reads the same whether a file is written
// with "\n" or "\r\n" line endings.
const juce::String preset = "{\"Info\": \"x\", \"settings\": {\"Trim\": 0.25}}";

// This only builds the path and does not create the folder. Callers create it, or put() creates
// its parent.
juce::File temp(const juce::String& name)
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch").getChildFile(name);
}

// The parent folder is made first so that files can be written several levels deep. Neither call's
// result is checked here; the tests check the files' contents instead.
void put(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText(text);
}

// Names are sorted so that comparisons do not depend on the order of entries in the archive.
juce::StringArray entryNames(const juce::File& archive)
{
    juce::ZipFile zip(archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add(zip.getEntry(i)->filename);
    names.sort(false);
    return names;
}

TEST(PresetBanks, ExportHoldsExactlyThePresetFilesStoredAndNamedFromTheRoot)
{
    const auto root = getPresetRootFolder();
    put(root.getChildFile("Preset/UserPreset/Bass.Corvane_Preset"), preset);
    put(root.getChildFile("Preset/FactoryPreset_v1_0/Pad.Corvane_Preset"), preset);
    // A file dated before archives can store dates is exported all the same.
    ASSERT_TRUE(root.getChildFile("Preset/FactoryPreset_v1_0/Pad.Corvane_Preset")
                    .setLastModificationTime(juce::Time(86400000)));
    // A file without the preset extension, a preset outside the exported bank, and a symbolic link
    // inside the bank must all be missing from the archive.
    put(root.getChildFile("Preset/UserPreset/readme.txt"), "not a preset");
    put(root.getChildFile("Other/x.Corvane_Preset"), preset);
    ASSERT_TRUE(root.getChildFile("Other/x.Corvane_Preset")
                    .createSymbolicLink(root.getChildFile("Preset/UserPreset/link.Corvane_Preset"), true));

    const auto out = temp("out");
    out.createDirectory();
    // Whatever name or extension is chosen, the archive is written as bank.zel. So "bank.txt" is
    // never created, and each export replaces the one before it.
    for (const auto* chosen : {"bank", "bank.txt", "bank.zel"})
    {
        ASSERT_TRUE(exportBank("Preset", out.getChildFile(chosen))) << chosen;
        EXPECT_TRUE(out.getChildFile("bank.zel").existsAsFile());
    }
    EXPECT_FALSE(out.getChildFile("bank.txt").exists());

    const auto archive = out.getChildFile("bank.zel");
    EXPECT_EQ(entryNames(archive), juce::StringArray({"Preset/FactoryPreset_v1_0/Pad.Corvane_Preset",
                                                      "Preset/UserPreset/Bass.Corvane_Preset"}));
    // Stored, not compressed: the archive's bytes contain each preset's text as it is.
    juce::MemoryBlock bytes;
    archive.loadFileAsData(bytes);
    const auto* begin = static_cast<const char*>(bytes.getData());
    const auto* end = begin + bytes.getSize();
    // The replace matches replaceWithText's line endings. With this preset it changes nothing, so
    // the search finds the exact stored bytes.
    const auto text = preset.replace("\n", "\r\n").toStdString();
    EXPECT_NE(std::search(begin, end, text.begin(), text.end()), end);

    // A bank that does not exist, a bank name that climbs out of the root, and a target whose
    // folder is missing all fail.
    EXPECT_FALSE(exportBank("Missing", out.getChildFile("x")));
    EXPECT_FALSE(exportBank("..", out.getChildFile("x")));
    EXPECT_FALSE(exportBank("Preset", temp("no/such/folder/x")));
}

TEST(PresetBanks, ExportingTwiceLeavesOnlyTheSecondArchiveWhichImportsElsewhere)
{
    const auto root = getPresetRootFolder();
    put(root.getChildFile("Preset/UserPreset/Bass.Corvane_Preset"), preset);
    const auto archive = temp("twice.zel");
    // The target starts as about 1 MB of old bytes. An export that kept any of them would be
    // larger than the second export and over 10000 bytes.
    put(archive, juce::String::repeatedString("old bytes ", 100000));

    ASSERT_TRUE(exportBank("Preset", archive));
    const auto size = archive.getSize();
    ASSERT_TRUE(exportBank("Preset", archive));
    EXPECT_EQ(archive.getSize(), size);
    EXPECT_LT(size, 10000);

    const auto elsewhere = temp("elsewhere");
    elsewhere.createDirectory();
    EXPECT_EQ(importBank(archive, elsewhere), 1);
    EXPECT_EQ(elsewhere.getChildFile("Preset/UserPreset/Bass.Corvane_Preset").loadFileAsString(),
              root.getChildFile("Preset/UserPreset/Bass.Corvane_Preset").loadFileAsString());

    // A changed local copy is overwritten by a second import, which still counts one preset.
    put(elsewhere.getChildFile("Preset/UserPreset/Bass.Corvane_Preset"), "changed");
    EXPECT_EQ(importBank(archive, elsewhere), 1);
    EXPECT_NE(elsewhere.getChildFile("Preset/UserPreset/Bass.Corvane_Preset").loadFileAsString(), "changed");
}

TEST(PresetBanks, HostileArchivesWriteOnlyTheirValidPresetsInsideTheRoot)
{
    const auto scratch = temp("hostile");
    scratch.createDirectory();
    const auto outsideTarget = scratch.getChildFile("outside.Corvane_Preset");
    put(outsideTarget, "keep");
    const auto linkSource = scratch.getChildFile("symlink.Corvane_Preset");
    ASSERT_TRUE(outsideTarget.createSymbolicLink(linkSource, true));

    juce::ZipFile::Builder builder;
    const auto add = [&builder](const juce::String& name, const juce::String& text)
    {
        builder.addEntry(new juce::MemoryInputStream(text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, name,
                         entryTime);
    };
    // Entries cover path escapes, an absolute path, backslash escapes, a file without the preset
    // extension, broken JSON, a file padded by 200 KB of spaces, folder entries and a linked file.
    // Only Good should be written.
    add("../escape.Corvane_Preset", preset);
    add("Preset/../../escape2.Corvane_Preset", preset);
    add(scratch.getChildFile("absolute.Corvane_Preset").getFullPathName(), preset);
    add("..\\..\\backslash.Corvane_Preset", preset);
    add("Preset/notes.txt", "text");
    add("Preset/damaged.Corvane_Preset", "{ not json");
    add("Preset/huge.Corvane_Preset", preset + juce::String::repeatedString(" ", 200 * 1024));
    add("Preset/Good.Corvane_Preset", preset);
    add("Preset/Empty/", "");
    add("Preset/Sub/Link/", "");
    builder.addFile(linkSource, 0, "Preset/link.Corvane_Preset");

    const auto archive = scratch.getChildFile("bank.zel");
    {
        juce::FileOutputStream out(archive);
        ASSERT_TRUE(builder.writeToStream(out, nullptr));
    }

    const auto root = getPresetRootFolder();
    // The count is the number of presets written, here just Good.
    EXPECT_EQ(importBank(archive, root), 1);

    juce::StringArray written;
    for (const auto& file : root.findChildFiles(juce::File::findFiles, true, "*"))
        written.add(file.getRelativePathFrom(root));
    EXPECT_EQ(written, juce::StringArray({"Preset/Good.Corvane_Preset"}));
    EXPECT_FALSE(root.getChildFile("Preset/link.Corvane_Preset").exists());
    EXPECT_FALSE(root.getChildFile("Preset/Empty").exists());
    EXPECT_EQ(outsideTarget.loadFileAsString(), "keep");
    EXPECT_FALSE(scratch.getChildFile("absolute.Corvane_Preset").exists());
    // Nothing may land beside the root or at the absolute path, and the file behind the link must
    // keep its text.
    EXPECT_FALSE(root.getParentDirectory().getChildFile("escape.Corvane_Preset").exists());

    put(scratch.getChildFile("plain.zel"), "this is not an archive");
    // Input that cannot be read as an archive, or is missing, gives -1. That is distinct from 0,
    // which means an archive was read but none of its entries was written.
    EXPECT_EQ(importBank(scratch.getChildFile("plain.zel"), root), -1);
    EXPECT_EQ(importBank(scratch.getChildFile("missing.zel"), root), -1);
}

TEST(PresetBanks, ImportDoesNotWriteThroughASymlinkedFolderInTheRoot)
{
    const auto root = getPresetRootFolder();
    const auto outside = temp("linked_outside");
    outside.createDirectory();
    // root/Preset is a link to a folder outside the root. The import must refuse to write through
    // it, return 0 and leave that folder empty.
    ASSERT_TRUE(outside.createSymbolicLink(root.getChildFile("Preset"), true));

    juce::ZipFile::Builder builder;
    builder.addEntry(new juce::MemoryInputStream(preset.toRawUTF8(), preset.getNumBytesAsUTF8(), true), 0,
                     "Preset/New/x.Corvane_Preset", entryTime);
    const auto archive = temp("through_link.zel");
    {
        juce::FileOutputStream out(archive);
        ASSERT_TRUE(builder.writeToStream(out, nullptr));
    }

    EXPECT_EQ(importBank(archive, root), 0);
    EXPECT_TRUE(outside.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
}
} // namespace
