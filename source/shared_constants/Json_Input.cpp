#include "shared_constants/Json_Input.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace corvane
{
namespace
{
// Builds the var directly from nlohmann's event parser, which reads with an explicit stack instead of recursing.
// Returning false from any event stops the parse at once.
class Var_Builder
{
  public:
    using json = nlohmann::json;

    explicit Var_Builder(const Known_Names& knownNames) : names(knownNames) {}

    bool null() { return add(juce::var()); }
    bool boolean(bool value) { return add(juce::var(value)); }

    bool number_integer(json::number_integer_t value)
    {
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return add(juce::var(static_cast<int>(value)));
        return add(juce::var(static_cast<juce::int64>(value)));
    }

    bool number_unsigned(json::number_unsigned_t value)
    {
        if (value <= static_cast<json::number_unsigned_t>(std::numeric_limits<int>::max()))
            return add(juce::var(static_cast<int>(value)));
        if (value <= static_cast<json::number_unsigned_t>(std::numeric_limits<juce::int64>::max()))
            return add(juce::var(static_cast<juce::int64>(value)));
        return add(juce::var(static_cast<double>(value)));
    }

    bool number_float(json::number_float_t value, const json::string_t&)
    {
        // nlohmann's parser already refuses a literal past double's range (1e999) as an overflow; no caller could use
        // an infinity either.
        if (!std::isfinite(value))
            return false;
        return add(juce::var(value));
    }

    bool string(json::string_t& value)
    {
        if (!holdable(value))
            return false;
        return add(juce::var(juce::String::fromUTF8(value.data(), size(value))));
    }

    bool binary(json::binary_t&) { return false; }

    bool start_object(std::size_t)
    {
        return open([] { return juce::var(new juce::DynamicObject()); });
    }

    bool key(json::string_t& name)
    {
        // An empty name cannot be an identifier; no document of ours has one.
        if (name.empty() || !holdable(name))
            return false;
        if (skippedLevels > 0)
            return true;
        // A member of a name we do not know is read past, whole, and still counts against the limits.
        const auto* known = names.find(name);
        dropNext = known == nullptr;
        if (known != nullptr)
            stack.back().key = *known;
        return true;
    }

    bool end_object() { return close(); }

    bool start_array(std::size_t)
    {
        return open([] { return juce::var(juce::Array<juce::var>()); });
    }

    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    juce::var result;

  private:
    struct Frame
    {
        juce::var container;
        juce::Identifier key;
    };

    // A JUCE string ends at its first NUL: "\u0000" would cut a text short, or turn a key into an empty one or into
    // another member's name.
    static bool holdable(const json::string_t& text) { return text.find('\0') == json::string_t::npos; }

    static int size(const json::string_t& text)
    {
        return static_cast<int>(juce::jmin<size_t>(text.size(), static_cast<size_t>(std::numeric_limits<int>::max())));
    }

    bool count() { return ++values <= Json_Max_Values; }

    bool add(juce::var value)
    {
        if (!count())
            return false;
        if (skippedLevels > 0)
            return true;
        if (dropNext)
        {
            dropNext = false;
            return true;
        }
        if (stack.empty())
        {
            result = std::move(value);
            return true;
        }

        auto& top = stack.back();
        if (auto* object = top.container.getDynamicObject())
            object->setProperty(top.key, std::move(value));
        else
            top.container.append(std::move(value));
        return true;
    }

    template <typename Make> bool open(Make makeContainer)
    {
        if (static_cast<int>(stack.size()) + skippedLevels >= Json_Max_Nesting || !count())
            return false;
        if (skippedLevels > 0 || dropNext)
        {
            dropNext = false;
            ++skippedLevels;
            return true;
        }
        stack.push_back({makeContainer(), {}});
        return true;
    }

    bool close()
    {
        // A skipped container was counted when it opened and is added nowhere.
        if (skippedLevels > 0)
        {
            --skippedLevels;
            return true;
        }
        if (stack.empty())
            return false;
        auto finished = std::move(stack.back().container);
        stack.pop_back();
        // The container was counted when it opened.
        --values;
        return add(std::move(finished));
    }

    const Known_Names& names;
    std::vector<Frame> stack;
    int values = 0;
    // The containers open inside a member being read past, and whether the value that comes next is one.
    int skippedLevels = 0;
    bool dropNext = false;
};
} // namespace

juce::var parseOutsideJson(const void* data, size_t size, const Known_Names& names)
{
    const auto* first = static_cast<const char*>(data);
    if (first == nullptr)
        return {};
    if (size >= 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0)
    {
        first += 3;
        size -= 3;
    }

    // nlohmann's reader takes a NUL byte for the end of the input and would ignore whatever follows it.
    if (std::memchr(first, 0, size) != nullptr)
        return {};

    Var_Builder builder(names);
    const bool parsed =
        nlohmann::json::sax_parse(first, first + size, &builder, nlohmann::json::input_format_t::json, true, false);
    if (!parsed)
        return {};
    return builder.result;
}

juce::var parseOutsideJson(const juce::String& text, const Known_Names& names)
{
    return parseOutsideJson(text.toRawUTF8(), text.getNumBytesAsUTF8(), names);
}
} // namespace corvane
