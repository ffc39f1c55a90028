#include "dsp/Partitioned_Convolver.h"

#include "dsp/Lane_Width.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if CORVANE_WIDE_LANES
#include <immintrin.h>
#endif

namespace
{
constexpr int Smallest_Partition = 64;
// Longer host blocks are taken in several partitions: larger transforms would cost more memory per response without
// making a sample cheaper.
constexpr int Largest_Partition = 1024;
// With short host blocks a partition of the block's length makes the older partitions' sum the costliest part (a
// complex multiply-add per bin and partition); a partition longer than the block is transformed again while it fills,
// which costs less than those sums as long as the partitions stay about this many.
constexpr int Partitions_Per_Response = 16;

// Arrays that FFTW runs on with the new-array execute functions must share the planning arrays' alignment: every
// array and every spectrum inside one starts on a 64-byte boundary.
constexpr int Alignment_Bytes = 64;

int alignedCount(int count, int bytesPerValue)
{
    const int perBoundary = Alignment_Bytes / bytesPerValue;
    return (count + perBoundary - 1) / perBoundary * perBoundary;
}

// Plans never allocate while executing only when FFTW may not copy through buffers of its own; ESTIMATE keeps the
// planning quick and leaves the arrays untouched.
constexpr unsigned Plan_Flags = FFTW_ESTIMATE | FFTW_NO_BUFFERING;

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// out = base + x * h over `values` values of interleaved complex numbers (an even count); out may be base. The vector
// and the scalar forms round alike: the real part is xr hr + (-(xi hi)), the imaginary part xi hr + xr hi, with h
// widened exactly from single precision where it is kept so.
#if defined(__SSE2__)
inline __m128d loadComplex(const float* h) noexcept
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(h))));
}

inline __m128d loadComplex(const double* h) noexcept
{
    return _mm_load_pd(h);
}
#endif

// A null base stands for zeros (0.0 + product, the same bits as adding to a cleared sum), so no sum is cleared first.
template <bool FromZero, typename Coefficient>
void multiplyAdd(double* out, const double* base, const double* x, const Coefficient* h, int values) noexcept
{
#if defined(__SSE2__)
    const __m128d negateReal = _mm_set_pd(0.0, -0.0);
    for (int i = 0; i < values; i += 2)
    {
        const __m128d xv = _mm_load_pd(x + i);
        const __m128d hv = loadComplex(h + i);
        const __m128d hRe = _mm_unpacklo_pd(hv, hv);
        const __m128d hIm = _mm_unpackhi_pd(hv, hv);
        const __m128d xSwapped = _mm_shuffle_pd(xv, xv, 1);
        const __m128d product = _mm_add_pd(_mm_mul_pd(xv, hRe), _mm_xor_pd(_mm_mul_pd(xSwapped, hIm), negateReal));
        _mm_store_pd(out + i, _mm_add_pd(FromZero ? _mm_setzero_pd() : _mm_load_pd(base + i), product));
    }
#else
    for (int i = 0; i < values; i += 2)
    {
        const double hRe = h[i], hIm = h[i + 1];
        const double re = x[i] * hRe + -(x[i + 1] * hIm);
        const double im = x[i + 1] * hRe + x[i] * hIm;
        out[i] = (FromZero ? 0.0 : base[i]) + re;
        out[i + 1] = (FromZero ? 0.0 : base[i + 1]) + im;
    }
#endif
}

#if CORVANE_WIDE_LANES
// Two complex numbers per register, each with the operations of the two-lane form in the same order, so both give the
// same bits. `values` is a multiple of four: the spectra hold B + 2 bins with B a power of two.
CORVANE_WIDE_TARGET inline __m256d loadTwoComplex(const float* h) noexcept
{
    return _mm256_cvtps_pd(_mm_load_ps(h));
}

CORVANE_WIDE_TARGET inline __m256d loadTwoComplex(const double* h) noexcept
{
    return _mm256_load_pd(h);
}

