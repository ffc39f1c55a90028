# JUCE 7.0.5's String sizes a new string from UTF-8 by one decode and fills it by another: the count reads a broken
# sequence (a lead byte without its continuation, a lone continuation byte) as the end of the text, the copy goes on to
# the bytes' real end, and the bytes after such a sequence are written past the heap block. Its byte-range
# constructor copies the bytes as they are, so a String could also hold ill-formed UTF-8 that its iterators then step
# past the terminating NUL of; text from UTF-16, UTF-32 and wchar_t units (a VST3 host's text among them) kept a lone
# surrogate, or a value past U+10FFFF, as bytes that are no UTF-8. Every target compiles juce_core from a copy of its
# unit made here, at configure time, in which each String made or extended from UTF-8 bytes (NUL-terminated, limited
# to a number of characters, a byte range, 8-bit text with a length in bytes, std::string, fromUTF8, the UTF-8 branch
# of createStringFromData, += with bytes) or from wider units (NUL-terminated, limited, a range, wchar_t text and +=
# with it, the UTF-16 branch of createStringFromData) is counted and written by one routine,
# source/shared_constants/Utf8_Text.h, that replaces each ill-formed subsequence by U+FFFD; a character a caller hands
# over by its value (charToString, the padding and replacing functions) is U+FFFD unless it is one. A String made by
# this unit's code therefore holds well-formed UTF-8. JUCE's headers, included everywhere, are left as they are: the
# appendCharPointer templates there still copy UTF-16 or UTF-32 units as they are, and nothing of ours or of the JUCE
# modules we compile calls them with such units. Nothing from JUCE is kept in the repository.
#
# The juce_core interface target's sources are rewritten, so every target in every directory that links juce_core
# (the plug-in, the tests, the host harness, the tools, the fuzz targets, the benchmark) compiles the copy. Configuring
# fails when a replaced text is not found exactly once (another JUCE version), so the patch can never silently stop
# applying.

include("${CMAKE_CURRENT_LIST_DIR}/CorvaneJucePatch.cmake")

