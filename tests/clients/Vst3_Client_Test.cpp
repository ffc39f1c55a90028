// JUCE's VST3 client as the plug-in ships it, driven in this process as a host drives it: what a parameter's
// listeners (an editor's attachments) hear for a host's values, the host's text read within its buffers, and blocks of
// any length a host sends.
#include <juce_audio_processors/juce_audio_processors.h>

// The interfaces only: their code is compiled into this program with the client.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "support/Vst3_Host_Objects.h"

#include "clients/Heard_Values.h"
#include "clients/Vst3_Parameter_Id.h"
#include "processor/Host_Input.h"
#include "processor/Kavo_Plugin_Template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace corvane_test
{
juce::AudioProcessor* vst3ProcessorOf(Steinberg::Vst::IComponent* component);
int vst3ProcessorReferences(Steinberg::Vst::IComponent* component);
} // namespace corvane_test

namespace
{
using corvane_test::Heard_Values;

using namespace Steinberg;

// A component and its controller, connected directly and set up for blocks of 64 at 48 kHz, but not processing: the
// controller hands its values on to the processor only while the host is not playing.
class Vst3_Client : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        auto* factory = GetPluginFactory();
        ASSERT_NE(factory, nullptr);
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(component->initialize(&host), kResultOk);
        TUID controllerClass{};
        ASSERT_EQ(component->getControllerClassId(controllerClass), kResultOk);
        ASSERT_EQ(
            factory->createInstance(controllerClass, Vst::IEditController::iid, reinterpret_cast<void**>(&controller)),
            kResultOk);
        factory->release();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&audio));
        ASSERT_TRUE(componentPoint != nullptr && controllerPoint != nullptr && audio != nullptr);
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, 48000.0};
        audio->setupProcessing(setup);
        component->setActive(true);
        processor = corvane_test::vst3ProcessorOf(component);
        ASSERT_NE(processor, nullptr);
    }

    void TearDown() override
    {
        if (component != nullptr)
            component->setActive(false);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        for (auto* unknown : std::initializer_list<FUnknown*>{audio, componentPoint, controllerPoint})
            if (unknown != nullptr)
                unknown->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        audio = nullptr;
        componentPoint = controllerPoint = nullptr;
        controller = nullptr;
        component = nullptr;
        processor = nullptr;
    }

    // One block of silence carrying `changes`.
    void process(Vst::IParameterChanges& changes)
    {
        std::vector<float> channels(4 * blockSize, 0.0f);
        float* inputs[]{channels.data(), channels.data() + blockSize};
        float* outputs[]{channels.data() + 2 * blockSize, channels.data() + 3 * blockSize};
        Vst::AudioBusBuffers in{}, out{};
        in.numChannels = 2;
        in.channelBuffers32 = inputs;
        out.numChannels = 2;
        out.channelBuffers32 = outputs;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &changes;
        EXPECT_EQ(audio->process(data), kResultOk);
    }

    // The controller's IDs of the processor's parameters, in the processor's order.
    std::vector<Vst::ParamID> parameterIds()
    {
        std::vector<Vst::ParamID> ids;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) == 0)
                ids.push_back(info.id);
        }
        return ids;
    }

    static constexpr int32 blockSize = 64;
    corvane_test::vst3::Host_Application host;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
    juce::AudioProcessor* processor = nullptr;
};

// Values a host may send: not a number, outside 0..1, and one between a stepped parameter's steps.
const float sentValues[]{std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         -1.0f,
                         2.0f,
                         0.37f};

