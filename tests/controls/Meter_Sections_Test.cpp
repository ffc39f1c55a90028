// The editor's meter layers on a processor: layout at scale 1, how often each tick reads the processor's meters (each
// read advances a display ramp), the needle and lamp frames read back from the strips' frame tags, the ranges, and
// both layers' picture following the levels (written to the build tree).
#include "Frame_Tag.h"
#include "controls/Frame_Attachments.h"
#include "controls/Meter_Sections.h"
#include "dsp/Level_Meter.h"
#include "editor/Update_Pacer.h"
#include "processor/Kavo_Plugin_Template.h"
#include "support/Picture_Checks.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{
using corvane_test::differingPixels;
using corvane_test::meanBrightness;
using corvane_test::writeSnapshotPng;

constexpr int rampSteps = 1000;

// A meter whose display ramp moves 1/1000 of the way per read, so its next read tells how often it was read.
void countReads(Level_Meter& meter, double from, double to)
{
    meter.prepared = true;
    meter.outLeft = from;
    meter.outRight = from;
    meter.setDisplaySteps(0.0f, 1.0f); // no smoothing: every ramp jumps to `from`
    meter.getLeftLevel();
    meter.getRightLevel();
    meter.getMaxLevel();
    meter.setDisplaySteps((float)rampSteps, 1.0f);
    meter.getLeftLevel(); // applies the new length; the ramps stay at `from`
    meter.getRightLevel();
    meter.getMaxLevel();
    meter.outLeft = to;
    meter.outRight = to;
}

void countDriveReads(Drive_Meter& meter)
{
    meter.prepare(0.0f, 1.0f);
    meter.getLevel();
    meter.prepare((float)rampSteps, 1.0f);
    meter.getLevel();
    meter.value = 1.0;
}

// Reads taken since countReads, the probe read itself excluded (one step of the ramp is a read).
int readsOf(double probe, double from, double to)
{
    return juce::roundToInt((probe - from) / (to - from) * rampSteps) - 1;
}

struct Meter_Fixture : ::testing::Test
{
    Kavo_Plugin_Template processor;
    std::unique_ptr<Meter_Master> master;
    std::unique_ptr<Meter_Over> over;

    void SetUp() override
    {
        processor.uiScale = 1.0f;
        // As the editor builds them.
        master = std::make_unique<Meter_Master>(processor);
        master->setMeterRanges(0);
        over = std::make_unique<Meter_Over>(processor);
        over->setMeterRanges(0);
        master->meterOver = over.get();
        master->setBounds(0, 0, 1456, 832);
        over->setBounds(0, 0, 1456, 832);
        master->layoutMeters();
        over->layoutMeters();
        // The needle strip is decoded on a worker after the layer is built and arrives through the message loop.
        ASSERT_TRUE(corvane_test::runMessagesUntil([this] { return !master->needlePending(); }));
        ASSERT_TRUE(master->grNeedle->filmstrip != nullptr);
    }

    void TearDown() override
    {
        over.reset();
        master.reset();
    }

    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            master->timerCallback();
    }
};

double pacedNowMs = 0.0;
double pacedClock()
{
    return pacedNowMs;
}

TEST_F(Meter_Fixture, AValueWaitingInTheWindowShowsAtTheBarsTickAndByItselfWhilePanelsStopThem)
{
    pacedNowMs = 1.0e6;
    corvane::Update_Pacer::setClock(pacedClock);
    juce::Component window, control;
    window.addChildComponent(*master);
    window.addChildComponent(control);
    int shows = 0;
    corvane::Update_Pacer pacer{control, [&] { ++shows; }};

    ticks(2); // one of any two ticks is the bars'
    pacer.request();
    pacedNowMs += 5.0;
    pacer.request();
    ASSERT_TRUE(pacer.isWaiting());
    ticks(2);
    EXPECT_EQ(shows, 1) << "not before its turn";
    pacedNowMs += 40.0;
    ticks(2);
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(pacer.showsAtFrames(), 1) << "shown by the bars' tick, into their paint";

    // A pop-up panel stops the meters: a value still reaches the screen.
    processor.panelOpen = true;
    pacedNowMs += 5.0;
    pacer.request();
    ASSERT_TRUE(pacer.isWaiting());
    ticks(2);
    EXPECT_TRUE(pacer.isWaiting());
    EXPECT_TRUE(corvane_test::runMessagesUntil([&] { return !pacer.isWaiting(); }));
    EXPECT_EQ(shows, 3);
    EXPECT_EQ(pacer.showsAtFrames(), 1);

    processor.panelOpen = false;
    window.removeChildComponent(master.get());
    corvane::Update_Pacer::setClock(nullptr);
}

