// The compressor's detectors: shared pieces (the dB-to-gain table, the RMS stage) and the opto model (model 0), whose
// cells blend a plain and an opto-like detection of the gain reduction.
//
// Every detector channel owns a left and a right cell with identical settings; a cell takes one sample (or a pair)
// per call and returns a linear gain factor (1.0 = no reduction). Audio thread; nothing allocates after construction.
#pragma once

#include <array>

// Entry i holds 10^((i - 128) / 20) to nine significant digits.
const std::array<double, 257>& dbToGainTable();
// Linear interpolation in the table; gains outside -128 .. +128 dB are held at the table's ends.
double dbToGainLookup(double gainDb);

// exp(ln(0.1) / (T x samples per millisecond)): the per-sample coefficient of a time constant of T ms.
double timeCoefficient(double timeMs, double samplesPerMs);

// Mean-square smoothing of the detector input; passes the input unchanged while its time is 0.
struct Rms_Stage
{
    void setTime(double ms, double sampleRate);
    double process(double x);

    double timeMs = 0.0;
    double coefficient = 0.0;
    double state = 0.0;
};

class Detection
{
public:
    virtual ~Detection() = default;
    virtual void setState(double value) = 0;
    virtual double detect(const double& level, const double& reference) = 0;
};

class No_Opto_Detection : public virtual Detection
{
public:
    void setState(double value) override { state = value; }
    double detect(const double& level, const double& reference) override;

    double state = 0.0;
};

class Opto_Detection : public virtual Detection
{
public:
    void setState(double value) override { state = value; }
    double detect(const double& level, const double& reference) override;

    double range = 60.0;
    double state = 0.0;
};

struct Opto_Cell
{
    Opto_Cell();

    double processOne(double x);
    double processTwo(double left, double right);

    double ratio = 2.0;
    No_Opto_Detection plainDetection;
    Opto_Detection optoDetection;
    double mix = 1.0;
    double ratePerMs = 48.0;
    double envelope = 0.0;
    double reduction = 0.0;
    double rmsTime = 10.0, rmsCoefficient = 0.0, rmsState = 0.0;
    double threshold = -12.0;
    double slope = 0.5;
    double kneeWidth = 1e-6, kneeHalfWidth = 5e-7, kneeInverse = 500000.0;
    double attackTime = 10.0, attackCoefficient = 0.0;
    double attackModulation = 0.0;
    bool attackOffsetMode = false;
    double attackOffset = 0.0;
    double releaseTime = 100.0, releaseCoefficient = 0.0;
    double releaseModulation = 0.0;
    bool releaseOffsetMode = false;
    double releaseOffset = 0.0;
    double depth = 0.0;

private:
    double gainFor(double levelDb);
};

struct Opto_Channel
{
    Opto_Channel();

    void prepare(double sampleRate);
    void setParameters(double newThreshold, double ratio, double attack, double release, double knee, double rms);
    void setThresholdOffset(double offset);
    void setDepth(double depth);
    void setAttackMod(double amount);
    void setReleaseMod(double amount);
    void setOffsetMode(bool on) { offsetMode = on; }
    void setMix(double mix, double range);

    std::array<Opto_Cell, 2> cells;
    double threshold = 0.0;
    double thresholdOffset = 0.0;
    double attackTime = 1.0;
    double totalReleaseTime = 1.0;
    bool offsetMode = false;
};
