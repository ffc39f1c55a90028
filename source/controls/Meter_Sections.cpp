/*
 * Drives the editor's meters, scaling fixed design coordinates by uiScale for layout. Meter_Master
 * builds the eight bars, the gain-reduction needle and the drive lamp, and each tick reads the
 * processor's meters and repaints only the areas that changed. Ticks come either from the window's
 * vblank frames through frame() or from Fallback_Ticks, and both end in timerCallback. That
 * callback takes up pending attachments, then moves the needle, the bars (every second tick) and,
 * through meterOver, the glows. Bar i and glow i follow barRows[i] and glowRows[i]. Needle strips
 * arrive later through needles and needleArrived.
 */
#include "controls/Meter_Sections.h"

#include "dsp/Level_Meter.h"
#include "editor/Sparse_Layer_Buffer.h"
#include "editor/Update_Pacer.h"
#include "processor/Kavo_Plugin_Template.h"

#include <algorithm>

namespace
{
enum class Reader
{
    left,
    right
};

// Picks one of the processor's four level meters by side and kind and dereferences its pointer, so
// those meters must exist while the layers read them.
Level_Meter& meterOf(Kavo_Plugin_Template& processor, bool input, bool peak)
{
    if (input)
        return peak ? *processor.inputPeakMeter : *processor.inputRmsMeter;
    return peak ? *processor.outputPeakMeter : *processor.outputRmsMeter;
}

// One bar's source meter and channel, its x in design units, the share of the bar image's width it
// takes, and the imageSet indices of its bar and marker pictures. The three zone columns are
// scaled by the marker scale in layoutMeters.
struct Bar_Row
{
    bool input, peak;
    Reader channel;
    int x;
    double widthFactor;
    int barMember, markerMember;
    bool markerScaleK; // markers of most bars are 10 % larger than the bar scale
    int columnHigh, columnMid, columnLow;
};

// Bars 1 to 8, left to right.
constexpr Bar_Row barRows[8] = {
    {true, true, Reader::left, 99, 0.9, 112, 128, true, 4, 3, 1},
    {true, false, Reader::left, 115, 0.9, 113, 129, false, 4, 3, 1},
    {true, false, Reader::right, 138, 0.9, 114, 130, false, 5, 4, 3},
    {true, true, Reader::right, 153, 0.94, 115, 131, true, 5, 3, 2},
    {false, true, Reader::left, 1278, 0.96, 116, 132, true, 1, 3, 3},
    {false, false, Reader::left, 1293, 0.9, 117, 133, true, 1, 3, 4},
    {false, false, Reader::right, 1317, 0.9, 118, 134, true, 1, 3, 5},
    {false, true, Reader::right, 1333, 0.9, 119, 135, true, -1, 2, 4},
};

struct Glow_Row
{
    bool input, peak;
    Reader channel;
    int x;
    int member;
};

// Same order of sources as barRows, so glow i rides on the same meter and channel as bar i; member
// is the glow picture's index in imageSet.
constexpr Glow_Row glowRows[8] = {
    {true, true, Reader::left, 78, 120},      {true, false, Reader::left, 91, 121},
    {true, false, Reader::right, 118, 122},   {true, true, Reader::right, 131, 123},
    {false, true, Reader::left, 1261, 124},   {false, false, Reader::left, 1273, 125},
    {false, false, Reader::right, 1300, 126}, {false, true, Reader::right, 1314, 127},
};

// Reads one channel of a level meter (one display-ramp step), scaled for the peak rows.
template <typename Row> double readLevel(Kavo_Plugin_Template& processor, const Row& row)
{
    // Each call is one read, so calling this twice in a tick for one row would step that meter's
    // display ramp twice.
    auto& meter = meterOf(processor, row.input, row.peak);
    const double level = row.channel == Reader::left ? meter.getLeftLevel() : meter.getRightLevel();
    // Only peak rows are scaled up; RMS rows return the meter's level unchanged.
    return row.peak ? level * Meter_Master::peakFactor : level;
}

// The drive lamp strip of each preamp model.
constexpr CorvaneImages::Id lampStrips[3] = {CorvaneImages::Id::meter_drive_lamp_m0,
                                             CorvaneImages::Id::meter_drive_lamp_m1,
                                             CorvaneImages::Id::meter_drive_lamp_m2};

// The model parameters, not the audio thread's copies (those move at a block boundary only): the meters' pictures
// follow a model change while the host is not processing, as the panels and the background do.
int chosenModel(const Kavo_Plugin_Template& processor, const char* parameterID, int audioThreadCopy)
{
    // A parameter ID the state does not know gives a null pointer, and then the audio thread's
    // copy is used; a raw value of 1.0 rounds to model 1.
    if (const auto* value = processor.valueTreeState.getRawParameterValue(parameterID))
        return juce::roundToInt(value->load());
    return audioThreadCopy;
}

int chosenCompModel(const Kavo_Plugin_Template& processor)
{
    return chosenModel(processor, ParamId::Comp_Select, processor.compModel.load());
}

int chosenPreampModel(const Kavo_Plugin_Template& processor)
{
    return chosenModel(processor, ParamId::Preamp_Select, processor.preampModel.load());
}

// A component not yet laid out has zero size and gets no repaint.
void repaintWhole(juce::Component& component)
{
    if (component.getWidth() > 0 && component.getHeight() > 0)
        component.repaint();
}
} // namespace

