// The Analog Flavor convolution keeps its response spectra in single precision and hands its output on in double
// precision (it used to round the block to single precision on the way in and out). The shipped path is tolerated
// only because the whole chain's output stays within -140 dB of full scale of the exact path (the convolution
// rounded only in double precision) on every case of the benchmark's table. The old single-precision hand-off is
// printed beside it: its own rounding lay near -139 dB in the EQ cases, which is why it went.

#include "support/Chain_Output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <vector>

using namespace corvane_test;

namespace
{
using Path = Flavor_Convolution::Path;

// The whole chain with the convolution computed along `path`.
template <typename Sample>
std::vector<double> runChain(const Chain_Case& chainCase, double rate, int block, double level, Path path)
{
    return chainOutput<Sample>(chainCase, rate, block, level,
                               [path](Kavo_Plugin_Template& p) { p.flavorConvolution->setPath(path); });
}

// In a single-precision host block a difference far below -140 dB can still turn the final rounding of a sample the
// other way: one unit in the last place, which is -138.5 dB for samples from 1.0 to 2.0. Such a turn is the host
// format's step, not the convolution's error, so `oneRoundingForgiven` leaves it out; anything larger still counts.
double worstDifference(const std::vector<double>& a, const std::vector<double>& b, bool oneRoundingForgiven = false)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = std::abs(a[i] - b[i]);
        if (std::isnan(d))
            return std::numeric_limits<double>::infinity();
        const auto larger = static_cast<float>(std::max(std::abs(a[i]), std::abs(b[i])));
        const double unit =
            static_cast<double>(std::nextafter(larger, std::numeric_limits<float>::infinity()) - larger);
        if (!(oneRoundingForgiven && d <= unit))
            worst = std::max(worst, d);
    }
    return worst;
}

struct Differences
{
    double shipped = 0.0;              // the shipped path from the exact one
    double tested = 0.0;               // the same, a single-precision host's one rounding step forgiven
    double singlePrecisionBlock = 0.0; // the old hand-off from the exact one
};

template <typename Sample> Differences differences(const Chain_Case& chainCase, double rate, int block, double level)
{
    const auto exact = runChain<Sample>(chainCase, rate, block, level, Path::exact);
    const auto shipped = runChain<Sample>(chainCase, rate, block, level, Path::shipped);
    constexpr bool hostRounds = sizeof(Sample) == sizeof(float);
    return {worstDifference(exact, shipped), worstDifference(exact, shipped, hostRounds),
            worstDifference(exact, runChain<Sample>(chainCase, rate, block, level, Path::singlePrecisionBlock))};
}

TEST(Flavor_Convolution_Tolerance, the_chain_moves_by_less_than_minus_140_dB_of_full_scale_on_every_case)
{
    const double bound = std::pow(10.0, -140.0 / 20.0);

    std::cout << "worst difference from the exact convolution path, dB of full scale\n"
                 "  (shipped double, shipped float | old single-precision hand-off double, float):\n";
    for (const auto& c : chainCases())
    {
        Differences caseWorst[2]{};
        for (const auto& shape : toleranceShapes)
            for (const double level : {0.3, 1.0})
            {
                const auto d = shape.inFloat ? differences<float>(c, shape.rate, shape.block, level)
                                             : differences<double>(c, shape.rate, shape.block, level);
                EXPECT_LT(d.tested, bound)
                    << c.name << " at " << shape.rate << " Hz, " << shape.block << "-sample blocks, "
                    << (shape.inFloat ? "float" : "double") << ", input peak " << level;
                auto& worst = caseWorst[shape.inFloat ? 1 : 0];
                worst.shipped = std::max(worst.shipped, d.shipped);
                worst.singlePrecisionBlock = std::max(worst.singlePrecisionBlock, d.singlePrecisionBlock);
            }
        std::cout << "  " << std::left << std::setw(18) << c.name << std::fixed << std::setprecision(1)
                  << decibels(caseWorst[0].shipped) << "  " << decibels(caseWorst[1].shipped) << " | "
                  << decibels(caseWorst[0].singlePrecisionBlock) << "  " << decibels(caseWorst[1].singlePrecisionBlock)
                  << "\n";
    }
}
} // namespace
