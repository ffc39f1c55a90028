// UTF-8 bytes becoming text: JUCE's String, however it is made from bytes, and our conversion of outside bytes give
// the same well-formed text, with U+FFFD for each maximal ill-formed subpart. JUCE's own decoder counted a broken
// sequence as the end of the text and then copied the bytes to their real end, past the block it had sized. Text from
// UTF-16, UTF-32 and wchar_t units follows the same rule: a surrogate without its partner, or a value that is no
// character, is U+FFFD, where JUCE wrote bytes that are not UTF-8.
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Utf8_String.h"
#include "shared_constants/Utf8_Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace corvane;

// U+FFFD, as UTF-8.
const std::string R = "\xEF\xBF\xBD";
// Enough bytes after a broken sequence to reach past the block JUCE's count sized.
const std::string tail(30, 'A');

struct Utf8_Case
{
    const char* label;
    std::string bytes;
    std::string text; // the well-formed UTF-8 the bytes read as
};

const std::vector<Utf8_Case>& utf8Cases()
{
    static const std::vector<Utf8_Case> cases{
        // Well-formed text passes byte for byte, the edges of each range included.
        {"ascii", "plain text", "plain text"},
        {"two_three_four_bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x8E\x9A", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x8E\x9A"},
        {"range_edges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"replacement_character_itself", R, R},
        {"two_byte_characters_only", "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"},
        // Every class of lead byte without its continuation, before plain bytes.
        {"two_byte_lead_alone", "5\xC2" + tail, "5" + R + tail},
        {"e0_lead_alone", "5\xE0" + tail, "5" + R + tail},
        {"three_byte_lead_alone", "5\xE1" + tail, "5" + R + tail},
        {"ed_lead_alone", "5\xED" + tail, "5" + R + tail},
        {"f0_lead_alone", "5\xF0" + tail, "5" + R + tail},
        {"four_byte_lead_alone", "5\xF1" + tail, "5" + R + tail},
        {"f4_lead_alone", "5\xF4" + tail, "5" + R + tail},
        {"three_byte_lead_with_one_continuation", "\xE2\x82" + tail, R + tail},
        {"four_byte_lead_with_two_continuations", "\xF0\x9F\x98" + tail, R + tail},
        {"lead_before_a_lead", "\xC3\xC3\xA9", R + "\xC3\xA9"},
        // Continuation bytes with no lead.
        {"lone_continuation", "\x80" + tail, R + tail},
        {"continuations", "a\x80\xBF\x80z", "a" + R + R + R + "z"},
        // Overlong forms: refused at their second byte, so each byte is a subpart of its own.
        {"overlong_nul", "\xC0\x80", R + R},
        {"overlong_slash", "\xC1\xBF", R + R},
        {"overlong_three_bytes", "\xE0\x80\xAF", R + R + R},
        {"overlong_four_bytes", "\xF0\x80\x80\xAF", R + R + R + R},
        // Surrogates and values past U+10FFFF.
        {"high_surrogate", "\xED\xA0\x80" + tail, R + R + R + tail},
        {"low_surrogate", "\xED\xBF\xBF", R + R + R},
        {"past_10ffff", "\xF4\x90\x80\x80", R + R + R + R},
        {"f5_lead", "\xF5\x80\x80\x80", R + R + R + R},
        // Five- and six-byte forms, and bytes that never occur.
        {"five_byte_form", "\xF8\x88\x80\x80\x80", R + R + R + R + R},
        {"six_byte_form", "\xFC\x84\x80\x80\x80\x80", R + R + R + R + R + R},
        {"fe_ff", "\xFE\xFF", R + R},
        // A sequence cut short by the end of the text is one subpart.
        {"cut_two_byte", "ab\xC3", "ab" + R},
        {"cut_three_byte", "ab\xE2\x82", "ab" + R},
        {"cut_four_byte", "ab\xF0\x9F\x98", "ab" + R},
    };
    return cases;
}

class Utf8Text : public ::testing::TestWithParam<Utf8_Case>
{
};

std::string bytesOf(const juce::String& s)
{
    return s.toStdString();
}

// A heap block holding just these units, with nothing after them, so that reading past them is caught.
template <typename Unit> std::unique_ptr<Unit[]> exactBlock(const Unit* units, size_t count)
{
    auto block = std::make_unique<Unit[]>(count);
    std::memcpy(block.get(), units, count * sizeof(Unit));
    return block;
}

TEST_P(Utf8Text, every_string_made_from_the_bytes_holds_the_same_well_formed_text)
{
    const auto& c = GetParam();
    const auto* p = c.bytes.c_str();
    const auto n = c.bytes.size();

    // The forms given a size read the bytes from a block that holds nothing after them.
    const auto block = exactBlock(p, n);
    const auto* q = block.get();

    EXPECT_EQ(bytesOf(textFromOutsideBytes(q, n)), c.text) << "our conversion";
    EXPECT_EQ(bytesOf(textFromOutsideBytes(p)), c.text) << "our conversion, NUL-terminated";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF8(p))), c.text) << "NUL-terminated";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF8(p), 1000)), c.text) << "character limit";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF8(q), juce::CharPointer_UTF8(q + n))), c.text) << "range";
    EXPECT_EQ(bytesOf(juce::String::fromUTF8(p)), c.text) << "fromUTF8";
    EXPECT_EQ(bytesOf(juce::String::fromUTF8(q, static_cast<int>(n))), c.text) << "fromUTF8 with a size";
    EXPECT_EQ(bytesOf(juce::String(c.bytes)), c.text) << "std::string";
    EXPECT_EQ(bytesOf(juce::String(p)), c.text) << "8-bit text";
    EXPECT_EQ(bytesOf(juce::String(q, n)), c.text) << "8-bit text with a length in bytes";
    EXPECT_EQ(bytesOf(juce::String((c.bytes + "zz").c_str(), n)), c.text) << "8-bit text with a length, text after";
    EXPECT_EQ(bytesOf(juce::String(p, std::numeric_limits<size_t>::max())), c.text) << "8-bit text with no length";
    EXPECT_EQ(bytesOf(juce::String(juce::StringRef(p))), c.text) << "StringRef";

    juce::String appended("x");
    appended += p;
    EXPECT_EQ(bytesOf(appended), "x" + c.text) << "+= bytes";
    juce::String appendedRange("x");
    appendedRange.appendCharPointer(juce::CharPointer_UTF8(q), juce::CharPointer_UTF8(q + n));
    EXPECT_EQ(bytesOf(appendedRange), "x" + c.text) << "append a range";

    // What a String holds reads back as itself, and stepping through its characters ends on its terminating NUL.
    const auto made = juce::String::fromUTF8(p, static_cast<int>(n));
    EXPECT_TRUE(isValidUtf8(made.toRawUTF8(), made.getNumBytesAsUTF8()));
    EXPECT_EQ(made.getNumBytesAsUTF8(), c.text.size());
    EXPECT_EQ(juce::String(made.toRawUTF8()), made);
    auto walked = made.getCharPointer();
    while (!walked.isEmpty())
        ++walked;
    EXPECT_EQ(walked.getAddress(), made.toRawUTF8() + made.getNumBytesAsUTF8()) << "stepping ends on the NUL";

    // Refuse rather than replace: only bytes that read as themselves pass.
    const auto wellFormed = c.bytes == c.text;
    EXPECT_EQ(utf8::isWellFormed(c.bytes.data(), n), wellFormed);
    EXPECT_EQ(pathFromOutsideBytes(c.bytes.data(), n).has_value(), wellFormed);
    if (wellFormed)
    {
        EXPECT_EQ(bytesOf(*pathFromOutsideBytes(c.bytes.data(), n)), c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Text, ::testing::ValuesIn(utf8Cases()),
                         [](const auto& p) { return std::string(p.param.label); });

// Text from wider units: the units, and the well-formed UTF-8 they read as.
struct Utf16_Case
{
    const char* label;
    std::u16string units;
    std::string text;
};

const std::vector<Utf16_Case>& utf16Cases()
{
    static const std::vector<Utf16_Case> cases{
        {"characters_and_a_pair", {0x35, 0xE9, 0xD83C, 0xDF9A}, "5\xC3\xA9\xF0\x9F\x8E\x9A"},
        {"pair_edges", {0xD800, 0xDC00, 0xDBFF, 0xDFFF}, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"high_surrogate_last", {0x35, 0xD800}, "5" + R},
        {"high_surrogate_before_text", {0xD800, 0x41}, R + "A"},
        {"low_surrogate_alone", {0xDC00, 0x41}, R + "A"},
        // JUCE took any unit from DC00 up as the second half, making a value past U+10FFFF of these two.
        {"low_surrogate_before_ffff", {0xDFFF, 0xFFFF}, R + "\xEF\xBF\xBF"},
        {"high_surrogate_before_a_pair", {0xD800, 0xD83C, 0xDF9A}, R + "\xF0\x9F\x8E\x9A"},
        {"pair_reversed", {0xDC00, 0xD800}, R + R},
    };
    return cases;
}

class Utf16Text : public ::testing::TestWithParam<Utf16_Case>
{
};

TEST_P(Utf16Text, every_string_made_from_the_units_holds_the_same_well_formed_text)
{
    using Unit = juce::CharPointer_UTF16::CharType;
    const auto& c = GetParam();
    const auto n = c.units.size();
    const auto* p = reinterpret_cast<const Unit*>(c.units.c_str());
    const auto block = exactBlock(p, n);
    const auto* q = block.get();

    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF16(p))), c.text) << "NUL-terminated";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF16(p), 1000)), c.text) << "character limit";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF16(q), juce::CharPointer_UTF16(q + n))), c.text) << "range";

    // Data with a byte-order mark, in either order.
    for (const bool bigEndian : {false, true})
    {
        std::string data = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const auto unit : c.units)
        {
            const auto high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
            data += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        EXPECT_EQ(bytesOf(juce::String::createStringFromData(data.data(), static_cast<int>(data.size()))), c.text)
            << (bigEndian ? "data, big-endian" : "data, little-endian");
    }
}

