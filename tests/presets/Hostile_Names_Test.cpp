// Names in the user's preset folders that are not UTF-8, as another program or a copy from another system can leave
// them. They used to be turned into Strings unchecked, which wrote past the end of a buffer; now they are passed over
// and every good name beside them is still listed and exported. A bank export also leaves out the names an import
// would refuse, and says what it left out.
#include "presets/Preset_Banks.h"
#include "presets/Preset_Document.h"
#include "presets/Preset_Files.h"
#include "presets/Preset_Lists.h"
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Folder_Listing.h"
#include "shared_constants/Shared_Constants.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

namespace
{
using namespace corvane;

struct Bad_Name
{
    const char* label;
    std::string bytes;
};

// Each is a byte sequence JUCE's decoder misreads: it trusts a lead byte's length, and none of these is well formed.
const Bad_Name badNames[] = {
    {"lone_lead_byte", "x\xF0"},     {"lone_continuation_byte", "\x80x"},
    {"overlong_slash", "a\xC0\xAF"}, {"lead_byte_before_the_extension_dot", "\xE2\x82"},
    {"surrogate", "\xED\xA0\x80"},   {"past_the_last_code_point", "\xF4\x90\x80\x80"},
};

std::string raw(const juce::File& folder, const std::string& name)
{
    return folder.getFullPathName().toStdString() + "/" + name;
}

void makeRawFile(const std::string& path, const std::string& content)
{
    const auto fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
}

void makeRawFolder(const std::string& path)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
}

const std::string presetText = "{\"Info\": \"x\", \"settings\": {\"Trim\": 0.25}}";

juce::String presetName(const juce::String& name)
{
    return name + "." + Preset_Extension;
}

class NonUtf8Names : public ::testing::TestWithParam<Bad_Name>
{
  protected:
    // A bank as the browser sees it: good presets and a good folder, each with a badly named neighbour of its kind,
    // and a badly named folder that holds a good preset.
    void SetUp() override
    {
        root = getPresetRootFolder();
        ASSERT_NE(root, juce::File());
        bank = root.getChildFile("Bank");
        ASSERT_TRUE(bank.getChildFile("Mix").createDirectory());
        ASSERT_TRUE(bank.getChildFile(presetName("Good 1")).replaceWithText(presetText));
        ASSERT_TRUE(bank.getChildFile(presetName("Good 10")).replaceWithText(presetText));
        ASSERT_TRUE(bank.getChildFile("Mix").getChildFile(presetName("Inner")).replaceWithText(presetText));

        const auto bad = GetParam().bytes;
        const auto extension = "." + Preset_Extension.toStdString();
        makeRawFile(raw(bank, bad + extension), presetText);
        makeRawFile(raw(bank.getChildFile("Mix"), bad + extension), presetText);
        makeRawFolder(raw(bank, bad));
        makeRawFile(raw(bank, bad + "/Hidden" + extension), presetText);
    }

    // JUCE's recursive delete, which clears the test's home afterwards, would read these names itself.
    void TearDown() override
    {
        const auto bad = GetParam().bytes;
        const auto extension = "." + Preset_Extension.toStdString();
        ::unlink(raw(bank, bad + "/Hidden" + extension).c_str());
        ::rmdir(raw(bank, bad).c_str());
        ::unlink(raw(bank.getChildFile("Mix"), bad + extension).c_str());
        ::unlink(raw(bank, bad + extension).c_str());
    }

    juce::File root, bank;
};

TEST_P(NonUtf8Names, are_skipped_by_the_preset_lists_which_still_list_every_good_name)
{
    FileListBoxModel model;
    model.scanFolders({bank.getFullPathName(), bank.getChildFile("Mix").getFullPathName()}, "*." + Preset_Extension,
                      true);
    EXPECT_EQ(model.paths,
              juce::StringArray(bank.getChildFile(presetName("Good 1")).getFullPathName(),
                                bank.getChildFile(presetName("Good 10")).getFullPathName(),
                                bank.getChildFile("Mix").getChildFile(presetName("Inner")).getFullPathName()));

    model.scanFolders({bank.getFullPathName()}, "*." + Preset_Extension, false);
    EXPECT_EQ(model.paths, juce::StringArray(bank.getChildFile("Mix").getFullPathName()));
}