set(CORVANE_STRING_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_string_patch")
set(CORVANE_CORE_DIR "${JUCE_MODULES_DIR}/juce_core")
set(CORVANE_CORE_UNIT "${CORVANE_CORE_DIR}/juce_core.cpp")

set(source "${CORVANE_CORE_DIR}/text/juce_String.cpp")
corvane_juce_patch_read(content "${source}")

# Construction: one decode for UTF-8 (and for 8-bit text taken as ASCII, whose bytes above 127 JUCE would otherwise
# turn into values that are no character), by character count and by byte range alike.
corvane_juce_patch_replace(content "${source}" [=[
    static CharPointerType createFromCharPointer (const CharPointerType start, const CharPointerType end)
    {
        if (start.getAddress() == nullptr || start.isEmpty())
            return CharPointerType (emptyString.text);

        auto numBytes = (size_t) (reinterpret_cast<const char*> (end.getAddress())
                                   - reinterpret_cast<const char*> (start.getAddress()));
        auto dest = createUninitialisedBytes (numBytes + sizeof (CharType));
        memcpy (dest.getAddress(), start, numBytes);
        dest.getAddress()[numBytes / sizeof (CharType)] = 0;
        return dest;
    }

    static CharPointerType createFromFixedLength (const char* const src, const size_t numChars)
    {
        auto dest = createUninitialisedBytes (numChars * sizeof (CharType) + sizeof (CharType));
        CharPointerType (dest).writeWithCharLimit (CharPointer_UTF8 (src), (int) (numChars + 1));
        return dest;
    }
]=] [=[
    // Counted and written by the same walk, so the block always holds what is written into it.
    template <typename Input>
    static CharPointerType createFromUTF8Input (const Input& in, size_t maxChars)
    {
        if (in.first() == nullptr)
            return CharPointerType (emptyString.text);

        const auto numBytes = ::corvane::utf8::measure (in, maxChars);

        if (numBytes == 0)
            return CharPointerType (emptyString.text);

        auto dest = createUninitialisedBytes (numBytes + sizeof (CharType));
        const auto written = ::corvane::utf8::write (in, dest.getAddress(), numBytes, maxChars);
        dest.getAddress()[written] = 0;
        return dest;
    }

    static CharPointerType createFromUTF8Bytes (const char* start, const char* end, size_t maxChars)
    {
        return createFromUTF8Input (::corvane::utf8::input (start, end), maxChars);
    }

    static CharPointerType createFromCharPointer (const CharPointer_UTF8 text)
    {
        return createFromUTF8Bytes (text.getAddress(), nullptr, ::corvane::utf8::No_Char_Limit);
    }

    static CharPointerType createFromCharPointer (const CharPointer_UTF8 text, size_t maxChars)
    {
        return createFromUTF8Bytes (text.getAddress(), nullptr, maxChars);
    }

    static CharPointerType createFromCharPointer (const CharPointer_ASCII text)
    {
        return createFromUTF8Bytes (text.getAddress(), nullptr, ::corvane::utf8::No_Char_Limit);
    }

    // JUCE's 8-bit text has a byte per character, so its callers give a length in bytes (a buffer's size, a
    // property's item count) and nothing says a NUL follows them.
    static CharPointerType createFromCharPointer (const CharPointer_ASCII text, size_t maxBytes)
    {
        return createFromUTF8Input (::corvane::utf8::inputOfAtMost (text.getAddress(), maxBytes),
                                    ::corvane::utf8::No_Char_Limit);
    }

    static CharPointerType createFromCharPointer (const CharPointerType start, const CharPointerType end)
    {
        if (end.getAddress() == nullptr || end < start)
            return CharPointerType (emptyString.text);

        return createFromUTF8Bytes (start.getAddress(), end.getAddress(), ::corvane::utf8::No_Char_Limit);
    }

    static CharPointerType createFromFixedLength (const char* const src, const size_t numChars)
    {
        return createFromUTF8Bytes (src, src + numChars, ::corvane::utf8::No_Char_Limit);
    }
]=] "its String still copies a UTF-8 byte range with memcpy and sizes other UTF-8 text by CharPointer_UTF8")

# Construction from UTF-16 and UTF-32 (wchar_t is one of them): JUCE copies any unit it finds, so a lone surrogate, or
# a 32-bit value that is no character, became bytes that are not UTF-8 (a pair whose second half is no low surrogate
# even became a value past U+10FFFF). Decoded by the same rule instead, and a range is never read past its end to
# find a surrogate's partner.
corvane_juce_patch_replace(content "${source}" [=[
    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer text)
    {
        if (text.getAddress() == nullptr || text.isEmpty())
            return CharPointerType (emptyString.text);

        auto bytesNeeded = sizeof (CharType) + CharPointerType::getBytesRequiredFor (text);
        auto dest = createUninitialisedBytes (bytesNeeded);
        CharPointerType (dest).writeAll (text);
        return dest;
    }

    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer text, size_t maxChars)
    {
        if (text.getAddress() == nullptr || text.isEmpty() || maxChars == 0)
            return CharPointerType (emptyString.text);

        auto end = text;
        size_t numChars = 0;
        size_t bytesNeeded = sizeof (CharType);

        while (numChars < maxChars && ! end.isEmpty())
        {
            bytesNeeded += CharPointerType::getBytesRequiredFor (end.getAndAdvance());
            ++numChars;
        }

        auto dest = createUninitialisedBytes (bytesNeeded);
        CharPointerType (dest).writeWithCharLimit (text, (int) numChars + 1);
        return dest;
    }

    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer start, const CharPointer end)
    {
        if (start.getAddress() == nullptr || start.isEmpty())
            return CharPointerType (emptyString.text);

        auto e = start;
        int numChars = 0;
        auto bytesNeeded = sizeof (CharType);

        while (e < end && ! e.isEmpty())
        {
            bytesNeeded += CharPointerType::getBytesRequiredFor (e.getAndAdvance());
            ++numChars;
        }

        auto dest = createUninitialisedBytes (bytesNeeded);
        CharPointerType (dest).writeWithCharLimit (start, numChars + 1);
        return dest;
    }
]=] [=[
    // A null end: up to the terminating zero unit.
    template <class CharPointer>
    static ::corvane::utf8::Units_Input<typename CharPointer::CharType> unitsOf (const CharPointer start,
                                                                                const CharPointer end)
    {
        return { start.getAddress(), end.getAddress() };
    }

    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer text)
    {
        return createFromUTF8Input (unitsOf (text, CharPointer (nullptr)), ::corvane::utf8::No_Char_Limit);
    }

    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer text, size_t maxChars)
    {
        return createFromUTF8Input (unitsOf (text, CharPointer (nullptr)), maxChars);
    }

    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer start, const CharPointer end)
    {
        if (end.getAddress() == nullptr || end < start)
            return CharPointerType (emptyString.text);

        return createFromUTF8Input (unitsOf (start, end), ::corvane::utf8::No_Char_Limit);
    }
]=] "its String still copies UTF-16 and UTF-32 units with CharPointer_UTF8::write")

