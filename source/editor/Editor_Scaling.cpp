/*
 * Maps the display's user area to the editor's scales and resize limits. resizeScaleFromDisplay
 * and chooseSizeClass take the same branches in the same order: narrow displays, then tall against
 * wide, then a portrait override. So with i at 1, a class's default scale equals the first-opening
 * scale.
 */
#include "editor/Editor_Scaling.h"

namespace corvane::scaling
{
// For 1920 x 1080, width is at least 1850 and 1080 exceeds 960, so the scale is 1080 / 1456 x
// 1.022, about 0.758.
float resizeScaleFromDisplay(int width, int height)
{
    const auto w = (float)width;
    const auto h = (float)height;
    float scale = 0.0f;
    if (width < 1850)
    {
        // Narrow displays are split by height; below 821 pixels the scale follows height / 820
        // rather than the design width, so a height of 820 gives 0.58.
        if (height > 1000)
            scale = h / designWidth * 1.02f;
        else if (height > 820)
            scale = h / designWidth * 1.03f;
        else
            scale = (float)((double)height / 820.0 * (double)0.58f);
    }
    else if ((double)height > 0.5 * (double)width)
    {
        scale = h / designWidth * (width > 2100 ? 0.979f : 1.022f);
    }
    else
    {
        scale = h / designWidth * 0.95f;
    }

    // Portrait displays override whatever was chosen above and go by width: 1080 x 1920 gives 1080
    // / 1456 x 0.93, about 0.690.
    if (width < height)
        scale = w / designWidth * 0.93f;
    return scale;
}

float widthBasedScale(int width)
{
    if (width > 4000)
        return 1.12f;
    if (width > 3500)
        return 1.09f;
    if (width > 2800)
        return 0.99f;
    if (width > 2000)
        return 0.9f;
    return 0.8f;
}

// The narrow branch applies no i to its scale or limits; every other branch multiplies both by i,
// while the stored factors never include it.
Size_Class chooseSizeClass(int width, int height, float i)
{
    const auto w = (float)width;
    const auto h = (float)height;
    Size_Class c;
    if (width < 1850)
    {
        if (height >= 1001)
            c.name = "Note x1000", c.defaultUiScale = h / designWidth * 1.02f;
        else if (height >= 821)
            c.name = "Note x820", c.defaultUiScale = h / designWidth * 1.03f;
        else
            c.name = "Note Small", c.defaultUiScale = (float)((double)height / 820.0 * (double)0.58f);
        c.minWidth = w * 0.53f;
        c.minHeight = h * 0.3f;
        c.maxWidth = w * 0.94f;
        c.minWidthFactor = 0.53f;
        c.maxWidthFactor = 0.94f;
    }
    else if ((double)height > 0.5 * (double)width)
    {
        const bool wqhd = width > 2100;
        c.name = wqhd ? "WQHD Over" : "Full HD";
        c.defaultUiScale = h / designWidth * (wqhd ? 0.979f : 1.022f) * i;
        c.minWidth = w * 0.27f * i;
        c.minHeight = h * 0.27f * i;
        c.maxWidth = w * 0.9f * i;
        c.minWidthFactor = 0.27f;
        c.maxWidthFactor = 0.9f;
    }
    else
    {
        c.name = "Wide";
        c.defaultUiScale = h / designWidth * 0.95f * i;
        c.minWidth = w * 0.18f * i;
        c.minHeight = h * 0.35f * i;
        c.maxWidth = w * 0.55f * i;
        c.minWidthFactor = 0.18f;
        c.maxWidthFactor = 0.55f;
    }

    if (width < height)
    {
        c.name = "Vertical";
        c.defaultUiScale = w / designWidth * 0.93f * i;
        c.minWidth = w * 0.7f * i;
        c.minHeight = h * 0.18f * i;
        c.maxWidth = w * 0.97f * i;
        c.minWidthFactor = 0.7f;
        c.maxWidthFactor = 0.97f;
    }
    return c;
}

// Heights up to 1100 keep 140; 1101 jumps to 165, which is 15 % truncated.
int reservedHeightFor(int height)
{
    return height > 1100 ? (int)((float)height * 0.15f) : 140;
}
} // namespace corvane::scaling
