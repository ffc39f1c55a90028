// What the user guides say about the sound, measured through the processor with sine tones at 48 kHz. Each row is one
// statement the guides make (level, gain, tone, harmonics, timing, noise, what a switch leaves in the path) and the
// bound it promises; a row prints what it measured, so that the guides' figures can be checked against the product.
// The rows are grouped by the guides' sections, one test each. They measure sound and start no threads of their own,
// so they run in the Release build only, as a program of their own (label "claims").
#include "presets/Content_Installer.h"
#include "presets/Preset_Files.h"
#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace corvane_test;

namespace
{
// The sample rate that sine, amplitudeAt, phasorAt, cycleDbfs and the 48-sample windows assume. At
// this rate half a second is 24000 samples and one millisecond is 48. Helpers that take their own
// sampleRate, such as toneGainDbAt, gainAtRate, switchAtRate and hissDbfs, build or measure their
// signals with that rate instead.
constexpr double rate = 48000.0;
// The host block for most runs. 480 samples is 10 ms, so a 1 kHz tone fits exactly ten cycles into
// each block. The drift row relies on this when it compares every sample with the one a block
// later.
constexpr int block = 480;
constexpr double pi = juce::MathConstants<double>::pi;

using Settings = std::vector<std::pair<const char*, float>>;

// Builds a processor and seeds its random sources with the fixed value 1, so runs with the same
// settings can be compared. It then applies each (id, plain value) pair in order and only
// afterwards prepares it. The latency rows read getLatencySamples straight after this without
// processing a block, so settings such as OverSampling must be in place before prepare.
std::unique_ptr<Kavo_Plugin_Template> preparedProcessor(const Settings& settings, double sampleRate = rate,
                                                        int hostBlock = block)
{
    auto processor = makeProcessor();
    processor->seedRandomSources(1);
    for (const auto& [id, plain] : settings)
        setPlain(*processor, id, plain);
    prepare(*processor, sampleRate, hostBlock);
    return processor;
}

// Converts a level in dBFS to the linear peak of a sine. For example, -18 dBFS gives 10^(-0.9) ≈
// 0.126, -6 gives about 0.501, -40 gives exactly 0.01 (the constant gainAtRate uses) and 0 dBFS
// gives 1.
double peakAmplitude(double dbfs)
{
    return std::pow(10.0, dbfs / 20.0);
}

// `seconds` of a sine on both channels, starting at sample `from` of an endless tone (so that runs can be joined).
std::vector<std::vector<double>> sine(double dbfs, double hz, double seconds, long from = 0)
{
    // The length is truncated to whole samples: 1.5 s gives 72000 and 0.02 s gives 960.
    const auto length = static_cast<size_t>(seconds * rate);
    std::vector<std::vector<double>> out(2, std::vector<double>(length));
    // Both channels get identical values. The phase uses the absolute index from + i, so a second
    // call whose from equals the first call's length continues the same wave. For example, sine(x,
    // 1000, 1.0) followed by sine(x, 1000, 3.0, 48000) is one unbroken tone.
    for (size_t i = 0; i < length; ++i)
        out[0][i] = out[1][i] =
            peakAmplitude(dbfs) * std::sin(2.0 * pi * hz * static_cast<double>(from + static_cast<long>(i)) / rate);
    return out;
}

// The amplitude of the component at `hz` over the last half second (a whole number of cycles for every tone used).
double amplitudeAt(const std::vector<double>& x, double hz)
{
    // 24000 samples hold hz/2 cycles: 500 for 1 kHz, 10 for 20 Hz, 7500 for 15 kHz. With whole
    // cycles, the cosine and sine sums of other whole-cycle components cancel, so harmonics do not
    // leak into the reading.
    const size_t length = static_cast<size_t>(rate / 2.0);
    // Only the tail of x is measured, which leaves everything before it for settling. x must hold
    // at least 24000 samples for this start index to lie inside it.
    const size_t from = x.size() - length;
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        // The angle uses the absolute index i rather than i - from, so the phase is referenced to
        // sample 0 of x. The magnitude comes out the same either way.
        const double w = 2.0 * pi * hz * static_cast<double>(i) / rate;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
    }
    // For x = A·sin(w·i) over whole cycles, the sine sum is A·N/2 and the cosine sum is about 0,
    // so 2·hypot/N returns A. With A = 0.126 and N = 24000 the sine sum is 1512 and the result is
    // 0.126.
    return 2.0 * std::hypot(re, im) / static_cast<double>(length);
}

// The component at `hz` over the last half second as a phasor, for sums of outputs that share a phase.
std::complex<double> phasorAt(const std::vector<double>& x, double hz)
{
    // Same window as amplitudeAt, but the component is kept as a complex number so that outputs of
    // different runs can be added or subtracted before taking a magnitude.
    const size_t length = static_cast<size_t>(rate / 2.0);
    std::complex<double> sum;
    for (size_t i = x.size() - length; i < x.size(); ++i)
        sum += x[i] * std::polar(1.0, -2.0 * pi * hz * static_cast<double>(i) / rate);
    // Scaled like amplitudeAt, so the absolute value of the result equals amplitudeAt(x, hz).
    return 2.0 * sum / static_cast<double>(length);
}

// The outcome of measureTone. It keeps the whole left output as well as the gain, so harmonic sums
// can later be taken from the same run without another pass through the processor.
struct Tone_Result
{
    // In dB. 0 means the fundamental came out at the input's peak, and -6 means at about half of
    // it.
    double gainDb; // the fundamental out against in
    // The tone's frequency, which thdDb and harmonicsDb multiply to find each harmonic.
    double hz;
    std::vector<double> left; // the output's left channel

    // The harmonics below 20 kHz against the fundamental, in dB: on a bass tone hundreds of them, so only when asked.
    double thdDb() const
    {
        // Squared amplitudes are powers, so the sum is the total harmonic power. k runs from 2
        // while k·hz stays under 20 kHz: 18 harmonics for a 1 kHz tone and 998 for a 20 Hz one,
        // each a 24000-sample sum. Nothing is cached, so every call repeats the whole sum.
        double harmonics = 0.0;
        for (int k = 2; k * hz < 20000.0; ++k)
            harmonics += std::pow(amplitudeAt(left, k * hz), 2.0);
        // 10·log10 of a power sum minus 20·log10 of an amplitude puts both on the same dB scale.
        // Harmonics of total power 1e-6 (amplitude 0.001) against a fundamental of 0.1 give -60 -
        // (-20) = -40 dB.
        return 10.0 * std::log10(harmonics) - 20.0 * std::log10(amplitudeAt(left, hz));
    }

    // The harmonics from the second to `highest` against the fundamental, in dB.
    double harmonicsDb(int highest) const
    {
        // Same sum as thdDb over a fixed count instead of a frequency limit. harmonicsDb(9) on a 1
        // kHz tone takes 2 to 9 kHz, eight components.
        double harmonics = 0.0;
        for (int k = 2; k <= highest; ++k)
            harmonics += std::pow(amplitudeAt(left, k * hz), 2.0);
        return 10.0 * std::log10(harmonics) - 20.0 * std::log10(amplitudeAt(left, hz));
    }
};

// A steady tone through the strip: a second to settle (the compressors' recovery, the fades of the first block), then
// half a second measured on the left channel.
Tone_Result measureTone(const Settings& settings, double dbfs, double hz)
{
    // A fresh processor for every call, so no filter, compressor or fade state carries from one
    // measurement to the next. Rows that compare two settings therefore compare two independent
    // runs.
    auto processor = preparedProcessor(settings);
    // 1.5 s is 72000 samples in 480-sample blocks. amplitudeAt reads only the last 24000, from
    // sample 48000 on.
    auto out = run(*processor, sine(dbfs, hz, 1.5), block);
    const double fundamental = amplitudeAt(out[0], hz);
    // gainDb compares the output fundamental with the input peak. An output amplitude of 0.1 for a
    // -18 dBFS input (0.126) gives 20·log10(0.794) ≈ -2.0 dB. The left channel is moved into the
    // result, so out is not read afterwards.
    return {20.0 * std::log10(fundamental / peakAmplitude(dbfs)), hz, std::move(out[0])};
}

// The gain of a steady tone at `dbfs` through the strip prepared at `sampleRate`, over the last half second of 1.5.
double toneGainDbAt(const Settings& settings, double sampleRate, double hz, double dbfs)
{
    // The measurement of measureTone at any rate. The tone and the single-bin sum are built here
    // with sampleRate, because sine and amplitudeAt assume 48 kHz. At 32 kHz the run is 48000
    // samples and the window is the last 16000.
    auto processor = preparedProcessor(settings, sampleRate);
    const auto length = static_cast<size_t>(1.5 * sampleRate);
    std::vector<std::vector<double>> in(2, std::vector<double>(length));
    for (size_t i = 0; i < length; ++i)
        in[0][i] = in[1][i] = peakAmplitude(dbfs) * std::sin(2.0 * pi * hz * static_cast<double>(i) / sampleRate);
    // Only the left channel of the output is kept; both channels go through the processor.
    const auto out = run(*processor, in, block)[0];
    // Half a second at sampleRate. For a tone whose frequency is a multiple of 2 Hz this holds
    // whole cycles at any rate, so other components cancel out of the sum.
    const auto measured = static_cast<size_t>(sampleRate / 2.0);
    std::complex<double> sum;
    for (size_t i = out.size() - measured; i < out.size(); ++i)
        sum += out[i] * std::polar(1.0, -2.0 * pi * hz * static_cast<double>(i) / sampleRate);
    // 2·|sum|/N is the tone's amplitude. Dividing by the input peak and taking 20·log10 gives the
    // same gain scale as measureTone's gainDb.
    return 20.0 * std::log10(2.0 * std::abs(sum) / static_cast<double>(measured) / peakAmplitude(dbfs));
}

// The gain of a 1 kHz tone at `dbfs` through the strip; `withoutOutputStage` sets the output stage's blend to nothing
// once the first block has applied the parameters, so that a pair of runs shows the stage's share.
double outputStageGainDb(const Settings& settings, double dbfs, bool withoutOutputStage)
{
    // Prepared with the given settings. The two calls of a pair then differ only in whether the
    // blend is cleared below.
    auto processor = preparedProcessor(settings);
    auto in = sine(dbfs, 1000.0, 1.5);
    std::vector<std::vector<double>> first;
    for (auto& channel : in)
    {
        // The first 480 samples of each channel are split off and run alone. This way the
        // processor has gone through one block with its parameters before the blend is touched.
        first.emplace_back(channel.begin(), channel.begin() + block);
        // The remaining 71520 samples are the same vector's tail, so they continue the tone
        // without a break in phase.
        channel.erase(channel.begin(), channel.begin() + block);
    }
    // This first block's output is discarded; it only advances the processor.
    run(*processor, first, block);
    if (withoutOutputStage)
        processor->outputDynamics->core->mix = 0.0;
    const auto out = run(*processor, in, block);
    // The measured window is the last 24000 of the 71520 samples, all of them processed after the
    // write.
    return 20.0 * std::log10(amplitudeAt(out[0], 1000.0) / peakAmplitude(dbfs));
}

// Mean square from index from to the end, in dB. This is the RMS level in dBFS: a full-scale sine
// reads about -3 dBFS, and a mean square of 2.5e-10 reads -96 dBFS.
double rmsDbfs(const std::vector<double>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    // An all-zero tail returns -400 instead of taking log10(0). The rows' -140 dB bounds then
    // treat it as silence. The division also needs from to be below x.size().
    return sum > 0.0 ? 10.0 * std::log10(sum / static_cast<double>(x.size() - from)) : -400.0;
}

// The hiss the strip adds to silence, as RMS over the last half of two seconds.
double hissDbfs(const Settings& settings, double sampleRate = rate)
{
    // Silence goes in, so whatever comes out is the strip's own noise.
    auto processor = preparedProcessor(settings, sampleRate);
    // Two seconds at sampleRate: 96000 samples at 48 kHz and 768000 at 384 kHz.
    const auto length = static_cast<size_t>(2.0 * sampleRate);
    const auto out = run(*processor, std::vector<std::vector<double>>(2, std::vector<double>(length, 0.0)), block);
    // Left channel only, from the midpoint, so the first second of start-up is left out: at 48 kHz
    // that is 48000 measured samples.
    return rmsDbfs(out[0], length / 2);
}

// A 1 kHz tone at `before` dBFS for a second, then at `after` dBFS for `seconds`, joined without a break in its phase.
std::vector<std::vector<double>> levelStep(double before, double after, double seconds)
{
    // One second at before, then seconds at after. The second part starts at sample 48000 of the
    // endless tone, so only the amplitude changes at 1.0 s. This matches the default stepSeconds
    // of 1.0 in settlingMs and withinDbMs.
    auto out = sine(before, 1000.0, 1.0);
    // The from index is rate, the exact length of the first part, so both parts follow one sine.
    const auto rest = sine(after, 1000.0, seconds, static_cast<long>(rate));
    for (size_t c = 0; c < out.size(); ++c)
        out[c].insert(out[c].end(), rest[c].begin(), rest[c].end());
    return out;
}

// A 1 kHz tone at `before` dBFS for `beforeSeconds`, then at `after` dBFS for `seconds`, joined without a break in its
// phase.
std::vector<std::vector<double>> toneDrop(double before, double beforeSeconds, double after, double seconds)
{
    // levelStep with a free first length. The from index beforeSeconds·rate keeps the phase:
    // toneDrop(loud, 2.0, -50, 6.0) joins at sample 96000, and the drop lands at 2.0 s.
    auto out = sine(before, 1000.0, beforeSeconds);
    const auto rest = sine(after, 1000.0, seconds, static_cast<long>(beforeSeconds * rate));
    for (size_t c = 0; c < out.size(); ++c)
        out[c].insert(out[c].end(), rest[c].begin(), rest[c].end());
    return out;
}

// The level of one cycle of a 1 kHz tone starting at sample `from`, in dBFS of its peak.
double cycleDbfs(const std::vector<double>& x, size_t from)
{
    // 48 samples is exactly one cycle at 1 kHz, where a sine of peak A has mean square A²/2.
    // Doubling it and taking 10·log10 gives 20·log10(A), the peak in dBFS: a peak of 0.1 reads
    // -20.
    const auto length = static_cast<size_t>(rate / 1000.0);
    double sum = 0.0;
    // x must hold from + 48 samples.
    for (size_t i = from; i < from + length; ++i)
        sum += x[i] * x[i];
    // The 1e-30 keeps the log finite on silence, which then reads -300 dBFS.
    return 10.0 * std::log10(2.0 * sum / static_cast<double>(length) + 1e-30);
}

// A 1 kHz tone at -40 dBFS for a second, a burst at `dbfs` for `seconds`, then -40 dBFS again for three seconds.
std::vector<std::vector<double>> burst(double seconds, double dbfs = -6.0)
{
    // One second at -40 dBFS, then seconds at dbfs.
    auto out = levelStep(-40.0, dbfs, seconds);
    // The -40 dBFS tail is three seconds long and starts at the joined length. burst(0.02) is
    // therefore 4.02 s, 192960 samples, with one unbroken phase, and its release starts at 1.02 s.
    const auto rest = sine(-40.0, 1000.0, 3.0, static_cast<long>(out[0].size()));
    for (size_t c = 0; c < out.size(); ++c)
        out[c].insert(out[c].end(), rest[c].begin(), rest[c].end());
    return out;
}

// How long the output of a level step at `stepSeconds` takes, from the step, to cover `fraction` of the way (in
// decibels) between its level just after the step and its level at the end.
double settlingMs(const Kavo_Plugin_Template& processor, const std::vector<double>& out, double fraction,
                  double stepSeconds = 1.0)
{
    // The output lags by the processor's latency, so the step is sought latency samples after
    // stepSeconds·rate. With 116 samples of latency, a step at 1.0 s is sought from sample 48116.
    const auto step = static_cast<size_t>(stepSeconds * rate) + static_cast<size_t>(processor.getLatencySamples());
    // The level of the cycle that starts at the step is the reference the change is measured from.
    const double first = cycleDbfs(out, step);
    // The last whole cycle of the output is taken as the settled level.
    const double last = cycleDbfs(out, out.size() - static_cast<size_t>(rate / 1000.0));
    // Steps of 4 samples give a resolution of 1/12 ms. The loop stops one cycle before the end so
    // that cycleDbfs stays inside out.
    for (size_t i = step; i + static_cast<size_t>(rate / 1000.0) < out.size(); i += 4)
        if (std::abs(cycleDbfs(out, i) - first) >= fraction * std::abs(last - first))
            return 1000.0 * static_cast<double>(i - step) / rate;
    // If the level never covers that much, the whole output's length in ms is returned. A step
    // that never settles therefore reads as the longest time rather than as 0.
    return 1000.0 * static_cast<double>(out.size()) / rate;
}

// How long the output of a level step at `stepSeconds` takes, from the step, to stay within `db` of its level at the
// end.
double withinDbMs(const Kavo_Plugin_Template& processor, const std::vector<double>& out, double db,
                  double stepSeconds = 1.0)
{
    // Same step position as settlingMs: stepSeconds·rate plus the latency.
    const auto step = static_cast<size_t>(stepSeconds * rate) + static_cast<size_t>(processor.getLatencySamples());
    const auto cycle = static_cast<size_t>(rate / 1000.0);
    const double last = cycleDbfs(out, out.size() - cycle);
    // outside starts at the step. If every cycle after it is already within db of the final level,
    // the result is 0.
    size_t outside = step;
    for (size_t i = step; i + cycle < out.size(); i += 4)
        if (std::abs(cycleDbfs(out, i) - last) > db)
            outside = i + 4;
    // For example, if the last cycle outside starts at step + 9596, outside - step is 9600
    // samples, which is 200 ms.
    return 1000.0 * static_cast<double>(outside - step) / rate;
}

// Follows `out` in windows of `window` samples against its last window, the steady level: how many windows pass
// before it is back above -100 dB of that level, and how many before it stays within 1 dB of it.
std::pair<double, double> silentAndFullWindows(const std::vector<double>& out, size_t window)
{
    // The peak of one window in dB. It is floored at 1e-12, -240 dB, so a silent window stays
    // finite and still reads well over 100 dB below a steady level such as -18 dBFS.
    const auto windowDb = [&](size_t w)
    {
        double peak = 1e-12;
        for (size_t i = w * window; i < (w + 1) * window; ++i)
            peak = std::max(peak, std::abs(out[i]));
        return 20.0 * std::log10(peak);
    };
    // Only whole windows count: a remainder shorter than window is ignored. The last whole window
    // is the steady reference.
    const size_t windows = out.size() / window;
    const double steady = windowDb(windows - 1);
    // silent starts at windows, meaning the output never came back. full starts at 0, meaning it
    // was never more than 1 dB off.
    size_t silent = windows, full = 0;
    for (size_t w = 0; w < windows; ++w)
    {
        // Only the first window above steady - 100 dB is kept. With 48-sample windows at 48 kHz
        // the count is in ms: silent = 20 means 20 ms before the tone is back. If the first window
        // is already above, the result is 0.
        if (windowDb(w) - steady > -100.0 && silent == windows)
            silent = w;
        // Any window more than 1 dB above or below moves full past it. full ends as the count of
        // windows up to and including the last such one.
        if (std::abs(windowDb(w) - steady) > 1.0)
            full = w + 1;
    }
    // Returned as window counts. Callers that pass one-millisecond windows read them as
    // milliseconds.
    return {static_cast<double>(silent), static_cast<double>(full)};
}

// What measureSwitch and switchAtRate report about one switch. All levels are in dB against the
// output's final window, so 0 dB is where the tone ends up.
struct Switch_Result
{
    // switchAtRate leaves this at 0; it does not measure before the switch.
    double levelBeforeDb; // the last millisecond before the switch, against the steady level
    double firstAfterDb;  // the first millisecond after it
    // In switchAtRate this stays equal to the number of windows in the run if the tone never comes
    // back.
    double silentMs;      // from the switch until the output is back above -100 dB of its steady level
    double fullLevelMs;   // from the switch until it stays within 1 dB of its steady level
    // Filled by measureSwitch only, over every millisecond after the switch, the first included.
    double highestAfterDb = 0.0, lowestAfterDb = 0.0; // the loudest and the quietest millisecond after it
};

// A 1 kHz tone at -18 dBFS runs half a second in host blocks of `hostBlock` samples, `change` is made between two
// blocks, and the tone runs on. The output is followed in one-millisecond windows (one cycle each).
Switch_Result measureSwitch(const Settings& settings, const std::function<void(Kavo_Plugin_Template&)>& change,
                            int hostBlock = block)
{
    auto processor = preparedProcessor(settings, rate, hostBlock);
    // Half a second rounded down to whole host blocks, so the change falls exactly between two
    // blocks. That is 46·512 = 23552 samples at 512, 2·8192 = 16384 at 8192, and the full 24000 at
    // 64.
    const int lead = (static_cast<int>(rate / 2.0) / hostBlock) * hostBlock;
    // The lead is played in blocks of hostBlock. Its output is kept only to read the level just
    // before the change.
    const auto before = run(*processor, sine(-18.0, 1000.0, lead / rate), hostBlock);
    // The change is made between two process calls, with no audio in flight.
    change(*processor);
    // 1.5 s (72000 samples) more of the same tone, starting at the sample after the lead. The only
    // discontinuity the processor meets is its own change.
    const auto after = run(*processor, sine(-18.0, 1000.0, 1.5, static_cast<long>(before[0].size())), hostBlock);

    // 48 samples is one millisecond and one 1 kHz cycle, so each window's peak is the tone's peak
    // in that cycle.
    constexpr size_t window = 48;
    const auto windowPeak = [&](const std::vector<double>& x, size_t start)
    {
        double peak = 0.0;
        for (size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(x[i]));
        return peak;
    };
    // The steady level is the peak of the output's last millisecond, 1.5 s after the change.
    const double steady = windowPeak(after[0], after[0].size() - window);
    // The peak is floored at 1e-12 so that a silent window reads a large negative number rather
    // than minus infinity. A window at half the steady peak reads -6.02 dB.
    const auto relativeDb = [&](double peak) { return 20.0 * std::log10(std::max(peak, 1e-12) / steady); };
    // levelBeforeDb is the lead's last millisecond and firstAfterDb the first millisecond after
    // the change, both against the new steady level. The two timing fields start at 0 and are
    // filled next.
    Switch_Result result{relativeDb(windowPeak(before[0], before[0].size() - window)),
                         relativeDb(windowPeak(after[0], 0)), 0.0, 0.0};

    // Window counts from silentAndFullWindows; with 48-sample windows these are milliseconds.
    std::tie(result.silentMs, result.fullLevelMs) = silentAndFullWindows(after[0], window);
    // Both extremes start at the first window's level. The loop below visits every whole window
    // after the change, including that first one again.
    result.highestAfterDb = result.lowestAfterDb = result.firstAfterDb;
    for (size_t start = 0; start + window <= after[0].size(); start += window)
    {
        const double db = relativeDb(windowPeak(after[0], start));
        result.highestAfterDb = std::max(result.highestAfterDb, db);
        result.lowestAfterDb = std::min(result.lowestAfterDb, db);
    }
    return result;
}

// The steady gain of a -40 dBFS tone at `hz` through the strip at `sampleRate`, with 512-sample blocks.
double gainAtRate(const Settings& settings, double hz, double sampleRate)
{
    // Blocks of 512 at any rate. The input peak 0.01 is peakAmplitude(-40), written out because
    // sine assumes 48 kHz.
    auto processor = preparedProcessor(settings, sampleRate, 512);
    const auto length = static_cast<size_t>(1.5 * sampleRate);
    std::vector<std::vector<double>> in(2, std::vector<double>(length));
    for (size_t i = 0; i < length; ++i)
        in[0][i] = in[1][i] = 0.01 * std::sin(2.0 * pi * hz * static_cast<double>(i) / sampleRate);
    const auto out = run(*processor, in, 512);
    const auto half = static_cast<size_t>(sampleRate / 2.0);
    std::complex<double> sum{};
    // Here the phase index i counts from the window's start rather than from sample 0. Only the
    // magnitude is used, so the reference does not matter.
    for (size_t i = 0; i < half; ++i)
        sum += out[0][length - half + i] * std::polar(1.0, -2.0 * pi * hz * static_cast<double>(i) / sampleRate);
    // Divided by 0.01, the input peak, and converted to a gain in dB.
    return 20.0 * std::log10(2.0 * std::abs(sum) / static_cast<double>(half) / 0.01);
}

// measureSwitch at any rate: how long a switch of `id` to `to` silences a -18 dBFS 1 kHz tone, and when the tone is
// back within 1 dB for good, in milliseconds, followed in one-millisecond windows.
Switch_Result switchAtRate(const char* id, float to, double sampleRate, int hostBlock)
{
    // The processor's defaults at the given rate and block size; only the switch differs.
    auto processor = preparedProcessor({}, sampleRate, hostBlock);
    // A -18 dBFS, 1 kHz tone built at sampleRate. from gives the absolute start index, so the
    // second call continues the first.
    const auto tone = [&](double seconds, size_t from)
    {
        const auto length = static_cast<size_t>(seconds * sampleRate);
        std::vector<std::vector<double>> x(2, std::vector<double>(length));
        for (size_t i = 0; i < length; ++i)
            x[0][i] = x[1][i] =
                peakAmplitude(-18.0) * std::sin(2.0 * pi * 1000.0 * static_cast<double>(from + i) / sampleRate);
        return x;
    };
    // The lead of measureSwitch at sampleRate. At 22.05 kHz and 8192 samples, 11025/8192 rounds
    // down to one block, 8192 samples. At 96 kHz and 64 samples it is 750 blocks, 48000 samples.
    const auto lead = static_cast<size_t>((static_cast<int>(sampleRate / 2.0) / hostBlock) * hostBlock);
    // The lead's output is discarded; only the part after the change is measured.
    run(*processor, tone(static_cast<double>(lead) / sampleRate, 0), hostBlock);
    setPlain(*processor, id, to);
    // Two seconds follow the change, half a second longer than measureSwitch uses. Only the left
    // channel is kept.
    const auto after = run(*processor, tone(2.0, lead), hostBlock)[0];
    // sampleRate/1000 truncated: 48 samples at 48 kHz, 96 at 96 kHz, 44 at 44.1 kHz and 22 at
    // 22.05 kHz. Window counts are therefore milliseconds at whole-kilohertz rates and slightly
    // shorter windows otherwise.
    const auto window = static_cast<size_t>(sampleRate / 1000.0);
    const auto peakDb = [&](size_t start, double steady)
    {
        double peak = 0.0;
        for (size_t i = start; i < start + window; ++i)
            peak = std::max(peak, std::abs(after[i]));
        return 20.0 * std::log10(std::max(peak, 1e-12) / steady);
    };
    // Calls peakDb against 1.0 to get the last window's peak in dB, then converts it back, so
    // steady holds the final window's linear peak.
    const double steady = std::pow(10.0, peakDb(after.size() - window, 1.0) / 20.0);
    const size_t windows = after.size() / window;
    // levelBeforeDb is 0 because it is not measured here. silentMs starts at the window count as
    // the never-back value, which the loop replaces.
    Switch_Result result{0.0, peakDb(0, steady), static_cast<double>(windows), 0.0};
    for (size_t w = 0; w < windows; ++w)
    {
        const double db = peakDb(w * window, steady);
        // The sentinel comparison keeps only the first window above -100 dB.
        if (db > -100.0 && result.silentMs == static_cast<double>(windows))
            result.silentMs = static_cast<double>(w);
        // Any window more than 1 dB off moves fullLevelMs past it. The last one decides, in
        // windows, which are roughly milliseconds.
        if (std::abs(db) > 1.0)
            result.fullLevelMs = static_cast<double>(w + 1);
    }
    return result;
}

// A steady tone through the strip with the meters running: the GAIN REDUCTION needle's reading in dB, the
// compressor's share of wet signal, and the tone's component at the output.
std::complex<double> meteredPhasor(const Settings& settings, double dbfs, double hz, double& meterDb, double& wetShare)
{
    auto processor = preparedProcessor(settings);
    processor->editorOpen = 1;
    // 1.5 s of the tone; the phasor below reads the last 24000 samples.
    const auto out = run(*processor, sine(dbfs, hz, 1.5), block);
    double gain = 1.0;
    // Only the last of 64 reads is kept. As the compressor row's copy of this loop notes, each
    // read moves the needle a step, so after 64 reads the needle stands at its resting value.
    for (int i = 0; i < 64; ++i)
        gain = processor->grMeter->getMaxLevel();
    // getMaxLevel gives a linear gain, and -20·log10 turns it into a positive reduction. A gain of
    // 0.5 reads 6.02 dB and 1.0 reads 0.
    meterDb = -20.0 * std::log10(gain);
    // The compressor's wet scale after the run. Callers use it to remove the dry trace that a
    // full-wet run still carries.
    wetShare = processor->compSection->wetScale;
    // The phase is referenced to sample 0 of a 72000-sample output, the same for every call with
    // the same tone.
    return phasorAt(out[0], hz);
}

// The guides' sections: each is one test, so that a failure names its section and the sections run side by side.
enum class Section
{
    // sectionName indexes its names array with the integer value of a Section, so these
    // enumerators must keep this order and the array must hold the same eight names.
    preamp,
    compressor,
    threshold,
    recovery,
    equaliser,
    flavors,
    master,
    switches
};

// One row of the table: the test that runs it, the guides' statement, and the measurement whose
// EXPECTs decide it.
struct Claim
{
    Section section;
    // Printed before the row runs and attached to any failure through SCOPED_TRACE.
    const char* statement;
    // Runs the whole row. It takes and returns nothing, reporting through report and gtest's
    // EXPECT macros.
    std::function<void()> measure;
};

// Prints an indented label padded to 60 characters and the value to two decimals. Labels longer
// than 60 characters push the value to the right.
void report(const char* what, double value)
{
    // printf with %-60s reads a C string, which is why the rows pass std::string labels through
    // c_str().
    std::printf("    %-60s %8.2f\n", what, value);
}

// An empty list, meaning the processor's own defaults after preparedProcessor's seeding. Rows
// compare other settings against it.
const Settings defaults{};

