// The names a reader of outside input keeps: keys of our JSON documents, attribute names of our state.
//
// A juce::Identifier lives in JUCE's process-wide string pool, which is one sorted array: every new name that sorts
// early moves the whole pool, and names no longer used leave it only every 30 seconds. A document full of names of
// its own would hold the message thread for minutes. So a reader compares each outside name with these, byte for
// byte, and drops one that is not here without making any JUCE string of it; the identifiers handed out were made
// once, from our own constants. Header only, juce_core only: the preset tools build without the plug-in's code.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane
{
class Known_Names
{
  public:
    Known_Names() = default;

    Known_Names(std::initializer_list<juce::String> names)
    {
        for (const auto& name : names)
            add(name);
    }

    template <typename Names> static Known_Names of(const Names& names)
    {
        Known_Names known;
        for (const auto& name : names)
            known.add(juce::String(name));
        return known;
    }

    // The identifier of a known name, or null: no JUCE string is made of the name either way.
    const juce::Identifier* find(std::string_view name) const
    {
        const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                            [](const Entry& entry, std::string_view key) { return entry.first < key; });
        if (found == entries.end() || found->first != name)
            return nullptr;
        return &found->second;
    }

  private:
    using Entry = std::pair<std::string, juce::Identifier>;

    void add(const juce::String& name)
    {
        if (name.isEmpty())
            return;
        std::string bytes(name.toRawUTF8(), name.getNumBytesAsUTF8());
        const auto at = std::lower_bound(entries.begin(), entries.end(), bytes,
                                         [](const Entry& entry, const std::string& key) { return entry.first < key; });
        if (at != entries.end() && at->first == bytes)
            return;
        entries.insert(at, Entry(std::move(bytes), juce::Identifier(name)));
    }

    std::vector<Entry> entries;
};
} // namespace corvane