TEST_P(NonUtf8Names, are_left_out_of_a_bank_export_which_holds_every_good_preset_and_says_so)
{
    const auto target = root.getSiblingFile("out.zel");
    Bank_Export_Report report;
    ASSERT_TRUE(exportBank("Bank", target, root, &report));
    EXPECT_EQ(report.exported, 3);
    const auto bad = GetParam().bytes + "." + Preset_Extension.toStdString();
    const auto shown = [](const std::string& text) { return readableText(text.data(), text.size()); };
    auto leftOut = report.leftOut;
    leftOut.sort(false);
    juce::StringArray expected("Bank/" + shown(bad), "Bank/" + shown(GetParam().bytes) + "/", "Bank/Mix/" + shown(bad));
    expected.sort(false);
    EXPECT_EQ(leftOut.joinIntoString("\n"), expected.joinIntoString("\n"));

    juce::ZipFile zip(target);
    juce::StringArray entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        entries.add(zip.getEntry(i)->filename);
    entries.sort(false);
    EXPECT_EQ(entries, juce::StringArray("Bank/" + presetName("Good 1"), "Bank/" + presetName("Good 10"),
                                         "Bank/Mix/" + presetName("Inner")));
}

INSTANTIATE_TEST_SUITE_P(UserPresetFolder, NonUtf8Names, ::testing::ValuesIn(badNames),
                         [](const auto& p) { return std::string(p.param.label); });

// Every file below `folder` by its path relative to it, with its content; read with JUCE, so good names only.
std::map<juce::String, juce::String> filesBelow(const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files[f.getRelativePathFrom(folder)] = f.loadFileAsString();
    return files;
}

// A bank with names the importer refuses or would write elsewhere, beside good presets: the archive holds only what
// an import gives back as it was, and the report names the rest. An export used to pack them all and report success,
// and the import then dropped some and put others under another name.
TEST(BankExport, holds_only_what_an_import_gives_back_and_names_what_it_left_out)
{
    const auto root = getPresetRootFolder();
    ASSERT_NE(root, juce::File());
    const auto bank = root.getChildFile("Bank");
    const auto add = [&](const juce::String& relative, const juce::String& content)
    {
        ASSERT_TRUE(bank.getChildFile(relative).getParentDirectory().createDirectory()) << relative;
        ASSERT_TRUE(bank.getChildFile(relative).replaceWithText(content)) << relative;
    };
    const juce::StringArray good{presetName("Good"), "Mix/" + presetName("Inner"),
                                 presetName(juce::String::fromUTF8("Caf\xC3\xA9 \xE9\x9F\xB3"))};
    for (const auto& name : good)
        add(name, presetText);
    add("readme.txt", "not a preset, so not looked at");

    const juce::StringArray refused{presetName("line\nbreak"), presetName("tab\there"),
                                    presetName("drive:c"),     "Mix/" + presetName("back\\slash"),
                                    presetName("Not JSON"),    presetName("Too large")};
    for (const auto& name : refused)
        add(name, presetText);
    add(presetName("Not JSON"), "{\"settings\": ");
    add(presetName("Too large"), juce::String(presetText) + juce::String::repeatedString(" ", Preset_Max_File_Bytes));
    ASSERT_TRUE(bank.getChildFile(presetName("Good")).createSymbolicLink(bank.getChildFile(presetName("link")), true));
    ASSERT_TRUE(bank.getChildFile("Mix").createSymbolicLink(bank.getChildFile("Linked folder"), true));
    juce::String deep;
    for (int level = 1; level <= Folder_Max_Depth + 1; ++level)
        deep += "d" + juce::String(level) + "/";
    add(deep + presetName("Deep"), presetText);
    // Made without JUCE, which reads a leading "~" as another user's home.
    const auto tilde = raw(bank, "~home." + Preset_Extension.toStdString());
    makeRawFile(tilde, presetText);
    const auto notUtf8 = raw(bank, "x\xF0." + Preset_Extension.toStdString());
    makeRawFile(notUtf8, presetText);

    const auto archive = root.getSiblingFile("bank.zel");
    Bank_Export_Report report;
    ASSERT_TRUE(exportBank("Bank", archive, root, &report));
    ::unlink(notUtf8.c_str()); // before JUCE reads the folder below
    ::unlink(tilde.c_str());

    const auto elsewhere = root.getSiblingFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    EXPECT_EQ(importBank(archive, elsewhere), report.exported);
    std::map<juce::String, juce::String> expected;
    for (const auto& name : good)
        expected["Bank/" + name] = presetText;
    EXPECT_EQ(filesBelow(elsewhere), expected);

    // The name that is not UTF-8 with U+FFFD for its broken byte, the folder past the depth limit as a whole.
    juce::StringArray expectedLeftOut{"Bank/" + presetName("link"),
                                      "Bank/" + juce::String::fromUTF8("x\xEF\xBF\xBD.") + Preset_Extension,
                                      "Bank/" + deep, "Bank/~home." + Preset_Extension, "Bank/Linked folder/"};
    for (const auto& name : refused)
        expectedLeftOut.add("Bank/" + name);
    expectedLeftOut.sort(false);
    auto leftOut = report.leftOut;
    leftOut.sort(false);
    EXPECT_EQ(leftOut.joinIntoString("\n"), expectedLeftOut.joinIntoString("\n"));
    EXPECT_FALSE(report.namesRanOut);
}

