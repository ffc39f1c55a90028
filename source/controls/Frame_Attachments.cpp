#include "controls/Frame_Attachments.h"

#include "controls/Synchronous_Value.h"

#include <algorithm>
#include <pthread.h>
#include <utility>
#include <vector>

namespace corvane
{
namespace
{
// Every attachment alive, so that a frame can find the marked ones. Message thread only; the audio thread reaches an
// attachment only through its parameter's listener list. Never destroyed, like the timer below: an attachment
// destroyed after this unit's statics still takes itself off.
std::vector<Frame_Attachment*>& liveAttachments()
{
    static auto* attachments = new std::vector<Frame_Attachment*>();
    return *attachments;
}

juce::uint64 nextSerial = 0;
int frameSources = 0;

// The message thread, as the message thread itself last said. JUCE's own test takes a mutex, which the audio thread
// may not. A thread's id can outlive the thread: a plug-in's JUCE runs its messages on a thread of its own until the
// host's loop takes over, that thread ends, and a thread started later (the host's audio thread) may get its id. So a
// thread that says it is the message thread gives its id back as it ends, before the id can be handed on: through the
// destructor of a thread-specific key that only such threads set. The audio thread reads the one atomic and nothing
// of its own; a thread-local variable of a module loaded at run time would either be found through the C library on
// each thread's first use (which may allocate) or come from its small static reserve, which a host full of plug-ins
// can use up.
std::atomic<juce::Thread::ThreadID> messageThread{nullptr};

void giveBackMessageThread(void*)
{
    auto self = juce::Thread::getCurrentThreadId();
    messageThread.compare_exchange_strong(self, nullptr, std::memory_order_relaxed);
}

// Deleted as the module unloads, so that no thread ending later calls into it.
struct Ending_Thread_Key
{
    pthread_key_t key{};
    const bool made = ::pthread_key_create(&key, giveBackMessageThread) == 0;
    ~Ending_Thread_Key()
    {
        if (made)
            ::pthread_key_delete(key);
    }
};

void noteMessageThread()
{
    static Ending_Thread_Key ending;
    // Without a key, no thread could give its id back: none is taken for the message thread, and values are marked.
    if (!ending.made || ::pthread_setspecific(ending.key, &ending) != 0)
        return;
    messageThread.store(juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
}

// A thread other than the message thread (or one not seen yet) only marks its value, which is always safe.
bool onMessageThread()
{
    return juce::Thread::getCurrentThreadId() == messageThread.load(std::memory_order_relaxed);
}

// Takes pending values up while no meters tick: a control shown without an editor's meters, an editor whose meters
// are not made yet. It stops with the last attachment, so it never runs past the editors.
class Own_Frames : public juce::Timer
{
  public:
    static constexpr int intervalMs = 18;
    void timerCallback() override { Frame_Attachment::takeUpPending(); }
};

Own_Frames& ownFrames()
{
    static auto* timer = new Own_Frames();
    return *timer;
}

void updateOwnFrames()
{
    auto& timer = ownFrames();
    const bool wanted = !liveAttachments().empty() && frameSources == 0;
    if (wanted && !timer.isTimerRunning())
        timer.startTimer(Own_Frames::intervalMs);
    else if (!wanted && timer.isTimerRunning())
        timer.stopTimer();
}
} // namespace

Frame_Attachment::Frame_Attachment(juce::RangedAudioParameter& parameterToUse, std::function<void(float)> show,
                                   juce::UndoManager* undo)
    : parameter(parameterToUse), undoManager(undo), showValue(std::move(show)), serial(++nextSerial)
{
    JUCE_ASSERT_MESSAGE_THREAD
    noteMessageThread();
    lastValue.store(parameter.getValue());
    liveAttachments().push_back(this);
    updateOwnFrames();
    parameter.addListener(this);
}

Frame_Attachment::~Frame_Attachment()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The parameter holds its listener lock while it calls a listener: once this returns, no thread is inside this
    // attachment.
    parameter.removeListener(this);
    auto& attachments = liveAttachments();
    attachments.erase(std::remove(attachments.begin(), attachments.end(), this), attachments.end());
    updateOwnFrames();
}

void Frame_Attachment::sendInitialUpdate()
{
    lastValue.store(parameter.getValue());
    show();
}

void Frame_Attachment::setValueAsCompleteGesture(float newDenormalisedValue)
{
    const float newValue = parameter.convertTo0to1(newDenormalisedValue);
    if (parameter.getValue() == newValue)
        return;
    beginGesture();
    parameter.setValueNotifyingHost(newValue);
    endGesture();
}

void Frame_Attachment::beginGesture()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void Frame_Attachment::setValueAsPartOfGesture(float newDenormalisedValue)
{
    const float newValue = parameter.convertTo0to1(newDenormalisedValue);
    if (parameter.getValue() != newValue)
        parameter.setValueNotifyingHost(newValue);
}

void Frame_Attachment::endGesture()
{
    parameter.endChangeGesture();
}

void Frame_Attachment::parameterValueChanged(int, float newValue)
{
    lastValue.store(newValue, std::memory_order_relaxed);
    if (onMessageThread())
    {
        // Not under a lock the audio thread is after (see the top of the header).
        if (framesSinceOffThread < quietFrames || cameOffThread.load(std::memory_order_relaxed))
            pending.store(true, std::memory_order_release);
        else
            show();
        return;
    }
    // Any other thread, the audio thread above all: no lock, no message, no system call of ours (JUCE holds the
    // parameter's listener lock around this call).
    cameOffThread.store(true, std::memory_order_relaxed);
    pending.store(true, std::memory_order_release);
}

void Frame_Attachment::show()
{
    // Cleared before the value is read: a value that comes in between marks the attachment again.
    pending.exchange(false, std::memory_order_acq_rel);
    if (showValue)
        showValue(parameter.convertFrom0to1(lastValue.load(std::memory_order_acquire)));
}

void Frame_Attachment::takeUpPending()
{
    JUCE_ASSERT_MESSAGE_THREAD
    noteMessageThread();
    std::vector<std::pair<Frame_Attachment*, juce::uint64>> due;
    for (auto* attachment : liveAttachments())
    {
        if (attachment->cameOffThread.load(std::memory_order_relaxed) &&
            attachment->cameOffThread.exchange(false, std::memory_order_relaxed))
            attachment->framesSinceOffThread = 0;
        else if (attachment->framesSinceOffThread < quietFrames)
            ++attachment->framesSinceOffThread;
        if (attachment->pending.load(std::memory_order_relaxed) &&
            attachment->pending.exchange(false, std::memory_order_acquire))
            due.emplace_back(attachment, attachment->serial);
    }

    // A shown value may close what another attachment belongs to: each is looked up again before it shows.
    for (const auto& [attachment, serial] : due)
    {
        const auto& attachments = liveAttachments();
        if (std::find(attachments.begin(), attachments.end(), attachment) == attachments.end() ||
            attachment->serial != serial)
            continue;
        if (attachment->showValue)
            attachment->showValue(
                attachment->parameter.convertFrom0to1(attachment->lastValue.load(std::memory_order_acquire)));
    }
}

Frame_Attachment::Frame_Source::Frame_Source()
{
    JUCE_ASSERT_MESSAGE_THREAD
    noteMessageThread();
    ++frameSources;
    updateOwnFrames();
}

Frame_Attachment::Frame_Source::~Frame_Source()
{
    JUCE_ASSERT_MESSAGE_THREAD
    --frameSources;
    updateOwnFrames();
}

bool Frame_Attachment::ownTimerRuns()
{
    return ownFrames().isTimerRunning();
}

//==============================================================================
Slider_Frame_Attachment::Slider_Frame_Attachment(juce::RangedAudioParameter& parameter, juce::Slider& s,
                                                 juce::UndoManager* undoManager)
    : slider(s), attachment(
                     parameter, [this](float value) { show(value); }, undoManager)
{
    // A host's value shown on the slider would otherwise post a message for the slider to hear of it (see
    // Synchronous_Value).
    tellListenersAtOnce(slider.getValueObject());
    auto* param = &parameter;
    slider.valueFromTextFunction = [param](const juce::String& text)
    { return (double)param->convertFrom0to1(param->getValueForText(text)); };
    slider.textFromValueFunction = [param](double value)
    { return param->getText(param->convertTo0to1((float)value), 0); };
    slider.setDoubleClickReturnValue(true, param->convertFrom0to1(param->getDefaultValue()));

    // The slider works in the parameter's own range, skew and snapping, each computed in the parameter's float.
    const auto range = parameter.getNormalisableRange();
    auto withEnds = [range](double start, double end)
    {
        auto r = range;
        r.start = (float)start;
        r.end = (float)end;
        return r;
    };
    juce::NormalisableRange<double> sliderRange{
        (double)range.start, (double)range.end,
        [withEnds](double start, double end, double normalised)
        { return (double)withEnds(start, end).convertFrom0to1((float)normalised); },
        [withEnds](double start, double end, double mapped)
        { return (double)withEnds(start, end).convertTo0to1((float)mapped); },
        [withEnds](double start, double end, double mapped)
        { return (double)withEnds(start, end).snapToLegalValue((float)mapped); }};
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange(sliderRange);

    attachment.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener(this);
}

Slider_Frame_Attachment::~Slider_Frame_Attachment()
{
    slider.removeListener(this);
}

void Slider_Frame_Attachment::show(float newValue)
{
    const juce::ScopedValueSetter<bool> ignore(ignoreCallbacks, true);
    slider.setValue(newValue, juce::sendNotificationSync);
}

void Slider_Frame_Attachment::sliderValueChanged(juce::Slider*)
{
    if (!ignoreCallbacks)
        attachment.setValueAsPartOfGesture((float)slider.getValue());
}

//==============================================================================
Button_Frame_Attachment::Button_Frame_Attachment(juce::RangedAudioParameter& parameter, juce::Button& b,
                                                 juce::UndoManager* undoManager)
    : button(b), attachment(
                     parameter, [this](float value) { show(value); }, undoManager)
{
    attachment.sendInitialUpdate();
    button.addListener(this);
}

Button_Frame_Attachment::~Button_Frame_Attachment()
{
    button.removeListener(this);
}

void Button_Frame_Attachment::show(float newValue)
{
    const juce::ScopedValueSetter<bool> ignore(ignoreCallbacks, true);
    button.setToggleState(newValue >= 0.5f, juce::sendNotificationSync);
}

void Button_Frame_Attachment::buttonClicked(juce::Button*)
{
    if (!ignoreCallbacks)
        attachment.setValueAsCompleteGesture(button.getToggleState() ? 1.0f : 0.0f);
}

//==============================================================================
ComboBox_Frame_Attachment::ComboBox_Frame_Attachment(juce::RangedAudioParameter& param, juce::ComboBox& box,
                                                     juce::UndoManager* undoManager)
    : comboBox(box), parameter(param), attachment(
                                           param, [this](float value) { show(value); }, undoManager)
{
    attachment.sendInitialUpdate();
    comboBox.addListener(this);
}

ComboBox_Frame_Attachment::~ComboBox_Frame_Attachment()
{
    comboBox.removeListener(this);
}

void ComboBox_Frame_Attachment::show(float newValue)
{
    const float normalised = parameter.convertTo0to1(newValue);
    const int index = juce::roundToInt(normalised * (float)(comboBox.getNumItems() - 1));
    if (index == comboBox.getSelectedItemIndex())
        return;
    const juce::ScopedValueSetter<bool> ignore(ignoreCallbacks, true);
    comboBox.setSelectedItemIndex(index, juce::sendNotificationSync);
}

void ComboBox_Frame_Attachment::comboBoxChanged(juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;
    const int items = comboBox.getNumItems();
    const float selected = (float)comboBox.getSelectedItemIndex();
    const float normalised = items > 1 ? selected / (float)(items - 1) : 0.0f;
    attachment.setValueAsCompleteGesture(parameter.convertFrom0to1(normalised));
}

//==============================================================================
std::unique_ptr<Slider_Frame_Attachment> attachSlider(juce::AudioProcessorValueTreeState& state,
                                                      const juce::String& parameterID, juce::Slider& slider)
{
    if (parameterID.isEmpty())
        return nullptr;
    if (auto* parameter = state.getParameter(parameterID))
        return std::make_unique<Slider_Frame_Attachment>(*parameter, slider, state.undoManager);
    return nullptr;
}

std::unique_ptr<Button_Frame_Attachment> attachButton(juce::AudioProcessorValueTreeState& state,
                                                      const juce::String& parameterID, juce::Button& button)
{
    if (parameterID.isEmpty())
        return nullptr;
    if (auto* parameter = state.getParameter(parameterID))
        return std::make_unique<Button_Frame_Attachment>(*parameter, button, state.undoManager);
    return nullptr;
}
} // namespace corvane