INSTANTIATE_TEST_SUITE_P(Units, Utf16Text, ::testing::ValuesIn(utf16Cases()),
                         [](const auto& p) { return std::string(p.param.label); });

struct Utf32_Case
{
    const char* label;
    std::u32string units;
    std::string text;
};

const std::vector<Utf32_Case>& utf32Cases()
{
    static const std::vector<Utf32_Case> cases{
        {"characters", {0x35, 0xE9, 0x1F39A, 0x10FFFF}, "5\xC3\xA9\xF0\x9F\x8E\x9A\xF4\x8F\xBF\xBF"},
        {"surrogates", {0xD800, 0x41, 0xDFFF}, R + "A" + R},
        {"past_10ffff", {0x110000, 0x41, 0x1FFFFF}, R + "A" + R},
        // A negative wchar_t.
        {"all_bits_set", {0xFFFFFFFF, 0x41}, R + "A"},
    };
    return cases;
}

class Utf32Text : public ::testing::TestWithParam<Utf32_Case>
{
};

TEST_P(Utf32Text, every_string_made_from_the_units_holds_the_same_well_formed_text)
{
    using Unit = juce::CharPointer_UTF32::CharType;
    const auto& c = GetParam();
    const auto n = c.units.size();
    const std::wstring wide(c.units.begin(), c.units.end());
    static_assert(sizeof(wchar_t) == sizeof(char32_t));
    const auto* p = reinterpret_cast<const Unit*>(c.units.c_str());
    const auto block = exactBlock(p, n);
    const auto* q = block.get();

    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF32(p))), c.text) << "NUL-terminated";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF32(p), 1000)), c.text) << "character limit";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF32(q), juce::CharPointer_UTF32(q + n))), c.text) << "range";
    EXPECT_EQ(bytesOf(juce::String(wide.c_str())), c.text) << "wchar_t";
    EXPECT_EQ(bytesOf(juce::String(wide.c_str(), 1000)), c.text) << "wchar_t with a character limit";

    juce::String appended("x");
    appended += wide.c_str();
    EXPECT_EQ(bytesOf(appended), "x" + c.text) << "+= wchar_t text";
    juce::String appendedOneByOne("x");
    for (const auto unit : wide)
        appendedOneByOne += unit;
    EXPECT_EQ(bytesOf(appendedOneByOne), "x" + c.text) << "+= each wchar_t";
}

