// The benchmarks that measure one thing each keep their own section of bench/RESULTS.md: a rerun replaces the section
// that starts with the same heading, or appends it, and leaves the rest of the file as it was.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane_bench
{
inline bool replaceResultsSection(const juce::File& results, const juce::StringArray& section)
{
    auto lines = juce::StringArray::fromLines(results.loadFileAsString());
    const int start = lines.indexOf(section[0]);
    if (start >= 0)
    {
        int end = start + 1;
        while (end < lines.size() && !lines[end].startsWith("## "))
            ++end;
        lines.removeRange(start, end - start);
        lines.insert(start, section.joinIntoString("\n"));
    }
    else
    {
        while (!lines.isEmpty() && lines[lines.size() - 1].isEmpty())
            lines.remove(lines.size() - 1);
        lines.add("");
        lines.add(section.joinIntoString("\n"));
    }
    const auto text = lines.joinIntoString("\n").trimEnd() + "\n";
    juce::TemporaryFile temporary(results);
    return temporary.getFile().replaceWithText(text, false, false, "\n") &&
           temporary.overwriteTargetFileWithTemporary();
}
} // namespace corvane_bench
