// Controls kept on their parameters without a message per host value.
//
// A host moves a parameter on its audio thread, once per block for each automated control. JUCE's attachments post a
// message to the message thread for each such value not yet delivered, and posting takes the message queue's lock and
// writes to a socket, on the audio thread; finding out whether the thread is the message thread takes a mutex. These
// attachments do none of that: a value from another thread only marks the attachment (two atomic stores), and the
// editor takes every marked value up at its next frame, where its meters tick every 18 ms anyway. A value set on the
// message thread (the user's hand, a preset, undo, a restore) is shown at once, as with JUCE's, but for one case:
//
// JUCE calls a parameter's listeners under that parameter's lock, and the audio thread takes the same lock to tell of
// a host's value. Shown at once, a message-thread value would hold the audio thread for as long as the control takes to
// show it, and a model switch decodes pictures (a VST3 host that is not playing sends its automation both to the audio
// thread and, through the edit controller, to the message thread). So while values of a parameter come from another
// thread (within the last `quietFrames` frames), its message-thread values are shown at the next frame too.
//
// The gestures, the undo transactions and what reaches the host are those of JUCE's attachments.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace corvane
{
class Frame_Attachment : private juce::AudioProcessorParameter::Listener
{
  public:
    // `showValue` takes the parameter's value in its own range; it is called on the message thread only.
    Frame_Attachment(juce::RangedAudioParameter& parameter, std::function<void(float)> showValue,
                     juce::UndoManager* undoManager);
    ~Frame_Attachment() override;

    // Shows the parameter's value now.
    void sendInitialUpdate();
    // What the control sets, in the parameter's range; the two setters send nothing where the value would not change.
    void setValueAsCompleteGesture(float newDenormalisedValue);
    void beginGesture();
    void setValueAsPartOfGesture(float newDenormalisedValue);
    void endGesture();

    // Message thread: shows every value that came from another thread since the last call. Called at every frame of
    // an editor's meters, and by a timer of its own while no meters tick.
    static void takeUpPending();

    // Held by what calls takeUpPending at a steady pace (the meters): while one is alive, the attachments' own timer
    // rests. Message thread only.
    class Frame_Source
    {
      public:
        Frame_Source();
        ~Frame_Source();
        Frame_Source(const Frame_Source&) = delete;
        Frame_Source& operator=(const Frame_Source&) = delete;
    };

    // Whether the attachments' own timer runs (tests).
    static bool ownTimerRuns();

    // Calls of takeUpPending: about half a second of one editor's meters (less with two editors open).
    static constexpr int quietFrames = 30;

  private:
    void parameterValueChanged(int, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void show();

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void(float)> showValue;
    std::atomic<float> lastValue{0.0f};
    std::atomic<bool> pending{false};
    // Set with `pending` by a value from another thread; the frames since the last one (message thread).
    std::atomic<bool> cameOffThread{false};
    int framesSinceOffThread = quietFrames;
    // Tells this attachment from one made later at the same address.
    juce::uint64 serial = 0;
};

// A slider takes the parameter's range, text and default, as with JUCE's slider attachment.
class Slider_Frame_Attachment : private juce::Slider::Listener
{
  public:
    Slider_Frame_Attachment(juce::RangedAudioParameter& parameter, juce::Slider& slider,
                            juce::UndoManager* undoManager);
    ~Slider_Frame_Attachment() override;

  private:
    void show(float newValue);
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded(juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    Frame_Attachment attachment;
    bool ignoreCallbacks = false;
};

class Button_Frame_Attachment : private juce::Button::Listener
{
  public:
    Button_Frame_Attachment(juce::RangedAudioParameter& parameter, juce::Button& button,
                            juce::UndoManager* undoManager);
    ~Button_Frame_Attachment() override;

  private:
    void show(float newValue);
    void buttonClicked(juce::Button*) override;

    juce::Button& button;
    Frame_Attachment attachment;
    bool ignoreCallbacks = false;
};

class ComboBox_Frame_Attachment : private juce::ComboBox::Listener
{
  public:
    ComboBox_Frame_Attachment(juce::RangedAudioParameter& parameter, juce::ComboBox& comboBox,
                              juce::UndoManager* undoManager);
    ~ComboBox_Frame_Attachment() override;

  private:
    void show(float newValue);
    void comboBoxChanged(juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    juce::RangedAudioParameter& parameter;
    Frame_Attachment attachment;
    bool ignoreCallbacks = false;
};

// Found by ID in the tree state, with its undo manager; nullptr where there is no such parameter (an unbound control is
// a free one its owner drives).
std::unique_ptr<Slider_Frame_Attachment> attachSlider(juce::AudioProcessorValueTreeState& state,
                                                      const juce::String& parameterID, juce::Slider& slider);
std::unique_ptr<Button_Frame_Attachment> attachButton(juce::AudioProcessorValueTreeState& state,
                                                      const juce::String& parameterID, juce::Button& button);
} // namespace corvane
