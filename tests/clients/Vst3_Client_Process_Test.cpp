// JUCE's VST3 client as the plug-in ships it, driven in this process as a host drives it through its setup,
// activation and blocks: blocks whose samples are not of the setup's size, activation after a setup the client
// refused, and the automation of a block longer than the client was prepared for.
#include <juce_audio_processors/juce_audio_processors.h>

// The interfaces only: their code is compiled into this program with the client.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "support/Sanitized.h"
#include "support/Vst3_Host_Objects.h"

#include "clients/Vst3_Parameter_Id.h"

#include "processor/Host_Input.h"
#include "processor/Kavo_Plugin_Template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace corvane_test
{
juce::AudioProcessor* vst3ProcessorOf(Steinberg::Vst::IComponent* component);
} // namespace corvane_test

namespace
{
using namespace Steinberg;
using Point = corvane_test::vst3::Block_Changes::Point;

// A component and its controller, connected directly, the main buses on, initialised but not set up: each test sets
// it up, activates and processes as the host it stands for does. The random draws are fixed, so that two instances
// set up alike process alike.
class Hosted_Client
{
  public:
    Hosted_Client()
    {
        plugin = dynamic_cast<Kavo_Plugin_Template*>(corvane_test::vst3ProcessorOf(parts.component));
        if (plugin != nullptr)
            plugin->seedRandomSources(1);
    }

    ~Hosted_Client() { stop(); }

    tresult setUp(double rate, int32 announced, int32 sampleSize = Vst::kSample32)
    {
        return parts.setUp(rate, announced, sampleSize);
    }

    // Activated and processing, as a host starts; whatever the setup's answer was.
    void start()
    {
        // The saturation models draw their noise words from the C library's generator while preparing.
        std::srand(1);
        parts.start();
    }

    void stop() { parts.stop(); }

    Vst::ParamID idOf(const char* name) { return corvane_test::vst3::idOf(parts, name); }

    // One block of `numSamples` from `inputs` into `outputs` (two channels each), its samples marked as
    // `sampleSize`.
    template <typename Sample>
    tresult process(Sample** inputs, Sample** outputs, int32 numSamples, int32 sampleSize,
                    Vst::IParameterChanges* changes = nullptr)
    {
        corvane_test::vst3::Stereo_Block block(inputs, outputs, numSamples, sampleSize, changes);
        return parts.audio->process(block.data);
    }

    Kavo_Plugin_Template* plugin = nullptr;

  private:
    corvane_test::vst3::Host_Application host;
    corvane_test::vst3::Client_Parts parts{&host};
};

template <typename Sample> constexpr int32 sampleSizeOf()
{
    return std::is_same_v<Sample, double> ? Vst::kSample64 : Vst::kSample32;
}

// A host's block of two input and two output channels, each in a heap block of its own: `length` samples, then a
// guard of `guard` samples that nothing may write. Inputs hold a test signal, outputs and guards a mark.
template <typename Sample> struct Host_Block
{
    static constexpr Sample mark = Sample(7);

    Host_Block(int lengthIn, int guardIn) : length(lengthIn), guard(guardIn)
    {
        for (auto& channel : channels)
            channel = std::make_unique<Sample[]>(static_cast<size_t>(length + guard));
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < length + guard; ++i)
                channels[c][i] = c < 2 && i < length ? signal(c, i) : mark;
        inputs[0] = channels[0].get();
        inputs[1] = channels[1].get();
        outputs[0] = channels[2].get();
        outputs[1] = channels[3].get();
    }

    static Sample signal(int channel, int i)
    {
        return static_cast<Sample>(channel == 0 ? 0.4 * std::sin(0.0311 * i) : 0.3 * std::sin(0.0173 * i));
    }

    // Every sample, guards too, as the block was made.
    bool untouched() const
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < length + guard; ++i)
                if (channels[c][i] != (c < 2 && i < length ? signal(c, i) : mark))
                    return false;
        return true;
    }

    // Outputs within the block: 0 for silence, else their energy; -1 when any is not finite.
    double outputEnergy() const
    {
        double energy = 0.0;
        for (int c = 2; c < 4; ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto v = static_cast<double>(channels[c][i]);
                if (!std::isfinite(v))
                    return -1.0;
                energy += v * v;
            }
        return energy;
    }

    int length, guard;
    std::unique_ptr<Sample[]> channels[4];
    Sample* inputs[2]{};
    Sample* outputs[2]{};
};

