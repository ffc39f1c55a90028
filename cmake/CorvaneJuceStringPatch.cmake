# JUCE 7.0.5's String sizes a new string from UTF-8 by one decode and fills it by another: the count reads a broken
# sequence (a lead byte without its continuation, a lone continuation byte) as the end of the text, the copy goes on to
# the bytes' real end, and the bytes after such a sequence are written past the heap block. Its byte-range
# constructor copies the bytes as they are, so a String could also hold ill-formed UTF-8 that its iterators then step
# past the terminating NUL of. Every target compiles juce_core from a copy of its unit made here, at configure time, in
# which each String made or extended from UTF-8 bytes (NUL-terminated, limited to a number of characters, a byte
# range, std::string, fromUTF8, the UTF-8 branch of createStringFromData, += with bytes) is counted and written by one
# routine, source/shared_constants/Utf8_Text.h, that replaces each ill-formed subsequence by U+FFFD. A String's content
# is therefore always well-formed UTF-8; JUCE's headers, included everywhere, are left as they are. Nothing from JUCE
# is kept in the repository.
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
    static CharPointerType createFromUTF8Bytes (const char* start, const char* end, size_t maxChars)
    {
        if (start == nullptr)
            return CharPointerType (emptyString.text);

        const auto in = ::corvane::utf8::input (start, end);
        const auto numBytes = ::corvane::utf8::measure (in, maxChars);

        if (numBytes == 0)
            return CharPointerType (emptyString.text);

        auto dest = createUninitialisedBytes (numBytes + sizeof (CharType));
        const auto written = ::corvane::utf8::write (in, dest.getAddress(), numBytes, maxChars);
        dest.getAddress()[written] = 0;
        return dest;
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

    static CharPointerType createFromCharPointer (const CharPointer_ASCII text, size_t maxChars)
    {
        return createFromUTF8Bytes (text.getAddress(), nullptr, maxChars);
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
