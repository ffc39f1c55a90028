// Speed of the channel strip, driven as a host drives it: prepareToPlay, then processBlock on stereo blocks.
//
// Each case reports the time per stereo sample and the real-time factor (seconds of audio per second of CPU) as
// counters. Run scripts/bench.sh to write the table into bench/RESULTS.md.

#include "processor/Kavo_Plugin_Template.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
struct Setting
{
    const char* id;
    float plain;
};

void applySettings(Kavo_Plugin_Template& processor, std::initializer_list<Setting> settings)
{
    for (const auto& s : settings)
        if (auto* p = processor.valueTreeState.getParameter(s.id))
            p->setValueNotifyingHost(p->convertTo0to1(s.plain));
}

template <typename Sample>
void runChain(benchmark::State& state, std::initializer_list<Setting> settings)
{
    const double rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));

    auto processor = std::make_unique<Kavo_Plugin_Template>();
    applySettings(*processor, settings);
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);

    juce::AudioBuffer<Sample> buffer(2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    const auto fill = [&]
    {
        for (int i = 0; i < block; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate)
        {
            buffer.setSample(0, i, static_cast<Sample>(0.3 * std::sin(phase)));
            buffer.setSample(1, i, static_cast<Sample>(0.3 * std::sin(phase * 1.01)));
        }
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    const auto samples = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
    state.counters["realtime_x"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

void rates(benchmark::internal::Benchmark* b)
{
    for (const int rate : {44100, 48000, 96000})
        for (const int block : {64, 512, 2048})
            b->Args({rate, block});
    b->Unit(benchmark::kMicrosecond);
}

#define CHAIN_CASE(name, ...)                                                                                          \
    void name(benchmark::State& state) { runChain<double>(state, {__VA_ARGS__}); }                                   \
    BENCHMARK(name)->Apply(rates)

CHAIN_CASE(Default_Double, {"Power", 1.0f});
CHAIN_CASE(Preamp_31, {"Preamp Select", 1.0f});
CHAIN_CASE(Preamp_Mod_Mic, {"Preamp Select", 2.0f}, {"LINE MIC", 1.0f});
CHAIN_CASE(Eq_Pass_Filters_On, {"High Pass", 2.0f}, {"Low Pass", 1.0f});
CHAIN_CASE(Oversampling_In, {"OverSampling", 1.0f});
CHAIN_CASE(Analog_Noise_On, {"Analog Noise", 2.0f});
CHAIN_CASE(Worst_Case, {"OverSampling", 1.0f}, {"High Pass", 2.0f}, {"Low Pass", 1.0f}, {"Nuance Slam", 1.0f},
           {"Analog Noise", 2.0f}, {"Preamp", 60.0f});

void Default_Float(benchmark::State& state)
{
    runChain<float>(state, {{"Power", 1.0f}});
}
BENCHMARK(Default_Float)->Apply(rates);

// Memory of one instance: heap in use after construction and after preparing at 48 and 192 kHz.
void Instance_Prepare(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    for (auto _ : state)
    {
        auto processor = std::make_unique<Kavo_Plugin_Template>();
        processor->setRateAndBufferSizeDetails(rate, 512);
        processor->prepareToPlay(rate, 512);
        benchmark::DoNotOptimize(processor.get());
    }
}
BENCHMARK(Instance_Prepare)->Arg(48000)->Arg(192000)->Unit(benchmark::kMillisecond);

void State_Restore(benchmark::State& state)
{
    auto processor = std::make_unique<Kavo_Plugin_Template>();
    processor->prepareToPlay(48000.0, 512);
    juce::MemoryBlock blob;
    processor->getStateInformation(blob);
    for (auto _ : state)
        processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}
BENCHMARK(State_Restore)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
