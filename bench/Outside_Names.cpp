// The cost of names from outside: preset banks whose presets each hold 64 KB of keys of their own, and VST 2.4
// states full of attribute names of their own, each sorting before the ones read earlier, against ordinary ones of
// the same size. A measurement printed as a table, not a timed benchmark: every name JUCE's string pool took would
// move the whole pool, on the message thread.
//
//   corvane_outside_names [presets...]   (default 64 256 4096)
#include "presets/Preset_Document.h"
#include "processor/Kavo_Plugin_Template.h"
#include "support/State_Blob.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A fixed-width tag that sorts lower as `rank` grows.
std::string descending(int rank, int width)
{
    std::string tag(static_cast<size_t>(width), 'a');
    auto left = 1;
    for (int i = 0; i < width; ++i)
        left *= 26;
    auto value = left - 1 - rank;
    for (int i = width - 1; i >= 0; --i)
    {
        tag[static_cast<size_t>(i)] = static_cast<char>('a' + value % 26);
        value /= 26;
    }
    return tag;
}

constexpr size_t presetBytes = 64 * 1000;

std::string hostilePreset(int index)
{
    std::string text = R"({"Info":"Preset NameX","Corvane":"Version 1.0.7","settings":{"Trim":0.5},)";
    const auto prefix = descending(index, 3);
    for (int key = 0; text.size() < presetBytes; ++key)
        text += "\"" + prefix + std::to_string(100000 + key) + "\":0,";
    text += R"("end":0})";
    return text;
}

std::string ordinaryPreset()
{
    std::string text = R"({"Info":"Preset Name)" + std::string(presetBytes, 'x') + R"(","Corvane":"Version 1.0.7",)";
    text += R"("settings":{"Trim":0.5}})";
    return text;
}

void measureBank(int presets)
{
    std::vector<std::string> hostile;
    for (int i = 0; i < presets; ++i)
        hostile.push_back(hostilePreset(i));
    const auto ordinary = ordinaryPreset();

    auto start = Clock::now();
    size_t read = 0;
    for (const auto& text : hostile)
        read += corvane::parsePresetSettings(text.data(), text.size()).has_value() ? 1 : 0;
    const auto hostileSeconds = secondsSince(start);

    start = Clock::now();
    for (int i = 0; i < presets; ++i)
        read += corvane::parsePresetSettings(ordinary.data(), ordinary.size()).has_value() ? 1 : 0;
    const auto ordinarySeconds = secondsSince(start);

    std::printf("| bank of %d presets of 64 KB | %.2f s | %.2f s | %zu read |\n", presets, hostileSeconds,
                ordinarySeconds, read);
    std::fflush(stdout);
}

using corvane_test::stateBlob;

// About a megabyte: 1,160 elements of 64 attributes whose names no other state holds.
juce::MemoryBlock hostileState(int index)
{
    const auto prefix = descending(index, 2);
    std::string xml = R"(<Corvane_Param><PARAM id="Trim" value="2.5"/>)";
    int name = 0;
    for (int element = 0; element < 1160; ++element)
    {
        xml += "<x";
        for (int attribute = 0; attribute < 64; ++attribute)
            xml += " " + prefix + std::to_string(100000 + name++) + "=\"\"";
        xml += "/>";
    }
    xml += "</Corvane_Param>";
    return stateBlob(xml);
}

void measureStates(int states)
{
    std::vector<juce::MemoryBlock> hostile;
    for (int i = 0; i < states; ++i)
        hostile.push_back(hostileState(i));

    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST);
    auto processor = std::make_unique<Kavo_Plugin_Template>();

    auto start = Clock::now();
    double slowest = 0.0;
    for (const auto& blob : hostile)
    {
        const auto one = Clock::now();
        processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        slowest = std::max(slowest, secondsSince(one));
    }
    const auto hostileSeconds = secondsSince(start);

    start = Clock::now();
    for (int i = 0; i < states; ++i)
        processor->setStateInformation(hostile.front().getData(), static_cast<int>(hostile.front().getSize()));
    const auto sameSeconds = secondsSince(start);

    std::printf("| %d VST 2.4 states of %zu bytes | %.2f s (slowest %.2f s) | %.2f s | |\n", states,
                hostile.front().getSize(), hostileSeconds, slowest, sameSeconds);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<int> banks;
    for (int i = 1; i < argc; ++i)
        banks.push_back(std::atoi(argv[i]));
    if (banks.empty())
        banks = {64, 256, 4096};

    std::printf("| input | names of their own | ordinary, same size | |\n|---|---|---|---|\n");
    for (const auto presets : banks)
        measureBank(presets);
    measureStates(40);
    return 0;
}
