// Controls on their parameters: a host's value from another thread only marks the control and reaches it at the next
// frame (no message is posted for it), a value set on the message thread shows at once (at the next frame while
// another thread moves the same parameter), and what the control sets reaches the host with the gestures and undo
// steps a host expects.
#include "controls/Frame_Attachments.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Counts what a host hears of one parameter.
struct Host_Ear : juce::AudioProcessorParameter::Listener
{
    explicit Host_Ear(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    ~Host_Ear() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { ++values; }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int values = 0, begins = 0, ends = 0;
};

void setFromAnotherThread(juce::RangedAudioParameter& parameter, float normalised)
{
    std::thread host([&] { parameter.setValueNotifyingHost(normalised); });
    host.join();
}

struct Frame_Attachments_Test : ::testing::Test
{
    std::unique_ptr<Kavo_Plugin_Template> processor = corvane_test::makeProcessor();
    juce::RangedAudioParameter& threshold = corvane_test::parameter(*processor, ParamId::Threshold);
};

TEST_F(Frame_Attachments_Test, a_value_from_another_thread_reaches_the_control_at_the_next_frame_and_not_by_a_message)
{
    // The meters' ticks stand in for the editor: the attachments' own timer rests while they are there.
    const corvane::Frame_Attachment::Frame_Source frames;
    juce::Slider slider;
    auto attachment = corvane::attachSlider(processor->valueTreeState, ParamId::Threshold, slider);
    ASSERT_NE(attachment, nullptr);
    EXPECT_FALSE(corvane::Frame_Attachment::ownTimerRuns());
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(threshold.getValue()));

    struct Value_Ear : juce::Value::Listener
    {
        void valueChanged(juce::Value&) override { ++heard; }
        int heard = 0;
    } valueEar;

    setFromAnotherThread(threshold, 0.25f);
    setFromAnotherThread(threshold, 0.75f);
    const double before = slider.getValue();
    // Whatever the message loop has to do, the value is not among it.
    corvane_test::runMessagesUntil([] { return false; }, 60ms);
    EXPECT_EQ(slider.getValue(), before);

    // What listens to the slider's value (the slider itself) hears of it in the same call, not by a message.
    slider.getValueObject().addListener(&valueEar);
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(0.75f)) << "the latest value is shown";
    EXPECT_EQ(valueEar.heard, 1);

    const double shown = slider.getValue();
    slider.setValue(shown + 7.0); // would be noticed if a second frame showed the old value again
    const double moved = slider.getValue();
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_EQ(slider.getValue(), moved) << "a value is shown once";
    slider.getValueObject().removeListener(&valueEar);
}

TEST_F(Frame_Attachments_Test, a_thread_that_gets_the_id_of_an_ended_message_thread_is_not_taken_for_it)
{
    juce::Slider slider;
    auto attachment = corvane::attachSlider(processor->valueTreeState, ParamId::Threshold, slider);
    // A plug-in's JUCE runs its messages on a thread of its own until the host's loop takes over: that thread ticks
    // the meters, hands over and ends.
    auto& messages = *juce::MessageManager::getInstance();
    juce::Thread::ThreadID ended = nullptr;
    std::thread former(
        [&]
        {
            messages.setCurrentThreadAsMessageThread();
            ended = juce::Thread::getCurrentThreadId();
            corvane::Frame_Attachment::takeUpPending();
        });
    former.join();
    messages.setCurrentThreadAsMessageThread();

    // A thread started later (the host's audio thread) often gets the ended one's id.
    bool reused = false;
    float last = 0.0f;
    for (int attempt = 0; attempt < 50 && !reused; ++attempt)
    {
        const double before = slider.getValue();
        last = attempt % 2 == 0 ? 0.1f : 0.9f;
        std::thread host(
            [&]
            {
                reused = juce::Thread::getCurrentThreadId() == ended;
                if (reused)
                    threshold.setValueNotifyingHost(last);
            });
        host.join();
        if (reused)
        {
            EXPECT_EQ(slider.getValue(), before) << "shown on the host's thread, into a control the editor paints";
        }
    }
    if (!reused)
        GTEST_SKIP() << "no later thread got the ended thread's id";
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(last)) << "it waits for the next frame";
}

