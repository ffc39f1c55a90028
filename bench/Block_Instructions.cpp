// Instructions per processBlock of one case, counted by callgrind: a figure the machine's load does not move, for
// comparing two builds on a shared machine. scripts/count_instructions.sh runs it under valgrind; run alone it just
// processes the blocks.
//
//   corvane_block_instructions <case> <double|float> <rate> <block> <blocks>
//
// Collection is switched on only around the counted blocks (run callgrind with --collect-atstart=no), after a
// tenth of a second of warm-up, so preparation and the switch fades are not counted.

#include "support/Chain_Cases.h"

#include <juce_events/juce_events.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace corvane_test;

namespace
{
template <typename Sample> int run(const Chain_Case& chainCase, double rate, int block, int blocks)
{
    Kavo_Plugin_Template processor;
    applyCase(processor, chainCase);
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<Sample> source(2, static_cast<int>(rate));
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const double t = i / rate;
        source.setSample(0, i, static_cast<Sample>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
        source.setSample(1, i, static_cast<Sample>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 222.2 * t)));
    }
    juce::AudioBuffer<Sample> buffer(2, block);
    juce::MidiBuffer midi;
    int offset = 0;
    const auto next = [&]
    {
        if (offset + block > source.getNumSamples())
            offset = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, source, ch, offset, block);
        offset += block;
        processor.processBlock(buffer, midi);
    };

    for (int done = 0; done < static_cast<int>(rate / 10); done += block)
        next();

    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < blocks; ++i)
        next();
    CALLGRIND_TOGGLE_COLLECT;

    std::printf("%s\n", buffer.getSample(0, block - 1) == buffer.getSample(0, block - 1) ? "ok" : "nan");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: %s <case> <double|float> <rate> <block> <blocks>\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto& chainCase = corvane_test::chainCase(argv[1]);
    const double rate = std::atof(argv[3]);
    const int block = std::atoi(argv[4]);
    const int blocks = std::atoi(argv[5]);
    return std::string(argv[2]) == "float" ? run<float>(chainCase, rate, block, blocks)
                                           : run<double>(chainCase, rate, block, blocks);
}
