/*
 * Checks the installer that unpacks the embedded archives into the user's documents folder: the
 * factory presets archive, and a guides archive that holds two PDF guides and the fonts' licences.
 * Tests cover the archives' entry order, reinstalling over edited files, a missing documents or
 * home folder, refusal of bad archives, and a symlinked folder inside the target. Opening a guide
 * is checked through an xdg-open stub put first on PATH and driven by the locale variables. The
 * final tests rerun the content archiver and the guide build commands and compare their output
 * byte for byte with the built files. Several tests change HOME, PATH or the locale variables and
 * set them back before they end.
 */
#include "presets/Content_Installer.h"

#include "presets/Preset_Document.h"
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "shared_constants/Shared_Constants.h"
#include "support/Test_Helpers.h"

#include "Corvane_BinaryData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
using namespace corvane;

// Archive entries carry a date from 1980 on.
const juce::Time entryTime(2026, 0, 1, 12, 0, 0, 0, true);

// What the guides' archive carries after the two guides: the fonts' licences, from CORVANE_FONT_DIR.
const char* const fontLicenceFiles[] = {"Font_Licence_Baloo2.txt", "Font_Licence_RobotoMono.txt",
                                        "Font_Licence_TeXGyreAdventor.txt"};

// The factory presets' names in archive order.
const juce::StringArray factoryNames{"Drum2 Snare Tight",
                                     "Drum1 Kick EDM",
                                     "MixBus Mid Drive",
                                     "Master Acoustic",
                                     "MixBus Legend Console",
                                     "Synth Drive",
                                     "Acoustic British Vintage",
                                     "Synth Vintage Lead",
                                     "MixBus Lo-Fi",
                                     "Acoustic Vintage Rock",
                                     "Per Vintage",
                                     "Guitar Crunch Rhythm",
                                     "Guitar Heavy Lead",
                                     "Drum1 Kick Modern",
                                     "Master Indie",
                                     "Strings Pop's Quartet",
                                     "Bass Modern",
                                     "Drum1 Kick Acoustic",
                                     "Per Low Push",
                                     "Drum3 HH Acoustic",
                                     "Synth Lo-Fi",
                                     "Synth Vintage Rhythm",
                                     "Vocal Modern Rock",
                                     "Bass DI",
                                     "Strings Legend Console",
                                     "Drum2 Snare Acoustic",
                                     "Guitar Heavy Rhythm",
                                     "MixBus Modern Push",
                                     "Drum7 Bus Vintage Kits",
                                     "Drum7 Bus Acoustic Kits",
                                     "Drum5 Room Aggressive",
                                     "Drum3 HH Digital",
                                     "MixBus Vintage Console",
                                     "Bass Amp",
                                     "Vocal Natural",
                                     "Per Modern",
                                     "Vocal Female Rock",
                                     "Master Natural",
                                     "Piano Pop's Backing",
                                     "Drum5 Room Acoustic",
                                     "Piano Acoustic",
                                     "Synth EDM Lead",
                                     "Master Country",
                                     "Master Pops",
                                     "Drum6 OH Acoustic",
                                     "-Default-",
                                     "Vocal Male Rock",
                                     "Drum6 OH Modern Console",
                                     "MixBus Damage",
                                     "Piano Legend Console",
                                     "Drum4 Tom Bright",
                                     "Synth EDM Rhythm",
                                     "Guitar Crunch Lead",
                                     "Drum2 Snare Vintage",
                                     "Synth Modern Lead",
                                     "MixBus British Texture",
                                     "Key Lo-Fi",
                                     "Synth Modern Rhythm",
                                     "Drum4 Tom Rock",
                                     "Vocal Male Pops",
                                     "Master Rock",
                                     "Bass Vintage",
                                     "Guitar Clean",
                                     "Vocal Female Pops",
                                     "Acoustic Natural Texture",
                                     "Strings Vintage Drive",
                                     "Guitar Arpeggio",
                                     "Guitar Crunch Cutting",
                                     "Drum2 Snare Lo-Fi",
                                     "Key Vintage",
                                     "Key Old School",
                                     "Synth Clean"};

// Lists a zip's entry names in stored order, directory entries included with their trailing slash.
// The stream reads the bytes in place without copying them, and the ZipFile takes ownership of it
// and deletes it.
juce::StringArray archiveEntries(const void* data, int size)
{
    juce::ZipFile zip(new juce::MemoryInputStream(data, static_cast<size_t>(size), false), true);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add(zip.getEntry(i)->filename);
    return names;
}