TEST_F(Vst3_Client, listeners_hear_the_value_each_parameter_keeps_from_the_controller_and_from_a_block)
{
    const auto ids = parameterIds();
    ASSERT_GE(ids.size(), 31u);
    Heard_Values listener(*processor);

    struct Path
    {
        const char* name;
        std::function<void(double)> send;
    };
    const Path paths[]{
        {"setParamNormalized",
         [&](double value)
         {
             for (const auto id : ids)
                 controller->setParamNormalized(id, value);
         }},
        {"a block's parameter changes",
         [&](double value)
         {
             std::vector<std::pair<Vst::ParamID, double>> points;
             for (const auto id : ids)
                 points.push_back({id, value});
             corvane_test::vst3::Block_Changes changes(points);
             process(changes);
         }},
    };
    for (const auto& path : paths)
        for (const auto sent : sentValues)
        {
            SCOPED_TRACE(std::string(path.name) + " " + std::to_string(sent));
            path.send(0.5);
            listener.heard.clear();
            path.send(sent);
            for (const auto& [index, value, kept] : listener.heard)
            {
                EXPECT_TRUE(value == kept && value >= 0.0f && value <= 1.0f)
                    << processor->getParameters().getUnchecked(index)->getName(64) << " heard " << value << ", keeps "
                    << kept;
            }
            if (!std::isnan(sent))
            {
                EXPECT_FALSE(listener.heard.empty());
            }
        }
}

// A sample rate the plug-in is not made for is refused where the host proposes it, and the processor keeps the rate of
// the last setup accepted.
TEST_F(Vst3_Client, sample_rates_outside_the_plug_in_s_range_are_refused_in_the_setup)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    component->setActive(false);
    struct Proposal
    {
        double rate;
        tresult answer;
    };
    const Proposal proposals[]{{8000.0, kResultTrue}, {-48000.0, kResultFalse}, {0.0, kResultFalse},
                               {nan, kResultFalse},   {7999.0, kResultFalse},   {768001.0, kResultFalse},
                               {1e9, kResultFalse},   {inf, kResultFalse},      {768000.0, kResultTrue},
                               {1e12, kResultFalse}};
    for (const auto& proposal : proposals)
    {
        SCOPED_TRACE(proposal.rate);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, proposal.rate};
        EXPECT_EQ(audio->setupProcessing(setup), proposal.answer);
    }
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(processor->getSampleRate(), 768000.0);
}

// Parameter indices outside the list are refused, and a value that is not a number shows the default's text.
TEST_F(Vst3_Client, parameter_queries_outside_the_list_or_the_numbers_are_answered_without_throwing)
{
    const int32 count = controller->getParameterCount();
    for (const int32 index :
         {-1, count, count + 1, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()})
    {
        SCOPED_TRACE(index);
        Vst::ParameterInfo info{};
        tresult answer = kResultOk;
        EXPECT_NO_THROW(answer = controller->getParameterInfo(index, info));
        EXPECT_EQ(answer, kInvalidArgument);
    }

    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        SCOPED_TRACE(i);
        Vst::String128 shown{}, atDefault{};
        ASSERT_EQ(controller->getParamStringByValue(info.id, std::numeric_limits<double>::quiet_NaN(), shown),
                  kResultOk);
        ASSERT_EQ(controller->getParamStringByValue(info.id, info.defaultNormalizedValue, atDefault), kResultOk);
        EXPECT_EQ(std::u16string(shown), std::u16string(atDefault));
    }
}