TEST_F(Meter_Fixture, TheHostsValuesReachTheControlsAtEveryTickPanelsOpenOrNot)
{
    // The meters tick for the attachments: their own timer rests, and a host's value is shown by the next tick.
    juce::Slider slider;
    auto attachment = corvane::attachSlider(processor.valueTreeState, ParamId::Threshold, slider);
    ASSERT_NE(attachment, nullptr);
    EXPECT_FALSE(corvane::Frame_Attachment::ownTimerRuns());
    auto& threshold = corvane_test::parameter(processor, ParamId::Threshold);
    for (const bool panelOpen : {false, true})
    {
        processor.panelOpen = panelOpen;
        const float normalised = panelOpen ? 0.2f : 0.8f;
        std::thread host([&] { threshold.setValueNotifyingHost(normalised); });
        host.join();
        EXPECT_NE((float)slider.getValue(), threshold.convertFrom0to1(normalised));
        ticks(1);
        EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(normalised)) << panelOpen;
    }
    processor.panelOpen = false;
}

TEST_F(Meter_Fixture, TicksKeepTheir18MsPaceWhateverPaceTheFramesCome)
{
    struct Case
    {
        const char* name;
        std::vector<double> frames; // ms
        int ticks;
        bool rideFrames;
    };
    const auto every = [](double intervalMs, double spanMs)
    {
        std::vector<double> at;
        for (int k = 0; k * intervalMs <= spanMs; ++k)
            at.push_back(k * intervalMs);
        return at;
    };
    // Each case's first frame comes long after the last case's, so the frames start counting at its second frame (no
    // timer runs here to keep the pace in between).
    const std::vector<Case> cases{
        // Ticks due at 10, 28, ... 982 ms.
        {"100 Hz, the fallback rate of a screen that names none", every(10.0, 990.0), 55, true},
        // At 16.7, 34.7, ... 970.7 ms.
        {"60 Hz", every(1000.0 / 60.0, 990.0), 54, true},
        // Frames further apart than two ticks would slow the meters down: the timer keeps the pace.
        {"25 Hz", every(40.0, 990.0), 0, false},
        // A frame 100 ms late hands the pace to the timer; the next regular frame takes it back.
        {"a late frame", {0.0, 10.0, 20.0, 120.0, 130.0, 140.0, 150.0}, 1 + 1 + 1, true},
    };
    double origin = 1.0e6;
    for (const auto& c : cases)
    {
        origin += 1.0e5;
        const int before = master->tickCount;
        for (const double at : c.frames)
            master->frame(origin + at);
        EXPECT_EQ(master->tickCount - before, c.ticks) << c.name;
        EXPECT_EQ(master->ticksRideFrames(), c.rideFrames) << c.name;
    }
}

TEST_F(Meter_Fixture, TicksRideTheWindowsFramesWhileItIsOnScreenAndATimerOtherwise)
{
    juce::Component window;
    window.setBounds(0, 0, 1456, 832);
    window.addAndMakeVisible(*master);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return master->ticksRideFrames(); }));
    int from = master->tickCount;
    EXPECT_TRUE(
        corvane_test::runMessagesUntil([&] { return master->tickCount >= from + 10 && master->ticksRideFrames(); }));

    // Off screen the frames stop; the timer notices and ticks again.
    window.removeFromDesktop();
    EXPECT_TRUE(corvane_test::runMessagesUntil([&] { return !master->ticksRideFrames(); }));
    from = master->tickCount;
    EXPECT_TRUE(corvane_test::runMessagesUntil([&] { return master->tickCount >= from + 10; }));
    window.removeChildComponent(master.get());
}

