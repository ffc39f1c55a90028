#include "controls/Image_Knobs.h"

#include <cmath>

Multi_Image_Knob::~Multi_Image_Knob()
{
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
    linearFactor = (double)(frameCount - 1) / (getMaximum() - getMinimum());
}

void Multi_Image_Knob::updateDrawSize(float scale)
{
    scaledDrawMargin = (float)drawMargin * scale;
    drawWidth = (int)((float)getWidth() + scaledDrawMargin);
    drawHeight = (int)((float)getHeight() + scaledDrawMargin);
    repaint();
}

void Multi_Image_Knob::updateFrame()
{
    frameIndex = juce::roundToInt((getValue() - getMinimum()) * linearFactor);
    if (repaintPending)
    {
        repaint();
        repaintPending = false;
    }
    if (horizontal)
        sourceX = frameIndex * frameWidth;
    else
        sourceY = frameIndex * frameHeight;
}

void Multi_Image_Knob::paint(juce::Graphics& g)
{
    if (!strip.isValid() || frameCount <= 0)
        return;
    g.drawImage(strip, 0, 0, drawWidth, drawHeight, horizontal ? sourceX : 0, horizontal ? 0 : sourceY, frameWidth,
                frameHeight);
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
    startAngle = startAngleDegrees * degreeFactor * juce::MathConstants<double>::pi;
    const double minimum = getMinimum(), maximum = getMaximum();
    const double turn = angleRangeDegrees * degreeFactor * juce::MathConstants<double>::pi;
    if (!skewEnabled)
    {
        angle = ((getValue() - minimum) / (maximum - minimum)) * turn + startAngle;
        return;
    }
    normalisedValue = (getValue() - minimum) / (maximum - minimum);
    skewExponent = std::log(0.5) / std::log((skewCentre - minimum) / (maximum - minimum));
    angle = std::pow(normalisedValue, skewExponent) * turn + startAngle;
}

void Single_Image_Knob2::resized()
{
    drawWidth = getWidth() + drawMargin;
    drawHeight = getHeight() + drawMargin;
}

void Single_Image_Knob2::paint(juce::Graphics& g)
{
    if (!image.isValid() || g.getClipBounds().isEmpty())
        return;
    const int width = (int)drawWidth, height = (int)drawHeight;
    if (width <= 0 || height <= 0)
        return;
    if (scaledFrom != image || scaledImage.getWidth() != width || scaledImage.getHeight() != height)
    {
        scaledImage = image.rescaled(width, height);
        scaledFrom = image;
    }
    g.drawImageTransformed(scaledImage, juce::AffineTransform::rotation((float)angle, (float)(drawWidth / 2.0),
                                                                        (float)(drawHeight / 2.0)));
}

std::unique_ptr<Single_Image_Knob2> makeSingleImageKnob2(int drawMargin)
{
    auto knob = std::make_unique<Single_Image_Knob2>();
    knob->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    knob->setMouseDragSensitivity(180);
    knob->setSliderSnapsToMousePosition(false);
    knob->drawMargin = drawMargin;
    return knob;
}
