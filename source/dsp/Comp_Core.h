// The compressor engine: one of six detector models fed forward, back or from a blend, side-chain filters, two
// parallel compressed paths, a crest-factor analyser for automatic timing, mid/side processing and its own dry/wet
// mix. Three instances run in the chain (the compressor section's two cores and the output dynamics).
//
// Audio thread (setters between blocks); prepare() runs with processing stopped and is the only call that allocates.
#pragma once

#include "dsp/Detectors.h"
#include "dsp/Filter_Kit.h"
#include "dsp/Gain_Pair.h"
#include "dsp/Stereo_Stage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <vector>

struct Rms_Envelope
{
    double attackValue = 0.0, releaseValue = 0.0;
    double attackAverage = 0.14, releaseAverage = 0.14;
    double peakState = 0.0, meanSquareState = 0.0;
    double coefficient = 0.0, oneMinusCoefficient = 1.0;
    double sampleRate = 44100.0;
    double attackScale = 0.08, releaseScale = 1.0;
    double crest = 0.0;
};

struct Timing_Smoother
{
    double step(double input);

    double inputWeight = 1.0, feedback = 0.0, state = 0.0;
    double sampleRate = 44100.0;
    bool first = true;
};

struct Ms_Matrix
{
    void encode(juce::AudioBuffer<double>& buffer) const;
    void decode(juce::AudioBuffer<double>& buffer) const;

    double sideInGain = 1.0, midInGain = 1.0, sideOutGain = 1.0, midOutGain = 1.0;
};

struct Comp_Core
{
    using Pair = std::array<double, 2>;

    explicit Comp_Core(int formatCode);

    void prepare(double sampleRate, int channels, int maxBlock = 0);
    // A new rate within what prepare() sized (the oversampling switch): redesigns and clears state; never allocates
    // or locks. Audio thread at a block boundary, or processing stopped.
    void setRate(double sampleRate);
    void setParameters(const float& newThreshold, const float& newRatio, const float& newAttack,
                       const float& newRelease, const float& newKnee, const float& newRmsTime, const float& newFloorDb,
                       const int& newDetectorModel, const float& newParallelAmount1, const float& newParallelAmount2,
                       const bool& newSideChainListen, const int& newHighPassFrequency, const bool& newAutoMakeup,
                       const int& newInputMode, const bool& newMidSide, const bool& newLink, const int& newVoicing,
                       const float& newVoicingSetting, const float& newSaturationDrive, const float& newMix,
                       const bool& newBypass, const bool& newAutoAttack, const bool& newAutoRelease,
                       const bool& newExternalKey);
    void setTableLookup(const bool& on);
    void setAttackMod(const double& ms);
    void setReleaseMod(const double& ms);
    void setSidechainEq(const int& lowType, const float& lowFrequency, const float& lowQ, const float& lowGainDb,
                        const int& highType, const float& highFrequency, const float& highQ, const float& highGainDb);
    void process(juce::AudioBuffer<double>& buffer, juce::AudioBuffer<double>& key);

    void setupDetectors();
    void updateDetectors();
    void setVoicingFilter(const double& setting);
    void setSidechainHighPass();
    // The side chain's filters on their present designs at once, without a glide, in the states they would have had
    // running on those designs over the input remembered (a change of voicing, whose old states would ring through
    // the new filters); from rest where the core remembers none.
    void settleSideChain() noexcept;
    // The active detector takes over a reduction under way, at these gains (1.0 = none), for a change of detector
    // model while sound plays; the core's own gains are left to the caller. The opto model and model 3 take it over;
    // the others start from the state they were left in.
    void continueDetection(double left, double right) noexcept;
    void processSample(const int& channels, double& left, double& right, const double& keyLeft, const double& keyRight);
    // The side chain's filters over a run of samples, ahead of the detection: they see only the input and the key,
    // never the gain, so a run of them gives what sample-by-sample processing gives. Writes the filtered side and key
    // signals, left and right interleaved (2 * numSamples values each). Each filter's states are flushed after every
    // sample, as a run of one-sample blocks would leave them.
    void filterSideChain(const double* inLeft, const double* inRight, const double* keyLeft, const double* keyRight,
                         int numSamples, double* sideLanes, double* keyLanes);
    void analyseCrest(const double* channel, const int& numSamples);
    void setThresholdOffset(const double& dB);
    void setDepth(const double& amount);

    // The current gain factors (1.0 = no reduction), as the block left them.
    Gain_Pair gains() const noexcept { return {gainLeft, gainRight}; }

