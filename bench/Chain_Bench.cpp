// Speed and memory of the channel strip, driven as a host drives it: prepareToPlay, then processBlock on stereo
// blocks of doubles or floats.
//
// Every case of the shared table (tests/support/Chain_Cases.h, which the real-time-safety tests also run) is timed in
// both precisions at each rate and block size of the table, and reports the time per stereo sample and the real-time
// factor (seconds of audio per second of CPU) as counters. Memory is the heap of one instance, counted by the
// interposed allocator. scripts/bench.sh runs it all and writes the tables into bench/RESULTS.md.

#include "support/Allocation_Counter.h"
#include "support/Chain_Cases.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace corvane_test;

namespace
{
constexpr int restoreBlock = 512;

std::unique_ptr<Kavo_Plugin_Template> makePrepared(const Chain_Case& chainCase, double rate, int block)
{
    auto processor = std::make_unique<Kavo_Plugin_Template>();
    applyCase(*processor, chainCase);
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);
    return processor;
}

// One second of a two-tone stereo signal at -10 dBFS, which the host copies into its buffer block after block.
template <typename Sample> juce::AudioBuffer<Sample> makeSource(double rate)
{
    juce::AudioBuffer<Sample> source(2, static_cast<int>(rate));
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const double t = i / rate;
        source.setSample(0, i, static_cast<Sample>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
        source.setSample(1, i, static_cast<Sample>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 222.2 * t)));
    }
    return source;
}

template <typename Sample> struct Host_Feed
{
    Host_Feed(double rate, int block) : source(makeSource<Sample>(rate)), buffer(2, block) {}

    // The next block of the source into the host buffer, as a host's input copy.
    void next()
    {
        const int n = buffer.getNumSamples();
        if (offset + n > source.getNumSamples())
            offset = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, source, ch, offset, n);
        offset += n;
    }

    juce::AudioBuffer<Sample> source;
    juce::AudioBuffer<Sample> buffer;
    juce::MidiBuffer midi;
    int offset = 0;
};