TEST_F(Meter_Fixture, LayoutAtScaleOne)
{
    EXPECT_EQ(master->bars[0]->getBounds(), juce::Rectangle<int>(99, 214, 25, 489));
    EXPECT_EQ(master->bars[3]->getBounds(), juce::Rectangle<int>(153, 214, 26, 489));
    EXPECT_EQ(master->grNeedle->getBounds(), juce::Rectangle<int>(454, 177, 192, 99));
    EXPECT_EQ(master->grBackground->getBounds(), master->grNeedle->getBounds());
    EXPECT_EQ(master->driveLamp->getBounds(), juce::Rectangle<int>(221, 528, 28, 28));
    EXPECT_EQ(over->glows[0]->getBounds(), juce::Rectangle<int>(78, 189, 64, 510));
    EXPECT_EQ(over->glows[7]->getBounds(), juce::Rectangle<int>(1314, 189, 64, 510));

    // Markers: bar 1 at 1.1 x scale, bar 2 at the plain scale, bar 8 through the bar-image setter.
    EXPECT_EQ(master->bars[0]->zoneColumnHigh, 4);
    EXPECT_EQ(master->bars[0]->markerOffsetY, -14);
    EXPECT_FLOAT_EQ(master->bars[1]->markerWidth, 18.0f);
    EXPECT_EQ(master->bars[7]->zoneColumnHigh, -1);
    EXPECT_EQ(master->bars[7]->zoneColumnLow, 4);
    EXPECT_EQ(master->bars[0]->drawMode, 3);
}

TEST_F(Meter_Fixture, GainReductionFaceIsTheChosenModelsBeforeTheAudioThreadFollows)
{
    // "Comp Select" moved while the host is not processing: the audio thread's copy still says model 0.
    auto& select = *processor.valueTreeState.getParameter(ParamId::Comp_Select);
    select.setValueNotifyingHost(select.convertTo0to1(1.0f));
    ASSERT_EQ(processor.compModel.load(), 0);
    Meter_Master fresh(processor);
    EXPECT_TRUE(fresh.grFace2.isValid());
    EXPECT_FALSE(fresh.grFace1.isValid()) << "the model not chosen is not fetched";
    EXPECT_TRUE(fresh.grBackground->getImage() == fresh.grFace2);
    EXPECT_EQ(fresh.grBoxWidth, 192);
    EXPECT_EQ(fresh.grBoxHeight, 99);
    const auto face = fresh.grFace2;
    fresh.loadMeterImages(2);
    EXPECT_TRUE(fresh.grFace2 == face) << "a loaded style is not fetched again";
}

TEST_F(Meter_Fixture, EachTickReadsEveryMeterAsOftenAsItsDisplayNeeds)
{
    countReads(*processor.grMeter, 1.0, 0.0);
    for (auto* meter : {processor.inputPeakMeter.get(), processor.inputRmsMeter.get(), processor.outputPeakMeter.get(),
                        processor.outputRmsMeter.get()})
        countReads(*meter, 0.0, 1.0);
    countDriveReads(*processor.driveMeter);

    const int tickCount = 7; // bars on ticks 1, 3, 5, 7
    ticks(tickCount);
    EXPECT_EQ(master->tickCount, tickCount);

    EXPECT_EQ(readsOf(processor.grMeter->getMaxLevel(), 1.0, 0.0), 7) << "gain reduction: once per tick";
    for (auto* meter : {processor.inputPeakMeter.get(), processor.inputRmsMeter.get(), processor.outputPeakMeter.get(),
                        processor.outputRmsMeter.get()})
    {
        EXPECT_EQ(readsOf(meter->getLeftLevel(), 0.0, 1.0), 7 + 4) << "glows every tick, bars every second";
        EXPECT_EQ(readsOf(meter->getRightLevel(), 0.0, 1.0), 7 + 4);
        EXPECT_EQ(readsOf(meter->getMaxLevel(), 0.0, 1.0), 0) << "the level bars never read the larger channel";
    }
    EXPECT_EQ(readsOf(processor.driveMeter->getLevel(), 0.0, 1.0), 4) << "drive: with the bars";
}

TEST_F(Meter_Fixture, OpenPanelFreezesBothLayersButKeepsTheTickCount)
{
    countReads(*processor.inputPeakMeter, 0.0, 1.0);
    countReads(*processor.grMeter, 1.0, 0.0);
    processor.panelOpen = true;
    ticks(5);
    EXPECT_EQ(master->tickCount, 5);
    EXPECT_EQ(readsOf(processor.inputPeakMeter->getLeftLevel(), 0.0, 1.0), 0);
    EXPECT_EQ(readsOf(processor.grMeter->getMaxLevel(), 1.0, 0.0), 0);

    processor.panelOpen = false;
    master->meterOver = nullptr;
    countReads(*processor.inputPeakMeter, 0.0, 1.0);
    ticks(2);
    EXPECT_EQ(readsOf(processor.inputPeakMeter->getLeftLevel(), 0.0, 1.0), 1) << "bars only, without the glow layer";
    EXPECT_FALSE(master->barPhase) << "the sixth tick showed the bars, the seventh did not";
}