// Decoded needle strips are routed to needleArrived, and each vblank calls frame() with the
// current high-resolution millisecond count.
Meter_Master::Meter_Master(Kavo_Plugin_Template& p)
    : processor(p), grBackground(std::make_unique<juce::ImageComponent>()),
      grNeedle(std::make_unique<Multi_ImageMeter>()), driveLamp(std::make_unique<Multi_ImageMeter>()),
      needles([this](CorvaneImages::Id id, const corvane::Deferred_Filmstrips::Strip& strip)
              { needleArrived(id, strip); }),
      frames(this, [this] { frame(juce::Time::getMillisecondCounterHiRes()); })
{
    // Neither this layer nor its children take clicks, so the mouse reaches the controls below.
    setInterceptsMouseClicks(false, false);
    // Paints no pixel of its own: the layers over it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    grBackground->setImagePlacement(juce::RectanglePlacement::centred);
    grNeedle->setRange(-20.0f, 0.0f, 1.0f, true);

    // Only compressor models 0 and 1 have a face: model 0 gives style 1 and model 1 gives style 2.
    // Other models leave appliedStyle at 0 and show no face.
    const int model = chosenCompModel(processor);
    if (model == 0 || model == 1)
    {
        loadMeterImages(model + 1);
        applyMeterImages(model + 1);
    }

    for (auto& bar : bars)
    {
        bar = std::make_unique<One_ImageMeter>();
        bar->setLevel(0.0);
    }

    driveLamp->setRange(-26.0f, -2.0f, 1.0f, true);
    driveLamp->setLevel(0.0);
    loadStripImage();

    addAndMakeVisible(*grBackground);
    addAndMakeVisible(*grNeedle);
    for (auto& bar : bars)
        addAndMakeVisible(*bar);
    addAndMakeVisible(*driveLamp);

    // The timer starts at tickMs, so ticksRideFrames() is false until the first regular frame
    // moves the timer to watchMs.
    fallbackTicks.startTimer(tickMs);
}

Meter_Master::~Meter_Master()
{
    fallbackTicks.stopTimer();
}

