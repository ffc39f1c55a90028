// The stateful nonlinearities a Saturation_Unit runs for its negative model numbers (-1 runs Sat_Model_1, ... -14
// runs Sat_Model_14), and the numeric building blocks they share.
//
// Every sub-model processes in place, in double precision, without allocating. Mono processing ignores the stereo
// bias factors. Noise words come from the C library's rand(), drawn in prepare() (processing stopped, never on the
// audio thread: rand() takes the C library's lock); setRate() only redesigns and clears, and may run on the audio
// thread.
#pragma once

#include <array>
#include <cstdint>

namespace saturation
{
// Sine approximations (Abramowitz and Stegun 4.3.96 and 4.3.97), coefficients in single precision.
double sinePoly5(double u) noexcept;
double sinePoly11(double u) noexcept;

// The library's sine and arctangent to within a few units in the last place, without its call, its rounding-mode
// guard and its branches: the preamp's curves call them for every sample of both channels. accurateSine() reflects
// into [0, pi/2] and takes the odd Taylor series to the 21st power; accurateArcTangent() reduces to [0, 1], then
// around the nearest eighth (whose arctangents the library works out once, at load), and takes the series to the
// 13th power. Arguments outside the range they are built for (a sine beyond pi, NaN, infinities) go to the library.
// The sine's series, 1 / n! for the odd n from 3 to 21, alternating: the two- and four-lane versions run it as a loop
// over these, innermost first, which is the scalar version's order of operations.
inline constexpr double sineSeries[]{-1.6666666666666666e-1,  8.3333333333333332e-3,  -1.9841269841269841e-4,
                                     2.7557319223985893e-6,   -2.5052108385441720e-8, 1.6059043836821613e-10,
                                     -7.6471637318198164e-13, 2.8114572543455206e-15, -8.2206352466243295e-18,
                                     1.9572941063391263e-20};
// The arctangent's series after its reduction, alternating 1 / n for the odd n from 3 to 13, shared the same way.
inline constexpr double arcTangentSeries[]{-1.0 / 3.0, 1.0 / 5.0, -1.0 / 7.0, 1.0 / 9.0, -1.0 / 11.0, 1.0 / 13.0};
double accurateSine(double v) noexcept;
// atan(k / 8) for k = 0 ... 8, from the library, once when the library loads: accurateArcTangent()'s anchors.
extern const std::array<double, 9> eighthArcTangents;
double accurateArcTangent(double v) noexcept;
// accurateArcTangent() of two values at once (in the two lanes of one register where the build has them), each
// bit-identical to it.
void accurateArcTangentPair(double& first, double& second) noexcept;

// P(min(|v|, 1.57079633)), negated unless v > 0.
template <typename Poly> double sineClip(double v, Poly poly) noexcept
{
    const double a = v < 0.0 ? -v : v;
    const double s = poly(a < 1.57079633 ? a : 1.57079633);
    return v > 0.0 ? s : -s;
}

void xorshift32(std::uint32_t& word) noexcept;
// 2^32 - rand(), drawn again while below 16386.
std::uint32_t seedNoiseWord() noexcept;
// A sample below the threshold becomes the noise word times the scale.
double substituteNearZero(double x, std::uint32_t word, double threshold, double scale) noexcept;
// 44100 / sampleRate, in the form the voicing was tuned with.
double rateFactor(double sampleRate) noexcept;
} // namespace saturation

struct Sat_Model_1
{
    void setParameter(double p);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double gainState = 1.0;
    double lastCorrectionLeft = 0.0, lastCorrectionRight = 0.0;
    double lastLeft = 0.0, lastRight = 0.0;
    double gainFloor = 0.3, gainCeiling = 2.0;

  private:
    double shape(double x, double g, double& correction) const;
};

struct Sat_Model_2
{
    void setRate(double fs);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double sampleRate = 44100.0;
    bool toggle = true;
    double leftA = 0.0, rightA = 0.0, leftB = 0.0, rightB = 0.0;
    double previousLeft = 0.0, previousRight = 0.0;
    double lastLeft = 0.0, lastRight = 0.0;
    double rate = 1.0;
    bool shortPolynomial = false;

  private:
    double shape(double x, double& stateA, double& stateB, double& previous) const;
};

struct Sat_Model_3
{
    Sat_Model_3();
    void setRate(double fs);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    static constexpr int History_Size = 256; // a power of two above the longest tap (130)

    struct Channel
    {
        double stateA = 0.0, stateB = 0.0;
        std::array<double, History_Size> history{};
        double firstA = 0.0, secondA = 0.0, firstB = 0.0, secondB = 0.0;
    };

    double sampleRate = 44100.0;
    std::array<Channel, 2> channels{};
    int writePosition = 0;
    bool toggle = true;
    double voicing = 0.51;
    double preGain = 0.8128305161640992;
    double postGain = 0.36982817978026616;
    double l = 1.0, T = 0.0, c = 0.0, L = 0.0, M = 0.0, R = 0.0;
    bool shortPolynomial = false;

  private:
    double shape(double x, Channel& channel) const;
};

struct Sat_Model_4
{
    void setRate(double fs);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double sampleRate = 44100.0;
    double previousLeft = 1.0, previousRight = 1.0;
    double lastLeft = 0.0, lastRight = 0.0;
    bool shortPolynomial = false;

  private:
    double shape(double x, double& previous) const;
};

