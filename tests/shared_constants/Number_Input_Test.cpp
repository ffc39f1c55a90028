/*
 * Checks both number readers. readNumber gives a value only when every given byte forms one finite
 * number. readTypedNumber also allows blanks around the number and an optional unit after it.
 */
#include "shared_constants/Number_Input.h"

#include "support/Number_Forms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using corvane::readNumber;
using corvane::readTypedNumber;

TEST(NumberInput, reads_only_a_whole_finite_number)
{
    for (const auto& form : corvane_test::numberForms())
    {
        const auto read = readNumber(juce::String::fromUTF8(form.text.data(), static_cast<int>(form.text.size())));
        // This is asserted first, so the dereferences below run only when both sides hold a value.
        ASSERT_EQ(read.has_value(), form.value.has_value()) << '"' << form.text << '"';
        if (read)
        {
            EXPECT_DOUBLE_EQ(*read, *form.value) << '"' << form.text << '"';
        }
    }
}

// The bytes are read as given: nothing past the stated size, and a NUL inside them is not an end.
TEST(NumberInput, reads_exactly_the_bytes_it_is_given)
{
    const char text[] = "0.25e4294967296";
    // A size of 4 covers just "0.25". The full length adds an exponent too large for a double, and
    // that is refused.
    ASSERT_TRUE(readNumber(text, 4).has_value());
    EXPECT_EQ(*readNumber(text, 4), 0.25);
    EXPECT_FALSE(readNumber(text, sizeof(text) - 1).has_value());
    // The literal is split so that the "1" is not taken into an octal escape. The 5 bytes hold a
    // NUL and then "1", and the NUL makes the text refused instead of ending it.
    EXPECT_FALSE(readNumber("0.5\0"
                            "1",
                            5)
                     .has_value());
    EXPECT_FALSE(readNumber(nullptr, 0).has_value());
    // A negative zero keeps its sign.
    EXPECT_TRUE(std::signbit(*readNumber("-0", 2)));
}

TEST(NumberInput, typed_text_may_have_blanks_and_its_unit)
{
    // Tab, CR and LF count as blanks, but a vertical tab does not. The unit "dB" also accepts
    // "2DB", and a unit given to the reader may still be left out of the typed text.
    const struct
    {
        const char* typed;
        const char* unit;
        std::optional<double> value;
    } cases[] = {
        {"-3.5dB", "dB", -3.5},
        {"  -3.5 dB ", "dB", -3.5},
        {"2DB", "dB", 2.0},
        {"50.0%", "%", 50.0},
        {"50 %", "%", 50.0},
        {" 7 ", "", 7.0},
        {"7", "dB", 7.0},
        {"\t-7 dB\r\n", "dB", -7.0},
        {"-7\vdB", "dB", std::nullopt},
        {"dB", "dB", std::nullopt},
        {"3dB dB", "dB", std::nullopt},
        {"3%", "dB", std::nullopt},
        {"3 abc", "", std::nullopt},
        {"0.3e4294967296dB", "dB", std::nullopt},
        {"1.2.3e4e5--", "", std::nullopt},
        {"nan%", "%", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto read = readTypedNumber(c.typed, c.unit);
        ASSERT_EQ(read.has_value(), c.value.has_value()) << '"' << c.typed << '"';
        if (read)
        {
            EXPECT_DOUBLE_EQ(*read, *c.value) << '"' << c.typed << '"';
        }
    }
}
} // namespace