TEST_F(Meter_Fixture, NeedleAndLampFramesReadBackFromTheStrips)
{
    const struct
    {
        double gain;
        int frame;
    } needleCases[] = {{1.0, 400}, {0.5, 280}, {0.1, 0}, {0.05, 0}};
    processor.grMeter->setDisplaySteps(0.0f, 1.0f);
    processor.grMeter->prepared = true;
    for (const auto& c : needleCases)
    {
        processor.grMeter->outLeft = c.gain;
        processor.grMeter->outRight = c.gain;
        master->timerCallback();
        EXPECT_EQ(Frame_Tag::read(master->grNeedle->currentFrame(), 0, 0), c.frame) << c.gain;
    }

    const struct
    {
        double drive;
        int frame;
    } lampCases[] = {{0.1, 26}, {1.0, 100}, {0.0, 0}};
    processor.driveMeter->prepare(0.0f, 1.0f);
    for (const auto& c : lampCases)
    {
        processor.driveMeter->value = c.drive;
        master->barPhase = false;
        master->timerCallback();
        const auto& lamp = *master->driveLamp;
        EXPECT_EQ(Frame_Tag::read(lamp.strip, (int)lamp.sourceX, (int)lamp.sourceY), c.frame) << c.drive;
    }
}

TEST_F(Meter_Fixture, PeakBarsReadHotAndRmsRangesFollowTheMeterScale)
{
    for (auto* meter : {processor.inputPeakMeter.get(), processor.inputRmsMeter.get()})
    {
        meter->setDisplaySteps(0.0f, 1.0f);
        meter->prepared = true;
        meter->outLeft = 1.0;
        meter->outRight = 1.0;
    }
    master->barPhase = false;
    master->timerCallback();
    EXPECT_NEAR(master->bars[0]->position, 48.6 / 49.0, 1e-4) << "+0.6 dB on the peak bars";
    EXPECT_NEAR(over->glows[0]->position, 51.1 / 51.5, 1e-4);

    const struct
    {
        int top;
        float masterMin, masterMax, overMin, overMax;
    } ranges[] = {{0, -130.0f, -16.0f, -150.0f, -15.75f},
                  {2, -128.0f, -14.0f, -148.0f, -13.75f},
                  {-7, -137.0f, -23.0f, -157.0f, -22.75f}};
    for (const auto& r : ranges)
    {
        master->setMeterRanges(r.top);
        over->setMeterRanges(r.top);
        EXPECT_EQ(master->bars[1]->minDb, r.masterMin);
        EXPECT_EQ(master->bars[1]->maxDb, r.masterMax);
        EXPECT_EQ(master->bars[1]->curve, 13.0f);
        EXPECT_EQ(over->glows[2]->minDb, r.overMin);
        EXPECT_EQ(over->glows[2]->maxDb, r.overMax);
        EXPECT_EQ(master->bars[4]->minDb, -48.0f) << "the peak ranges stay";
        EXPECT_EQ(over->glows[4]->minDb, -50.5f);
    }
}

TEST_F(Meter_Fixture, BothLayersPictureTheLevelsTheyAreGiven)
{
    const auto paintAtLevel = [this](double level)
    {
        for (auto* meter : {processor.inputPeakMeter.get(), processor.inputRmsMeter.get(),
                            processor.outputPeakMeter.get(), processor.outputRmsMeter.get(), processor.grMeter.get()})
        {
            meter->setDisplaySteps(0.0f, 1.0f);
            meter->prepared = true;
            meter->outLeft = level;
            meter->outRight = level * 0.5;
        }
        processor.driveMeter->prepare(0.0f, 1.0f);
        processor.driveMeter->value = 0.3;
        // Two ticks: the bars read on every second one.
        master->timerCallback();
        master->timerCallback();

        juce::Image picture(juce::Image::ARGB, 1456, 832, true);
        {
            juce::Graphics g(picture);
            g.fillAll(juce::Colours::darkgrey);
            master->paintEntireComponent(g, false);
            over->paintEntireComponent(g, false);
        }
        return picture;
    };
    const auto quiet = paintAtLevel(0.001);
    const auto loud = paintAtLevel(0.5);

    // The input peak bar and its glow light up with the level; the drive lamp, fed the same value both times, stays.
    for (auto* meter : {master->bars[0].get(), over->glows[0].get()})
    {
        const auto area = meter->getBounds();
        EXPECT_GT(differingPixels(quiet, loud, area), 0) << area.toString();
        EXPECT_GT(meanBrightness(loud, area), meanBrightness(quiet, area)) << area.toString();
    }
    EXPECT_TRUE(writeSnapshotPng(loud, juce::File(CORVANE_SNAPSHOT_DIR), "meter_sections.png"));
}
// Records, instead of buffering anything, the areas repainted within the component it is set on.
struct Repaint_Recorder : juce::CachedComponentImage
{
    std::vector<juce::Rectangle<int>> areas;
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back({0, 0, 1 << 16, 1 << 16});
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}

    juce::Rectangle<int> bounds() const
    {
        juce::Rectangle<int> all;
        for (const auto& a : areas)
            all = all.getUnion(a);
        return all;
    }
};

