// The editor's scale and size classes as plain functions of the display's user area (W x H pixels), so that every
// class can be checked without a display of that size. Arithmetic is single precision unless a comment says double;
// the window's own bounds truncate toward zero.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
namespace scaling
{
inline constexpr float designWidth = 1456.0f;
inline constexpr float designHeight = 832.0f;
inline constexpr float inverseDesignWidth = 0.0006868132f; // 1 / 1456, as the window has always stored it
inline constexpr double aspectRatio = 1.75;
inline constexpr int startMinWidth = 400, startMinHeight = 300, startMaxWidth = 3000, startMaxHeight = 2000;

// The scale a first opening chooses from the display's user area.
float resizeScaleFromDisplay(int width, int height);

// The scale an unsettled window settles on once the display is known: by width alone.
float widthBasedScale(int width);

// A display size class: its default scale and the resize limits it allows. i is the inverse of the display's
// physical pixel scale.
struct Size_Class
{
    juce::String name;
    float defaultUiScale = 1.0f;
    float minWidth = 400.0f, minHeight = 300.0f, maxWidth = 3000.0f;
    float minWidthFactor = 0.2f, maxWidthFactor = 0.9f;
};
Size_Class chooseSizeClass(int width, int height, float i);

// Display height kept free below the window.
int reservedHeightFor(int height);

// The window's pixel size at a scale.
inline int windowWidth(float uiScale)
{
    return (int)(uiScale * designWidth);
}
inline int windowHeight(float uiScale)
{
    return (int)(uiScale * designHeight);
}
} // namespace scaling

// The editor's scale bookkeeping. The diagnostic overlay shows it; tests read it.
struct Editor_Scale_State
{
    juce::String sizeClassName{"None"};
    int displayHeight = 100;
    int reservedHeight = 140;
    float inverseDisplayScale = 1.0f;
    float physicalPixelScale = 1.0f;
    bool timerFired = false;
    bool physicalPixelScaleKnown = false;
    bool limitsRecomputed = false;
    bool limitsAppliedAfterTimer = false;
    float minWidth = 400.0f, minHeight = 300.0f, maxWidth = 3000.0f, maxHeight = 2000.0f;
    float minWidthFactor = 0.2f, maxWidthFactor = 0.9f;
    // Screen and window width for which a too-wide window was last fitted to its size class (0: never).
    int fittedScreenWidth = 0, fittedWindowWidth = 0;
};
} // namespace corvane
