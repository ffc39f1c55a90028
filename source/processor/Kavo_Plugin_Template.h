// The processor object of one Corvane instance: what every host creates through createPluginFilter.
//
// Three roles: the host-facing juce::AudioProcessor; the owner of the signal chain and of the values that voice it;
// and the shared state object of the user interface, whose classes receive it by reference and use its public
// members directly.
//
// Threads. The host may call prepareToPlay, getStateInformation and setStateInformation on any thread; processBlock
// runs on the audio thread; the editor and its children run on the message thread. A member that crosses threads is
// an atomic, and its comment names who writes it and who reads it. Members without such a note belong to the message
// thread.
#pragma once

#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class Kavo_Plugin_Template : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    Kavo_Plugin_Template();
    ~Kavo_Plugin_Template() override;

    // juce::AudioProcessor ---------------------------------------------------------------------------------------
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // juce::AudioProcessorValueTreeState::Listener: any thread (audio thread for automation).
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // A/B snapshot (message thread, or the constructing thread) -----------------------------------------------------
    // Replaces target's attributes by the normalised values of every parameter that has an ID, in host order.
    void captureParameters(juce::XmlElement& target);
    // Exchanges the live parameter values with abSnapshot; every parameter is set and the host told.
    void swapAbSnapshot();

    // Options file (message thread): reads the user's options into this processor and the process-wide values.
    void loadOptions();

    // Format of the client that created this instance: 1 AAX, 2 VST 2.4, 3 VST3, 4 Audio Unit, 0 other.
    static int formatCodeFor(WrapperType type) noexcept;

    // Members (construction order matters: the parameter tree needs the undo manager) ------------------------------
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;
    juce::XmlElement abSnapshot{"AB"};

    // Request to bring every stage in line with the parameter values at the next block boundary. Raised at
    // construction and by setStateInformation (any host thread); taken and cleared by the audio thread.
    std::atomic<bool> applyParametersPending{true};
    bool showDebugOverlay = false;
    // Set by setStateInformation (host thread); read and cleared by the preset browser (message thread).
    std::atomic<bool> stateRestored{false};
    // Written by prepareToPlay and the audio thread's latency update; read by the editor's overlay.
    std::atomic<int> latencySamples{0};
    std::atomic<int> processingLatencySamples{0};
    // Written by the editor (1 from its first paint until it is destroyed); read by the audio thread to feed meters.
    std::atomic<int> editorOpen{0};
    float defaultUiScale = 1.0f;
    float uiScale = 1.0f;
    float resizeScale = 1.1f;
    bool browserListsShown = false;
    bool scaleSettled = false;
    bool controlTouched = false;
    // Fixed in the constructor from the creating client; read anywhere.
    int pluginFormatCode = 0;
    int hostKind = 0;
    int cpuKind = 0;
    float dragSensitivityScale = 1.0f;
    bool lockCheck = false;
    bool panelReloadRequest = false;
    bool flavorSelectorOpen = false;
    bool panelOpen = false;
    bool browserParameterChange = false;
    int bufferCheck = 0;
    std::atomic<int> latencyState{0};
    std::array<double, 12> bugCheck{};
    // Set by prepareToPlay (host thread) and the editor constructor; served and cleared by the editor's paint.
    std::atomic<bool> preampPlateRefresh{true};
    // Set by setStateInformation (host thread); read and cleared by the preset browser.
    std::atomic<bool> patchNameFromTreeA{false};
    std::atomic<bool> patchNameFromTreeB{false};
    bool changeMeter = false;
    // Preset-load locks; index n - 1 holds entry n of corvane::Preset_Lock_Table. Only entries 1 to 7 are ever set.
    std::array<bool, corvane::Preset_Lock_Count> presetLoadLocks{};
    // Request flags raised by the signal chain's model changes (audio thread, or the thread applying all parameters)
    // and served by the editor's paint (message thread).
    std::atomic<bool> preampModelChanged{false};
    std::array<std::atomic<bool>, 2> compMeterImagesRequest{};
    std::array<bool, 2> compMeterLayoutRequest{};
    bool lineMicChanged = false;
    std::atomic<bool> compModelChanged{true};

    // Owned by the AudioProcessor's parameter list; written once per block in the AAX build only.
    juce::AudioParameterFloat* gainReductionParameter = nullptr;

private:
    static BusesProperties makeBuses();
    void writeInitialBrowserProperties();
    void rewriteBrowserPropertiesAfterRestore();
    void sanitiseRestoredParameters(juce::XmlElement& xml) const;
    void addParameterListeners();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Kavo_Plugin_Template)
};