// A slider on Threshold and a button on the compressor's switch, with the meters' frames standing in for the editor.
struct Two_Controls
{
    explicit Two_Controls(Kavo_Plugin_Template& processor)
        : sliderAttachment(corvane::attachSlider(processor.valueTreeState, ParamId::Threshold, slider)),
          buttonAttachment(corvane::attachButton(processor.valueTreeState, ParamId::Comp_Enable, button))
    {
    }
    const corvane::Frame_Attachment::Frame_Source frames;
    juce::Slider slider;
    juce::ToggleButton button;
    std::unique_ptr<corvane::Slider_Frame_Attachment> sliderAttachment;
    std::unique_ptr<corvane::Button_Frame_Attachment> buttonAttachment;
};

TEST_F(Frame_Attachments_Test, a_value_set_on_the_message_thread_shows_at_once)
{
    Two_Controls controls(*processor);
    auto& slider = controls.slider;
    auto& button = controls.button;
    auto& enable = corvane_test::parameter(*processor, ParamId::Comp_Enable);

    threshold.setValueNotifyingHost(0.4f);
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(0.4f));
    enable.setValueNotifyingHost(enable.getValue() >= 0.5f ? 0.0f : 1.0f);
    EXPECT_EQ(button.getToggleState(), enable.getValue() >= 0.5f);
}

TEST_F(Frame_Attachments_Test, while_another_thread_moves_a_parameter_its_message_thread_values_wait_for_the_frame)
{
    // JUCE calls the listeners under the parameter's lock, which the audio thread takes for the host's values: a
    // message-thread value shown there (a model switch decodes pictures) would hold the audio thread that long.
    Two_Controls controls(*processor);
    auto& slider = controls.slider;
    auto& button = controls.button;
    auto& enable = corvane_test::parameter(*processor, ParamId::Comp_Enable);

    // A host automating Threshold on its audio thread, and the same values through its edit controller: the message
    // thread's value is held back whether or not a frame has taken up the other thread's value yet.
    setFromAnotherThread(threshold, 0.1f);
    threshold.setValueNotifyingHost(0.15f);
    EXPECT_NE((float)slider.getValue(), threshold.convertFrom0to1(0.15f)) << "before any frame";
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(0.15f));
    setFromAnotherThread(threshold, 0.3f);
    corvane::Frame_Attachment::takeUpPending();
    threshold.setValueNotifyingHost(0.6f);
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(0.3f)) << "not inside the listener call";
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(0.6f)) << "at the next frame";

    // A parameter no other thread moves still shows at once.
    enable.setValueNotifyingHost(enable.getValue() >= 0.5f ? 0.0f : 1.0f);
    EXPECT_EQ(button.getToggleState(), enable.getValue() >= 0.5f);

    // Once the other thread has been quiet for `quietFrames` frames, Threshold's message-thread values show at once
    // again; one frame fewer is not enough.
    for (int i = 0; i < corvane::Frame_Attachment::quietFrames - 2; ++i)
        corvane::Frame_Attachment::takeUpPending();
    threshold.setValueNotifyingHost(0.25f);
    EXPECT_NE((float)slider.getValue(), threshold.convertFrom0to1(0.25f));
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(0.25f));
    threshold.setValueNotifyingHost(0.2f);
    EXPECT_FLOAT_EQ((float)slider.getValue(), threshold.convertFrom0to1(0.2f));
}

