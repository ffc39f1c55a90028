// The channel strip (KnobMaster with its four panels) alone in a test window on the Xvfb screen, at design size, driven
// by synthesised mouse events through the window's peer.
#pragma once

#include "controls/Control_Test_Window.h"
#include "editor/Editor_Test_Helpers.h"
#include "panels/AF_Anime.h"
#include "panels/Knob1_Pre.h"
#include "panels/KnobMaster.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

namespace corvane_test
{
inline int choiceIndex(Kavo_Plugin_Template& processor, const char* id)
{
    return juce::roundToInt(processor.valueTreeState.getRawParameterValue(id)->load());
}

// Sets a parameter the way a host or a preset does, on the message thread, outside any transaction of ours.
inline void setFromOutside(Kavo_Plugin_Template& processor, const char* id, float plainValue)
{
    auto& p = parameter(processor, id);
    p.setValueNotifyingHost(p.convertTo0to1(plainValue));
}

inline void makeMono(Kavo_Plugin_Template& processor)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    if (!processor.setBusesLayout(mono))
        throw std::runtime_error("mono layout refused");
}

class Strip_Test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        resetOptionsWorld();
        corvane_test::skipUnlessScreenHoldsDesignSize();
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        closeStrip();
        resetOptionsWorld();
    }

    // The strip at scale 1 in a design-size window.
    KnobMaster& openStrip(bool mono = false)
    {
        if (mono)
            makeMono(*processor);
        window = std::make_unique<Control_Test_Window>(1456, 832);
        strip = std::make_unique<KnobMaster>(*processor);
        window->window().addAndMakeVisible(*strip);
        strip->setBounds(0, 0, 1456, 832);
        Control_Test_Window::pump(std::chrono::milliseconds(30));
        return *strip;
    }

    void closeStrip()
    {
        strip.reset();
        window.reset();
    }

    void click(const juce::Component& c) { window->click(window->centreOf(c)); }

    Knob1_Pre& preamp() { return *strip->preampPanel; }

    std::unique_ptr<Kavo_Plugin_Template> processor = makeProcessor();
    std::unique_ptr<Control_Test_Window> window;
    std::unique_ptr<KnobMaster> strip;
};
} // namespace corvane_test
