// Where the section panels place their knobs, plates and step buttons, in design units of each panel's own
// coordinates (the 1456 x 832 design area; the panels scale every value by the editor's uiScale). The image generator
// reads the same rows to print scales and legends, so a legend printed on a plate lands on the knob that the panel puts
// over it. Plain data: no JUCE, no editor code.
#pragma once

#include <array>

namespace Panel_Layouts
{
struct Box
{
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;

    constexpr float right() const { return x + w; }
    constexpr float bottom() const { return y + h; }
    constexpr float centreX() const { return x + w * 0.5f; }
    constexpr float centreY() const { return y + h * 0.5f; }
};

struct Point
{
    float x = 0.0f, y = 0.0f;
};

// Where KnobMaster puts each section panel in the design area.
inline constexpr Point preampOrigin{0.0f, 0.0f};
inline constexpr Point compOrigin{370.0f, 120.0f};
inline constexpr Point eqOrigin{720.0f, 120.0f};
inline constexpr Point masterOrigin{1070.0f, 120.0f};

// Plates, filmstrip frames and button pictures are drawn at 0.8 of their pixel size (a design unit is 1.25 pixels).
inline constexpr float imageFraction = 0.8f;

// The rotary travel of a continuous knob, in degrees clockwise from straight up.
inline constexpr float knobStartDegrees = -135.0f;
inline constexpr float knobEndDegrees = 135.0f;

// Step buttons: transparent buttons over the printed marks of a stepped knob, one per choice.
inline constexpr std::array<Box, 10> compStepButtonsModel0{{{34, 317, 30, 23},
                                                            {57, 300, 26, 20},
                                                            {88, 287, 27, 26},
                                                            {121, 300, 26, 20},
                                                            {138, 317, 27, 23},
                                                            {188, 318, 33, 23},
                                                            {207, 300, 33, 20},
                                                            {244, 286, 33, 26},
                                                            {281, 300, 27, 20},
                                                            {295, 318, 32, 23}}};
inline constexpr std::array<Box, 10> compStepButtonsModel1{{{33, 322, 35, 22},
                                                            {55, 298, 30, 22},
                                                            {88, 285, 27, 31},
                                                            {119, 298, 29, 22},
                                                            {133, 322, 33, 22},
                                                            {182, 322, 42, 22},
                                                            {200, 297, 38, 23},
                                                            {243, 285, 33, 31},
                                                            {280, 297, 31, 22},
                                                            {290, 322, 40, 22}}};
// The same for all three EQ models.
inline constexpr std::array<Box, 27> eqStepButtons{
    {{112, 125, 30, 20}, {128, 147, 27, 19}, {132, 171, 29, 20}, {126, 197, 28, 20}, {112, 245, 29, 18},
     {127, 265, 36, 19}, {133, 289, 35, 20}, {129, 314, 28, 20}, {112, 337, 26, 20}, {81, 339, 26, 23},
     {50, 333, 26, 23},  {112, 366, 29, 19}, {129, 387, 27, 19}, {134, 411, 28, 19}, {128, 435, 29, 18},
     {111, 456, 31, 19}, {22, 522, 32, 20},  {35, 498, 26, 20},  {59, 481, 26, 21},  {88, 478, 26, 23},
     {117, 488, 29, 23}, {209, 500, 26, 21}, {233, 482, 26, 21}, {261, 478, 25, 22}, {288, 487, 26, 20},
     {304, 509, 26, 20}, {308, 535, 35, 21}}};

// A knob whose choices are printed around it, one legend in each step button; the pointer of filmstrip frame i
// points at the centre of step button i.
struct Stepped_Knob
{
    const char* strip;  // filmstrip picture ('*' stands for the model digit)
    const char* plate;  // picture under the knob, carrying the legends (likewise)
    Point plateAt;      // plate origin
    Point knobAt;       // knob component origin; its filmstrip is drawn from here at imageFraction
    Point centre;       // the knob's axis, on the arc through the step buttons' centres
    const Box* buttons; // the knob's step buttons, in choice order
    int steps;
    std::array<const char*, 7> texts; // the choice texts of the parameter
};

inline constexpr std::array<Stepped_Knob, 9> steppedKnobs{{
    {"comp_ratio_strip_m0",
     "comp_ratio_plate_m0",
     {33.5f, 289.5f},
     {33.5f, 290.0f},
     {100.5f, 361.0f},
     &compStepButtonsModel0[0],
     5,
     {"1.5:1", "2:1", "3:1", "4:1", "6:1"}},
    {"comp_recovery_strip_m0",
     "comp_recovery_plate_m0",
     {181.5f, 289.5f},
     {181.5f, 290.0f},
     {258.0f, 360.5f},
     &compStepButtonsModel0[5],
     5,
     {"100ms", "400ms", "800ms", "1500ms", "AUTO"}},
    {"comp_ratio_strip_m1",
     "comp_ratio_plate_m1",
     {33.5f, 289.5f},
     {33.0f, 290.0f},
     {100.5f, 353.0f},
     &compStepButtonsModel1[0],
     5,
     {"1.5:1", "2:1", "3:1", "4:1", "6:1"}},
    {"comp_recovery_strip_m1",
     "comp_recovery_plate_m1",
     {181.5f, 289.5f},
     {181.0f, 290.0f},
     {257.0f, 357.0f},
     &compStepButtonsModel1[5],
     5,
     {"100ms", "400ms", "800ms", "1500ms", "AUTO"}},
    // The EQ models share their positions; '*' stands for the model digit.
    {"eq_hifreq_strip_m*",
     "eq_hifreq_plate_m*",
     {22.0f, 124.0f},
     {22.0f, 124.0f},
     {84.5f, 180.0f},
     &eqStepButtons[0],
     4,
     {"OFF", "10kHz", "12kHz", "16kHz"}},
    {"eq_midfreq_strip_m*",
     "eq_midfreq_plate_m*",
     {22.0f, 245.0f},
     {22.0f, 245.0f},
     {95.5f, 298.5f},
     &eqStepButtons[4],
     7,
     {"OFF", "0.36kHz", "0.70kHz", "1.6kHz", "3.2kHz", "4.8kHz", "7.2kHz"}},
    {"eq_lowfreq_strip_m*",
     "eq_lowfreq_plate_m*",
     {22.0f, 364.0f},
     {22.0f, 364.0f},
     {89.5f, 420.5f},
     &eqStepButtons[11],
     5,
     {"OFF", "35Hz", "60Hz", "110Hz", "220Hz"}},
    {"eq_highpass_strip_m*",
     "eq_highpass_plate_m*",
     {22.0f, 478.0f},
     {22.0f, 478.0f},
     {94.5f, 547.0f},
     &eqStepButtons[16],
     5,
     {"OFF", "45Hz", "70Hz", "160Hz", "360Hz"}},
    {"eq_lowpass_strip_m*",
     "eq_lowpass_plate_m*",
     {213.0f, 478.0f},
     {213.0f, 478.0f},
     {267.5f, 545.5f},
     &eqStepButtons[21],
     6,
     {"6kHz", "8kHz", "10kHz", "14kHz", "18kHz", "OFF"}},
}};

// A continuous knob over a printed scale: marks from knobStartDegrees to knobEndDegrees and numbers at the listed
// values. The printed numbers must lie inside `control`, the bounds the panel gives the knob component.
struct Scale_Mark
{
    float value;
    const char* text;
};

struct Scaled_Knob
{
    const char* strip; // filmstrip picture (a '*' stands for the model digit)
    const char* plate; // scale or plate picture under the knob (likewise)
    Point plateAt;     // plate origin
    Point knobAt;      // knob component origin
    float knobScale;   // the fraction its filmstrip is drawn at
    Point centre;      // the knob's axis
    float radius;      // the knob's outer radius (skirt included)
    Box control;       // the knob component's bounds
    float minimum, maximum;
    std::array<Scale_Mark, 6> marks; // printed numbers (null text ends the list)
};

inline constexpr std::array<Scaled_Knob, 10> scaledKnobs{{
    {"preamp_trim_strip_m*",
     "preamp_trim_scale",
     {242.0f, 433.0f},
     {242.0f, 433.0f},
     0.8f,
     {284.4f, 474.6f},
     18.0f,
     {242.0f, 433.0f, 90.0f, 95.0f},
     -10.0f,
     10.0f,
     {{{-10.0f, "-10"}, {0.0f, "0"}, {10.0f, "+10"}}}},
    {"preamp_drive_strip_m*",
     "preamp_model_plate_m*",
     {220.0f, 523.5f},
     {220.0f, 523.5f},
     0.8f,
     {293.6f, 593.9f},
     40.0f,
     {220.0f, 523.5f, 148.0f, 145.0f},
     -20.0f,
     80.0f,
     {{{-20.0f, "-20"}, {0.0f, "0"}, {20.0f, "20"}, {40.0f, "40"}, {60.0f, "60"}, {80.0f, "80"}}}},
    {"comp_threshold_strip_m*",
     "comp_threshold_plate_m*",
     {48.5f, 186.0f},
     {48.5f, 186.0f},
     0.8f,
     {102.1f, 229.2f},
     24.0f,
     {48.5f, 186.0f, 105.0f, 102.0f},
     -20.0f,
     10.0f,
     {{{-20.0f, "-20"}, {-10.0f, "-10"}, {0.0f, "0"}, {10.0f, "+10"}}}},
    {"comp_makeup_strip_m*",
     "comp_makeup_plate_m*",
     {52.0f, 417.5f},
     {52.0f, 418.0f},
     0.8f,
     {102.4f, 464.7f},
     23.0f,
     {52.0f, 418.0f, 100.0f, 108.0f},
     0.0f,
     20.0f,
     {{{0.0f, "0"}, {5.0f, "5"}, {10.0f, "10"}, {15.0f, "15"}, {20.0f, "20"}}}},
    {"comp_mix_strip_m*",
     "comp_mix_plate_m*",
     {200.0f, 417.5f},
     {200.0f, 418.0f},
     0.8f,
     {259.2f, 464.7f},
     23.0f,
     {200.0f, 418.0f, 110.0f, 108.0f},
     0.0f,
     100.0f,
     {{{0.0f, "DRY"}, {50.0f, "50"}, {100.0f, "WET"}}}},
    {"eq_higain_strip_m*",
     "eq_higain_plate_m*",
     {213.0f, 137.0f},
     {213.0f, 137.0f},
     0.8f,
     {265.0f, 187.0f},
     24.0f,
     {213.0f, 137.0f, 105.0f, 105.0f},
     -16.0f,
     16.0f,
     {{{-16.0f, "-16"}, {-8.0f, "-8"}, {0.0f, "0"}, {8.0f, "+8"}, {16.0f, "+16"}}}},
    {"eq_midgain_strip_m*",
     "eq_midgain_plate_m*",
     {213.0f, 256.0f},
     {213.0f, 256.0f},
     0.8f,
     {265.0f, 306.0f},
     24.0f,
     {213.0f, 256.0f, 105.0f, 105.0f},
     -18.0f,
     18.0f,
     {{{-18.0f, "-18"}, {-9.0f, "-9"}, {0.0f, "0"}, {9.0f, "+9"}, {18.0f, "+18"}}}},
    {"eq_lowgain_strip_m*",
     "eq_lowgain_plate_m*",
     {213.0f, 375.0f},
     {213.0f, 375.0f},
     0.8f,
     {265.0f, 425.0f},
     24.0f,
     {213.0f, 375.0f, 105.0f, 105.0f},
     -16.0f,
     16.0f,
     {{{-16.0f, "-16"}, {-8.0f, "-8"}, {0.0f, "0"}, {8.0f, "+8"}, {16.0f, "+16"}}}},
    {"master_condition_strip",
     "master_condition_scale",
     {53.5f, 276.0f},
     {53.5f, 276.0f},
     0.8f,
     {103.9f, 320.0f},
     17.0f,
     {53.5f, 276.0f, 100.0f, 100.0f},
     0.0f,
     100.0f,
     {{{0.0f, "NEW"}, {100.0f, "AGED"}}}},
    {"master_gain_strip",
     "master_gain_scale",
     {44.0f, 381.0f},
     {44.0f, 381.0f},
     1.0f,
     {98.0f, 436.0f},
     27.0f,
     {44.0f, 381.0f, 105.0f, 120.0f},
     -20.0f,
     20.0f,
     {{{-20.0f, "-20"}, {-10.0f, "-10"}, {0.0f, "0"}, {10.0f, "+10"}, {20.0f, "+20"}}}},
}};

// The angle of `value` on a continuous knob's travel, in degrees clockwise from straight up.
constexpr float degreesFor(const Scaled_Knob& knob, float value)
{
    const float proportion = (value - knob.minimum) / (knob.maximum - knob.minimum);
    return knobStartDegrees + (knobEndDegrees - knobStartDegrees) * proportion;
}
} // namespace Panel_Layouts
