// The measurements that run each case in a child process of their own (the program again, with `--case`), so that
// one case's windows, threads and memory start from nothing and go with it. A case prints its figures as `name=value`
// tokens; the parent gathers them into its table.
#pragma once

#include "Results_Section.h"

#include <juce_core/juce_core.h>

#include <cstdio>

void installXErrorHandler();

namespace corvane_bench
{
// The argument after `name`, or `fallback` when there is none.
inline juce::String argumentAfter(const juce::StringArray& args, const char* name, const char* fallback = "")
{
    const int index = args.indexOf(name);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String(fallback);
}

// The fields the case that `command` starts printed, waiting up to `timeoutMs` for it; none when it did not start or
// did not end well.
inline juce::StringPairArray caseFields(const juce::StringArray& command, int timeoutMs)
{
    juce::StringPairArray fields;
    juce::ChildProcess child;
    if (!child.start(command, juce::ChildProcess::wantStdOut))
        return fields;
    const auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish(timeoutMs);
    if (child.getExitCode() != 0)
        return fields;
    for (const auto& token : juce::StringArray::fromTokens(out.trim(), " \n", ""))
        fields.set(token.upToFirstOccurrenceOf("=", false, false), token.fromFirstOccurrenceOf("=", false, false));
    return fields;
}

// A row of the table, printed as it comes (a run takes minutes) and kept for the results' section.
inline void addRow(juce::StringArray& rows, const juce::String& row)
{
    std::printf("%s\n", row.toRawUTF8());
    std::fflush(stdout);
    rows.add(row);
}

// Writes (or replaces) the program's section of `results`: `heading`, the paragraph `about` with the machine's load
// average when written, and the table of `rows` under `header`. False when the file could not be written.
inline bool writeTableSection(const juce::File& results, const juce::String& heading, const juce::String& about,
                              const juce::String& header, const juce::StringArray& rows)
{
    juce::String rule = "|";
    for (int column = 1; column < header.retainCharacters("|").length(); ++column)
        rule += "---|";
    juce::StringArray section{
        heading,
        "",
        about + " Load average when written: " +
            juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false) + ".",
        "",
        header,
        rule};
    section.addArray(rows);
    section.add("");
    return corvane_bench::replaceResultsSection(results, section);
}

// A program's `main`: with `--case`, the one case its arguments name; otherwise all of them, each in a child.
template <typename Run_Case, typename Run_All>
int runCaseOrAll(int argc, char* argv[], Run_Case runCase, Run_All runAll)
{
    const juce::StringArray args(argv + 1, argc - 1);
    if (args.contains("--case"))
    {
        // Xvfb runs no window manager: the property changes an editor makes there fail, and must not end the run.
        installXErrorHandler();
        return runCase(args);
    }
    return runAll(args);
}
} // namespace corvane_bench