template <bool FromZero, typename Coefficient>
CORVANE_WIDE_TARGET void multiplyAddWide(double* out, const double* base, const double* x, const Coefficient* h,
                                         int values) noexcept
{
    const __m256d negateReal = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
    for (int i = 0; i < values; i += 4)
    {
        const __m256d xv = _mm256_load_pd(x + i);
        const __m256d hv = loadTwoComplex(h + i);
        const __m256d hRe = _mm256_movedup_pd(hv);
        const __m256d hIm = _mm256_permute_pd(hv, 0xF);
        const __m256d xSwapped = _mm256_permute_pd(xv, 0x5);
        const __m256d product =
            _mm256_add_pd(_mm256_mul_pd(xv, hRe), _mm256_xor_pd(_mm256_mul_pd(xSwapped, hIm), negateReal));
        _mm256_store_pd(out + i, _mm256_add_pd(FromZero ? _mm256_setzero_pd() : _mm256_load_pd(base + i), product));
    }
}
#endif

fftw_complex* complexes(double* values) noexcept
{
    return reinterpret_cast<fftw_complex*>(values);
}

// One pair of plans per transform size for the whole process, made on first use and kept: planning is the costly part
// of preparing, and FFTW's executors may run one plan on several threads at once with arrays of their own.
struct Plan_Pair
{
    int points = 0;
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
};

Plan_Pair plansFor(int points, double* timeDomain, double* spectrum)
{
    // Never destroyed: the plans stay reachable (and valid) until the process ends, after every instance.
    static std::mutex lock;
    static auto* const plans = new std::vector<Plan_Pair>();
    const std::lock_guard<std::mutex> held(lock);
    for (const auto& pair : *plans)
        if (pair.points == points)
            return pair;

    Plan_Pair pair{points, fftw_plan_dft_r2c_1d(points, timeDomain, complexes(spectrum), Plan_Flags),
                   fftw_plan_dft_c2r_1d(points, complexes(spectrum), timeDomain, Plan_Flags | FFTW_DESTROY_INPUT)};
    if (pair.forward == nullptr || pair.inverse == nullptr)
    {
        if (pair.forward != nullptr)
            fftw_destroy_plan(pair.forward);
        if (pair.inverse != nullptr)
            fftw_destroy_plan(pair.inverse);
        return Plan_Pair{};
    }
    plans->push_back(pair);
    return pair;
}
} // namespace

void Partitioned_Convolver::Fftw_Free::operator()(void* p) const noexcept
{
    fftw_free(p);
}

template <typename T> Partitioned_Convolver::Aligned<T> Partitioned_Convolver::allocate(std::size_t count)
{
    count = std::max<std::size_t>(1, count);
    Aligned<T> values(static_cast<T*>(fftw_malloc(count * sizeof(T))));
    if (values == nullptr)
        throw std::bad_alloc();
    std::fill(values.get(), values.get() + count, T(0));
    return values;
}

Partitioned_Convolver::Partitioned_Convolver() = default;

Partitioned_Convolver::~Partitioned_Convolver()
{
    release();
}

void Partitioned_Convolver::release() noexcept
{
    forwardPlan = inversePlan = nullptr;
    responses.reset();
    exactResponses.reset();
    history.reset();
    windows.reset();
    older.reset();
    product.reset();
    outputs.reset();
    blockLength = stride = responseStride = partitions = channelCount = responseCount = 0;
    current = previous = pending = -1;
    fadeRemaining = 0;
}

bool Partitioned_Convolver::prepare(int maxBlock, int channels, int responses_, int maxResponseLength, int fadeSamples,
                                    Options options)
{
    release();

    int partitionLength = nextPowerOfTwo(std::max(1, maxBlock));
    if (!options.partitionFollowsBlock)
        partitionLength =
            std::max(partitionLength, nextPowerOfTwo((std::max(0, maxResponseLength) + Partitions_Per_Response - 1) /
                                                     Partitions_Per_Response));
    blockLength = std::clamp(partitionLength, Smallest_Partition, Largest_Partition);
    const int points = 2 * blockLength;
    // B + 1 bins, and one more so that the vector loops can take the bins in pairs.
    stride = alignedCount(2 * (blockLength + 2), static_cast<int>(sizeof(double)));
    responseStride = alignedCount(2 * (blockLength + 2), static_cast<int>(sizeof(float)));
    partitions = std::max(1, (std::max(0, maxResponseLength) + blockLength - 1) / blockLength);
    channelCount = std::clamp(channels, 1, Max_Channels);
    responseCount = std::max(0, responses_);
    fadeLength = std::max(0, fadeSamples);

    const auto spectra = [&](int count) { return static_cast<std::size_t>(count) * static_cast<std::size_t>(stride); };
    const auto responseValues =
        static_cast<std::size_t>(responseCount * partitions) * static_cast<std::size_t>(responseStride);
    if (options.doubleSpectra)
        exactResponses = allocate<double>(responseValues);
    else
        responses = allocate<float>(responseValues);
    history = allocate<double>(spectra(channelCount * partitions));
    windows = allocate<double>(static_cast<std::size_t>(channelCount * points));
    older = allocate<double>(spectra(2 * channelCount));
    product = allocate<double>(spectra(1));
    outputs = allocate<double>(static_cast<std::size_t>(2 * points));

    const auto plans = plansFor(points, outputs.get(), product.get());
    forwardPlan = plans.forward;
    inversePlan = plans.inverse;
    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        release();
        return false;
    }

    reset();
    return true;
}