TEST_F(Vst3_Client, host_text_is_read_within_the_host_s_buffer)
{
    // The channel name, filled to the buffer's last unit as several published versions of the SDK's own attribute
    // list do.
    Vst::ChannelContext::IInfoListener* infoListener = nullptr;
    ASSERT_EQ(
        controller->queryInterface(Vst::ChannelContext::IInfoListener::iid, reinterpret_cast<void**>(&infoListener)),
        kResultOk);
    corvane_test::vst3::Host_Attributes attributes;
    attributes.strings[Vst::ChannelContext::kChannelNameKey] = [](Vst::TChar* string, uint32 sizeInBytes)
    {
        std::fill(string, string + sizeInBytes / sizeof(Vst::TChar), u'A');
        return true;
    };
    EXPECT_EQ(infoListener->setChannelContextInfos(&attributes), kResultOk);
    infoListener->release();

    // The host's name, read by a controller as it is initialised.
    corvane_test::vst3::Host_Application longNamed;
    longNamed.fillsName = true;
    Vst::IEditController* second = nullptr;
    auto* factory = GetPluginFactory();
    TUID controllerClass{};
    ASSERT_EQ(component->getControllerClassId(controllerClass), kResultOk);
    ASSERT_EQ(factory->createInstance(controllerClass, Vst::IEditController::iid, reinterpret_cast<void**>(&second)),
              kResultOk);
    factory->release();
    EXPECT_EQ(second->initialize(&longNamed), kResultOk);
    second->terminate();
    second->release();

    // Text typed for a parameter comes without a size: it is read up to a String128's length, here the exact size of
    // the host's buffer.
    const auto ids = parameterIds();
    ASSERT_FALSE(ids.empty());
    auto typed = std::make_unique<Vst::TChar[]>(128);
    std::fill(typed.get(), typed.get() + 128, u'7');
    Vst::ParamValue value = -1.0;
    controller->getParamValueByString(ids.front(), typed.get(), value);
    EXPECT_TRUE(value >= 0.0 && value <= 1.0) << value;
}

// A host that removes the plug-in and later adds it again: the second instance is made after everything of the first,
// its message thread too, has gone.
TEST_F(Vst3_Client, an_instance_made_after_the_last_one_went_works_as_the_first_did)
{
    TearDown();
    SetUp();
    ASSERT_NE(processor, nullptr);
    corvane_test::vst3::Block_Changes none({});
    process(none);
    ViewRect rect{};
    auto* view = controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getSize(&rect), kResultTrue);
    EXPECT_GT(rect.getWidth(), 0);
    view->release();
}

// The editor's view, as a host sizes it before it opens the window.
class Vst3_View : public Vst3_Client
{
  protected:
    void SetUp() override
    {
        Vst3_Client::SetUp();
        if (HasFatalFailure())
            return;
        view = controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)),
                  kResultOk);
        auto* editor = processor->getActiveEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->getConstrainer(), nullptr);
        maxWidth = editor->getConstrainer()->getMaximumWidth();
        maxHeight = editor->getConstrainer()->getMaximumHeight();
    }

    void TearDown() override
    {
        if (scaling != nullptr)
            scaling->release();
        if (view != nullptr)
            view->release();
        Vst3_Client::TearDown();
    }

    ViewRect size()
    {
        ViewRect rect{};
        EXPECT_EQ(view->getSize(&rect), kResultTrue);
        return rect;
    }

    IPlugView* view = nullptr;
    IPlugViewContentScaleSupport* scaling = nullptr;
    int maxWidth = 0, maxHeight = 0;
};

TEST_F(Vst3_View, the_editor_keeps_a_size_within_its_limits_whatever_scale_or_size_a_host_sets)
{
    // As on a host's UI thread, where the editor's timers do not run beside these calls.
    const juce::MessageManagerLock lock;
    const auto opened = size();

    // Scale factors no screen uses are refused and change nothing; those real screens use are taken.
    for (const auto scale : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f,
                             0.0f, 0.5f, 4.5f, 8.0f, 1000.0f})
    {
        SCOPED_TRACE(scale);
        EXPECT_EQ(scaling->setContentScaleFactor(scale), kResultFalse);
        const auto now = size();
        EXPECT_EQ(now.getWidth(), opened.getWidth());
        EXPECT_EQ(now.getHeight(), opened.getHeight());
    }
    for (const auto scale : {1.25f, 2.0f, 4.0f, 1.0f})
        EXPECT_EQ(scaling->setContentScaleFactor(scale), kResultTrue) << scale;

    // Sizes past the editor's limits, and rects that are no size at all or whose sides do not fit an int, are refused;
    // the editor stays within its limits.
    constexpr auto most = std::numeric_limits<int32>::max(), least = std::numeric_limits<int32>::min();
    for (const auto& sent : {ViewRect{0, 0, 100000, 100000}, ViewRect{0, 0, maxWidth + 1, maxHeight + 1},
                             ViewRect{least, least, most, most}, ViewRect{most - 10, 0, least, 10},
                             ViewRect{0, 0, 0, 0}, ViewRect{0, 0, -600, -400}})
    {
        SCOPED_TRACE(std::to_string(sent.left) + " " + std::to_string(sent.top) + " " + std::to_string(sent.right) +
                     " " + std::to_string(sent.bottom));
        auto checked = sent;
        const auto constrained = view->checkSizeConstraint(&checked);
        EXPECT_TRUE(constrained == kResultFalse ||
                    (checked.getWidth() <= maxWidth && checked.getHeight() <= maxHeight));
        auto asked = sent;
        EXPECT_EQ(view->onSize(&asked), kResultFalse);
        EXPECT_EQ(asked.right, sent.right);
        const auto now = size();
        EXPECT_TRUE(now.getWidth() > 0 && now.getWidth() <= maxWidth && now.getHeight() > 0 &&
                    now.getHeight() <= maxHeight)
            << now.getWidth() << " x " << now.getHeight();
    }

    // A size within the limits is taken, give or take the pixel of the editor's aspect ratio.
    ViewRect within{0, 0, opened.getWidth(), opened.getHeight()};
    EXPECT_EQ(view->onSize(&within), kResultTrue);
    EXPECT_NEAR(size().getWidth(), opened.getWidth(), 1);
    EXPECT_NEAR(size().getHeight(), opened.getHeight(), 1);
}