// Both layers in a window-sized parent that records what their ticks repaint, every meter held at one level.
struct Meter_Repaint_Fixture : Meter_Fixture
{
    juce::Component stage;
    Repaint_Recorder* recorder = nullptr;

    void SetUp() override
    {
        Meter_Fixture::SetUp();
        stage.setBounds(0, 0, 1456, 832);
        stage.addAndMakeVisible(*master);
        stage.addAndMakeVisible(*over);
        stage.setVisible(true);
        recorder = new Repaint_Recorder();
        stage.setCachedComponentImage(recorder);

        for (auto* meter : {processor.inputPeakMeter.get(), processor.inputRmsMeter.get(),
                            processor.outputPeakMeter.get(), processor.outputRmsMeter.get(), processor.grMeter.get()})
        {
            meter->setDisplaySteps(0.0f, 1.0f);
            meter->prepared = true;
            meter->outLeft = 0.3;
            meter->outRight = 0.3;
        }
        processor.driveMeter->prepare(0.0f, 1.0f);
        processor.driveMeter->value = 0.3;
        // Past the needle's first full sweep, which follows its move to the level.
        ticks(Meter_Master::fullSweepTicks);
        recorder->areas.clear();
    }

    void TearDown() override
    {
        stage.setCachedComponentImage(nullptr);
        stage.removeAllChildren();
        Meter_Fixture::TearDown();
    }
};

TEST_F(Meter_Repaint_Fixture, MetersThatShowTheSameLevelRepaintNothing)
{
    // Sixty ticks take in two of the needle's full sweeps.
    ticks(60);
    EXPECT_TRUE(recorder->areas.empty()) << recorder->bounds().toString();
}

TEST_F(Meter_Repaint_Fixture, AMovingMeterRepaintsOnlyWhatItChanged)
{
    const auto inputBars = master->bars[0]->getBounds().getUnion(master->bars[3]->getBounds());
    const struct
    {
        const char* meter;
        std::function<void()> move;
        juce::Rectangle<int> region; // where every repaint must fall
        double largestShare;         // of that region's area, repainted at most
    } cases[] = {
        // The input peak bar rises by about 60 rows of 489: its band and marker, and its glow (taller than the step)
        // where it lies over the input bars.
        {"input peak, left", [this] { processor.inputPeakMeter->outLeft = 0.6; }, inputBars, 0.6},
        {"gain reduction", [this] { processor.grMeter->outLeft = processor.grMeter->outRight = 0.7; },
         master->grNeedle->getBounds(), 1.0},
        {"drive", [this] { processor.driveMeter->value = 0.9; }, master->driveLamp->getBounds(), 1.0},
    };
    for (const auto& c : cases)
    {
        recorder->areas.clear();
        c.move();
        ticks(2);
        ASSERT_FALSE(recorder->areas.empty()) << c.meter << " moved and was not repainted";
        juce::RectangleList<int> repainted;
        for (const auto& area : recorder->areas)
        {
            EXPECT_TRUE(c.region.contains(area))
                << c.meter << ": " << area.toString() << " outside " << c.region.toString();
            repainted.add(area);
        }
        double repaintedArea = 0.0;
        for (const auto& r : repainted)
            repaintedArea += (double)r.getWidth() * r.getHeight();
        EXPECT_LE(repaintedArea, c.largestShare * c.region.getWidth() * c.region.getHeight()) << c.meter;
        // Settled at the new level: nothing more to repaint.
        ticks(2);
        recorder->areas.clear();
        ticks(4);
        EXPECT_TRUE(recorder->areas.empty()) << c.meter << ": " << recorder->bounds().toString();
    }
}

