// Several threads at once, as hosts and editors produce them: automation on one thread, the editor's requests and
// meter reads on another, project restores on a third, while a fourth processes audio. Built with ThreadSanitizer
// (scripts/test.sh does) it proves the hand-over race-free; in every build it proves the output stays finite.

#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace corvane_test;

namespace
{
TEST(ThreadStress, automation_requests_and_restores_while_audio_runs)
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

    std::thread editor(
        [&]
        {
            std::mt19937 random(12);
            while (!stop.load())
            {
                switch (random() % 9)
                {
                case 0:
                    processor->setPreampModel(static_cast<int>(random() % 3));
                    break;
                case 1:
                    processor->setEqModel(static_cast<int>(random() % 3));
                    break;
                case 2:
                    processor->setCompModel(static_cast<int>(random() % 2));
                    break;
                case 3:
                    processor->setAnalogFlavor(static_cast<int>(random() % 6));
                    break;
                case 4:
                    processor->setOversampling(random() % 2 == 0);
                    break;
                case 5:
                    processor->armMasterSwitchFade();
                    processor->armPreampSwitchFade();
                    break;
                case 6:
                    processor->setAnalogNoiseMode(static_cast<int>(random() % 3));
                    break;
                case 7:
                    processor->updateHighBand();
                    processor->updateMidBand();
                    processor->updateLowBand();
                    break;
                default:
                    processor->inputPeakMeter->getLeftLevel();
                    processor->grMeter->getMaxLevel();
                    processor->driveMeter->getLevel();
                    processor->preampModelChanged.exchange(false);
                    processor->compMeterImagesRequest[0].exchange(false);
                    break;
                }
            }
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

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < deadline || audioBlocks.load() < 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    for (auto* t : {&audio, &automation, &editor, &restorer})
        t->join();

    EXPECT_TRUE(finite.load());
    EXPECT_GE(audioBlocks.load(), 50);
}
} // namespace