// A host that terminates the controller and releases the component while the view is still open: the editor in the
// view must not outlive the processor it shows.
TEST_F(Vst3_View, a_view_holds_the_processor_its_editor_shows_until_the_view_goes)
{
    const auto withView = corvane_test::vst3ProcessorReferences(component);
    view->release();
    view = nullptr;
    scaling->release();
    scaling = nullptr;
    EXPECT_EQ(corvane_test::vst3ProcessorReferences(component), withView - 1);
}
} // namespace

namespace
{
using namespace Steinberg;

// A component and its controller, connected directly, the main buses on, set up for `announced` samples at 48 kHz
// and processing. The random draws are fixed, so that two instances set up alike process alike.
class Vst3_Instance
{
  public:
    explicit Vst3_Instance(int32 announced, int32 precision = Vst::kSample32) : sampleSize(precision)
    {
        if (auto* plugin = dynamic_cast<Kavo_Plugin_Template*>(corvane_test::vst3ProcessorOf(parts.component)))
            plugin->seedRandomSources(1);
        start(announced);
    }

    ~Vst3_Instance() { parts.stop(); }

    // As a host changes its block size: stopped, set up again, started.
    void announce(int32 announced)
    {
        parts.stop();
        start(announced);
    }

    Vst::ParamID idOf(const char* name) { return corvane_test::vst3::idOf(parts, name); }

    // One block of `numSamples` from `inputs` into `outputs` (pointers to two channels each).
    template <typename Sample>
    tresult process(Sample** inputs, Sample** outputs, int32 numSamples, Vst::IParameterChanges* changes = nullptr)
    {
        corvane_test::vst3::Stereo_Block block(inputs, outputs, numSamples, sampleSize, changes);
        return parts.audio->process(block.data);
    }

    corvane_test::vst3::Host_Application host;
    corvane_test::vst3::Client_Parts parts{&host};

  private:
    void start(int32 announced)
    {
        parts.setUp(48000.0, announced, sampleSize);
        // The saturation models draw their noise words from the C library's generator while preparing.
        std::srand(1);
        parts.start();
    }