// The meters as JUCE draws their pictures resampled at every paint: the reference the scaled copies must match.
juce::Image referenceMeters(Meter_Master& master, Meter_Over& over, int width, int height)
{
    juce::Image picture(juce::Image::ARGB, width, height, true);
    juce::Graphics g(picture);
    g.fillAll(juce::Colours::darkgrey);
    const auto inside = [&g](const juce::Component& c, auto draw)
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(c.getBounds());
        g.setOrigin(c.getPosition());
        draw();
    };
    inside(*master.grBackground, [&] { master.grBackground->paintEntireComponent(g, false); });
    inside(*master.grNeedle,
           [&]
           {
               const auto frame = master.grNeedle->currentFrame();
               g.drawImage(frame, 0, 0, master.grNeedle->getWidth(), master.grNeedle->getHeight(), 0, 0,
                           frame.getWidth(), frame.getHeight());
           });
    const auto drawMeter = [&](One_ImageMeter& m)
    {
        inside(m,
               [&]
               {
                   const double top = (1.0 - m.position) * (double)m.levelHeight;
                   if (m.barImage.isValid())
                   {
                       juce::Graphics::ScopedSaveState barState(g);
                       g.reduceClipRegion(0, (int)top, m.getWidth(), m.getHeight());
                       g.drawImage(m.barImage, 0, 0, m.getWidth(), m.getHeight(), 0, 0, m.barImage.getWidth(),
                                   m.barImage.getHeight());
                   }
                   if (m.hasMarker)
                       g.drawImage(m.markerImage, m.markerColumn, (int)(top + (double)m.markerOffsetY),
                                   (int)m.markerWidth, (int)m.markerHeight, 0, 0, m.markerImage.getWidth(),
                                   m.markerImage.getHeight());
                   if (m.hasSecondMarker)
                       g.drawImage(m.secondMarkerImage, 0, (int)top, (int)m.markerWidth, (int)m.markerHeight, 0, 0,
                                   m.secondMarkerImage.getWidth(), m.secondMarkerImage.getHeight());
               });
    };
    for (auto& bar : master.bars)
        drawMeter(*bar);
    inside(*master.driveLamp,
           [&]
           {
               const auto& lamp = *master.driveLamp;
               g.drawImage(lamp.strip, 0, 0, lamp.getWidth(), lamp.getHeight(), (int)lamp.sourceX, (int)lamp.sourceY,
                           (int)lamp.frameWidth, (int)lamp.frameHeight);
           });
    for (auto& glow : over.glows)
        drawMeter(*glow);
    return picture;
}

TEST_F(Meter_Fixture, ScaledCopiesLookLikeThePicturesResampledAtEachPaint)
{
    for (const double scale : {1.0, 0.8, 1.3})
    {
        processor.uiScale = (float)scale;
        const int width = (int)(1456 * scale), height = (int)(832 * scale);
        master->setBounds(0, 0, width, height);
        over->setBounds(0, 0, width, height);
        master->layoutMeters();
        over->layoutMeters();
        for (const double level : {0.05, 0.5})
        {
            for (auto* meter :
                 {processor.inputPeakMeter.get(), processor.inputRmsMeter.get(), processor.outputPeakMeter.get(),
                  processor.outputRmsMeter.get(), processor.grMeter.get()})
            {
                meter->setDisplaySteps(0.0f, 1.0f);
                meter->prepared = true;
                meter->outLeft = level;
                meter->outRight = level * 0.7;
            }
            processor.driveMeter->prepare(0.0f, 1.0f);
            processor.driveMeter->value = level;
            ticks(2);

            juce::Image shown(juce::Image::ARGB, width, height, true);
            {
                juce::Graphics g(shown);
                g.fillAll(juce::Colours::darkgrey);
                master->paintEntireComponent(g, false);
                over->paintEntireComponent(g, false);
            }
            const auto reference = referenceMeters(*master, *over, width, height);
            const auto what = "scale " + juce::String(scale) + ", level " + juce::String(level);
            EXPECT_LE(differingPixels(reference, shown, reference.getBounds(), 3), 200) << what;
            EXPECT_EQ(differingPixels(reference, shown, reference.getBounds(), 16), 0) << what;
            if (scale == 0.8 && level == 0.5)
            {
                EXPECT_TRUE(writeSnapshotPng(shown, juce::File(CORVANE_SNAPSHOT_DIR), "meter_sections_scaled.png"));
            }
        }
    }
}
} // namespace
