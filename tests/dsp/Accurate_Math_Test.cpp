// The preamp's curves call saturation::accurateSine() and accurateArcTangent() instead of the library's sin and atan.
// They are tolerated only because they change the output of the whole chain by less than -140 dB of full scale on
// every case of the benchmark's table; the exact path (Preamp_Stage::setExactMath) stays for the tests that pin the
// library's values.

#include "dsp/Saturation_Unit.h"

#include "support/Chain_Output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

using namespace corvane_test;

namespace
{
double ulpsApart(double a, double b)
{
    if (a == b)
        return 0.0;
    const double scale = std::max(std::abs(a), std::abs(b));
    return std::abs(a - b) / (std::nextafter(scale, std::numeric_limits<double>::infinity()) - scale);
}

// Absolute: near pi the reflection's rounding of pi is what is left, and the curves' outputs are of the order of 1.
TEST(Accurate_Math, sine_stays_within_two_units_in_the_last_place_of_one_from_the_library_up_to_pi)
{
    double worst = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const double v = i * (3.141592653589793 / 200000.0);
        worst = std::max(worst, std::abs(saturation::accurateSine(v) - std::sin(v)));
    }
    EXPECT_LE(worst, 2.0 * std::numeric_limits<double>::epsilon());

    // Beyond pi and for what is not a number the library answers.
    for (const double v : {4.0, -7.5, 1.0e6, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(std::isnan(saturation::accurateSine(v)), std::isnan(std::sin(v))) << v;
    EXPECT_EQ(saturation::accurateSine(5.0), std::sin(5.0));
    EXPECT_TRUE(std::isnan(saturation::accurateSine(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::signbit(saturation::accurateSine(-0.0)));
}

TEST(Accurate_Math, arctangent_stays_within_two_units_in_the_last_place_of_the_library_everywhere)
{
    double worst = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const double near = i * (4.0 / 200000.0); // the reduction's seams at the eighths and at 1
        const double far = std::copysign(std::exp(std::abs(i) * (80.0 / 200000.0) - 40.0), i); // 4e-18 ... 2e17
        worst = std::max({worst, ulpsApart(saturation::accurateArcTangent(near), std::atan(near)),
                          ulpsApart(saturation::accurateArcTangent(far), std::atan(far))});
    }
    EXPECT_LE(worst, 2.0);

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(saturation::accurateArcTangent(inf), std::atan(inf));
    EXPECT_EQ(saturation::accurateArcTangent(-inf), std::atan(-inf));
    EXPECT_TRUE(std::isnan(saturation::accurateArcTangent(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::signbit(saturation::accurateArcTangent(-0.0)));
}

// The whole chain on the preamp's exact or shipped curves.
template <typename Sample>
std::vector<double> runChain(const Chain_Case& chainCase, double rate, int block, double level, bool exact)
{
    return chainOutput<Sample>(chainCase, rate, block, level,
                               [exact](Kavo_Plugin_Template& p) { p.preamp->setExactMath(exact); });
}

template <typename Sample> double worstDifference(const Chain_Case& chainCase, double rate, int block, double level)
{
    const auto exact = runChain<Sample>(chainCase, rate, block, level, true);
    const auto shipped = runChain<Sample>(chainCase, rate, block, level, false);
    double worst = 0.0;
    for (size_t i = 0; i < exact.size(); ++i)
    {
        const double d = std::abs(exact[i] - shipped[i]);
        worst = std::isnan(d) ? std::numeric_limits<double>::infinity() : std::max(worst, d);
    }
    return worst;
}

TEST(Accurate_Math, the_chain_moves_by_less_than_minus_140_dB_of_full_scale_on_every_case)
{
    const double bound = std::pow(10.0, -140.0 / 20.0);

    std::cout << "worst difference from the exact path, dB of full scale (double, float):\n";
    for (const auto& c : chainCases())
    {
        double caseWorst[2]{};
        for (const auto& shape : toleranceShapes)
            for (const double level : {0.3, 1.0})
            {
                const double worst = shape.inFloat ? worstDifference<float>(c, shape.rate, shape.block, level)
                                                   : worstDifference<double>(c, shape.rate, shape.block, level);
                EXPECT_LT(worst, bound) << c.name << " at " << shape.rate << " Hz, " << shape.block
                                        << "-sample blocks, " << (shape.inFloat ? "float" : "double") << ", input peak "
                                        << level;
                caseWorst[shape.inFloat ? 1 : 0] = std::max(caseWorst[shape.inFloat ? 1 : 0], worst);
            }
        std::cout << "  " << std::left << std::setw(18) << c.name << std::fixed << std::setprecision(1)
                  << decibels(caseWorst[0]) << "  " << decibels(caseWorst[1]) << "\n";
    }
}
} // namespace