    int32 sampleSize;
};

// Two channels of a test signal, and room for what comes out.
template <typename Sample> struct Stereo_Run
{
    explicit Stereo_Run(int length) : in(2, std::vector<Sample>(length)), out(2, std::vector<Sample>(length, 7))
    {
        for (int i = 0; i < length; ++i)
        {
            in[0][i] = static_cast<Sample>(0.4 * std::sin(0.0311 * i));
            in[1][i] = static_cast<Sample>(0.3 * std::sin(0.0173 * i));
        }
    }

    // Processes the signal in host blocks of `block`, each given to the instance in calls of at most `call` samples.
    tresult run(Vst3_Instance& instance, int block, int call)
    {
        tresult result = kResultTrue;
        const int length = static_cast<int>(in[0].size());
        for (int blockStart = 0; blockStart < length; blockStart += block)
            for (int at = blockStart; at < std::min(length, blockStart + block); at += call)
            {
                Sample* inputs[]{in[0].data() + at, in[1].data() + at};
                Sample* outputs[]{out[0].data() + at, out[1].data() + at};
                const auto n = std::min({call, length - at, blockStart + block - at});
                if (instance.process(inputs, outputs, n) != kResultTrue)
                    result = kResultFalse;
            }
        return result;
    }

    bool finiteAndAudible() const
    {
        double energy = 0.0;
        for (const auto& channel : out)
            for (const auto v : channel)
            {
                if (!std::isfinite(static_cast<double>(v)))
                    return false;
                energy += static_cast<double>(v) * static_cast<double>(v);
            }
        return energy > 1.0;
    }

    std::vector<std::vector<Sample>> in, out;
};

struct Block_Case
{
    const char* name;
    int32 announced;
    int32 announcedAgain; // 0: set up once
    int block;
    bool doublePrecision;
};

// What the client prepares for; a block longer than it goes to the processor in pieces of this length, from the
// block's start.
int preparedFor(const Block_Case& c)
{
    return corvane::preparedBlockSize(c.announcedAgain != 0 ? c.announcedAgain : c.announced);
}

template <typename Sample> void expectSameAsPreparedBlocks(const Block_Case& c)
{
    const auto sampleSize = std::is_same_v<Sample, double> ? Vst::kSample64 : Vst::kSample32;
    Vst3_Instance hosted(c.announced, sampleSize), reference(c.announced, sampleSize);
    if (c.announcedAgain != 0)
    {
        hosted.announce(c.announcedAgain);
        reference.announce(c.announcedAgain);
    }
    Stereo_Run<Sample> longBlocks(2 * c.block), preparedBlocks(2 * c.block);
    EXPECT_EQ(longBlocks.run(hosted, c.block, c.block), kResultTrue);
    EXPECT_EQ(preparedBlocks.run(reference, c.block, preparedFor(c)), kResultTrue);
    EXPECT_TRUE(longBlocks.finiteAndAudible());
    EXPECT_TRUE(longBlocks.out == preparedBlocks.out);
}

TEST(Vst3ClientBlocks, a_block_of_any_length_gives_what_blocks_of_the_prepared_size_give)
{
    const Block_Case cases[]{
        {"set up for 512, blocks of 1024", 512, 0, 1024, false},
        {"set up for 512, blocks of 4096", 512, 0, 4096, false},
        {"set up for 512, blocks of 4096 in double", 512, 0, 4096, true},
        {"set up for 0, blocks of 4096", 0, 0, 4096, false},
        {"set up for 1, blocks of 2048", 1, 0, 2048, false},
        {"set up for -1, blocks of 2048", -1, 0, 2048, false},
        {"set up again for 64 while stopped, blocks of 4096", 512, 64, 4096, false},
        {"set up for 2^30, blocks of 40000", 1 << 30, 0, 40000, false},
        {"set up for 2^31 - 1, blocks of 4096", std::numeric_limits<int32>::max(), 0, 4096, false},
    };
    // JUCE's Linux clients stop their shared message thread with their last instance, and an instance made after that
    // in the same process waits for it for ever: one instance lives through all the cases.
    const Vst3_Instance keeper(512);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.doublePrecision)
            expectSameAsPreparedBlocks<double>(c);
        else
            expectSameAsPreparedBlocks<float>(c);
    }
}

