// The compressor's detectors: shared pieces (the dB-to-gain table, the RMS stage) and the opto model (model 0), whose
// cells blend a plain and an opto-like detection of the gain reduction.
//
// Every detector channel owns a left and a right cell with identical settings; a cell takes one sample (or a pair)
// per call and returns a linear gain factor (1.0 = no reduction). Audio thread; nothing allocates after construction.
#pragma once

#include <array>
#include <limits>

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

// The two cells of a detector channel and the setters that every model passes straight to both.
template <typename Cell> struct Cell_Pair
{
    void setDepth(double depth)
    {
        for (auto& cell : cells)
            cell.depth = depth;
    }
    void setAttackMod(double amount)
    {
        for (auto& cell : cells)
            cell.attackModulation = amount;
    }
    void setReleaseMod(double amount)
    {
        for (auto& cell : cells)
            cell.releaseModulation = amount;
    }
    void setTableLookup(bool on)
    {
        for (auto& cell : cells)
            cell.tableLookup = on;
    }
    // Both cells at the rate.
    void prepare(double rate)
    {
        for (auto& cell : cells)
            cell.prepare(rate);
    }

    std::array<Cell, 2> cells;

  protected:
    void setCellThresholds(double value)
    {
        for (auto& cell : cells)
            cell.threshold = value;
    }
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
    // Takes over a reduction already under way: the cell as if it had settled at `gain`.
    void startAt(double gain);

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
    double gainForReduction(double reduction);
    // The release coefficient of a modulated time, in whole milliseconds: the modulation moves every sample, the
    // whole milliseconds seldom, so the last one is kept with the rate it was worked out for.
    double wholeMsReleaseCoefficient(double ms);

    int releaseWholeMs = -1;
    double releaseWholeRate = 0.0, releaseWholeCoefficient = 0.0;

    // Magnitudes below quietMagnitude lie under the knee for the threshold and knee it was worked out for.
    double quietThreshold = std::numeric_limits<double>::quiet_NaN();
    double quietKneeHalfWidth = std::numeric_limits<double>::quiet_NaN();
    double quietMagnitude = 0.0;
    bool quietPending = false;
};

struct Opto_Channel
{
    Opto_Channel();

    void prepare(double sampleRate);
    void setParameters(double newThreshold, double ratio, double attack, double release, double knee, double rms);
    // The feedback modes call these two for every sample, so they are inline.
    void setThresholdOffset(double offset)
    {
        thresholdOffset = offset;
        for (auto& cell : cells)
            cell.threshold = threshold + offset;
    }
    void setDepth(double depth)
    {
        for (auto& cell : cells)
            cell.depth = depth;
    }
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

// Model 1: RMS stage, linear peak envelope with hold, envelope in dB, soft-knee gain.
struct Env_Cell_A
{
    void prepare(double rate);
    void setAttackTime(double ms);
    void setReleaseTime(double ms);
    double processOne(double x);
    double processTwo(double left, double right);

    double ratio = 4.0;
    double threshold = 0.0;
    double knee = 0.0;
    double attackTime = 1.0, attackCoefficient = 0.0;
    double attackModulation = 0.0;
    double releaseTime = 1.0, releaseCoefficient = 0.0;
    double releaseModulation = 0.0;
    double depth = 0.0;
    double sampleRate = 44100.0;
    double envelope = 0.0;
    double holdLength = 0.0;
    int holdCounter = 0;
    Rms_Stage rms;
    bool tableLookup = false;

  private:
    double coefficient(double ms) const;
    double follow(double a);
};

struct Env_Channel_A : Cell_Pair<Env_Cell_A>
{
    void setParameters(double newThreshold, double ratio, double attack, double release, double knee, double rmsMs);
    void setThresholdOffset(double offset);

    double threshold = 0.0; // the cells' threshold before the offset: the setting + 4 dB
    double thresholdOffset = 0.0;
    double attack = 1.0, release = 1.0;
};

// Model 5: RMS stage, linear envelope with hold (times to within 1 %), soft knee whose width follows the threshold.
struct Gain_Computer
{
    Gain_Computer();
    void configure(double attack, double release, double hold, double newRatio, double kneeSetting, double rate);
    void updateKnee();
    double processOne(double x);
    double processTwo(double left, double right);

    double ratio = 4.0, slope = 0.75;
    double threshold = 0.0;
    double knee = 0.0, kneeWidth = 0.0, kneeLow = 0.0, kneeHigh = 0.0;
    double attackTime = 10.0, attackCoefficient = 0.0, attackModulation = 0.0;
    double releaseTime = 300.0, releaseCoefficient = 0.0, releaseModulation = 0.0;
    double depth = 0.0;
    double sampleRate = 44100.0;
    double envelope = 0.0;
    double holdLength = 0.0, holdCounter = 0.0;
    Rms_Stage rms;

    double coefficient(double ms) const;

