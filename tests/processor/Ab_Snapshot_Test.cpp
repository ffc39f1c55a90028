/*
 * Tests the processor's A/B snapshot and the number text used to store values. A swap exchanges
 * the live parameters with the stored set. A capture copies the live set into the snapshot. An
 * attribute that is missing or unreadable falls back to the live value, to zero or to the default.
 * A host restore leaves the snapshot untouched, and every normalised step of every parameter must
 * survive a round trip through text.
 */
#include "support/Test_Helpers.h"

#include "processor/Number_Text.h"

#include <gtest/gtest.h>

#include <cmath>

using corvane_test::makeProcessor;
using corvane_test::parameter;

namespace
{
TEST(AbSnapshot, swapping_twice_restores_every_parameter_exactly)
{
    auto processor = makeProcessor();
    const auto slotA = corvane_test::normalisedValues(*processor);

    processor->swapAbSnapshot(); // slot B: the defaults captured at construction
    parameter(*processor, "Threshold").setValueNotifyingHost(0.123456f);
    parameter(*processor, "Mid Gain").setValueNotifyingHost(0.987654f);
    parameter(*processor, "Analog Flavor").setValueNotifyingHost(0.6f);
    // Set through its member rather than by name; swapping back to slot B must restore it with the
    // rest.
    processor->gainReductionParameter->setValueNotifyingHost(0.3f);
    const auto slotB = corvane_test::normalisedValues(*processor);

    processor->swapAbSnapshot();
    EXPECT_EQ(corvane_test::normalisedValues(*processor), slotA);
    processor->swapAbSnapshot();
    EXPECT_EQ(corvane_test::normalisedValues(*processor), slotB);
}

TEST(AbSnapshot, copy_then_swap_changes_nothing)
{
    auto processor = makeProcessor();
    parameter(*processor, "Preamp").setValueNotifyingHost(0.77f);
    parameter(*processor, "Ratio").setValueNotifyingHost(1.0f);
    const auto live = corvane_test::normalisedValues(*processor);

    // Capturing the live values first makes the swap exchange two equal sets, so no parameter
    // moves.
    processor->captureParameters(processor->abSnapshot);
    processor->swapAbSnapshot();
    EXPECT_EQ(corvane_test::normalisedValues(*processor), live);
}

TEST(AbSnapshot, a_missing_attribute_keeps_the_live_value_and_is_then_stored)
{
    auto processor = makeProcessor();
    parameter(*processor, "Trim").setValueNotifyingHost(0.25f);
    // With no Trim attribute the swap keeps Trim's live 0.25 and then writes that value into the
    // snapshot, as the second expectation reads back.
    processor->abSnapshot.removeAttribute("Trim");

    processor->swapAbSnapshot();
    EXPECT_FLOAT_EQ(parameter(*processor, "Trim").getValue(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(processor->abSnapshot.getDoubleAttribute("Trim")), 0.25f);
}

TEST(AbSnapshot, text_without_a_number_reads_zero_and_non_finite_text_reads_the_default)
{
    auto processor = makeProcessor();
    // Text with no number reads as zero, while "nan" and "-inf" are not finite and fall back to
    // each parameter's default.
    processor->abSnapshot.setAttribute("Threshold", "abc");
    processor->abSnapshot.setAttribute("Condition", "nan");
    processor->abSnapshot.setAttribute("MasterGain", "-inf");

    processor->swapAbSnapshot();
    EXPECT_FLOAT_EQ(parameter(*processor, "Threshold").getValue(), 0.0f);
    auto& condition = parameter(*processor, "Condition");
    EXPECT_FLOAT_EQ(condition.getValue(), condition.getDefaultValue());
    auto& master = parameter(*processor, "MasterGain");
    EXPECT_FLOAT_EQ(master.getValue(), master.getDefaultValue());
}

TEST(AbSnapshot, a_host_restore_keeps_the_snapshot)
{
    auto processor = makeProcessor();
    parameter(*processor, "Hi Gain").setValueNotifyingHost(0.9f);
    processor->captureParameters(processor->abSnapshot);
    // Compared as text, so every attribute must be unchanged by the restore.
    const auto snapshot = processor->abSnapshot.toString();

    auto other = makeProcessor();
    juce::MemoryBlock state;
    other->getStateInformation(state);
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    EXPECT_EQ(processor->abSnapshot.toString(), snapshot);
}

TEST(NumberText, every_normalised_step_of_every_parameter_round_trips_exactly)
{
    auto processor = makeProcessor();
    for (auto* p : processor->getParameters())
    {
        // At least two steps keeps the divisor steps - 1 above zero; at most 4001 gives continuous
        // parameters steps of 1/4000. With 3 steps, for example, the values are 0, 0.5 and 1.
        const int steps = juce::jlimit(2, 4001, p->getNumSteps());
        for (int i = 0; i < steps; ++i)
        {
            const auto value = static_cast<float>(i) / static_cast<float>(steps - 1);
            const auto text = corvane::serialiseDouble(static_cast<double>(value));
            // Exact equality after narrowing to float: the text must carry enough digits to land
            // on the same float.
            ASSERT_EQ(static_cast<float>(text.getDoubleValue()), value) << text;
        }
    }

    EXPECT_EQ(corvane::serialiseDouble(0.0), juce::String("0.0"));
    EXPECT_EQ(corvane::serialiseDouble(1.0), juce::String("1.0"));
    EXPECT_EQ(corvane::serialiseDouble(0.5), juce::String("0.5"));
    // 0.1f widened to double is not exactly 0.1, so the text must keep every digit needed to read
    // that same double back.
    EXPECT_EQ(corvane::serialiseDouble(static_cast<double>(0.1f)).getDoubleValue(), static_cast<double>(0.1f));
}
} // namespace