// A block marked as `Block` after a setup for `Setup`: refused before anything is read or written. Under
// AddressSanitizer each channel ends where the block does, so that a read or write past it is reported; elsewhere a
// guard as long as the block shows a write past it.
template <typename Setup, typename Block> void expectRefusedUntouched()
{
    constexpr int length = 512;
    Hosted_Client hosted;
    ASSERT_EQ(hosted.setUp(48000.0, length, sampleSizeOf<Setup>()), kResultTrue);
    hosted.start();

    Host_Block<Block> mismatched(length, CORVANE_TEST_SANITIZED ? 0 : length);
    EXPECT_EQ(hosted.process(mismatched.inputs, mismatched.outputs, length, sampleSizeOf<Block>()), kInvalidArgument);
    EXPECT_TRUE(mismatched.untouched());

    // The next block of the setup's size is processed as ever.
    Host_Block<Setup> matching(length, 0);
    EXPECT_EQ(hosted.process(matching.inputs, matching.outputs, length, sampleSizeOf<Setup>()), kResultTrue);
    EXPECT_GT(matching.outputEnergy(), 1.0);
}

TEST(Vst3ClientProcess, a_block_whose_samples_are_not_of_the_setup_s_size_is_refused_and_left_untouched)
{
    // JUCE's Linux clients stop their shared message thread with their last instance: one lives through the cases.
    const Hosted_Client keeper;
    {
        SCOPED_TRACE("set up for 32-bit samples, a block of 64-bit ones");
        expectRefusedUntouched<float, double>();
    }
    {
        SCOPED_TRACE("set up for 64-bit samples, a block of 32-bit ones");
        expectRefusedUntouched<double, float>();
    }
}

// A host that activates and processes after the client refused its setup hears silence, and the processor is left
// unprepared, until a setup is accepted: then the plug-in plays at the accepted rate.
TEST(Vst3ClientProcess, after_a_refused_setup_blocks_are_silent_until_a_setup_is_accepted)
{
    struct Refusal
    {
        const char* name;
        bool acceptedBefore; // a setup accepted, activated and played before the refused one
        double rate;
        int32 sampleSize;
    };
    const Refusal refusals[]{
        {"a rate below the range, none accepted before", false, 4000.0, Vst::kSample32},
        {"a rate above the range, none accepted before", false, 1.0e7, Vst::kSample32},
        {"a rate that is not a number, none accepted before", false, std::numeric_limits<double>::quiet_NaN(),
         Vst::kSample32},
        {"a sample size of neither kind, none accepted before", false, 48000.0, 7},
        {"a rate below the range after 96 kHz was accepted", true, 4000.0, Vst::kSample32},
    };
    constexpr int length = 512;
    const Hosted_Client keeper;
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE(refusal.name);
        Hosted_Client hosted;
        ASSERT_NE(hosted.plugin, nullptr);
        if (refusal.acceptedBefore)
        {
            ASSERT_EQ(hosted.setUp(96000.0, length), kResultTrue);
            hosted.start();
            Host_Block<float> played(length, 0);
            EXPECT_EQ(hosted.process(played.inputs, played.outputs, length, Vst::kSample32), kResultTrue);
            EXPECT_GT(played.outputEnergy(), 1.0);
            hosted.stop();
        }

        EXPECT_EQ(hosted.setUp(refusal.rate, length, refusal.sampleSize), kResultFalse);
        hosted.start();
        if (!refusal.acceptedBefore)
        {
            // prepareToPlay is where the processor learns its latency.
            EXPECT_EQ(hosted.plugin->latencySamples.load(), 0);
        }
        for (const int block : {length, 3 * length})
        {
            Host_Block<float> refused(block, 0);
            hosted.process(refused.inputs, refused.outputs, block, Vst::kSample32);
            EXPECT_EQ(refused.outputEnergy(), 0.0) << block << " samples";
        }
        hosted.stop();

        ASSERT_EQ(hosted.setUp(48000.0, length), kResultTrue);
        hosted.start();
        Host_Block<float> accepted(length, 0);
        EXPECT_EQ(hosted.process(accepted.inputs, accepted.outputs, length, Vst::kSample32), kResultTrue);
        EXPECT_GT(accepted.outputEnergy(), 1.0);
        EXPECT_EQ(hosted.plugin->getSampleRate(), 48000.0);
        EXPECT_GT(hosted.plugin->latencySamples.load(), 0);
    }
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")