TEST(BankExport, the_message_counts_the_presets_and_names_what_was_left_out)
{
    Bank_Export_Report report;
    report.exported = 1;
    EXPECT_EQ(describeBankExport(true, report), "Exported 1 preset");
    report.exported = 12;
    report.leftOut = {"Bank/a\nb." + Preset_Extension, "Bank/deep/"};
    const auto replacement = juce::String::charToString(0xFFFD);
    EXPECT_EQ(describeBankExport(true, report),
              "Exported 12 presets; 2 left out: Bank/a" + replacement + "b." + Preset_Extension + ", Bank/deep/");
    for (int i = 0; i < 20; ++i)
        report.leftOut.add("Bank/n" + juce::String(i));
    const auto many = describeBankExport(true, report);
    EXPECT_TRUE(many.contains("22 left out: ")) << many;
    EXPECT_TRUE(many.endsWith(", and 12 more")) << many;
    EXPECT_EQ(describeBankExport(false, report), "The bank could not be exported");
}

// Names on disk, counted without making Strings of them.
int countNames(const std::string& folder)
{
    int count = 0;
    if (auto* stream = ::opendir(folder.c_str()))
    {
        while (const auto* entry = ::readdir(stream))
            count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
        ::closedir(stream);
    }
    return count;
}

TEST(NonUtf8PresetRoot, a_root_linked_into_a_folder_not_named_in_utf8_takes_no_bank_and_deletes_nothing)
{
    // Where a link resolves is only known by its bytes: a folder whose name is not UTF-8 has no String that names
    // it, so nothing can be shown to lie inside it and both writing and deleting are refused. The same link into a
    // folder with a good name works.
    const struct
    {
        std::string folderName;
        bool usable;
    } cases[]{
        {"real\xF0" + std::string(30, 'A'), false},
        {"real\xC0\xAF", false},
        {"real\xED\xA0\x80", false},
        {"real \xC3\xA9", true},
    };

    const auto scratch = getPresetRootFolder().getSiblingFile("linked_roots");
    ASSERT_TRUE(scratch.createDirectory());
    juce::ZipFile::Builder builder;
    builder.addEntry(new juce::MemoryInputStream(presetText.data(), presetText.size(), true), 0,
                     "Bank/" + presetName("Imported"), juce::Time(2026, 0, 1, 12, 0, 0, 0, true));
    const auto archive = scratch.getChildFile("bank.zel");
    {
        juce::FileOutputStream out(archive);
        ASSERT_TRUE(builder.writeToStream(out, nullptr));
    }

    for (const auto& c : cases)
    {
        const auto real = raw(scratch, c.folderName);
        makeRawFolder(real);
        const auto existing = presetName("Existing").toStdString();
        makeRawFile(real + "/" + existing, presetText);
        const auto link = scratch.getChildFile("root");
        ASSERT_EQ(::symlink(real.c_str(), link.getFullPathName().toRawUTF8()), 0);

        EXPECT_EQ(importBank(archive, link), c.usable ? 1 : 0) << c.folderName;
        EXPECT_EQ(countNames(real), c.usable ? 2 : 1) << c.folderName;
        EXPECT_EQ(deletePresetFile(link.getChildFile(presetName("Existing")), link), c.usable) << c.folderName;
        EXPECT_EQ(::access((real + "/" + existing).c_str(), F_OK) == 0, !c.usable) << c.folderName;

        ::unlink(link.getFullPathName().toRawUTF8());
        ::unlink((real + "/" + existing).c_str());
        ::unlink((real + "/Bank/" + presetName("Imported").toStdString()).c_str());
        ::rmdir((real + "/Bank").c_str());
        ::rmdir(real.c_str());
    }
    scratch.deleteRecursively();
}
} // namespace