# The same for the other ways a String is made from wider units, and for a character handed over by its value.
corvane_juce_patch_replace(content "${source}" [=[
String& String::operator+= (const wchar_t* t)
{
    appendCharPointer (castToCharPointer_wchar_t (t));
    return *this;
}
]=] [=[
String& String::operator+= (const wchar_t* t)
{
    // The header's appendCharPointer would copy the units as they are.
    return operator+= (String (t));
}
]=] "String's += of wchar_t text still copies the units with the header's appendCharPointer")
corvane_juce_patch_replace(content "${source}" [=[
        StringCreationHelper builder ((size_t) numChars);

        auto src = unalignedPointerCast<const uint16*> (data + 2);

        if (CharPointer_UTF16::isByteOrderMarkBigEndian (data))
        {
            for (int i = 0; i < numChars; ++i)
                builder.write ((juce_wchar) ByteOrder::swapIfLittleEndian (src[i]));
        }
        else
        {
            for (int i = 0; i < numChars; ++i)
                builder.write ((juce_wchar) ByteOrder::swapIfBigEndian (src[i]));
        }

        builder.write (0);
        return std::move (builder.result);
]=] [=[
        // In this machine's order first, so that a surrogate pair decodes as one character, as in any UTF-16.
        HeapBlock<CharPointer_UTF16::CharType> units ((size_t) numChars + 1);
        auto src = unalignedPointerCast<const uint16*> (data + 2);
        const auto bigEndian = CharPointer_UTF16::isByteOrderMarkBigEndian (data);

        for (int i = 0; i < numChars; ++i)
            units[i] = (CharPointer_UTF16::CharType) (bigEndian ? ByteOrder::swapIfLittleEndian (src[i])
                                                                : ByteOrder::swapIfBigEndian (src[i]));

        units[numChars] = 0;
        return String (CharPointer_UTF16 (units.get()), CharPointer_UTF16 (units.get() + numChars));
]=] "createStringFromData still writes each UTF-16 unit of a text with a byte-order mark as a character")
corvane_juce_patch_replace(content "${source}" [=[
    void write (juce_wchar c)
    {
        bytesWritten += String::CharPointerType::getBytesRequiredFor (c);
]=] [=[
    void write (juce_wchar c)
    {
        c = (juce_wchar) ::corvane::utf8::scalarOrReplacement ((char32_t) (uint32) c);
        bytesWritten += String::CharPointerType::getBytesRequiredFor (c);
]=] "StringCreationHelper still writes the characters it is given as they are")
corvane_juce_patch_replace(content "${source}" [=[
String String::charToString (juce_wchar character)
{
]=] [=[
String String::charToString (juce_wchar character)
{
    character = (juce_wchar) ::corvane::utf8::scalarOrReplacement ((char32_t) (uint32) character);
]=] "charToString still writes the character it is given as it is")
foreach(side Left Right)
    corvane_juce_patch_replace(content "${source}" "
String String::padded${side} (const juce_wchar padCharacter, int minimumLength) const
{
" "
String String::padded${side} (const juce_wchar givenPadCharacter, int minimumLength) const
{
    const auto padCharacter = (juce_wchar) ::corvane::utf8::scalarOrReplacement ((char32_t) (uint32) givenPadCharacter);
" "padded${side} still writes the character it is given as it is")
endforeach()

# Appending bytes: the same walk.
corvane_juce_patch_replace(content "${source}" [=[
    auto extraBytesNeeded = getAddressDifference (endOfTextToAppend.getAddress(),
                                                  startOfTextToAppend.getAddress());
    jassert (extraBytesNeeded >= 0);

    if (extraBytesNeeded > 0)
    {
        auto byteOffsetOfNull = getByteOffsetOfEnd();
        preallocateBytes ((size_t) extraBytesNeeded + byteOffsetOfNull);

        auto* newStringStart = addBytesToPointer (text.getAddress(), (int) byteOffsetOfNull);
        memcpy (newStringStart, startOfTextToAppend.getAddress(), (size_t) extraBytesNeeded);
        CharPointerType (addBytesToPointer (newStringStart, extraBytesNeeded)).writeNull();
    }
]=] [=[
    if (startOfTextToAppend.getAddress() == nullptr || endOfTextToAppend < startOfTextToAppend)
        return;

    const auto in = ::corvane::utf8::input (startOfTextToAppend.getAddress(), endOfTextToAppend.getAddress());
    const auto extraBytesNeeded = ::corvane::utf8::measure (in);

    if (extraBytesNeeded > 0)
    {
        auto byteOffsetOfNull = getByteOffsetOfEnd();
        preallocateBytes (extraBytesNeeded + byteOffsetOfNull);

        auto* newStringStart = addBytesToPointer (text.getAddress(), (int) byteOffsetOfNull);
        const auto written = ::corvane::utf8::write (in, newStringStart, extraBytesNeeded);
        CharPointerType (addBytesToPointer (newStringStart, (int) written)).writeNull();
    }
]=] "its String still appends UTF-8 bytes with memcpy")
corvane_juce_patch_write("${content}" "${CORVANE_STRING_PATCH_DIR}/juce_String.cpp")

# The module's unit: from now on every target that links juce_core compiles the copy, with its String from above and
# the decode declared at file scope.
set(CORVANE_PATCHED_CORE_UNIT "${CORVANE_STRING_PATCH_DIR}/juce_core.cpp")
corvane_juce_patch_unit(juce_core "${CORVANE_CORE_UNIT}" "${CORVANE_PATCHED_CORE_UNIT}"
    RELATIVE_INCLUDES 107
    INCLUDE text/juce_String.cpp "${CORVANE_STRING_PATCH_DIR}/juce_String.cpp"
    HEADERS "${CMAKE_SOURCE_DIR}/source/shared_constants/Utf8_Text.h")
unset(source)
unset(content)