void Partitioned_Convolver::setResponse(int index, const float* samples, int length)
{
    if (forwardPlan == nullptr || index < 0 || index >= responseCount)
        return;

    // The inverse transform is unscaled; 1 / 2B is a power of two, so folding it in here changes no rounding.
    const int points = 2 * blockLength;
    const double scale = 1.0 / static_cast<double>(points);
    length = std::clamp(length, 0, partitions * blockLength);
    double* scratch = windows.get();
    double* spectrum = product.get();
    for (int p = 0; p < partitions; ++p)
    {
        const int start = p * blockLength;
        const int count = std::clamp(length - start, 0, blockLength);
        std::copy(samples + start, samples + start + count, scratch);
        std::fill(scratch + count, scratch + points, 0.0);

        fftw_execute_dft_r2c(static_cast<fftw_plan>(forwardPlan), scratch, complexes(spectrum));
        const std::size_t offset = responseOffset(index, p);
        for (int i = 0; i < 2 * (blockLength + 1); ++i)
        {
            if (exactResponses != nullptr)
                exactResponses[offset + static_cast<std::size_t>(i)] = spectrum[i] * scale;
            else
                responses[offset + static_cast<std::size_t>(i)] = static_cast<float>(spectrum[i] * scale);
        }
    }
    std::fill(scratch, scratch + points, 0.0);
}

std::size_t Partitioned_Convolver::responseOffset(int response, int partition) const noexcept
{
    return static_cast<std::size_t>(response * partitions + partition) * static_cast<std::size_t>(responseStride);
}

void Partitioned_Convolver::multiplyResponse(double* out, const double* base, const double* x, int response,
                                             int partition) const noexcept
{
    const int values = 2 * (blockLength + 2);
    const std::size_t offset = responseOffset(response, partition);
    const auto run = [&](const auto* h)
    {
#if CORVANE_WIDE_LANES
        if (wideLanes)
        {
            if (base == nullptr)
                multiplyAddWide<true>(out, base, x, h, values);
            else
                multiplyAddWide<false>(out, base, x, h, values);
            return;
        }
#endif
        if (base == nullptr)
            multiplyAdd<true>(out, base, x, h, values);
        else
            multiplyAdd<false>(out, base, x, h, values);
    };
    if (exactResponses != nullptr)
        run(exactResponses.get() + offset);
    else
        run(responses.get() + offset);
}

double* Partitioned_Convolver::historySpectrum(int channel, int age) const noexcept
{
    const int slot = (head - age + partitions) % partitions;
    return history.get() + static_cast<std::size_t>(channel * partitions + slot) * static_cast<std::size_t>(stride);
}

void Partitioned_Convolver::reset() noexcept
{
    if (forwardPlan == nullptr)
        return;
    const auto clear = [](Aligned<double>& values, std::size_t count)
    { std::fill(values.get(), values.get() + count, 0.0); };
    clear(history, static_cast<std::size_t>(channelCount * partitions) * static_cast<std::size_t>(stride));
    clear(windows, static_cast<std::size_t>(channelCount * 2 * blockLength));
    head = 0;
    position = 0;
    olderValid = false;
    if (pending >= 0)
        current = pending;
    previous = pending = -1;
    fadeRemaining = 0;
    fresh = true;
}

void Partitioned_Convolver::select(int index) noexcept
{
    if (forwardPlan == nullptr || index < 0 || index >= responseCount)
        return;

    if (current < 0 || fresh || fadeLength == 0)
    {
        current = index;
        previous = pending = -1;
        fadeRemaining = 0;
        olderValid = false;
        return;
    }
    if (fadeRemaining > 0)
    {
        pending = index;
        return;
    }
    if (index == current)
        return;
    pending = index;
    startNextFade();
}

