// Zero-latency convolution of one or two channels with one response out of a fixed set, uniformly partitioned:
// overlap-save over a frequency-domain delay line of input spectra, on FFTW transforms.
//
// Audio enters and leaves in double precision, as the rest of the chain runs, and the transforms run in double
// precision: single-precision transforms of a 1.5k-tap response would leave errors of a few units in the last place
// of single precision, which the stages after this one lift to about -130 dB. The response spectra are kept in single
// precision, which halves their memory; the error that adds is of the order of single precision's rounding of the
// output, well below -140 dB of full scale.
//
// Every response of the set is transformed in prepare()/setResponse(), off the audio thread, so switching responses
// while playing costs nothing but a cross-fade. The input spectra do not depend on the response, so the response
// faded to hears the same input history as the one faded from: a switch never restarts from silence.
//
// The output of a sample never waits for later input: a partition that is only partly filled is transformed again
// with each block, as in any zero-latency uniform scheme, and the older partitions' contribution is summed once per
// partition.
//
// Threads: prepare() and setResponse() allocate and plan transforms (any thread but the audio thread, with processing
// stopped); reset(), select() and process() run on the audio thread and never allocate, lock or make a system call.
// FFTW's executors are reentrant; its planner is not, so the plans of each transform size are made once per process,
// under a lock, and shared by every instance.
#pragma once

#include <cstddef>
#include <memory>

struct Partitioned_Convolver
{
    static constexpr int Max_Channels = 2;

    Partitioned_Convolver();
    ~Partitioned_Convolver();
    Partitioned_Convolver(const Partitioned_Convolver&) = delete;
    Partitioned_Convolver& operator=(const Partitioned_Convolver&) = delete;

    struct Options
    {
        // Partitions as long as the host block (within 64..1024 samples) even when that makes many of them for a
        // short block; otherwise a partition is at least a sixteenth of the longest response.
        bool partitionFollowsBlock = false;
        // Response spectra in double precision: twice their memory, and the output is the convolution rounded only
        // in double precision. For the exact path that tests compare the shipped one against.
        bool doubleSpectra = false;
    };

    // Processing stopped: sizes for host blocks of up to maxBlock samples (longer ones are processed too, in pieces),
    // `channels` channels (1 or 2) and `responseCount` responses of up to maxResponseLength samples, with a linear
    // cross-fade of fadeSamples samples between responses. Forgets every response and clears the state. Returns
    // false when the transforms cannot be planned; the convolver then leaves audio untouched.
    bool prepare(int maxBlock, int channels, int responseCount, int maxResponseLength, int fadeSamples,
                 Options options);
    bool prepare(int maxBlock, int channels, int responses_, int maxResponseLength, int fadeSamples)
    {
        return prepare(maxBlock, channels, responses_, maxResponseLength, fadeSamples, Options{});
    }

    // Processing stopped: transforms `length` samples (at most the prepared maximum; more are ignored) into response
    // `index`. A response may also be shorter than the others.
    void setResponse(int index, const float* samples, int length);

    // Audio thread: plays response `index` from the next sample on. With a response already playing, the output
    // cross-fades to the new one; a selection made during a fade starts its own fade when that one ends. After
    // prepare() or reset(), or while nothing plays, the response plays at once.
    void select(int index) noexcept;

    // Audio thread: forgets the input history (and any fade in progress); the selected response stays.
    void reset() noexcept;

    // Audio thread: convolves `numChannels` channels (at most the prepared count) in place. Nothing happens before a
    // response is selected.
    void process(double* const* channels, int numChannels, int numSamples) noexcept;

    // The response that plays (or is faded to); -1 before the first selection.
    int selected() const noexcept { return current; }
    bool isFading() const noexcept { return fadeRemaining > 0; }
    int partitionSize() const noexcept { return blockLength; }
    int partitionCount() const noexcept { return partitions; }

  private:
    struct Fftw_Free
    {
        void operator()(void* p) const noexcept;
    };
    template <typename T> using Aligned = std::unique_ptr<T[], Fftw_Free>;
    template <typename T> static Aligned<T> allocate(std::size_t count);

    void release() noexcept;
    void startNextFade() noexcept;
    void sumOlderPartitions(int response, int slot) noexcept;
    void convolvePiece(double* const* channels, int numChannels, int offset, int length) noexcept;
    // out = base + the input spectrum x times the response's spectrum of `partition`, in whichever precision it is
    // kept.
    void multiplyResponse(double* out, const double* base, const double* x, int response, int partition) const noexcept;
    std::size_t responseOffset(int response, int partition) const noexcept;
    double* historySpectrum(int channel, int age) const noexcept;

    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;

    int blockLength = 0;    // B: samples per partition; the transforms have 2B points
    int stride = 0;         // values per spectrum: B + 1 bins, padded so that every spectrum stays aligned
    int responseStride = 0; // the same for the single-precision response spectra
    int partitions = 0;     // partitions of the longest response
    int channelCount = 0;
    int responseCount = 0;
    int fadeLength = 0;

    Aligned<float> responses;       // responseCount x partitions spectra, scaled by 1 / 2B
    Aligned<double> exactResponses; // the same in double precision, instead, with Options::doubleSpectra
    Aligned<double> history; // channels x partitions spectra of the input windows, a ring; `head` is being filled
    Aligned<double> windows; // channels x 2B samples: the previous partition's input, then the current one's so far
    Aligned<double> older;   // 2 (current, previous response) x channels spectra: the older partitions' sum
    Aligned<double> product; // one spectrum: the transform's input, destroyed by it
    Aligned<double> outputs; // 2 x 2B samples: the inverse transforms of the current and of the previous response

    int head = 0;
    int position = 0; // samples of the current partition received
    bool olderValid = false;
    bool wideLanes = false; // chosen once per block: the multiply-adds in four lanes (same bits as in two)

    int current = -1;
    int previous = -1;
    int pending = -1;
    int fadeRemaining = 0;
    bool fresh = true; // nothing played since prepare() or reset(): the next selection needs no fade
};
