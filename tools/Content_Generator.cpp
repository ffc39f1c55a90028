// Generates the embedded audio content: the "Analog Flavor" impulse responses and the analogue noise recordings.
//
//     corvane_content_generator <output folder>
//
// Deterministic: the same program writes the same bytes on every run (no clock, no system random source). The
// design method is described in tools/README.md.

#include "Flavor_Design.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// In-place radix-2 FFT; inverse without the 1/N scale.
void fft(std::vector<Complex>& a, bool inverse)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = 2.0 * pi / static_cast<double>(len) * (inverse ? 1.0 : -1.0);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            Complex w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const Complex u = a[i + k];
                const Complex v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

void put16(std::string& out, int v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A canonical RIFF/WAVE file: fmt chunk of 16 bytes, then data.
std::string wavHeader(int format, int rate, int bits, int samples)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples * bits / 8);
    std::string out = "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, format);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * bits / 8));
    put16(out, bits / 8);
    put16(out, bits);
    out += "data";
    put32(out, dataBytes);
    return out;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string nameFor(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// Minimum-phase impulse response of a magnitude curve, by the real cepstrum: the log magnitude on a dense grid is
// transformed to the cepstrum, folded onto positive quefrencies and exponentiated back.
std::vector<double> minimumPhase(int flavor, int model, int rate, size_t fftSize)
{
    std::vector<Complex> spectrum(fftSize);
    for (size_t k = 0; k <= fftSize / 2; ++k)
    {
        const double hz = static_cast<double>(k) * rate / static_cast<double>(fftSize);
        const double logMagnitude = flavor_design::targetDb(flavor, model, hz) * std::log(10.0) / 20.0;
        spectrum[k] = logMagnitude;
        if (k > 0 && k < fftSize / 2)
            spectrum[fftSize - k] = logMagnitude;
    }
    fft(spectrum, true);
    for (auto& c : spectrum)
        c = c.real() / static_cast<double>(fftSize);

    for (size_t n = 1; n < fftSize / 2; ++n)
    {
        spectrum[n] *= 2.0;
        spectrum[fftSize - n] = 0.0;
    }

    fft(spectrum, false);
    for (auto& c : spectrum)
        c = std::exp(c);
    fft(spectrum, true);

    std::vector<double> h(fftSize);
    for (size_t n = 0; n < fftSize; ++n)
        h[n] = spectrum[n].real() / static_cast<double>(fftSize);
    return h;
}

bool writeImpulseResponses(const std::string& folder)
{
    for (const auto& set : flavor_design::Rate_Sets)
    {
        const int peak = flavor_design::rateRow(set.rate).latencySamples;
        const double gain = flavor_design::passbandGain(set.rate);
        // The tail fades out over its last quarter so the truncation leaves no edge.

        for (int model = 0; model < flavor_design::Model_Count; ++model)
        {
            for (int flavor = 1; flavor <= flavor_design::Flavor_Count; ++flavor)
            {
                // A band-limited minimum-phase response reaches its largest sample a few samples after its start;
                // it is placed so that this main peak falls exactly on the latency the processor reports.
                const auto h = minimumPhase(flavor, model, set.rate, 65536);
                const auto hPeak =
                    static_cast<int>(std::max_element(h.begin(), h.begin() + peak,
                                                      [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
                                     h.begin());
                const int start = peak - hPeak;
                const int tail = set.length - start;
                const int fade = tail / 4;

                std::vector<float> ir(static_cast<size_t>(set.length), 0.0f);
                for (int n = 0; n < tail; ++n)
                {
                    const int fromEnd = tail - n;
                    const double window =
                        fromEnd > fade ? 1.0 : 0.5 - 0.5 * std::cos(pi * static_cast<double>(fromEnd) / (fade + 1));
                    ir[static_cast<size_t>(start + n)] = static_cast<float>(h[static_cast<size_t>(n)] * window * gain);
                }

                const auto largest = std::max_element(ir.begin(), ir.end(),
                                                      [](float a, float b) { return std::fabs(a) < std::fabs(b); });
                if (largest - ir.begin() != peak)
                {
                    std::fprintf(stderr, "flavor %d model %d at %d Hz: main peak not at %d\n", flavor, model, set.rate,
                                 peak);
                    return false;
                }

                std::string bytes = wavHeader(3, set.rate, 32, set.length);
                for (const float s : ir)
                {
                    std::uint32_t word;
                    static_assert(sizeof word == sizeof s);
                    std::memcpy(&word, &s, sizeof word);
                    put32(bytes, word);
                }
                if (!writeFile(folder + "/" + nameFor(flavor_design::Impulse_Name_Format, set.rate, model, flavor),
                               bytes))
                    return false;
            }
        }
    }
    return true;
}

// xorshift64*: a fixed, portable sequence.
struct Random
{
    std::uint64_t state;
    double uniform()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint64_t word = state * 2685821657736338717ull;
        return (static_cast<double>(word >> 11) + 0.5) / 9007199254740992.0;
    }
    double gaussian()
    {
        const double u = uniform(), v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * pi * v);
    }
};

// A biquad in direct form I, designed by the bilinear transform.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad lowPass(double hz, double q, double rate)
    {
        const double w = 2.0 * pi * hz / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1.0 + alpha;
        return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }
    static Biquad highPass(double hz, double q, double rate)
    {
        const double w = 2.0 * pi * hz / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        const double a0 = 1.0 + alpha;
        return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }
    static Biquad lowShelf(double hz, double gainDb, double rate)
    {
        const double a = std::pow(10.0, gainDb / 40.0), w = 2.0 * pi * hz / rate, c = std::cos(w);
        const double alpha = std::sin(w) / 2.0 * std::sqrt(2.0), sa = 2.0 * std::sqrt(a) * alpha;
        const double a0 = (a + 1) + (a - 1) * c + sa;
        return {a * ((a + 1) - (a - 1) * c + sa) / a0, 2 * a * ((a - 1) - (a + 1) * c) / a0,
                a * ((a + 1) - (a - 1) * c - sa) / a0, -2 * ((a - 1) + (a + 1) * c) / a0,
                ((a + 1) + (a - 1) * c - sa) / a0};
    }
    double process(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Analogue hiss (white noise shaped like a console's output stage: no rumble, a little low-mid weight, a soft top)
// plus a faint mains hum. The hiss filters run over the loop twice and only the second pass is kept, so the filter
// states at the end equal those the start was made with: the loop point is as seamless as any other sample.
bool writeNoise(const std::string& folder)
{
    for (const int rate : flavor_design::Noise_Rates)
    {
        const int length = flavor_design::noiseLength(rate);
        Random random{0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(rate)};
        std::vector<double> white(static_cast<size_t>(length));
        for (auto& s : white)
            s = random.gaussian();

        auto rumble = Biquad::highPass(25.0, 0.707, rate);
        auto weight = Biquad::lowShelf(250.0, 2.0, rate);
        auto top = Biquad::lowPass(std::min(17000.0, 0.42 * rate), 0.6, rate);
        std::vector<double> hiss(white.size());
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < white.size(); ++i)
                hiss[i] = top.process(weight.process(rumble.process(white[i])));

        double energy = 0.0;
        for (const double s : hiss)
            energy += s * s;
        const double scale = flavor_design::Noise_Hiss_Rms / std::sqrt(energy / static_cast<double>(length));

        std::string bytes = wavHeader(1, rate, 24, length);
        for (int i = 0; i < length; ++i)
        {
            double s = hiss[static_cast<size_t>(i)] * scale;
            for (size_t h = 0; h < flavor_design::Noise_Hum_Amplitudes.size(); ++h)
                s += flavor_design::Noise_Hum_Amplitudes[h] *
                     std::sin(2.0 * pi * flavor_design::Noise_Hum_Hz * static_cast<double>(h + 1) * i / rate +
                              0.7 * static_cast<double>(h));
            const auto word = static_cast<std::int32_t>(std::lround(std::clamp(s, -1.0, 1.0) * 8388607.0));
            for (int b = 0; b < 3; ++b)
                bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(word) >> (8 * b)) & 0xff));
        }
        if (!writeFile(folder + "/" + nameFor(flavor_design::Noise_Name_Format, rate), bytes))
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!writeImpulseResponses(folder) || !writeNoise(folder))
    {
        std::fprintf(stderr, "content generation failed\n");
        return 1;
    }
    return 0;
}