// Where installFactoryPresets is expected to put the presets, relative to the documents directory.
juce::File factoryFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Kelmora/Corvane/Preset/FactoryPreset_v1_0");
}

// The presets archive must start with its folder entry and then hold one file per name, in exactly
// the order of factoryNames. Reordering that list breaks this test, although the install tests
// would still pass.
TEST(ContentInstaller, TheEmbeddedArchivesHoldTheirEntriesInOrder)
{
    juce::StringArray expected{"FactoryPreset_v1_0/"};
    for (const auto& name : factoryNames)
        expected.add("FactoryPreset_v1_0/" + name + ".Corvane_Preset");
    EXPECT_EQ(archiveEntries(CorvaneData::Corvane_Factory_Presets_zip, CorvaneData::Corvane_Factory_Presets_zipSize),
              expected);

    // In the guides archive the Japanese guide comes before the English one, and the licences
    // follow in the order of fontLicenceFiles.
    juce::StringArray guides{"Documentation/", "Documentation/Corvane_User_Guide_Japanese.pdf",
                             "Documentation/Corvane_User_Guide.pdf"};
    for (const auto* file : fontLicenceFiles)
        guides.add(juce::String("Documentation/") + file);
    EXPECT_EQ(archiveEntries(userGuideArchive().data, static_cast<int>(userGuideArchive().size)), guides);
}

// What the embedded fonts' licences require to be shipped with the plug-in lands beside the guides, where the guides'
// licence line sends the reader: each SIL Open Font Licence with its copyright line, and TeX Gyre Adventor's GUST Font
// License with its copyright lines and where its complete family is to be had. Every face the plug-in embeds is named
// by one of those texts, so a face cannot be embedded without its licence travelling with it.
TEST(ContentInstaller, TheFontLicencesInstallBesideTheGuides)
{
    // The install folder is found as the parent of the English guide, so the licences are looked
    // for exactly where that guide lies.
    ASSERT_TRUE(installUserGuides());
    const auto folder = userGuideFile(false).getParentDirectory();
    ASSERT_TRUE(userGuideFile(false).existsAsFile());

    // The phrases each licence file must contain.
    const struct
    {
        const char* file;
        std::vector<const char*> says;
    } cases[] = {
        {"Font_Licence_Baloo2.txt",
         {"Copyright 2019 The Baloo 2 Project Authors", "SIL OPEN FONT LICENSE Version 1.1", "5) The Font Software"}},
        {"Font_Licence_RobotoMono.txt",
         {"Copyright 2015 The Roboto Mono Project Authors", "SIL OPEN FONT LICENSE Version 1.1",
          "5) The Font Software"}},
        {"Font_Licence_TeXGyreAdventor.txt",
         {"Copyright 2007-2018 for TeX Gyre extensions by B. Jackowski, J.M. Nowacki", "GUST Font License",
          "LaTeX Project Public License, either version 1.3c", "texgyreadventor-bold.otf",
          "http://www.gust.org.pl/projects/e-foundry/tex-gyre/adventor"}},
    };
    juce::String allTexts;
    for (const auto& c : cases)
    {
        const auto text = folder.getChildFile(c.file).loadFileAsString();
        for (const auto* phrase : c.says)
            EXPECT_TRUE(text.contains(phrase)) << c.file << " lacks \"" << phrase << "\"";
        // The texts are joined so that each face's name below may be found in any one of the
        // licences.
        allTexts += text;
    }

    // Each of the four embedded faces must load a typeface, and that typeface's name must appear
    // in the licence texts.
    for (const auto* font : {&Font_Roboto_Mono_Bold, &Font_Baloo2_Bold, &Font_Baloo2_SemiBold, &Font_URW_Form_Bold})
    {
        const auto typeface = font->getTypeface();
        ASSERT_NE(typeface, nullptr);
        EXPECT_TRUE(allTexts.contains(typeface->getName())) << typeface->getName() << " ships without its licence";
    }

    // Both guides name the files by the prefix they are installed under.
    for (const auto* guide : {"guide_en.txt", "guide_ja.txt"})
        EXPECT_TRUE(juce::File(CORVANE_GUIDE_SOURCES).getChildFile(guide).loadFileAsString().contains("Font_Licence_"))
            << guide;
}