void Partitioned_Convolver::startNextFade() noexcept
{
    const int next = pending;
    pending = -1;
    if (next < 0 || next == current)
        return;
    previous = current;
    current = next;
    fadeRemaining = fadeLength;
    olderValid = false;
}

void Partitioned_Convolver::sumOlderPartitions(int response, int slot) noexcept
{
    const int values = 2 * (blockLength + 2);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        double* sum =
            older.get() + static_cast<std::size_t>(slot * channelCount + ch) * static_cast<std::size_t>(stride);
        if (partitions == 1)
            std::fill(sum, sum + values, 0.0);
        for (int age = 1; age < partitions; ++age)
            multiplyResponse(sum, age == 1 ? nullptr : sum, historySpectrum(ch, age), response, age);
    }
}

void Partitioned_Convolver::process(double* const* channels, int numChannels, int numSamples) noexcept
{
    if (forwardPlan == nullptr || current < 0 || numSamples <= 0)
        return;
    numChannels = std::min(numChannels, channelCount);
    fresh = false;
    wideLanes = lane_width::wide();

    for (int done = 0; done < numSamples;)
    {
        if (fadeRemaining == 0 && pending >= 0)
            startNextFade();
        const int length = std::min(numSamples - done, blockLength - position);
        convolvePiece(channels, numChannels, done, length);
        done += length;
    }
}

void Partitioned_Convolver::convolvePiece(double* const* channels, int numChannels, int offset, int length) noexcept
{
    const int points = 2 * blockLength;
    const bool fading = fadeRemaining > 0;
    const auto forward = static_cast<fftw_plan>(forwardPlan);
    const auto inverse = static_cast<fftw_plan>(inversePlan);

    if (position == 0)
    {
        // A new partition: what its samples do not fill yet must be silence. Only that part is cleared, so a host
        // block that fills the partition clears nothing.
        for (int ch = 0; ch < channelCount; ++ch)
        {
            double* window = windows.get() + static_cast<std::size_t>(ch * points);
            std::fill(window + blockLength + (ch < numChannels ? length : 0), window + points, 0.0);
        }
    }
    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* window = windows.get() + static_cast<std::size_t>(ch * points);
        std::copy(channels[ch] + offset, channels[ch] + offset + length, window + blockLength + position);
        fftw_execute_dft_r2c(forward, window, complexes(historySpectrum(ch, 0)));
    }

    if (!olderValid)
    {
        sumOlderPartitions(current, 0);
        if (fading)
            sumOlderPartitions(previous, 1);
        olderValid = true;
    }

    double* const currentOut = outputs.get();
    double* const previousOut = outputs.get() + points;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double* input = historySpectrum(ch, 0);
        const auto olderSum = [&](int slot)
        { return older.get() + static_cast<std::size_t>(slot * channelCount + ch) * static_cast<std::size_t>(stride); };

        multiplyResponse(product.get(), olderSum(0), input, current, 0);
        fftw_execute_dft_c2r(inverse, complexes(product.get()), currentOut);

        double* out = channels[ch] + offset;
        const double* now = currentOut + blockLength + position;
        if (!fading)
        {
            std::copy(now, now + length, out);
            continue;
        }

        multiplyResponse(product.get(), olderSum(1), input, previous, 0);
        fftw_execute_dft_c2r(inverse, complexes(product.get()), previousOut);
        const double* before = previousOut + blockLength + position;
        const double step = 1.0 / static_cast<double>(fadeLength);
        for (int i = 0; i < length; ++i)
        {
            // The previous response's share falls linearly to exactly 0 at the fade's last sample.
            const int left = std::max(0, fadeRemaining - 1 - i);
            const double share = static_cast<double>(left) * step;
            out[i] = now[i] * (1.0 - share) + before[i] * share;
        }
    }

    if (fading)
    {
        fadeRemaining = std::max(0, fadeRemaining - length);
        if (fadeRemaining == 0)
            previous = -1;
    }

    position += length;
    if (position == blockLength)
    {
        // The window's spectrum at `head` is complete: it becomes the newest older partition.
        for (int ch = 0; ch < channelCount; ++ch)
        {
            double* window = windows.get() + static_cast<std::size_t>(ch * points);
            std::copy(window + blockLength, window + points, window);
        }
        head = (head + 1) % partitions;
        position = 0;
        olderValid = false;
    }
}
