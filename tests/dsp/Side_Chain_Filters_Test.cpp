#include "dsp/Lane_Width.h"
#include "dsp/Side_Chain_Filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// One section pair designed as the compressor designs its side chain (kind, frequency / rate, Q, gain).
std::array<Biquad_Filter, 2> designedPair(int kind, double normalisedFrequency, double Q, double gainDb)
{
    std::array<Biquad_Filter, 2> pair;
    for (auto& f : pair)
        f.set(kind, normalisedFrequency, Q, gainDb);
    // Slightly different states per channel, as after a run of different signals.
    pair[0].s1 = 0.01, pair[0].s2 = -0.002;
    pair[1].s1 = -0.03, pair[1].s2 = 0.004;
    return pair;
}

// The reference: each pair on its own, one sample at a time, both states flushed after every sample.
double referenceStep(Biquad_Filter& f, double x)
{
    const double y = f.b0 * x + f.s1;
    f.s1 = filter_kit::flushed(f.b1 * x - f.a1 * y + f.s2);
    f.s2 = filter_kit::flushed(f.b2 * x - f.a2 * y);
    return y;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct Run
{
    std::vector<double> hp, shaped;
    std::vector<std::array<Biquad_Filter, 2>> pairs;
};

// A signal with what the flushing and the finite checks must survive: steps, tiny values, an infinity and a NaN.
std::vector<double> signal(int n, int channel)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = 0.7 * std::sin(0.05 * (i + 1) * (channel + 1)) + (i % 17 == 3 ? 0.5 : 0.0);
    if (n > 40)
    {
        x[30] = 1e-12;
        x[31] = -0.0;
        x[static_cast<size_t>(35 + channel)] =
            channel == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    }
    return x;
}

Run referenceRun(std::vector<std::array<Biquad_Filter, 2>> pairs, bool hasHighPass, const std::vector<double>& l,
                 const std::vector<double>& r)
{
    const size_t n = l.size();
    Run run{std::vector<double>(2 * n), std::vector<double>(2 * n), {}};
    for (size_t i = 0; i < n; ++i)
    {
        double xl = l[i], xr = r[i];
        for (size_t k = 0; k < pairs.size(); ++k)
        {
            xl = referenceStep(pairs[k][0], xl);
            xr = referenceStep(pairs[k][1], xr);
            if (k == 0 && hasHighPass)
                run.hp[2 * i] = xl, run.hp[2 * i + 1] = xr;
        }
        if (!hasHighPass)
            run.hp[2 * i] = l[i], run.hp[2 * i + 1] = r[i];
        run.shaped[2 * i] = xl, run.shaped[2 * i + 1] = xr;
    }
    run.pairs = std::move(pairs);
    return run;
}

Run cascadeRun(std::vector<std::array<Biquad_Filter, 2>> pairs, bool hasHighPass, const std::vector<double>& l,
               const std::vector<double>& r)
{
    const size_t n = l.size();
    Run run{std::vector<double>(2 * n), std::vector<double>(2 * n), {}};
    std::vector<std::array<Biquad_Filter, 2>*> pointers;
    for (auto& p : pairs)
        pointers.push_back(&p);
    EXPECT_TRUE(side_chain::runSettled(pointers.data(), static_cast<int>(pairs.size()), hasHighPass, l.data(), r.data(),
                                       run.hp.data(), run.shaped.data(), static_cast<int>(n)));
    run.pairs = std::move(pairs);
    return run;
}

struct Narrow_Hold
{
    explicit Narrow_Hold(bool narrow) { lane_width::holdNarrow(narrow); }
    ~Narrow_Hold() { lane_width::holdNarrow(false); }
};
} // namespace

// Every count of sections, with and without the high pass, on runs from one sample (the per-sample path) to a
// full run, on both register widths: the cascade gives the bits of the pairs run one after another, states included.
TEST(SideChainFilters, cascade_is_bit_identical_to_the_pairs_one_after_another)
{
    const auto highPass = designedPair(1, 80.0 / 48000.0, 1.0, 0.0);
    const std::vector<std::array<Biquad_Filter, 2>> shaping{
        designedPair(7, 200.0 / 48000.0, 0.7, 6.0), designedPair(4, 3000.0 / 48000.0, 2.0, -4.0),
        designedPair(6, 868.0 / 48000.0, 0.5, 1.7), designedPair(5, 101.0 / 48000.0, 0.9, 0.4)};

    for (const bool narrow : {false, true})
        for (const int n : {1, 2, 3, 64})
            for (const bool hasHighPass : {true, false})
                for (int count = hasHighPass ? 1 : 0; count <= 4; ++count)
                {
                    SCOPED_TRACE(::testing::Message() << (narrow ? "narrow" : "wide") << ", " << n << " samples, "
                                                      << count << " sections, high pass " << hasHighPass);
                    const Narrow_Hold hold(narrow);
                    std::vector<std::array<Biquad_Filter, 2>> pairs;
                    if (hasHighPass)
                        pairs.push_back(highPass);
                    pairs.insert(pairs.end(), shaping.begin(), shaping.begin() + (count - (hasHighPass ? 1 : 0)));
                    const auto l = signal(n, 0), r = signal(n, 1);
                    const auto expected = referenceRun(pairs, hasHighPass, l, r);
                    const auto actual = cascadeRun(pairs, hasHighPass, l, r);
                    EXPECT_TRUE(sameBits(expected.hp, actual.hp));
                    EXPECT_TRUE(sameBits(expected.shaped, actual.shaped));
                    for (size_t k = 0; k < pairs.size(); ++k)
                        for (size_t c = 0; c < 2; ++c)
                        {
                            EXPECT_TRUE(sameBits({expected.pairs[k][c].s1, expected.pairs[k][c].s2},
                                                 {actual.pairs[k][c].s1, actual.pairs[k][c].s2}))
                                << "section " << k << " channel " << c;
                        }
                }
}

// A gliding section has its own per-sample path; the cascade leaves everything to it.
TEST(SideChainFilters, a_gliding_section_leaves_the_run_to_the_caller)
{
    auto pairs =
        std::vector<std::array<Biquad_Filter, 2>>{designedPair(1, 0.002, 1.0, 0.0), designedPair(4, 0.05, 2.0, 3.0)};
    pairs[1][1].startRamp();
    std::array<std::array<Biquad_Filter, 2>*, 2> pointers{&pairs[0], &pairs[1]};
    std::vector<double> l(8, 0.5), r(8, -0.5), hp(16, 7.0), shaped(16, 7.0);
    EXPECT_FALSE(side_chain::runSettled(pointers.data(), 2, true, l.data(), r.data(), hp.data(), shaped.data(), 8));
    EXPECT_EQ(hp, std::vector<double>(16, 7.0));
    EXPECT_EQ(shaped, std::vector<double>(16, 7.0));
    EXPECT_EQ(pairs[0][0].s1, 0.01);
}