    double gainLeft = 1.0, gainRight = 1.0;
    std::unique_ptr<Opto_Channel> optoChannel;
    std::unique_ptr<Env_Channel_A> envChannelA;
    std::unique_ptr<Env_Channel_B> envChannelB;
    std::unique_ptr<Env_Channel_C> envChannelC;
    std::unique_ptr<Env_Channel_D> envChannelD;
    std::unique_ptr<Gain_Computer_Pair> gainComputerPair;
    std::unique_ptr<Env_Channel_B> parallelChannel1;
    std::unique_ptr<Env_Channel_C> parallelChannel2;
    double parallelGain1 = 1.0, parallelGain2 = 1.0;
    Pair parallelOut1{}, parallelOut2{};
    std::unique_ptr<Ms_Matrix> msMatrix;
    int pluginFormatCode = 0;
    int numChannels = 2;
    Pair dryState{}, keyState{}, sideState{}, feedbackState{}, parallelInput{};
    bool sideChainListen = false;
    double sampleInterval = 1.0 / 44100.0;
    std::array<Biquad_Filter, 2> highPass, voicingFilter;
    double voicingAmount = 0.0;
    double outputGain = 0.0, outputGainPrevious = 0.0;
    double voicingFrequency = 0.0;
    bool voicingAlwaysOn = false;
    std::array<Biquad_Filter, 2> eqLow;
    bool eqLowOn = false;
    std::array<Biquad_Filter, 2> eqHigh;
    bool eqHighOn = false;
    Pair lastOutput{};
    // How much of the side chain's input the core remembers for settleSideChain(), set before prepare(); none where
    // the core's side-chain design never changes while sound plays.
    double historySeconds = 0.0;
    std::vector<double> sideChainHistory; // left and right interleaved, a ring of a power-of-two length
    size_t historyPosition = 0;
    double floorGain = 0.0;

    double threshold = 0.0, ratio = 1.0, attack = 1.0, release = 1.0, knee = 0.0, rmsTime = 0.0, floorDb = -60.0;
    double detectorModel = 0.0;
    double parallelAmount1 = 0.0, parallelAmount2 = 0.0;
    double highPassFrequency = 0.0;
    bool autoMakeup = false;
    int inputMode = 0;
    bool midSide = false;
    bool link = true;
    int voicing = -1;
    double voicingSetting = 0.0;
    double saturationDrive = 0.0;
    double mix = 1.0;
    bool bypass = false;
    bool externalKey = false;

    juce::AudioBuffer<double> dryBuffer;
    std::unique_ptr<Ms_Saturator> msSaturator;
    std::unique_ptr<Rms_Envelope> crestEnvelope;
    std::unique_ptr<Timing_Smoother> attackSmoother, releaseSmoother;
    bool autoAttack = false, autoRelease = false;
    double autoAttackScale = 300.0, autoAttackOffset = 6.0, autoReleaseScale = 300.0, autoReleaseOffset = 20.0;
    double thresholdFollow = 0.0;
    double feedbackWeight = 0.5, feedforwardWeight = 0.5;
    double attackMod = 0.0, releaseMod = 0.0;

  private:
    void updateVoicingFrequency();
    template <typename Visitor> void withActiveChannel(Visitor&& visit);
    // The active detector channel as a pointer of its own type, once for a whole run of samples; a null pointer
    // where the model number names none (no detection).
    template <typename Run> void withActiveChannelPointer(Run&& run);
    // One sample from its filtered side and key signals on: detection, gain, the parallel paths and the output.
    template <typename Channel>
    void processDetected(Channel* channel, const int& channels, double& left, double& right, const Pair& filteredSide,
                         const Pair& filteredKey);

    // A run of samples through detection, gain, the parallel paths and the output, from the side chain's filtered
    // lanes on: what processDetected() gives sample by sample, with the block's settings held in locals and its modes
    // fixed at compile time, so the sample loop tests no setting.
    template <typename Channel>
    using Detection_Run = void (Comp_Core::*)(Channel* channel, int channels, double* left, double* right,
                                              const double* sideLanes, const double* keyLanes, int numSamples);
    template <typename Channel> Detection_Run<Channel> detectionRunFor(const Channel* channel, int channels) const;
    template <typename Channel>
    void detectEachSample(Channel* channel, int channels, double* left, double* right, const double* sideLanes,
                          const double* keyLanes, int numSamples);
    template <typename Channel, int Mode, bool Modulated, bool Parallel>
    void detectLinked(Channel* channel, int channels, double* left, double* right, const double* sideLanes,
                      const double* keyLanes, int numSamples);
};
