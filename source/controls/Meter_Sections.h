// The editor's two meter layers. Meter_Master (above the background) holds the eight level bars, the compressor's
// gain-reduction needle and the preamp's drive lamp, and its 18 ms tick moves every meter of both layers.
// Meter_Over (above the top layer) holds eight glows riding on the same levels, with no timer of its own.
//
// Every read of a processor meter advances that meter's display ramp by one step, so the display smoothing runs at the
// rate of these reads: each tick reads grMeter once and the four level meters' left and right readers once for the
// glows; every second tick reads the level meters once more for the bars and the drive meter once. Nothing else may
// read those meters while the layers live. Message thread.
//
// Both are the editor's meter parts themselves (Editor_Parts.h): full-size layers that let the mouse through.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Meters.h"
#include "editor/Editor_Parts.h"
#include "editor/Image_Prefetch.h"
#include "editor/Image_Sets.h"

#include <array>
#include <memory>
#include <vector>

class Kavo_Plugin_Template;
class Meter_Over;

class Meter_Master : public corvane::Meter_Layer
{
  public:
    static constexpr int tickMs = 18;
    static constexpr int fullSweepTicks = 30; // the needle's whole sweep is repainted every 30th tick
    static constexpr int lampFrames = 101;
    // +0.6 dB: the peak bars read a little hot.
    static constexpr double peakFactor = 1.0715193052376064;

    explicit Meter_Master(Kavo_Plugin_Template& processor);
    ~Meter_Master() override;

    // The pictures both layers fetch when built for the chosen models (the whole Main_Image_Set, the gain-reduction
    // face of the compressor model, the drive lamp of the preamp model), so that an opening editor can decode them
    // side by side beforehand. The needle strips (36 MB each decoded whole, about 2 MB each held compact) are decoded
    // after them on a worker of their own: until one arrives the face is shown without its needle.
    static std::vector<CorvaneImages::Id> picturesToOpenWith(const Kavo_Plugin_Template& processor);

    // The RMS bars span top - 130 .. top - 16 dB; the peak bars stay at -48 .. +1 dB.
    void setMeterRanges(int top) override;
    void layoutMeters() override;
    void loadStripImage() override;
    void loadMeterImages(int style) override;
    void applyMeterImages(int style) override;
    void enableImageBuffering() override;
    // A glow layer of another kind is not driven.
    void setOverlay(Overlay* overlay) override;

    void visibilityChanged() override;
    void paint(juce::Graphics&) override { painted = true; }
    void paintOverChildren(juce::Graphics&) override {}
    void resized() override {}

    // One tick, every 18 ms. The first tick after the first paint (or the tenth, for a layer never painted) lets the
    // needle strips decode.
    void timerCallback();

    // The ticks ride on the window's frames: JUCE wakes the message thread for every frame anyway (at the display's
    // rate), and a timer of the meters' own would wake it once more between two frames. At a frame every tick due by
    // the clock is run, so the pace stays 18 ms, and what the tick repaints goes to the screen in that same frame.
    // Frames count only while they come at most two ticks apart; otherwise (no window, a slow display, a window whose
    // frames stopped or stalled) a timer ticks instead, and the pace goes on from one to the other.
    void frame(double nowMs);
    bool ticksRideFrames() const { return fallbackTicks.getTimerInterval() != tickMs; }

    Kavo_Plugin_Template& processor;
    Main_Image_Set imageSet;
    std::array<std::unique_ptr<One_ImageMeter>, 8> bars; // bar i + 1
    std::unique_ptr<juce::ImageComponent> grBackground;
    std::unique_ptr<Multi_ImageMeter> grNeedle;
    std::unique_ptr<Multi_ImageMeter> driveLamp;
    juce::Image grFace1, grFace2;
    corvane::Deferred_Filmstrips::Strip grStrip1, grStrip2; // the needle strips, held compact
    juce::Image driveStrip;
    int grBoxWidth = 100, grBoxHeight = 100;
    int tickCount = 0;
    bool barPhase = false;
    float grRepaintX = 13, grRepaintY = 12, grRepaintBase = 50, grRepaintSpan = 50, grRepaintFull = 50,
          grRepaintHeight = 50;
    float driveRepaintX = 2, driveRepaintY = 3, driveRepaintWidth = 24, driveRepaintHeight = 24;
    Meter_Over* meterOver = nullptr;
    bool imageBufferingDone = false;
    int appliedStyle = 0; // the style whose face is shown, 0 before any
    bool painted = false;

    int chosenStyle() const override;

    // Whether a needle strip asked for is still being decoded.
    bool needlePending() const { return needles.pending(); }

  private:
    void updateBars();
    // Repaints of one bar tick: each bar where it or its markers moved, and where a glow of the overlay moved within
    // a bar (the glows are redrawn only there). Nothing for a meter that shows what it showed.
    void repaintChangedBars(const std::array<One_ImageMeter::Shown, 8>& barsBefore);
    void needleArrived(CorvaneImages::Id id, const corvane::Deferred_Filmstrips::Strip& strip);

    corvane::Deferred_Filmstrips needles;
    // What the last repaints showed: the needle's frame and gain, the lamp's frame, and each glow (editor coordinates).
    int needleFrameShown = -1;
    double needleGainShown = 1.0;
    bool needleMovedSinceSweep = false;
    float lampFrameShown = -1.0f;
    std::array<juce::Rectangle<int>, 8> glowsShown;
    // The host's values reach the controls at these ticks (see Frame_Attachments).
    corvane::Frame_Attachment::Frame_Source attachmentFrames;

    // Ticks while no frames come; while they do, it only looks every `watchMs` whether they still come.
    struct Fallback_Ticks : juce::Timer
    {
        explicit Fallback_Ticks(Meter_Master& m) : master(m) {}
        void timerCallback() override;
        Meter_Master& master;
    };
    static constexpr int watchMs = 100;
    double nextTickMs = 0.0;
    double lastFrameMs = -1.0e9;
    Fallback_Ticks fallbackTicks{*this};
    juce::VBlankAttachment frames;
};

class Meter_Over : public corvane::Meter_Layer::Overlay
{
  public:
    explicit Meter_Over(Kavo_Plugin_Template& processor);
    ~Meter_Over() override;

    // The RMS glows span top - 150 .. top - 15.75 dB; the peak glows stay at -50.5 .. +1 dB.
    void setMeterRanges(int top) override;
    void layoutMeters() override;
    // Reads the eight levels; the glows are redrawn only inside areas other components repaint.
    void updateLevels();

    void paint(juce::Graphics&) override {}
    void resized() override {}

    Kavo_Plugin_Template& processor;
    Main_Image_Set imageSet;
    std::array<std::unique_ptr<One_ImageMeter>, 8> glows; // glow i + 1
};