// A block's parameter changes as Block_Changes holds them, counting the reads of each queue's points.
class Counted_Changes : public Vst::IParameterChanges
{
  public:
    explicit Counted_Changes(const std::vector<Point>& points)
        : changes(corvane_test::vst3::Block_Changes::withOffsets(points))
    {
        for (int32 i = 0; i < changes.getParameterCount(); ++i)
            queues.push_back(std::make_unique<Counted_Queue>(*changes.getParameterData(i)));
    }

    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return changes.getParameterCount(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t>(index)].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override { return nullptr; }

    // The points read from the queue of `id`.
    long readsOf(Vst::ParamID id) const
    {
        for (const auto& queue : queues)
            if (queue->target.getParameterId() == id)
                return queue->reads;
        return 0;
    }

  private:
    class Counted_Queue : public Vst::IParamValueQueue
    {
      public:
        explicit Counted_Queue(Vst::IParamValueQueue& queue) : target(queue) {}

        tresult PLUGIN_API queryInterface(const TUID, void** object) override
        {
            *object = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        Vst::ParamID PLUGIN_API getParameterId() override { return target.getParameterId(); }
        int32 PLUGIN_API getPointCount() override { return target.getPointCount(); }
        tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
        {
            ++reads;
            return target.getPoint(index, sampleOffset, value);
        }
        tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }

        Vst::IParamValueQueue& target;
        long reads = 0;
    };

