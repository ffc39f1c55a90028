// The readers of outside input: the JSON parser, the checked file reader, the safe writer and the user's folders.
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Json_Input.h"
#include "shared_constants/Safe_File_Write.h"
#include "shared_constants/User_Folders.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace
{
using namespace corvane;

// Builds count copies of text as one string, so count 32 gives 32 brackets.
std::string repeated(const std::string& text, int count)
{
    return juce::String::repeatedString(juce::String(text), count).toStdString();
}

// The names the cases below read back.
const Known_Names testNames{"a", "b", "big", "d", "i", "n", "s", "settings", "u", "x"};

// Every case goes through the same reader with the same known names. A refused document comes back
// as a void var.
juce::var parse(const std::string& bytes)
{
    return parseOutsideJson(bytes.data(), bytes.size(), testNames);
}

// One named document, and whether the reader should accept it. The name also becomes the test
// instance's name.
struct Json_Case
{
    const char* name;
    std::string bytes;
    bool accepted;
};

// Failure messages show the case name and not the document, which may run to 65000 brackets.
void PrintTo(const Json_Case& c, std::ostream* os)
{
    *os << c.name;
}

class JsonReader : public ::testing::TestWithParam<Json_Case>
{
};

// Each refused case once crashed, overflowed, was accepted by the pre-scan the reader replaced, or was read short: a
// NUL byte ended the document (what followed it was never looked at) and a decoded NUL cut a key or text short.
TEST_P(JsonReader, refuses_what_breaks_a_limit_and_reads_the_rest)
{
    const auto& c = GetParam();
    const auto parsed = parse(c.bytes);
    EXPECT_EQ(!parsed.isVoid(), c.accepted);
}

// Nesting 32 brackets deep is accepted and 33 is refused, which puts the depth limit at 32. The
// zero-byte documents are built with an explicit length, so the std::string keeps the NUL and
// every byte after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReader,
    ::testing::Values(
        Json_Case{"preset", R"({"Info":"Preset NameX","Corvane":"Version 1.0.7","settings":{"Hi Gain":0.5}})", true},
        Json_Case{"byte_order_mark", "\xEF\xBB\xBF{\"settings\":{\"Trim\":0.25}}", true},
        Json_Case{"nesting_at_the_limit", repeated("[", 32) + repeated("]", 32), true},
        Json_Case{"nesting_past_the_limit", repeated("[", 33) + repeated("]", 33), false},
        Json_Case{"single_quote_hides_brackets", "{\"settings\":{\"Hi Gain\":0.5},\"x\":['\"', " + repeated("[", 65000),
                  false},
        Json_Case{"lead_byte_hides_brackets", "{\"settings\":{},\"x\":[\"\xF4\", " + repeated("[", 65000), false},
        Json_Case{"lone_lead_byte_at_the_end", "{\"a\":\"\xF4", false},
        Json_Case{"invalid_utf8_in_a_string", "{\"a\":\"\xC0\xAF\"}", false},
        Json_Case{"thirty_digit_integer", "{\"a\":123456789012345678901234567890}", true},
        Json_Case{"overflowing_exponent", "{\"a\":1e999}", false},
        Json_Case{"too_many_values", "[" + repeated("0,", 100000) + "0]", false},
        Json_Case{"empty_key", "{\"\":1}", false}, Json_Case{"trailing_text", "{} x", false},
        Json_Case{"empty", "", false}, Json_Case{"zero_byte_after_the_document", std::string("{\"a\":1}\0{", 9), false},
        Json_Case{"zero_byte_before_garbage", std::string("{\"a\":1}\0garbage", 15), false},
        Json_Case{"zero_byte_between_members", std::string("{\"a\":1,\0\"b\":2}", 14), false},
        Json_Case{"key_that_is_only_an_escaped_zero", R"({"\u0000":1})", false},
        Json_Case{"key_that_an_escaped_zero_would_cut_to_another", R"({"a":1,"a\u0000b":2})", false},
        Json_Case{"text_with_an_escaped_zero", R"({"a":"1.0.8\u0000x"})", false},
        Json_Case{"escaped_control_characters_other_than_zero", R"({"a\u0001":"\u001f\t"})", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// An integer that fits an int comes back as an int, and 4294967296 comes back as an int64.
// 18446744073709551615, being past the int64 range, comes back as a double.
TEST(JsonReader, builds_juce_values_of_the_same_kinds_as_juce_s_own_parser)
{
    // Every key here is one of testNames.
    const auto parsed = parse(
        R"({"i":7,"big":4294967296,"u":18446744073709551615,"d":0.25,"s":"t\u00e9","b":true,"n":null,"a":[1,"x"]})");
    auto* object = parsed.getDynamicObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->getProperty("i").isInt());
    EXPECT_EQ(static_cast<int>(object->getProperty("i")), 7);
    EXPECT_TRUE(object->getProperty("big").isInt64());
    EXPECT_EQ(static_cast<juce::int64>(object->getProperty("big")), 4294967296LL);
    EXPECT_TRUE(object->getProperty("u").isDouble());
    EXPECT_DOUBLE_EQ(static_cast<double>(object->getProperty("d")), 0.25);
    EXPECT_EQ(object->getProperty("s").toString(), juce::String(juce::CharPointer_UTF8("t\xC3\xA9")));
    EXPECT_TRUE(object->getProperty("b").isBool());
    EXPECT_TRUE(object->getProperty("n").isVoid());
    ASSERT_TRUE(object->getProperty("a").isArray());
    EXPECT_EQ(object->getProperty("a").size(), 2);
    EXPECT_EQ(object->getProperty("a")[1].toString(), "x");

    // The integer JUCE's own parser overflowed on is read as the double it is.
    const auto huge = parse("{\"a\":123456789012345678901234567890}");
    ASSERT_NE(huge.getDynamicObject(), nullptr);
    // 1.2345678901234568e29 is the nearest double to the 30-digit integer.
    EXPECT_DOUBLE_EQ(static_cast<double>(huge.getDynamicObject()->getProperty("a")), 1.2345678901234568e29);
}

// A folder of its own for each test, removed afterwards.
class Scratch : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Each test gets a fresh folder, and TearDown removes it with everything inside.
        folder = corvane_test::makeScratchFolder("corvane_outside_input");
        ASSERT_TRUE(folder.isDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

using CheckedRead = Scratch;

TEST_F(CheckedRead, reads_a_regular_file_or_a_link_to_one_within_the_cap)
{
    const auto file = folder.getChildFile("preset");
    ASSERT_TRUE(file.replaceWithText("0123456789"));
    // A cap of 10 admits the 10-byte file.
    const auto bytes = readRegularFile(file, 10);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->toString(), "0123456789");
    // A cap of 9 refuses the same 10 bytes, so the cap is the largest size allowed.
    EXPECT_FALSE(readRegularFile(file, 9).has_value());

    const auto link = folder.getChildFile("link");
    // The link is followed, and its target is a regular file within the cap.
    ASSERT_TRUE(file.createSymbolicLink(link, true));
    EXPECT_TRUE(readRegularFile(link, 10).has_value());

    const auto empty = folder.getChildFile("empty");
    ASSERT_TRUE(empty.create().wasOk());
    ASSERT_TRUE(readRegularFile(empty, 10).has_value());
    // An empty file yields an empty block, not an empty optional.
    EXPECT_EQ(readRegularFile(empty, 10)->getSize(), 0u);
}

// A FIFO would block the reading thread until a writer came; a device would be read without end. Both return at once.
TEST_F(CheckedRead, refuses_fifos_devices_folders_and_missing_files_without_blocking)
{
    const auto fifo = folder.getChildFile("fifo");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = folder.getChildFile("zero");
    // A link to a device is checked, as well as the device /dev/null itself.
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(zero, true));

    // juce::File() is the default, empty path.
    for (const auto& file : {fifo, zero, juce::File("/dev/null"), folder, folder.getChildFile("missing"), juce::File()})
    {
        SCOPED_TRACE(file.getFullPathName().toStdString());
        EXPECT_FALSE(readRegularFile(file, 1 << 20).has_value());
        // The stream opener refuses the same files that the whole-file reader does.
        EXPECT_EQ(openRegularFile(file, 1 << 20), nullptr);
    }
}

TEST_F(CheckedRead, a_stream_reads_only_the_size_it_checked)
{
    const auto file = folder.getChildFile("archive");
    ASSERT_TRUE(file.replaceWithText("abcdef"));
    // The size is checked against the cap when the stream opens: 6 bytes under a cap of 5 give no
    // stream.
    EXPECT_EQ(openRegularFile(file, 5), nullptr);

    auto stream = openRegularFile(file, 6);
    ASSERT_NE(stream, nullptr);
    // Growing the file afterwards does not grow what the stream reads.
    ASSERT_TRUE(file.appendText("ghijkl"));
    EXPECT_EQ(stream->getTotalLength(), 6);
    EXPECT_EQ(stream->readEntireStreamAsString(), "abcdef");
    // Seeking within the checked size still works, so position 2 reads "cd".
    EXPECT_TRUE(stream->setPosition(2));
    char two[2]{};
    EXPECT_EQ(stream->read(two, 2), 2);
    EXPECT_EQ(std::string(two, 2), "cd");
}

TEST(Utf8, only_well_formed_sequences_pass)
{
    const std::pair<std::string, bool> cases[]{
        {"plain", true},
        {"\xC3\xA9\xE3\x81\x82\xF0\x9F\x8E\x9A", true},
        {"\xF4", false},             // cut short by the end
        {"\xE3\x81", false},         // cut short by the end
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\x80", false},             // continuation without a lead
        {"\xE3\x41\x81", false},     // lead followed by a plain byte
    };
    // A failure prints the bytes in hex, since some of them are not printable.
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(isValidUtf8(bytes.data(), bytes.size()), valid)
            << juce::String::toHexString(bytes.data(), (int)bytes.size());
}

using SafeWrite = Scratch;

TEST_F(SafeWrite, a_target_with_the_longest_name_the_file_system_allows_is_written)
{
    // 251 "n"s plus ".cvp" make 255 bytes, the usual longest file name on Linux file systems.
    const auto target = folder.getChildFile(juce::String::repeatedString("n", 251) + ".cvp");
    ASSERT_EQ(target.getFileName().getNumBytesAsUTF8(), 255);
    EXPECT_TRUE(replaceFileText(target, "first"));
    // The second write replaces an existing target.
    EXPECT_TRUE(replaceFileText(target, "second"));
    EXPECT_EQ(target.loadFileAsString(), "second");
    // Only the target is left: no temporary file stays behind.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

TEST_F(SafeWrite, a_missing_folder_is_not_created_and_a_failed_write_keeps_the_old_content)
{
    const auto missing = folder.getChildFile("a/b/c/options");
    // The three missing levels of folders make the write fail.
    EXPECT_FALSE(replaceFileText(missing, "x"));
    // Not even the first missing level is created.
    EXPECT_FALSE(folder.getChildFile("a").exists());

    // A write the file system cuts short (here a file-size limit, as a full disk would) keeps the old content and
    // leaves no temporary file.
    const auto target = folder.getChildFile("kept");
    ASSERT_TRUE(target.replaceWithText("old"));
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered, to 4 bytes. "old" already exists, and the new text is far
    // longer.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the signal are restored right after this one call, before any check runs.
    const bool written = replaceFileText(target, "new content longer than the limit");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_FALSE(written);
    EXPECT_EQ(target.loadFileAsString(), "old");
    // Only "kept" remains in the folder.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);
}

// Points HOME somewhere else for one test.
class Home_Override
{
  public:
    // A null value removes HOME. Any other value, even an empty one, sets it.
    explicit Home_Override(const char* value)
    {
        if (const auto* old = std::getenv("HOME"))
            saved = old;
        if (value == nullptr)
            ::unsetenv("HOME");
        else
            ::setenv("HOME", value, 1);
    }
    // HOME is set back to the saved value when the scope ends.
    ~Home_Override() { ::setenv("HOME", saved.c_str(), 1); }

  private:
    // This stays empty when HOME was unset on entry.
    std::string saved;
};

using UserFolders = Scratch;

TEST_F(UserFolders, an_empty_missing_or_non_folder_home_gives_no_folder_to_write_in)
{
    const auto file = folder.getChildFile("file");
    ASSERT_TRUE(file.replaceWithText("x"));
    const auto missing = folder.getChildFile("gone").getFullPathName().toStdString();
    const auto notAFolder = file.getFullPathName().toStdString();

    // The three homes are an empty string, a path that does not exist and a regular file.
    for (const auto* home : {"", missing.c_str(), notAFolder.c_str()})
    {
        SCOPED_TRACE(home);
        const Home_Override override(home);
        EXPECT_EQ(userApplicationDataFolder(), juce::File());
        EXPECT_EQ(userDocumentsFolder(), juce::File());
        // childOf on the empty File is also the empty File, so no path is built under a home that
        // is not usable.
        EXPECT_EQ(childOf(userDocumentsFolder(), "Kelmora/Corvane"), juce::File());
    }
    // Asking for the folders never creates the missing home.
    EXPECT_FALSE(juce::File(missing).exists());

    const Home_Override usable(folder.getFullPathName().toRawUTF8());
    // With a usable home, both folders sit directly inside it.
    EXPECT_EQ(userApplicationDataFolder(), folder.getChildFile(".config"));
    EXPECT_EQ(userDocumentsFolder(), folder.getChildFile("Documents"));
}
} // namespace
