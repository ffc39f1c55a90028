/*
 * Two picture knobs built on juce::Slider. Multi_Image_Knob picks a filmstrip frame from the value
 * and draws it through Knob_Frame_Blit, a cached component image that both paints the frame and
 * decides which repaint requests go through. refreshShownFrame rebuilds the corvane::Scaled_Frames
 * whenever layoutChanged is set, then picks the frame; mayFollowValueNow holds a host's values
 * back until the pacer gives them a turn. A paint at a display scale with no frames made yet draws
 * from the strip and has an async update rebuild the frames. Single_Image_Knob2 turns one picture,
 * rescaled once per size, by an angle that updateAngle derives from the value.
 */
#include "controls/Image_Knobs.h"

#include <cmath>

// Stands in for the knob's paint (a blit of the frame made for it) and lets only the repaints that change the frame
// reach the layers under the knob: juce::Slider repaints itself whole at every new value.
class Knob_Frame_Blit : public juce::CachedComponentImage
{
  public:
    // Holds a reference to its knob. The knob owns it through setCachedComponentImage and drops it
    // in its destructor, so it never outlives the knob.
    explicit Knob_Frame_Blit(Multi_Image_Knob& k) : knob(k) {}
    void paint(juce::Graphics& g) override { knob.drawShownFrame(g); }
    bool invalidateAll() override { return knob.takeRepaint(); }
    // Both invalidate calls ignore the area: the frame is one blit, so a repaint is all or
    // nothing.
    bool invalidate(const juce::Rectangle<int>&) override { return knob.takeRepaint(); }
    void releaseResources() override {}

  private:
    Multi_Image_Knob& knob;
};

Multi_Image_Knob::Multi_Image_Knob()
{
    // Installed at construction so every repaint from juce::Slider, the first one included, passes
    // through takeRepaint.
    setCachedComponentImage(new Knob_Frame_Blit(*this));
}

Multi_Image_Knob::~Multi_Image_Knob()
{
    // Pending async rebuilds and pacer callbacks are cancelled first, because both call back into
    // this knob.
    cancelPendingUpdate();
    pacer.cancel();
    // Deletes the blit, which holds a reference to this knob, before the frames and the strip it
    // draws are released.
    setCachedComponentImage(nullptr);
    shown = {};
    scaledFrames.reset();
    strip = juce::Image();
}

void Multi_Image_Knob::setFilmstrip(const juce::Image& newStrip, int frames, bool isHorizontal)
{
    strip = newStrip;
    // A strip without frames draws nothing instead of dividing by zero.
    if (strip.isValid() && frames > 0)
    {
        frameCount = frames;
        horizontal = isHorizontal;
        if (horizontal)
        {
            frameWidth = strip.getWidth() / frameCount;
            frameHeight = strip.getHeight();
        }
        else
        {
            frameWidth = strip.getWidth();
            frameHeight = strip.getHeight() / frameCount;
        }
    }
    else
    {
        frameCount = 0;
    }
    // Frames per unit of value. Example: 128 frames over 0..1 gives 127, so a value of 0.25 lands
    // on frame round(31.75) = 32. A zero-width range makes this infinite, which frameForValue
    // treats as frame 0.
    linearFactor = (double)(frameCount - 1) / (getMaximum() - getMinimum());
    layoutChanged = true;
}

void Multi_Image_Knob::updateDrawSize(float scale)
{
    scaledDrawMargin = (float)drawMargin * scale;
    // The margin grows the draw size past the component: at scale 2 with margin 1, a knob 50
    // pixels wide is drawn 52 wide.
    drawWidth = (int)((float)getWidth() + scaledDrawMargin);
    drawHeight = (int)((float)getHeight() + scaledDrawMargin);
    // On screen, the display's scale is known before the first paint; elsewhere that paint tells it.
    if (getPeer() != nullptr)
        pixelScale = estimatedPixelScale();
    layoutChanged = true;
    repaintWanted = true;
    // Rebuilds the frames now, at the new size, so the repaint that follows can blit.
    refreshShownFrame();
    repaint();
}

void Multi_Image_Knob::resized()
{
    juce::Slider::resized();
    layoutChanged = true;
}