// The recursive search counts files and directories alike, so 72 also rules out any subfolder or
// stray file beside the 72 presets.
TEST(ContentInstaller, FactoryPresetsInstallAsExactlyTheSeventyTwoFilesOfAnEarlierRelease)
{
    ASSERT_TRUE(installFactoryPresets());
    const auto files = factoryFolder().findChildFiles(juce::File::findFilesAndDirectories, true, "*");
    ASSERT_EQ(files.size(), 72);

    int withRetiredMembers = 0;
    for (const auto& name : factoryNames)
    {
        const auto file = factoryFolder().getChildFile(name + ".Corvane_Preset");
        const auto text = file.loadFileAsString();
        // Each file must begin with the exact header, CRLF line ends included, and name the preset
        // it is stored under.
        EXPECT_TRUE(
            text.startsWith("{\r\n  \"Info\": \"Preset Name" + name + "\",\r\n  \"Corvane\": \"Version 1.0.5\""))
            << name;
        EXPECT_FALSE(text.contains("Analog Noise")) << name;
        // All CRLF pairs are removed first, so any line feed that is still left is a bare one.
        EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n')) << name;

        ASSERT_TRUE(readPresetSettings(file).has_value()) << name;
        // The reader leaves out the members it does not know; the file itself still holds them.
        const auto members = juce::JSON::parse(text).getProperty("settings", {});
        auto* settings = members.getDynamicObject();
        ASSERT_NE(settings, nullptr) << name;
        int unknown = 0;
        for (const auto& member : settings->getProperties())
        {
            const auto id = member.name.toString();
            // A member counts as unknown when it is neither a parameter ID nor "reduction".
            // Exactly four presets must hold at least one such member.
            unknown += (ParamId::indexOf(id.toStdString()) < 0 && id != "reduction") ? 1 : 0;
        }
        withRetiredMembers += unknown > 0 ? 1 : 0;
    }
    EXPECT_EQ(withRetiredMembers, 4);
}

// Reinstalling must overwrite a factory file the user has edited but leave alone a file the user
// added to the same folder.
TEST(ContentInstaller, ReinstallingRestoresFactoryFilesAndKeepsTheUsersOwn)
{
    ASSERT_TRUE(installFactoryPresets());
    const auto bassDi = factoryFolder().getChildFile("Bass DI.Corvane_Preset");
    const auto original = bassDi.loadFileAsString();
    bassDi.replaceWithText("changed by the user");
    const auto own = factoryFolder().getChildFile("Mine.Corvane_Preset");
    own.replaceWithText("{}");

    ASSERT_TRUE(installFactoryPresets());
    EXPECT_EQ(bassDi.loadFileAsString(), original);
    EXPECT_EQ(own.loadFileAsString(), "{}");
}