  private:
    double follow(double a);
};

struct Gain_Computer_Pair : Cell_Pair<Gain_Computer>
{
    void prepare(double sampleRate);
    void setParameters(double newThreshold, double newRatio, double attack, double release, double knee, double rmsMs);
    void setThresholdOffset(double offset);

    double holdTime = 1.0;
    double ratio = 1.0;
    double threshold = 0.0; // the setting + 3 dB
    double thresholdOffset = 0.0;
};

// Model 2: works in natural-log units; soft knee, one-pole attack and release on the reduction, exp(-reduction).
struct Env_Cell_B
{
    void prepare(double rate);
    double processOne(double x);
    double processTwo(double left, double right);
    double onePole(double ms) const;

    double sampleRate = 44100.0;
    double threshold = 1.0;
    double slope = 1.0;
    double knee = 1.0, kneeWidth = 0.0;
    double ratio = 0.0;
    double attackTime = 1.0, attackCoefficient = 1.0, attackModulation = 0.0;
    double releaseTime = 1.0, releaseCoefficient = 1.0, releaseModulation = 0.0;
    double depth = 0.0;
    double currentCoefficient = 1.0;
    double envelope = 1.0;
    double holdLength = 1.0;
    int holdCounter = 0;
    Rms_Stage rms;

  private:
    double step(double a);
};

struct Env_Channel_B : Cell_Pair<Env_Cell_B>
{
    void prepare(double rate);
    void setParameters(double newThreshold, double ratio, double attackSetting, double releaseSetting, double knee,
                       double rmsMs);
    void setThresholdOffset(double offsetDb);

    double sampleRate = 48000.0;
    double threshold = 0.0; // natural-log units
    double thresholdOffset = 0.0;
    double attack = 1.0, release = 1.0;
};

// Model 3: RMS stage, a level follower (instant rise, 100 ms fall), soft knee, attack/hold/release on the gain change
// in dB, and the gain shaped to 2g - g^2.
struct Env_Cell_C
{
    Env_Cell_C();
    void prepare(double rate);
    void recompute();
    double coefficient(double seconds) const;
    double processOne(double x);
    double processTwo(double left, double right);
    // Takes over a reduction already under way: the envelope where the cell's output is `gain`, the level stages
    // from rest.
    void startAt(double gain);

    double sampleRate = 48000.0;
    double threshold = 1.0;
    double ratio = 1.0, ratioInverse = 1.0;
    double depth = 0.0;
    double kneeWidth = 1e-6, kneeInverse = 500000.0;
    double attackTime = 0.01, attackCoefficient = 0.0, attackModulation = 0.0;
    bool attackOffsetMode = false;
    double attackOffset = 0.0;
    double releaseTime = 0.25, releaseCoefficient = 0.0, releaseModulation = 0.0;
    bool releaseOffsetMode = false;
    double releaseOffset = 0.0;
    double envelope = 0.0;
    double currentCoefficient = 0.0;
    double holdLength = 0.0;
    int holdCounter = 0;
    double followerState = 0.0;
    double followerRise = 1.0, followerFall = 0.0;
    Rms_Stage rms;
    bool tableLookup = false;

  private:
    double follow(double a);
    double step(double levelDb, bool lookup);
};

struct Env_Channel_C : Cell_Pair<Env_Cell_C>
{
    void setParameters(double newThreshold, double ratio, double attackSetting, double releaseSetting, double knee,
                       double rmsMs);
    void setThresholdOffset(double offset);
    // This model keeps its modulations in seconds and, in offset mode, turns them into coefficient offsets.
    void setAttackMod(double amount);
    void setReleaseMod(double amount);
    void setOffsetMode(bool on) { offsetMode = on; }

    double threshold = 1.0; // the setting + 1 dB
    double thresholdOffset = 0.0;
    double attack = 1.0, release = 1.0;
    bool offsetMode = false;
};

// Model 4: RMS stage (at least 25 ms), soft knee widening from 25, attack/hold/release on the reduction in dB.
struct Env_Cell_D
{
    void prepare(double rate);
    double coefficient(double ms) const;
    double processOne(double x);
    double processTwo(double left, double right);

    double threshold = 1.0;
    double ratio = 1.0, ratioInverse = 1.0;
    double sampleRate = 48000.0;
    double envelope = 1.0;
    double attackTime = 1.0, attackCoefficient = 1.0, attackModulation = 0.0;
    double releaseTime = 1.0, releaseCoefficient = 1.0, releaseModulation = 0.0;
    double depth = 0.0;
    double kneeWidth = 1.0, kneeInverse = 1.0, knee = 0.0;
    double holdLength = 1.0;
    int holdCounter = 0;
    Rms_Stage rms;
    bool tableLookup = false;

  private:
    double step(double p, double q);
};

struct Env_Channel_D : Cell_Pair<Env_Cell_D>
{
    void setParameters(double newThreshold, double ratio, double attackSetting, double releaseSetting, double knee,
                       double rmsMs);
    void setThresholdOffset(double offset);

    double threshold = 0.0; // the setting - 3 dB
    double thresholdOffset = 0.0;
    double attack = 1.0, release = 1.0;
};
