// Which routine draws which image. Finished art registers here by name pattern (juce::String::matchesWildcard, so
// "eq_higain_strip_m*" covers the three models); every image without an entry is drawn as a stand-in.
#include "Console_Art.h"
#include "Image_Art.h"

namespace Image_Art
{
namespace
{
struct Art_Entry
{
    const char* pattern;
    Draw_Frame routine;
};

// First match wins.
constexpr Art_Entry artTable[] = {
    // faces and printing
    {"bg_background", Console_Art::drawBackground},
    {"bg_plate_*", Console_Art::drawInputPlate},
    {"bg_panel_*", Console_Art::drawSectionPanels},
    {"bg_aged_*", Console_Art::drawAged},
    {"top_layer", Console_Art::drawTopLayer},
    {"preamp_column", Console_Art::drawPanelPrint},
    {"master_column", Console_Art::drawPanelPrint},
    {"comp_panel_m*", Console_Art::drawPanelPrint},
    {"eq_panel_m*", Console_Art::drawPanelPrint},
    {"preamp_linemic_plate_*", Console_Art::drawPanelPrint},
    {"preamp_overlay_*", Console_Art::drawPanelPrint},
    {"comp_meter_frame_m*", Console_Art::drawPanelPrint},
    {"comp_meter_ageing_m*", Console_Art::drawPanelPrint},
    // keys, switches and their wells
    {"master_routing_strip", Console_Art::drawBackdrop},
    {"*_backdrop", Console_Art::drawBackdrop},
    {"comp_slam_plate_m*", Console_Art::drawBackdrop},
    {"*_enable_on", Console_Art::drawEnableButton},
    {"*_enable_off", Console_Art::drawEnableButton},
    {"master_power_on", Console_Art::drawEnableButton},
    {"master_power_off", Console_Art::drawEnableButton},
    {"comp_slam_*", Console_Art::drawPushButton},
    {"eq_midhiq_*", Console_Art::drawPushButton},
    {"master_oversampling_*", Console_Art::drawPushButton},
    {"master_routing_*", Console_Art::drawPushButton},
    {"*_select_m*", Console_Art::drawSelector},
    {"preamp_linemic_*", Console_Art::drawSelector},
    {"*indicator*", Console_Art::drawIndicator},
    {"value_plate_*", Console_Art::drawValuePlate},
    // knobs and the plates under them
    {"*_strip*", Console_Art::drawKnobStrip},
    {"*_plate_m*", Console_Art::drawKnobPlate},
    {"preamp_trim_scale", Console_Art::drawKnobPlate},
    {"master_*_scale", Console_Art::drawKnobPlate},
    // preset bar, meters, Analog Flavor
    {"presetbar_*", Console_Art::drawPresetBar},
    {"meter_*", Console_Art::drawMeter},
    {"flavor_*", Console_Art::drawFlavor},
    // browser, locks, panels, menu
    {"browser_*", Console_Art::drawBrowser},
    {"lock_*", Console_Art::drawBrowser},
    {"save_*", Console_Art::drawBrowser},
    {"delete_*", Console_Art::drawBrowser},
    {"close_*", Console_Art::drawBrowser},
    {"menu_*", Console_Art::drawMenu},
};
} // namespace

Draw_Frame routineFor(const Image_Manifest::Entry& entry)
{
    for (auto& a : artTable)
        if (a.routine != nullptr && entry.name.matchesWildcard(a.pattern, false))
            return a.routine;
    return drawStandIn;
}
} // namespace Image_Art
