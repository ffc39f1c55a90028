// Kavo_Plugin_Template_Editor: the window's scale from the display, the display's size class and its resize limits,
// user resizes, and the layout of the five layers.
#include "editor/Kavo_Plugin_Template_Editor.h"

#include "processor/Kavo_Plugin_Template.h"

#include <cmath>

namespace scaling = corvane::scaling;

juce::Rectangle<int> Kavo_Plugin_Template_Editor::displayUserArea() const
{
    // No display at all gives an empty area; every step below then keeps the values it has.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

void Kavo_Plugin_Template_Editor::computeResizeScaleFromDisplay()
{
    const auto area = displayUserArea();
    if (area.isEmpty())
        return;
    scale.displayHeight = area.getHeight();
    processor.resizeScale = scaling::resizeScaleFromDisplay(area.getWidth(), area.getHeight());
}

void Kavo_Plugin_Template_Editor::updateSizeClass()
{
    if (scale.physicalPixelScaleKnown)
    {
        scale.inverseDisplayScale = 1.0f / scale.physicalPixelScale;
    }
    else
    {
        const auto ratio = getWidth() > 0 ? (float)getScreenBounds().getWidth() / (float)getWidth() : 0.0f;
        scale.inverseDisplayScale = ratio > 0.0f && std::isfinite(ratio) ? (float)(1.0 / (double)ratio) : 1.0f;
    }

    const auto area = displayUserArea();
    if (area.isEmpty())
        return;
    const int width = area.getWidth(), height = area.getHeight();
    scale.displayHeight = height;

    const auto sizeClass = scaling::chooseSizeClass(width, height, scale.inverseDisplayScale);
    scale.sizeClassName = sizeClass.name;
    processor.defaultUiScale = sizeClass.defaultUiScale;
    scale.minWidth = sizeClass.minWidth;
    scale.minHeight = sizeClass.minHeight;
    scale.maxWidth = sizeClass.maxWidth;
    scale.minWidthFactor = sizeClass.minWidthFactor;
    scale.maxWidthFactor = sizeClass.maxWidthFactor;

    scale.reservedHeight = scaling::reservedHeightFor(scale.displayHeight);
    scale.maxHeight = (float)(height - scale.reservedHeight);

    if ((processor.pluginFormatCode != 3 && scale.timerFired) ||
        (scale.limitsRecomputed && !scale.limitsAppliedAfterTimer))
        applySizeClassLimits();
}

void Kavo_Plugin_Template_Editor::applySizeClassLimits()
{
    // Set before applying: applying may resize the window, and that resize must not apply the limits again.
    if (scale.timerFired)
        scale.limitsAppliedAfterTimer = true;

    // On a short screen the reserved height can leave less than the minimum; the minimum wins.
    const int minWidth = juce::jmax(1, (int)scale.minWidth);
    const int minHeight = juce::jmax(1, (int)scale.minHeight);
    const int maxWidth = juce::jmax(minWidth, (int)scale.maxWidth);
    const int maxHeight = juce::jmax(minHeight, (int)scale.maxHeight);

    // What setResizeLimits does, without its rebuilding of the corner resizer: the limits usually change in the
    // middle of a corner drag, and a rebuilt resizer would delete the one being dragged and end the drag.
    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    setResizable(minWidth != maxWidth || minHeight != maxHeight, true);
    setBoundsConstrained(getBounds());
}

void Kavo_Plugin_Template_Editor::trackResize()
{
    if (processor.pluginFormatCode == 3)
        updateSizeClass();

    if (scale.timerFired)
    {
        processor.uiScale = (float)getWidth() * scaling::inverseDesignWidth;
        if ((double)processor.uiScale < 0.1)
            processor.uiScale = 1.0f;
        processor.resizeScale = processor.uiScale;
    }

    if (scale.timerFired && !scale.limitsRecomputed && !scale.limitsAppliedAfterTimer)
    {
        const auto area = displayUserArea();
        if (area.isEmpty())
            return;
        const double areaWidth = area.getWidth(), areaHeight = area.getHeight();
        const double pixelScale = scale.physicalPixelScale;
        const double minFactor = scale.minWidthFactor, maxFactor = scale.maxWidthFactor;
        const bool outOfBounds = areaWidth * minFactor / pixelScale > getWidth() - 1.0 ||
                                 getWidth() + 1.0 > areaWidth * maxFactor / pixelScale ||
                                 getHeight() + 1.0 > areaHeight - areaHeight * 0.15;
        if (outOfBounds)
        {
            updateSizeClass();
            scale.limitsRecomputed = true;
        }
    }
}

void Kavo_Plugin_Template_Editor::checkDisplayScale(juce::Graphics& g)
{
    if (!scale.timerFired)
        return;

    const auto p = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (p > 0.1f)
        scale.physicalPixelScale = p;

    const auto area = displayUserArea();
    if (!processor.scaleSettled)
    {
        if (!area.isEmpty())
            scale.displayHeight = area.getHeight();
        processor.resizeScale = scaling::widthBasedScale(area.getWidth());
        processor.uiScale = processor.resizeScale;
        applyUiScale();
        processor.scaleSettled = true;
    }

    // A window wider than its screen (moved to a smaller display, or the display changed) is fitted to the size
    // class once for each pair of screen and window width; re-laying out on every paint would only repeat the same
    // bounds.
    const int windowWidth = getScreenBounds().getWidth();
    if (!area.isEmpty() && area.getWidth() < windowWidth &&
        (area.getWidth() != scale.fittedScreenWidth || windowWidth != scale.fittedWindowWidth))
    {
        updateSizeClass();
        const auto fitted = juce::jmin(processor.defaultUiScale, (float)area.getWidth() / scaling::designWidth);
        if (fitted > 0.1f)
        {
            processor.uiScale = processor.resizeScale = fitted;
            applyUiScale();
        }
        layoutChildren();
        scale.fittedScreenWidth = area.getWidth();
        scale.fittedWindowWidth = getScreenBounds().getWidth();
    }

    scale.physicalPixelScaleKnown = true;
}

void Kavo_Plugin_Template_Editor::applyUiScale()
{
    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio(scaling::aspectRatio);
    browser->setLayoutMode(1, 0);
    setBounds(getX(), getY(), scaling::windowWidth(processor.uiScale), scaling::windowHeight(processor.uiScale));
}

void Kavo_Plugin_Template_Editor::layoutChildren()
{
    const int width = scaling::windowWidth(processor.uiScale);
    const int height = scaling::windowHeight(processor.uiScale);
    background->setBounds(0, 0, width, height);
    topLayer->setBounds(0, 0, width, height);
    browser->setBounds(0, 0, width, height);
    meterMaster->setBounds(0, 0, width, height);
    meterOver->setBounds(0, 0, width, height);
    browser->layoutContent();
    meterMaster->layoutMeters();
    meterOver->layoutMeters();
}