// Processing speed of one case: the timed loop is the host's input copy and one processBlock.
template <typename Sample> void runChain(benchmark::State& state, const Chain_Case& chainCase)
{
    const double rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));

    auto processor = makePrepared(chainCase, rate, block);
    Host_Feed<Sample> feed(rate, block);

    // A tenth of a second first: the switch fades finish and the timed blocks are the steady state.
    for (int done = 0; done < static_cast<int>(rate / 10); done += block)
    {
        feed.next();
        processor->processBlock(feed.buffer, feed.midi);
    }

    for (auto _ : state)
    {
        feed.next();
        processor->processBlock(feed.buffer, feed.midi);
        benchmark::DoNotOptimize(feed.buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }

    const auto samples = static_cast<double>(state.iterations()) * block;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["ns_per_sample"] = benchmark::Counter(
        samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["realtime_x"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

void shapes(benchmark::internal::Benchmark* b)
{
    for (const int rate : Bench_Rates)
        for (const int block : Bench_Block_Sizes)
            b->Args({rate, block});
    b->Unit(benchmark::kMicrosecond);
}

// Heap of one instance --------------------------------------------------------------------------------------------

// Waits until the heap stops changing (a background thread may still be loading), running the audio callback
// meanwhile, as a host would. Gives up after three seconds.
template <typename Process> void settle(Process&& process)
{
    std::size_t last = liveHeapBytes();
    int steady = 0;
    for (int poll = 0; poll < 300 && steady < 5; ++poll)
    {
        process();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::size_t now = liveHeapBytes();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
}

// Bytes one instance adds to the heap, on every thread: after construction, and after preparing at the rate and
// playing until the heap settles. A throw-away instance goes first, so process-wide objects that the first instance
// creates (JUCE's timer thread, shared tables) are not charged to the measured one.
void instanceMemory(benchmark::State& state, const Chain_Case& chainCase)
{
    const double rate = static_cast<double>(state.range(0));
    const int block = 512;
    Host_Feed<double> feed(rate, block);
    std::size_t constructed = 0, prepared = 0;

    for (auto _ : state)
    {
        {
            auto first = makePrepared(chainCase, rate, block);
            settle(
                [&]
                {
                    feed.next();
                    first->processBlock(feed.buffer, feed.midi);
                });
        }
        settle([] {});

        const std::size_t base = liveHeapBytes();
        auto processor = std::make_unique<Kavo_Plugin_Template>();
        applyCase(*processor, chainCase);
        constructed = liveHeapBytes() - base;

        processor->setRateAndBufferSizeDetails(rate, block);
        processor->prepareToPlay(rate, block);
        settle(
            [&]
            {
                feed.next();
                processor->processBlock(feed.buffer, feed.midi);
            });
        prepared = liveHeapBytes() - base;
    }

    state.counters["heap_constructed_bytes"] = static_cast<double>(constructed);
    state.counters["heap_prepared_bytes"] = static_cast<double>(prepared);
}

// Preparation and restore times -----------------------------------------------------------------------------------

// prepareToPlay on a new instance, as a host does after creating one.
void prepareTime(benchmark::State& state, const Chain_Case& chainCase)
{
    const double rate = static_cast<double>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<Kavo_Plugin_Template>();
        applyCase(*processor, chainCase);
        processor->setRateAndBufferSizeDetails(rate, restoreBlock);
        state.ResumeTiming();

        processor->prepareToPlay(rate, restoreBlock);

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}

// Two different states, so every restore changes models and switches.
struct Restore_States
{
    Restore_States()
    {
        for (auto* c : {&chainCase("Default"), &chainCase("Worst_Case")})
        {
            auto source = std::make_unique<Kavo_Plugin_Template>();
            applyCase(*source, *c);
            blobs.emplace_back();
            source->getStateInformation(blobs.back());
        }
    }

    void restoreNext(Kavo_Plugin_Template& processor)
    {
        const auto& blob = blobs[next];
        processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        next = 1 - next;
    }

    std::vector<juce::MemoryBlock> blobs;
    size_t next = 0;
};

// setStateInformation on a prepared instance (the host's thread). The restore itself only hands the values over.
void stateRestore(benchmark::State& state)
{
    Restore_States states;
    auto processor = makePrepared(chainCase("Default"), 48000.0, restoreBlock);
    Host_Feed<double> feed(48000.0, restoreBlock);
    for (auto _ : state)
    {
        states.restoreNext(*processor);
        state.PauseTiming();
        feed.next();
        processor->processBlock(feed.buffer, feed.midi);
        state.ResumeTiming();
    }
}

// The audio block that takes a restore up: every parameter re-applied at the block boundary, then the block.
void stateRestoreBlock(benchmark::State& state)
{
    Restore_States states;
    auto processor = makePrepared(chainCase("Default"), 48000.0, restoreBlock);
    Host_Feed<double> feed(48000.0, restoreBlock);
    for (auto _ : state)
    {
        state.PauseTiming();
        states.restoreNext(*processor);
        feed.next();
        state.ResumeTiming();
        processor->processBlock(feed.buffer, feed.midi);
    }
}

void registerAll()
{
    for (const auto& c : chainCases())
    {
        const std::string name = c.name;
        benchmark::RegisterBenchmark((name + "/double").c_str(), [&c](benchmark::State& s) { runChain<double>(s, c); })
            ->Apply(shapes);
        benchmark::RegisterBenchmark((name + "/float").c_str(), [&c](benchmark::State& s) { runChain<float>(s, c); })
            ->Apply(shapes);
    }

    for (const char* name : {"Default", "Worst_Case"})
    {
        const auto& c = chainCase(name);
        benchmark::RegisterBenchmark((std::string("Memory/") + name).c_str(),
                                     [&c](benchmark::State& s) { instanceMemory(s, c); })
            ->Arg(48000)
            ->Arg(192000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Prepare/") + name).c_str(),
                                     [&c](benchmark::State& s) { prepareTime(s, c); })
            ->Arg(48000)
            ->Arg(192000)
            ->Iterations(100) // the untimed construction dominates the run; a fixed count keeps it short
            ->Unit(benchmark::kMicrosecond);
    }

    benchmark::RegisterBenchmark("State_Restore", stateRestore)->Iterations(2000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("State_Restore_Block", stateRestoreBlock)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
