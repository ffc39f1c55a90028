// The two picture sliders every knob is built on: a filmstrip frame picked by the value (Multi_Image_Knob) and one
// picture turned about its centre (Single_Image_Knob2). Dragging, the wheel and parameter binding are juce::Slider's;
// the owning knob sets them up. Message thread only.
#pragma once

#include "editor/Scaled_Frames.h"
#include "editor/Update_Pacer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The filmstrip knob draws a frame made beforehand at the size it is shown (corvane::Scaled_Frames), as one blit, and
// repaints only when the frame it shows changes: a host moving the value within one frame repaints nothing. Both
// come from the knob's own CachedComponentImage, which stands in for the component's paint and answers its repaints.
// A host's values reach the screen at the pace of corvane::Update_Pacer; the knob follows the user's hand at once.
class Multi_Image_Knob : public juce::Slider, private juce::AsyncUpdater
{
  public:
    Multi_Image_Knob();
    ~Multi_Image_Knob() override;

    // Call after the slider's range is final and whenever the strip changes; does not repaint.
    void setFilmstrip(const juce::Image& newStrip, int frames, bool isHorizontal);
    // The draw size for the editor scale `scale`; repaints.
    void updateDrawSize(float scale);
    // The frame of the current value; repaints when that frame differs from the one shown, or when repaintPending is
    // set.
    void updateFrame();

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The frame shown, at the size and display scale it is drawn (invalid before the knob has a size and a strip).
    const corvane::Scaled_Frames::Frame& shownFrame() const { return shown; }
    int shownFrameIndex() const { return shownIndex; }
    // Paints that had to resample the strip because no frame was ready at the display's scale (tests).
    int resampledPaints() const { return resampledPaintCount; }
    // A host's value whose frame waits for its turn.
    bool frameWaiting() const { return pacer.isWaiting(); }

    juce::Image strip;
    int frameCount = 0;
    bool horizontal = true;
    int frameWidth = 0, frameHeight = 0;
    int sourceX = 0, sourceY = 0;
    int drawMargin = 1;
    float scaledDrawMargin = 1.0f;
    int frameIndex = 0;
    int drawWidth = 0, drawHeight = 0;
    double linearFactor = 1.0;
    bool repaintPending = false;

  private:
    friend class Knob_Frame_Blit;
    int frameForValue();
    // Brings the shown frame up to the value, the strip and the size; true when what the knob shows changed.
    bool refreshShownFrame();
    // Asked by every repaint of the knob: whether it has to reach the screen.
    bool takeRepaint();
    // Whether the frame may follow the value now: always for a new layout or a knob in the user's hand, else at the
    // pace (a frame held back is shown by the pacer).
    bool mayFollowValueNow();
    void showPacedFrame();
    void drawShownFrame(juce::Graphics& g);
    void handleAsyncUpdate() override;
    float estimatedPixelScale() const;

    std::shared_ptr<corvane::Scaled_Frames> scaledFrames;
    corvane::Scaled_Frames::Frame shown;
    int shownIndex = -1;
    float pixelScale = 1.0f;
    bool layoutChanged = true;
    bool repaintWanted = true;
    int resampledPaintCount = 0;
    corvane::Update_Pacer pacer{*this, [this] { showPacedFrame(); }};
};

std::unique_ptr<Multi_Image_Knob> makeMultiImageKnob(int drawMargin);

class Single_Image_Knob2 : public juce::Slider
{
  public:
    Single_Image_Knob2();
    ~Single_Image_Knob2() override;

    // Stores the turn (degrees) and recomputes the angle from the current value; does not repaint.
    void updateAngle(double newAngleRangeDegrees);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The conversion factor this knob uses for every degree (a rounded 1/180).
    static constexpr double degreeFactor = 0.00555556;

    juce::Image image;
    double startAngleDegrees = 0.0;
    double angleRangeDegrees = 1.0;
    double startAngle = 0.0;
    double angle = 1.0;
    bool skewEnabled = false;
    double skewCentre = 1.0;
    double normalisedValue = 1.0;
    double skewExponent = 1.0;
    int drawMargin = 1;
    double drawWidth = 1.0, drawHeight = 1.0;

  private:
    // The picture at the draw size, made again only when that size or the picture changes: only the turn is left to
    // each paint.
    juce::Image scaledImage, scaledFrom;
};

std::unique_ptr<Single_Image_Knob2> makeSingleImageKnob2(int drawMargin);
