// What the editor relies on: the sound follows the parameters alone, whoever set them last; the editor's request
// flags follow the parameter values on the message thread, with or without audio; a restore made on a host thread
// reaches the tree on the message thread only.

#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace corvane_test;

namespace
{
// Sets a parameter inside a gesture, as an attachment does.
void setByEditor(Kavo_Plugin_Template& processor, const char* id, float plain)
{
    auto& p = parameter(processor, id);
    p.beginChangeGesture();
    p.setValueNotifyingHost(p.convertTo0to1(plain));
    p.endChangeGesture();
}

struct Order_Case
{
    const char* id;
    float editorValue, hostValue;
};

class EditorInterfaceOrder : public ::testing::TestWithParam<Order_Case>
{
};

TEST_P(EditorInterfaceOrder, the_chain_plays_the_value_the_parameter_holds_whichever_thread_set_it_last)
{
    const auto c = GetParam();
    for (const bool editorFirst : {true, false})
    {
        auto processor = makeProcessor();
        prepare(*processor, 48000.0, 256);
        run(*processor, impulse(2, 256), 256);

        // The two threads take turns in the chosen order; both changes land before the next block.
        std::promise<void> firstDone;
        auto firstFinished = firstDone.get_future();
        const auto take = [&](bool isEditor)
        {
            if (isEditor != editorFirst)
                firstFinished.wait();
            if (isEditor)
                setByEditor(*processor, c.id, c.editorValue);
            else
                setPlain(*processor, c.id, c.hostValue);
            if (isEditor == editorFirst)
                firstDone.set_value();
        };
        std::thread editor(take, true);
        std::thread host(take, false);
        editor.join();
        host.join();

        run(*processor, impulse(2, 256), 256);

        const float held = parameter(*processor, c.id).convertFrom0to1(parameter(*processor, c.id).getValue());
        EXPECT_EQ(held, editorFirst ? c.hostValue : c.editorValue);
        const auto plays = [&]() -> float
        {
            const std::string id = c.id;
            if (id == ParamId::Comp_Select)
                return static_cast<float>(processor->compModel.load());
            if (id == ParamId::Eq_Select)
                return static_cast<float>(processor->eqModel.load());
            if (id == ParamId::Preamp_Select)
                return static_cast<float>(processor->preampModel.load());
            if (id == ParamId::Analog_Flavor)
                return static_cast<float>(processor->flavorIndex.load());
            if (id == ParamId::OverSampling)
                return processor->oversamplingOn.load() ? 1.0f : 0.0f;
            if (id == ParamId::Ratio)
                return processor->compSection->ratioIndex;
            return static_cast<float>(processor->midFreqIndex.load());
        };
        EXPECT_EQ(plays(), held) << c.id << (editorFirst ? ", editor first" : ", host first");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorInterfaceOrder,
    ::testing::Values(Order_Case{ParamId::Comp_Select, 1.0f, 0.0f}, Order_Case{ParamId::Eq_Select, 2.0f, 1.0f},
                      Order_Case{ParamId::Preamp_Select, 2.0f, 1.0f}, Order_Case{ParamId::Analog_Flavor, 4.0f, 2.0f},
                      Order_Case{ParamId::OverSampling, 1.0f, 0.0f}, Order_Case{ParamId::Ratio, 0.0f, 3.0f},
                      Order_Case{ParamId::Mid_Freq, 5.0f, 2.0f}));

void clearFlags(Kavo_Plugin_Template& processor)
{
    for (auto* flag :
         {&processor.preampModelChanged, &processor.lineMicChanged, &processor.compModelChanged,
          &processor.panelReloadRequest, &processor.compMeterImagesRequest[0], &processor.compMeterImagesRequest[1],
          &processor.compMeterLayoutRequest[0], &processor.compMeterLayoutRequest[1]})
        flag->store(false);
}

TEST(EditorInterface, the_listener_raises_the_editor_flags_from_parameter_values_with_no_audio_running)
{
    // Never prepared, never processing: only the message thread runs.
    auto processor = makeProcessor();

    struct Case
    {
        const char* id;
        float plain;
        std::vector<std::atomic<bool>*> raised;
    };
    auto& p = *processor;
    const std::vector<Case> cases{
        {ParamId::Preamp_Select, 2.0f, {&p.preampModelChanged}},
        {ParamId::Line_Mic, 1.0f, {&p.lineMicChanged}},
        {ParamId::Comp_Select, 1.0f, {&p.compModelChanged, &p.compMeterImagesRequest[1], &p.compMeterLayoutRequest[1]}},
        {ParamId::Comp_Select, 0.0f, {&p.compModelChanged, &p.compMeterImagesRequest[0], &p.compMeterLayoutRequest[0]}},
        {ParamId::Eq_Select, 1.0f, {&p.compModelChanged}},
        {ParamId::Eq_Enable, 0.0f, {&p.compModelChanged}},
    };

    for (const bool fromAnotherThread : {false, true})
    {
        for (const auto& c : cases)
        {
            auto& param = parameter(p, c.id);
            param.setValueNotifyingHost(param.getDefaultValue());
        }
        p.valueTreeState.copyState(); // the tree takes the defaults up now

        for (const auto& c : cases)
        {
            clearFlags(p);
            // Automation arrives on a thread of the host's; the flags are still raised on the message thread.
            const float target = c.plain;
            if (fromAnotherThread)
                std::thread([&] { setPlain(p, c.id, target); }).join();
            else
                setByEditor(p, c.id, target);

            EXPECT_TRUE(runMessagesUntil(
                [&]
                {
                    for (auto* flag : c.raised)
                        if (!flag->load())
                            return false;
                    return true;
                }))
                << c.id << " = " << target << (fromAnotherThread ? " from another thread" : "");
            // Every model's pictures are asked for by the preset bar only: a model change fetches its own.
            EXPECT_FALSE(p.panelReloadRequest.load()) << c.id << " = " << target;
        }
    }

    // A value that does not change raises nothing.
    clearFlags(p);
    setByEditor(p, ParamId::Preamp_Select,
                parameter(p, ParamId::Preamp_Select).convertFrom0to1(parameter(p, ParamId::Preamp_Select).getValue()));
    p.valueTreeState.copyState();
    EXPECT_FALSE(p.preampModelChanged.load());
}

TEST(EditorInterface, a_restore_on_a_host_thread_reaches_the_tree_on_the_message_thread_only)
{
    juce::MemoryBlock project;
    {
        auto source = makeProcessor();
        setPlain(*source, "EQ Select", 2.0f);
        source->valueTreeState.state.setProperty(corvane::Browser_Ids::Undo_PatchName_Factory_A, "Warm Bus", nullptr);
        source->getStateInformation(project);
    }

    auto processor = makeProcessor();
    clearFlags(*processor);
    std::thread([&] { processor->setStateInformation(project.getData(), static_cast<int>(project.getSize())); }).join();

    // The sound follows at once; the tree and the browser's flag wait for the message thread.
    EXPECT_EQ(parameter(*processor, "EQ Select").convertFrom0to1(parameter(*processor, "EQ Select").getValue()), 2.0f);
    EXPECT_EQ(processor->valueTreeState.state[corvane::Browser_Ids::Undo_PatchName_Factory_A].toString(), "Default");
    EXPECT_FALSE(processor->stateRestored.load());

    // Saved meanwhile on the host's thread, the project is the restored one.
    juce::MemoryBlock saved;
    std::thread([&] { processor->getStateInformation(saved); }).join();
    auto check = makeProcessor();
    check->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(check->valueTreeState.state[corvane::Browser_Ids::Undo_PatchName_Factory_A].toString(), "Warm Bus");

    EXPECT_TRUE(runMessagesUntil([&] { return processor->stateRestored.load(); }));
    EXPECT_EQ(processor->valueTreeState.state[corvane::Browser_Ids::Undo_PatchName_Factory_A].toString(), "Warm Bus");
    EXPECT_TRUE(processor->compModelChanged.load()) << "the new tree raises the model flags";
    EXPECT_FALSE(processor->panelReloadRequest.load()) << "the panels fetch the restored models' pictures only";
}
} // namespace