// Builds the whole table on every call. The test calls it once per section, so each row's lambda
// is constructed eight times but runs only in its own section, in table order.
std::vector<Claim> claims()
{
    std::vector<Claim> table;

    table.push_back(
        {Section::preamp,
         "The default setting plays within about 1.5 dB of the input up to -18 dBFS; hotter tones come out up to about "
         "4 dB lower at -6 dBFS and 8 dB lower at 0 dBFS",
         []
         {
             // Twenty points: five frequencies from 20 Hz to 15 kHz, each at four levels. Each
             // tuple holds a level and the lowest and highest gain allowed there, so at 0 dBFS
             // anything from -8.5 to 0 dB passes and at -60 dBFS only ±1.5 dB.
             for (const double hz : {20.0, 100.0, 1000.0, 10000.0, 15000.0})
                 for (const auto& [dbfs, low, high] : {std::tuple{-60.0, -1.5, 1.5}, std::tuple{-18.0, -1.5, 1.5},
                                                       std::tuple{-6.0, -4.5, 1.5}, std::tuple{0.0, -8.5, 0.0}})
                 {
                     // A fresh processor at the defaults for each point; at 20 Hz amplitudeAt's
                     // half second holds ten cycles.
                     const double gain = measureTone(defaults, dbfs, hz).gainDb;
                     // A label such as "1000 Hz at -18 dBFS, gain dB", used both in the printout
                     // and in the failure message.
                     const auto name = std::to_string(static_cast<int>(hz)) + " Hz at " +
                                       std::to_string(static_cast<int>(dbfs)) + " dBFS, gain dB";
                     report(name.c_str(), gain);
                     EXPECT_GE(gain, low) << name;
                     EXPECT_LE(gain, high) << name;
                 }
         }});

    table.push_back(
        {Section::preamp, "DRIVE keeps the level within a few dB over its range, adding harmonics as it rises",
         []
         {
             // Starts far below any measurement. Ordering is checked only from DRIVE 10 upward, so
             // -20 and 0 need not rise.
             double lastThd = -1000.0;
             // Nine DRIVE settings in plain units from -20 to 80, each with its own processor and
             // -18 dBFS, 1 kHz tone.
             for (const float drive : {-20.0f, 0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 55.0f, 70.0f, 80.0f})
             {
                 const auto r = measureTone({{"Preamp", drive}}, -18.0, 1000.0);
                 report(("DRIVE " + std::to_string(static_cast<int>(drive)) + ": gain dB").c_str(), r.gainDb);
                 report(("DRIVE " + std::to_string(static_cast<int>(drive)) + ": THD dB").c_str(), r.thdDb());
                 // Every DRIVE setting keeps the fundamental within ±2.8 dB of the input.
                 EXPECT_LE(std::abs(r.gainDb), 2.8) << drive;
                 if (drive >= 10.0f)
                 {
                     // Each step from DRIVE 10 upward must add harmonics. thdDb is recomputed at
                     // each call, which repeats 18 sums of 24000 samples.
                     EXPECT_GT(r.thdDb(), lastThd) << drive;
                 }
                 // Also set for -20 and 0, so DRIVE 10 is compared with DRIVE 0.
                 lastThd = r.thdDb();
             }
         }});

    table.push_back({Section::preamp, "DRIVE keeps the level within a few dB at other levels and frequencies too",
                     []
                     {
                         // Three tone points by four DRIVE settings, twelve runs. The bounds are
                         // asymmetric: the level may drop 2.5 dB but rise 4 dB.
                         for (const auto& [hz, dbfs] :
                              {std::pair{1000.0, -30.0}, std::pair{100.0, -18.0}, std::pair{5000.0, -18.0}})
                             for (const float drive : {-20.0f, 30.0f, 55.0f, 80.0f})
                             {
                                 const auto r = measureTone({{"Preamp", drive}}, dbfs, hz);
                                 const auto name = std::to_string(static_cast<int>(hz)) + " Hz, " +
                                                   std::to_string(static_cast<int>(dbfs)) + " dBFS, DRIVE " +
                                                   std::to_string(static_cast<int>(drive)) + ": gain dB";
                                 report(name.c_str(), r.gainDb);
                                 EXPECT_GE(r.gainDb, -2.5) << name;
                                 EXPECT_LE(r.gainDb, 4.0) << name;
                             }
                     }});

    table.push_back({Section::preamp, "TRIM moves the level dB for dB and sets how hard the preamp is hit",
                     []
                     {
                         // TRIM -10 and 0 at -18 dBFS give the downward step and also the two
                         // harmonic readings compared below.
                         const auto low = measureTone({{"Trim", -10.0f}}, -18.0, 1000.0);
                         const auto mid = measureTone({{"Trim", 0.0f}}, -18.0, 1000.0);
                         // The upward step is measured at -30 dBFS, so after TRIM +10 the tone
                         // peaks at -20 dBFS. A later row puts the limit of decibel-for-decibel
                         // trim at about -12 dBFS after it.
                         const auto high = measureTone({{"Trim", 10.0f}}, -30.0, 1000.0);
                         // Each step has its own reference at TRIM 0 and the same level, so the
                         // preamp's own gain cancels.
                         const auto highRef = measureTone({{"Trim", 0.0f}}, -30.0, 1000.0);
                         report("TRIM -10 against 0 at -18 dBFS, dB", low.gainDb - mid.gainDb);
                         report("TRIM +10 against 0 at -30 dBFS, dB", high.gainDb - highRef.gainDb);
                         report("THD at TRIM -10 / 0, dB", low.thdDb());
                         report("THD at TRIM 0, dB", mid.thdDb());
                         // -10 ± 1.5 dB: the downward step may measure from -11.5 to -8.5.
                         EXPECT_NEAR(low.gainDb - mid.gainDb, -10.0, 1.5);
                         EXPECT_NEAR(high.gainDb - highRef.gainDb, 10.0, 1.5);
                         // Lower TRIM hits the preamp less hard, so it must give fewer harmonics.
                         EXPECT_LT(low.thdDb(), mid.thdDb());
                     }});

    table.push_back({Section::preamp,
                     "Raising DRIVE and lowering TRIM by the same amount loses level: it is no way to add colour at a "
                     "steady level",
                     []
                     {
                         const auto base = measureTone(defaults, -18.0, 1000.0);
                         // DRIVE +30 traded against TRIM -10. A trade that kept the level would
                         // read 0; the row expects -8 ± 1, that is -9 to -7 dB.
                         const auto traded = measureTone({{"Preamp", 30.0f}, {"Trim", -10.0f}}, -18.0, 1000.0);
                         report("DRIVE +30 / TRIM -10 against the default, dB", traded.gainDb - base.gainDb);
                         EXPECT_NEAR(traded.gainDb - base.gainDb, -8.0, 1.0);
                     }});

    table.push_back(
        {Section::preamp,
         "MIC is barely louder than LINE at the default DRIVE but has more harmonics up to -18 dBFS: with 84 and Mod "
         "the more, the hotter the signal, with 31 about the same amount; towards 0 dBFS the extra shrinks again",
         []
         {
             // Preamp Select 0, 1 and 2 are the models the labels and statement call 84, 31 and
             // Mod.
             for (const float model : {0.0f, 1.0f, 2.0f})
             {
                 // MIC's harmonics minus LINE's at one level, two runs per call. Four levels make
                 // eight runs per model.
                 const auto extra = [&](double dbfs)
                 {
                     return measureTone({{"Preamp Select", model}, {"LINE MIC", 1.0f}}, dbfs, 1000.0).thdDb() -
                            measureTone({{"Preamp Select", model}, {"LINE MIC", 0.0f}}, dbfs, 1000.0).thdDb();
                 };
                 const double quiet = extra(-40.0), moderate = extra(-30.0), hot = extra(-12.0), full = extra(0.0);
                 const auto level = "model " + std::to_string(static_cast<int>(model)) + ": MIC - LINE harmonics at ";
                 report((level + "-40 dBFS, dB").c_str(), quiet);
                 report((level + "-30 dBFS, dB").c_str(), moderate);
                 report((level + "-12 dBFS, dB").c_str(), hot);
                 report((level + "0 dBFS, dB").c_str(), full);
                 // At 0 dBFS MIC may add less than 5 dB of harmonics, and at least 3 dB less than
                 // at -12 dBFS: the extra shrinks towards full scale.
                 EXPECT_LT(full, 5.0) << model;
                 EXPECT_LT(full, hot - 3.0) << model;
                 // Model 31 already shows more than 7 dB extra at -40 dBFS. The other two show
                 // under 2 dB there, and more than 1.5 dB more at -30: the more, the hotter.
                 if (model == 1.0f)
                 {
                     EXPECT_GT(quiet, 7.0) << model;
                 }
                 else
                 {
                     EXPECT_LT(quiet, 2.0) << model;
                     EXPECT_GT(moderate, quiet + 1.5) << model;
                 }
                 // The level and harmonic comparison at -18 dBFS. LINE MIC 0 is LINE and 1 is MIC.
                 const auto line = measureTone({{"Preamp Select", model}, {"LINE MIC", 0.0f}}, -18.0, 1000.0);
                 const auto mic = measureTone({{"Preamp Select", model}, {"LINE MIC", 1.0f}}, -18.0, 1000.0);
                 const auto name = "model " + std::to_string(static_cast<int>(model)) + ": ";
                 report((name + "MIC - LINE level, dB").c_str(), mic.gainDb - line.gainDb);
                 report((name + "MIC - LINE harmonics, dB").c_str(), mic.thdDb() - line.thdDb());
                 report((name + "LINE THD, dB").c_str(), line.thdDb());
                 // MIC must be 0.3 to 0.9 dB louder and carry 8 to 16 dB more harmonics than LINE.
                 EXPECT_GT(mic.gainDb - line.gainDb, 0.3) << model;
                 EXPECT_LT(mic.gainDb - line.gainDb, 0.9) << model;
                 EXPECT_GT(mic.thdDb() - line.thdDb(), 8.0) << model;
                 EXPECT_LT(mic.thdDb() - line.thdDb(), 16.0) << model;
             }
         }});

    table.push_back(
        {Section::compressor,
         "With COMP IN off a tone comes out 0.7 dB louder at -18 dBFS and, through the preamp's saturation, "
         "0.7 to 1 dB quieter at 0 dBFS; only POWER takes everything out",
         []
         {
             const auto quiet = measureTone({{"Comp Enable", 0.0f}}, -18.0, 1000.0);
             const auto hot = measureTone({{"Comp Enable", 0.0f}}, 0.0, 1000.0);
             // COMP IN and PREAMP IN both off at 0 dBFS show whose loss the hot tone's drop is.
             const auto withoutPreamp = measureTone({{"Comp Enable", 0.0f}, {"Preamp Enable", 0.0f}}, 0.0, 1000.0);
             // POWER off as the reference that must leave the tone untouched.
             const auto off = measureTone({{"Power", 0.0f}}, 0.0, 1000.0);
             report("COMP IN off, -18 dBFS, gain dB", quiet.gainDb);
             report("COMP IN off, 0 dBFS, gain dB", hot.gainDb);
             report("COMP IN and PREAMP IN off, 0 dBFS, gain dB", withoutPreamp.gainDb);
             report("POWER off, 0 dBFS, gain dB", off.gainDb);
             // 0.7 ± 0.3: from 0.4 to 1.0 dB louder at -18 dBFS.
             EXPECT_NEAR(quiet.gainDb, 0.7, 0.3);
             // At 0 dBFS the gain must fall between -1.1 and -0.6 dB.
             EXPECT_LE(hot.gainDb, -0.6);
             EXPECT_GE(hot.gainDb, -1.1);
             // Without the preamp the 0 dBFS tone is louder than its input by more than 0.2 dB, so
             // the loss seen with COMP IN off alone comes from the preamp.
             EXPECT_GT(withoutPreamp.gainDb, 0.2) << "the loss at 0 dBFS is the preamp's";
             // POWER off must be within 0.01 dB of unity and add no harmonics above -120 dB.
             EXPECT_NEAR(off.gainDb, 0.0, 0.01);
             EXPECT_LT(off.thdDb(), -120.0);
         }});

    table.push_back(
        {Section::master,
         "With PREAMP IN, EQ IN and COMP IN all off and the flavor None, harmonics that grow with the level and with "
         "CONDITION stay in the path: with a 1 kHz tone at 0 dBFS about 75 dB below it at CONDITION 0%, 35 dB at 50% "
         "and 27 dB at 100%, where the level also drops by about 1.2 dB from -30 to 0 dBFS",
         []
         {
             // The three IN switches off. The flavor stays at the processor's default.
             const Settings allOff{{"Comp Enable", 0.0f}, {"Preamp Enable", 0.0f}, {"EQ Enable", 0.0f}};
             const double quiet = measureTone(allOff, -18.0, 1000.0).thdDb();
             const double hot = measureTone(allOff, 0.0, 1000.0).thdDb();
             report("THD at -18 dBFS, dB", quiet);
             report("THD at 0 dBFS, dB", hot);
             // Harmonics must grow with level from -18 to 0 dBFS.
             EXPECT_LT(quiet, hot);
             EXPECT_NEAR(hot, -35.0, 3.0);
             // Starts below any reading, so the first CONDITION passes the ordering check.
             double last = -400.0;
             // Three CONDITION settings with the expected sum of harmonics 2 to 9. Each must be
             // within 2 dB of its figure and above the previous one.
             for (const auto& [condition, expected] :
                  {std::pair{0.0f, -75.0}, std::pair{50.0f, -34.5}, std::pair{100.0f, -27.0}})
             {
                 // A copy, so allOff stays unchanged for the next iteration and for worn below.
                 Settings settings = allOff;
                 settings.push_back({"Condition", condition});
                 // harmonicsDb(9) takes the 1 kHz tone's components from 2 to 9 kHz only, not
                 // everything below 20 kHz.
                 const double harmonics = measureTone(settings, 0.0, 1000.0).harmonicsDb(9);
                 const auto name = "CONDITION " + std::to_string(static_cast<int>(condition)) + " %";
                 report((name + ", 0 dBFS: harmonics 2 to 9, dB").c_str(), harmonics);
                 EXPECT_NEAR(harmonics, expected, 2.0) << name;
                 EXPECT_GT(harmonics, last) << name;
                 last = harmonics;
             }
             // CONDITION 100 % with every IN off, for the level drop.
             Settings worn = allOff;
             worn.push_back({"Condition", 100.0f});
             // Gain at -30 minus gain at 0 dBFS. It is positive when the hot tone comes out
             // quieter and must be 1.2 ± 0.25 dB.
             const double drop = measureTone(worn, -30.0, 1000.0).gainDb - measureTone(worn, 0.0, 1000.0).gainDb;
             report("CONDITION 100 %: level drop from -30 to 0 dBFS, dB", drop);
             EXPECT_NEAR(drop, 1.2, 0.25);
         }});

    table.push_back({Section::flavors,
                     "M-AIR lifts the top end, CRN-H brings the upper mids forward, both Consoles add low end",
                     []
                     {
                         // Each flavor's level against None's at a quiet level, where no dynamics act.
                         const auto against = [](float flavor, double hz)
                         {
                             // None is measured again at each call, with the same -40 dBFS level
                             // and frequency.
                             return measureTone({{"Analog Flavor", flavor}}, -40.0, hz).gainDb -
                                    measureTone({{"Analog Flavor", 0.0f}}, -40.0, hz).gainDb;
                         };
                         // Analog Flavor 1 is M-AIR, 2 CRN-H, 3 Console1, 4 Console2 and 5 Fake,
                         // as the reports label them.
                         const double air10 = against(1.0f, 10000.0), air16 = against(1.0f, 16000.0);
                         // The 1 kHz difference is subtracted from the 3 kHz one, so a flavor's
                         // overall level shift cancels and only the lift towards the upper mids
                         // remains. +1.0 dB at 3 kHz and +0.5 at 1 kHz give 0.5.
                         const double crnMids = against(2.0f, 3000.0) - against(2.0f, 1000.0);
                         const double console1Low = against(3.0f, 60.0), console2Low = against(4.0f, 60.0);
                         report("M-AIR at 10 kHz against None, dB", air10);
                         report("M-AIR at 16 kHz against None, dB", air16);
                         report("CRN-H, 3 kHz over 1 kHz, against None, dB", crnMids);
                         report("Console1 at 60 Hz against None, dB", console1Low);
                         report("Console2 at 60 Hz against None, dB", console2Low);
                         // M-AIR lifts more than 1 dB at 10 kHz and more than 2 dB at 16 kHz.
                         EXPECT_GT(air10, 1.0);
                         EXPECT_GT(air16, 2.0);
                         EXPECT_GT(crnMids, 0.4);
                         EXPECT_GT(console1Low, 0.8);
                         EXPECT_GT(console2Low, 0.8);
                     }});

    table.push_back(
        {Section::flavors, "Console1, Console2 and CRN-H soften the highs, Fake the very top",
         []
         {
             // One flavor at one frequency, with a name for the messages.
             struct Row
             {
                 const char* name;
                 float flavor;
                 double hz;
             };
             for (const auto& row :
                  {Row{"Console1", 3.0f, 10000.0}, Row{"Console1", 3.0f, 16000.0}, Row{"Console2", 4.0f, 10000.0},
                   Row{"Console2", 4.0f, 16000.0}, Row{"CRN-H", 2.0f, 10000.0}, Row{"CRN-H", 2.0f, 16000.0},
                   Row{"Fake", 5.0f, 16000.0}})
             {
                 // None at this row's frequency, measured once per row.
                 const double none = measureTone({{"Analog Flavor", 0.0f}}, -40.0, row.hz).gainDb;
                 const double db = measureTone({{"Analog Flavor", row.flavor}}, -40.0, row.hz).gainDb - none;
                 const auto name = std::string(row.name) + " at " + std::to_string(static_cast<int>(row.hz)) + " Hz";
                 report((name + " against None, dB").c_str(), db);
                 // Each flavor must soften its frequency by between 0.3 and 3 dB against None.
                 EXPECT_LT(db, -0.3) << name;
                 EXPECT_GT(db, -3.0) << name;
             }
         }});

    table.push_back(
        {Section::master,
         "With Enable On the hiss is about -92 to -101 dBFS at CONDITION 50 % and -87 to -93 at 100 % over the flavors "
         "and equaliser models (about -96 and -90 with None), -105 dBFS or less at 0 %, and none with Enable Mute, at "
         "32, 48 and 96 kHz; rates without their own recording play the 48 kHz one",
         []
         {
             // Four (EQ Enable, EQ Select) pairs: models 0 to 2 with the equaliser in, and the
             // equaliser out with EQ Select at 0.
             const std::vector<std::pair<float, float>> models{{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 0.0f}};
             // Three rates, four equaliser pairs and six flavors give 72 combinations. Each is
             // measured at three CONDITION settings, 216 two-second runs, plus Enable Mute for the
             // one reference combination.
             for (const double sampleRate : {32000.0, 48000.0, 96000.0})
                 for (const auto& [eqIn, model] : models)
                     for (int flavor = 0; flavor < 6; ++flavor)
                     {
                         // Analog Noise 2 is the value the statement calls Enable On; 1 is Enable
                         // Mute, as the call in the reference branch labels it.
                         const auto at = [&](float noise, float condition)
                         {
                             return hissDbfs({{"Analog Noise", noise},
                                              {"Condition", condition},
                                              {"EQ Enable", eqIn},
                                              {"EQ Select", model},
                                              {"Analog Flavor", static_cast<float>(flavor)}},
                                             sampleRate);
                         };
                         const auto name = std::to_string(static_cast<int>(sampleRate)) + " Hz, EQ IN " +
                                           std::to_string(static_cast<int>(eqIn)) + ", model " +
                                           std::to_string(static_cast<int>(model)) + ", flavor " +
                                           std::to_string(flavor);
                         // CONDITION 0, 50 and 100 %, all with the hiss enabled.
                         const double at0 = at(2.0f, 0.0f), at50 = at(2.0f, 50.0f), at100 = at(2.0f, 100.0f);
                         report((name + ": hiss at 0, 50, 100 %, dBFS").c_str(), at50);
                         // The statement's ranges widened by half a decibel: -101.5 to -91.5 at 50
                         // %, -93.5 to -86.5 at 100 %. At 0 % the bound is -105.
                         EXPECT_LE(at0, -105.0) << name;
                         EXPECT_GE(at50, -101.5) << name;
                         EXPECT_LE(at50, -91.5) << name;
                         EXPECT_GE(at100, -93.5) << name;
                         EXPECT_LE(at100, -86.5) << name;
                         // Only None with EQ IN on and model 0 is held to the figures printed for
                         // None.
                         if (flavor == 0 && eqIn == 1.0f && model == 0.0f)
                         {
                             EXPECT_NEAR(at50, -96.0, 1.0) << name;
                             EXPECT_NEAR(at100, -90.0, 1.0) << name;
                             // Below -140 dBFS counts as no hiss. rmsDbfs's -400 for an all-zero
                             // output also passes.
                             EXPECT_LT(at0, -140.0) << name;
                             EXPECT_LT(at(1.0f, 100.0f), -140.0) << name << ", Enable Mute";
                         }
                     }
             // The 48 kHz reference with default flavor and equaliser at CONDITION 50 %.
             const double at50 = hissDbfs({{"Analog Noise", 2.0f}, {"Condition", 50.0f}});
             // 16 kHz and 384 kHz: each must come within 3 dB of the 48 kHz hiss.
             for (const double other : {16000.0, 384000.0})
             {
                 const double db = hissDbfs({{"Analog Noise", 2.0f}, {"Condition", 50.0f}}, other);
                 report(("hiss at " + std::to_string(static_cast<int>(other)) + " Hz, CONDITION 50 %, dBFS").c_str(),
                        db);
                 EXPECT_NEAR(db, at50, 3.0) << other;
             }
         }});

    table.push_back({Section::flavors,
                     "OVERSAMPLING IN adds 3 samples to a delay of about 2 to 2.5 ms at every sample rate",
                     []
                     {
                         // Twelve rates from 8 to 192 kHz.
                         for (const double sampleRate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0,
                                                         64000.0, 88200.0, 96000.0, 176400.0, 192000.0})
                         {
                             // Both processors are prepared but never run; only their reported
                             // latencies are compared.
                             const auto bypass = preparedProcessor({{"OverSampling", 0.0f}}, sampleRate);
                             const auto in = preparedProcessor({{"OverSampling", 1.0f}}, sampleRate);
                             // Latency in ms: 116 samples at 48 kHz is 2.42 ms.
                             const double bypassMs = 1000.0 * bypass->getLatencySamples() / sampleRate;
                             const double inMs = 1000.0 * in->getLatencySamples() / sampleRate;
                             const auto name = std::to_string(static_cast<int>(sampleRate)) + " Hz";
                             report(("latency, BYPASS, ms, " + name).c_str(), bypassMs);
                             report(("latency, IN, ms, " + name).c_str(), inMs);
                             // Oversampling must add exactly three samples at every rate.
                             EXPECT_EQ(in->getLatencySamples() - bypass->getLatencySamples(), 3) << name;
                             // BYPASS may not fall below 1.95 ms and IN may not rise above 2.55
                             // ms.
                             EXPECT_GE(bypassMs, 1.95) << name;
                             EXPECT_LE(inMs, 2.55) << name;
                         }
                     }});

    // The switches hidden behind a fade cut the output at once (no fade-out) and bring it back gradually. The fade
    // counts in host blocks, so its timing depends on the host's block size.
    struct Switch_Row
    {
        const char* name;
        const char* id;
        float to;
        // Bounds in ms: silentHigh caps the silence, and fullLow and fullHigh bracket the return
        // to within 1 dB.
        double silentHigh, fullLow, fullHigh;
    };
    table.push_back({Section::switches,
                     "OVERSAMPLING, COMP ROUTING, the preamp model and LINE / MIC cut to silence and fade back in",
                     []
                     {
                         // OVERSAMPLING and COMP ROUTING may stay silent up to 140 ms and return
                         // between 200 and 400 ms. The preamp model and LINE / MIC may stay silent
                         // up to 70 ms and return between 50 and 200 ms.
                         for (const auto& row : {Switch_Row{"OVERSAMPLING", "OverSampling", 1.0f, 140.0, 200.0, 400.0},
                                                 Switch_Row{"COMP ROUTING", "Routing", 0.0f, 140.0, 200.0, 400.0},
                                                 Switch_Row{"preamp model", "Preamp Select", 1.0f, 70.0, 50.0, 200.0},
                                                 Switch_Row{"LINE / MIC", "LINE MIC", 1.0f, 70.0, 50.0, 200.0}})
                         {
                             // Each switch at five host block sizes: twenty measureSwitch runs.
                             for (const int hostBlock : {64, 256, 512, 1024, 2048})
                             {
                                 // From the defaults, with row.to set between two blocks.
                                 const auto r = measureSwitch(
                                     defaults, [&](Kavo_Plugin_Template& p) { setPlain(p, row.id, row.to); },
                                     hostBlock);
                                 const auto name = std::string(row.name) + ", block " + std::to_string(hostBlock);
                                 report((name + ": first ms after, dB").c_str(), r.firstAfterDb);
                                 report((name + ": silent, ms").c_str(), r.silentMs);
                                 report((name + ": back to full level, ms").c_str(), r.fullLevelMs);
                                 // Within 1.5 dB of the new steady level just before the change,
                                 // so the tone did not fade out in advance.
                                 EXPECT_NEAR(r.levelBeforeDb, 0.0, 1.5) << name << ": it faded out before the switch";
                                 // The first millisecond after the change must be at least 20 dB
                                 // down.
                                 EXPECT_LT(r.firstAfterDb, -20.0) << name << ": it was not cut at once";
                                 EXPECT_LE(r.silentMs, row.silentHigh) << name;
                                 // fullLow is a lower bound: the tone must not be back at full
                                 // level at once.
                                 EXPECT_GE(r.fullLevelMs, row.fullLow) << name << ": it came back at once";
                                 EXPECT_LE(r.fullLevelMs, row.fullHigh) << name;
                             }
                         }
                     }});

    table.push_back(
        {Section::switches, "A restored setting that changes such a switch cuts and fades back in the same way",
         []
         {
             // The state comes from a temporary processor given OVERSAMPLING IN only. The
             // temporary is destroyed at the end of the statement, but the MemoryBlock keeps its
             // state.
             juce::MemoryBlock state;
             preparedProcessor({{"OverSampling", 1.0f}})->getStateInformation(state);
             // Restoring that state is the change between blocks. Against the defaults, it carries
             // the setting the temporary processor was given.
             const auto r =
                 measureSwitch(defaults, [&](Kavo_Plugin_Template& p)
                               { p.setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
             report("restored OVERSAMPLING: silent, ms", r.silentMs);
             // At least 20 ms of silence, as a direct switch would give.
             EXPECT_GE(r.silentMs, 20.0);
         }});

    table.push_back({Section::switches, "The compressor model and POWER switch at once, without a silence",
                     []
                     {
                         for (const auto& [name, id, to] :
                              {std::tuple{"compressor model", "Comp Select", 1.0f}, std::tuple{"POWER", "Power", 0.0f}})
                         {
                             // silentMs == 0 means the very first millisecond after the change was
                             // already within 100 dB of the steady level.
                             const auto r =
                                 measureSwitch(defaults, [&](Kavo_Plugin_Template& p) { setPlain(p, id, to); });
                             report((std::string(name) + ": silent, ms").c_str(), r.silentMs);
                             EXPECT_EQ(r.silentMs, 0.0) << name;
                         }
                     }});

    table.push_back(
        {Section::preamp,
         "DRIVE keeps the level within about 2 dB quieter to 5 dB louder at these tones up to -18 dBFS in every model; "
         "hotter tones come out quieter as it nears the top",
         []
         {
             // The three preamp models, each at three tone points and two DRIVE settings, with the
             // level held between -2.5 and +5 dB.
             for (const float model : {0.0f, 1.0f, 2.0f})
             {
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 for (const auto& [hz, dbfs] :
                      {std::pair{1000.0, -40.0}, std::pair{100.0, -18.0}, std::pair{10000.0, -18.0}})
                     for (const float drive : {30.0f, 80.0f})
                     {
                         const double gain =
                             measureTone({{"Preamp Select", model}, {"Preamp", drive}}, dbfs, hz).gainDb;
                         const auto point = name + ", " + std::to_string(static_cast<int>(hz)) + " Hz, " +
                                            std::to_string(static_cast<int>(dbfs)) + " dBFS, DRIVE " +
                                            std::to_string(static_cast<int>(drive)) + ": gain dB";
                         report(point.c_str(), gain);
                         EXPECT_GE(gain, -2.5) << point;
                         EXPECT_LE(gain, 5.0) << point;
                     }
                 // The make-up gain is set for ordinary levels: a hot tone driven hard loses level.
                 const double hot = measureTone({{"Preamp Select", model}, {"Preamp", 80.0f}}, -6.0, 1000.0).gainDb;
                 // Then DRIVE +80 at -6 dBFS must come out between 11 and 7 dB down.
                 report((name + ", 1000 Hz, -6 dBFS, DRIVE 80: gain dB").c_str(), hot);
                 EXPECT_GE(hot, -11.0) << name;
                 EXPECT_LE(hot, -7.0) << name;
             }
         }});

    table.push_back(
        {Section::preamp,
         "The three preamp models share one frequency response; at moderate DRIVE 31 has the most harmonics, mostly "
         "the third above its default DRIVE, and Mod the fewest; pushed to the top, Mod saturates the hardest",
         []
         {
             // Second and third harmonic against the fundamental, dB, of a 1 kHz tone at -18 dBFS.
             const auto harmonics = [](float model, float drive)
             {
                 // One run gives both harmonics, each read from the same output.
                 auto processor = preparedProcessor({{"Preamp Select", model}, {"Preamp", drive}});
                 const auto out = run(*processor, sine(-18.0, 1000.0, 1.5), block);
                 const double fundamental = amplitudeAt(out[0], 1000.0);
                 // Second and third harmonic against the fundamental: 0.001 against 0.1 reads -40
                 // dB.
                 return std::pair{20.0 * std::log10(amplitudeAt(out[0], 2000.0) / fundamental),
                                  20.0 * std::log10(amplitudeAt(out[0], 3000.0) / fundamental)};
             };
             // The shared frequency response: at five frequencies, models 1 and 2 must be within
             // 0.3 dB of model 0's gain.
             for (const double hz : {30.0, 100.0, 1000.0, 5000.0, 16000.0})
             {
                 const double g84 = measureTone({{"Preamp Select", 0.0f}}, -18.0, hz).gainDb;
                 for (const float model : {1.0f, 2.0f})
                 {
                     const double difference = measureTone({{"Preamp Select", model}}, -18.0, hz).gainDb - g84;
                     report(("model " + std::to_string(static_cast<int>(model)) + " against 84 at " +
                             std::to_string(static_cast<int>(hz)) + " Hz, dB")
                                .c_str(),
                            difference);
                     EXPECT_LT(std::abs(difference), 0.3) << hz;
                 }
             }
             const auto [second84, third84] = harmonics(0.0f, 30.0f);
             const auto [second31, third31] = harmonics(1.0f, 30.0f);
             report("84 at DRIVE +30: second harmonic, dB", second84);
             report("84 at DRIVE +30: third harmonic, dB", third84);
             report("31 at DRIVE +30: second harmonic, dB", second31);
             report("31 at DRIVE +30: third harmonic, dB", third31);
             // At DRIVE +30 both of 84's low harmonics are above -55 dB, and 31's third leads its
             // second by more than 6 dB.
             EXPECT_GT(second84, -55.0);
             EXPECT_GT(third84, -55.0);
             EXPECT_GT(third31 - second31, 6.0);
             // At its default DRIVE 31's second harmonic is as strong as its third; the third leads only above it.
             const auto [secondDefault31, thirdDefault31] = harmonics(1.0f, 10.0f);
             // DRIVE +20 is the step above the default that the report compares with it.
             const auto [second20, third20] = harmonics(1.0f, 20.0f);
             report("31 at the default DRIVE: third - second harmonic, dB", thirdDefault31 - secondDefault31);
             report("31 at DRIVE +20: third - second harmonic, dB", third20 - second20);
             // At the default DRIVE of 10, 31's two harmonics are within 2 dB; at +20 the third
             // leads by more than 3 dB.
             EXPECT_LT(std::abs(thirdDefault31 - secondDefault31), 2.0);
             EXPECT_GT(third20 - second20, 3.0);
             // Total harmonics of a -18 dBFS, 1 kHz tone for one model and DRIVE.
             const auto total = [](float model, float drive) {
                 return measureTone({{"Preamp Select", model}, {"Preamp", drive}}, -18.0, 1000.0).thdDb();
             };
             for (const float drive : {30.0f, 80.0f})
             {
                 const double total84 = total(0.0f, drive), total31 = total(1.0f, drive), totalMod = total(2.0f, drive);
                 const auto at = " at DRIVE +" + std::to_string(static_cast<int>(drive)) + ", dB";
                 report(("THD of 84" + at).c_str(), total84);
                 report(("THD of 31" + at).c_str(), total31);
                 report(("THD of Mod" + at).c_str(), totalMod);
                 // DRIVE 30 takes the moderate branch, where 31 must have the most harmonics and
                 // Mod the fewest. DRIVE 80 takes the other, where Mod has the most.
                 if (drive < 50.0f)
                 {
                     EXPECT_GT(total31, std::max(total84, totalMod));
                     EXPECT_LT(totalMod, std::min(total84, total31));
                 }
                 else
                 {
                     EXPECT_GT(totalMod, std::max(total84, total31));
                 }
             }
         }});

    table.push_back({Section::preamp, "MIC keeps LINE's frequency response at the default DRIVE",
                     []
                     {
                         for (const float model : {0.0f, 1.0f, 2.0f})
                         {
                             // Start at opposite extremes, so the first difference sets both.
                             double lowest = 1000.0, highest = -1000.0;
                             for (const double hz : {50.0, 1000.0, 10000.0})
                             {
                                 // MIC minus LINE at each frequency. The spread of these
                                 // differences, not their size, is what must stay small.
                                 const double difference =
                                     measureTone({{"Preamp Select", model}, {"LINE MIC", 1.0f}}, -18.0, hz).gainDb -
                                     measureTone({{"Preamp Select", model}}, -18.0, hz).gainDb;
                                 lowest = std::min(lowest, difference);
                                 highest = std::max(highest, difference);
                             }
                             const auto name = "model " + std::to_string(static_cast<int>(model));
                             report((name + ": MIC - LINE spread over 50 Hz to 10 kHz, dB").c_str(), highest - lowest);
                             // MIC's extra level may vary by less than 0.2 dB over 50 Hz to 10
                             // kHz.
                             EXPECT_LT(highest - lowest, 0.2) << name;
                         }
                     }});

    table.push_back(
        {Section::preamp,
         "Up to -18 dBFS DRIVE keeps the level from about 2 dB quieter to 6 dB louder with LINE; with MIC from 7 dB "
         "quieter to 10 dB louder at the top",
         []
         {
             // Quiet low tones get the most make-up gain, hot high ones the most saturation.
             for (const float mic : {0.0f, 1.0f})
             {
                 // Extremes over 24 tones per input: three models, three DRIVE settings, two
                 // levels and two frequencies.
                 double lowest = 1000.0, highest = -1000.0;
                 for (const float model : {0.0f, 1.0f, 2.0f})
                     for (const float drive : {-20.0f, 30.0f, 80.0f})
                         for (const double dbfs : {-60.0, -18.0})
                             for (const double hz : {100.0, 10000.0})
                             {
                                 const double gain =
                                     measureTone({{"Preamp Select", model}, {"Preamp", drive}, {"LINE MIC", mic}}, dbfs,
                                                 hz)
                                         .gainDb;
                                 lowest = std::min(lowest, gain);
                                 highest = std::max(highest, gain);
                             }
                 // LINE MIC 1 is MIC and 0 is LINE.
                 const std::string name = mic > 0.5f ? "MIC" : "LINE";
                 report((name + ": quietest, dB").c_str(), lowest);
                 report((name + ": loudest, dB").c_str(), highest);
                 // MIC's extremes must be near -7 and +10 dB, LINE's near -2 and +6, each ±0.6 dB.
                 EXPECT_NEAR(lowest, mic > 0.5f ? -7.0 : -2.0, 0.6) << name;
                 EXPECT_NEAR(highest, mic > 0.5f ? 10.0 : 6.0, 0.6) << name;
             }
         }});

    table.push_back(
        {Section::preamp,
         "At the default DRIVE MIC is at most about 1.5 dB louder than LINE up to -18 dBFS, and keeps LINE's "
         "frequency response at -40 dBFS too",
         []
         {
             // MIC's gain minus LINE's for one model, level and frequency.
             const auto micOverLine = [](float model, double dbfs, double hz)
             {
                 return measureTone({{"Preamp Select", model}, {"LINE MIC", 1.0f}}, dbfs, hz).gainDb -
                        measureTone({{"Preamp Select", model}}, dbfs, hz).gainDb;
             };
             // The range of MIC's extra level over all three models and three levels at 1 kHz.
             double lowest = 1000.0, highest = -1000.0;
             for (const float model : {0.0f, 1.0f, 2.0f})
             {
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 for (const double dbfs : {-60.0, -40.0, -18.0})
                 {
                     const double db = micOverLine(model, dbfs, 1000.0);
                     report((name + ", " + std::to_string(static_cast<int>(dbfs)) + " dBFS: MIC - LINE, dB").c_str(),
                            db);
                     lowest = std::min(lowest, db);
                     highest = std::max(highest, db);
                 }
                 // At -40 dBFS, the MIC-over-LINE difference at 50 Hz against that at 10 kHz.
                 const double spread = std::abs(micOverLine(model, -40.0, 50.0) - micOverLine(model, -40.0, 10000.0));
                 report((name + ", -40 dBFS: MIC - LINE spread, 50 Hz to 10 kHz, dB").c_str(), spread);
                 EXPECT_LT(spread, 0.2) << name;
             }
             // MIC must always be louder, and never by 1.5 dB or more.
             EXPECT_GT(lowest, 0.0);
             EXPECT_LT(highest, 1.5);
         }});

    table.push_back(
        {Section::threshold, "THRESHOLD's scale is not dBFS: compression starts roughly 20 dB below the value shown",
         []
         {
             // Ratio 4:1; each threshold is checked 26 dB and 10 dB above the tone it should spare and
             // the tone it should press.
             for (const float model : {0.0f, 1.0f})
                 for (const float threshold : {-20.0f, 10.0f})
                 {
                     // The compressed gain minus the gain with COMP IN off at the same level, so
                     // the preamp's own gain cancels. Ratio 3 is the 4:1 of the comment above.
                     const auto reduction = [&](double dbfs)
                     {
                         return measureTone({{"Comp Select", model}, {"Threshold", threshold}, {"Ratio", 3.0f}}, dbfs,
                                            1000.0)
                                    .gainDb -
                                measureTone({{"Comp Enable", 0.0f}}, dbfs, 1000.0).gainDb;
                     };
                     // For THRESHOLD -20 the spared tone is at -46 and the pressed one at -30
                     // dBFS; for THRESHOLD 10 they are -16 and 0 dBFS.
                     const double spared = reduction(static_cast<double>(threshold) - 26.0),
                                  pressed = reduction(static_cast<double>(threshold) - 10.0);
                     const auto name = "model " + std::to_string(static_cast<int>(model)) + ", THRESHOLD " +
                                       std::to_string(static_cast<int>(threshold));
                     report((name + ": reduction 26 dB below, dB").c_str(), spared);
                     report((name + ": reduction 10 dB below, dB").c_str(), pressed);
                     // The spared tone may lose up to 0.7 dB, and the pressed one must lose more
                     // than 1 dB.
                     EXPECT_GT(spared, -0.7) << name;
                     EXPECT_LT(pressed, -1.0) << name;
                 }
         }});

    table.push_back(
        {Section::equaliser,
         "HiQ narrows the mid band and lifts its centre a few decibels more than OFF; both still lift an octave "
         "away",
         []
         {
             for (const float model : {0.0f, 1.0f, 2.0f})
             {
                 // Mid HiQ 1 is HiQ and 0 is OFF, as the reports label them. The lift is MID +12
                 // minus the same setting flat.
                 const auto lift = [&](float q, double hz)
                 {
                     return measureTone({{"EQ Select", model}, {"Mid HiQ", q}, {"Mid Gain", 12.0f}}, -40.0, hz).gainDb -
                            measureTone({{"EQ Select", model}, {"Mid HiQ", q}}, -40.0, hz).gainDb;
                 };
                 // 700 Hz is the centre the reports name, and 1400 Hz is an octave above it.
                 const double hiq = lift(1.0f, 700.0), hiqOctave = lift(1.0f, 1400.0);
                 const double off = lift(0.0f, 700.0), offOctave = lift(0.0f, 1400.0);
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 report((name + ", MID +12 at 0.7 kHz, HiQ: lift at 0.7 kHz, dB").c_str(), hiq);
                 report((name + ", HiQ: lift at 1.4 kHz, dB").c_str(), hiqOctave);
                 report((name + ", OFF: lift at 0.7 kHz, dB").c_str(), off);
                 report((name + ", OFF: lift at 1.4 kHz, dB").c_str(), offOctave);
                 // HiQ lifts the centre by 10 ± 1.3 dB and OFF by 8 ± 0.9.
                 EXPECT_NEAR(hiq, 10.0, 1.3) << name;
                 EXPECT_NEAR(off, 8.0, 0.9) << name;
                 // HiQ must lift the centre 1 to 4 dB more than OFF.
                 EXPECT_GT(hiq - off, 1.0) << name;
                 EXPECT_LT(hiq - off, 4.0) << name;
                 // Narrower means HiQ loses more lift from the centre to the octave than OFF does.
                 EXPECT_GT(hiq - hiqOctave, off - offOctave) << name << ": HiQ is not the narrower";
                 // HiQ must still keep more than half its centre lift an octave away.
                 EXPECT_GT(hiqOctave, 0.5 * hiq) << name << ": HiQ is no wide band";
             }
         }});

    table.push_back({Section::master,
                     "The hiss enters before TRIM: with TRIM and OUTPUT at 0 dB it is at its printed level; TRIM moves "
                     "it with the signal, a raised OUTPUT a little less",
                     []
                     {
                         // The hiss at the defaults with Analog Noise on is the reference for both
                         // rises.
                         const double level = hissDbfs({{"Analog Noise", 2.0f}});
                         const double trim = hissDbfs({{"Analog Noise", 2.0f}, {"Trim", 10.0f}}) - level;
                         const double output = hissDbfs({{"Analog Noise", 2.0f}, {"MasterGain", 10.0f}}) - level;
                         report("TRIM +10: hiss rise, dB", trim);
                         report("OUTPUT +10: hiss rise, dB", output);
                         // TRIM +10 raises the hiss 10 ± 1 dB, and OUTPUT +10 between 6 and 9.5
                         // dB.
                         EXPECT_NEAR(trim, 10.0, 1.0);
                         EXPECT_GT(output, 6.0);
                         EXPECT_LT(output, 9.5);
                     }});

    table.push_back(
        {Section::flavors,
         "At 44.1 kHz and above, with every equaliser model and EQ IN on or off, Console1 takes about 1 to 2 dB off at "
         "10 to 16 kHz, Console2 about 0.5 to 1.5 dB, and M-AIR lifts; at 32 kHz M-AIR does not lift 10 kHz",
         []
         {
             const std::vector<std::pair<float, float>> models{{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 0.0f}};
             // Four rates, the same four equaliser pairs as the hiss row, and two frequencies.
             for (const double sampleRate : {32000.0, 44100.0, 48000.0, 96000.0})
                 for (const auto& [eqIn, model] : models)
                     for (const double hz : {10000.0, 16000.0})
                     {
                         // A tone within 1 kHz of half the rate is left out. At 32 kHz that drops
                         // 16 kHz (above 15 kHz); at 44.1 kHz both tones stay (limit 21.05 kHz).
                         if (hz > sampleRate / 2.0 - 1000.0)
                             continue;
                         // A flavor's gain minus None's with the same equaliser setting and rate:
                         // two gainAtRate runs per call.
                         const auto against = [&](float flavor)
                         {
                             const auto gain = [&](float f) {
                                 return gainAtRate({{"EQ Enable", eqIn}, {"EQ Select", model}, {"Analog Flavor", f}},
                                                   hz, sampleRate);
                             };
                             return gain(flavor) - gain(0.0f);
                         };
                         const auto name = std::to_string(static_cast<int>(sampleRate)) + " Hz, EQ IN " +
                                           std::to_string(static_cast<int>(eqIn)) + ", model " +
                                           std::to_string(static_cast<int>(model)) + ", " +
                                           std::to_string(static_cast<int>(hz)) + " Hz";
                         const double air = against(1.0f);
                         report((name + ": M-AIR against None, dB").c_str(), air);
                         // Below 44.1 kHz only M-AIR is checked, and it must not lift.
                         if (sampleRate < 44100.0)
                         {
                             EXPECT_LE(air, 0.0) << name;
                             continue;
                         }
                         const double console1 = against(3.0f), console2 = against(4.0f);
                         report((name + ": Console1 against None, dB").c_str(), console1);
                         report((name + ": Console2 against None, dB").c_str(), console2);
                         // M-AIR lifts by more than 0.3 dB. Console1 takes 0.9 to 2 dB off and
                         // Console2 0.4 to 1.6 dB.
                         EXPECT_GT(air, 0.3) << name;
                         EXPECT_LE(console1, -0.9) << name;
                         EXPECT_GE(console1, -2.0) << name;
                         EXPECT_LE(console2, -0.4) << name;
                         EXPECT_GE(console2, -1.6) << name;
                     }
         }});

    table.push_back(
        {Section::flavors,
         "The flavors' responses differ with the equaliser model, M-AIR lifting most with model 31 and least with "
         "MOD; with EQ IN off model 84's responses play whichever model is chosen",
         []
         {
             // The printed M-AIR lift at 10 kHz for EQ Select 0, 1 and 2, each checked to ±0.3 dB.
             for (const auto& [model, printed] : {std::pair{0.0f, 1.8}, std::pair{1.0f, 2.6}, std::pair{2.0f, 0.4}})
             {
                 // Prepends EQ Select to the extra settings and measures a -40 dBFS, 10 kHz tone.
                 const auto at10k = [&](const Settings& extra)
                 {
                     Settings settings{{"EQ Select", model}};
                     settings.insert(settings.end(), extra.begin(), extra.end());
                     return measureTone(settings, -40.0, 10000.0).gainDb;
                 };
                 // M-AIR against the same equaliser model with no extra flavor setting.
                 const double lift = at10k({{"Analog Flavor", 1.0f}}) - at10k({});
                 const auto name = "EQ model " + std::to_string(static_cast<int>(model));
                 report((name + ": M-AIR at 10 kHz against None, dB").c_str(), lift);
                 EXPECT_NEAR(lift, printed, 0.3) << name;
                 // With EQ IN off, Console1 under the chosen model minus Console1 under the
                 // default model. These must agree within 0.01 dB, so the model choice leaves no
                 // trace while the equaliser is out.
                 const double bypassed =
                     at10k({{"EQ Enable", 0.0f}, {"Analog Flavor", 3.0f}}) -
                     measureTone({{"EQ Enable", 0.0f}, {"Analog Flavor", 3.0f}}, -40.0, 10000.0).gainDb;
                 EXPECT_NEAR(bypassed, 0.0, 0.01) << name << ", EQ IN off";
             }
         }});

    table.push_back(
        {Section::preamp,
         "PREAMP IN off leaves TRIM and DRIVE without effect; OUTPUT and MAKEUP move the level decibel for "
         "decibel; MIX at Dry is the uncompressed signal; TRIM does not move the INPUT meter",
         []
         {
             // PREAMP IN off at -18 dBFS: the reference that TRIM and DRIVE must not move.
             const double bypassed = measureTone({{"Preamp Enable", 0.0f}}, -18.0, 1000.0).gainDb;
             for (const auto& [id, value] : {std::pair{"Trim", 10.0f}, std::pair{"Preamp", 80.0f}})
             {
                 const double moved = measureTone({{"Preamp Enable", 0.0f}, {id, value}}, -18.0, 1000.0).gainDb;
                 // TRIM +10 and DRIVE +80 must each leave the gain within 0.01 dB.
                 EXPECT_NEAR(moved, bypassed, 0.01) << id;
             }
             // The default gain at -30 dBFS, low enough for OUTPUT +10 and MAKEUP +6 to be
             // measured as pure gain.
             const double base = measureTone(defaults, -30.0, 1000.0).gainDb;
             for (const auto& [id, value] :
                  {std::pair{"MasterGain", -10.0f}, std::pair{"MasterGain", 10.0f}, std::pair{"Gain Makeup", 6.0f}})
             {
                 const double db = measureTone({{id, value}}, -30.0, 1000.0).gainDb - base;
                 report(
                     (std::string(id) + " " + std::to_string(static_cast<int>(value)) + ": level change, dB").c_str(),
                     db);
                 // Each change must match its setting in dB, ±0.2.
                 EXPECT_NEAR(db, value, 0.2) << id;
             }
             // Hard compression: THRESHOLD -20 and Ratio 3, the 4:1 of the threshold row.
             const Settings hard{{"Threshold", -20.0f}, {"Ratio", 3.0f}};
             // Two copies: one blended fully dry, one with the compressor switched out.
             auto dry = hard;
             dry.emplace_back("Comp Mix", 0.0f);
             auto off = hard;
             off.emplace_back("Comp Enable", 0.0f);
             const double dryGain = measureTone(dry, -6.0, 1000.0).gainDb;
             report("MIX Dry, hard compression, -6 dBFS: gain dB", dryGain);
             // MIX at Dry must match COMP IN off within 0.05 dB at -6 dBFS.
             EXPECT_NEAR(dryGain, measureTone(off, -6.0, 1000.0).gainDb, 0.05);
             for (const float trim : {-10.0f, 10.0f})
             {
                 // TRIM at -10 and +10, each on its own processor.
                 auto processor = preparedProcessor({{"Trim", trim}});
                 // Stored before the run, as the header comment of meteredPhasor ties the meters
                 // to it.
                 processor->editorOpen.store(1);
                 run(*processor, sine(-18.0, 1000.0, 0.5), block);
                 // The INPUT meter's left reading must stay at the -18 dBFS peak, 0.126, ±0.01
                 // whatever TRIM does.
                 EXPECT_NEAR(processor->inputPeakLevel[0], peakAmplitude(-18.0), 0.01) << trim;
             }
         }});

    table.push_back({Section::switches,
                     "An A/B switch that changes OVERSAMPLING cuts and fades back in as the switch itself does",
                     []
                     {
                         // measureSwitch at 512-sample blocks with the A/B sequence as its change.
                         const auto r = measureSwitch(
                             defaults,
                             [](Kavo_Plugin_Template& p)
                             {
                                 // All four calls are made between the same two blocks, so no
                                 // audio runs with the intermediate settings. The labels below
                                 // report the result as a switch to OVERSAMPLING IN.
                                 setPlain(p, "OverSampling", 1.0f);
                                 p.captureParameters(p.abSnapshot);
                                 setPlain(p, "OverSampling", 0.0f);
                                 p.swapAbSnapshot();
                             },
                             512);
                         report("A/B to OVERSAMPLING IN, block 512: silent, ms", r.silentMs);
                         report("A/B to OVERSAMPLING IN, block 512: back to full level, ms", r.fullLevelMs);
                         // 60 ± 10 ms of silence, then at least 200 ms before the tone stays
                         // within 1 dB.
                         EXPECT_NEAR(r.silentMs, 60.0, 10.0);
                         EXPECT_GE(r.fullLevelMs, 200.0);
                     }});

    table.push_back({Section::switches,
                     "Within the cut of up to 0.3 s: at 8192-sample buffers every cut lasts about 170 ms and "
                     "OVERSAMPLING's fade about 0.7 s",
                     []
                     {
                         // OVERSAMPLING and the preamp model, each switched to 1 at 8192-sample
                         // blocks.
                         for (const auto& [name, id] :
                              {std::pair{"OVERSAMPLING", "OverSampling"}, std::pair{"preamp model", "Preamp Select"}})
                         {
                             // At 8192 samples measureSwitch's lead is two blocks, 16384 samples,
                             // and one buffer is 170.7 ms at 48 kHz.
                             const auto r = measureSwitch(
                                 defaults, [&](Kavo_Plugin_Template& p) { setPlain(p, id, 1.0f); }, 8192);
                             report((std::string(name) + ", block 8192: silent, ms").c_str(), r.silentMs);
                             report((std::string(name) + ", block 8192: back to full level, ms").c_str(),
                                    r.fullLevelMs);
                             // 170 ± 15 ms of silence, about one buffer.
                             EXPECT_NEAR(r.silentMs, 170.0, 15.0) << name;
                             // The id is a const char*, so it is wrapped in std::string to compare
                             // contents rather than pointers.
                             if (std::string(id) == "OverSampling")
                             {
                                 // OVERSAMPLING's fade must end at 700 ± 60 ms.
                                 EXPECT_NEAR(r.fullLevelMs, 700.0, 60.0);
                             }
                         }
                     }});

    table.push_back({Section::master,
                     "The flavors and the equaliser model shift CONDITION's scale: Fake and model MOD keep the hiss "
                     "off some way above 0 %, MOD only with EQ IN on, and CRN-H, Console2 and model 31 only slightly",
                     []
                     {
                         // The hiss at a CONDITION with extra settings appended after Analog Noise
                         // 2 and the CONDITION.
                         const auto hiss = [](float condition, const Settings& extra)
                         {
                             Settings settings{{"Analog Noise", 2.0f}, {"Condition", condition}};
                             settings.insert(settings.end(), extra.begin(), extra.end());
                             return hissDbfs(settings);
                         };
                         // Fake at 10 % and MOD (EQ Select 2) at 8 % must both still be silent.
                         const double fake = hiss(10.0f, {{"Analog Flavor", 5.0f}});
                         const double mod = hiss(8.0f, {{"EQ Select", 2.0f}});
                         // The same MOD setting with EQ IN off, which must hiss.
                         const double modBypassed = hiss(8.0f, {{"EQ Select", 2.0f}, {"EQ Enable", 0.0f}});
                         report("Fake at CONDITION 10 %, dBFS", fake);
                         report("model MOD at CONDITION 8 %, dBFS", mod);
                         report("model MOD, EQ IN off, at CONDITION 8 %, dBFS", modBypassed);
                         // Below -140 dBFS counts as no hiss. The bypassed MOD must exceed -120
                         // dBFS.
                         EXPECT_LT(fake, -140.0);
                         EXPECT_LT(mod, -140.0);
                         EXPECT_GT(modBypassed, -120.0);
                         // The hiss at 0 % stays below None's at 4 %: a shift of 4 points or less.
                         const double four = hiss(4.0f, {});
                         // CRN-H, Console2 and EQ model 31 at CONDITION 0 % must each stay below
                         // None at 4 %.
                         for (const auto& [name, extra] :
                              {std::pair<const char*, Settings>{"CRN-H", {{"Analog Flavor", 2.0f}}},
                               std::pair<const char*, Settings>{"Console2", {{"Analog Flavor", 4.0f}}},
                               std::pair<const char*, Settings>{"EQ model 31", {{"EQ Select", 1.0f}}}})
                         {
                             const double db = hiss(0.0f, extra);
                             report((std::string(name) + " at CONDITION 0 %, dBFS").c_str(), db);
                             EXPECT_LT(db, four) << name;
                         }
                     }});

    table.push_back(
        {Section::equaliser,
         "An equaliser band set to OFF ignores its gain and leaves only the equaliser's own colour, under 1 dB",
         []
         {
             // Each band's frequency id, gain id and a tone in its range. Frequency 0 is the OFF
             // the statement names.
             for (const auto& [freqId, gainId, hz] :
                  {std::tuple{"Hi Freq", "Hi Gain", 12000.0}, std::tuple{"Mid Freq", "Mid Gain", 700.0},
                   std::tuple{"Low Freq", "Low Gain", 100.0}})
             {
                 // The reference is the same tone with EQ IN off, measured once per band.
                 const double bypassed = measureTone({{"EQ Enable", 0.0f}}, -40.0, hz).gainDb;
                 for (const float model : {0.0f, 1.0f, 2.0f})
                 {
                     // The band switched OFF with its gain at +12 dB.
                     const double off =
                         measureTone({{"EQ Select", model}, {freqId, 0.0f}, {gainId, 12.0f}}, -40.0, hz).gainDb;
                     const auto name = std::string(freqId) + " OFF, gain +12, model " +
                                       std::to_string(static_cast<int>(model)) + ", against EQ IN off, dB";
                     report(name.c_str(), off - bypassed);
                     // Less than 1 dB either way from EQ IN off, so the +12 dB gain has no effect.
                     EXPECT_LT(std::abs(off - bypassed), 1.0) << name;
                 }
             }
         }});

    table.push_back({Section::equaliser, "At flat settings equaliser model 31 softens the top end more than 84 and MOD",
                     []
                     {
                         // EQ IN off at 10 kHz: the reference for the flat models.
                         const double bypassed = measureTone({{"EQ Enable", 0.0f}}, -40.0, 10000.0).gainDb;
                         const auto at10k = [&](float model) {
                             return measureTone({{"EQ Select", model}}, -40.0, 10000.0).gainDb - bypassed;
                         };
                         const double eq84 = at10k(0.0f), eq31 = at10k(1.0f), mod = at10k(2.0f);
                         report("model 84 at 10 kHz against EQ IN off, dB", eq84);
                         report("model 31 at 10 kHz against EQ IN off, dB", eq31);
                         report("model MOD at 10 kHz against EQ IN off, dB", mod);
                         // Model 31 must sit below both other models and at -0.8 ± 0.3 dB.
                         EXPECT_LT(eq31, eq84);
                         EXPECT_LT(eq31, mod);
                         EXPECT_NEAR(eq31, -0.8, 0.3);
                     }});

    table.push_back(
        {Section::switches,
         "A change of OVERSAMPLING, COMP ROUTING, the preamp model or LINE / MIC cuts at once for up to about 0.3 s "
         "and "
         "comes back to full level within about a second, the preamp model and LINE / MIC within 0.3 s, at 32 to "
         "96 kHz and buffers of 64 to 8192 samples; a cut lasts at least a large buffer, so that at 22.05 kHz with "
         "8192 samples it lasts about 0.37 s and OVERSAMPLING and COMP ROUTING come back after about 1.1 s",
         []
         {
             // Five rates, four block sizes and four switches: 80 switchAtRate runs.
             for (const double sampleRate : {22050.0, 32000.0, 44100.0, 48000.0, 96000.0})
                 for (const int hostBlock : {64, 512, 4096, 8192})
                     for (const auto& [id, to, fullHigh, fullHighAt22] :
                          {std::tuple{"OverSampling", 1.0f, 1100.0, 1150.0},
                           std::tuple{"Routing", 0.0f, 1100.0, 1150.0}, std::tuple{"Preamp Select", 1.0f, 300.0, 400.0},
                           std::tuple{"LINE MIC", 1.0f, 300.0, 400.0}})
                     {
                         const auto r = switchAtRate(id, to, sampleRate, hostBlock);
                         const auto name = std::string(id) + ", " + std::to_string(static_cast<int>(sampleRate)) +
                                           " Hz, block " + std::to_string(hostBlock);
                         report((name + ": silent, ms").c_str(), r.silentMs);
                         report((name + ": back to full level, ms").c_str(), r.fullLevelMs);
                         // True only for 22.05 kHz among these rates, which gets the looser
                         // bounds.
                         const bool lowRate = sampleRate < 30000.0;
                         // One buffer in ms: 8192 samples at 22.05 kHz is 371.5 ms, and at 48 kHz
                         // 170.7 ms.
                         const double bufferMs = 1000.0 * hostBlock / sampleRate;
                         // The first window after the change must be at least 20 dB down.
                         EXPECT_LT(r.firstAfterDb, -20.0) << name << ": it was not cut at once";
                         // Silence up to 400 ms at 22.05 kHz and 300 ms elsewhere.
                         EXPECT_LE(r.silentMs, lowRate ? 400.0 : 300.0) << name;
                         EXPECT_GE(r.fullLevelMs, r.silentMs) << name;
                         // The return bound comes from the tuple, with its 22.05 kHz value for the
                         // low rate.
                         EXPECT_LE(r.fullLevelMs, lowRate ? fullHighAt22 : fullHigh) << name;
                         // With 4096 and 8192 samples, the silence must last at least one buffer
                         // less 2 ms.
                         if (hostBlock >= 4096)
                         {
                             EXPECT_GE(r.silentMs, bufferMs - 2.0) << name << ": the cut ends within the buffer";
                         }
                     }
         }});

    table.push_back(
        {Section::flavors,
         "The latency is 2 ms, plus the flavor's response where there is one, plus 3 samples with OVERSAMPLING IN, and "
         "POWER off passes the input unchanged, delayed by exactly that",
         []
         {
             // The flavor's delay at each rate as the guides print it; 50 kHz has no flavor response.
             for (const auto& [sampleRate, flavor] :
                  {std::pair{44100.0, 19}, std::pair{48000.0, 20}, std::pair{50000.0, 0}, std::pair{64000.0, 27},
                   std::pair{88200.0, 29}, std::pair{96000.0, 32}, std::pair{176400.0, 60}, std::pair{192000.0, 64}})
                 for (const float oversampling : {0.0f, 1.0f})
                 {
                     // The label names the rate and OVERSAMPLING state.
                     const auto name = std::to_string(static_cast<int>(sampleRate)) + " Hz, OVERSAMPLING " +
                                       (oversampling > 0.5f ? "IN" : "BYPASS");
                     // POWER off, so the processor should only delay.
                     auto processor = preparedProcessor({{"OverSampling", oversampling}, {"Power", 0.0f}}, sampleRate);
                     const int latency = processor->getLatencySamples();
                     // 2 ms in samples plus the flavor's delay plus 3 with oversampling. At 48 kHz
                     // with IN that is 96 + 20 + 3 = 119. The cast truncates, so 44.1 kHz expects
                     // 88 + 19 before oversampling.
                     EXPECT_EQ(latency, static_cast<int>(sampleRate / 500.0) + flavor + (oversampling > 0.5f ? 3 : 0))
                         << name;
                     // Whatever impulse builds, sample 1000 of each channel is then set to 0.25, a
                     // known value for the delayed output to carry.
                     auto in = impulse(2, static_cast<int>(sampleRate / 4.0), 1000);
                     for (auto& channel : in)
                         channel[1000] = 0.25;
                     const auto out = run(*processor, in, block);
                     // The largest deviation from the input shifted by the latency, over both
                     // channels. Before the latency the output must be exactly 0.
                     double worst = 0.0;
                     for (size_t i = 0; i < out[0].size(); ++i)
                     {
                         const double expected =
                             i >= static_cast<size_t>(latency) ? in[0][i - static_cast<size_t>(latency)] : 0.0;
                         worst = std::max({worst, std::abs(out[0][i] - expected), std::abs(out[1][i] - expected)});
                     }
                     // Compared with EXPECT_EQ on doubles, so the passage must be bit-exact.
                     EXPECT_EQ(worst, 0.0) << name;
                 }
         }});

    table.push_back(
        {Section::flavors, "Every flavor, None included, delays the sound by the same reported latency",
         []
         {
             for (const float flavor : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
             {
                 // Each flavor at 48 kHz with the other settings at their defaults.
                 auto processor = preparedProcessor({{"Analog Flavor", flavor}});
                 // Sample 1000 of each channel is then set to 0.01; only the peak's position
                 // matters.
                 auto in = impulse(2, 24000, 1000);
                 for (auto& channel : in)
                     channel[1000] = 0.01;
                 const auto out = run(*processor, in, block);
                 // The largest absolute sample. Among equal peaks max_element returns the first.
                 const auto peak = std::max_element(out[0].begin(), out[0].end(),
                                                    [](double a, double b) { return std::abs(a) < std::abs(b); });
                 // The delay is the peak's index less the 1000 samples before the input's pulse.
                 const auto delay = static_cast<int>(peak - out[0].begin()) - 1000;
                 report(("flavor " + std::to_string(static_cast<int>(flavor)) + ": delay, samples").c_str(), delay);
                 // The delay must equal the reported latency for every flavor.
                 EXPECT_EQ(delay, processor->getLatencySamples()) << flavor;
                 // 116 is 96 + 20, the 48 kHz figures of the latency row, without oversampling's
                 // 3.
                 EXPECT_EQ(processor->getLatencySamples(), 116) << flavor;
             }
         }});

    table.push_back({Section::equaliser, "PRE EQ puts the equaliser before the compressor, POST EQ after it",
                     []
                     {
                         // A 12 dB boost at the tone: compressed with the tone when the equaliser comes first, kept
                         // whole when it shapes the compressor's result.
                         const auto gain = [](float routing)
                         {
                             // Routing 0 is POST EQ and 1 PRE EQ, as the reports label them.
                             // THRESHOLD -20 with Ratio 4 (6:1) compresses the boosted -12 dBFS
                             // tone hard.
                             return measureTone({{"Routing", routing},
                                                 {"Mid Freq", 3.0f},
                                                 {"Mid Gain", 12.0f},
                                                 {"Threshold", -20.0f},
                                                 {"Ratio", 4.0f}},
                                                -12.0, 1600.0)
                                 .gainDb;
                         };
                         const double post = gain(0.0f), pre = gain(1.0f);
                         report("POST EQ, gain dB", post);
                         report("PRE EQ, gain dB", pre);
                         // POST must come out more than 5 dB louder than PRE.
                         EXPECT_GT(post - pre, 5.0);
                     }});

    table.push_back(
        {Section::recovery,
         "Compressor 25's attack takes several milliseconds; 32 takes nine tenths of its reduction within a couple of "
         "milliseconds",
         []
         {
             // Model 25 must take 3 to 15 ms and model 32 0.5 to 2.5 ms. Ratios 0, 2 and 4 are
             // 1.5:1, 3:1 and 6:1.
             for (const auto& [model, low, high] : {std::tuple{0.0f, 3.0, 15.0}, std::tuple{1.0f, 0.5, 2.5}})
                 for (const float ratio : {0.0f, 2.0f, 4.0f})
                 {
                     auto processor =
                         preparedProcessor({{"Comp Select", model}, {"Threshold", -20.0f}, {"Ratio", ratio}});
                     // A step from -40 to -6 dBFS at 1.0 s, then a second at -6.
                     const auto out = run(*processor, levelStep(-40.0, -6.0, 1.0), block);
                     // One cycle's window smears the step by about half a millisecond.
                     const double settled = settlingMs(*processor, out[0], 0.9);
                     // The label names the model and ratio index.
                     const auto name = "model " + std::to_string(static_cast<int>(model)) + ", ratio " +
                                       std::to_string(static_cast<int>(ratio));
                     report((name + ": 90 % of the reduction after, ms").c_str(), settled);
                     EXPECT_GE(settled, low) << name;
                     EXPECT_LE(settled, high) << name;
                 }
         }});

    table.push_back({Section::recovery, "SLAM quickens the recovery at RECOVERY's fixed times, not with AUTO",
                     []
                     {
                         for (const float model : {0.0f, 1.0f})
                         {
                             const auto recovery = [&](float slam)
                             {
                                 // Recovery 1 is the setting the reports call 400ms.
                                 auto processor = preparedProcessor({{"Comp Select", model},
                                                                     {"Nuance Slam", slam},
                                                                     {"Recovery", 1.0f},
                                                                     {"Threshold", -20.0f},
                                                                     {"Ratio", 4.0f}});
                                 // A loud second, then three seconds at -40 dBFS, so the time is a
                                 // release.
                                 const auto out = run(*processor, levelStep(-6.0, -40.0, 3.0), block);
                                 // 63 % of the way from the level just after the drop to the final
                                 // level.
                                 return settlingMs(*processor, out[0], 0.63);
                             };
                             const double off = recovery(0.0f), on = recovery(1.0f);
                             const auto name = "model " + std::to_string(static_cast<int>(model));
                             report((name + ", RECOVERY 400ms: 63 % recovered after, ms").c_str(), off);
                             report((name + ", RECOVERY 400ms, SLAM: 63 % recovered after, ms").c_str(), on);
                             // SLAM must make the recovery 0.4 to 0.6 times as long.
                             EXPECT_NEAR(on / off, 0.5, 0.1) << name;
                         }
                         // With AUTO the recovery follows the material, and SLAM does not halve it: after a second
                         // of steady reduction model 25 even lets go more slowly.
                         const auto automatic = [](float slam)
                         {
                             // Recovery 4 is AUTO, as the reports label it, with the default
                             // compressor model.
                             auto processor = preparedProcessor(
                                 {{"Nuance Slam", slam}, {"Recovery", 4.0f}, {"Threshold", -20.0f}, {"Ratio", 4.0f}});
                             const auto out = run(*processor, levelStep(-6.0, -40.0, 3.0), block);
                             return settlingMs(*processor, out[0], 0.63);
                         };
                         const double off = automatic(0.0f), on = automatic(1.0f);
                         report("model 0, RECOVERY AUTO: 63 % recovered after, ms", off);
                         report("model 0, RECOVERY AUTO, SLAM: 63 % recovered after, ms", on);
                         // With AUTO, SLAM must make the recovery slower.
                         EXPECT_GT(on, off);
                     }});

    table.push_back(
        {Section::compressor,
         "A higher RATIO reduces more; well above the threshold SLAM adds up to about 6 dB of reduction at 1.5:1 from "
         "1 kHz up, less at each higher RATIO and hardly any at 6:1",
         []
         {
             for (const float model : {0.0f, 1.0f})
                 for (const double dbfs : {-18.0, 0.0})
                 {
                     // Start far above any reading, so the first ratio passes both checks.
                     double lastGain = 1000.0, lastExtra = 1000.0;
                     for (const float ratio : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
                     {
                         // Ratios 0 to 4, 1.5:1 to 6:1, against THRESHOLD -20.
                         const Settings settings{{"Comp Select", model}, {"Threshold", -20.0f}, {"Ratio", ratio}};
                         Settings slammed = settings;
                         slammed.push_back({"Nuance Slam", 1.0f});
                         const double gain = measureTone(settings, dbfs, 1000.0).gainDb;
                         // Positive when SLAM makes the tone quieter: that is the extra reduction.
                         const double extra = gain - measureTone(slammed, dbfs, 1000.0).gainDb;
                         const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                           std::to_string(static_cast<int>(dbfs)) + " dBFS, ratio " +
                                           std::to_string(static_cast<int>(ratio));
                         report((name + ": SLAM's extra reduction, dB").c_str(), extra);
                         // Each step up in ratio must take at least another 0.5 dB.
                         EXPECT_LT(gain, lastGain - 0.5) << name << ": a higher ratio must reduce more";
                         EXPECT_LT(extra, lastExtra) << name;
                         if (ratio == 0.0f)
                         {
                             // At 1.5:1 SLAM adds 2.8 to 6.5 dB; at 6:1 under 0.6 dB either way.
                             EXPECT_GE(extra, 2.8) << name;
                             EXPECT_LE(extra, 6.5) << name;
                         }
                         if (ratio == 4.0f)
                         {
                             EXPECT_LT(std::abs(extra), 0.6) << name;
                         }
                         lastGain = gain;
                         lastExtra = extra;
                     }
                 }
         }});

    table.push_back(
        {Section::compressor,
         "Lower thresholds compress more, and on a 0 dBFS tone at 1 kHz the GAIN REDUCTION needle reads the reduction "
         "before MIX a little low, by up to a few decibels",
         []
         {
             // The compressed signal alone comes out of a full-wet run less the trace of dry signal that full wet
             // keeps; a run at MIX 0 gives that dry signal with the same phase.
             const auto measure = [](Settings settings, float mix, double& meterDb, double& wetShare)
             {
                 // settings is a copy, so the added mix never reaches the caller's list.
                 settings.push_back({"Comp Mix", mix});
                 auto processor = preparedProcessor(settings);
                 processor->editorOpen = 1;
                 const auto out = run(*processor, sine(0.0, 1000.0, 1.5), block);
                 // The needle's ramp moves a step at each read: read until it stands still.
                 double gain = 1.0;
                 // Only the last of 64 reads is kept.
                 for (int i = 0; i < 64; ++i)
                     gain = processor->grMeter->getMaxLevel();
                 // Linear gain turned into reduction in dB: 0.5 reads 6.02.
                 meterDb = -20.0 * std::log10(gain);
                 wetShare = processor->compSection->wetScale;
                 return phasorAt(out[0], 1000.0);
             };
             // Two models, SLAM off and on, and two ratios. Each group runs its thresholds from
             // highest to lowest.
             for (const float model : {0.0f, 1.0f})
                 for (const float slam : {0.0f, 1.0f})
                     for (const float ratio : {0.0f, 4.0f})
                     {
                         // Starts below zero, so a first reading of 0 dB still passes the ordering
                         // check.
                         double lastDrop = -1.0;
                         for (const float threshold : {10.0f, -5.0f, -20.0f})
                         {
                             const Settings settings{{"Comp Select", model},
                                                     {"Nuance Slam", slam},
                                                     {"Ratio", ratio},
                                                     {"Threshold", threshold}};
                             // w is overwritten by the full-wet run. unused receives the dry run's
                             // meter and share, which are not needed.
                             double meterDb = 0.0, unused = 0.0, w = 1.0;
                             // Comp Mix 100 is full wet and 0 is dry. Both runs are the same 1.5 s
                             // tone, so their phasors share a phase reference.
                             const auto full = measure(settings, 100.0f, meterDb, w);
                             const auto dry = measure(settings, 0.0f, unused, unused);
                             // The full-wet output is w·comp + (1 − w)·dry, so comp = (full − (1 −
                             // w)·dry)/w. With w = 0.9, full = 0.3 and dry = 1.0 in phase, that is
                             // 0.2/0.9 ≈ 0.222, a drop of 13.1 dB.
                             const double drop =
                                 -20.0 * std::log10(std::abs((full - (1.0 - w) * dry) / w) / std::abs(dry));
                             const auto name = "model " + std::to_string(static_cast<int>(model)) + ", SLAM " +
                                               std::to_string(static_cast<int>(slam)) + ", ratio " +
                                               std::to_string(static_cast<int>(ratio)) + ", threshold " +
                                               std::to_string(static_cast<int>(threshold));
                             report((name + ": reduction, dB").c_str(), drop);
                             report((name + ": the needle reads low by, dB").c_str(), drop - meterDb);
                             // Each lower threshold must compress more than 1 dB more.
                             EXPECT_GT(drop, lastDrop + 1.0) << name << ": a lower threshold must compress more";
                             // The needle must read 0.1 to 3 dB less than the measured drop.
                             EXPECT_GE(drop - meterDb, 0.1) << name;
                             EXPECT_LE(drop - meterDb, 3.0) << name;
                             lastDrop = drop;
                         }
                     }
         }});

    table.push_back(
        {Section::master,
         "The output stage takes a fraction of a decibel off whatever the other switches do, more the hotter the "
         "signal; with every IN off the strip plays about 0.6 dB louder than POWER off, 0.4 dB at 0 dBFS",
         []
         {
             // A thin wrapper so the loop reads as gain with and without the stage.
             const auto gain = [](const Settings& settings, double dbfs, bool withoutOutputStage)
             { return outputStageGainDb(settings, dbfs, withoutOutputStage); };
             // The three IN switches off.
             const Settings allOff{{"Comp Enable", 0.0f}, {"Preamp Enable", 0.0f}, {"EQ Enable", 0.0f}};
             // most is the floor of each setting's share: -0.08 dB with every IN off, -0.3 at the
             // defaults.
             for (const auto& [name, settings, most] :
                  {std::tuple{"every IN off", allOff, 0.08}, std::tuple{"default", defaults, 0.3}})
             {
                 // Starts at 0, so the share at -40 dBFS must already be negative.
                 double lastShare = 0.0;
                 for (const double dbfs : {-40.0, -18.0, 0.0})
                 {
                     // With the stage minus without. A negative value is the level the stage takes
                     // off.
                     const double share = gain(settings, dbfs, false) - gain(settings, dbfs, true);
                     const auto point = std::string(name) + ", " + std::to_string(static_cast<int>(dbfs)) + " dBFS";
                     report((point + ": the output stage's share, dB").c_str(), share);
                     // Each hotter level must lose more.
                     EXPECT_LT(share, lastShare) << point;
                     EXPECT_GT(share, -most) << point;
                     lastShare = share;
                 }
             }
             // Every IN off against POWER off: 0.6 dB louder at -18 and 0.4 at 0 dBFS, ±0.1.
             for (const auto& [dbfs, louder] : {std::pair{-18.0, 0.6}, std::pair{0.0, 0.4}})
             {
                 const double db =
                     measureTone(allOff, dbfs, 1000.0).gainDb - measureTone({{"Power", 0.0f}}, dbfs, 1000.0).gainDb;
                 report(("every IN off against POWER off at " + std::to_string(static_cast<int>(dbfs)) + " dBFS, dB")
                            .c_str(),
                        db);
                 EXPECT_NEAR(db, louder, 0.1) << dbfs;
             }
         }});

    table.push_back(
        {Section::master,
         "OVERSAMPLING IN weakens the tones that 5 and 15 kHz notes' saturation folds back and the frequency "
         "response barely changes (within 0.35 dB)",
         []
         {
             // At 48 kHz every product of a 15 kHz tone lands on a multiple of 3 kHz and of a 5 kHz tone on a
             // multiple of 1 kHz; those that are no harmonic of the tone were folded back.
             const auto folded = [](float oversampling, float model, float drive, double hz)
             {
                 auto processor =
                     preparedProcessor({{"OverSampling", oversampling}, {"Preamp Select", model}, {"Preamp", drive}});
                 const auto out = run(*processor, sine(-6.0, hz, 1.5), block);
                 // The grid: 3 kHz for the 15 kHz tone, 1 kHz for the 5 kHz tone.
                 const double grid = hz == 15000.0 ? 3000.0 : 1000.0;
                 double power = 0.0;
                 // Grid points below 24 kHz: for 15 kHz that is 3, 6, 9, 12, 18 and 21 kHz once 15
                 // is excluded; for 5 kHz it is 19 points once 5, 10, 15 and 20 kHz are excluded.
                 for (double f = grid; f < rate / 2.0; f += grid)
                     if (std::fmod(f, hz) != 0.0)
                         power += std::pow(amplitudeAt(out[0], f), 2.0);
                 // The folded power against the fundamental, in dB.
                 return 10.0 * std::log10(power) - 20.0 * std::log10(amplitudeAt(out[0], hz));
             };
             // Two tones, three models and three DRIVE settings: eighteen pairs of runs.
             for (const double hz : {5000.0, 15000.0})
                 for (const float model : {0.0f, 1.0f, 2.0f})
                     for (const float drive : {0.0f, 40.0f, 80.0f})
                     {
                         // Bypass minus IN, so a positive value is how much weaker IN leaves the
                         // folded tones.
                         const double weaker = folded(0.0f, model, drive, hz) - folded(1.0f, model, drive, hz);
                         const auto name = std::to_string(static_cast<int>(hz)) + " Hz, model " +
                                           std::to_string(static_cast<int>(model)) + ", DRIVE " +
                                           std::to_string(static_cast<int>(drive));
                         report((name + ": folded tones weaker with IN by, dB").c_str(), weaker);
                         EXPECT_GE(weaker, 4.0) << name;
                         EXPECT_LE(weaker, 15.5) << name;
                     }
             // Three settings: the defaults, DRIVE +80, and the high band at +12 with Hi Freq
             // index 3.
             for (const auto& settings :
                  {defaults, Settings{{"Preamp", 80.0f}}, Settings{{"Hi Freq", 3.0f}, {"Hi Gain", 12.0f}}})
             {
                 double worst = 0.0;
                 for (const double hz : {100.0, 1000.0, 10000.0, 16000.0, 20000.0})
                 {
                     // Two copies per frequency, one with OVERSAMPLING BYPASS and one with IN.
                     Settings bypass = settings, in = settings;
                     bypass.push_back({"OverSampling", 0.0f});
                     in.push_back({"OverSampling", 1.0f});
                     worst = std::max(
                         worst, std::abs(measureTone(in, -40.0, hz).gainDb - measureTone(bypass, -40.0, hz).gainDb));
                 }
                 report("largest response difference IN against BYPASS, dB", worst);
                 // The largest difference over five frequencies must stay under 0.35 dB.
                 EXPECT_LT(worst, 0.35);
             }
         }});

    table.push_back(
        {Section::recovery,
         "RECOVERY's times are about model 25's at RATIO 4:1: when the tone settles near the threshold, model 32 "
         "takes 1.9 to 2.5 times as long as model 25 to give back 90 % of the reduction, 2 to 3 times the time shown, "
         "and at 1500ms about 4 s to come within a decibel",
         []
         {
             // Recovery indices 0 to 3 with the times the guides print for them, in ms.
             const std::pair<float, double> settings[] = {{0.0f, 100.0}, {1.0f, 400.0}, {2.0f, 800.0}, {3.0f, 1500.0}};
             for (const auto& [setting, printed] : settings)
             {
                 // The init-capture copies the structured binding; a plain capture could not name
                 // it before C++20.
                 const auto recovery = [setting = setting](float model)
                 {
                     auto processor = preparedProcessor(
                         {{"Comp Select", model}, {"Recovery", setting}, {"Threshold", -20.0f}, {"Ratio", 3.0f}});
                     // -6 dBFS for a second, then six seconds at -40 dBFS, long enough for 1500ms
                     // and model 32.
                     const auto out = run(*processor, levelStep(-6.0, -40.0, 6.0), block);
                     // 90 % of the way, and the time to stay within 1 dB, both from the drop.
                     return std::pair{settlingMs(*processor, out[0], 0.9), withinDbMs(*processor, out[0], 1.0)};
                 };
                 const auto [ninety25, within25] = recovery(0.0f);
                 const auto [ninety32, within32] = recovery(1.0f);
                 const auto name = "RECOVERY " + std::to_string(static_cast<int>(printed)) + "ms";
                 report((name + ", model 25: 90 % back after, ms").c_str(), ninety25);
                 report((name + ", model 32: 90 % back after, ms").c_str(), ninety32);
                 report((name + ", model 32: within 1 dB after, ms").c_str(), within32);
                 report((name + ": model 32 over model 25").c_str(), ninety32 / ninety25);
                 report((name + ": model 32 over the time shown").c_str(), ninety32 / printed);
                 // Model 25 within 25 % of the printed time: 400 ms allows 300 to 500.
                 EXPECT_NEAR(ninety25, printed, 0.25 * printed) << name;
                 // The guides print these bounds: 1.9 at 800ms, 2.5 at 100ms.
                 EXPECT_GE(ninety32 / ninety25, 1.9) << name;
                 // The ratio of the two models' 90 % times must stay within 1.9 to 2.5.
                 EXPECT_LE(ninety32 / ninety25, 2.5) << name;
                 // Model 32 must take two to three times the printed time.
                 EXPECT_GE(ninety32 / printed, 2.0) << name;
                 EXPECT_LE(ninety32 / printed, 3.0) << name;
                 // At 1500ms, model 32 must come within a decibel after 3.5 to 4.5 s.
                 if (printed == 1500.0)
                 {
                     EXPECT_GT(within32, 3500.0);
                     EXPECT_LT(within32, 4500.0);
                 }
             }
         }});

    table.push_back(
        {Section::recovery,
         "When the tone falls well below the threshold (THRESHOLD -20, two seconds at -30 to 0 dBFS, then -50 dBFS, "
         "RATIO 1.5:1 to 6:1), model 32 takes 1.4 to 3.2 times as long as model 25 to give back 90 % of the reduction, "
         "1.2 to 2.9 times the time shown, and at 1500ms 1.3 to 3.3 s to come within a decibel",
         []
         {
             // The same four Recovery indices and printed times.
             const std::pair<float, double> settings[] = {{0.0f, 100.0}, {1.0f, 400.0}, {2.0f, 800.0}, {3.0f, 1500.0}};
             // Running extremes of the two ratios over every case that is kept.
             double lowest = 1e9, highest = 0.0, lowestShown = 1e9, highestShown = 0.0;
             // The fastest and slowest times to within 1 dB for model 32 at 1500ms.
             double quickest1500 = 1e9, slowest1500 = 0.0;
             // Five ratios, four loud levels and four recovery settings: eighty cases, each run
             // with both models.
             for (const float ratio : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
                 for (const double loud : {-30.0, -20.0, -10.0, 0.0})
                     for (const auto& [setting, printed] : settings)
                     {
                         // Each capture is copied into the lambda so it can run after the loop
                         // variables change.
                         const auto recovery = [setting = setting, ratio, loud](float model)
                         {
                             auto processor = preparedProcessor({{"Comp Select", model},
                                                                 {"Recovery", setting},
                                                                 {"Threshold", -20.0f},
                                                                 {"Ratio", ratio}});
                             // Two seconds loud, then six seconds at -50 dBFS, with the drop at
                             // 2.0 s.
                             const auto out = run(*processor, toneDrop(loud, 2.0, -50.0, 6.0), block);
                             // Measured from 10 ms after the drop: the first cycles still carry the loud tone
                             // through the detector's delay, and from a large step the reduction overshoots.
                             const auto from =
                                 static_cast<size_t>(2.01 * rate) + static_cast<size_t>(processor->getLatencySamples());
                             // The level at the end minus the level 10 ms after the drop: how much
                             // the output rises back, in dB.
                             const double given = cycleDbfs(out[0], out[0].size() - 48) - cycleDbfs(out[0], from);
                             // settlingMs counts from 2.01 s, so 10 ms is added back to time it
                             // from the drop. withinDbMs starts at the drop itself.
                             return std::tuple{10.0 + settlingMs(*processor, out[0], 0.9, 2.01),
                                               withinDbMs(*processor, out[0], 1.0, 2.0), given};
                         };
                         const auto [ninety25, within25, given25] = recovery(0.0f);
                         const auto [ninety32, within32, given32] = recovery(1.0f);
                         // A tone that the compressor hardly reduces has hardly anything to give back.
                         if (std::min(given25, given32) < 3.0)
                             continue;
                         // Only cases where both models give back at least 3 dB reach here.
                         lowest = std::min(lowest, ninety32 / ninety25);
                         highest = std::max(highest, ninety32 / ninety25);
                         lowestShown = std::min(lowestShown, ninety32 / printed);
                         highestShown = std::max(highestShown, ninety32 / printed);
                         if (printed == 1500.0)
                         {
                             quickest1500 = std::min(quickest1500, within32);
                             slowest1500 = std::max(slowest1500, within32);
                         }
                     }
             report("tone falling well below: model 32 over model 25, least", lowest);
             report("tone falling well below: model 32 over model 25, most", highest);
             report("tone falling well below: model 32 over the time shown, least", lowestShown);
             report("tone falling well below: model 32 over the time shown, most", highestShown);
             report("tone falling well below, 1500ms: model 32 within 1 dB after, least, ms", quickest1500);
             report("tone falling well below, 1500ms: model 32 within 1 dB after, most, ms", slowest1500);
             // The guides print these bounds.
             EXPECT_GE(lowest, 1.4);
             // The guides' bounds: at most 3.2 between models, 1.2 to 2.9 times the time shown,
             // and 1.3 to 3.3 s to within a decibel at 1500ms.
             EXPECT_LE(highest, 3.2);
             EXPECT_GE(lowestShown, 1.2);
             EXPECT_LE(highestShown, 2.9);
             EXPECT_GE(quickest1500, 1300.0);
             EXPECT_LE(slowest1500, 3300.0);
             // The figures for a tone settling near the threshold are not these: the two cases differ.
             EXPECT_LT(lowest, 1.9);
             // The spread must reach beyond the near-threshold row's 1.9 to 2.5 at both ends.
             EXPECT_GT(highest, 2.5);
         }});

    table.push_back(
        {Section::recovery,
         "With AUTO and SLAM, model 25 takes up to about 2 s only while the tone stays near the threshold after deep "
         "reduction: a tone falling well below it (two seconds at -30 to 0 dBFS, then -50 dBFS, RATIO 1.5:1 to 6:1) "
         "comes back within a decibel in at most about 1.2 s",
         []
         {
             // The slowest time to within 1 dB over twenty cases with AUTO and SLAM.
             double slowest = 0.0;
             for (const float ratio : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f})
                 for (const double loud : {-30.0, -20.0, -10.0, 0.0})
                 {
                     // AUTO with SLAM on the default model at THRESHOLD -20.
                     auto processor = preparedProcessor(
                         {{"Recovery", 4.0f}, {"Threshold", -20.0f}, {"Ratio", ratio}, {"Nuance Slam", 1.0f}});
                     // Four seconds after the drop, enough for the 1.2 s bound.
                     const auto out = run(*processor, toneDrop(loud, 2.0, -50.0, 4.0), block);
                     slowest = std::max(slowest, withinDbMs(*processor, out[0], 1.0, 2.0));
                 }
             report("model 25, AUTO with SLAM, tone falling well below: within 1 dB after, most, ms", slowest);
             // The slowest case must be back within 1 dB by 1.2 s.
             EXPECT_LE(slowest, 1200.0);
         }});

    table.push_back(
        {Section::recovery,
         "AUTO lets go faster after short peaks than after sustained passages: model 25 within about 60 to 80 "
         "milliseconds and within about a quarter of a second (with SLAM much more slowly, after deep reduction, with "
         "the tone staying near the threshold, in up to about 2 s), model 32 in about 0.1 to 0.5 s, at any host "
         "block size; the fixed RECOVERY times let go ever more slowly",
         []
         {
             // The block size is used both to prepare and to run, so fades that count in host
             // blocks see it.
             const auto recovery =
                 [](float model, float setting, double seconds, float slam = 0.0f, int hostBlock = block)
             {
                 auto processor = preparedProcessor({{"Comp Select", model},
                                                     {"Recovery", setting},
                                                     {"Threshold", -20.0f},
                                                     {"Ratio", 4.0f},
                                                     {"Nuance Slam", slam}},
                                                    rate, hostBlock);
                 // A 1 kHz burst at -6 dBFS between stretches at -40 dBFS.
                 const auto out = run(*processor, burst(seconds), hostBlock);
                 // The burst ends at 1 + seconds, where the release being timed starts.
                 return settlingMs(*processor, out[0], 0.63, 1.0 + seconds);
             };
             for (const auto& [model, shortLow, shortHigh, longLow, longHigh] :
                  {std::tuple{0.0f, 10.0, 60.0, 40.0, 250.0}, std::tuple{1.0f, 80.0, 500.0, 80.0, 500.0}})
             {
                 // The tuple's bounds: model 25 returns 63 % in 10 to 60 ms after a peak and 40 to
                 // 250 ms after a second; model 32 in 80 to 500 ms for both.
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 // A 20 ms burst.
                 const double afterPeak = recovery(model, 4.0f, 0.02);
                 // A one-second burst.
                 const double afterPassage = recovery(model, 4.0f, 1.0);
                 report((name + ", AUTO: 63 % recovered after a 20 ms peak, ms").c_str(), afterPeak);
                 report((name + ", AUTO: 63 % recovered after a second, ms").c_str(), afterPassage);
                 EXPECT_GE(afterPeak, shortLow) << name;
                 EXPECT_LE(afterPeak, shortHigh) << name;
                 EXPECT_GE(afterPassage, longLow) << name;
                 EXPECT_LE(afterPassage, longHigh) << name;
                 // The sustained release must take at least 1.3 times the short one.
                 EXPECT_GT(afterPassage, 1.3 * afterPeak) << name;
                 if (model == 0.0f)
                 {
                     // Model 25's short peaks, from just over the threshold to full scale.
                     for (const double peak : {-20.0, -10.0, 0.0})
                     {
                         // One run for each of three 20 ms peaks, from -20 to 0 dBFS.
                         auto processor =
                             preparedProcessor({{"Recovery", 4.0f}, {"Threshold", -20.0f}, {"Ratio", 4.0f}});
                         const auto out = run(*processor, burst(0.02, peak), block);
                         // From 1.02 s, the end of the burst.
                         const double ninety = settlingMs(*processor, out[0], 0.9, 1.02);
                         const double within = withinDbMs(*processor, out[0], 1.0, 1.02);
                         const auto at = name + ", AUTO, 20 ms at " + std::to_string(static_cast<int>(peak)) + " dBFS";
                         report((at + ": 90 % back after, ms").c_str(), ninety);
                         report((at + ": within 1 dB after, ms").c_str(), within);
                         // 90 % back within 45 to 70 ms, and within 1 dB within 55 to 90 ms.
                         EXPECT_GE(ninety, 45.0) << at;
                         EXPECT_LE(ninety, 70.0) << at;
                         EXPECT_GE(within, 55.0) << at;
                         EXPECT_LE(within, 90.0) << at;
                     }
                 }
                 // The one-second case at 64, 2048 and 8192 samples must keep the same bounds.
                 for (const int hostBlock : {64, 2048, 8192})
                 {
                     const double other = recovery(model, 4.0f, 1.0, 0.0f, hostBlock);
                     report((name + ", AUTO, block " + std::to_string(hostBlock) + ": after a second, ms").c_str(),
                            other);
                     EXPECT_GE(other, longLow) << name << ", block " << hostBlock;
                     EXPECT_LE(other, longHigh) << name << ", block " << hostBlock;
                 }
                 // Starts at 0, so the first fixed time passes whenever it is positive.
                 double last = 0.0;
                 // Recovery 0 to 3, 100ms to 1500ms, after a one-second burst.
                 for (const float setting : {0.0f, 1.0f, 2.0f, 3.0f})
                 {
                     const double ms = recovery(model, setting, 1.0);
                     report((name + ", RECOVERY " + std::to_string(static_cast<int>(setting)) +
                             ": 63 % recovered after, ms")
                                .c_str(),
                            ms);
                     // Each longer setting must take at least 1.3 times the previous one.
                     EXPECT_GT(ms, 1.3 * last) << name << ", setting " << setting;
                     last = ms;
                 }
             }
             // With SLAM, model 25's AUTO lets go of sustained reduction more slowly, not faster.
             for (const int hostBlock : {64, block, 2048, 8192})
             {
                 // SLAM with AUTO after a second's reduction at this block size.
                 const double slamPassage = recovery(0.0f, 4.0f, 1.0, 1.0f, hostBlock);
                 const auto name = "model 25, AUTO with SLAM, block " + std::to_string(hostBlock);
                 report((name + ": 63 % recovered after a second, ms").c_str(), slamPassage);
                 // More than twice as long as the same case without SLAM.
                 EXPECT_GT(slamPassage, 2.0 * recovery(0.0f, 4.0f, 1.0, 0.0f, hostBlock)) << name;
                 // After deep reduction, with a tone that is itself compressed after it, the slowest case: when
                 // the level stays within 1 dB of where it settles.
                 auto deep = preparedProcessor(
                     {{"Recovery", 4.0f}, {"Threshold", -20.0f}, {"Ratio", 4.0f}, {"Nuance Slam", 1.0f}}, rate,
                     hostBlock);
                 // 0 dBFS for a second, then four seconds at -26 dBFS at 6:1.
                 const auto out = run(*deep, levelStep(0.0, -26.0, 4.0), hostBlock)[0];
                 // Cut at the step as heard: one second plus the latency.
                 const std::vector<double> after(out.begin() + static_cast<long>(rate) + deep->getLatencySamples(),
                                                 out.end());
                 // The second count from 48-sample windows, that is the milliseconds until the
                 // level stays within 1 dB.
                 const double withinOneDb = silentAndFullWindows(after, 48).second;
                 report((name + ", 0 to -26 dBFS at 6:1: within 1 dB after, ms").c_str(), withinOneDb);
                 // Between 1 and 2.1 s.
                 EXPECT_GT(withinOneDb, 1000.0) << name;
                 EXPECT_LE(withinOneDb, 2100.0) << name;
             }
         }});

    table.push_back(
        {Section::compressor,
         "MAKEUP and OUTPUT move the level decibel for decibel; MIX at Dry gives the uncompressed level and "
         "blends towards the compressed one",
         []
         {
             // THRESHOLD -20 at the default ratio, which the report says takes about 19 dB off a
             // -6 dBFS tone.
             const Settings compressing{{"Threshold", -20.0f}};
             const double compressed = measureTone(compressing, -6.0, 1000.0).gainDb;
             for (const float makeup : {5.0f, 10.0f, 20.0f})
             {
                 Settings settings = compressing;
                 settings.push_back({"Gain Makeup", makeup});
                 // Compared with the same compression without MAKEUP, so the reduction itself
                 // cancels.
                 const double raised = measureTone(settings, -6.0, 1000.0).gainDb - compressed;
                 report(("MAKEUP " + std::to_string(static_cast<int>(makeup)) + " on about 19 dB of reduction, dB")
                            .c_str(),
                        raised);
                 // Each MAKEUP setting must show up in dB, ±0.5.
                 EXPECT_NEAR(raised, makeup, 0.5) << makeup;
             }
             for (const double dbfs : {-30.0, -6.0})
             {
                 // Unity at each level, against which OUTPUT moves are measured.
                 const double unity = measureTone(defaults, dbfs, 1000.0).gainDb;
                 for (const float output : {-10.0f, 10.0f})
                 {
                     const double moved = measureTone({{"MasterGain", output}}, dbfs, 1000.0).gainDb - unity;
                     report(("OUTPUT " + std::to_string(static_cast<int>(output)) + " at " +
                             std::to_string(static_cast<int>(dbfs)) + " dBFS, dB")
                                .c_str(),
                            moved);
                     // OUTPUT ±10 must move the level ±10 dB, within 0.2.
                     EXPECT_NEAR(moved, output, 0.2) << dbfs;
                 }
             }
             // COMP IN off at -6 dBFS, what MIX Dry must reproduce.
             const double uncompressed = measureTone({{"Comp Enable", 0.0f}}, -6.0, 1000.0).gainDb;
             for (const float model : {0.0f, 1.0f})
             {
                 const auto gain = [&](float mix) {
                     return measureTone({{"Comp Select", model}, {"Threshold", -20.0f}, {"Comp Mix", mix}}, -6.0,
                                        1000.0)
                         .gainDb;
                 };
                 // MIX Dry, 50 % and Wet.
                 const double dry = gain(0.0f), half = gain(50.0f), wet = gain(100.0f);
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 report((name + ": MIX Dry against COMP IN off, dB").c_str(), dry - uncompressed);
                 report((name + ": MIX 50 %, dB").c_str(), half);
                 // Dry within 0.1 dB of COMP IN off. 50 % must be more than 3 dB from both Dry and
                 // Wet.
                 EXPECT_NEAR(dry, uncompressed, 0.1) << name;
                 EXPECT_LT(half, dry - 3.0) << name;
                 EXPECT_GT(half, wet + 3.0) << name;
             }
         }});

    table.push_back(
        {Section::compressor, "Model 25 has a wide, soft knee, model 32 a hard one",
         []
         {
             // The knee runs from where the reduction starts (0.1 dB) to where each further decibel in
             // takes nine tenths of the reduction that it takes well above the threshold.
             for (const auto& [model, low, high] : {std::tuple{0.0f, 7.0, 12.0}, std::tuple{1.0f, 1.0, 4.0}})
             {
                 // Gains at -40 to -10 dBFS in 1 dB steps, 31 entries, with gains[i] at -40 + i
                 // dBFS.
                 std::vector<double> gains;
                 for (int dbfs = -40; dbfs <= -10; ++dbfs)
                     gains.push_back(measureTone({{"Comp Select", model}, {"Threshold", -10.0f}, {"Ratio", 3.0f}},
                                                 static_cast<double>(dbfs), 1000.0)
                                         .gainDb);
                 // The slope per dB between -15 and -10 dBFS input. At 4:1 well above the
                 // threshold each dB in adds 0.25 dB out, so the gain falls 0.75 dB per dB and
                 // fullSlope is -0.75.
                 const double fullSlope = (gains[30] - gains[25]) / 5.0;
                 size_t start = 0, end = 0;
                 // start is the first index whose gain is at least 0.1 dB below the gain at -40
                 // dBFS. start = 12 means -28 dBFS.
                 while (start < gains.size() && gains[0] - gains[start] < 0.1)
                     ++start;
                 end = start;
                 // end advances while each step's change is shallower than 90 % of the full slope.
                 // With fullSlope -0.75, a step of -0.5 continues and one of -0.7 stops.
                 while (end + 1 < gains.size() && gains[end + 1] - gains[end] > 0.9 * fullSlope)
                     ++end;
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 // The onset in dBFS: the index less 40.
                 report((name + ": the reduction starts at, dBFS").c_str(), static_cast<double>(start) - 40.0);
                 report((name + ": the knee spans, dB").c_str(), static_cast<double>(end - start));
                 // The knee's width in dB: 7 to 12 for model 25, 1 to 4 for model 32.
                 EXPECT_GE(static_cast<double>(end - start), low) << name;
                 EXPECT_LE(static_cast<double>(end - start), high) << name;
             }
         }});

    table.push_back(
        {Section::master, "A higher CONDITION makes the circuits respond less symmetrically: more even harmonics",
         []
         {
             for (const float drive : {0.0f, 30.0f})
             {
                 // Starts below any reading, so CONDITION 0 passes the ordering check.
                 double last = -1000.0;
                 for (const float condition : {0.0f, 50.0f, 100.0f})
                 {
                     // DRIVE 0 and 30 at CONDITION 0, 50 and 100 %.
                     auto processor = preparedProcessor({{"Condition", condition}, {"Preamp", drive}});
                     const auto out = run(*processor, sine(-18.0, 1000.0, 1.5), block);
                     // The second harmonic against the fundamental in dB.
                     const double second = 20.0 * std::log10(amplitudeAt(out[0], 2000.0) / amplitudeAt(out[0], 1000.0));
                     const auto name = "DRIVE " + std::to_string(static_cast<int>(drive)) + ", CONDITION " +
                                       std::to_string(static_cast<int>(condition));
                     report((name + ": second harmonic, dB").c_str(), second);
                     // Each CONDITION step must raise the second harmonic by more than 3 dB.
                     EXPECT_GT(second, last + 3.0) << name;
                     last = second;
                 }
             }
         }});

    table.push_back(
        {Section::master,
         "The flavor and, with EQ IN on, the equaliser model shift CONDITION's scale, and the shifts add up: Console1 "
         "and M-AIR raise it (+16, +10), Fake and MOD lower it (-14, -10), the others only slightly",
         []
         {
             // The hiss follows the shifted CONDITION, so a shifted setting hisses as None does at the shifted
             // value. The flavors' own responses colour the hiss a little: M-AIR's lift and Console1's softer highs.
             struct Row
             {
                 // The label printed and attached to failures.
                 const char* name;
                 // The settings that shift CONDITION's scale.
                 Settings settings;
                 // The CONDITION the row is measured at.
                 float condition;
                 float asNoneAt; // below 0: no hiss at all
                 // How close, in dB, the hiss must come to None's. It is unused when asNoneAt is
                 // below 0.
                 double tolerance;
             };
             // Each shifted setting and the CONDITION at which None should hiss the same, or -1
             // where no hiss is expected.
             const std::vector<Row> rows{
                 {"M-AIR", {{"Analog Flavor", 1.0f}}, 0.0f, 10.0f, 2.0},
                 {"Fake", {{"Analog Flavor", 5.0f}}, 20.0f, 6.0f, 1.0},
                 {"Fake", {{"Analog Flavor", 5.0f}}, 14.0f, -1.0f, 0.0},
                 {"MOD", {{"EQ Select", 2.0f}}, 20.0f, 10.0f, 1.0},
                 {"MOD", {{"EQ Select", 2.0f}}, 10.0f, -1.0f, 0.0},
                 {"MOD, EQ IN off", {{"EQ Select", 2.0f}, {"EQ Enable", 0.0f}}, 10.0f, 10.0f, 1.0},
                 {"Console1 and MOD", {{"Analog Flavor", 3.0f}, {"EQ Select", 2.0f}}, 0.0f, 6.0f, 1.5},
                 {"CRN-H", {{"Analog Flavor", 2.0f}}, 0.0f, -1.0f, 0.0},
                 {"Console2", {{"Analog Flavor", 4.0f}}, 0.0f, -1.0f, 0.0},
             };
             // settings is a copy, so appending the noise and CONDITION leaves the rows untouched.
             const auto hiss = [](Settings settings, float condition)
             {
                 settings.push_back({"Analog Noise", 2.0f});
                 settings.push_back({"Condition", condition});
                 return hissDbfs(settings);
             };
             for (const auto& row : rows)
             {
                 // The shifted setting at its own CONDITION.
                 const double db = hiss(row.settings, row.condition);
                 const auto name =
                     std::string(row.name) + " at CONDITION " + std::to_string(static_cast<int>(row.condition)) + " %";
                 report((name + ": hiss, dBFS").c_str(), db);
                 if (row.asNoneAt < 0.0f)
                 {
                     // No hiss means below -140 dBFS.
                     EXPECT_LT(db, -140.0) << name;
                 }
                 else
                 {
                     // None at the equivalent CONDITION, measured fresh for each row.
                     EXPECT_NEAR(db, hiss({}, row.asNoneAt), row.tolerance) << name;
                 }
             }
             // Equaliser model 31 shifts the scale up by less than 4 points: some hiss at 0 %, less than at 4 %.
             const double eq31 = hiss({{"EQ Select", 1.0f}}, 0.0f);
             // Some hiss at 0 %, yet less than None's at 4 %.
             report("EQ model 31 at CONDITION 0 %: hiss, dBFS", eq31);
             EXPECT_GT(eq31, -140.0);
             EXPECT_LT(eq31, hiss({}, 4.0f));
         }});

    table.push_back(
        {Section::master,
         "Enable Mute's drift moves the sound very slightly from block to block and Disable holds it still; with "
         "Disable the compressor sounds different",
         []
         {
             // A 1 kHz tone repeats every 48 samples, so every block of 480 should repeat the one before it.
             for (const float noise : {0.0f, 1.0f})
             {
                 // Analog Noise 0 and 1, Disable and Enable Mute, at THRESHOLD -20 so the
                 // compressor is working.
                 auto processor = preparedProcessor({{"Analog Noise", noise}, {"Threshold", -20.0f}});
                 // 1.5 s at -6 dBFS.
                 const auto out = run(*processor, sine(-6.0, 1000.0, 1.5), block);
                 double change = 0.0, peak = 0.0;
                 // The second half of the output, up to the last sample that has a partner one
                 // block later.
                 for (size_t i = out[0].size() / 2; i + block < out[0].size(); ++i)
                 {
                     // Since the tone repeats every block, any difference between a sample and the
                     // one 480 later comes from the processor.
                     change = std::max(change, std::abs(out[0][i + block] - out[0][i]));
                     peak = std::max(peak, std::abs(out[0][i]));
                 }
                 // Floored at 1e-20, so identical blocks read -400 dB rather than minus infinity.
                 const double db = 20.0 * std::log10(std::max(change, 1e-20) / peak);
                 const auto name = std::string(noise > 0.5f ? "Enable Mute" : "Disable");
                 report((name + ": largest change from block to block against the peak, dB").c_str(), db);
                 // Enable Mute must change by more than -100 dB but less than -60 dB of the peak.
                 // Disable must stay below -130 dB.
                 if (noise > 0.5f)
                 {
                     EXPECT_GT(db, -100.0) << name;
                     EXPECT_LT(db, -60.0) << name;
                 }
                 else
                 {
                     EXPECT_LT(db, -130.0) << name;
                 }
             }
             // The compressor's voicing and emphasis follow its reduction only while the analogue behaviour plays; a
             // low tone under deep reduction shows it.
             for (const auto& [name, settings] :
                  {std::pair{"model 25", Settings{{"Threshold", -20.0f}}},
                   std::pair{"model 25, SLAM", Settings{{"Threshold", -20.0f}, {"Nuance Slam", 1.0f}}},
                   std::pair{"model 32", Settings{{"Threshold", -20.0f}, {"Comp Select", 1.0f}}}})
             {
                 // Copies of the same settings with Disable and with Enable Mute.
                 Settings disabled = settings, muted = settings;
                 disabled.push_back({"Analog Noise", 0.0f});
                 muted.push_back({"Analog Noise", 1.0f});
                 // At 100 Hz and -6 dBFS, Enable Mute minus Disable.
                 const double difference =
                     measureTone(muted, -6.0, 100.0).gainDb - measureTone(disabled, -6.0, 100.0).gainDb;
                 report((std::string(name) + ", 100 Hz: Enable Mute against Disable, dB").c_str(), difference);
                 // The difference must exceed 1 dB in either direction.
                 EXPECT_GT(std::abs(difference), 1.0) << name;
             }
         }});

    table.push_back(
        {Section::flavors,
         "The flavors' responses differ with the equaliser model, M-AIR's the most; with EQ IN off those of model 84 "
         "play",
         []
         {
             // A flavor's colour: its level against None's with the same equaliser setting, at a quiet level.
             const auto colour = [](float flavor, const Settings& eq, double hz)
             {
                 // The same equaliser settings, with the flavor and with None.
                 Settings with = eq, none = eq;
                 with.push_back({"Analog Flavor", flavor});
                 none.push_back({"Analog Flavor", 0.0f});
                 return measureTone(with, -40.0, hz).gainDb - measureTone(none, -40.0, hz).gainDb;
             };
             // Model 84 at the defaults, 31 and MOD by EQ Select, and the equaliser out.
             const Settings eq84{}, eq31{{"EQ Select", 1.0f}}, eqMod{{"EQ Select", 2.0f}}, eqOff{{"EQ Enable", 0.0f}};
             const double air84 = colour(1.0f, eq84, 10000.0);
             // M-AIR's lift at 10 kHz under models 31 and MOD, each against its lift under 84.
             const double air31 = colour(1.0f, eq31, 10000.0) - air84, airMod = colour(1.0f, eqMod, 10000.0) - air84;
             report("M-AIR at 10 kHz, model 31 against 84, dB", air31);
             report("M-AIR at 10 kHz, MOD against 84, dB", airMod);
             // The printed differences: +0.9 for 31 and -1.4 for MOD, each ±0.3 dB.
             EXPECT_NEAR(air31, 0.9, 0.3);
             EXPECT_NEAR(airMod, -1.4, 0.3);
             // Only the responses follow model 84 with EQ IN off; the flavors' voicing keeps values of its own there,
             // worth up to about half a decibel.
             for (const float flavor : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
             {
                 // worst is the largest EQ-IN-off difference from model 84. models is the largest
                 // difference of 31 or MOD from 84.
                 double worst = 0.0, models = 0.0;
                 for (const double hz : {60.0, 1000.0, 3000.0, 10000.0, 16000.0})
                 {
                     const double at84 = colour(flavor, eq84, hz);
                     worst = std::max(worst, std::abs(colour(flavor, eqOff, hz) - at84));
                     // std::max with an initialiser list takes the largest of the three.
                     models = std::max({models, std::abs(colour(flavor, eq31, hz) - at84),
                                        std::abs(colour(flavor, eqMod, hz) - at84)});
                 }
                 const auto name = "flavor " + std::to_string(static_cast<int>(flavor));
                 report((name + ", EQ IN off against model 84: largest difference, dB").c_str(), worst);
                 report((name + ", models 31 and MOD against 84: largest difference, dB").c_str(), models);
                 // M-AIR must match model 84 within 0.15 dB with EQ IN off, the other flavors
                 // within 0.6.
                 EXPECT_LT(worst, flavor == 1.0f ? 0.15 : 0.6) << name;
                 // For the other flavors, the model spread must stay below M-AIR's MOD difference.
                 if (flavor != 1.0f)
                 {
                     EXPECT_LT(models, std::abs(airMod)) << name << ": M-AIR's responses differ the most";
                 }
             }
         }});

    table.push_back({Section::preamp,
                     "TRIM moves the level decibel for decibel up to peaks of about -12 dBFS after it; hotter, the "
                     "compressor holds it back",
                     []
                     {
                         // TRIM +10 against the default at the same input level.
                         const auto lift = [](double dbfs) {
                             return measureTone({{"Trim", 10.0f}}, dbfs, 1000.0).gainDb -
                                    measureTone(defaults, dbfs, 1000.0).gainDb;
                         };
                         // -23 dBFS peaks at -13 after the trim, and -6 dBFS at +4.
                         const double quiet = lift(-23.0), hot = lift(-6.0);
                         report("TRIM +10 at -23 dBFS, level change dB", quiet);
                         report("TRIM +10 at -6 dBFS, level change dB", hot);
                         // 10 ± 0.5 dB below the limit. Above it the lift is held to 3 to 5 dB.
                         EXPECT_NEAR(quiet, 10.0, 0.5);
                         EXPECT_GT(hot, 3.0);
                         EXPECT_LT(hot, 5.0);
                     }});

    table.push_back(
        {Section::preamp,
         "With LINE and tones at -18 dBFS or quieter, the preamp models' levels agree within 0.3 dB at the default "
         "DRIVE and part by about 1 dB with more DRIVE",
         []
         {
             // The range of gains across the three models at one DRIVE, level and frequency.
             const auto spread = [](float drive, double dbfs, double hz)
             {
                 double low = 1e9, high = -1e9;
                 for (const float model : {0.0f, 1.0f, 2.0f})
                 {
                     const double gain = measureTone({{"Preamp Select", model}, {"Preamp", drive}}, dbfs, hz).gainDb;
                     low = std::min(low, gain);
                     high = std::max(high, gain);
                 }
                 return high - low;
             };
             double widest = 0.0;
             // Three points with more DRIVE; the widest of their spreads is kept.
             for (const auto& [drive, dbfs, hz] : {std::tuple{55.0f, -40.0, 1000.0}, std::tuple{80.0f, -18.0, 1000.0},
                                                   std::tuple{80.0f, -40.0, 10000.0}})
                 widest = std::max(widest, spread(drive, dbfs, hz));
             // DRIVE 10, the default, at -40 dBFS and 1 kHz.
             const double atDefault = spread(10.0f, -40.0, 1000.0);
             report("spread of the models at the default DRIVE, dB", atDefault);
             report("widest spread of the models higher up, dB", widest);
             // Under 0.3 dB at the default; between 0.5 and 1.3 dB higher up.
             EXPECT_LT(atDefault, 0.3);
             EXPECT_GT(widest, 0.5);
             EXPECT_LT(widest, 1.3);
         }});

    table.push_back(
        {Section::equaliser,
         "Equaliser model 31's LOW PASS already takes 1 to 2 dB an octave below its frequency; the others' soften "
         "only above it, 3 to 5.5 dB down at it",
         []
         {
             // Three models and five LOW PASS choices, each listed with its corner frequency.
             for (const float model : {0.0f, 1.0f, 2.0f})
                 for (const auto& [choice, hz] :
                      {std::pair{0.0f, 6000.0}, std::pair{1.0f, 8000.0}, std::pair{2.0f, 10000.0},
                       std::pair{3.0f, 14000.0}, std::pair{4.0f, 18000.0}})
                 {
                     // The LOW PASS setting's gain minus the same model without it.
                     const auto cut = [&](double at)
                     {
                         return measureTone({{"EQ Select", model}, {"Low Pass", choice}}, -40.0, at).gainDb -
                                measureTone({{"EQ Select", model}}, -40.0, at).gainDb;
                     };
                     // At the corner and an octave below.
                     const double there = cut(hz), below = cut(hz / 2.0);
                     const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                       std::to_string(static_cast<int>(hz)) + " Hz";
                     report((name + ": at it, dB").c_str(), there);
                     report((name + ": an octave below, dB").c_str(), below);
                     // Model 1, 31, gets its own bounds.
                     const bool firm = model == 1.0f;
                     // Model 31 loses 4.5 to 7.8 dB at the corner and 1 to 2.3 dB an octave below.
                     // The others lose 3 to 5.8 dB at the corner and -0.8 to +0.5 dB below.
                     EXPECT_LT(there, firm ? -4.5 : -3.0) << name;
                     EXPECT_GT(there, firm ? -7.8 : -5.8) << name;
                     EXPECT_LT(below, firm ? -1.0 : 0.5) << name;
                     EXPECT_GT(below, firm ? -2.3 : -0.8) << name;
                 }
         }});

    table.push_back(
        {Section::switches,
         "Within the cut of up to 0.3 s: at 44.1 kHz the cuts last up to about 190 ms and OVERSAMPLING's fade up to "
         "about 0.75 s; the preamp's cut "
         "stays within 95 ms up to 4096 samples",
         []
         {
             constexpr double slowRate = 44100.0;
             // The silence and the return to within 1 dB of the steady level, in ms, of a switch made between blocks.
             const auto cut = [](const char* id, int hostBlock)
             {
                 // Defaults at 44.1 kHz with the given host block.
                 auto processor = preparedProcessor({}, slowRate, hostBlock);
                 // A -18 dBFS, 1 kHz tone built at 44.1 kHz, with an absolute start index so two
                 // calls join.
                 const auto tone = [](long from, long length)
                 {
                     std::vector<std::vector<double>> out(2, std::vector<double>(static_cast<size_t>(length)));
                     for (long i = 0; i < length; ++i)
                         out[0][static_cast<size_t>(i)] = out[1][static_cast<size_t>(i)] =
                             peakAmplitude(-18.0) *
                             std::sin(2.0 * pi * 1000.0 * static_cast<double>(from + i) / slowRate);
                     return out;
                 };
                 // The lead rounded down to whole blocks: 22050/8192 gives 2 blocks, 16384
                 // samples; 4096 gives 5 blocks, 20480.
                 const long lead = (static_cast<long>(slowRate / 2.0) / hostBlock) * hostBlock;
                 run(*processor, tone(0, lead), hostBlock);
                 setPlain(*processor, id, 1.0f);
                 // 1.5 s, 66150 samples, of the same tone after the switch.
                 const auto out = run(*processor, tone(lead, static_cast<long>(1.5 * slowRate)), hostBlock)[0];
                 // 44 samples, 44100/1000 truncated, so each window is 0.998 ms and counts read as
                 // ms within 0.2 %.
                 const auto window = static_cast<size_t>(slowRate / 1000.0);
                 const auto peakDb = [&](size_t start)
                 {
                     // Floored at 1e-12, -240 dB.
                     double peak = 1e-12;
                     for (size_t i = start; i < start + window; ++i)
                         peak = std::max(peak, std::abs(out[i]));
                     return 20.0 * std::log10(peak);
                 };
                 const double steady = peakDb(out.size() - window);
                 size_t silent = 0, full = 0;
                 // The last window is the reference and is left out.
                 for (size_t w = 0; w + 1 < out.size() / window; ++w)
                 {
                     // Unlike silentAndFullWindows, this counts leading windows more than 100 dB
                     // below. silent only advances while every window so far was silent, so sound
                     // in the first window keeps it at 0.
                     if (peakDb(w * window) - steady < -100.0 && silent == w)
                         silent = w + 1;
                     // Each window more than 1 dB off moves full past it.
                     if (std::abs(peakDb(w * window) - steady) > 1.0)
                         full = w + 1;
                 }
                 return std::pair{static_cast<double>(silent), static_cast<double>(full)};
             };
             const auto [oversamplingCut, oversamplingFull] = cut("OverSampling", 8192);
             const auto [preampCut, preampFull] = cut("Preamp Select", 8192);
             const auto [preampCut4096, preampFull4096] = cut("Preamp Select", 4096);
             report("OVERSAMPLING, 8192 samples: silent, ms", oversamplingCut);
             report("OVERSAMPLING, 8192 samples: back to full level, ms", oversamplingFull);
             report("preamp model, 8192 samples: silent, ms", preampCut);
             report("preamp model, 4096 samples: silent, ms", preampCut4096);
             report("preamp model, 4096 samples: back to full level, ms", preampFull4096);
             // OVERSAMPLING at 8192 samples is silent for 175 to 190 ms and back within 700 to 750
             // ms.
             EXPECT_GT(oversamplingCut, 175.0);
             EXPECT_LE(oversamplingCut, 190.0);
             EXPECT_GT(oversamplingFull, 700.0);
             EXPECT_LE(oversamplingFull, 750.0);
             // The preamp's silence is capped at 190 ms for 8192 samples and held between 90 and
             // 95 ms for 4096.
             EXPECT_LE(preampCut, 190.0);
             EXPECT_GT(preampCut4096, 90.0);
             EXPECT_LE(preampCut4096, 95.0);
         }});

    table.push_back(
        {Section::preamp,
         "At DRIVE +80 a tone at -6 dBFS comes out 7 to 11 dB quieter between 100 Hz and 5 kHz, 8 to 10 dB "
         "at 1 kHz",
         []
         {
             // Three models and three frequencies.
             for (const float model : {0.0f, 1.0f, 2.0f})
                 for (const double hz : {100.0, 1000.0, 5000.0})
                 {
                     const double gain = measureTone({{"Preamp Select", model}, {"Preamp", 80.0f}}, -6.0, hz).gainDb;
                     const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                       std::to_string(static_cast<int>(hz)) + " Hz: gain dB";
                     report(name.c_str(), gain);
                     // At 1 kHz the gain must fall between -10.5 and -7.5 dB; at 100 Hz and 5 kHz
                     // between -11.5 and -6.5.
                     EXPECT_LT(gain, hz == 1000.0 ? -7.5 : -6.5) << name;
                     EXPECT_GT(gain, hz == 1000.0 ? -10.5 : -11.5) << name;
                 }
         }});

    table.push_back(
        {Section::threshold,
         "THRESHOLD's scale holds for a 1 kHz tone; with model 25 tones of 5 to 10 kHz are compressed from a few dB "
         "lower, bass tones from about 5 to 9 dB higher; with model 32 about 5 dB higher, bass tones 10 to 12 dB",
         []
         {
             // The level, in 1 dB steps, from which the tone loses more than half a decibel. The loss only grows
             // with the level, so the search walks in 4 dB strides and then back through the last stride in 1 dB
             // steps. The uncompressed gain depends on the level and tone alone, so each is measured once.
             std::map<std::pair<double, double>, double> uncompressed;
             // The cache is captured by reference, so every call shares it and each uncompressed
             // level and tone is measured only once.
             const auto onset = [&uncompressed](float threshold, double hz, float model = 0.0f)
             {
                 // True when the compressed tone comes out more than 0.5 dB below its uncompressed
                 // gain.
                 const auto compressed = [&](double dbfs)
                 {
                     const auto key = std::pair{dbfs, hz};
                     // Measured only on the first use of this level and tone.
                     if (uncompressed.count(key) == 0)
                         uncompressed[key] = measureTone({{"Comp Enable", 0.0f}}, dbfs, hz).gainDb;
                     return measureTone({{"Comp Select", model}, {"Threshold", threshold}}, dbfs, hz).gainDb -
                                uncompressed[key] <
                            -0.5;
                 };
                 // The search starts 36 dB below the dial: -56 dBFS for THRESHOLD -20 and -26 for
                 // 10.
                 const double lowest = static_cast<double>(threshold) - 36.0;
                 double below = lowest - 1.0; // the highest level known to keep the tone
                 // 4 dB strides: for THRESHOLD -20 they are -56, -52 and so on up to 0, fifteen
                 // levels; for 10 they are -26 up to -2.
                 for (double dbfs = lowest; dbfs <= 0.0; dbfs += 4.0)
                 {
                     // After the first compressed stride, the levels between the last clear one
                     // and it are tried in 1 dB steps. If -52 is clear and -48 compressed, -51,
                     // -50 and -49 are tried, and -48 is returned if none of them is compressed.
                     if (compressed(dbfs))
                     {
                         for (double step = below + 1.0; step < dbfs; step += 1.0)
                             if (compressed(step))
                                 return step;
                         return dbfs;
                     }
                     // The highest level known to be clear moves up with each stride.
                     below = dbfs;
                 }
                 // If no stride was compressed, the levels from below + 1 to 0 are tried one by
                 // one: -1 and 0 for THRESHOLD 10.
                 for (double step = below + 1.0; step <= 0.0; step += 1.0)
                     if (compressed(step))
                         return step;
                 // 0 if even full scale is not compressed.
                 return 0.0;
             };
             for (const float threshold : {-20.0f, 10.0f})
             {
                 // Model 25 at 1 kHz, the reference for each shift.
                 const double mid = onset(threshold, 1000.0);
                 const auto name = "THRESHOLD " + std::to_string(static_cast<int>(threshold));
                 report((name + ": 1 kHz compressed from, dBFS").c_str(), mid);
                 for (const auto& [model, hz, low, high] :
                      {std::tuple{0.0f, 60.0, 4.5, 9.5}, std::tuple{0.0f, 100.0, 4.5, 9.5},
                       std::tuple{0.0f, 200.0, 4.5, 9.5}, std::tuple{0.0f, 5000.0, -6.0, -2.0},
                       std::tuple{0.0f, 10000.0, -6.0, -2.0}, std::tuple{1.0f, 1000.0, 3.5, 6.5},
                       std::tuple{1.0f, 5000.0, 3.5, 6.5}, std::tuple{1.0f, 60.0, 9.0, 12.5},
                       std::tuple{1.0f, 100.0, 9.0, 12.5}, std::tuple{1.0f, 150.0, 9.0, 12.5}})
                 {
                     // The onset against that reference: -24 at 100 Hz against -32 at 1 kHz gives
                     // +8, inside the 4.5 to 9.5 window for model 25.
                     const double shift = onset(threshold, hz, model) - mid;
                     const auto point = name + ", model " + std::to_string(static_cast<int>(model)) + ", " +
                                        std::to_string(static_cast<int>(hz)) +
                                        " Hz: onset against model 25 at 1 kHz, dB";
                     report(point.c_str(), shift);
                     // Positive shifts mean the tone is compressed from a higher level than 1 kHz
                     // on model 25.
                     EXPECT_GE(shift, low) << point;
                     EXPECT_LE(shift, high) << point;
                 }
             }
         }});

    table.push_back({Section::master,
                     "With every IN off and the flavor None the strip plays up to about 1.5 dB louder than POWER off",
                     []
                     {
                         // The three IN switches off with the default flavor.
                         const Settings everyInOff{{"Preamp Enable", 0.0f}, {"EQ Enable", 0.0f}, {"Comp Enable", 0.0f}};
                         for (const double hz : {20.0, 30.0, 100.0, 1000.0, 10000.0, 15000.0})
                             for (const double dbfs : {-60.0, -18.0, 0.0})
                             {
                                 // Every IN off minus POWER off at the same tone.
                                 const double louder = measureTone(everyInOff, dbfs, hz).gainDb -
                                                       measureTone({{"Power", 0.0f}}, dbfs, hz).gainDb;
                                 const auto name = std::to_string(static_cast<int>(hz)) + " Hz, " +
                                                   std::to_string(static_cast<int>(dbfs)) +
                                                   " dBFS: every IN off - POWER off, dB";
                                 report(name.c_str(), louder);
                                 // Never quieter and at most 1.5 dB louder, over six frequencies
                                 // and three levels.
                                 EXPECT_GE(louder, 0.0) << name;
                                 EXPECT_LE(louder, 1.5) << name;
                             }
                     }});

    table.push_back(
        {Section::equaliser,
         "At +12 dB of MID gain the centre rises roughly 6 to 11 dB, less with OFF and at the higher MID frequencies "
         "(4.8 and 7.2 kHz)",
         []
         {
             // Three models, two MID frequencies and both Q settings: twelve lifts.
             for (const float model : {0.0f, 1.0f, 2.0f})
                 for (const auto& [index, hz] : {std::pair{5.0f, 4800.0}, std::pair{6.0f, 7200.0}})
                     for (const auto& [q, low, high] : {std::tuple{1.0f, 8.0, 10.0}, std::tuple{0.0f, 5.8, 7.2}})
                     {
                         // Mid Freq index 5 and 6, with the 4.8 and 7.2 kHz tones listed beside
                         // them.
                         const Settings flat{{"EQ Select", model}, {"Mid Freq", index}, {"Mid HiQ", q}};
                         Settings lifted = flat;
                         lifted.push_back({"Mid Gain", 12.0f});
                         // MID +12 minus the same setting flat, at the band's frequency.
                         const double lift =
                             measureTone(lifted, -40.0, hz).gainDb - measureTone(flat, -40.0, hz).gainDb;
                         const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                           std::to_string(static_cast<int>(hz)) + " Hz, " + (q > 0.5f ? "HiQ" : "OFF") +
                                           ": lift, dB";
                         report(name.c_str(), lift);
                         // HiQ must lift 8 to 10 dB and OFF 5.8 to 7.2.
                         EXPECT_GE(lift, low) << name;
                         EXPECT_LE(lift, high) << name;
                     }
         }});

    table.push_back({Section::compressor,
                     "Near the threshold SLAM adds little: under 1.5 dB at the default THRESHOLD, even at RATIO 1.5:1",
                     []
                     {
                         for (const float model : {0.0f, 1.0f})
                             for (const double dbfs : {-18.0, -6.0, 0.0})
                             {
                                 // The default THRESHOLD at Ratio 0, 1.5:1.
                                 const Settings settings{{"Comp Select", model}, {"Ratio", 0.0f}};
                                 Settings slammed = settings;
                                 slammed.push_back({"Nuance Slam", 1.0f});
                                 // Positive when SLAM makes the tone quieter.
                                 const double extra = measureTone(settings, dbfs, 1000.0).gainDb -
                                                      measureTone(slammed, dbfs, 1000.0).gainDb;
                                 const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                                   std::to_string(static_cast<int>(dbfs)) + " dBFS: SLAM's extra, dB";
                                 report(name.c_str(), extra);
                                 // Less than 1.5 dB extra, and not more than 0.3 dB less.
                                 EXPECT_LT(extra, 1.5) << name;
                                 EXPECT_GT(extra, -0.3) << name;
                             }
                     }});

    table.push_back(
        {Section::compressor, "On deep bass around 60 Hz SLAM can undo the compression altogether",
         []
         {
             for (const float model : {0.0f, 1.0f})
             {
                 // THRESHOLD -20 at Ratio 2, 3:1.
                 const Settings settings{{"Comp Select", model}, {"Threshold", -20.0f}, {"Ratio", 2.0f}};
                 Settings slammed = settings;
                 slammed.push_back({"Nuance Slam", 1.0f});
                 // Positive when SLAM makes the 60 Hz tone louder, that is, undoes compression.
                 const double louder =
                     measureTone(slammed, -12.0, 60.0).gainDb - measureTone(settings, -12.0, 60.0).gainDb;
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 report((name + ", 60 Hz at -12 dBFS: SLAM louder by, dB").c_str(), louder);
                 // More than 1 dB louder for both models.
                 EXPECT_GT(louder, 1.0) << name;
             }
             // Deep reduction at 6:1 all but vanishes: the tone comes out about as with COMP IN off.
             const double left =
                 measureTone({{"Comp Enable", 0.0f}}, -18.0, 60.0).gainDb -
                 measureTone({{"Threshold", -20.0f}, {"Ratio", 4.0f}, {"Nuance Slam", 1.0f}}, -18.0, 60.0).gainDb;
             // Model 25 at 6:1 with SLAM against COMP IN off on a -18 dBFS, 60 Hz tone.
             report("model 25, 6:1, 60 Hz at -18 dBFS with SLAM: reduction left, dB", left);
             // Less than 1.5 dB of reduction may remain.
             EXPECT_LT(left, 1.5);
         }});

    table.push_back(
        {Section::recovery,
         "After lighter reduction (THRESHOLD -10, RATIO 3:1) AUTO too lets go of a second's reduction within about a "
         "quarter of a second with model 25 and in 0.1 to 0.5 s with model 32",
         []
         {
             for (const auto& [model, low, high] : {std::tuple{0.0f, 40.0, 250.0}, std::tuple{1.0f, 80.0, 500.0}})
             {
                 // THRESHOLD -10 at Ratio 2, 3:1, with AUTO.
                 auto processor = preparedProcessor(
                     {{"Comp Select", model}, {"Recovery", 4.0f}, {"Threshold", -10.0f}, {"Ratio", 2.0f}});
                 // A -30 dBFS tone around the burst keeps the compressor working lightly throughout.
                 auto input = levelStep(-30.0, -6.0, 1.0);
                 // Three more seconds at -30 dBFS, starting at the joined length so the phase
                 // continues.
                 const auto after = sine(-30.0, 1000.0, 3.0, static_cast<long>(input[0].size()));
                 for (size_t c = 0; c < input.size(); ++c)
                     input[c].insert(input[c].end(), after[c].begin(), after[c].end());
                 const auto out = run(*processor, input, block);
                 // The burst ends at 2.0 s, one second at -30 plus one at -6.
                 const double ms = settlingMs(*processor, out[0], 0.63, 2.0);
                 const auto name = "model " + std::to_string(static_cast<int>(model)) + ": 63 % recovered after, ms";
                 report(name.c_str(), ms);
                 // Model 25 must return 63 % in 40 to 250 ms and model 32 in 80 to 500 ms.
                 EXPECT_GE(ms, low) << name;
                 EXPECT_LE(ms, high) << name;
             }
         }});

    table.push_back(
        {Section::flavors, "The delay is about 2.3 to 2.5 ms at the flavors' rates and 2 to 2.1 ms at the others",
         []
         {
             for (const double other :
                  {22050.0, 32000.0, 44100.0, 48000.0, 64000.0, 88200.0, 96000.0, 176400.0, 192000.0})
                 for (const float oversampling : {0.0f, 1.0f})
                 {
                     // 44.1 kHz and above are the rates the statement calls the flavors' rates.
                     const bool flavorRate = other >= 44100.0;
                     // Only the latency of a prepared processor is read; nothing is run.
                     const double ms = 1000.0 *
                                       preparedProcessor({{"OverSampling", oversampling}}, other)->getLatencySamples() /
                                       other;
                     const auto name = std::to_string(static_cast<int>(other)) + " Hz, OVERSAMPLING " +
                                       (oversampling > 0.5f ? "IN" : "BYPASS") + ": latency, ms";
                     report(name.c_str(), ms);
                     // 2.3 to 2.5 ms at the flavors' rates, 1.95 to 2.15 elsewhere.
                     EXPECT_GE(ms, flavorRate ? 2.3 : 1.95) << name;
                     EXPECT_LE(ms, flavorRate ? 2.5 : 2.15) << name;
                 }
         }});

    table.push_back(
        {Section::master,
         "The hiss's printed levels hold at the default DRIVE with the flavor None; DRIVE +80 raises it about 3 dB "
         "and the other flavors move it by up to 3 dB",
         []
         {
             const Settings on{{"Analog Noise", 2.0f}};
             // The hiss with the defaults, flavor None.
             const double none = hissDbfs(on);
             report("hiss at CONDITION 50 %, flavor None, dBFS", none);
             Settings driven = on;
             driven.push_back({"Preamp", 80.0f});
             // DRIVE +80's rise over that.
             const double drive = hissDbfs(driven) - none;
             report("DRIVE +80: hiss rise, dB", drive);
             // 2 to 3.5 dB.
             EXPECT_GE(drive, 2.0);
             EXPECT_LE(drive, 3.5);
             for (const float flavor : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
             {
                 Settings flavored = on;
                 flavored.push_back({"Analog Flavor", flavor});
                 // Each flavor's hiss against None.
                 const double shift = hissDbfs(flavored) - none;
                 const auto name = "flavor " + std::to_string(static_cast<int>(flavor)) + ": hiss against None, dB";
                 report(name.c_str(), shift);
                 // Within 3.3 dB either way.
                 EXPECT_LE(std::abs(shift), 3.3) << name;
             }
         }});

    table.push_back(
        {Section::preamp,
         "TRIM +10 moves the level decibel for decibel up to about -12 dBFS after it at 1 kHz, 4 dB lower at 10 kHz "
         "and 5 dB higher at 100 Hz",
         []
         {
             // The input level that puts the peaks after TRIM +10 at the printed limit, and 4 dB above it.
             for (const auto& [hz, limit] :
                  {std::pair{1000.0, -12.0}, std::pair{10000.0, -16.0}, std::pair{100.0, -7.0}})
                 for (const double above : {0.0, 4.0})
                 {
                     // The input that puts the trimmed peak at the limit, or 4 dB above it. At 1
                     // kHz that is -22 and -18 dBFS in, peaking at -12 and -8 after TRIM +10.
                     const double dbfs = limit + above - 10.0;
                     // TRIM +10 against the default at the same input.
                     const double lift =
                         measureTone({{"Trim", 10.0f}}, dbfs, hz).gainDb - measureTone(defaults, dbfs, hz).gainDb;
                     const auto name = std::to_string(static_cast<int>(hz)) + " Hz, " +
                                       std::to_string(static_cast<int>(limit + above)) + " dBFS after TRIM: lift, dB";
                     report(name.c_str(), lift);
                     // At the limit the lift must exceed 9.5 dB; 4 dB above it, stay under 9.3.
                     if (above == 0.0)
                     {
                         EXPECT_GT(lift, 9.5) << name;
                     }
                     else
                     {
                         EXPECT_LT(lift, 9.3) << name;
                     }
                 }
         }});

    table.push_back(
        {Section::flavors,
         "At a rate with no recorded flavor response the flavors' tone filters still play, changing the level by "
         "less than a decibel from 60 Hz up and by up to about 2 dB below",
         []
         {
             constexpr double otherRate = 32000.0;
             // A -40 dBFS tone at 32 kHz through toneGainDbAt with only the flavor set.
             const auto gainDb = [](float flavor, double hz) {
                 return toneGainDbAt({{"Analog Flavor", flavor}}, otherRate, hz, -40.0);
             };
             double widest = 0.0;
             for (const double hz : {30.0, 60.0, 200.0, 1000.0, 5000.0, 10000.0, 14000.0})
             {
                 // None at each frequency, measured once per frequency.
                 const double none = gainDb(0.0f, hz);
                 for (const float flavor : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
                 {
                     const auto name = "flavor " + std::to_string(static_cast<int>(flavor)) + " at 32 kHz, " +
                                       std::to_string(static_cast<int>(hz)) + " Hz";
                     const double db = gainDb(flavor, hz) - none;
                     report((name + ": against None, dB").c_str(), db);
                     // Within 2.5 dB below 60 Hz and within 1 dB from 60 Hz up.
                     EXPECT_LT(std::abs(db), hz < 60.0 ? 2.5 : 1.0) << name;
                     widest = std::max(widest, std::abs(db));
                 }
             }
             // At least one flavor must differ from None by more than 0.2 dB somewhere.
             EXPECT_GT(widest, 0.2) << "the tone filters should still be heard";
         }});

    table.push_back({Section::recovery, "SLAM quickens each of RECOVERY's fixed times, for both models",
                     []
                     {
                         // Two models and four fixed Recovery settings.
                         for (const float model : {0.0f, 1.0f})
                             for (const float setting : {0.0f, 1.0f, 2.0f, 3.0f})
                             {
                                 const auto recovery = [&](float slam)
                                 {
                                     auto processor = preparedProcessor({{"Comp Select", model},
                                                                         {"Nuance Slam", slam},
                                                                         {"Recovery", setting},
                                                                         {"Threshold", -20.0f},
                                                                         {"Ratio", 4.0f}});
                                     // -6 dBFS for a second, then three seconds at -40 dBFS.
                                     const auto out = run(*processor, levelStep(-6.0, -40.0, 3.0), block);
                                     return settlingMs(*processor, out[0], 0.63);
                                 };
                                 // SLAM's time over the time without it.
                                 const double ratio = recovery(1.0f) / recovery(0.0f);
                                 const auto name = "model " + std::to_string(static_cast<int>(model)) +
                                                   ", RECOVERY step " + std::to_string(static_cast<int>(setting));
                                 report((name + ": SLAM's recovery time against none").c_str(), ratio);
                                 // Between 0.4 and 0.75.
                                 EXPECT_GT(ratio, 0.4) << name;
                                 EXPECT_LT(ratio, 0.75) << name;
                             }
                     }});

    table.push_back(
        {Section::master,
         "OVERSAMPLING IN weakens the folded-back tones of a 7 kHz note far more than those of 5 and 15 kHz: by 40 dB "
         "and more",
         []
         {
             // At 48 kHz the products of a 7 kHz tone above the Nyquist frequency fold back onto these.
             const auto folded = [](float oversampling, float drive)
             {
                 // OverSampling 0 or 1 with DRIVE, a -6 dBFS, 7 kHz tone.
                 auto processor = preparedProcessor({{"OverSampling", oversampling}, {"Preamp", drive}});
                 const auto out = run(*processor, sine(-6.0, 7000.0, 1.5), block);
                 double power = 0.0;
                 // Harmonics 4 to 9 of 7 kHz fold at 48 kHz: 28 kHz to 20, 35 to 13, 42 to 6, 49
                 // to 1, 56 to 8 and 63 to 15 kHz.
                 for (const double f : {20000.0, 13000.0, 6000.0, 1000.0, 8000.0, 15000.0})
                     power += std::pow(amplitudeAt(out[0], f), 2.0);
                 // Their total power against the fundamental, in dB.
                 return 10.0 * std::log10(power) - 20.0 * std::log10(amplitudeAt(out[0], 7000.0));
             };
             for (const float drive : {30.0f, 80.0f})
             {
                 // Bypass minus IN, so a positive value is how much IN removes.
                 const double weaker = folded(0.0f, drive) - folded(1.0f, drive);
                 const auto name = "7000 Hz, DRIVE " + std::to_string(static_cast<int>(drive));
                 report((name + ": folded tones weaker with IN by, dB").c_str(), weaker);
                 // 40 to 65 dB weaker.
                 EXPECT_GE(weaker, 40.0) << name;
                 EXPECT_LE(weaker, 65.0) << name;
             }
         }});

    table.push_back(
        {Section::preamp,
         "MIC keeps LINE's response only up to -18 dBFS: hotter tones come out up to about 1.4 dB quieter than with "
         "LINE; TRIM then holds the level decibel for decibel only up to about 8 dB lower, and DRIVE +80 takes a "
         "-6 dBFS tone 10 to 15 dB down",
         []
         {
             for (const float model : {0.0f, 1.0f, 2.0f})
             {
                 const auto name = "model " + std::to_string(static_cast<int>(model));
                 // LINE and MIC for one model.
                 const Settings line{{"Preamp Select", model}};
                 const Settings mic{{"Preamp Select", model}, {"LINE MIC", 1.0f}};
                 for (const double hz : {100.0, 1000.0, 10000.0})
                 {
                     // LINE minus MIC at -6 dBFS: positive when MIC is quieter.
                     const double quieter = measureTone(line, -6.0, hz).gainDb - measureTone(mic, -6.0, hz).gainDb;
                     report((name + ", " + std::to_string(static_cast<int>(hz)) +
                             " Hz at -6 dBFS: MIC quieter than LINE by, dB")
                                .c_str(),
                            quieter);
                     // 0.3 to 1.6 dB quieter with MIC.
                     EXPECT_GT(quieter, 0.3) << name << " " << hz;
                     EXPECT_LT(quieter, 1.6) << name << " " << hz;
                 }
                 // TRIM +10 with a 1 kHz tone 10 dB below the LINE limit: decibel for decibel with MIC too.
                 auto micUp = mic;
                 // TRIM +10 on the MIC setting.
                 micUp.emplace_back("Trim", 10.0f);
                 // At -30 dBFS the trimmed tone peaks at -20, where the lift must exceed 9.5 dB.
                 const double lift = measureTone(micUp, -30.0, 1000.0).gainDb - measureTone(mic, -30.0, 1000.0).gainDb;
                 report((name + ", MIC, -30 dBFS: TRIM +10 lifts by, dB").c_str(), lift);
                 EXPECT_GT(lift, 9.5) << name;
                 // At -22 dBFS the trimmed peak reaches -12, LINE's limit, and with MIC the lift
                 // must fall short of 9.1 dB.
                 const double short22 =
                     measureTone(micUp, -22.0, 1000.0).gainDb - measureTone(mic, -22.0, 1000.0).gainDb;
                 report((name + ", MIC, -22 dBFS: TRIM +10 lifts by, dB").c_str(), short22);
                 EXPECT_LT(short22, 9.1) << name;
                 auto micTop = mic;
                 // MIC with DRIVE +80.
                 micTop.emplace_back("Preamp", 80.0f);
                 for (const double hz : {100.0, 1000.0, 10000.0})
                 {
                     // The gain negated, so down is how many dB quieter the tone comes out.
                     const double down = -measureTone(micTop, -6.0, hz).gainDb;
                     report((name + ", MIC, DRIVE +80, -6 dBFS, " + std::to_string(static_cast<int>(hz)) +
                             " Hz: quieter by, dB")
                                .c_str(),
                            down);
                     // 9.5 to 15.5 dB down.
                     EXPECT_GT(down, 9.5) << name << " " << hz;
                     EXPECT_LT(down, 15.5) << name << " " << hz;
                 }
             }
         }});

    table.push_back(
        {Section::preamp,
         "The preamp table's order of harmonics holds with LINE at about -18 dBFS, not at -6 dBFS; there the models' "
         "levels part by about 2 dB at DRIVE +80",
         []
         {
             // Total harmonics of a 1 kHz tone for one model, level and DRIVE.
             const auto thd = [](float model, double dbfs, float drive) {
                 return measureTone({{"Preamp Select", model}, {"Preamp", drive}}, dbfs, 1000.0).thdDb();
             };
             // At -18 dBFS and DRIVE +30, 31 exceeds 84 by more than 3 dB and 84 exceeds Mod. At
             // DRIVE +80, Mod exceeds 84.
             EXPECT_GT(thd(1.0f, -18.0, 30.0f), thd(0.0f, -18.0, 30.0f) + 3.0);
             EXPECT_GT(thd(0.0f, -18.0, 30.0f), thd(2.0f, -18.0, 30.0f));
             EXPECT_GT(thd(2.0f, -18.0, 80.0f), thd(0.0f, -18.0, 80.0f));
             // At -6 dBFS and DRIVE +30, Mod must exceed 31 by more than 1 dB.
             const double modOver31 = thd(2.0f, -6.0, 30.0f) - thd(1.0f, -6.0, 30.0f);
             report("-6 dBFS, DRIVE +30: Mod's harmonics above 31's by, dB", modOver31);
             EXPECT_GT(modOver31, 1.0);
             // At -6 dBFS and DRIVE +80, 84 must exceed Mod by more than 2 dB.
             const double top84OverMod = thd(0.0f, -6.0, 80.0f) - thd(2.0f, -6.0, 80.0f);
             report("-6 dBFS, DRIVE +80: 84's harmonics above Mod's by, dB", top84OverMod);
             EXPECT_GT(top84OverMod, 2.0);
             // The range of levels over the three models at -6 dBFS and DRIVE +80.
             double low = 1e9, high = -1e9;
             for (const float model : {0.0f, 1.0f, 2.0f})
             {
                 const double gain = measureTone({{"Preamp Select", model}, {"Preamp", 80.0f}}, -6.0, 1000.0).gainDb;
                 low = std::min(low, gain);
                 high = std::max(high, gain);
             }
             report("-6 dBFS, DRIVE +80: the models' levels part by, dB", high - low);
             // 1.5 to 2.6 dB apart.
             EXPECT_GT(high - low, 1.5);
             EXPECT_LT(high - low, 2.6);
         }});

    table.push_back(
        {Section::compressor,
         "The GAIN REDUCTION needle reads a little low, by up to a few decibels, at 100 Hz and 5 kHz too",
         []
         {
             // Both models at 100 Hz and 5 kHz, a 0 dBFS tone at THRESHOLD -20.
             for (const float model : {0.0f, 1.0f})
                 for (const double hz : {100.0, 5000.0})
                 {
                     // Full wet and dry runs through meteredPhasor, which also returns the needle
                     // reading and the wet share.
                     const auto measure = [&](float mix, double& meterDb, double& wetShare)
                     {
                         return meteredPhasor({{"Comp Select", model}, {"Threshold", -20.0f}, {"Comp Mix", mix}}, 0.0,
                                              hz, meterDb, wetShare);
                     };
                     // w is overwritten by the full-wet run; the dry run's meter and share go to
                     // placeholders.
                     double meterDb = 0.0, w = 1.0, unused = 0.0, unusedShare = 0.0;
                     const auto full = measure(100.0f, meterDb, w);
                     const auto dry = measure(0.0f, unused, unusedShare);
                     // The compressor's own drop, the dry trace removed as in the first needle
                     // row.
                     const double drop = -20.0 * std::log10(std::abs((full - (1.0 - w) * dry) / w) / std::abs(dry));
                     const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                       std::to_string(static_cast<int>(hz)) + " Hz";
                     report((name + ": the needle reads low by, dB").c_str(), drop - meterDb);
                     // The needle may read up to 3 dB low and up to 1 dB high.
                     EXPECT_GT(drop - meterDb, -1.0) << name;
                     EXPECT_LT(drop - meterDb, 3.0) << name;
                 }
         }});

    table.push_back(
        {Section::flavors,
         "At a rate with no recorded flavor response M-AIR takes up to about 1.3 dB off the highs with equaliser model "
         "MOD, and CRN-H lifts 20 Hz by about 4 dB",
         []
         {
             constexpr double otherRate = 32000.0;
             // toneGainDbAt at 32 kHz and -40 dBFS with any settings.
             const auto gainDb = [](const Settings& settings, double hz)
             { return toneGainDbAt(settings, otherRate, hz, -40.0); };
             // M-AIR against None, both with equaliser MOD, at 10 kHz.
             const double mairMod = gainDb({{"EQ Select", 2.0f}, {"Analog Flavor", 1.0f}}, 10000.0) -
                                    gainDb({{"EQ Select", 2.0f}}, 10000.0);
             report("M-AIR against None, equaliser MOD, 10 kHz, dB", mairMod);
             // 1.1 to 1.5 dB down.
             EXPECT_LT(mairMod, -1.1);
             EXPECT_GT(mairMod, -1.5);
             // CRN-H against the defaults at 20 Hz.
             const double crn20 = gainDb({{"Analog Flavor", 2.0f}}, 20.0) - gainDb({}, 20.0);
             report("CRN-H against None, 20 Hz, dB", crn20);
             // 3 to 4.5 dB louder.
             EXPECT_GT(crn20, 3.0);
             EXPECT_LT(crn20, 4.5);
         }});

    table.push_back(
        {Section::master,
         "With every IN off the level over POWER off holds for the flavor None; Console1 makes 100 Hz 1.5 dB louder",
         []
         {
             // The three IN switches off.
             const Settings off{{"Preamp Enable", 0.0f}, {"EQ Enable", 0.0f}, {"Comp Enable", 0.0f}};
             auto console = off;
             // The same with Console1, flavor 3.
             console.emplace_back("Analog Flavor", 3.0f);
             // Against POWER off on a -18 dBFS, 100 Hz tone.
             const double db =
                 measureTone(console, -18.0, 100.0).gainDb - measureTone({{"Power", 0.0f}}, -18.0, 100.0).gainDb;
             report("Console1, every IN off, 100 Hz, -18 dBFS: louder than POWER off by, dB", db);
             // More than 1.3 dB louder.
             EXPECT_GT(db, 1.3);
         }});

    table.push_back(
        {Section::master,
         "POWER off passes the input unchanged, delayed by the reported latency, at every rate, buffer size and "
         "layout",
         []
         {
             // Three rates, oversampling off and on, blocks of 1 and 1001 samples, mono and
             // stereo: 24 cases.
             for (const double sampleRate : {32000.0, 44100.0, 96000.0})
                 for (const float oversampling : {0.0f, 1.0f})
                     for (const int hostBlock : {1, 1001})
                         for (const int channels : {1, 2})
                         {
                             // Built directly rather than through preparedProcessor, so the
                             // channel count can be passed to prepare. Its random sources are not
                             // seeded.
                             auto processor = makeProcessor();
                             setPlain(*processor, "Power", 0.0f);
                             setPlain(*processor, "OverSampling", oversampling);
                             // Power and OverSampling are set before prepare, as preparedProcessor
                             // does.
                             prepare(*processor, sampleRate, hostBlock, channels);
                             const auto latency = static_cast<size_t>(processor->getLatencySamples());
                             // 8192 samples per channel.
                             std::vector<std::vector<double>> in(static_cast<size_t>(channels),
                                                                 std::vector<double>(8192));
                             // A fixed seed, so every case gets the same input. nextDouble's [0,
                             // 1) is mapped to [-1, 1).
                             juce::Random random(7);
                             for (auto& channel : in)
                                 for (auto& value : channel)
                                     value = random.nextDouble() * 2.0 - 1.0;
                             ASSERT_FALSE(in.empty());
                             const auto out = run(*processor, in, hostBlock);
                             double error = 0.0;
                             // Before the latency the output must be 0, and after it the input
                             // latency samples earlier, on every channel.
                             for (size_t c = 0; c < in.size(); ++c)
                                 for (size_t i = 0; i < in[c].size(); ++i)
                                     error = std::max(error,
                                                      std::abs(out[c][i] - (i < latency ? 0.0 : in[c][i - latency])));
                             // Bit-exact: EXPECT_EQ on the largest difference.
                             EXPECT_EQ(error, 0.0) << sampleRate << " Hz, block " << hostBlock << ", " << channels
                                                   << " channels, oversampling " << oversampling;
                         }
         }});

    table.push_back(
        {Section::master,
         "The output stage takes a fraction of a decibel off with OUTPUT or MAKEUP at +20 dB or the flavor Console1",
         []
         {
             // With the stage minus without, for a 0 dBFS, 1 kHz tone.
             const auto share = [](const Settings& settings)
             {
                 const auto gain = [&settings](bool withoutOutputStage)
                 { return outputStageGainDb(settings, 0.0, withoutOutputStage); };
                 return gain(false) - gain(true);
             };
             // OUTPUT +20, MAKEUP +20 and Console1, each on its own.
             for (const auto& [name, settings] : {std::pair{"OUTPUT +20", Settings{{"MasterGain", 20.0f}}},
                                                  std::pair{"MAKEUP +20", Settings{{"Gain Makeup", 20.0f}}},
                                                  std::pair{"Console1", Settings{{"Analog Flavor", 3.0f}}}})
             {
                 const double db = share(settings);
                 report((std::string(name) + ", 0 dBFS: the output stage's share, dB").c_str(), db);
                 // The stage must take between 0.25 and 0.35 dB off.
                 EXPECT_LT(db, -0.25) << name;
                 EXPECT_GT(db, -0.35) << name;
             }
         }});

    table.push_back(
        {Section::flavors, "Without a flavor response the delay stays within 2 to 2.1 ms from 22.05 kHz up, not below",
         []
         {
             // 16, 22.05 and 24 kHz, all below the flavors' rates.
             for (const double other : {16000.0, 22050.0, 24000.0})
             {
                 // With OVERSAMPLING IN, read from a prepared processor without running it.
                 const double ms =
                     1000.0 * preparedProcessor({{"OverSampling", 1.0f}}, other)->getLatencySamples() / other;
                 report(("OVERSAMPLING IN at " + std::to_string(static_cast<int>(other)) + " Hz, ms").c_str(), ms);
                 // Below 22.05 kHz the delay must exceed 2.15 ms; from 22.05 kHz up, stay below
                 // it.
                 if (other < 22050.0)
                     EXPECT_GT(ms, 2.15) << other;
                 else
                     EXPECT_LT(ms, 2.15) << other;
             }
         }});

    table.push_back(
        {Section::master,
         "With EQ IN on, equaliser model 31 leaves about -124 dBFS of hiss at CONDITION 0 % with None; with model 84 "
         "Console1 leaves about -106 and M-AIR about -108",
         []
         {
             // The hiss at CONDITION 0 % with the hiss on and extra settings appended.
             const auto atZero = [](const Settings& extra)
             {
                 Settings settings{{"Analog Noise", 2.0f}, {"Condition", 0.0f}};
                 settings.insert(settings.end(), extra.begin(), extra.end());
                 return hissDbfs(settings);
             };
             const double eq31 = atZero({{"EQ Select", 1.0f}});
             const double console1 = atZero({{"Analog Flavor", 3.0f}});
             const double air = atZero({{"Analog Flavor", 1.0f}});
             report("model 31, None, CONDITION 0 %: hiss, dBFS", eq31);
             report("model 84, Console1, CONDITION 0 %: hiss, dBFS", console1);
             report("model 84, M-AIR, CONDITION 0 %: hiss, dBFS", air);
             // Model 31 at -124 ± 1.5 dBFS, Console1 at -106 ± 1 and M-AIR at -108 ± 1.
             EXPECT_NEAR(eq31, -124.0, 1.5);
             EXPECT_NEAR(console1, -106.0, 1.0);
             EXPECT_NEAR(air, -108.0, 1.0);
         }});

    table.push_back(
        {Section::switches,
         "An undo that changes OVERSAMPLING, COMP ROUTING, the preamp model or LINE / MIC cuts and fades back in as "
         "the switch itself does, at small and large buffers",
         []
         {
             // Returns how long the output stays silent and how long until it stays within 1 dB of its steady level,
             // in milliseconds, after `change` is made between two blocks of a steady 1 kHz tone.
             const auto cutAndFade =
                 [](Kavo_Plugin_Template& processor, const std::function<void()>& change, int hostBlock)
             {
                 // The lead is 1.5 s rounded down to whole blocks: 72000 samples at 64, 8 blocks
                 // (65536) at 8192. It gives a change made earlier time to settle before this one.
                 const int lead = (static_cast<int>(rate * 1.5) / hostBlock) * hostBlock;
                 // The lead's output is discarded.
                 run(processor, sine(-18.0, 1000.0, lead / rate), hostBlock);
                 change();
                 // 1.5 s after the change, continuing from sample lead.
                 const auto out = run(processor, sine(-18.0, 1000.0, 1.5, lead), hostBlock)[0];
                 // 48-sample windows, so both counts are ms.
                 return silentAndFullWindows(out, 48);
             };
             // Four switches at small and large blocks.
             for (const auto& [id, to] : {std::pair{"OverSampling", 1.0f}, std::pair{"Routing", 0.0f},
                                          std::pair{"Preamp Select", 1.0f}, std::pair{"LINE MIC", 1.0f}})
                 for (const int hostBlock : {64, 8192})
                 {
                     // Prepared with the switch already at to.
                     auto direct = preparedProcessor({{id, to}}, rate, hostBlock);
                     auto* parameter = direct->valueTreeState.getParameter(id);
                     // getDefaultValue is normalised, and convertFrom0to1 maps it to the plain
                     // value that setPlain takes.
                     const float from = parameter->convertFrom0to1(parameter->getDefaultValue());
                     // The direct change goes from to back to the default.
                     const auto switched = cutAndFade(
                         *direct, [&] { setPlain(*direct, id, from); }, hostBlock);

                     // The same change as an undo: the switch is recorded through the parameter tree, as the
                     // editor's changes are, and taken back once it has settled.
                     auto undone = preparedProcessor(defaults, rate, hostBlock);
                     // A fresh transaction, so the next property change forms its own undo step.
                     undone->undoManager.beginNewTransaction();
                     // The parameter's value property in the state tree is set with the undo
                     // manager, so the change to to is recorded.
                     undone->valueTreeState.state.getChildWithProperty("id", id).setProperty(
                         "value", static_cast<double>(to), &undone->undoManager);
                     // Another transaction, so undo takes back only that change.
                     undone->undoManager.beginNewTransaction();
                     // The undo goes from to back to the default, the same direction as the direct
                     // change. The EXPECT also checks that undo succeeded.
                     const auto undoing = cutAndFade(
                         *undone, [&] { EXPECT_TRUE(undone->undoManager.undo()); }, hostBlock);

                     const auto name = std::string(id) + ", block " + std::to_string(hostBlock);
                     report((name + ": undo silent, ms").c_str(), undoing.first);
                     report((name + ": undo back to full level, ms").c_str(), undoing.second);
                     // The direct switch must be silent over 20 ms, and the undo must match both
                     // its silence and its fade within 2 ms.
                     EXPECT_GT(switched.first, 20.0) << name;
                     EXPECT_NEAR(undoing.first, switched.first, 2.0) << name;
                     EXPECT_NEAR(undoing.second, switched.second, 2.0) << name;
                 }
         }});

    table.push_back(
        {Section::switches,
         "OVERSAMPLING or COMP ROUTING changed together with the preamp model, as a preset load can, cuts for "
         "about 75 to 85 ms at 512 samples and 48 kHz, longer than either alone",
         []
         {
             // [=] copies id, to and preampId into the change, which runs inside measureSwitch.
             const auto together = [](const char* id, float to, const char* preampId)
             {
                 return measureSwitch(
                     defaults,
                     [=](Kavo_Plugin_Template& p)
                     {
                         setPlain(p, id, to);
                         setPlain(p, preampId, 1.0f);
                     },
                     512);
             };
             // OVERSAMPLING alone at 512 samples, the reference.
             const auto alone = measureSwitch(
                 defaults, [](Kavo_Plugin_Template& p) { setPlain(p, "OverSampling", 1.0f); }, 512);
             const auto oversampling = together("OverSampling", 1.0f, "Preamp Select");
             const auto routing = together("Routing", 0.0f, "Preamp Select");
             // OVERSAMPLING with LINE / MIC, reported only.
             const auto lineMic = together("OverSampling", 1.0f, "LINE MIC");
             report("OVERSAMPLING alone, block 512: silent, ms", alone.silentMs);
             report("OVERSAMPLING and preamp model, block 512: silent, ms", oversampling.silentMs);
             report("COMP ROUTING and preamp model, block 512: silent, ms", routing.silentMs);
             report("OVERSAMPLING and LINE / MIC, block 512: silent, ms", lineMic.silentMs);
             // The preamp model MOD and DRIVE cut as long; the factory presets that change these switches cut for 64 to
             // 84 ms from the default setting, their own levels moving where the silence ends.
             const auto mod = measureSwitch(
                 defaults,
                 [](Kavo_Plugin_Template& p)
                 {
                     // The three changes made between the same two blocks.
                     setPlain(p, "OverSampling", 1.0f);
                     setPlain(p, "Preamp Select", 2.0f);
                     setPlain(p, "Preamp", 60.0f);
                 },
                 512);
             report("OVERSAMPLING, preamp model MOD and DRIVE, block 512: silent, ms", mod.silentMs);
             // 70 to 90 ms of silence.
             EXPECT_GE(mod.silentMs, 70.0);
             EXPECT_LE(mod.silentMs, 90.0);
             // OVERSAMPLING or COMP ROUTING with the preamp model: 75 ± 5 ms each.
             EXPECT_NEAR(oversampling.silentMs, 75.0, 5.0);
             EXPECT_NEAR(routing.silentMs, 75.0, 5.0);
             // The pair must stay silent at least 5 ms longer than OVERSAMPLING alone.
             EXPECT_GT(oversampling.silentMs, alone.silentMs + 5.0);
         }});

    table.push_back(
        {Section::master,
         "Fake and model MOD keep the hiss off some way above CONDITION 0 %, but the rest of the ageing changes the "
         "sound from 0 %",
         []
         {
             // With "Analog Noise" at Disable nothing but CONDITION moves the sound, so two settings that differ
             // only in CONDITION play the same tone sample for sample unless the ageing differs.
             const auto tone = [](Settings settings, float condition)
             {
                 // Analog Noise 0 is Disable.
                 settings.push_back({"Analog Noise", 0.0f});
                 settings.push_back({"Condition", condition});
                 auto processor = preparedProcessor(settings);
                 // One second of a -6 dBFS, 100 Hz tone: left channel only.
                 return run(*processor, sine(-6.0, 100.0, 1.0), block)[0];
             };
             for (const auto& [name, settings] : {std::pair<const char*, Settings>{"Fake", {{"Analog Flavor", 5.0f}}},
                                                  std::pair<const char*, Settings>{"MOD", {{"EQ Select", 2.0f}}}})
             {
                 // Two runs that differ only in CONDITION, 0 % and 4 %.
                 const auto fresh = tone(settings, 0.0f), aged = tone(settings, 4.0f);
                 double difference = 0.0;
                 // Both outputs have the same length.
                 for (size_t i = 0; i < fresh.size(); ++i)
                     difference = std::max(difference, std::abs(fresh[i] - aged[i]));
                 // The offset keeps identical runs finite at -600 dB.
                 const double db = 20.0 * std::log10(difference + 1e-30);
                 report((std::string(name) + ": CONDITION 4 % against 0 %, largest difference dBFS").c_str(), db);
                 // A difference above -60 dBFS.
                 EXPECT_GT(db, -60.0) << name;
             }
         }});

    table.push_back(
        {Section::switches,
         "The preamp model and LINE / MIC come back about 0.1 s after the change, or as the cut ends where it "
         "lasts longer",
         []
         {
             // 512 and 8192 samples.
             for (const int hostBlock : {512, 8192})
             {
                 const auto r = measureSwitch(
                     defaults, [](Kavo_Plugin_Template& p) { setPlain(p, "Preamp Select", 1.0f); }, hostBlock);
                 const auto name = "preamp model, block " + std::to_string(hostBlock);
                 report((name + ": silent, ms").c_str(), r.silentMs);
                 report((name + ": back to full level, ms").c_str(), r.fullLevelMs);
                 // Back within 110 ms, or within 5 ms of the cut's end if that is later: a 170 ms
                 // cut at 8192 allows 175 ms.
                 EXPECT_LE(r.fullLevelMs, std::max(110.0, r.silentMs + 5.0)) << name;
             }
         }});

    table.push_back(
        {Section::recovery,
         "Compressor 32's reduction arrives within a couple of milliseconds, then overshoots for a moment by up to "
         "several decibels and gives the extra back as it recovers; model 25 does not overshoot",
         []
         {
             // Two models, two ratios, two recovery settings and three target levels: 24 cases.
             for (const float model : {0.0f, 1.0f})
                 for (const float ratio : {0.0f, 4.0f})
                     for (const float recovery : {1.0f, 4.0f})
                         for (const double dbfs : {-20.0, -6.0, 0.0})
                         {
                             auto processor = preparedProcessor({{"Comp Select", model},
                                                                 {"Threshold", -20.0f},
                                                                 {"Ratio", ratio},
                                                                 {"Recovery", recovery}});
                             // -40 dBFS for a second, then two seconds at dbfs.
                             const auto out = run(*processor, levelStep(-40.0, dbfs, 2.0), block);
                             // The step as heard: one second plus the latency.
                             const auto step =
                                 static_cast<size_t>(rate) + static_cast<size_t>(processor->getLatencySamples());
                             // The held level is the last cycle of the output.
                             const double last = cycleDbfs(out[0], out[0].size() - static_cast<size_t>(rate / 1000.0));
                             // How far below its held level the output is, `ms` after the step.
                             const auto under = [&](double ms)
                             { return last - cycleDbfs(out[0], step + static_cast<size_t>(ms * rate / 1000.0)); };
                             // The deepest dip below the held level from 2 to 20 ms after the
                             // step, in 0.5 ms steps: 37 points.
                             double overshoot = 0.0;
                             for (double ms = 2.0; ms <= 20.0; ms += 0.5)
                                 overshoot = std::max(overshoot, under(ms));
                             const auto name = "model " + std::to_string(static_cast<int>(model)) + ", ratio " +
                                               std::to_string(static_cast<int>(ratio)) + ", RECOVERY step " +
                                               std::to_string(static_cast<int>(recovery)) + ", to " +
                                               std::to_string(static_cast<int>(dbfs)) + " dBFS";
                             report((name + ": overshoot, dB").c_str(), overshoot);
                             report((name + ": left after 200 ms, dB").c_str(), under(200.0));
                             report((name + ": left after 1 s, dB").c_str(), under(1000.0));
                             // Model 25 may dip less than 0.3 dB and is then done.
                             if (model == 0.0f)
                             {
                                 EXPECT_LT(overshoot, 0.3) << name;
                                 continue;
                             }
                             // Within 2 ms nine tenths of the held reduction has arrived.
                             EXPECT_GT(under(2.0), 0.1 * under(0.0)) << name;
                             // Model 32 must overshoot 1 to 3.2 dB at 1.5:1 and 6 to 8.5 dB at
                             // 6:1.
                             EXPECT_GE(overshoot, ratio == 0.0f ? 1.0 : 6.0) << name;
                             EXPECT_LE(overshoot, ratio == 0.0f ? 3.2 : 8.5) << name;
                             // The extra goes with the recovery: AUTO lets it go faster than 400ms.
                             EXPECT_LT(under(1000.0), 0.5) << name;
                             // Recovery 1, 400ms, still holds over 40 % of the overshoot at 200
                             // ms. AUTO gives back all but a tenth plus 0.1 dB by 500 ms.
                             if (recovery == 1.0f)
                                 EXPECT_GT(under(200.0), 0.4 * overshoot) << name;
                             else
                                 EXPECT_LT(under(500.0), 0.1 * overshoot + 0.1) << name;
                         }
         }});

    table.push_back(
        {Section::compressor,
         "The GAIN REDUCTION needle usually reads a little low, by up to a few decibels; at MIX Wet model 32's output "
         "drops up to a few decibels less than the needle shows on deep reduction",
         []
         {
             // The compressed signal alone is a full-wet run less the trace of dry signal that full wet keeps; a run
             // at MIX 0 gives that dry signal with the same phase.
             const auto measure =
                 [](Settings settings, float mix, double dbfs, double hz, double& meterDb, double& wetShare)
             {
                 // The mix is appended to a copy, and meteredPhasor runs the tone.
                 settings.push_back({"Comp Mix", mix});
                 return meteredPhasor(settings, dbfs, hz, meterDb, wetShare);
             };
             // Both models with SLAM off and on.
             for (const float model : {0.0f, 1.0f})
                 for (const float slam : {0.0f, 1.0f})
                 {
                     // Lowest errors start at 0, so only readings below the true drop lower them.
                     // highest starts at -10.
                     double lowestLight = 0.0, lowestDeep = 0.0, highest = -10.0, outputBelowNeedle = 0.0;
                     // Two ratios, two thresholds, two levels and three frequencies: 24 points per
                     // model and SLAM setting.
                     for (const float ratio : {0.0f, 4.0f})
                         for (const float threshold : {0.0f, -20.0f})
                             for (const double dbfs : {-18.0, 0.0})
                                 for (const double hz : {100.0, 1000.0, 5000.0})
                                 {
                                     const Settings settings{{"Comp Select", model},
                                                             {"Nuance Slam", slam},
                                                             {"Ratio", ratio},
                                                             {"Threshold", threshold}};
                                     // w is overwritten by the full-wet run; the dry run's outputs
                                     // go to unused.
                                     double meterDb = 0.0, unused = 0.0, w = 1.0;
                                     const auto full = measure(settings, 100.0f, dbfs, hz, meterDb, w);
                                     const auto dry = measure(settings, 0.0f, dbfs, hz, unused, unused);
                                     // own is the compressor's drop with the dry trace removed.
                                     // heard is the full-wet output's drop against dry, trace
                                     // included.
                                     const double own = -20.0 * std::log10(std::abs((full - (1.0 - w) * dry) / w) /
                                                                           std::abs(dry)),
                                                  heard = -20.0 * std::log10(std::abs(full) / std::abs(dry));
                                     // Points with under 0.5 dB of reduction are skipped.
                                     if (own < 0.5)
                                         continue;
                                     // Below 0 means the needle reads less than own. The next
                                     // statement's conditional picks which minimum takes it: under
                                     // 6 dB of reduction is light, the rest deep.
                                     const double error = meterDb - own;
                                     (own < 6.0 ? lowestLight : lowestDeep) =
                                         std::min(own < 6.0 ? lowestLight : lowestDeep, error);
                                     // The largest reading above own.
                                     highest = std::max(highest, error);
                                     // Beyond 15 dB of reduction, how far the needle shows more
                                     // than what is heard.
                                     if (own > 15.0)
                                         outputBelowNeedle = std::max(outputBelowNeedle, meterDb - heard);
                                 }
                     const auto name = "model " + std::to_string(static_cast<int>(model)) + ", SLAM " +
                                       std::to_string(static_cast<int>(slam));
                     report((name + ": lowest reading under 6 dB, dB").c_str(), lowestLight);
                     report((name + ": lowest reading deeper, dB").c_str(), lowestDeep);
                     report((name + ": highest reading, dB").c_str(), highest);
                     report((name + ": output drops less than shown beyond 15 dB by, dB").c_str(), outputBelowNeedle);
                     // No reading more than 3 dB low or more than 1 dB high.
                     EXPECT_GE(std::min(lowestLight, lowestDeep), -3.0) << name;
                     EXPECT_LE(highest, 1.0) << name;
                     // Model 32's output drops 1 to 3 dB less than the needle shows. Model 25's
                     // drops at most 0.8 dB less.
                     if (model == 1.0f)
                     {
                         EXPECT_GE(outputBelowNeedle, 1.0) << name;
                         EXPECT_LE(outputBelowNeedle, 3.0) << name;
                     }
                     else
                     {
                         EXPECT_LE(outputBelowNeedle, 0.8) << name;
                     }
                 }
         }});

    table.push_back({Section::recovery,
                     "SLAM quickens only RECOVERY's fixed times: with AUTO it makes model 25 let go no faster, and "
                     "more slowly after "
                     "sustained reduction",
                     []
                     {
                         // AUTO with or without SLAM, on a burst of the given length.
                         const auto recovery = [](float slam, double seconds)
                         {
                             auto processor = preparedProcessor(
                                 {{"Nuance Slam", slam}, {"Recovery", 4.0f}, {"Threshold", -20.0f}, {"Ratio", 4.0f}});
                             const auto out = run(*processor, burst(seconds), block);
                             // Timed from the end of the burst.
                             return settlingMs(*processor, out[0], 0.63, 1.0 + seconds);
                         };
                         // SLAM's time over the time without it, after 20 ms and after a second.
                         const double peak = recovery(1.0f, 0.02) / recovery(0.0f, 0.02),
                                      sustained = recovery(1.0f, 1.0) / recovery(0.0f, 1.0);
                         report("model 0, AUTO, after a 20 ms peak: SLAM's recovery time against none", peak);
                         report("model 0, AUTO, after a second: SLAM's recovery time against none", sustained);
                         // About the same after a peak (1 ± 0.2), more than twice as long after a
                         // second.
                         EXPECT_NEAR(peak, 1.0, 0.2);
                         EXPECT_GT(sustained, 2.0);
                     }});

    table.push_back(
        {Section::threshold,
         "THRESHOLD's scale: model 25 compresses a 1 kHz tone from about 20 dB below the value shown and 5 to 10 kHz "
         "from about 4 dB lower; model 32 starts about 4 dB higher and treats 5 to 10 kHz like 1 kHz",
         []
         {
             // Where half a decibel of reduction is reached, against the gain of the same tone at -70 dBFS.
             const auto start = [](float model, float threshold, double hz)
             {
                 // The model and THRESHOLD at the default ratio.
                 const Settings settings{{"Comp Select", model}, {"Threshold", threshold}};
                 // A -70 dBFS tone through a one-second run gives the reference gain. amplitudeAt
                 // reads the last 24000 of its 48000 samples.
                 auto quiet = preparedProcessor(settings);
                 const double reference =
                     amplitudeAt(run(*quiet, sine(-70.0, hz, 1.0), block)[0], hz) / peakAmplitude(-70.0);
                 // Fifty-one levels from -50 to 0 dBFS, a fresh processor for each.
                 for (double dbfs = -50.0; dbfs <= 0.0; dbfs += 1.0)
                 {
                     auto processor = preparedProcessor(settings);
                     const double gain =
                         amplitudeAt(run(*processor, sine(dbfs, hz, 1.0), block)[0], hz) / peakAmplitude(dbfs);
                     // Stop at the first level where the gain falls 0.5 dB below the reference, a
                     // linear ratio of 1.059.
                     if (20.0 * std::log10(reference / gain) >= 0.5)
                         return dbfs;
                 }
                 // 1.0, above any level tried, means compression never started.
                 return 1.0;
             };
             for (const float threshold : {-20.0f, 0.0f, 10.0f})
             {
                 const auto name = "THRESHOLD " + std::to_string(static_cast<int>(threshold));
                 // Model 25 and 32 at 1 kHz.
                 const double low = start(0.0f, threshold, 1000.0), high = start(1.0f, threshold, 1000.0);
                 // The same at 8 kHz.
                 const double lowTop = start(0.0f, threshold, 8000.0), highTop = start(1.0f, threshold, 8000.0);
                 report((name + ", model 25, 1 kHz: compressed from, dBFS").c_str(), low);
                 report((name + ", model 32, 1 kHz: compressed from, dBFS").c_str(), high);
                 report((name + ", model 25, 8 kHz: compressed from, dBFS").c_str(), lowTop);
                 report((name + ", model 32, 8 kHz: compressed from, dBFS").c_str(), highTop);
                 // Model 25 at 1 kHz starts within 2.5 dB of 20 below the dial. Model 32 starts 4
                 // ± 1.5 dB higher. Model 25 at 8 kHz starts 4 ± 1.5 dB lower, and model 32 at 8
                 // kHz within 1.5 dB of its 1 kHz onset.
                 EXPECT_NEAR(low, static_cast<double>(threshold) - 20.0, 2.5) << name;
                 EXPECT_NEAR(high - low, 4.0, 1.5) << name;
                 EXPECT_NEAR(lowTop - low, -4.0, 1.5) << name;
                 EXPECT_NEAR(highTop - high, 0.0, 1.5) << name;
             }
         }});

    table.push_back(
        {Section::compressor,
         "COMP IN off leaves a -18 dBFS tone as loud as with COMP IN on; at 0 dBFS it lifts the level the default "
         "THRESHOLD takes off",
         []
         {
             for (const double dbfs : {-18.0, 0.0})
             {
                 // COMP IN off against the defaults at the same level.
                 const double off = measureTone({{"Comp Enable", 0.0f}}, dbfs, 1000.0).gainDb,
                              on = measureTone({}, dbfs, 1000.0).gainDb;
                 const auto name = std::to_string(static_cast<int>(dbfs)) + " dBFS";
                 // Within 0.1 dB at -18 dBFS; more than 2 dB louder at 0 dBFS.
                 report((name + ": COMP IN off against on, dB").c_str(), off - on);
                 if (dbfs < -6.0)
                     EXPECT_NEAR(off - on, 0.0, 0.1) << name;
                 else
                     EXPECT_GT(off - on, 2.0) << name;
             }
         }});

    table.push_back(
        {Section::switches,
         "From 44.1 kHz up every cut and fade keeps the troubleshooting figures at buffers of 16 to 8192 samples; at "
         "32 kHz they last longer",
         []
         {
             // The cut and the fade of a 1 kHz tone at -18 dBFS, in one-millisecond windows at `sampleRate`.
             const auto cutAndFade = [](const char* id, float to, double sampleRate, int hostBlock)
             {
                 // Defaults at the given rate and block size.
                 auto processor = preparedProcessor(defaults, sampleRate, hostBlock);
                 // A -18 dBFS, 1 kHz tone at sampleRate, continuing from sample from.
                 const auto tone = [&](double seconds, long from)
                 {
                     std::vector<std::vector<double>> out(
                         2, std::vector<double>(static_cast<size_t>(seconds * sampleRate)));
                     for (size_t i = 0; i < out[0].size(); ++i)
                         out[0][i] = out[1][i] =
                             peakAmplitude(-18.0) *
                             std::sin(2.0 * pi * 1000.0 * static_cast<double>(from + static_cast<long>(i)) /
                                      sampleRate);
                     return out;
                 };
                 // About a second rounded down to whole blocks: 44100/8192 gives 5 blocks, 40960
                 // samples; 192000/16 is exactly 12000 blocks.
                 const int lead = (static_cast<int>(sampleRate) / hostBlock) * hostBlock;
                 run(*processor, tone(lead / sampleRate, 0), hostBlock);
                 setPlain(*processor, id, to);
                 // 1.5 s after the switch.
                 const auto out = run(*processor, tone(1.5, lead), hostBlock)[0];
                 // Windows of sampleRate/1000 samples: 44 at 44.1 kHz, 192 at 192 kHz, 32 at 32
                 // kHz. The counts read as ms.
                 return silentAndFullWindows(out, static_cast<size_t>(sampleRate / 1000.0));
             };
             // Three rates at three block sizes.
             for (const double sampleRate : {44100.0, 192000.0, 32000.0})
                 for (const int hostBlock : {16, 1024, 8192})
                 {
                     const auto name =
                         std::to_string(static_cast<int>(sampleRate)) + " Hz, block " + std::to_string(hostBlock);
                     const auto oversampling = cutAndFade("OverSampling", 1.0f, sampleRate, hostBlock);
                     const auto preamp = cutAndFade("Preamp Select", 1.0f, sampleRate, hostBlock);
                     report((name + ": OVERSAMPLING silent, ms").c_str(), oversampling.first);
                     report((name + ": OVERSAMPLING back to full level, ms").c_str(), oversampling.second);
                     report((name + ": preamp model silent, ms").c_str(), preamp.first);
                     // At 32 kHz only 8192 samples is checked: OVERSAMPLING's fade lasts over 900
                     // ms and the preamp's silence over 230 ms.
                     if (sampleRate < 44100.0)
                     {
                         if (hostBlock == 8192)
                         {
                             EXPECT_GT(oversampling.second, 900.0) << name;
                             EXPECT_GT(preamp.first, 230.0) << name;
                         }
                         continue;
                     }
                     // From 44.1 kHz up: OVERSAMPLING silent 20 to 190 ms and back in 270 to 750
                     // ms. The preamp model is silent from 20 ms up to 95 ms, or 190 ms at 8192
                     // samples.
                     EXPECT_GE(oversampling.first, 20.0) << name;
                     EXPECT_LE(oversampling.first, 190.0) << name;
                     EXPECT_GE(oversampling.second, 270.0) << name;
                     EXPECT_LE(oversampling.second, 750.0) << name;
                     EXPECT_GE(preamp.first, 20.0) << name;
                     EXPECT_LE(preamp.first, hostBlock == 8192 ? 190.0 : 95.0) << name;
                 }
         }});

    table.push_back(
        {Section::master,
         "OVERSAMPLING IN weakens the folded-back tones by an amount that depends on the tone, level and DRIVE: "
         "by tens of decibels on a driven 10 kHz tone, hardly at all on a 15 kHz tone at -18 dBFS and the default "
         "DRIVE",
         []
         {
             // The power of the components that harmonics above half the rate fold back onto, with OVERSAMPLING
             // BYPASS over IN, for a tone of `hz` at 48 kHz.
             const auto weakerDb = [](double hz, double dbfs, float drive)
             {
                 // Summed powers, [0] with BYPASS and [1] with IN.
                 double power[2]{};
                 for (int in = 0; in < 2; ++in)
                 {
                     auto processor = preparedProcessor({{"OverSampling", static_cast<float>(in)}, {"Preamp", drive}});
                     const auto out = run(*processor, sine(dbfs, hz, 1.5), block)[0];
                     // Harmonics 2 to 40.
                     for (int k = 2; k <= 40; ++k)
                     {
                         // The harmonic's frequency folded into 0 to 24 kHz. For 10 kHz, k = 3
                         // gives 30 kHz, folded to 18; k = 5 gives 50 mod 48 = 2 kHz.
                         double folded = std::fmod(k * hz, rate);
                         folded = folded > rate / 2.0 ? rate - folded : folded;
                         // Only harmonics above half the rate are counted. Those that land on a
                         // multiple of the tone are skipped, and so are those at 20 Hz or below,
                         // such as k = 24 for 10 kHz, which lands on 0.
                         if (k * hz > rate / 2.0 && std::fmod(folded, hz) != 0.0 && folded > 20.0)
                             power[in] += std::pow(amplitudeAt(out, folded), 2.0);
                     }
                 }
                 // Bypass over IN in dB: positive when IN weakens the folded tones.
                 return 10.0 * std::log10(power[0] / power[1]);
             };
             const double most = weakerDb(10000.0, -18.0, 40.0f);
             const double quietHigh = weakerDb(15000.0, -18.0, 10.0f);
             const double hotHigh = weakerDb(15000.0, -6.0, 80.0f);
             report("10 kHz, -18 dBFS, DRIVE +40: weaker by, dB", most);
             report("15 kHz, -18 dBFS, default DRIVE: weaker by, dB", quietHigh);
             report("15 kHz, -6 dBFS, DRIVE +80: weaker by, dB", hotHigh);
             // A driven 10 kHz tone: 58 ± 5 dB. 15 kHz at -18 dBFS and the default DRIVE: under 3
             // dB. 15 kHz at -6 dBFS and DRIVE +80: over 3 dB.
             EXPECT_NEAR(most, 58.0, 5.0);
             EXPECT_LT(quietHigh, 3.0);
             EXPECT_GT(hotHigh, 3.0);
         }});

    table.push_back(
        {Section::switches,
         "Loading a factory preset or redoing a change that switches OVERSAMPLING, the preamp model or LINE / MIC "
         "cuts and fades back in as the switch itself does",
         []
         {
             // The factory presets must be installed before they can be loaded; ASSERT ends the
             // row if they are not.
             ASSERT_TRUE(corvane::installFactoryPresets());
             // The factory preset folder under the user's documents directory.
             const auto folder = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                                     .getChildFile("Kelmora/Corvane/Preset/FactoryPreset_v1_0");
             // measureSwitch at 512 samples with loading the named preset as the change.
             const auto load = [&](const char* name)
             {
                 return measureSwitch(
                     defaults,
                     [&](Kavo_Plugin_Template& p)
                     {
                         corvane::Preset_Info info;
                         // The EXPECT inside the change checks the load succeeded.
                         EXPECT_TRUE(corvane::loadPresetFile(
                             p, folder.getChildFile(juce::String(name) + ".Corvane_Preset"), false, info));
                     },
                     512);
             };
             // OVERSAMPLING IN with the preamp model MOD; LINE / MIC alone.
             const auto both = load("Drum1 Kick EDM");
             const auto lineMic = load("Per Vintage");
             report("Drum1 Kick EDM, block 512: silent, ms", both.silentMs);
             report("Per Vintage, block 512: silent, ms", lineMic.silentMs);
             report("Per Vintage, block 512: back to full level, ms", lineMic.fullLevelMs);
             // The first preset is silent for 80 ± 6 ms. The second is silent at least 20 ms and
             // back within 110 ms.
             EXPECT_NEAR(both.silentMs, 80.0, 6.0);
             EXPECT_GE(lineMic.silentMs, 20.0);
             EXPECT_LE(lineMic.fullLevelMs, 110.0);

             // A redo test at 512-sample blocks, on its own processor.
             auto processor = preparedProcessor(defaults, rate, 512);
             // The OverSampling change is recorded as its own transaction, as the undo row does.
             processor->undoManager.beginNewTransaction();
             processor->valueTreeState.state.getChildWithProperty("id", "OverSampling")
                 .setProperty("value", 1.0, &processor->undoManager);
             processor->undoManager.beginNewTransaction();
             // A second of tone, so the recorded switch's cut and fade play out.
             run(*processor, sine(-18.0, 1000.0, 1.0), 512);
             // Undo, then another second to settle.
             ASSERT_TRUE(processor->undoManager.undo());
             run(*processor, sine(-18.0, 1000.0, 1.0), 512);
             // Redo reapplies OVERSAMPLING IN between blocks.
             ASSERT_TRUE(processor->undoManager.redo());
             const auto out = run(*processor, sine(-18.0, 1000.0, 0.5), 512)[0];
             // The first sample above 1e-6, -120 dB, sample by sample rather than windowed. It
             // stays 0 if the first sample is already above it or if none is.
             size_t silentUntil = 0;
             for (size_t i = 0; i < out.size(); ++i)
                 if (std::abs(out[i]) > 1e-6)
                 {
                     silentUntil = i;
                     break;
                 }
             report("redone OVERSAMPLING, block 512: silent, ms", 1000.0 * static_cast<double>(silentUntil) / rate);
             // 60 ± 10 ms, the direct switch's figure at 512 samples.
             EXPECT_NEAR(1000.0 * static_cast<double>(silentUntil) / rate, 60.0, 10.0);
         }});

    table.push_back(
        {Section::preamp,
         "Hotter tones come out up to about 2 dB quieter with MIC than with LINE, the most at the lowest frequencies",
         []
         {
             // Starts at 0 and keeps the most negative MIC-minus-LINE difference.
             double most = 0.0;
             // Three models, five frequencies and three hot levels: 45 pairs.
             for (const float model : {0.0f, 1.0f, 2.0f})
                 for (const double hz : {20.0, 30.0, 100.0, 1000.0, 10000.0})
                     for (const double dbfs : {-12.0, -6.0, 0.0})
                     {
                         const auto line = measureTone({{"Preamp Select", model}, {"LINE MIC", 0.0f}}, dbfs, hz);
                         const auto mic = measureTone({{"Preamp Select", model}, {"LINE MIC", 1.0f}}, dbfs, hz);
                         most = std::min(most, mic.gainDb - line.gainDb);
                     }
             report("MIC against LINE, hottest tones, the most quieter, dB", most);
             // The most quieter must fall between 1.6 and 2.3 dB.
             EXPECT_GT(most, -2.3);
             EXPECT_LT(most, -1.6);
         }});

    table.push_back(
        {Section::preamp,
         "The preamp models agree within 0.3 dB with LINE at the default DRIVE up to -18 dBFS, and part by up to about "
         "3 dB otherwise, 5 dB above -18 dBFS",
         []
         {
             // The widest range across the three models over four frequencies.
             const auto spread = [](float lineMic, float drive, double dbfs)
             {
                 double widest = 0.0;
                 for (const double hz : {30.0, 100.0, 1000.0, 10000.0})
                 {
                     double low = 1000.0, high = -1000.0;
                     for (const float model : {0.0f, 1.0f, 2.0f})
                     {
                         const double gain =
                             measureTone({{"Preamp Select", model}, {"LINE MIC", lineMic}, {"Preamp", drive}}, dbfs, hz)
                                 .gainDb;
                         low = std::min(low, gain);
                         high = std::max(high, gain);
                     }
                     widest = std::max(widest, high - low);
                 }
                 return widest;
             };
             // LINE at the default DRIVE, at -40 and -18 dBFS.
             const double clean = std::max(spread(0.0f, 10.0f, -40.0), spread(0.0f, 10.0f, -18.0));
             double driven = 0.0, hot = 0.0;
             for (const float lineMic : {0.0f, 1.0f})
                 for (const float drive : {-20.0f, 10.0f, 55.0f, 80.0f})
                 {
                     // Any input and DRIVE at -60 and -18 dBFS, and separately at -6 and 0 dBFS.
                     driven = std::max({driven, spread(lineMic, drive, -60.0), spread(lineMic, drive, -18.0)});
                     hot = std::max({hot, spread(lineMic, drive, -6.0), spread(lineMic, drive, 0.0)});
                 }
             report("LINE, default DRIVE, up to -18 dBFS: the models part by, dB", clean);
             report("any input and DRIVE, -60 and -18 dBFS: the models part by, dB", driven);
             report("any input and DRIVE, -6 and 0 dBFS: the models part by, dB", hot);
             // Under 0.35, 3.3 and 5.8 dB.
             EXPECT_LT(clean, 0.35);
             EXPECT_LT(driven, 3.3);
             EXPECT_LT(hot, 5.8);
         }});

    table.push_back({Section::recovery,
                     "Model 25's attack takes several milliseconds on deep and light reduction; with SLAM model 32's "
                     "overshoot at RATIO 1.5:1 stays within several decibels and its 100ms recovery is quicker",
                     []
                     {
                         // 90 % of the held reduction after a step from -40 dBFS, deep (THRESHOLD -20, 6:1) and light
                         // (0, 3:1).
                         for (const auto& [threshold, ratio, dbfs, low, high] :
                              {std::tuple{-20.0f, 4.0f, 0.0, 3.0, 15.0}, std::tuple{0.0f, 2.0f, -12.0, 3.0, 15.0}})
                         {
                             // Model 25, deep at THRESHOLD -20 and 6:1 stepping to 0 dBFS, light
                             // at THRESHOLD 0 and 3:1 stepping to -12.
                             auto processor = preparedProcessor({{"Threshold", threshold}, {"Ratio", ratio}});
                             const auto out = run(*processor, levelStep(-40.0, dbfs, 1.0), block);
                             // 90 % of the reduction, timed from the step.
                             const double settled = settlingMs(*processor, out[0], 0.9);
                             const auto name = "model 25, THRESHOLD " + std::to_string(static_cast<int>(threshold));
                             report((name + ": 90 % of the reduction after, ms").c_str(), settled);
                             // 3 to 15 ms in both cases.
                             EXPECT_GE(settled, low) << name;
                             EXPECT_LE(settled, high) << name;
                         }
                         // Model 32 with SLAM at 1.5:1 and Recovery 1.
                         auto slammed = preparedProcessor({{"Comp Select", 1.0f},
                                                           {"Nuance Slam", 1.0f},
                                                           {"Threshold", -20.0f},
                                                           {"Ratio", 0.0f},
                                                           {"Recovery", 1.0f}});
                         // -40 dBFS for a second, then two seconds at -6.
                         const auto out = run(*slammed, levelStep(-40.0, -6.0, 2.0), block);
                         const auto step =
                             static_cast<size_t>(rate) + static_cast<size_t>(slammed->getLatencySamples());
                         // The held level is the last cycle.
                         const double last = cycleDbfs(out[0], out[0].size() - static_cast<size_t>(rate / 1000.0));
                         // The deepest dip below it from 2 to 20 ms after the step.
                         double overshoot = 0.0;
                         for (double ms = 2.0; ms <= 20.0; ms += 0.5)
                             overshoot = std::max(
                                 overshoot, last - cycleDbfs(out[0], step + static_cast<size_t>(ms * rate / 1000.0)));
                         report("model 32, SLAM, RATIO 1.5:1: overshoot, dB", overshoot);
                         // 4 to 5.7 dB.
                         EXPECT_GT(overshoot, 4.0);
                         EXPECT_LT(overshoot, 5.7);
                         // Model 32 at Recovery 0, the 100ms setting, 6:1, with or without SLAM.
                         const auto recovery = [](float slam)
                         {
                             auto processor = preparedProcessor({{"Comp Select", 1.0f},
                                                                 {"Nuance Slam", slam},
                                                                 {"Recovery", 0.0f},
                                                                 {"Threshold", -20.0f},
                                                                 {"Ratio", 4.0f}});
                             const auto released = run(*processor, levelStep(-6.0, -40.0, 3.0), block);
                             return settlingMs(*processor, released[0], 0.63);
                         };
                         // SLAM's release time over the time without it.
                         const double share = recovery(1.0f) / recovery(0.0f);
                         report("model 32, RECOVERY 100ms: SLAM's recovery time against none", share);
                         // 0.6 to 0.8.
                         EXPECT_GT(share, 0.6);
                         EXPECT_LT(share, 0.8);
                     }});

    table.push_back(
        {Section::switches,
         "With POWER off a change of OVERSAMPLING, COMP ROUTING, the preamp model or LINE / MIC still cuts the output "
         "briefly",
         []
         {
             for (const auto& [id, to] : {std::pair{"OverSampling", 1.0f}, std::pair{"Routing", 0.0f},
                                          std::pair{"Preamp Select", 1.0f}, std::pair{"LINE MIC", 1.0f}})
             {
                 // POWER off, then the switch.
                 const auto r = measureSwitch({{"Power", 0.0f}}, [&](Kavo_Plugin_Template& p) { setPlain(p, id, to); });
                 const auto name = std::string("POWER off, ") + id;
                 report((name + ": first ms after, dB").c_str(), r.firstAfterDb);
                 report((name + ": back to full level, ms").c_str(), r.fullLevelMs);
                 // Still at least 20 dB down in the first millisecond, and back within a second.
                 EXPECT_LT(r.firstAfterDb, -20.0) << name;
                 EXPECT_LE(r.fullLevelMs, 1000.0) << name;
             }
         }});

    table.push_back(
        {Section::switches,
         "EQ IN and the compressor model switch without a cut: a change of the compressor model moves the level from "
         "where the old model had it to where the new one settles, without a jump or a dip on the way, down within a "
         "few tens of milliseconds and up as the new model recovers; the equaliser's knobs glide",
         []
         {
             // Both directions of the compressor model switch at three block sizes.
             for (const auto& [from, to] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}})
                 for (const int hostBlock : {64, 512, 4096})
                 {
                     // THRESHOLD -20, where the two models settle apart.
                     const auto r = measureSwitch(
                         {{"Comp Select", from}, {"Threshold", -20.0f}},
                         [&](Kavo_Plugin_Template& p) { setPlain(p, "Comp Select", to); }, hostBlock);
                     const auto name = "compressor model " + std::to_string(static_cast<int>(from)) + " to " +
                                       std::to_string(static_cast<int>(to)) + ", block " + std::to_string(hostBlock);
                     report((name + ": last ms before against the new level, dB").c_str(), r.levelBeforeDb);
                     report((name + ": first ms after, dB").c_str(), r.firstAfterDb);
                     report((name + ": loudest ms after, dB").c_str(), r.highestAfterDb);
                     report((name + ": quietest ms after, dB").c_str(), r.lowestAfterDb);
                     report((name + ": back within 1 dB, ms").c_str(), r.fullLevelMs);
                     // The two models settle a decibel or two apart here; the level goes from one to the other.
                     EXPECT_GE(std::abs(r.levelBeforeDb), 1.0) << name;
                     // No silent stretch: the first millisecond is already within 100 dB of the
                     // steady level.
                     EXPECT_EQ(r.silentMs, 0.0) << name;
                     // No jump: the first millisecond after is within 1 dB of the last before.
                     EXPECT_NEAR(r.firstAfterDb, r.levelBeforeDb, 1.0) << name;
                     // No window may rise more than 1 dB above the higher of the old and new
                     // levels, or fall more than 1 dB below the lower.
                     EXPECT_LE(r.highestAfterDb, std::max(r.levelBeforeDb, 0.0) + 1.0) << name;
                     EXPECT_GE(r.lowestAfterDb, std::min(r.levelBeforeDb, 0.0) - 1.0) << name;
                     // Back within 1 dB of the new level by 1.1 s.
                     EXPECT_LE(r.fullLevelMs, 1100.0) << name;
                 }
             // A loud 1 kHz tone, a second in, where 25 settles about 4 dB below 32: from the change until the level
             // stays within 1 dB of where the new model settles by itself.
             const auto moveMs = [](float from, float recovery)
             {
                 // THRESHOLD -20 at 6:1 with the given recovery setting.
                 const Settings settings{{"Threshold", -20.0f}, {"Ratio", 4.0f}, {"Recovery", recovery}};
                 // A processor with the settings and a given compressor model.
                 auto withModel = [&](float model)
                 {
                     auto s = settings;
                     s.push_back({"Comp Select", model});
                     return preparedProcessor(s, rate, block);
                 };
                 // Four seconds of 0 dBFS through the new model alone: where it settles by itself.
                 const auto settled = run(*withModel(1.0f - from), sine(0.0, 1000.0, 4.0), block)[0];
                 // Its last cycle is the target level.
                 const double target = cycleDbfs(settled, settled.size() - 48);
                 auto processor = withModel(from);
                 // One second of the old model before the switch.
                 const auto before = run(*processor, sine(0.0, 1000.0, 1.0), block);
                 setPlain(*processor, "Comp Select", 1.0f - from);
                 const auto after =
                     run(*processor, sine(0.0, 1000.0, 4.0, static_cast<long>(before[0].size())), block)[0];
                 // The end of the last 48-sample window more than 1 dB from the target, in ms,
                 // since 48 samples is one ms.
                 double ms = 0.0;
                 for (size_t start = 0; start + 48 <= after.size(); start += 48)
                     if (std::abs(cycleDbfs(after, start) - target) > 1.0)
                         ms = static_cast<double>(start + 48) / 48.0;
                 return ms;
             };
             // up[0] for 100ms, up[1] for 1500ms.
             double up[2]{};
             // Recovery 0 and 3, labelled 100ms and 1500ms.
             for (const auto& [recovery, label] : {std::pair{0.0f, "100ms"}, std::pair{3.0f, "1500ms"}})
             {
                 // From 32 (1) to 25 (0): the level goes down.
                 const double down = moveMs(1.0f, recovery);
                 const size_t slot = recovery == 0.0f ? 0 : 1;
                 up[slot] = moveMs(0.0f, recovery);
                 report((std::string("RECOVERY ") + label + ", 0 dBFS: 32 to 25 (down) within 1 dB after, ms").c_str(),
                        down);
                 report((std::string("RECOVERY ") + label + ", 0 dBFS: 25 to 32 (up) within 1 dB after, ms").c_str(),
                        up[slot]);
                 // Down within 60 ms at both settings.
                 EXPECT_LE(down, 60.0) << label;
             }
             // Up within 400 ms at 100ms, and at least three times as long at 1500ms.
             EXPECT_LE(up[0], 400.0);
             EXPECT_GE(up[1], 3.0 * up[0]);
             // A lifted mid band heard through a 1 kHz tone: EQ IN drops it at once and brings it back within a few
             // tens of milliseconds; the gain knob glides instead.
             const auto switched = [](const Settings& settings, const char* id, float to, const std::string& name)
             {
                 // At 64-sample blocks, the switch made between blocks.
                 const auto r = measureSwitch(
                     settings, [&](Kavo_Plugin_Template& p) { setPlain(p, id, to); }, 64);
                 report((name + ": level before, dB").c_str(), r.levelBeforeDb);
                 report((name + ": first ms after, dB").c_str(), r.firstAfterDb);
                 report((name + ": back within 1 dB, ms").c_str(), r.fullLevelMs);
                 return r;
             };
             // MID +12 on a 1 kHz tone.
             const Settings lifted{{"Mid Gain", 12.0f}};
             const auto off = switched(lifted, "EQ Enable", 0.0f, "EQ IN off");
             // More than 4 dB of lift was in the tone before EQ IN went off.
             EXPECT_GT(off.levelBeforeDb, 4.0);
             // Back within 1 dB after at most 2 ms.
             EXPECT_LE(off.fullLevelMs, 2.0);
             auto unlifted = lifted;
             unlifted.push_back({"EQ Enable", 0.0f});
             // EQ IN turned back on from a setting with the lift already present.
             const auto on = switched(unlifted, "EQ Enable", 1.0f, "EQ IN on");
             // No silence, and within 1 dB after at most 40 ms.
             EXPECT_EQ(on.silentMs, 0.0);
             EXPECT_LE(on.fullLevelMs, 40.0);
             const auto knob = switched(lifted, "Mid Gain", 0.0f, "MID gain +12 to 0");
             // The first millisecond after the knob move still keeps more than half the lift: it
             // glides.
             EXPECT_GT(knob.firstAfterDb, 0.5 * off.levelBeforeDb);
             // And it takes at least 5 ms to settle.
             EXPECT_GE(knob.fullLevelMs, 5.0);
         }});

    table.push_back(
        {Section::switches,
         "On bass tones too a change of the compressor model moves the level from where the old model had it to where "
         "the new one settles, without a jump or a dip on the way",
         []
         {
             // A tone at `hz` and `dbfs` through THRESHOLD `threshold`, 6:1, AUTO, with the compressor model changed
             // after `leadBlocks` blocks of 512 samples, followed in one-period windows. Where in the tone the change
             // falls, and whether the old model had settled, moves what the new one meets.
             double widestMove = 0.0;
             // Two directions, three bass frequencies, SLAM off and on, three level and threshold
             // pairs: 36 settings, each at two leads.
             for (const float from : {0.0f, 1.0f})
                 for (const double hz : {40.0, 60.0, 100.0})
                     for (const bool slam : {false, true})
                         for (const auto& [dbfs, threshold] :
                              {std::pair{-18.0, -10.0f}, std::pair{-18.0, -20.0f}, std::pair{0.0, -10.0f}})
                         {
                             // 6:1 with AUTO.
                             const Settings settings{{"Threshold", threshold},
                                                     {"Ratio", 4.0f},
                                                     {"Recovery", 4.0f},
                                                     {"Nuance Slam", slam ? 1.0f : 0.0f}};
                             // One period in samples: 1200 at 40 Hz, 800 at 60 Hz, 480 at 100 Hz.
                             const auto period = static_cast<size_t>(rate / hz);
                             // windowPeakDb over one period starting at begin.
                             const auto peakDb = [&](const std::vector<double>& x, size_t begin)
                             { return windowPeakDb(x, begin, period); };
                             // The level a model settles at by itself after two seconds, read over
                             // the last period.
                             const auto settledDb = [&](float model)
                             {
                                 auto withModel = settings;
                                 withModel.push_back({"Comp Select", model});
                                 auto processor = preparedProcessor(withModel, rate, block);
                                 const auto out = run(*processor, sine(dbfs, hz, 2.0), block)[0];
                                 return peakDb(out, out.size() - period);
                             };
                             // The old model's settled level and the new one's.
                             const double oldLevel = settledDb(from), newLevel = settledDb(1.0f - from);
                             // The largest gap between the models over all settings.
                             widestMove = std::max(widestMove, std::abs(newLevel - oldLevel));
                             // 7 or 19 blocks of 512: 3584 or 9728 samples, about 75 or 203 ms.
                             for (const int leadBlocks : {7, 19})
                             {
                                 auto withModel = settings;
                                 withModel.push_back({"Comp Select", from});
                                 auto processor = preparedProcessor(withModel, rate, block);
                                 // The lead is leadBlocks·512 samples of tone, played in blocks of
                                 // block.
                                 const auto before = run(*processor, sine(dbfs, hz, leadBlocks * 512.0 / rate), block);
                                 // The level over the lead's last period, where the old model
                                 // actually left the tone.
                                 const double leaving = peakDb(before[0], before[0].size() - period);
                                 setPlain(*processor, "Comp Select", 1.0f - from);
                                 const auto after = run(
                                     *processor, sine(dbfs, hz, 2.0, static_cast<long>(before[0].size())), block)[0];
                                 // Start outside any level, so the first window sets both.
                                 double highest = -200.0, lowest = 200.0, settledMs = 0.0;
                                 // One-period windows stepped by 48 samples, so they overlap for
                                 // these periods.
                                 for (size_t begin = 0; begin + period <= after.size(); begin += 48)
                                 {
                                     const double db = peakDb(after, begin);
                                     highest = std::max(highest, db);
                                     lowest = std::min(lowest, db);
                                     // The end of the last window more than 1 dB off the new
                                     // level, in ms.
                                     if (std::abs(db - newLevel) > 1.0)
                                         settledMs = static_cast<double>(begin + period) / 48.0;
                                 }
                                 // The highest and lowest of the old settled level, the level
                                 // leaving, and the new level.
                                 const double top = std::max({oldLevel, leaving, newLevel});
                                 const double bottom = std::min({oldLevel, leaving, newLevel});
                                 const auto name = std::string(from == 0.0f ? "25 to 32, " : "32 to 25, ") +
                                                   std::to_string(static_cast<int>(hz)) + " Hz at " +
                                                   std::to_string(static_cast<int>(dbfs)) + " dBFS, THRESHOLD " +
                                                   std::to_string(static_cast<int>(threshold)) + ", SLAM " +
                                                   (slam ? "on" : "off") + ", lead " + std::to_string(leadBlocks) +
                                                   " blocks";
                                 report((name + ": old and new levels apart, dB").c_str(), newLevel - oldLevel);
                                 report((name + ": above both, dB").c_str(), highest - top);
                                 report((name + ": below both, dB").c_str(), bottom - lowest);
                                 report((name + ": within 1 dB of the new level after, ms").c_str(), settledMs);
                                 // No more than 2 dB above all three or 3 dB below, and within 1
                                 // dB of the new level by 1.2 s.
                                 EXPECT_LE(highest - top, 2.0) << name;
                                 EXPECT_LE(bottom - lowest, 3.0) << name;
                                 EXPECT_LE(settledMs, 1200.0) << name;
                             }
                         }
             // The models are apart enough here for the move to be heard.
             EXPECT_GE(widestMove, 4.0);
         }});

    table.push_back(
        {Section::flavors,
         "At 32 kHz the flavors shape the top end much less than at 44.1 kHz and above, and M-AIR does not lift it",
         []
         {
             // The tilt from 1 to 10 kHz against None's, for each flavor and equaliser model.
             const std::vector<std::pair<float, float>> models{{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 2.0f}, {0.0f, 0.0f}};
             // Four equaliser pairs, five flavors.
             for (const auto& [eqIn, model] : models)
                 for (const float flavor : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
                 {
                     // The tilt from 1 to 10 kHz against None's at a rate.
                     const auto tilt = [&](double sampleRate)
                     {
                         const auto gain = [&](float f, double hz) {
                             return gainAtRate({{"EQ Enable", eqIn}, {"EQ Select", model}, {"Analog Flavor", f}}, hz,
                                               sampleRate);
                         };
                         // A flavor at -1.0 dB at 10 kHz and -0.2 at 1 kHz, with None flat, tilts
                         // -0.8 dB.
                         return (gain(flavor, 10000.0) - gain(flavor, 1000.0)) -
                                (gain(0.0f, 10000.0) - gain(0.0f, 1000.0));
                     };
                     // 32 kHz against 48 kHz.
                     const double low = tilt(32000.0), usual = tilt(48000.0);
                     const auto name = "EQ IN " + std::to_string(static_cast<int>(eqIn)) + ", model " +
                                       std::to_string(static_cast<int>(model)) + ", flavor " +
                                       std::to_string(static_cast<int>(flavor));
                     report((name + ": 1 to 10 kHz tilt against None at 32 kHz, dB").c_str(), low);
                     report((name + ": the same at 48 kHz, dB").c_str(), usual);
                     // At 32 kHz the tilt stays under 0.9 dB, and M-AIR's under 0.1 dB.
                     EXPECT_LT(std::abs(low), 0.9) << name;
                     if (flavor == 1.0f)
                     {
                         EXPECT_LE(low, 0.1) << name;
                     }
                 }
         }});

    table.push_back(
        {Section::compressor,
         "SLAM adds up to about 7.5 dB around 200 to 500 Hz at RATIO 1.5:1 and still up to a few decibels at 6:1; on "
         "bass tones up to about 100 Hz it compresses less instead",
         []
         {
             // Two models, three mid-bass frequencies and two levels.
             for (const float model : {0.0f, 1.0f})
                 for (const double hz : {200.0, 300.0, 500.0})
                     for (const double dbfs : {-6.0, 0.0})
                     {
                         // SLAM's extra reduction at a given ratio.
                         const auto extra = [&](float ratio)
                         {
                             const Settings settings{{"Comp Select", model}, {"Threshold", -20.0f}, {"Ratio", ratio}};
                             Settings slammed = settings;
                             slammed.push_back({"Nuance Slam", 1.0f});
                             return measureTone(settings, dbfs, hz).gainDb - measureTone(slammed, dbfs, hz).gainDb;
                         };
                         // 1.5:1 and 6:1.
                         const double gentle = extra(0.0f), firm = extra(4.0f);
                         const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                           std::to_string(static_cast<int>(hz)) + " Hz, " +
                                           std::to_string(static_cast<int>(dbfs)) + " dBFS";
                         report((name + ", 1.5:1: SLAM's extra, dB").c_str(), gentle);
                         report((name + ", 6:1: SLAM's extra, dB").c_str(), firm);
                         // At most 8 dB at 1.5:1, more than at 6:1. At 6:1 between -1 and 4 dB.
                         EXPECT_LE(gentle, 8.0) << name;
                         EXPECT_GT(gentle, firm) << name;
                         EXPECT_LE(firm, 4.0) << name;
                         EXPECT_GT(firm, -1.0) << name;
                     }
             for (const double hz : {60.0, 100.0})
                 for (const float model : {0.0f, 1.0f})
                 {
                     // THRESHOLD -10 at 3:1 on a -18 dBFS tone at 60 and 100 Hz.
                     const Settings settings{{"Comp Select", model}, {"Threshold", -10.0f}, {"Ratio", 2.0f}};
                     Settings slammed = settings;
                     slammed.push_back({"Nuance Slam", 1.0f});
                     const double extra =
                         measureTone(settings, -18.0, hz).gainDb - measureTone(slammed, -18.0, hz).gainDb;
                     const auto name = "model " + std::to_string(static_cast<int>(model)) + ", " +
                                       std::to_string(static_cast<int>(hz)) + " Hz, 3:1: SLAM's extra, dB";
                     report(name.c_str(), extra);
                     // SLAM must compress less, so the extra is negative.
                     EXPECT_LT(extra, 0.0) << name;
                 }
         }});

    return table;
}
} // namespace

// A value-parameterised fixture with no state of its own; each Section is one test.
class GuideClaims : public ::testing::TestWithParam<Section>
{
};

TEST_P(GuideClaims, every_statement_about_the_sound_holds_when_measured)
{
    // The table is built anew for each section. Only rows whose section matches are run, in table
    // order.
    for (const auto& claim : claims())
    {
        if (claim.section != GetParam())
            continue;
        // Attaches the statement to every failure the row reports.
        SCOPED_TRACE(claim.statement);
        // Prints the statement above the row's report lines.
        std::printf("  %s\n", claim.statement);
        // A row's failing EXPECTs do not stop later rows of the same section from running.
        claim.measure();
    }
}

std::string sectionName(const ::testing::TestParamInfo<Section>& info)
{
    // Indexed by the Section's integer value, so this order must follow the enum's.
    constexpr const char* names[] = {"preamp",    "compressor", "threshold", "recovery",
                                     "equaliser", "flavors",    "master",    "switches"};
    return names[static_cast<int>(info.param)];
}

// One test per section, named by sectionName, such as
// Sections/GuideClaims.every_statement_about_the_sound_holds_when_measured/preamp.
INSTANTIATE_TEST_SUITE_P(Sections, GuideClaims,
                         ::testing::Values(Section::preamp, Section::compressor, Section::threshold, Section::recovery,
                                           Section::equaliser, Section::flavors, Section::master, Section::switches),
                         sectionName);
