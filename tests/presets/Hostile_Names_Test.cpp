// Names in the user's preset folders that are not UTF-8, as another program or a copy from another system can leave
// them. They used to be turned into Strings unchecked, which wrote past the end of a buffer; now they are passed over
// and every good name beside them is still listed and exported.
#include "presets/Preset_Banks.h"
#include "presets/Preset_Files.h"
#include "presets/Preset_Lists.h"
#include "shared_constants/Shared_Constants.h"

#include <gtest/gtest.h>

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
} // namespace