void Meter_Master::frame(double nowMs)
{
    // Frames further apart than two ticks would slow the meters' smoothing down: the timer keeps the pace then.
    const bool regular = nowMs - lastFrameMs <= 2 * tickMs;
    lastFrameMs = nowMs;
    if (!regular)
    {
        // When ticks were riding frames, the timer goes back to tickMs and takes over; this
        // irregular frame runs no tick of its own.
        if (ticksRideFrames())
            fallbackTicks.startTimer(tickMs);
        return;
    }
    // Switching to frames: setting the timer to watchMs is what makes ticksRideFrames() true from
    // now on.
    if (!ticksRideFrames())
    {
        fallbackTicks.startTimer(watchMs);
        // The timer's pace goes on; one that is far off (no timer ran) starts now.
        if (nextTickMs < nowMs - 2 * tickMs || nextTickMs > nowMs + tickMs)
            nextTickMs = nowMs;
    }
    // Runs every tick due by the clock, each moving nextTickMs on by 18 ms. With 16.7 ms frames,
    // some frames run none, but never more than three run in one frame.
    for (int run = 0; run < 3 && nowMs >= nextTickMs; ++run)
    {
        timerCallback();
        nextTickMs += tickMs;
    }
    // Still behind after three runs: the lost ticks are dropped rather than piled onto the next
    // frame.
    if (nowMs >= nextTickMs)
        nextTickMs = nowMs + tickMs;
}

// While frames drive the ticks, this is only the 100 ms watch: it returns if a frame came within
// 36 ms. Otherwise it drops back to tick-rate timing and ticks itself.
void Meter_Master::Fallback_Ticks::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (master.ticksRideFrames())
    {
        if (now - master.lastFrameMs <= 2 * tickMs)
            return;
        startTimer(tickMs);
    }
    master.timerCallback();
    // Setting the clock here lets a later frame continue the timer's pace instead of restarting
    // it.
    master.nextTickMs = now + tickMs;
}

// Lists the whole main set, the face of compressor models 0 and 1, and the lamp of preamp models 0
// to 2; other models add nothing, and no needle strip is listed.
std::vector<CorvaneImages::Id> Meter_Master::picturesToOpenWith(const Kavo_Plugin_Template& p)
{
    using Id = CorvaneImages::Id;
    std::vector<Id> ids(std::begin(CorvaneImages::mainSet), std::end(CorvaneImages::mainSet));
    const int compModel = chosenCompModel(p);
    if (compModel == 0)
        ids.push_back(Id::meter_gr_face_1);
    else if (compModel == 1)
        ids.push_back(Id::meter_gr_face_2);
    const int preampModel = chosenPreampModel(p);
    if (preampModel >= 0 && preampModel <= 2)
        ids.push_back(lampStrips[(size_t)preampModel]);
    return ids;
}

void Meter_Master::setOverlay(Overlay* overlay)
{
    // An overlay of another kind casts to null, so the tick neither updates glows nor counts their
    // movement in the bar repaints.
    meterOver = dynamic_cast<Meter_Over*>(overlay);
}

// Example with top = 0: RMS bars span -130 .. -16 dB in steps of 13, and peak bars span -48 .. +1.
void Meter_Master::setMeterRanges(int top)
{
    for (size_t i = 0; i < bars.size(); ++i)
    {
        if (barRows[i].peak)
            bars[i]->setRange(-48.0f, 1.0f, 1.0f, true);
        else
            bars[i]->setRange((float)(top - 130), (float)(top - 16), 13.0f, true);
    }
}

