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
//
// The stages are only declared here: a file that includes this header (every editor file does) does not recompile
// when a stage changes. Code that reaches into the chain includes "processor/Kavo_Plugin_Template_Stages.h".
//
// The class's definitions are spread over files named after the part of the class they hold:
// Kavo_Plugin_Template.cpp (construction, host-facing properties), _Prepare.cpp (preparation, rate change, latency),
// _Audio.cpp (host callbacks and the per-block routine), _Parameters.cpp (parameter handlers and their order),
// _Voicing.cpp (model selections, condition and bands turned into stage settings), _Flavor_And_Noise.cpp,
// _State.cpp (project state and the restore hand-over), _Ab_Snapshot.cpp, _Editor_Flags.cpp.
#pragma once

#include "dsp/Flavor_Tables.h"
#include "dsp/Halfband_Oversampler.h"
#include "processor/Host_Input.h"
#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"
#include "update/Latest_Version_Checker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

struct Color_Stage;
struct Comp_Section;
struct Drive_Meter;
struct Eq_High_Band;
struct Eq_Low_Band;
struct Eq_Mid_Band;
struct Eq_Pass_Filters;
struct Flavor_Convolution;
struct Flavor_Filter;
struct Latency_Delay;
struct Level_Meter;
struct Noise_Player;
struct Output_Dynamics;
struct Preamp_Stage;
struct Stereo_Stage;
struct Switch_Fade;

