// The rows of Panel_Layouts by the picture they draw, so that a panel places each knob and plate exactly where the
// artwork's scales and legends were printed for it.
#pragma once

#include "panels/Panel_Layouts.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace Layout_Rows
{
// The row whose strip name is `strip` ('*' standing for the model digit, as in the table). Every name a panel asks
// for is in the table; an unknown one is a programming error and falls back to the first row.
inline const Panel_Layouts::Scaled_Knob& scaled(const char* strip)
{
    for (auto& row : Panel_Layouts::scaledKnobs)
        if (std::strcmp(row.strip, strip) == 0)
            return row;
    jassertfalse;
    return Panel_Layouts::scaledKnobs[0];
}

inline const Panel_Layouts::Stepped_Knob& stepped(const char* strip)
{
    for (auto& row : Panel_Layouts::steppedKnobs)
        if (std::strcmp(row.strip, strip) == 0)
            return row;
    jassertfalse;
    return Panel_Layouts::steppedKnobs[0];
}
} // namespace Layout_Rows