void Meter_Master::layoutMeters()
{
    // k is the 10 % larger scale for the markers of rows flagged markerScaleK.
    const double s = processor.uiScale;
    const float k = (float)(s * 1.1);

    // grBoxWidth and grBoxHeight come from applyMeterImages, so the face must be applied before
    // this layout takes its size.
    grBackground->setBounds((int)(454 * s), (int)(177.5 * s), (int)(grBoxWidth * s), (int)(grBoxHeight * s + 0.5));
    grNeedle->setBounds(grBackground->getBounds());

    for (size_t i = 0; i < bars.size(); ++i)
    {
        const auto& row = barRows[i];
        auto& bar = *bars[i];
        const auto& barImage = imageSet[row.barMember];
        const auto& marker = imageSet[row.markerMember];
        // Example at s = 1 with a 20-pixel-wide bar image and a width factor of 0.9: the bar is 18
        // pixels wide, and its height is 0.8 of the image height.
        bar.setBounds((int)(row.x * s), (int)(214 * s), (int)(barImage.getWidth() * row.widthFactor * s),
                      (int)(barImage.getHeight() * 0.8 * s));

        const float scale = row.markerScaleK ? k : (float)s;
        // Bars 7 and 8 go through setBarImage with their own offsets; the other bars get their
        // fields written directly.
        if (i == 6)
            bar.setBarImage(barImage, 3, marker, scale, 3, -13, -2, 2);
        else if (i == 7)
            bar.setBarImage(barImage, 3, marker, scale, 2, -13, -3, 2);
        else
        {
            bar.barImage = barImage;
            bar.drawMode = 3;
            bar.markerImage = marker;
            // Zone columns are truncated after scaling; for example, 4 at a scale of 1.1 gives
            // 4.4, which becomes 4.
            bar.zoneColumnHigh = (int)((float)row.columnHigh * scale);
            bar.zoneColumnMid = (int)((float)row.columnMid * scale);
            bar.zoneColumnLow = (int)((float)row.columnLow * scale);
            bar.markerOffsetY = (int)(-13.0f * scale);
            bar.markerWidth = (float)marker.getWidth() * scale;
            bar.markerHeight = (float)marker.getHeight() * scale;
            bar.hasMarker = true;
        }
    }

    driveLamp->setBounds((int)(221 * s), (int)(528 * s), (int)(driveStrip.getWidth() * 0.8 * s),
                         (int)(driveStrip.getHeight() * 0.00990099 * 0.8 * s));

    const double needleWidth = grNeedle->getWidth(), needleHeight = grNeedle->getHeight();
    // These are the needle and lamp repaint rectangles used by the ticks, derived from the
    // needle's laid-out size; they are only right after this layout has run.
    grRepaintX = (float)(13 * s);
    grRepaintY = (float)(12 * s);
    grRepaintBase = (float)(0.4 * needleWidth);
    grRepaintSpan = (float)(0.47 * needleWidth);
    grRepaintFull = (float)(0.87 * needleWidth);
    grRepaintHeight = (float)(0.77 * needleHeight);
    driveRepaintX = (float)(2 * s);
    driveRepaintY = (float)(3 * s);
    driveRepaintWidth = driveRepaintHeight = (float)(24 * s);
}

// For a preamp model outside 0..2, driveStrip keeps its previous picture.
void Meter_Master::loadStripImage()
{
    const int model = chosenPreampModel(processor);
    if (model >= 0 && model <= 2)
        driveStrip = fetchImage(lampStrips[(size_t)model]);
    driveLamp->setImage(driveStrip, lampFrames, true, false);
    // A frame value no real frame has, so the next bar tick repaints the lamp.
    lampFrameShown = -1.0f;
}

// Style 1 loads face 1 and any other value loads face 2. A valid face means that style was already
// fetched, so each style's face and strip are fetched once.
void Meter_Master::loadMeterImages(int style)
{
    if (style == 1)
    {
        if (grFace1.isValid())
            return;
        grFace1 = fetchImage(CorvaneImages::Id::meter_gr_face_1);
        grStrip1 = needles.fetch(CorvaneImages::Id::meter_gr_needle_1);
        return;
    }
    if (grFace2.isValid())
        return;
    grFace2 = fetchImage(CorvaneImages::Id::meter_gr_face_2);
    grStrip2 = needles.fetch(CorvaneImages::Id::meter_gr_needle_2);
}

// The strip is stored for its style whatever is shown, but it only reaches grNeedle when that
// style is the applied one.
void Meter_Master::needleArrived(CorvaneImages::Id id, const corvane::Deferred_Filmstrips::Strip& strip)
{
    const int style = id == CorvaneImages::Id::meter_gr_needle_1 ? 1 : 2;
    (style == 1 ? grStrip1 : grStrip2) = strip;
    if (style != appliedStyle)
        return;
    grNeedle->setFilmstrip(strip, false);
    grNeedle->setLevel(processor.grMeter->getMaxLevel());
    // Forgetting the frame shown makes the next tick repaint the needle's area as well.
    needleFrameShown = -1;
    repaintWhole(*grNeedle);
}

// Only compressor model 1 maps to style 2; every other model, including ones with no face, maps to
// style 1.
int Meter_Master::chosenStyle() const
{
    return chosenCompModel(processor) == 1 ? 2 : 1;
}

