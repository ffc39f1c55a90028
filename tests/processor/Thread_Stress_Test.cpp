// Several threads at once, as hosts and editors produce them: automation on one thread, the editor's parameter
// changes and its reads of meters, flags and published values on another, project restores on a third, the message
// thread's listener and restore hand-over on a fourth, while a fifth processes audio. Built with ThreadSanitizer
// (scripts/test.sh does) it proves the hand-overs race-free; in every build it proves the output stays finite.

#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace corvane_test;

namespace
{
TEST(ThreadStress, automation_editor_and_restores_while_audio_runs)
{
    auto processor = makeProcessor();
    prepare(*processor, 48000.0, 256);
    processor->editorOpen = 1;

    // Parameter objects and a saved project, taken before the threads start.
    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* id : ParamId::All)
        automated.push_back(&parameter(*processor, id));
    juce::MemoryBlock project;
    {
        auto other = makeProcessor();
        setPlain(*other, "OverSampling", 1.0f);
        setPlain(*other, "EQ Select", 2.0f);
        other->getStateInformation(project);
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> audioBlocks{0};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<double> doubles(2, 256);
            juce::AudioBuffer<float> floats(2, 256);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (!stop.load())
            {
                for (int i = 0; i < 256; ++i, phase += 0.03)
                {
                    doubles.setSample(0, i, 0.5 * std::sin(phase));
                    doubles.setSample(1, i, 0.5 * std::cos(phase));
                    floats.setSample(0, i, static_cast<float>(0.5 * std::sin(phase)));
                    floats.setSample(1, i, static_cast<float>(0.5 * std::cos(phase)));
                }
                processor->processBlock(doubles, midi);
                processor->processBlock(floats, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite(doubles.getSample(ch, i)) || !std::isfinite(floats.getSample(ch, i)))
                            finite = false;
                ++audioBlocks;
            }
        });

    std::thread automation(
        [&]
        {
            std::mt19937 random(11);
            std::uniform_real_distribution<float> value(0.0f, 1.0f);
            while (!stop.load())
                automated[random() % automated.size()]->setValueNotifyingHost(value(random));
        });

    // The editor: model selections, steps and switches through their parameters (as attachments do), the fades
    // armed, and the values the audio thread publishes polled as the editor's timers and paint do.
    std::atomic<long> editorReads{0};
    std::thread editor(
        [&]
        {
            std::mt19937 random(12);
            const auto set = [&](const char* id, float plain)
            {
                auto& p = parameter(*processor, id);
                p.beginChangeGesture();
                p.setValueNotifyingHost(p.convertTo0to1(plain));
                p.endChangeGesture();
            };
            long reads = 0;
            while (!stop.load())
            {
                switch (random() % 8)
                {
                case 0:
                    set(ParamId::Preamp_Select, static_cast<float>(random() % 3));
                    break;
                case 1:
                    set(ParamId::Eq_Select, static_cast<float>(random() % 3));
                    break;
                case 2:
                    set(ParamId::Comp_Select, static_cast<float>(random() % 2));
                    set(ParamId::Ratio, static_cast<float>(random() % 5));
                    break;
                case 3:
                    set(ParamId::Analog_Flavor, static_cast<float>(random() % 6));
                    set(ParamId::OverSampling, static_cast<float>(random() % 2));
                    break;
                case 4:
                    processor->armMasterSwitchFade();
                    processor->armPreampSwitchFade();
                    break;
                default:
                    reads += processor->hiFreqIndex.load() + processor->midHiQIndex.load() +
                             processor->midFreqIndex.load() + processor->lowFreqIndex.load() +
                             processor->preampModel.load() + processor->compModel.load() + processor->eqModel.load() +
                             processor->flavorNumber.load();
                    reads += processor->conditionOverlayAlpha.load() > 2.0 ? 1 : 0;
                    processor->inputPeakMeter->getLeftLevel();
                    processor->grMeter->getMaxLevel();
                    processor->driveMeter->getLevel();
                    for (auto* flag : {&processor->preampModelChanged, &processor->compModelChanged,
                                       &processor->lineMicChanged, &processor->panelReloadRequest,
                                       &processor->compMeterImagesRequest[0], &processor->compMeterLayoutRequest[1]})
                        flag->exchange(false);
                    break;
                }
            }
            editorReads = reads;
        });

    std::thread restorer(
        [&]
        {
            while (!stop.load())
            {
                processor->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });

    // Meanwhile this thread is the message thread: the parameter listener raises the editor's flags and restores
    // handed over by the restoring thread are installed here, concurrently with everything above.
    const auto start = std::chrono::steady_clock::now();
    runMessagesUntil(
        [&] {
            return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500) &&
                   audioBlocks.load() >= 50;
        });
    stop = true;
    for (auto* t : {&audio, &automation, &editor, &restorer})
        t->join();

    EXPECT_TRUE(finite.load());
    EXPECT_GE(audioBlocks.load(), 50);
}
} // namespace