int Multi_Image_Knob::frameForValue()
{
    if (frameCount <= 0 || !std::isfinite(linearFactor))
        return 0;
    // Clamped so a value outside the range shows an end frame.
    return juce::jlimit(0, frameCount - 1, juce::roundToInt((getValue() - getMinimum()) * linearFactor));
}

void Multi_Image_Knob::updateFrame()
{
    // repaintPending forces a repaint even when the frame is held back or unchanged. It is cleared
    // once used.
    if ((mayFollowValueNow() && refreshShownFrame()) || repaintPending)
    {
        repaintWanted = true;
        repaint();
        repaintPending = false;
    }
}

float Multi_Image_Knob::estimatedPixelScale() const
{
    float scale = juce::Component::getApproximateScaleFactorForComponent(this);
    if (const auto* peer = getPeer())
        scale *= (float)peer->getPlatformScaleFactor();
    // A zero, negative or non-finite product falls back to 1.
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

bool Multi_Image_Knob::refreshShownFrame()
{
    // The source offset along the strip is kept current for the resampling fallback in
    // drawShownFrame.
    frameIndex = frameForValue();
    if (horizontal)
        sourceX = frameIndex * frameWidth;
    else
        sourceY = frameIndex * frameHeight;

    if (layoutChanged)
    {
        layoutChanged = false;
        corvane::Scaled_Frames::Layout layout;
        layout.frameCount = frameCount;
        layout.horizontal = horizontal;
        layout.componentSize = {getWidth(), getHeight()};
        layout.drawSize = {drawWidth, drawHeight};
        layout.pixelScale = pixelScale;
        scaledFrames = corvane::Scaled_Frames::of(strip, layout);
        // Forgetting the shown frame makes the check below pick a frame from the new set, even
        // when the index is unchanged.
        shownIndex = -1;
        shown = {};
        // When no frames were made, a change is still reported so the knob repaints and
        // drawShownFrame falls back to the strip.
        if (scaledFrames == nullptr)
            return true;
    }
    if (scaledFrames == nullptr || frameIndex == shownIndex)
        return false;
    shown = scaledFrames->frame(frameIndex);
    shownIndex = frameIndex;
    return true;
}

bool Multi_Image_Knob::mayFollowValueNow()
{
    // A new layout, no frames yet, or a value whose frame is already shown always follows, since
    // none of these needs a paced paint.
    if (layoutChanged || scaledFrames == nullptr)
        return true;
    if (frameForValue() == shownIndex)
        return true;
    if (isMouseButtonDown())
    {
        // A pressed knob follows at once, and the pacer is told through markShown.
        pacer.markShown();
        return true;
    }
    // Otherwise the pacer decides; showPacedFrame is its callback for a frame it held back.
    return pacer.takeTurn();
}

void Multi_Image_Knob::showPacedFrame()
{
    if (refreshShownFrame())
    {
        repaintWanted = true;
        repaint();
    }
}

bool Multi_Image_Knob::takeRepaint()
{
    // juce::Slider repaints at every new value: the frame follows only when its turn has come.
    if (mayFollowValueNow() && refreshShownFrame())
        repaintWanted = true;
    // repaintWanted is read and cleared together, so one request yields at most one paint.
    const bool wanted = repaintWanted;
    repaintWanted = false;
    return wanted;
}

void Multi_Image_Knob::drawShownFrame(juce::Graphics& g)
{
    if (!strip.isValid() || frameCount <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.setColour(juce::Colours::black.withAlpha(getAlpha()));
    // The prepared frame is used only when its layout, display scale, index and component size all
    // match what this paint needs.
    if (shown.isValid() && scaledFrames != nullptr && !layoutChanged && scale == pixelScale &&
        shownIndex == frameIndex && scaledFrames->layout().componentSize == juce::Point<int>(getWidth(), getHeight()))
    {
        // At a whole display scale this is a translation only: JUCE's plain blit.
        g.drawImageTransformed(shown.pixels, scaledFrames->placement(shown));
        return;
    }
    // No frame for this display scale yet (a window moved to another screen, a picture of the editor at another
    // scale): draw this once from the strip and make the frames for that scale after the paint.
    ++resampledPaintCount;
    g.saveState();
    // Painting is unclipped to allow the margin, so the fallback clips itself to the component.
    g.reduceClipRegion(getLocalBounds());
    g.drawImage(strip, 0, 0, drawWidth, drawHeight, horizontal ? sourceX : 0, horizontal ? 0 : sourceY, frameWidth,
                frameHeight);
    g.restoreState();
    if (scale != pixelScale && scale > 0.0f && std::isfinite(scale))
    {
        pixelScale = scale;
        layoutChanged = true;
        // The frames are not rebuilt inside paint: the async update rebuilds them and repaints
        // with the new set.
        triggerAsyncUpdate();
    }
}

void Multi_Image_Knob::handleAsyncUpdate()
{
    // The paint that found a new scale set layoutChanged, so this call rebuilds the frames for
    // that scale.
    refreshShownFrame();
    repaintWanted = true;
    repaint();
}

void Multi_Image_Knob::paint(juce::Graphics& g)
{
    drawShownFrame(g);
}

std::unique_ptr<Multi_Image_Knob> makeMultiImageKnob(int drawMargin)
{
    auto knob = std::make_unique<Multi_Image_Knob>();
    knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    knob->setMouseDragSensitivity(180);
    knob->drawMargin = drawMargin;
    // A frame drawn with a margin may reach past the component's right and bottom edges.
    knob->setPaintingIsUnclipped(true);
    return knob;
}

Single_Image_Knob2::Single_Image_Knob2() : juce::Slider("Knob") {}

Single_Image_Knob2::~Single_Image_Knob2()
{
    image = juce::Image();
}

void Single_Image_Knob2::updateAngle(double newAngleRangeDegrees)
{
    angleRangeDegrees = newAngleRangeDegrees;
    // Degrees become radians through degreeFactor times pi, which is about pi/180 per degree.
    startAngle = startAngleDegrees * degreeFactor * juce::MathConstants<double>::pi;
    const double minimum = getMinimum(), maximum = getMaximum();
    const double turn = angleRangeDegrees * degreeFactor * juce::MathConstants<double>::pi;
    if (!skewEnabled)
    {
        // Without skew the angle is linear: a value halfway through the range turns half the turn
        // past startAngle.
        angle = ((getValue() - minimum) / (maximum - minimum)) * turn + startAngle;
        return;
    }
    normalisedValue = (getValue() - minimum) / (maximum - minimum);
    // The exponent sends skewCentre to the middle of the turn. Example: range 0..100 with centre
    // 25 gives log 0.5 / log 0.25 = 0.5, so a value of 25 maps to 0.25^0.5 = 0.5, half the turn.
    skewExponent = std::log(0.5) / std::log((skewCentre - minimum) / (maximum - minimum));
    angle = std::pow(normalisedValue, skewExponent) * turn + startAngle;
}

void Single_Image_Knob2::resized()
{
    // Only the draw size is updated here; the rescaled picture follows at the next paint.
    drawWidth = getWidth() + drawMargin;
    drawHeight = getHeight() + drawMargin;
}

void Single_Image_Knob2::paint(juce::Graphics& g)
{
    // Skips the rescale as well when there is nothing to draw or no part of the knob is visible.
    if (!image.isValid() || g.getClipBounds().isEmpty())
        return;
    const int width = (int)drawWidth, height = (int)drawHeight;
    if (width <= 0 || height <= 0)
        return;
    // juce::Image compares by shared pixel data, so a new picture of the same size still triggers
    // a rescale.
    if (scaledFrom != image || scaledImage.getWidth() != width || scaledImage.getHeight() != height)
    {
        scaledImage = image.rescaled(width, height);
        scaledFrom = image;
    }
    // Rotates about the centre of the draw area, which the margin shifts right and down from the
    // component's centre.
    g.drawImageTransformed(scaledImage, juce::AffineTransform::rotation((float)angle, (float)(drawWidth / 2.0),
                                                                        (float)(drawHeight / 2.0)));
}

std::unique_ptr<Single_Image_Knob2> makeSingleImageKnob2(int drawMargin)
{
    auto knob = std::make_unique<Single_Image_Knob2>();
    knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    knob->setMouseDragSensitivity(180);
    // A click does not move the value to the pointer's position.
    knob->setSliderSnapsToMousePosition(false);
    knob->drawMargin = drawMargin;
    return knob;
}