TEST(Vst3ClientBlocks, parameter_changes_reach_the_piece_of_a_long_block_they_were_placed_in)
{
    using Point = corvane_test::vst3::Block_Changes::Point;
    constexpr int block = 2048, piece = 512;
    static_assert(corvane::preparedBlockSize(piece) == piece);
    Vst3_Instance hosted(piece), reference(piece);
    const auto gain = hosted.idOf("MasterGain"), trim = hosted.idOf("Trim");
    ASSERT_EQ(gain, reference.idOf("MasterGain"));

    // In one block of 2048, and where each point falls in blocks of the prepared size: a point before the block
    // counts as the block's first, one past its end as its last.
    auto longChanges = corvane_test::vst3::Block_Changes::withOffsets({{gain, 0, 0.9},
                                                                       {gain, 700, 0.2},
                                                                       {gain, 1500, 0.6},
                                                                       {gain, 1600, 0.35},
                                                                       {trim, -5, 0.8},
                                                                       {trim, block + 100, 0.3}});
    const std::vector<std::vector<Point>> byPiece{{{gain, 0, 0.9}, {trim, 0, 0.8}},
                                                  {{gain, 700 - 512, 0.2}},
                                                  {{gain, 1500 - 1024, 0.6}},
                                                  {{gain, 1600 - 1536, 0.35}, {trim, piece - 1, 0.3}}};

    Stereo_Run<float> longBlock(block), pieces(block);
    float* inputs[]{longBlock.in[0].data(), longBlock.in[1].data()};
    float* outputs[]{longBlock.out[0].data(), longBlock.out[1].data()};
    EXPECT_EQ(hosted.process(inputs, outputs, block, &longChanges), kResultTrue);
    for (int i = 0; i < block / piece; ++i)
    {
        auto changes = corvane_test::vst3::Block_Changes::withOffsets(byPiece[static_cast<size_t>(i)]);
        float* in[]{pieces.in[0].data() + i * piece, pieces.in[1].data() + i * piece};
        float* out[]{pieces.out[0].data() + i * piece, pieces.out[1].data() + i * piece};
        EXPECT_EQ(reference.process(in, out, piece, &changes), kResultTrue);
    }
    EXPECT_TRUE(longBlock.finiteAndAudible());
    EXPECT_TRUE(longBlock.out == pieces.out);
}

TEST(Vst3ClientBlocks, a_block_no_host_should_send_is_refused_and_the_next_one_processed)
{
    Vst3_Instance instance(512);
    std::vector<float> channels(4 * 512, 7.0f);
    float* inputs[]{channels.data(), channels.data() + 512};
    float* outputs[]{channels.data() + 1024, channels.data() + 1536};
    Vst::AudioBusBuffers in{}, out{}, negative{};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = inputs;
    out.channelBuffers32 = outputs;
    negative.numChannels = -1;
    negative.channelBuffers32 = outputs;

    struct Refused
    {
        const char* name;
        std::function<void(Vst::ProcessData&)> spoil;
        bool refused;
    };
    const Refused cases[]{
        {"a length of -1", [](Vst::ProcessData& data) { data.numSamples = -1; }, true},
        {"no input buses for a count of 1", [](Vst::ProcessData& data) { data.inputs = nullptr; }, true},
        {"no output buses for a count of 1", [](Vst::ProcessData& data) { data.outputs = nullptr; }, true},
        {"a count of -1 input buses", [](Vst::ProcessData& data) { data.numInputs = -1; }, true},
        {"an output bus of -1 channels", [&](Vst::ProcessData& data) { data.outputs = &negative; }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::fill(channels.begin(), channels.end(), 7.0f);
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = 512;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        c.spoil(data);
        const auto result = instance.parts.audio->process(data);
        if (c.refused)
        {
            EXPECT_NE(result, kResultTrue);
        }
        // Nothing is written to a block that is refused, nor to a bus that is not one.
        EXPECT_TRUE(std::all_of(channels.begin(), channels.end(), [](float v) { return v == 7.0f; }));
    }

    Stereo_Run<float> after(2048);
    EXPECT_EQ(after.run(instance, 2048, 2048), kResultTrue);
    EXPECT_TRUE(after.finiteAndAudible());
}
} // namespace