class Kavo_Plugin_Template : public juce::AudioProcessor,
                             public corvane::State_Restorer,
                             public juce::AudioProcessorValueTreeState::Listener,
                             private juce::Timer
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

    // corvane::State_Restorer: setStateInformation, telling whether the state was taken (the VST3 client asks).
    bool restoreState(const void* data, size_t size) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // juce::AudioProcessorValueTreeState::Listener: any thread (audio thread for automation).
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // A/B snapshot (message thread, or the constructing thread) -----------------------------------------------------
    // Replaces target's attributes by the normalised values of every parameter that has an ID, in host order.
    void captureParameters(juce::XmlElement& target);
    // Exchanges the live parameter values with abSnapshot; every parameter is set and the host told.
    void swapAbSnapshot();

    // The editor changes the sound only through parameters (attachments, or setValueNotifyingHost inside a gesture):
    // the chain follows every parameter by itself, model selections and oversampling included. The switch fades are
    // the one thing no parameter carries: a panel arms them before a switch that would click (any thread).
    void armPreampSwitchFade() noexcept;
    void armMasterSwitchFade() noexcept;

    // Message thread: takes up a project restore that a host thread handed over, if one waits. Runs by itself from
    // the message loop; callable directly where there is none.
    void takeUpHandedOverState();

    // Message thread: hands a latency computed by the audio thread to the host. Also run by a timer while prepared.
    void reportPendingLatency();

    // Options file (message thread): reads the user's options into this processor and the process-wide values.
    void loadOptions();

    // Reproducible runs (tests, fingerprints): fixes the per-block random draws, which are otherwise seeded from the
    // clock. Processing stopped.
    void seedRandomSources(juce::int64 seed);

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
    // The update checker lives while any processor does and is stopped with the last one.
    corvane::Update_Checker_Lifetime updateCheckerLifetime;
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
    // Raised by the parameter listener (message thread) when a model selection changes; the compressor or EQ panel
    // serves it in its paint and clears it with an exchange.
    std::atomic<bool> panelReloadRequest{false};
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
    // Editor request flags that follow parameters: raised by the parameter listener on the message thread from the
    // parameter values (so the pictures follow a preset, an undo or automation even while the host is not
    // processing), served by the editor's paint, which clears each with an exchange before acting on it.
    std::atomic<bool> preampModelChanged{false};
    // Index 0 for compressor model 0 (meter style 1), index 1 for model 1 (style 2).
    std::array<std::atomic<bool>, 2> compMeterImagesRequest{};
    std::array<std::atomic<bool>, 2> compMeterLayoutRequest{};
    std::atomic<bool> lineMicChanged{false};
    std::atomic<bool> compModelChanged{true};

    // Signal chain ------------------------------------------------------------------------------------------------
    // Meters: the audio thread updates them while the editor is open; the editor's timers read them.
    std::unique_ptr<Level_Meter> grMeter;
    std::unique_ptr<Level_Meter> inputPeakMeter, inputRmsMeter, outputPeakMeter, outputRmsMeter;
    std::unique_ptr<Drive_Meter> driveMeter;
    std::array<double, 2> inputPeakLevel{}, inputRmsLevel{}, outputPeakLevel{}, outputRmsLevel{};

    // Voicing and switches. Written by the audio thread at block boundaries (or by prepareToPlay); the atomics among
    // them are also read by the editor.
    std::atomic<int> preampModel{0};
    double inputClipAsymmetry = 0.01, conditionClipAsymmetry = 0.0;
    int preampOrder = 0;
    double preampDriveScale = 1.0;
    double preampModelGainDb = 1.0, driveMeterScale = 1.0;
    std::atomic<bool> lineMic{false};
    bool preampEnabled = true;
    double preampBypassGain = 0.9549925860214360; // -0.4 dB
    std::atomic<int> compModel{0};
    bool slam = false;
    double slamColorFactor = 1.0, slamStereoFactor = 1.0;
    double compMix = 0.0;
    bool compEnabled = true;
    double latencyDelaySeconds = 0.0;
    std::atomic<int> eqModel{0};
    double eqModelGainDb = 0.0, eqConditionOffset = 1.0, eqStereoFactor = 1.0;
    double variationAmount = 1.0;
    // The stepped EQ indexes: written by the audio thread from their parameters, read by the editor.
    std::atomic<int> hiFreqIndex{1};
    double hiGain = 1.0, hiGainCompDb = 0.0, hiGainShaped = 1.0;
    std::atomic<int> midHiQIndex{1}, midFreqIndex{1};
    double midGain = 1.0, midGainShaped = 1.0;
    std::atomic<int> lowFreqIndex{1};
    double lowGain = 1.0, lowGainCompDb = 0.0, lowGainShaped = 1.0;
    int highPassIndex = 1, lowPassIndex = 1;
    bool eqEnabled = true;
    std::atomic<int> flavorNumber{0}, flavorIndex{0};
    double flavorGainDb = 0.0, flavorStereoFactor = 1.0;
    double flavorHighOffsetDb = 0.0, flavorMidOffsetDb = 0.0, flavorLowOffsetDb = 0.0;
    std::array<int, 2> flavorVariationRows{1, 1};
    double flavorVariationScale = 0.0, flavorConditionOffset = 1.0;
    bool eqBeforeComp = true;
    double conditionValue = 0.5, conditionAmount = 0.5;
    double conditionGainDb = 0.0, sidechainConditionAmount = 1.0;
    // "Condition" x 0.01, the alpha of the ageing overlays: written by the audio thread, read by the editor.
    std::atomic<double> conditionOverlayAlpha{1.0};
    double masterGainDb = 0.0, masterGain = 1.0;
    double colorDriveGainDb = 0.0;
    std::atomic<int> analogNoiseMode{1};
    std::atomic<bool> oversamplingOn{false};
    double oversamplingGainDb = 0.0;
    std::atomic<bool> powerOn{false};
    double noiseLevel = 0.0, clipWobble = 0.0, driveWobble = 0.0;
    double lastMasterGain = 0.0;

    // The impulse-response slot whose response plays (0: the convolution is bypassed, so no latency or make-up
    // counts) and the figures of the current rate (latency in samples, make-up in dB). Audio thread, or processing
    // stopped.
    int flavorLoadedSlot = 0;
    Flavor_Rate_Figures flavorFigures{21, 1.0};

    // Audio-thread buffers: views over host memory, and storage sized in prepareToPlay.
    juce::AudioBuffer<double> workBufferDouble;
    juce::AudioBuffer<double> floatPathBuffer;
    int secondChannelIndex = 1;

    std::unique_ptr<Preamp_Stage> preamp;
    std::unique_ptr<Color_Stage> colorStage;
    std::unique_ptr<Stereo_Stage> stereoStage;
    std::unique_ptr<Comp_Section> compSection;
    std::unique_ptr<Eq_Pass_Filters> eqPassFilters;
    std::unique_ptr<Eq_Low_Band> eqLowBand;
    std::unique_ptr<Eq_High_Band> eqHighBand;
    std::unique_ptr<Eq_Mid_Band> eqMidBand;
    std::unique_ptr<Output_Dynamics> outputDynamics;
    std::unique_ptr<Halfband_Oversampler> oversampler;
    std::unique_ptr<Latency_Delay> latencyDelay, bypassDelay;
    std::unique_ptr<Switch_Fade> masterSwitchFade, preampSwitchFade;
    std::unique_ptr<Flavor_Convolution> flavorConvolution;
    std::unique_ptr<Flavor_Filter> flavorFilter;
    std::unique_ptr<Noise_Player> noisePlayer;

    // Owned by the AudioProcessor's parameter list; written once per block in the AAX build only.
    juce::AudioParameterFloat* gainReductionParameter = nullptr;

    // Runs every parameter's handler in the fixed order. Audio thread, or processing stopped.
    void applyAllParameters();
    // The master-gain sum of every voicing offset. Audio thread, or processing stopped.
    void updateMasterGain(double masterDb);
    // Meter ballistics for the compressor model. Audio thread, or processing stopped.
    void updateGrMeterBallistics();
    // The Analog Flavor tone filter for the current flavor, EQ model and condition amount. Audio thread, or
    // processing stopped.
    void updateFlavorFilter();

  private:
    // Kavo_Plugin_Template.cpp: construction and host-facing properties -------------------------------------------
    static BusesProperties makeBuses();
    void writeInitialBrowserProperties();
    void addParameterListeners();
    int mainInputChannels() const;

    // Kavo_Plugin_Template_Prepare.cpp: preparation, the oversampling rate change, latency --------------------------
    // The rate of the stages inside the (possibly) oversampled region.
    double stageRate(bool oversampled) const;
    // Processing stopped: sizes every stage of the region and sets its rate.
    void prepareStages(double rate, int maxBlock, int numInputs, int numOutputs);
    // The oversampling switch (audio thread, at a block boundary): a new rate for the prepared stages; never
    // allocates or locks.
    void setStageRate(double rate);
    void revoiceForRate();
    void updateLatency();
    void resetRamps();
    void timerCallback() override;

    // Prepared shape (processing stopped writes, audio thread reads).
    double preparedRate = 0.0;
    // The host's last rate was refused (prepareToPlay): blocks come out silent rather than untouched, as they pass
    // before any preparation.
    bool sampleRateRefused = false;
    int preparedBlockSize = 0;
    int preparedInputs = 0;
    int preparedOutputs = 0;
    // The latency the audio thread computed, waiting for the message thread to report it (-1: nothing pending).
    std::atomic<int> pendingLatencyReport{-1};

    // Kavo_Plugin_Template_Audio.cpp: host callbacks and the per-block routine (audio thread) -----------------------
    // What one call of the routine works on: the host block's main-input channels and the gates of this block.
    struct Block
    {
        int numSamples = 0;
        int channels = 0; // main-input channels in the block, at most the prepared ones
        bool powered = false;
        bool metering = false;
        bool oversampled = false;
    };
    enum class Preamp_Position
    {
        Before_Color,
        After_Color
    };
    // Splits a host block into pieces of at most the prepared size.
    void processInPieces(juce::AudioBuffer<double>& buffer);
    template <typename Sample> void processBypassed(juce::AudioBuffer<Sample>& buffer);
    // The per-block routine on a block of at most the prepared size, and its steps in the order they run.
    void processChain(juce::AudioBuffer<double>& buffer);
    Block beginBlock(juce::AudioBuffer<double>& buffer);
    void takeUpChanges();
    void runDelayLines(const Block& block);
    void drawWobble();
    void runInputClip(const Block& block);
    void meterInput(const Block& block);
    void runNoise(const Block& block);
    void enterStageRegion(const Block& block);
    void runPreamp(const Block& block, Preamp_Position position);
    void runColorStage(const Block& block);
    void runEqAndCompressor(const Block& block);
    void runStereoStage(const Block& block, bool firstPass);
    void applyMasterGain(const Block& block);
    void leaveStageRegion(const Block& block);
    void runFlavor(const Block& block);
    void runOutputDynamics(const Block& block);
    void meterOutput(const Block& block, juce::AudioBuffer<double>& buffer);
    void reportGainReduction();
    void runSwitchFades(juce::AudioBuffer<double>& buffer);

    juce::Random wobbleRandom;
    juce::AudioBuffer<double> pieceView, floatView, stageBuffer;

    // Kavo_Plugin_Template_Parameters.cpp: parameter handlers and their order (audio thread, or processing stopped)
    void applyParameter(int index, float value);
    void applyParameterChanges();
    void armFadesForChangedSwitches();
    void applyCompModel(int model);
    void applyOversampling(bool on);
    void applyAnalogNoiseMode(int mode);
    // Stores a band value without re-voicing (applyAllParameters re-voices all bands once); false for other indexes.
    bool storeBandValue(int index, float value);

    // Parameter raw values (JUCE's atomics), captured once, in host order; and the values last applied to the chain
    // (audio thread, or processing stopped).
    std::array<std::atomic<float>*, ParamId::Tree_Parameter_Count> rawParameters{};
    std::array<float, ParamId::Tree_Parameter_Count> appliedParameters{};

    // Kavo_Plugin_Template_Voicing.cpp: model selections, condition, slam and band values turned into stage settings,
    // with their fixed call chains (audio thread at a block boundary, or processing stopped) ------------------------
    void applyPreampModel(int model);
    void applyEqModel(int model);
    void applyAnalogFlavor(int index);
    void setCondition(double value);
    void setSlam(bool on);
    void applyHighBand();
    void applyMidBand();
    void applyLowBand();
    void updateEqSection();
    void updateUnitVariation();
    void updateColorDrive();
    void updateCompSidechainEq();
    void updateCompMidCompensation();

    // What the voicing asks of the Analog Flavor convolution and its filter.
    enum class Flavor_Request
    {
        Model_Set,       // take the impulse-response set of eqModel for the rate
        Slot,            // the slot for flavorNumber and the EQ model
        Filter_Flavor,   // the filter's settings for flavorNumber, eqModel and eqEnabled
        Filter_Variation // the filter's component drift for the condition
    };
    void requestFlavorStages(Flavor_Request request);

    // Kavo_Plugin_Template_Flavor_And_Noise.cpp ---------------------------------------------------------------------
    void prepareFlavorAndNoise(double sampleRate, int maxBlock, int numInputs, int numOutputs);
    void requestFlavorSlot();
    void reloadFlavorIfRequested();

    // Kavo_Plugin_Template_State.cpp: project state and the restore hand-over ---------------------------------------
    // A restored tree with its browser properties already rewritten, and which patch-name flags it raises once
    // installed.
    struct Restored_State
    {
        juce::ValueTree tree;
        bool patchNameFromTreeA = false, patchNameFromTreeB = false;
    };
    class State_Hand_Over;
    struct State_Hand_Over_Deleter
    {
        void operator()(State_Hand_Over* handOver) const noexcept;
    };
    void startStateHandOver();
    void sanitiseRestoredParameters(juce::XmlElement& xml) const;
    void rewriteBrowserPropertiesAfterRestore(Restored_State& restored);
    void setParametersFrom(const juce::ValueTree& tree);
    // Message thread.
    void installRestoredState(const Restored_State& restored);
    std::unique_ptr<State_Hand_Over, State_Hand_Over_Deleter> stateHandOver;

    // Kavo_Plugin_Template_Editor_Flags.cpp: the message-thread listener behind the editor's request flags ----------
    class Editor_Flag_Listener;
    struct Editor_Flag_Listener_Deleter
    {
        void operator()(Editor_Flag_Listener* listener) const noexcept;
    };
    void startEditorFlagListener();
    std::unique_ptr<Editor_Flag_Listener, Editor_Flag_Listener_Deleter> editorFlagListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Kavo_Plugin_Template)
};