INSTANTIATE_TEST_SUITE_P(Units, Utf32Text, ::testing::ValuesIn(utf32Cases()),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(Utf8TextLimits, a_range_of_units_is_not_read_past_for_a_surrogates_partner)
{
    // The pair's second half lies past the range's end, in a block of which the range is all.
    const std::u16string units{0x41, 0xD83C, 0xDF9A};
    const auto block = exactBlock(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(units.data()), 2);
    const juce::String text(juce::CharPointer_UTF16(block.get()), juce::CharPointer_UTF16(block.get() + 2));
    EXPECT_EQ(bytesOf(text), "A" + R);
}

TEST(Utf8TextLimits, a_character_given_by_its_value_is_written_only_when_it_is_one)
{
    const std::vector<juce::juce_wchar> notCharacters{static_cast<juce::juce_wchar>(0xD800),
                                                      static_cast<juce::juce_wchar>(0xDFFF),
                                                      static_cast<juce::juce_wchar>(0x110000), -1};
    for (const auto value : notCharacters)
    {
        SCOPED_TRACE(static_cast<unsigned>(value));
        EXPECT_EQ(bytesOf(juce::String::charToString(value)), R);
        EXPECT_EQ(bytesOf(juce::String("ab").paddedLeft(value, 3)), R + "ab");
        EXPECT_EQ(bytesOf(juce::String("ab").paddedRight(value, 3)), "ab" + R);
        EXPECT_EQ(bytesOf(juce::String("ab").replaceCharacter('a', value)), R + "b");
    }
    EXPECT_EQ(bytesOf(juce::String::charToString(0x1F39A)), "\xF0\x9F\x8E\x9A");
    EXPECT_EQ(bytesOf(juce::String("ab").paddedLeft(0xE9, 3)), std::string("\xC3\xA9") + "ab");
}

TEST(Utf8TextLimits, a_character_limit_and_a_nul_count_decoded_characters)
{
    const std::string bytes = "a\xF0"
                              "bc";
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF8(bytes.c_str()), 3)), "a" + R + "b");
    EXPECT_EQ(bytesOf(juce::String(juce::CharPointer_UTF8(bytes.c_str()), 2)), "a" + R);

    // A NUL ends the text, for JUCE as for our conversion; a path with one is refused.
    const std::string withNul("ab\0\xF0z", 5);
    EXPECT_EQ(bytesOf(juce::String::fromUTF8(withNul.data(), 5)), "ab");
    EXPECT_EQ(bytesOf(textFromOutsideBytes(withNul.data(), withNul.size())), "ab");
    EXPECT_FALSE(pathFromOutsideBytes(withNul.data(), withNul.size()).has_value());
    EXPECT_FALSE(pathFromOutsideBytes(nullptr).has_value());
    EXPECT_TRUE(textFromOutsideBytes(nullptr).isEmpty());

    // Data whose encoding is guessed takes the same rule when it is taken as UTF-8 (JUCE's own check lets a
    // surrogate through to the UTF-8 branch).
    const std::string surrogate = "ab\xED\xA0\x80";
    EXPECT_EQ(bytesOf(juce::String::createStringFromData(surrogate.data(), static_cast<int>(surrogate.size()))),
              "ab" + R + R + R);
}

TEST(Utf8TextLimits, the_decoder_writes_no_more_than_it_is_given_room_for)
{
    const std::string bytes = "\xE3\x81\x82\xE3\x81\x82";
    const auto in = utf8::input(bytes.data(), bytes.data() + bytes.size());
    ASSERT_EQ(utf8::measure(in), 6u);
    char room[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
    EXPECT_EQ(utf8::write(in, room, 4), 3u) << "the second character does not fit in the last byte";
    EXPECT_EQ(room[3], '-');
}
} // namespace