TEST_F(Frame_Attachments_Test, without_meters_the_attachments_own_timer_shows_the_value_and_rests_when_not_needed)
{
    EXPECT_FALSE(corvane::Frame_Attachment::ownTimerRuns());
    {
        juce::Slider slider;
        auto attachment = corvane::attachSlider(processor->valueTreeState, ParamId::Threshold, slider);
        EXPECT_TRUE(corvane::Frame_Attachment::ownTimerRuns());

        setFromAnotherThread(threshold, 0.6f);
        const float wanted = threshold.convertFrom0to1(0.6f);
        EXPECT_TRUE(corvane_test::runMessagesUntil([&] { return (float)slider.getValue() == wanted; }));

        {
            const corvane::Frame_Attachment::Frame_Source frames;
            EXPECT_FALSE(corvane::Frame_Attachment::ownTimerRuns()) << "the meters' frames take over";
        }
        EXPECT_TRUE(corvane::Frame_Attachment::ownTimerRuns());
    }
    EXPECT_FALSE(corvane::Frame_Attachment::ownTimerRuns()) << "no attachment, no timer";
}

TEST_F(Frame_Attachments_Test, the_slider_takes_the_parameters_range_text_and_default)
{
    juce::Slider slider;
    auto attachment = corvane::attachSlider(processor->valueTreeState, ParamId::Threshold, slider);
    const auto range = threshold.getNormalisableRange();
    EXPECT_DOUBLE_EQ(slider.getMinimum(), (double)range.start);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), (double)range.end);
    EXPECT_DOUBLE_EQ(slider.getInterval(), (double)range.interval);
    for (float normalised : {0.0f, 0.13f, 0.5f, 0.87f, 1.0f})
    {
        EXPECT_FLOAT_EQ((float)slider.proportionOfLengthToValue(normalised), range.convertFrom0to1(normalised));
        EXPECT_EQ(slider.getTextFromValue(slider.proportionOfLengthToValue(normalised)),
                  threshold.getText(normalised, 0));
    }
    EXPECT_DOUBLE_EQ(slider.getDoubleClickReturnValue(), threshold.convertFrom0to1(threshold.getDefaultValue()));
    EXPECT_EQ(corvane::attachSlider(processor->valueTreeState, "No Such Parameter", slider), nullptr);
    EXPECT_EQ(corvane::attachSlider(processor->valueTreeState, {}, slider), nullptr);
}

TEST_F(Frame_Attachments_Test, a_button_and_a_menu_start_on_their_parameters_value)
{
    auto& enable = corvane_test::parameter(*processor, ParamId::Comp_Enable);
    auto& flavor = corvane_test::parameter(*processor, ParamId::Analog_Flavor);
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&flavor);
    ASSERT_NE(choice, nullptr);
    const int items = choice->choices.size();
    ASSERT_GT(items, 2);
    const struct
    {
        float enable;
        bool on;
        int item;
    } cases[] = {{0.0f, false, 0}, {0.3f, false, items / 2}, {0.7f, true, items - 1}, {1.0f, true, 1}};
    for (const auto& c : cases)
    {
        enable.setValueNotifyingHost(c.enable);
        flavor.setValueNotifyingHost(flavor.convertTo0to1((float)c.item));
        juce::ToggleButton button;
        button.setToggleState(!c.on, juce::dontSendNotification);
        auto buttonAttachment = corvane::attachButton(processor->valueTreeState, ParamId::Comp_Enable, button);
        EXPECT_EQ(button.getToggleState(), c.on) << c.enable;
        juce::ComboBox box;
        box.addItemList(choice->choices, 1);
        corvane::ComboBox_Frame_Attachment boxAttachment(flavor, box, &processor->undoManager);
        EXPECT_EQ(box.getSelectedItemIndex(), c.item);
    }
}

