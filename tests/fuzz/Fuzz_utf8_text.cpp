// Bytes becoming text: every way JUCE's String is made from UTF-8 bytes must give our conversion's text, that text
// must be well-formed UTF-8 that reads back as itself, and bytes that are already well-formed must pass unchanged. The
// same bytes taken as UTF-16 and UTF-32 units must give well-formed text, the same whichever way the String is made.
#include "shared_constants/Utf8_String.h"
#include "shared_constants/Utf8_Text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string bytesOf(const juce::String& s)
{
    return std::string(s.toRawUTF8(), s.getNumBytesAsUTF8());
}

bool wellFormedText(const std::string& text)
{
    return corvane::utf8::isWellFormed(text.data(), text.size()) && std::memchr(text.data(), 0, text.size()) == nullptr;
}

// The input's bytes as units of this machine's order: up to the first zero unit, a range of exactly the units (a heap
// block holding nothing after them), and the same text with a byte-order mark as data.
template <typename CharPointer> void checkUnits(const uint8_t* data, size_t size)
{
    using Unit = typename CharPointer::CharType;
    const auto count = size / sizeof(Unit);
    std::vector<Unit> units(count);
    if (count > 0)
        std::memcpy(units.data(), data, count * sizeof(Unit));
    std::vector<Unit> terminated(units);
    terminated.push_back(0);

    const juce::String made(CharPointer(terminated.data()));
    const auto text = bytesOf(made);
    check(wellFormedText(text));
    check(bytesOf(juce::String(CharPointer(terminated.data()), count + 1)) == text);
    if (count > 0)
        check(bytesOf(juce::String(CharPointer(units.data()), CharPointer(units.data() + count))) == text);

    if constexpr (sizeof(Unit) == 2)
    {
        std::string withMark = "\xFF\xFE"; // little-endian, this machine's order
        withMark.append(reinterpret_cast<const char*>(terminated.data()), count * sizeof(Unit));
        check(bytesOf(juce::String::createStringFromData(withMark.data(), static_cast<int>(withMark.size()))) == text);
    }
    else
    {
        // Each value is itself when it is a character, U+FFFD when not.
        std::u32string expected;
        for (const auto unit : terminated)
        {
            if (unit == 0)
                break;
            const auto value = static_cast<char32_t>(static_cast<uint32_t>(unit));
            expected += value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF) ? value : char32_t{0xFFFD};
        }
        const auto decoded = made.toUTF32();
        check(std::u32string(reinterpret_cast<const char32_t*>(decoded.getAddress())) == expected);

        std::wstring wide(terminated.begin(), terminated.end() - 1);
        check(bytesOf(juce::String(wide.c_str())) == text);
        juce::String appended("x");
        appended += wide.c_str();
        check(bytesOf(appended) == "x" + text);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto* bytes = input.c_str(); // NUL-terminated: the text ends at the first NUL for every form
    const auto text = bytesOf(textFromOutsideBytes(input.data(), input.size()));

    check(utf8::isWellFormed(text.data(), text.size()));
    check(std::memchr(text.data(), 0, text.size()) == nullptr);
    check(bytesOf(juce::String::fromUTF8(input.data(), static_cast<int>(input.size()))) == text);
    check(bytesOf(juce::String::fromUTF8(bytes)) == text);
    check(bytesOf(juce::String(juce::CharPointer_UTF8(bytes))) == text);
    check(bytesOf(juce::String(juce::CharPointer_UTF8(bytes), size + 1)) == text);
    check(bytesOf(juce::String(input)) == text);
    check(bytesOf(juce::String(bytes)) == text);
    // A length is a number of bytes: libFuzzer's block holds nothing after them.
    check(bytesOf(juce::String(reinterpret_cast<const char*>(data), size)) == text);
    juce::String appended("x");
    appended += bytes;
    check(bytesOf(appended) == "x" + text);

    // The text reads back as itself, and stepping through it ends on its terminating NUL.
    const auto made = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    check(bytesOf(made) == text);
    auto walked = made.getCharPointer();
    while (!walked.isEmpty())
        ++walked;
    check(walked.getAddress() == made.toRawUTF8() + text.size());

    // Well-formed bytes up to the first NUL pass byte for byte; a path is taken only when all of them do.
    const auto beforeNul = std::string(bytes);
    check(utf8::isWellFormed(beforeNul.data(), beforeNul.size()) == (text == beforeNul));
    const auto path = pathFromOutsideBytes(input.data(), input.size());
    check(path.has_value() == (text == input));
    if (path)
        check(bytesOf(*path) == input);

    checkUnits<juce::CharPointer_UTF16>(data, size);
    checkUnits<juce::CharPointer_UTF32>(data, size);
    return 0;
}