struct Sat_Model_5
{
    void setRate(double fs);
    void setParameter(double p);
    void setBias(double beta);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double sampleRate = 44100.0;
    double parameter = 0.5;
    double lastLeft = 0.0, lastRight = 0.0;
    int powerCount = 1;
    double powerCountDouble = 1.0, inversePower = 1.0, inversePowerPlusOne = 1.0, normaliser = 1.0;
    std::array<double, 6> bias{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

  private:
    double oddPower(double d) const;
};

struct Sat_Model_6
{
    void setRate(double fs);
    void setParameter(double p);
    void setBias(double beta);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double sampleRate = 44100.0;
    double parameter = 0.5;
    double lastLeft = 0.0, lastRight = 0.0;
    double c = 1.0;
    double leftA = 0.0, leftB = 0.0, rightA = 0.0, rightB = 0.0;
    bool toggle = false;
    std::array<double, 6> bias{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
};

struct Sat_Model_7
{
    void setRate(double fs);
    void setParameter(double p);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    struct Channel
    {
        double y = 0.0;
        double upper = 0.766;
        double lower = -0.966;
    };

    double sampleRate = 44100.0;
    double parameter = 0.5;
    double lastLeft = 0.0, lastRight = 0.0;
    std::array<Channel, 2> channels{};
    double k = 0.0, oneMinusK = 1.0;

  private:
    double shape(double x, Channel& channel) const;
};

struct Sat_Model_8
{
    void setRate(double fs);
    void setBias(double beta);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double sampleRate = 44100.0;
    double lastLeft = 0.0, lastRight = 0.0;
    int curveType = 1;
    std::array<double, 6> bias{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

  private:
    double shape(double x, double fin, double fout) const;
};

struct Sat_Model_9
{
    void setRate(double fs);
    void setParameter(double p);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double sampleRate = 44100.0;
    double parameter = 0.5;
    double lastLeft = 0.0, lastRight = 0.0;
    double leftA = 0.0, rightA = 0.0, leftB = 0.0, rightB = 0.0;
    double baseCoefficient = 0.005832;
    double c = 0.0;
    double blendA = 1.0, blendB = 0.0;
    double dividerOffset = 4.0, dividerScale = 0.25;
    bool toggle = false;

  private:
    double shape(double x, double& state) const;
};

struct Sat_Model_10
{
    void setRate(double fs);
    void setParameter(double p);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    struct Channel
    {
        std::array<double, 6> previous{};
        std::array<double, 6> gains{};
        std::uint32_t word = 0;
    };

    double sampleRate = 44100.0;
    double parameter = 0.5;
    double rate = 1.0;
    double lastLeft = 0.0, lastRight = 0.0;
    double threshold = 0.075;
    double downStep = 0.6, upStep = 0.6;
    std::array<Channel, 2> channels{};

  private:
    void recompute();
    double shape(double x, Channel& channel) const;
};

struct Sat_Model_11
{
    // Processing stopped: setRate, then fresh noise words.
    void prepare(double fs);
    void setRate(double fs);
    void setBias(double beta);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    static constexpr int History_Capacity = 2451;

    struct Channel
    {
        std::array<double, History_Capacity> history{};
        double mean = 0.0;
        double previousShape = 0.0;
        double integrator = 0.0;
        double previousSlew = 0.0;
        std::uint32_t word = 0;
    };

    double sampleRate = 44100.0;
    double levelScale = 0.4384938;
    int windowBase = 549;
    int windowLength = 549;
    double D = 0.5;
    double r = 0.02, q = 0.105, P = 0.9999, Q = 0.0001;
    int writePosition = 0;
    std::array<Channel, 2> channels{};
    double factorLeft = 1.0, factorRight = 1.0;

  private:
    double shape(double x, double factor, Channel& channel) const;
    void advance();
};

// Sat_Model_12, Sat_Model_13 and Sat_Model_14 share a shape: near-zero substitution from a noise word per channel,
// stereo factors 1 + beta and 1 - beta, one static curve.
struct Noise_Word_Model
{
    void seedWords();
    void setBias(double beta);

    double sampleRate = 44100.0;
    double lastLeft = 0.0, lastRight = 0.0;
    std::uint32_t wordLeft = 0, wordRight = 0;
    double factorLeft = 1.0, factorRight = 1.0;
};

struct Sat_Model_12 : Noise_Word_Model
{
    // Processing stopped: setRate, then fresh noise words.
    void prepare(double fs);
    void setRate(double fs);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);
};

struct Sat_Model_13 : Noise_Word_Model
{
    // Processing stopped: setRate, then fresh noise words.
    void prepare(double fs);
    void setRate(double fs);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double clipLevel = 0.0;
    bool useLibrarySine = false;
    // With the library's sine: the call itself, or accurateSine() (the exact path stays for the tests that pin it).
    bool exactLibrarySine = true;

  private:
    double shape(double x) const;
};

struct Sat_Model_14 : Noise_Word_Model
{
    // Processing stopped: setRate, then fresh noise words.
    void prepare(double fs);
    void setRate(double fs);
    void processMono(double* channel, int n);
    void processStereo(double* left, double* right, int n);

    double clipLevel = 0.0;
    bool useLibrarySine = false;
    // With the library's sine: the call itself, or accurateSine() (the exact path stays for the tests that pin it).
    bool exactLibrarySine = true;

  private:
    double shape(double x) const;
};