void Meter_Master::applyMeterImages(int style)
{
    const auto& face = style == 1 ? grFace1 : grFace2;
    const auto& strip = style == 1 ? grStrip1 : grStrip2;
    appliedStyle = style;
    grBackground->setImage(face, juce::RectanglePlacement::stretchToFit);
    // The gain-reduction box is 0.8 of the face's pixel size; layoutMeters uses it for the
    // background and needle bounds.
    grBoxWidth = (int)(face.getWidth() * 0.8);
    grBoxHeight = (int)(face.getHeight() * 0.8);
    grNeedle->setFilmstrip(strip, false);
    grNeedle->setLevel(processor.grMeter->getMaxLevel());
    needleFrameShown = -1;
    grBackground->repaint();
}

// Buffers only the face once, and leaves alone a background that already has a cached image.
void Meter_Master::enableImageBuffering()
{
    if (imageBufferingDone)
        return;
    if (grBackground->getCachedComponentImage() == nullptr)
        grBackground->setBufferedToImage(true);
    imageBufferingDone = true;
}

// On becoming visible, the face and needle follow the compressor model chosen now, which may have
// changed while the layer was hidden.
void Meter_Master::visibilityChanged()
{
    if (!isVisible())
        return;
    const int model = chosenCompModel(processor);
    if (model == 0 || model == 1)
    {
        loadMeterImages(model + 1);
        applyMeterImages(model + 1);
    }
}

void Meter_Master::timerCallback()
{
    // First the host's values, so that a control they move is shown at this tick's frame with the meters.
    corvane::Frame_Attachment::takeUpPending();
    ++tickCount;
    // Needle decoding starts once the layer has painted, or after ten ticks (about 180 ms) if it
    // never paints.
    if (painted || tickCount > 10)
        needles.start();
    // While the panel is open no processor meter is read, so the display ramps do not advance.
    if (processor.panelOpen)
        return;

    const double gain = processor.grMeter->getMaxLevel();
    grNeedle->setLevel(gain);
    // The needle's area reaches further left the lower the gain: the old and the new position are both covered.
    if ((int)grNeedle->frameIndex != needleFrameShown)
    {
        const double lowerGain = std::min(gain, needleGainShown);
        grNeedle->repaint((int)grRepaintX, (int)grRepaintY,
                          (int)((double)grRepaintSpan * (1.0 - lowerGain) + (double)grRepaintBase),
                          (int)grRepaintHeight);
        needleFrameShown = (int)grNeedle->frameIndex;
        needleMovedSinceSweep = true;
    }
    needleGainShown = gain;
    // Every 30th tick, if the needle moved since the last sweep, its whole width is repainted,
    // covering anything the narrower repaints left.
    if (tickCount % fullSweepTicks == 0 && needleMovedSinceSweep)
    {
        grNeedle->repaint((int)grRepaintX, (int)grRepaintY, (int)grRepaintFull, (int)grRepaintHeight);
        needleMovedSinceSweep = false;
    }

    // Bars move on every second tick only; the snapshot is taken before updateBars so changedArea
    // can compare against it.
    const bool barsDue = !barPhase;
    barPhase = !barPhase;
    std::array<One_ImageMeter::Shown, 8> barsBefore;
    for (size_t i = 0; i < bars.size(); ++i)
        barsBefore[i] = bars[i]->shown();
    if (barsDue)
        updateBars();

    if (meterOver != nullptr && !processor.panelOpen)
        meterOver->updateLevels();
    if (barsDue)
    {
        // Runs after the overlay's levels are updated, so the glow positions compared are this
        // tick's.
        repaintChangedBars(barsBefore);
        // The bars' frame: values waiting in this window are shown into the same paint.
        if (auto* window = getTopLevelComponent())
            corvane::Update_Pacer::frameTick(*window);
    }
}

