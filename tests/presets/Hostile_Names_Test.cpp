// Names in the user's preset folders that are not UTF-8, as another program or a copy from another system can leave
// them. They used to be turned into Strings unchecked, which wrote past the end of a buffer; now they are passed over
// and every good name beside them is still listed and exported.
#include "presets/Preset_Banks.h"
#include "presets/Preset_Files.h"
#include "presets/Preset_Lists.h"
#include "shared_constants/Shared_Constants.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST_P(NonUtf8Names, are_left_out_of_a_bank_export_which_holds_every_good_preset)
{
    const auto target = root.getSiblingFile("out.zel");
    ASSERT_TRUE(exportBank("Bank", target, root));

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