// With the documents directory deleted outright, the install must create the whole path again.
TEST(ContentInstaller, AMissingDocumentsFolderIsCreatedAndAnEmptyArchiveRefused)
{
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    documents.deleteRecursively();
    ASSERT_TRUE(installFactoryPresets());
    EXPECT_TRUE(factoryFolder().getChildFile("-Default-.Corvane_Preset").existsAsFile());

    // Without a home folder there is nobody to install for, and nothing is created.
    const auto home = juce::String::fromUTF8(std::getenv("HOME"));
    const auto missingHome = juce::File(home).getChildFile("gone");
    // HOME is pointed at a folder that does not exist. All three calls must fail, and HOME is
    // restored before the check that nothing was created there.
    setenv("HOME", missingHome.getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE(installFactoryPresets());
    EXPECT_FALSE(installUserGuides());
    EXPECT_FALSE(openUserGuide(true));
    setenv("HOME", home.toRawUTF8(), 1);
    EXPECT_FALSE(missingHome.exists());

    const char junk[] = "not an archive";
    // Bytes that are not a zip are refused, both for a real target folder and for a default
    // juce::File, whose path is empty.
    EXPECT_FALSE(installArchive(junk, sizeof(junk), documents.getChildFile("junk")));
    EXPECT_FALSE(installArchive(junk, sizeof(junk), juce::File()));
}

// target/Linked is a symbolic link to a folder outside the target. Writes through the link must
// not happen, while the plain entry is still written; the install as a whole reports failure.
TEST(ContentInstaller, NothingIsWrittenThroughASymlinkedFolderOfTheTarget)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto target = home.getChildFile("target");
    const auto outside = home.getChildFile("outside");
    target.createDirectory();
    outside.createDirectory();
    ASSERT_TRUE(outside.createSymbolicLink(target.getChildFile("Linked"), true));

    juce::ZipFile::Builder builder;
    // Each entry is stored uncompressed (level 0), and its stream keeps its own copy of the four
    // bytes.
    for (const auto* name : {"Linked/New/", "Linked/New/a.txt", "Linked/b.txt", "Plain/c.txt"})
        builder.addEntry(new juce::MemoryInputStream("data", 4, true), 0, name, entryTime);
    juce::MemoryOutputStream archive;
    ASSERT_TRUE(builder.writeToStream(archive, nullptr));

    EXPECT_FALSE(installArchive(archive.getData(), archive.getDataSize(), target));
    EXPECT_TRUE(outside.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_EQ(target.getChildFile("Plain/c.txt").loadFileAsString(), "data");
}

TEST(ContentInstaller, FactoryPresetsLeaveAnalogNoiseAloneAndDefaultRestoresTheDefaults)
{
    ASSERT_TRUE(installFactoryPresets());
    auto processor = corvane_test::makeProcessor();
    const auto defaults = corvane_test::normalisedValues(*processor);
    // Noise is set to its maximum before any preset is loaded, so that a preset which changed it
    // would show.
    auto& noise = corvane_test::parameter(*processor, "Analog Noise");
    noise.setValueNotifyingHost(1.0f);

    Preset_Info info;
    ASSERT_TRUE(loadPresetFile(*processor, factoryFolder().getChildFile("MixBus Damage.Corvane_Preset"), false, info));
    EXPECT_FLOAT_EQ(noise.getValue(), 1.0f);
    EXPECT_NE(corvane_test::normalisedValues(*processor), defaults);

    // Noise is put back to its default by hand because the presets leave it alone; only then can
    // the whole parameter set equal the fresh processor's.
    ASSERT_TRUE(loadPresetFile(*processor, factoryFolder().getChildFile("-Default-.Corvane_Preset"), false, info));
    noise.setValueNotifyingHost(noise.getDefaultValue());
    EXPECT_EQ(corvane_test::normalisedValues(*processor), defaults);
}

// The language decides the guide; an xdg-open stub first on PATH records what it was asked to open.
TEST(ContentInstaller, TheGuideOpenedFollowsTheUsersLanguage)
{
    // The stub writes its argument count and then each argument, one per line, to record.txt. It
    // is written as plain text with no byte-order mark and with LF line ends, so that the shell
    // can run it.
    const auto bin =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("scratch").getChildFile("stub_bin");
    bin.createDirectory();
    const auto record = bin.getChildFile("record.txt");
    const auto stub = bin.getChildFile("xdg-open");
    stub.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.getFullPathName() + "\"\n", false,
                         false, "\n");
    stub.setExecutePermission(true);

    const auto path = juce::String::fromUTF8(std::getenv("PATH"));
    // The stub's folder is put in front of PATH, so it is found before any real xdg-open.
    setenv("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    // The cases show the order the lookup follows: LC_ALL, then LC_MESSAGES, then LANG. An empty
    // value is passed over, so {"", "ja_JP.UTF-8", "en_GB.UTF-8"} opens the Japanese guide, while
    // LC_ALL "C" wins over two Japanese values. "jam_XX" opens the English guide, so the language
    // must be "ja" exactly and not merely begin with it.
    const struct
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* guide;
    } cases[]{
        {"", "", "ja_JP.UTF-8", "Corvane_User_Guide_Japanese.pdf"},
        {"", "", "en_US.UTF-8", "Corvane_User_Guide.pdf"},
        {"", "", "", "Corvane_User_Guide.pdf"},
        {"", "ja_JP.UTF-8", "en_GB.UTF-8", "Corvane_User_Guide_Japanese.pdf"},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", "Corvane_User_Guide.pdf"},
        {"ja", "", "", "Corvane_User_Guide_Japanese.pdf"},
        {"", "", "jam_XX", "Corvane_User_Guide.pdf"},
        // Values that are not UTF-8 are read with U+FFFD where they break: no language there, but a broken
        // character set after a known language still leaves the language.
        {"ja\xF0"
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         "", "ja_JP.UTF-8", "Corvane_User_Guide.pdf"},
        {"",
         "ja\xC0\xAF"
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         "", "Corvane_User_Guide.pdf"},
        {"", "",
         "ja_JP.\xF0"
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         "Corvane_User_Guide_Japanese.pdf"},
    };
    for (const auto& c : cases)
    {
        // The variables are set to empty strings rather than removed, so the empty case is the one
        // being tested.
        setenv("LC_ALL", c.lcAll, 1);
        setenv("LC_MESSAGES", c.lcMessages, 1);
        setenv("LANG", c.lang, 1);
        // Removed before each case, so a record left by the previous case cannot pass.
        record.deleteFile();

        ASSERT_TRUE(openUserGuide(true)) << c.lang;
        juce::StringArray lines;
        lines.addLines(record.loadFileAsString());
        ASSERT_GE(lines.size(), 2) << c.lang;
        // "1" means xdg-open received exactly one argument, the guide's path.
        EXPECT_EQ(lines[0], "1") << c.lang;
        // The path must equal the installed guide file for that language, as well as end with the
        // expected file name.
        EXPECT_EQ(lines[1], userGuideFile(juce::String(c.guide).contains("Japanese")).getFullPathName()) << c.lang;
        EXPECT_TRUE(lines[1].endsWith(c.guide)) << c.lang;
    }

    juce::MemoryBlock pdf;
    ASSERT_TRUE(userGuideFile(true).loadFileAsData(pdf));
    // The opened file is checked for the PDF signature at its start.
    EXPECT_TRUE(pdf.toString().startsWith("%PDF-"));

    setenv("PATH", path.toRawUTF8(), 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
}
} // namespace

