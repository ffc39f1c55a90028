// Numbers written as text, as they can arrive from outside, with what the one strict reader must make of each: the
// finite number the whole text spells (blanks around it aside), or nothing. The readers' tests put every form through
// their own path and check the effect (the value, or what a missing value gives).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane_test
{
struct Number_Form
{
    std::string text;
    std::optional<double> value;
};

// Every good value lies in [0, 1], inside the range of every reader that takes these forms.
inline std::vector<Number_Form> numberForms()
{
    return {
        {"0.5", 0.5},
        {"-0", 0.0},
        {"1e-3", 0.001},
        {"1", 1.0},
        {"0", 0.0},
        {"+0.75", 0.75},
        {"0.25E0", 0.25},
        {".5", 0.5},
        {"0." + std::string(400, '1'), 0.1111111111111111},
        // JUCE's reader overflows a signed integer on these exponents and keeps the digits before them.
        {"0.3e4294967296", std::nullopt},
        {"1e9999999999", std::nullopt},
        {"1" + std::string(400, '0'), std::nullopt},
        {"1e-400", std::nullopt},
        {"1.2.3e4e5--", std::nullopt},
        {"0.5abc", std::nullopt},
        {"0.25 ", 0.25},
        {" 0.25", 0.25},
        {"  0.5  ", 0.5},
        {"0 .5", std::nullopt},
        {"- 1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"1,5", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"-", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
    };
}
} // namespace corvane_test
