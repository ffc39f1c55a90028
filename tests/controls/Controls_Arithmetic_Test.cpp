// The arithmetic of the image controls and meters, without a display: level mapping, frame choice, angles, drag
// distances, label texts and typed values.
#include "controls/Image_Knobs.h"
#include "controls/Image_Meters.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Stepped_Knobs.h"
#include "controls/Value_Label.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Converts decibels to linear amplitude as 10^(dB / 20): -20 dB gives 0.1, -30 dB about 0.0316,
// and -60 + 0.24 dB about 0.00103.
float db(double decibels)
{
    return (float)std::pow(10.0, decibels / 20.0);
}

// One row of the level-to-position table: a linear level, the meter's range in decibels with its
// curve exponent, and the position in 0..1 expected within the row's tolerance.
struct Position_Case
{
    const char* name;
    float level;
    float minDb, maxDb, curve;
    float expected;
    float tolerance;
};

// The rows follow ((level in dB − minDb) / (maxDb − minDb))^curve, held to 0..1. 0 dBFS on -48..+1
// gives 48 / 49. 1.0715 is +0.6 dB, so it gives 48.6 / 49 ≈ 0.99184. -20 dB on -130..-16 gives
// (110 / 114)^13 ≈ 0.6286. Silence, negative levels and NaN all land on 0, and so does a range
// whose minimum lies above its maximum.
const Position_Case positionCases[] = {
    {"0 dBFS on -48..+1", 1.0f, -48.0f, 1.0f, 1.0f, 48.0f / 49.0f, 1e-6f},
    {"0 dBFS with the +0.6 dB peak factor", 1.0715193052376064f, -48.0f, 1.0f, 1.0f, 0.99184f, 1e-4f},
    {"-20 dB on an RMS curve: (110 / 114)^13", db(-20.0), -130.0f, -16.0f, 13.0f, 0.628553f, 2e-5f},
    {"-30 dB on an RMS curve: (100 / 114)^13", db(-30.0), -130.0f, -16.0f, 13.0f, 0.182069f, 2e-5f},
    {"full scale", 1.0f, -60.0f, 0.0f, 1.0f, 1.0f, 0.0f},
    {"+6 dB is clamped to full scale", 2.0f, -60.0f, 0.0f, 1.0f, 1.0f, 0.0f},
    {"silence", 0.0f, -60.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {"a negative level", -0.5f, -60.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {"not a number", std::numeric_limits<float>::quiet_NaN(), -60.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {"a range upside down yields its lower end", 1.0f, -10.0f, -20.0f, 1.0f, 0.0f, 0.0f},
};

TEST(LevelToPosition, MapsLevelsThroughDecibelsClampAndCurve)
{
    for (const auto& c : positionCases)
    {
        Image_Meter_Range range;
        range.setRange(c.minDb, c.maxDb, c.curve, true);
        EXPECT_NEAR(range.positionOf(c.level), c.expected, c.tolerance) << c.name;
        // The inline path (no stored scale) gives the same positions.
        range.setRange(c.minDb, c.maxDb, c.curve, false);
        EXPECT_NEAR(range.positionOf(c.level), c.expected, c.tolerance) << c.name << " (inline)";
    }
}

// A cleared ARGB picture of the given size; its pixels play no part in what these tests expect,
// only its dimensions.
juce::Image stripOf(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true);
}

// One row of the meter frame table: the strip's frame count, the range in decibels, the linear
// level, whether the strip runs inverted, and the frame that must be chosen.
struct Meter_Frame_Case
{
    const char* name;
    int frames;
    float minDb, maxDb;
    double level;
    bool inverted;
    int expectedFrame;
};

const Meter_Frame_Case meterFrameCases[] = {
    {"needle at no reduction", 401, -20.0f, 0.0f, 1.0, false, 400},
    {"needle at -6.02 dB", 401, -20.0f, 0.0f, 0.5, false, 280},
    {"needle at -20 dB", 401, -20.0f, 0.0f, 0.1, false, 0},
    {"needle below its range", 401, -20.0f, 0.0f, 0.01, false, 0},
    {"lamp at -20 dB: 25.5 goes to the even neighbour", 101, -26.0f, -2.0f, 0.1, false, 26},
    {"lamp at full drive", 101, -26.0f, -2.0f, 1.0, false, 100},
    {"lamp at rest", 101, -26.0f, -2.0f, 0.0, false, 0},
    {"an even frame count at full scale shows its last frame", 4, -60.0f, 0.0f, 1.0, false, 3},
    {"inverted: full scale shows the first frame", 101, -60.0f, 0.0f, 1.0, true, 0},
    {"inverted: silence shows the last frame", 101, -60.0f, 0.0f, 0.0, true, 100},
};

TEST(MultiImageMeter, ChoosesFramesWithHalfFrameBias)
{
    for (const auto& c : meterFrameCases)
    {
        Multi_ImageMeter meter;
        // Each frame is 4 rows tall, so the strip's height is 4 × frames.
        meter.setImage(stripOf(8, 4 * c.frames), c.frames, true, c.inverted);
        meter.setRange(c.minDb, c.maxDb, 1.0f, true);
        meter.setLevel(c.level);
        EXPECT_EQ((int)meter.frameIndex, c.expectedFrame) << c.name;
    }

    // 3635 rows over 101 frames give frames 35.99 rows tall. Position 0.004 × 100 + 0.5 = 0.9
    // becomes frame 1, whose start at 35.99 is expected as row 36. A level of 0 goes back to row
    // 0.
    Multi_ImageMeter meter;
    meter.setRange(-60.0f, 0.0f, 1.0f, true);
    meter.setImage(stripOf(35, 3635), 101, true, false);
    EXPECT_NEAR(meter.frameHeight, 35.990f, 1e-3f);
    meter.setLevel(db(-60.0 + 0.004 * 60.0));
    EXPECT_EQ((int)meter.frameIndex, 1) << "position 0.004";
    EXPECT_EQ((int)meter.sourceY, 36) << "frame 1 starts at row 36";
    meter.setLevel(0.0);
    EXPECT_EQ((int)meter.sourceY, 0);
}

// A strip of zero frames, and then one with no pixels, must leave the frame index and sizes at
// zero; painting the meter afterwards must simply return.
TEST(MultiImageMeter, StripWithoutFramesOrPixelsDrawsNothingAndNeverDivides)
{
    Multi_ImageMeter meter;
    meter.setImage(stripOf(10, 10), 0, true, false);
    meter.setLevel(1.0);
    EXPECT_EQ(meter.frameIndex, 0.0f);
    EXPECT_EQ(meter.frameHeight, 0.0f);

    meter.setImage(juce::Image(), 5, false, false);
    meter.setLevel(1.0);
    EXPECT_EQ(meter.frameWidth, 0.0f);

    juce::Image canvas(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(canvas);
    meter.setSize(20, 20);
    meter.paint(g);
}

// The bar's position is held between 0.001 and 0.997 rather than 0 and 1, and NaN gives the lower
// end just as silence does.
TEST(OneImageMeter, BarPositionStaysInsideItsEnds)
{
    One_ImageMeter meter;
    meter.setRange(-60.0f, 0.0f, 1.0f, true);
    meter.setLevel(0.0);
    EXPECT_DOUBLE_EQ(meter.position, 0.001);
    meter.setLevel(1.0);
    EXPECT_DOUBLE_EQ(meter.position, 0.997);
    meter.setLevel(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(meter.position, 0.001);
}

TEST(OneImageMeter, MarkerColumnFollowsZonesWithInclusiveMiddle)
{
    One_ImageMeter meter;
    meter.setRange(-60.0f, 0.0f, 1.0f, true);
    const auto marker = stripOf(18, 30);
    // The factor 1.1 scales the zone columns, the marker's vertical offset and the marker's size,
    // each column and offset truncated to whole pixels.
    meter.setBarImage(stripOf(28, 612), 3, marker, 1.1f, 5, -13, -2, 2);
    EXPECT_EQ(meter.zoneColumnHigh, 3);  // trunc(3 x 1.1)
    EXPECT_EQ(meter.zoneColumnMid, 5);   // trunc(5.5)
    EXPECT_EQ(meter.zoneColumnLow, 7);   // trunc(7.7)
    EXPECT_EQ(meter.markerOffsetY, -14); // trunc(-14.3)
    EXPECT_FLOAT_EQ(meter.markerWidth, 18.0f * 1.1f);

    // setLevelWithZones takes the level, then an upper and a lower threshold on the position.
    // Above the upper threshold it picks the high column, below the lower one the low column, and
    // anywhere between them, both ends included, the middle column.
    const double level = db(-30.0); // position 0.5
    meter.setLevelWithZones(level, 0.7, 0.3);
    EXPECT_EQ(meter.markerColumn, meter.zoneColumnMid);
    // The meter's own stored position is reused as the threshold, so the boundary comparison is
    // exact rather than against a rounded 0.5.
    const double p = meter.position;
    meter.setLevelWithZones(level, p, 0.3);
    EXPECT_EQ(meter.markerColumn, meter.zoneColumnMid) << "at the upper threshold";
    meter.setLevelWithZones(level, 0.9, p);
    EXPECT_EQ(meter.markerColumn, meter.zoneColumnMid) << "at the lower threshold";
    // Level 1 sits at 0.997, above 0.7; level 0 sits at 0.001, below 0.3.
    meter.setLevelWithZones(1.0, 0.7, 0.3);
    EXPECT_EQ(meter.markerColumn, meter.zoneColumnHigh);
    meter.setLevelWithZones(0.0, 0.7, 0.3);
    EXPECT_EQ(meter.markerColumn, meter.zoneColumnLow);

    // A plain marker clears the zone columns but keeps the last column chosen.
    meter.setMarkerImage(marker, 1.0f);
    EXPECT_EQ(meter.zoneColumnHigh, 0);
    EXPECT_EQ(meter.markerColumn, 7);
    meter.setLevel(1.0);
    EXPECT_EQ(meter.markerColumn, 7);

    // The second marker's size is shared with the first.
    meter.setSecondMarkerImage(stripOf(64, 648), 0.5f);
    // 64 × 0.5 and 648 × 0.5 replace the first marker's size of 18 × 1.1 = 19.8 in width.
    EXPECT_FLOAT_EQ(meter.markerWidth, 32.0f);
    EXPECT_FLOAT_EQ(meter.markerHeight, 324.0f);
}

// One row of the knob frame table: the slider's range and interval, the strip's frame count, the
// value set, and the frame expected.
struct Knob_Frame_Case
{
    const char* name;
    double minimum, maximum, interval;
    int frames;
    double value;
    int expectedFrame;
};

const Knob_Frame_Case knobFrameCases[] = {
    {"gain knob at its minimum", -20.0, 20.0, 0.1, 121, -20.0, 0},
    {"gain knob at 0 dB", -20.0, 20.0, 0.1, 121, 0.0, 60},
    {"gain knob at its maximum", -20.0, 20.0, 0.1, 121, 20.0, 120},
    {"stepped knob, step 3 of 5", 0.0, 4.0, 1.0, 5, 3.0, 3},
    {"half a frame above an even frame stays", 0.0, 2.0, 0.0, 3, 0.5, 0},
    {"half a frame above an odd frame moves up", 0.0, 2.0, 0.0, 3, 1.5, 2},
};

TEST(MultiImageKnob, FrameFollowsValueWithRoundHalfToEven)
{
    for (const auto& c : knobFrameCases)
    {
        // A fresh knob per row, so no frame or filmstrip carries over from the previous case.
        auto knob = makeMultiImageKnob(0);
        knob->setRange(c.minimum, c.maximum, c.interval);
        knob->setFilmstrip(stripOf(10, 10 * c.frames), c.frames, false);
        knob->setValue(c.value, juce::dontSendNotification);
        knob->updateFrame();
        EXPECT_EQ(knob->frameIndex, c.expectedFrame) << c.name;
        // Frames are 10 rows tall, so the source row is the frame times 10.
        EXPECT_EQ(knob->sourceY, c.expectedFrame * 10) << c.name;
    }
}

TEST(MultiImageKnob, FrameSizesAndDrawSizes)
{
    auto knob = makeMultiImageKnob(0);
    knob->setRange(0.0, 2.0, 1.0);
    // With the last argument true the frames lie side by side: 1000 / 3 gives frames 333 pixels
    // wide, and frame 2 starts at column 666.
    knob->setFilmstrip(stripOf(1000, 20), 3, true);
    EXPECT_EQ(knob->frameWidth, 333);
    knob->setValue(2.0, juce::dontSendNotification);
    knob->updateFrame();
    EXPECT_EQ(knob->sourceX, 666);

    knob->setSize(52, 52);
    // The expectations fit the component's width plus the number given to makeMultiImageKnob times
    // the factor: 52 + 0 × 1.3 = 52 here, and 52 + 4 × 1.5 = 58 below.
    knob->updateDrawSize(1.3f);
    EXPECT_EQ(knob->drawWidth, 52);
    EXPECT_EQ(knob->drawHeight, 52);

    auto margined = makeMultiImageKnob(4);
    margined->setSize(52, 52);
    margined->updateDrawSize(1.5f);
    EXPECT_EQ(margined->drawWidth, 58);

    // No frames: blank, never a division by zero.
    knob->setFilmstrip(stripOf(100, 100), 0, true);
    EXPECT_EQ(knob->frameCount, 0);
    knob->setFilmstrip(juce::Image(), 5, true);
    EXPECT_EQ(knob->frameCount, 0);
    // updateFrame with no frames must return without dividing by the count.
    knob->updateFrame();
}

TEST(SingleImageKnob2, AngleFollowsValueWithItsOwnDegreeFactor)
{
    const double pi = juce::MathConstants<double>::pi;
    auto knob = makeSingleImageKnob2(0);
    knob->setRange(0.8, 2.0, 0.0);
    knob->startAngleDegrees = 180.0;
    knob->skewEnabled = true;
    knob->skewCentre = 1.0;
    const double turn = 270.0 * 0.00555556 * pi;
    const double start = 180.0 * 0.00555556 * pi;

    const struct
    {
        double value, fractionOfTurn, tolerance;
    } cases[] = {{0.8, 0.0, 1e-12}, {1.0, 0.5, 1e-9}, {2.0, 1.0, 1e-12}, {1.4, 0.765, 1e-3}};
    for (const auto& c : cases)
    {
        knob->setValue(c.value, juce::dontSendNotification);
        knob->updateAngle(270.0);
        EXPECT_NEAR((knob->angle - start) / turn, c.fractionOfTurn, c.tolerance) << c.value;
    }
    EXPECT_NE(knob->startAngle, pi) << "the rounded factor, not 1/180";
    EXPECT_DOUBLE_EQ(knob->startAngle, start);

    knob->skewEnabled = false;
    knob->setValue(1.4, juce::dontSendNotification);
    knob->updateAngle(270.0);
    EXPECT_NEAR((knob->angle - start) / turn, 0.5, 1e-12);
}

// A bare slider, a label and a plate beside the Knob_Kavo_Basic whose text writers are under test.
struct Label_Fixture : ::testing::Test
{
    Knob_Kavo_Basic basic;
    juce::Slider knob;
    CustomLabel label{14.0f};
    juce::Component plate;

    // The label is first filled with "untouched", so a writer that leaves the text alone shows
    // through. The value text is written first and the negative-zero fix runs after it. A negative
    // decimalsShown falls back to the basic's own decimals.
    juce::String textAt(double value, bool endTextsAlways, int decimalsShown = -1)
    {
        knob.setValue(value, juce::dontSendNotification);
        const int d = decimalsShown < 0 ? basic.decimals : decimalsShown;
        label.setText("untouched", juce::dontSendNotification);
        basic.writeValueText(knob, label, d, endTextsAlways);
        basic.fixNegativeZeroText(knob, label, d);
        return label.getText();
    }
};

TEST_F(Label_Fixture, NumberTextsAndNegativeZero)
{
    knob.setRange(-100.0, 100.0, 0.0);
    basic.valueLabelMode = 1;
    basic.decimals = 1;
    basic.suffix = "dB";
    const struct
    {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{-0.04, 1, "0.0dB"}, {-0.06, 1, "-0.1dB"},  {0.0, 1, "0.0dB"},         {12.0, 1, "12.0dB"},
                 {3.14, 1, "3.1dB"},  {-0.004, 2, "0.00dB"}, {-0.0004, 3, "0.000dB"},   {-0.3, 0, "0dB"},
                 {12.5, 0, "12.5dB"}, {2.0, 0, "2dB"},       {-0.00004, 4, "-0.0000dB"}};
    for (const auto& c : cases)
        EXPECT_EQ(textAt(c.value, false, c.decimals), c.text) << c.value << " with " << c.decimals;
}

// At the lower and upper end values the end texts replace the number; between them the number is
// written with the suffix.
TEST_F(Label_Fixture, EndTextsByWriterKind)
{
    knob.setRange(0.0, 100.0, 0.0);
    basic.valueLabelMode = 3;
    basic.suffix = "%";
    basic.minText = "Dry";
    basic.minValue = 0.0;
    basic.maxText = "Wet";
    basic.maxValue = 100.0;
    EXPECT_EQ(textAt(0.0, false), "Dry");
    EXPECT_EQ(textAt(100.0, false), "Wet");
    EXPECT_EQ(textAt(50.0, false), "50%");

    // Only a lower end text: the change, drag and hover writers show the number at the top, the others an empty
    // text.
    basic.minText = "NEW";
    basic.maxText = {};
    EXPECT_EQ(textAt(0.0, false), "NEW");
    EXPECT_EQ(textAt(100.0, false), "100%");
    EXPECT_EQ(textAt(100.0, true), "");

    // No end texts at all: those writers leave the text alone.
    basic.minText = {};
    EXPECT_EQ(textAt(0.0, false), "untouched");
    EXPECT_EQ(textAt(0.0, true), "");
}

// Showing reparents the label into the basic, on top of the plate. Hiding empties the text; a
// second hide of an already hidden label leaves even a newly set text in place.
TEST_F(Label_Fixture, ShowAndHideAreIdempotent)
{
    basic.showValueLabel(label, plate);
    EXPECT_TRUE(plate.isVisible());
    EXPECT_EQ(label.getParentComponent(), &basic);
    EXPECT_EQ(basic.getIndexOfChildComponent(&label), 1) << "the label lies above its plate";
    label.setText("3.0dB", juce::dontSendNotification);
    basic.hideValueLabel(label, plate);
    EXPECT_FALSE(label.isVisible());
    EXPECT_EQ(label.getText(), "");
    label.setText("kept", juce::dontSendNotification);
    basic.hideValueLabel(label, plate);
    EXPECT_EQ(label.getText(), "kept") << "hiding a hidden label changes nothing";
}

// Each colour id is looked up on the look-and-feel and compared with its expected ARGB word; a
// failure prints the id in hex.
TEST(LabelLookAndFeel, SetsTheValueLabelColours)
{
    LabelLookAndFeel look;
    const struct
    {
        int id;
        juce::uint32 argb;
    } colours[] = {
        {juce::Label::textColourId, 0xFFC0C0C0},
        {juce::Label::backgroundColourId, 0x00000000},
        {juce::Label::backgroundWhenEditingColourId, 0x00000000},
        {juce::Label::outlineColourId, 0x00000000},
        {juce::Label::textWhenEditingColourId, 0xFFE8AC2A},
        {juce::Label::outlineWhenEditingColourId, 0x00000000},
        {juce::TextEditor::highlightColourId, 0x00000000},
        {juce::TextEditor::highlightedTextColourId, 0xFFE8AC2A},
        {juce::TextEditor::focusedOutlineColourId, 0xFF808080},
        {juce::TextEditor::backgroundColourId, 0xFFFFFFFF},
        {juce::TextEditor::textColourId, 0xFFFFFFFF},
        {juce::TextEditor::shadowColourId, 0xFFFFFFFF},
        {juce::CaretComponent::caretColourId, 0xFF808080},
    };
    for (const auto& c : colours)
        EXPECT_EQ(look.findColour(c.id).getARGB(), c.argb) << std::hex << c.id;
}

// corvane::sliderWeight is shared by every knob, so each test that changes it is followed by a
// reset to 1.0.
struct Processor_Fixture : ::testing::Test
{
    Kavo_Plugin_Template processor;

    void TearDown() override { corvane::sliderWeight = 1.0; }
};

// The pixels come from weight × factor in single precision, truncated. 1.3f × 180 is 233.99998 in
// float, so the result is 233 rather than 234, while 0.7f × 250 rounds to exactly 175. Each weight
// is also checked on a Knob_Kavo_Mod and a Knob_Kavo_Simple built after the weight is set.
TEST_F(Processor_Fixture, DragDistanceIsWeightTimesFactorInSinglePrecision)
{
    const struct
    {
        double weight;
        int factor, pixels;
    } cases[] = {{1.0, 300, 300}, {0.4, 300, 120}, {2.2, 300, 660}, {0.7, 250, 175}, {1.3, 180, 233}};
    for (const auto& c : cases)
    {
        corvane::sliderWeight = c.weight;
        EXPECT_EQ(knobDragSensitivity(processor, c.factor), c.pixels) << c.weight << " x " << c.factor;
        Knob_Kavo_Mod knob(processor, ParamId::Trim, c.factor, 14.0f, 1200, 0);
        EXPECT_EQ(knob.knob->getMouseDragSensitivity(), c.pixels);
        Knob_Kavo_Simple simple(processor, ParamId::Ratio, c.factor, 0);
        EXPECT_EQ(simple.knob->getMouseDragSensitivity(), c.pixels);
    }
}

// Trim spans -10..10, and typed numbers are clamped into it: "25" gives 10. Leading blanks and the
// "dB" suffix are accepted. Anything else that is not exactly one finite number keeps the previous
// value and rewrites the label from it in the knob's format, as "-4.2dB" after "abc".
TEST_F(Processor_Fixture, TypedValuesAreClampedAndNonNumbersKeepTheValue)
{
    Knob_Kavo_Mod knob(processor, ParamId::Trim, 300, 14.0f, 1200, 0);
    knob.setValueLabelNumber(1, 1.0f, "dB", 0.0f);
    // The clamp rows below depend on this range, so the test stops if it differs.
    ASSERT_EQ(knob.knob->getMinimum(), -10.0);
    ASSERT_EQ(knob.knob->getMaximum(), 10.0);

    const struct
    {
        const char* typed;
        double expected;
        const char* labelAfter; // nullptr: the label keeps the typed text
    } cases[] = {
        {"3", 3.0, nullptr},
        {"25", 10.0, nullptr},
        {"-4.2", -4.2, nullptr},
        {"abc", -4.2, "-4.2dB"},
        {"7", 7.0, nullptr},
        {"nan", 7.0, "7.0dB"},
        {"inf", 7.0, "7.0dB"},
        {"-inf", 7.0, "7.0dB"},
        {"", 7.0, "7.0dB"},
        {"  2.5 dB", 2.5, nullptr},
        {"-1.5dB", -1.5, nullptr},
        // Typed text is one number or nothing, never the number it starts with.
        {"0.3e4294967296", -1.5, "-1.5dB"},
        {"1e9999999999", -1.5, "-1.5dB"},
        {"1.2.3e4e5--", -1.5, "-1.5dB"},
        {"4 apples", -1.5, "-1.5dB"},
        {"2%", -1.5, "-1.5dB"},
    };
    for (const auto& c : cases)
    {
        // With sendNotification the label tells its listeners about the new text, which is how a
        // typed value reaches the knob.
        knob.valueLabel->setText(c.typed, juce::sendNotification);
        EXPECT_NEAR(knob.knob->getValue(), c.expected, 1e-6) << '"' << c.typed << '"';
        EXPECT_TRUE(std::isfinite(knob.knob->getValue()));
        if (c.labelAfter != nullptr)
        {
            EXPECT_EQ(knob.valueLabel->getText(), c.labelAfter) << '"' << c.typed << '"';
        }
    }
}

// With an empty or unknown parameter id no attachment is made, so the knob keeps whatever range
// and value it is given. With no picture, placing the knob at (10, 20) leaves it zero-sized.
TEST_F(Processor_Fixture, UnknownOrEmptyParameterLeavesKnobsFree)
{
    Knob_Kavo_Simple_Single single(processor, "", 250, 0);
    EXPECT_EQ(single.attachment, nullptr);
    single.knob->setRange(0.4, 2.2, 0.0);
    single.knob->setValue(1.7, juce::dontSendNotification);
    EXPECT_EQ(single.knob->getValue(), 1.7);

    Knob_Kavo_Simple simple(processor, "no such parameter", 250, 0);
    EXPECT_EQ(simple.attachment, nullptr);
    EXPECT_FALSE(simple.resetArmed) << "a modifier-click resets only after a release or an outside change";

    simple.setKnobImage(juce::Image(), 5, 10, 20, 0.8f, false);
    simple.setScale(1.0f);
    EXPECT_EQ(simple.knob->getBounds(), juce::Rectangle<int>(10, 20, 0, 0));
}

// 192 is one frame's height, 960 rows over 5 frames. Adding 0.5 before truncating rounds half up,
// so 16.25 becomes 16 and 33.75 becomes 34.
TEST_F(Processor_Fixture, StepKnobPlacementRoundsHalfUp)
{
    Knob_Kavo_Simple simple(processor, ParamId::Ratio, 300, 0);
    simple.setKnobImage(stripOf(188, 960), 5, 13, 27, 0.8f, false);
    simple.setScale(1.25f);
    // (13 x 1.25 + 0.5, 27 x 1.25 + 0.5, 188 x 0.8 x 1.25 + 0.5, 192 x 0.8 x 1.25 + 0.5), truncated
    EXPECT_EQ(simple.knob->getBounds(), juce::Rectangle<int>(16, 34, 188, 192));
    EXPECT_EQ(simple.knob->frameIndex, 2) << "Ratio's default index";
}
} // namespace
