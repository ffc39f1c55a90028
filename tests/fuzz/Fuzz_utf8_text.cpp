// Bytes becoming text: every way JUCE's String is made from UTF-8 bytes must give our conversion's text, that text
// must be well-formed UTF-8 that reads back as itself, and bytes that are already well-formed must pass unchanged.
#include "shared_constants/Utf8_String.h"
#include "shared_constants/Utf8_Text.h"

#include <cstdint>
#include <cstring>
#include <string>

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
    return 0;
}