namespace
{
// Runs the content archiver and returns the bytes of the file it wrote. A failed start, a run past
// the hang guard or a non-zero exit code returns an empty block, which cannot equal the embedded
// data.
juce::MemoryBlock runArchiver(const juce::StringArray& arguments, const juce::File& output)
{
    juce::ChildProcess child;
    juce::StringArray command{CORVANE_CONTENT_ARCHIVER};
    command.addArray(arguments);
    if (!child.start(command, 0) || !child.waitForProcessToFinish(corvane_test::hangGuardMilliseconds) ||
        child.getExitCode() != 0)
        return {};

    juce::MemoryBlock bytes;
    output.loadFileAsData(bytes);
    return bytes;
}

TEST(ContentInstaller, TheArchivesAreReproducedByteForByte)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("archives");
    folder.createDirectory();

    const auto presets = folder.getChildFile("presets.zip");
    // The "presets" mode must rebuild the embedded presets archive exactly.
    EXPECT_EQ(runArchiver({"presets", presets.getFullPathName()}, presets),
              juce::MemoryBlock(CorvaneData::Corvane_Factory_Presets_zip,
                                static_cast<size_t>(CorvaneData::Corvane_Factory_Presets_zipSize)));

    const juce::File guides(CORVANE_GUIDE_DIR);
    const auto zip = folder.getChildFile("guides.zip");
    // The guides archive is rebuilt from the Documentation folder name and the files in the same
    // order as the embedded one: the Japanese guide, then the English guide, then each licence.
    juce::StringArray arguments{"zip", zip.getFullPathName(), "Documentation",
                                guides.getChildFile("Corvane_User_Guide_Japanese.pdf").getFullPathName(),
                                guides.getChildFile("Corvane_User_Guide.pdf").getFullPathName()};
    for (const auto* file : fontLicenceFiles)
        arguments.add(juce::File(CORVANE_FONT_DIR).getChildFile(file).getFullPathName());
    EXPECT_EQ(runArchiver(arguments, zip), juce::MemoryBlock(userGuideArchive().data, userGuideArchive().size));
}

// The build's own commands (guide_commands.json), run again into another file, write the same bytes. One test per
// guide, so that the two run side by side.
class GuideWriting : public ::testing::TestWithParam<const char*>
{
};

TEST_P(GuideWriting, TheGuidesAreWrittenAgainByteForByte)
{
    const juce::File built(CORVANE_GUIDE_DIR);
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("guides");
    folder.createDirectory();

    const auto commands = juce::JSON::parse(juce::File(CORVANE_GUIDE_COMMANDS).loadFileAsString());
    const auto* pdf = GetParam();
    // Looks up this PDF's argument list by name. getArray gives null when the JSON has no such
    // array, and the ASSERT below catches that.
    const auto* command = commands[pdf].getArray();
    ASSERT_NE(command, nullptr) << pdf;
    juce::StringArray arguments;
    for (const auto& a : *command)
        arguments.add(a.toString());
    const auto out = folder.getChildFile(pdf);
    // The output is sent to a scratch file, so the built guide is compared with, never
    // overwritten.
    arguments.addArray(juce::StringArray{"--out", out.getFullPathName()});

    juce::ChildProcess child;
    ASSERT_TRUE(child.start(arguments, 0)) << pdf;
    // The guide build is allowed up to 180000 ms, three minutes, before the test gives up.
    ASSERT_TRUE(child.waitForProcessToFinish(180000)) << pdf;
    EXPECT_EQ(child.getExitCode(), 0u) << pdf;
    EXPECT_TRUE(out.hasIdenticalContentTo(built.getChildFile(pdf))) << pdf;
}

// One instance per guide, so that each build runs as its own test.
INSTANTIATE_TEST_SUITE_P(Languages, GuideWriting,
                         ::testing::Values("Corvane_User_Guide.pdf", "Corvane_User_Guide_Japanese.pdf"));
} // namespace