void Meter_Master::repaintChangedBars(const std::array<One_ImageMeter::Shown, 8>& barsBefore)
{
    // Each glow's old and new place, kept apart: a glow on the input side says nothing about the output bars.
    std::array<juce::Rectangle<int>, 8> glowsMoved;
    if (meterOver != nullptr)
    {
        for (size_t j = 0; j < meterOver->glows.size() && j < glowsMoved.size(); ++j)
        {
            const auto& glow = *meterOver->glows[j];
            // The glow's marker area, moved from glow-local coordinates into the layer's
            // coordinates, which the full-size layers share with the bars.
            const auto now = glow.secondMarkerArea().translated(glow.getX(), glow.getY());
            // A glow that did not move leaves its slot empty, which adds nothing to any bar's
            // area.
            if (now != glowsShown[j])
                glowsMoved[j] = now.getUnion(glowsShown[j]);
            glowsShown[j] = now;
        }
    }
    for (size_t i = 0; i < bars.size(); ++i)
    {
        auto& bar = *bars[i];
        if (bar.getWidth() <= 0 || bar.getHeight() <= 0)
            continue;
        // Each moved glow's part inside this bar is taken into bar-local coordinates and joined to
        // the bar's own change, then clipped to the bar.
        auto area = bar.changedArea(barsBefore[i]);
        for (const auto& moved : glowsMoved)
            area = area.getUnion(moved.getIntersection(bar.getBounds()).translated(-bar.getX(), -bar.getY()));
        area = area.getIntersection(bar.getLocalBounds());
        if (!area.isEmpty())
            bar.repaint(area);
    }
}

// Reads each bar's row exactly once per bar tick, plus one drive-meter read.
void Meter_Master::updateBars()
{
    // Peak bars first (1, 4, 5, 8), then the RMS bars (2, 3, 6, 7): the order in which the meters' ramps are read.
    static constexpr size_t order[8] = {0, 3, 4, 7, 1, 2, 5, 6};
    for (size_t step = 0; step < 8; ++step)
    {
        const size_t i = order[step];
        bars[i]->setLevelWithZones(readLevel(processor, barRows[i]), 0.7, 0.3);
    }

    driveLamp->setLevel(processor.driveMeter->getLevel());
    // The lamp repaints its fixed rectangle only when its frame changes.
    if (driveLamp->frameIndex != lampFrameShown)
    {
        driveLamp->repaint((int)driveRepaintX, (int)driveRepaintY, (int)driveRepaintWidth, (int)driveRepaintHeight);
        lampFrameShown = driveLamp->frameIndex;
    }
}

// Builds the eight glows at level 0; they are read and laid out only through the master's calls.
Meter_Over::Meter_Over(Kavo_Plugin_Template& p) : processor(p)
{
    // Paints no pixel of its own: the layers in it can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    setInterceptsMouseClicks(false, false);
    for (auto& glow : glows)
    {
        glow = std::make_unique<One_ImageMeter>();
        glow->setLevel(0.0);
    }
    for (auto& glow : glows)
        addAndMakeVisible(*glow);
}

Meter_Over::~Meter_Over() = default;

void Meter_Over::setMeterRanges(int top)
{
    for (size_t i = 0; i < glows.size(); ++i)
    {
        if (glowRows[i].peak)
            glows[i]->setRange(-50.5f, 1.0f, 1.0f, true);
        else
            glows[i]->setRange((float)(top - 150), (float)top - 15.75f, 13.0f, true);
    }
}

void Meter_Over::layoutMeters()
{
    const double s = processor.uiScale;
    for (size_t i = 0; i < glows.size(); ++i)
    {
        const auto& image = imageSet[glowRows[i].member];
        // Glows are as wide as their scaled picture and 510 design units tall, starting at y 189.
        glows[i]->setBounds((int)(glowRows[i].x * s), (int)(189 * s), (int)(image.getWidth() * s), (int)(510 * s));
        glows[i]->setSecondMarkerImage(image, (float)s);
    }
}

// Called once per master tick, so each glow's meter channel is read once per tick.
void Meter_Over::updateLevels()
{
    for (size_t i = 0; i < glows.size(); ++i)
        glows[i]->setLevel(readLevel(processor, glowRows[i]));
}