    corvane_test::vst3::Block_Changes changes;
    std::vector<std::unique_ptr<Counted_Queue>> queues;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

struct Layout
{
    const char* name;
    int block;
    // Offsets and values for the two parameters automated, in the order a host queues them.
    std::vector<std::pair<int32, double>> gain, trim;
};

// Where each point of a long block takes effect: at the start of the prepared-size piece its offset falls in, a
// point before the block in the first piece and one past its end in the last, and of several points in a piece the
// last one queued, whatever their offsets.
std::vector<std::vector<Point>> pointsByPiece(const std::vector<Point>& points, int block, int piece)
{
    std::vector<std::vector<Point>> pieces(static_cast<size_t>((block + piece - 1) / piece));
    for (const auto& point : points)
    {
        const auto at = std::clamp(point.offset, 0, block - 1);
        auto& inPiece = pieces[static_cast<size_t>(at / piece)];
        const auto same =
            std::find_if(inPiece.begin(), inPiece.end(), [&](const Point& p) { return p.id == point.id; });
        const Point placed{point.id, at % piece, point.value};
        if (same != inPiece.end())
            *same = placed;
        else
            inPiece.push_back(placed);
    }
    return pieces;
}

bool offsetsInOrder(const std::vector<std::pair<int32, double>>& points, int block)
{
    int previous = 0;
    for (const auto& [offset, value] : points)
    {
        const auto at = std::clamp(offset, 0, block - 1);
        if (at < previous)
            return false;
        previous = at;
    }
    return true;
}

// A long block's automation reaches each piece as the host placed it, and a queue whose points come in the order of
// their offsets is read about once over the whole block, however many pieces it spans (searching it from its end for
// each piece read it about once for every piece).
TEST(Vst3ClientProcess, a_long_block_s_automation_reaches_each_piece_as_placed_reading_each_queue_once)
{
    constexpr int piece = 512;
    static_assert(corvane::preparedBlockSize(piece) == piece);
    constexpr int32 most = std::numeric_limits<int32>::max(), least = std::numeric_limits<int32>::min();
    std::vector<std::pair<int32, double>> everySampleGain, everySampleTrim;
    for (int i = 0; i < 16 * piece; ++i)
    {
        everySampleGain.push_back({i, (i % 97) / 96.0});
        everySampleTrim.push_back({i, 1.0 - (i % 61) / 60.0});
    }
    const Layout layouts[]{
        {"at the pieces' first and last samples",
         4 * piece,
         {{0, 0.9}, {511, 0.2}, {512, 0.7}, {1023, 0.3}, {1024, 0.8}, {1535, 0.25}, {1536, 0.6}, {2047, 0.4}},
         {{511, 0.3}, {1536, 0.7}}},
        {"several in one piece, none in others",
         4 * piece,
         {{600, 0.2}, {610, 0.8}, {700, 0.5}},
         {{0, 0.1}, {10, 0.6}, {1800, 0.9}, {2000, 0.2}}},
        {"before the block and past its end",
         4 * piece,
         {{-5, 0.8}, {100, 0.3}, {2048, 0.6}, {5000, 0.2}},
         {{most, 0.7}, {least, 0.4}}},
        {"offsets out of order", 4 * piece, {{1500, 0.6}, {700, 0.2}, {1600, 0.35}, {100, 0.9}, {650, 0.75}}, {}},
        {"one offset twice", 4 * piece, {{700, 0.2}, {700, 0.8}, {1024, 0.5}, {1024, 0.3}}, {{2047, 0.6}, {2047, 0.1}}},
        {"a block not a whole number of pieces", 4 * piece + 100, {{2047, 0.3}, {2048, 0.8}, {2147, 0.45}}, {}},
        {"a point at every sample", 16 * piece, everySampleGain, everySampleTrim},
    };

    // JUCE's Linux clients stop their shared message thread with their last instance: one lives through the cases.
    const Hosted_Client keeper;
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        Hosted_Client hosted, reference;
        for (auto* client : {&hosted, &reference})
        {
            ASSERT_EQ(client->setUp(48000.0, piece), kResultTrue);
            client->start();
        }
        const auto gain = hosted.idOf("MasterGain"), trim = hosted.idOf("Trim");
        std::vector<Point> points;
        for (const auto& [offset, value] : layout.gain)
            points.push_back({gain, offset, value});
        for (const auto& [offset, value] : layout.trim)
            points.push_back({trim, offset, value});

        Host_Block<float> whole(layout.block, 0), inPieces(layout.block, 0);
        Counted_Changes changes(points);
        EXPECT_EQ(hosted.process(whole.inputs, whole.outputs, layout.block, Vst::kSample32, &changes), kResultTrue);

        const auto byPiece = pointsByPiece(points, layout.block, piece);
        for (size_t i = 0; i < byPiece.size(); ++i)
        {
            const int start = static_cast<int>(i) * piece;
            auto pieceChanges = corvane_test::vst3::Block_Changes::withOffsets(byPiece[i]);
            float* in[]{inPieces.inputs[0] + start, inPieces.inputs[1] + start};
            float* out[]{inPieces.outputs[0] + start, inPieces.outputs[1] + start};
            EXPECT_EQ(reference.process(in, out, std::min(piece, layout.block - start), Vst::kSample32, &pieceChanges),
                      kResultTrue);
        }
        EXPECT_GT(whole.outputEnergy(), 1.0);
        for (int c = 2; c < 4; ++c)
            EXPECT_TRUE(
                std::equal(whole.channels[c].get(), whole.channels[c].get() + layout.block, inPieces.channels[c].get()))
                << "channel " << c - 2;

        const auto pieces = static_cast<long>(byPiece.size());
        for (const auto& [id, queued] : {std::pair{gain, &layout.gain}, std::pair{trim, &layout.trim}})
            if (offsetsInOrder(*queued, layout.block))
            {
                // Once over the queue, and for each piece a search by halves and the point it found.
                const auto count = static_cast<long>(queued->size());
                const auto halvings = count > 0 ? std::ilogb(static_cast<double>(count)) + 1 : 0;
                EXPECT_LE(changes.readsOf(id), count + pieces * (halvings + 1)) << count << " points";
            }
    }
}
} // namespace