TEST_F(Frame_Attachments_Test, what_the_control_sets_reaches_the_host_in_gestures_with_undo_steps)
{
    Host_Ear ear(threshold);
    int shown = 0;
    corvane::Frame_Attachment attachment(
        threshold, [&](float) { ++shown; }, &processor->undoManager);

    // A drag: one gesture around every value it sets, nothing sent where the value does not change, and each value
    // shown back to the control at once (on the message thread).
    const auto range = threshold.getNormalisableRange();
    attachment.beginGesture();
    attachment.setValueAsPartOfGesture(range.start + 3.0f);
    attachment.setValueAsPartOfGesture(range.start + 5.0f);
    attachment.setValueAsPartOfGesture(range.start + 5.0f);
    attachment.endGesture();
    EXPECT_EQ(ear.begins, 1);
    EXPECT_EQ(ear.ends, 1);
    EXPECT_EQ(ear.values, 2);
    EXPECT_EQ(shown, 2);
    EXPECT_FLOAT_EQ(threshold.convertFrom0to1(threshold.getValue()), range.start + 5.0f);

    // A slider moved sets its parameter.
    juce::Slider slider;
    auto sliderAttachment = corvane::attachSlider(processor->valueTreeState, ParamId::Threshold, slider);
    slider.setValue((double)range.start + 8.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(threshold.convertFrom0to1(threshold.getValue()), range.start + 8.0f);

    // A button's click and a menu's choice are each one whole gesture, and a choice can be undone.
    auto& enable = corvane_test::parameter(*processor, ParamId::Comp_Enable);
    auto& flavor = corvane_test::parameter(*processor, ParamId::Analog_Flavor);
    Host_Ear enableEar(enable), flavorEar(flavor);
    juce::ToggleButton button;
    auto buttonAttachment = corvane::attachButton(processor->valueTreeState, ParamId::Comp_Enable, button);
    juce::ComboBox box;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&flavor))
        box.addItemList(choice->choices, 1);
    ASSERT_GT(box.getNumItems(), 2);
    corvane::ComboBox_Frame_Attachment boxAttachment(flavor, box, &processor->undoManager);

    processor->undoManager.clearUndoHistory();
    const bool wasOn = enable.getValue() >= 0.5f;
    button.triggerClick();
    corvane_test::runMessagesUntil([&] { return enableEar.ends > 0; });
    EXPECT_EQ(enable.getValue() >= 0.5f, !wasOn);
    EXPECT_EQ(enableEar.begins, 1);
    EXPECT_EQ(enableEar.ends, 1);

    const int other = box.getSelectedItemIndex() == 1 ? 2 : 1;
    box.setSelectedItemIndex(other, juce::sendNotificationSync);
    EXPECT_EQ(juce::roundToInt(flavor.getValue() * (float)(box.getNumItems() - 1)), other);
    EXPECT_EQ(flavorEar.begins, 1);
    EXPECT_EQ(flavorEar.ends, 1);
    // The tree state writes the value into its tree at its own pace, into the step the choice began.
    EXPECT_TRUE(corvane_test::runMessagesUntil([&] { return processor->undoManager.canUndo(); }));

    // The menu follows the parameter, from the host's thread at the next frame.
    setFromAnotherThread(flavor, 0.0f);
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_EQ(box.getSelectedItemIndex(), 0);
}

TEST_F(Frame_Attachments_Test, an_attachment_closed_by_another_ones_value_is_not_shown)
{
    const corvane::Frame_Attachment::Frame_Source frames;
    auto& gain = corvane_test::parameter(*processor, ParamId::Gain_Makeup);
    std::unique_ptr<corvane::Frame_Attachment> first, second;
    int secondShown = 0;
    // Whichever is taken up first closes the other, as a model change closes a panel's controls.
    first = std::make_unique<corvane::Frame_Attachment>(
        threshold, [&](float) { second.reset(); }, nullptr);
    second = std::make_unique<corvane::Frame_Attachment>(
        gain,
        [&](float)
        {
            ++secondShown;
            first.reset();
        },
        nullptr);

    setFromAnotherThread(threshold, 0.2f);
    setFromAnotherThread(gain, 0.3f);
    corvane::Frame_Attachment::takeUpPending();
    EXPECT_EQ((first == nullptr) + (second == nullptr), 1) << "exactly one was shown, and it closed the other";
    EXPECT_LE(secondShown, 1);
    first.reset();
    second.reset();
}
} // namespace
