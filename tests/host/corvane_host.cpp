// corvane_host: loads a built Corvane plug-in the way a host does and checks what a host sees.
//
//   corvane_host --format VST3|VST --plugin <path> [--snapshot <png>] [--quiet]
//   corvane_host --format VST3|VST --plugin <path> --open-guide-then-unload
//
// Prints every check and exits 0 only when all of them pass. The second form only opens the user guide from the
// editor with a desktop opener that takes its time, closes and unloads the module at once, and outlives the opener.
// HOME is pointed at a fresh temporary folder before JUCE starts, so the plug-in never touches the user's files.
//
// The executable interposes the allocator (tests/support/Allocation_Counter.cpp, exported so that the loaded plug-in
// binds to it), so the heap calls made on the thread that calls processBlock are counted, whatever the plug-in's
// wrapper or our code makes them.

#include "support/Allocation_Counter.h"
#include "support/Hang_Guard.h"
#include "support/Vst3_State_Bytes.h"

#include "processor/Vst3_State_Trailer.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The interfaces only: their code is compiled into the executable by JUCE's VST3 host.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

// The host's objects for the connection checks, on the interfaces above.
#include "support/Vst3_Host_Objects.h"

// The VST 2.4 interface, from the same forwarding headers the plug-in is built with.
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

void installXErrorHandler();
int ignoredXErrors();

namespace
{
struct Checker
{
    int failures = 0;
    int passes = 0;

    void check(bool ok, const juce::String& what)
    {
        (ok ? passes : failures)++;
        std::cout << (ok ? "  ok    " : "  FAIL  ") << what << std::endl;
    }

    template <typename A, typename B> void equal(const A& actual, const B& expected, const juce::String& what)
    {
        const bool ok = actual == expected;
        check(ok, what + (ok ? juce::String()
                             : " (got '" + juce::String(actual) + "', expected '" + juce::String(expected) + "')"));
    }
};

juce::String argumentAfter(const juce::StringArray& args, const juce::String& flag)
{
    const auto index = args.indexOf(flag);
    return index >= 0 && index + 1 < args.size() ? args[index + 1] : juce::String();
}

juce::AudioProcessorParameter* findByName(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(256) == name)
            return parameter;
    return nullptr;
}

// The tree's parameters in host order, then the gain-reduction meter.
const juce::StringArray expectedNames{
    "Preamp Select", "Trim",     "Preamp",       "LINE MIC",      "Preamp Enable", "Comp Select",   "Threshold",
    "Ratio",         "Recovery", "Gain Makeup",  "Comp Mix",      "Nuance Slam",   "Comp Enable",   "EQ Select",
    "Hi Freq",       "Hi Gain",  "Mid Freq",     "Mid Gain",      "Mid HiQ",       "Low Freq",      "Low Gain",
    "High Pass",     "Low Pass", "EQ Enable",    "OverSampling",  "Routing",       "Analog Flavor", "Condition",
    "MasterGain",    "Power",    "Analog Noise", "Gain Reduction"};

template <typename Sample>
void processAndCheck(Checker& checker, juce::AudioPluginInstance& plugin, const juce::String& label)
{
    constexpr int blockSize = 512;
    juce::AudioBuffer<Sample> buffer(2, blockSize);
    juce::MidiBuffer midi;
    bool finite = true;
    double energy = 0.0;

    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i,
                                 static_cast<Sample>(0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 *
                                                                     (block * blockSize + i) / 48000.0)));

        plugin.processBlock(buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = static_cast<double>(buffer.getSample(ch, i));
                finite = finite && std::isfinite(v);
                energy += v * v;
            }
    }

    checker.check(finite, label + " processing gives finite output");
    checker.check(energy > 0.0, label + " processing passes signal");
}

// Once the first block has run, a block must make no heap call on the processing thread: not with parameters
// automated between blocks, not after a state restore. Blocks of the prepared size, shorter ones, and ones eight times
// as long, which the clients take in pieces of the prepared size, as hosts send them.
template <typename Sample>
void allocationCheck(Checker& checker, juce::AudioPluginInstance& plugin, const juce::String& label)
{
    constexpr int blockSize = 512;
    constexpr int blocks = 200;
    juce::AudioBuffer<Sample> buffer(2, blockSize);
    juce::MidiBuffer midi;

    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    std::vector<float> valuesBefore;
    for (auto* parameter : plugin.getParameters())
        valuesBefore.push_back(parameter->getValue());

    // Automated between blocks: continuous controls and switches whose change reaches the audio thread (the Analog
    // Flavor and EQ model reload their response, OverSampling re-prepares the stages).
    const char* automated[] = {"Threshold", "Preamp",        "Condition",    "MasterGain",   "Hi Gain",
                               "Comp Mix",  "Analog Flavor", "EQ Select",    "OverSampling", "Comp Select",
                               "Ratio",     "Low Freq",      "Analog Noise", "Routing"};
    std::vector<juce::AudioProcessorParameter*> parameters;
    for (const auto* name : automated)
        if (auto* parameter = findByName(plugin, name))
            parameters.push_back(parameter);
    checker.equal(static_cast<int>(parameters.size()), static_cast<int>(std::size(automated)),
                  label + " automated parameters found");

    std::size_t allocations = 0, frees = 0, bytes = 0;
    int blocksWithHeapCalls = 0;
    for (int block = 0; block < blocks; ++block)
    {
        if (block > 0)
        {
            auto* parameter = parameters[static_cast<std::size_t>(block) % parameters.size()];
            parameter->setValueNotifyingHost(static_cast<float>((block * 37) % 101) / 100.0f);
            if (block % 50 == 25)
                plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        }

        const int length = block % 7 == 3 ? 1 : block % 7 == 5 ? 37 : block % 7 == 6 ? 8 * blockSize : blockSize;
        buffer.setSize(2, length, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample(ch, i, static_cast<Sample>(0.25 * std::sin(0.0576 * (block * blockSize + i))));

        corvane_test::Scoped_Allocation_Count count;
        plugin.processBlock(buffer, midi);
        if (block > 0 && count.count() + count.frees() > 0)
        {
            allocations += count.count();
            frees += count.frees();
            bytes += count.bytes();
            ++blocksWithHeapCalls;
        }
    }

    checker.check(allocations == 0 && frees == 0,
                  label + " blocks make no heap call on the processing thread after the first (" +
                      juce::String(static_cast<juce::int64>(allocations)) + " allocations, " +
                      juce::String(static_cast<juce::int64>(frees)) + " frees, " +
                      juce::String(static_cast<juce::int64>(bytes)) + " bytes, in " +
                      juce::String(blocksWithHeapCalls) + " of " + juce::String(blocks - 1) + " blocks)");

    // The checks after this one expect the settings of before, and no switch fade still running: two seconds of
    // silence let the fades the restore armed finish.
    plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    buffer.setSize(2, blockSize, false, false, true);
    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
    }
    juce::StringArray differing;
    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (std::abs(plugin.getParameters()[i]->getValue() - valuesBefore[static_cast<std::size_t>(i)]) > 1.0e-6f)
            differing.add(plugin.getParameters()[i]->getName(64) + "=" +
                          juce::String(plugin.getParameters()[i]->getValue()));
    checker.check(differing.isEmpty(), label + " settings restored after the check " + differing.joinIntoString(", "));
}

// The window's pixels as the X server shows them, the plug-in's embedded window included.
juce::Image captureWindow(juce::Component& component)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto window = (::Window)(juce::pointer_sized_uint)component.getWindowHandle();
    XSync(display, False);
    XWindowAttributes attributes{};
    juce::Image image;
    if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 && attributes.width > 0 &&
        attributes.height > 0)
    {
        if (auto* pixels = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                                     AllPlanes, ZPixmap))
        {
            image = juce::Image(juce::Image::RGB, attributes.width, attributes.height, false);
            juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto p = XGetPixel(pixels, x, y);
                    out.setPixelColour(x, y,
                                       juce::Colour((juce::uint8)((p >> 16) & 0xff), (juce::uint8)((p >> 8) & 0xff),
                                                    (juce::uint8)(p & 0xff)));
                }
            XDestroyImage(pixels);
        }
    }
    XCloseDisplay(display);
    return image;
}

bool hasSeveralColours(const juce::Image& image)
{
    if (!image.isValid())
        return false;
    const auto first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            if (image.getPixelAt(x, y) != first)
                return true;
    return false;
}

// A host's state stream. Its bytes are made as they are read (`byteAt`), so a stream far larger than any project can
// be handed to the plug-in without the harness holding it. Each read hands over at most what `piece` allows for a read
// starting where it starts, as hosts' and network storage's streams do. Sizeable or not, as hosts differ; the object
// lives on the stack and its reference count only guards the plug-in's calls.
// The interfaces are released, never deleted through a base pointer, so their non-virtual destructors are by design.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")
class Host_Stream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
  public:
    using Byte_At = std::function<char(Steinberg::int64 position)>;
    using Piece = std::function<Steinberg::int32(Steinberg::int64 position)>;

    Host_Stream(Steinberg::int64 totalSize, bool sizeable, Byte_At bytes, Piece pieces = {})
        : size(totalSize), reportsSize(sizeable), byteAt(std::move(bytes)), piece(std::move(pieces))
    {
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(iid, Steinberg::FUnknown_iid) || iidEqual(iid, Steinberg::IBStream_iid))
            *object = static_cast<Steinberg::IBStream*>(this);
        else if (reportsSize && iidEqual(iid, Steinberg::ISizeableStream_iid))
            *object = static_cast<Steinberg::ISizeableStream*>(this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        const auto start = position;
        auto count = juce::jlimit<Steinberg::int64>(0, numBytes, size - position);
        if (piece)
            count = juce::jmin<Steinberg::int64>(count, piece(position));
        auto* out = static_cast<char*>(buffer);
        for (Steinberg::int64 i = 0; i < count; ++i, ++position)
            out[i] = byteAt(position);
        bytesRead += count;
        ++reads;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<Steinberg::int32>(count);
        return status ? status(start, count) : Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? size : 0;
        if (seekMoves)
            position = juce::jlimit<Steinberg::int64>(0, size, base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& result) override
    {
        result = size;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64) override { return Steinberg::kResultFalse; }

    // What the plug-in took from the stream, and in how many reads.
    Steinberg::int64 bytesRead = 0;
    int reads = 0;
    // What a read reports, from where it started and the bytes it handed over (kResultOk when empty).
    std::function<Steinberg::tresult(Steinberg::int64 start, Steinberg::int64 count)> status;
    // A stream whose seek reports success without moving, from where an earlier reader left it.
    bool seekMoves = true;
    Steinberg::int64 position = 0;

  private:
    Steinberg::int64 size;
    bool reportsSize;
    Byte_At byteAt;
    Piece piece;
    Steinberg::uint32 references = 1;
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// The resident memory peak from here on: the kernel's high-water mark is reset (Linux 4.0 and later), so a peak an
// earlier check reached cannot hide one that the next check causes. Empty where the mark cannot be reset.
std::optional<long> residentKilobytes(const char* field)
{
    juce::StringArray lines;
    lines.addLines(juce::File("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith(field))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    return std::nullopt;
}

bool resetResidentPeak()
{
    const int file = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool written = write(file, "5", 1) == 1;
    close(file);
    return written;
}

// The component state inside JUCE's VST3 host state (the component's bytes, base64, in an XML wrapper), and back.
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
        if (auto* child = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(child->getAllSubText());
    return component;
}

juce::MemoryBlock hostStateOf(const juce::MemoryBlock& component)
{
    juce::XmlElement wrapper("VST3PluginState");
    wrapper.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(wrapper, wrapped);
    return wrapped;
}

// The component state's tail that JUCE's VST3 client writes behind our state and reads back for its bypass switch,
// in genuine and hostile forms. Each hostile tail is refused and our state in front of it restored; a stream far
// larger than any project is refused whole before it is buffered. Audio goes on after each. In the VST 2.4 build
// the host hands the same bytes to our state reader directly, which reads our state and ignores the tail.
void stateTailChecks(Checker& checker, juce::AudioPluginInstance& plugin, bool vst3)
{
    namespace bytes = corvane_test::vst3;
    auto* threshold = findByName(plugin, "Threshold");
    auto* bypass = vst3 ? plugin.getParameters().getLast() : nullptr;
    if (threshold == nullptr || (vst3 && bypass == nullptr))
    {
        checker.check(false, "parameters for the state tail checks found");
        return;
    }

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    const auto processOneBlock = [&]
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
    };
    // Restores as the host does: JUCE's VST3 host unwraps the component's bytes and hands them to its setState; the
    // VST 2.4 host hands the chunk as it is.
    const auto restore = [&](const juce::MemoryBlock& component)
    {
        const auto state = vst3 ? hostStateOf(component) : component;
        const auto started = std::chrono::steady_clock::now();
        plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return seconds;
    };

    threshold->setValueNotifyingHost(0.3f);
    processOneBlock();
    const auto thresholdSaved = threshold->getValue();
    juce::MemoryBlock saved;
    plugin.getStateInformation(saved);
    auto ours = vst3 ? componentStateOf(saved) : saved;

    if (vst3)
    {
        // A genuine state, saved by the client with the host's bypass switch on, restores the switch.
        bypass->setValueNotifyingHost(1.0f);
        processOneBlock();
        juce::MemoryBlock bypassed;
        plugin.getStateInformation(bypassed);
        const auto component = componentStateOf(bypassed);
        checker.check(component.getSize() > 23 &&
                          juce::String(static_cast<const char*>(component.getData()) + component.getSize() - 15, 15) ==
                              "JUCEPrivateData",
                      "VST3 component state ends in the client's private tree");
        bypass->setValueNotifyingHost(0.0f);
        threshold->setValueNotifyingHost(0.9f);
        processOneBlock();
        plugin.setStateInformation(bypassed.getData(), static_cast<int>(bypassed.getSize()));
        checker.check(bypass->getValue() == 1.0f, "genuine state restores the bypass switch");
        checker.check(threshold->getValue() == thresholdSaved, "genuine state restores our state");
        bypass->setValueNotifyingHost(0.0f);
        processOneBlock();

        // Our own part: the state without the client's frame (separator, tree, size, identifier).
        if (ours.getSize() > 31)
        {
            juce::uint64 treeBytes = 0;
            std::memcpy(&treeBytes, static_cast<const char*>(ours.getData()) + ours.getSize() - 23, 8);
            ours.setSize(ours.getSize() - 31 -
                         static_cast<size_t>(juce::jmin<juce::uint64>(treeBytes, ours.getSize())));
        }
    }

    const auto tree = bytes::genuineTree(true);
    const std::pair<const char*, juce::MemoryBlock> tails[]{
        {"a tree 150,000 deep", bytes::framed(ours, bytes::deepTree(150000))},
        {"nested var arrays", bytes::framed(ours, bytes::nestedArrays(150000))},
        {"an array count of 2^31", bytes::framed(ours, bytes::hugeArrayCount())},
        {"a tree size near 2^63", bytes::framed(ours, tree, 0x7FFFFFFFFFFFFFF0ull)},
        {"a tree size a little too large", bytes::framed(ours, tree, tree.getSize() + 16)}};
    for (const auto& [label, component] : tails)
    {
        threshold->setValueNotifyingHost(0.9f);
        processOneBlock();
        const auto seconds = restore(component);
        checker.check(threshold->getValue() == thresholdSaved,
                      juce::String("state with ") + label + " restores our state (" + juce::String(seconds, 3) + " s)");
        if (vst3)
            checker.check(bypass->getValue() == 0.0f, juce::String("state with ") + label + " leaves bypass off");
        processAndCheck<float>(checker, plugin, juce::String("after the state with ") + label + ",");
    }

    // 150 MB of state. VST3: streamed by the harness, so the peak memory measured is the plug-in's; sizeable and
    // not, as hosts differ. VST 2.4: the host's chunk, a pointer and a size, in memory before the peak is measured.
    // A refusal takes a bounded part of the stream and little memory: the bound is generous for a loaded machine's
    // other threads and far below what buffering the stream whole takes.
    constexpr juce::int64 hugeBytes = juce::int64(150) << 20;
    constexpr long peakBoundKilobytes = 32 << 10;
    threshold->setValueNotifyingHost(0.9f);
    processOneBlock();
    const auto thresholdBefore = threshold->getValue();
    const auto refuse = [&](const juce::String& label, const std::function<juce::String()>& hand)
    {
        const bool reset = resetResidentPeak();
        const auto residentBefore = residentKilobytes("VmRSS:");
        const auto started = std::chrono::steady_clock::now();
        const auto detail = hand();
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto peak = residentKilobytes("VmHWM:");
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        checker.check(threshold->getValue() == thresholdBefore,
                      label + " refused whole (" + juce::String(seconds, 3) + " s" + detail + ")");
        if (reset && residentBefore && peak)
            checker.check(*peak - *residentBefore < peakBoundKilobytes,
                          label + " peak memory +" + juce::String(*peak - *residentBefore) + " KB (bound " +
                              juce::String(peakBoundKilobytes) + " KB)");
        else
            checker.check(false, label + ": the resident memory peak could not be reset and read");
        processAndCheck<float>(checker, plugin, "after " + label + ",");
    };
    if (vst3)
    {
        auto* component = static_cast<Steinberg::Vst::IComponent*>(plugin.getPlatformSpecificData());
        // The client refuses as soon as what it buffered passes its cap, which it reads in blocks of 4096 bytes.
        constexpr auto mostRead = static_cast<Steinberg::int64>(corvane::maxVst3StateBytes + 4096);
        for (const bool sizeable : {true, false})
        {
            const auto label = juce::String("150 MB ") + (sizeable ? "sizeable" : "unsized") + " state stream";
            refuse(
                label,
                [&]
                {
                    Host_Stream stream(hugeBytes, sizeable,
                                       [](Steinberg::int64 position)
                                       {
                                           static constexpr char header[] = "VC2!\xf8\xff\xff\x08<Corvane_Param x=\"";
                                           return position < static_cast<Steinberg::int64>(sizeof(header) - 1)
                                                      ? header[position]
                                                      : 'x';
                                       });
                    const auto result = component != nullptr ? component->setState(&stream) : Steinberg::kResultTrue;
                    checker.check(result != Steinberg::kResultTrue, label + ": setState reports the refusal");
                    checker.check(stream.bytesRead <= mostRead, label + ": " + juce::String(stream.bytesRead) +
                                                                    " bytes read, at most " + juce::String(mostRead));
                    return ", " + juce::String(stream.bytesRead >> 10) + " KB read in " + juce::String(stream.reads) +
                           " reads";
                });
        }
    }
    else
    {
        juce::MemoryBlock huge(static_cast<size_t>(hugeBytes), false);
        huge.fillWith('x');
        huge.copyFrom("VC2!\xf8\xff\xff\x08<Corvane_Param", 0, 22);
        refuse("150 MB state chunk",
               [&]
               {
                   plugin.setStateInformation(huge.getData(), static_cast<int>(huge.getSize()));
                   return juce::String();
               });
    }
}

// Values a host may send that are not a parameter's: each must leave every parameter finite and within 0..1, a
// value outside 0..1 reading as the nearer end, a NaN changing nothing.
const float outsideValues[]{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -1.0f, 2.0f};

// What a parameter must read after `sent`: what it read before for a NaN, else what the nearer end reads.
struct Expectation
{
    float value;
    juce::String text;
};

// Through the host's own calls: `set` and `get` are the format's (VST 2.4 setParameter/getParameter, a VST3
// controller's setParamNormalized/getParamNormalized, or a VST3 block's parameter changes and the saved state), `text`
// the text the plug-in shows for what `get` read. `ids` names the parameters in messages.
void outsideValueChecks(Checker& checker, const juce::String& label, const juce::StringArray& ids,
                        const std::function<void(float)>& setAll, const std::function<float(int)>& get,
                        const std::function<juce::String(int, float)>& text)
{
    const auto readAll = [&]
    {
        std::vector<Expectation> now;
        for (int i = 0; i < ids.size(); ++i)
        {
            const auto value = get(i);
            now.push_back({value, text(i, value)});
        }
        return now;
    };
    for (const auto sent : outsideValues)
    {
        std::vector<Expectation> expected;
        if (std::isnan(sent))
        {
            setAll(0.5f);
            expected = readAll();
        }
        else
        {
            setAll(sent > 1.0f ? 1.0f : 0.0f);
            expected = readAll();
            setAll(0.5f);
        }
        setAll(sent);
        juce::StringArray wrong;
        for (int i = 0; i < ids.size(); ++i)
        {
            const auto value = get(i);
            const auto shown = text(i, value);
            if (!(value >= 0.0f && value <= 1.0f) || value != expected[static_cast<size_t>(i)].value ||
                shown != expected[static_cast<size_t>(i)].text)
                wrong.add(ids[i] + " " + juce::String(value) + " '" + shown + "'");
        }
        checker.check(wrong.isEmpty(), label + " " + juce::String(sent) + " leaves every parameter in range" +
                                           (std::isnan(sent) ? " and as it was" : " at the nearer end") +
                                           (wrong.isEmpty() ? juce::String() : ": " + wrong.joinIntoString(", ")));
    }
}

// VST 2.4: JUCE's host hands setParameter, getParameter and effGetParamDisplay straight to the plug-in.
void vst2ValueChecks(Checker& checker, juce::AudioPluginInstance& plugin)
{
    const auto& parameters = plugin.getParameters();
    juce::StringArray ids;
    for (auto* parameter : parameters)
        ids.add(parameter->getName(64));
    outsideValueChecks(
        checker, "VST 2.4 setParameter", ids,
        [&](float value)
        {
            for (auto* parameter : parameters)
                parameter->setValue(value);
        },
        [&](int i) { return parameters.getUnchecked(i)->getValue(); },
        [&](int i, float) { return parameters.getUnchecked(i)->getCurrentValueAsText(); });

    // Text a host types into a parameter's field, in bytes that are not UTF-8: the value stays a number in range.
    auto* effect = static_cast<AEffect*>(plugin.getPlatformSpecificData());
    const int threshold = ids.indexOf("Threshold");
    if (effect == nullptr || threshold < 0)
    {
        checker.check(false, "VST 2.4 effect and Threshold found for typed text");
        return;
    }
    const std::string texts[]{"5\xf0" + std::string(30, 'A'),
                              "5\xf0" + std::string(30, '\x80'),
                              "-3\xc3",
                              "\xed\xa0\x80 dB",
                              "\xf8\x88\x80\x80\x80",
                              "7\xff\xfe",
                              std::string(40, '\xbf')};
    for (const auto& typed : texts)
    {
        parameters.getUnchecked(threshold)->setValue(0.5f);
        std::vector<char> bytes(typed.begin(), typed.end());
        bytes.push_back('\0');
        effect->dispatcher(effect, effString2Parameter, threshold, 0, bytes.data(), 0.0f);
        const auto value = effect->getParameter(effect, threshold);
        checker.check(value >= 0.0f && value <= 1.0f,
                      "VST 2.4 typed text of " + juce::String(static_cast<int>(typed.size())) +
                          " bytes not UTF-8 leaves Threshold in range (" + juce::String(value) + ")");
    }
    processAndCheck<float>(checker, plugin, "after typed text not UTF-8,");
}

// Text a host types for a switch or a choice, through the format's own call (VST 2.4 effString2Parameter, a VST3
// controller's getParamValueByString): one of the texts it shows (any case) or its index sets it; other text leaves
// it where it was, never at the first choice or, for the VST3 client's bypass switch, On.
void typedChoiceChecks(Checker& checker, juce::AudioPluginInstance& plugin, bool vst3)
{
    struct Typed
    {
        const char* name;
        float start;
        const char* text;
        float reads;
    };
    const Typed cases[]{{"Power", 0.0f, "on", 1.0f},      {"Power", 0.0f, "1", 1.0f},
                        {"Power", 1.0f, "5x", 1.0f},      {"Low Pass", 1.0f, "off", 1.0f},
                        {"Recovery", 1.0f, "auto", 1.0f}, {"Analog Noise", 0.5f, "enable", 0.5f},
                        {"Routing", 1.0f, "pre", 1.0f},   {"Routing", 1.0f, "post eq", 0.0f},
                        {"LINE MIC", 1.0f, "mic", 1.0f},  {"LINE MIC", 1.0f, "microphone", 1.0f},
                        {"Bypass", 0.0f, "5x", 0.0f},     {"Bypass", 0.0f, "ON", 1.0f},
                        {"Bypass", 1.0f, "off", 0.0f},    {"Bypass", 1.0f, "maybe", 1.0f}};
    auto* effect = vst3 ? nullptr : static_cast<AEffect*>(plugin.getPlatformSpecificData());
    for (const auto& c : cases)
    {
        if (!vst3 && juce::String(c.name) == "Bypass")
            continue;
        const auto label = juce::String(vst3 ? "VST3" : "VST 2.4") + " typed '" + c.text + "' for " + c.name;
        auto* parameter = findByName(plugin, c.name);
        if (parameter == nullptr || (!vst3 && effect == nullptr))
        {
            checker.check(false, label + ": parameter found");
            continue;
        }
        parameter->setValueNotifyingHost(c.start);
        float read = 0.0f;
        if (vst3)
        {
            read = parameter->getValueForText(c.text);
        }
        else
        {
            std::string bytes(c.text);
            effect->dispatcher(effect, effString2Parameter, parameter->getParameterIndex(), 0, bytes.data(), 0.0f);
            read = effect->getParameter(effect, parameter->getParameterIndex());
        }
        checker.check(std::abs(read - c.reads) < 1.0e-6f,
                      label + " reads " + juce::String(c.reads) + " (got " + juce::String(read) + ")");
    }
}

// VST 2.4: a switch reads back the state it took, not the raw value a host wrote, and the gain-reduction meter, an
// output, keeps nothing a host writes to it.
void vst2WriteChecks(Checker& checker, juce::AudioPluginInstance& plugin)
{
    auto* effect = static_cast<AEffect*>(plugin.getPlatformSpecificData());
    const auto lineMic = expectedNames.indexOf("LINE MIC");
    const auto meter = expectedNames.indexOf("Gain Reduction");
    if (effect == nullptr)
    {
        checker.check(false, "VST 2.4 effect found for the write checks");
        return;
    }
    effect->setParameter(effect, lineMic, 0.106768f);
    checker.equal(effect->getParameter(effect, lineMic), 0.0f, "VST 2.4 LINE MIC reads back its state after 0.106768");
    effect->setParameter(effect, lineMic, 0.75f);
    checker.equal(effect->getParameter(effect, lineMic), 1.0f, "VST 2.4 LINE MIC reads back its state after 0.75");

    const auto meterBefore = effect->getParameter(effect, meter);
    for (const auto sent : {0.7f, 1.0f, 0.25f})
    {
        effect->setParameter(effect, meter, sent);
        checker.equal(effect->getParameter(effect, meter), meterBefore,
                      "VST 2.4 Gain Reduction ignores a host's " + juce::String(sent));
    }
}

using corvane_test::vst3::Block_Changes;

juce::String fromString128(const Steinberg::Vst::String128 text)
{
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

// A component and controller of the built VST3 module, connected as a host connects them, processing at 48 kHz.
// JUCE's host keeps its controller to itself and answers parameter reads from a cache of what it sent, so the
// harness makes its own pair from the module's factory (the module JUCE's host already loaded).
class Vst3_Pair
{
  public:
    // `hostContext` is what both are initialised with; without `connected`, the caller connects them.
    explicit Vst3_Pair(const juce::String& bundlePath, Steinberg::FUnknown* hostContext = nullptr,
                       bool connected = true)
        : connectedDirectly(connected)
    {
        const juce::File bundle(bundlePath);
        const auto binary =
            bundle.getChildFile("Contents/x86_64-linux").getChildFile(bundle.getFileNameWithoutExtension() + ".so");
        module = dlopen(binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        using Get_Factory = Steinberg::IPluginFactory*(PLUGIN_API*)();
        auto* getFactory =
            module != nullptr ? reinterpret_cast<Get_Factory>(dlsym(module, "GetPluginFactory")) : nullptr;
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            return;

        for (Steinberg::int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            Steinberg::PClassInfo info{};
            if (factory->getClassInfo(i, &info) == Steinberg::kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Steinberg::Vst::IComponent::iid,
                                        reinterpret_cast<void**>(&component));
        }
        Steinberg::TUID controllerClass{};
        if (component == nullptr || component->initialize(hostContext) != Steinberg::kResultOk ||
            component->getControllerClassId(controllerClass) != Steinberg::kResultOk ||
            factory->createInstance(controllerClass, Steinberg::Vst::IEditController::iid,
                                    reinterpret_cast<void**>(&controller)) != Steinberg::kResultOk ||
            controller == nullptr || controller->initialize(hostContext) != Steinberg::kResultOk)
            return;

        component->queryInterface(Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        component->queryInterface(Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&audio));
        if (componentPoint == nullptr || controllerPoint == nullptr || audio == nullptr)
            return;
        if (connectedDirectly)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }

        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, blockSize, 48000.0};
        audio->setupProcessing(setup);
        component->setActive(true);
        audio->setProcessing(true);
        ready = true;
    }

    ~Vst3_Pair()
    {
        if (ready)
        {
            audio->setProcessing(false);
            component->setActive(false);
            if (connectedDirectly)
            {
                componentPoint->disconnect(controllerPoint);
                controllerPoint->disconnect(componentPoint);
            }
        }
        for (auto* unknown : std::initializer_list<Steinberg::FUnknown*>{audio, componentPoint, controllerPoint})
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
        if (factory != nullptr)
            factory->release();
        if (module != nullptr)
            dlclose(module);
    }

    Vst3_Pair(const Vst3_Pair&) = delete;
    Vst3_Pair& operator=(const Vst3_Pair&) = delete;

    bool ready = false;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;

    // One block of silence carrying `changes`; false when the plug-in refuses it or its output is not finite.
    bool process(Steinberg::Vst::IParameterChanges* changes)
    {
        std::vector<float> channels(4 * blockSize, 0.0f);
        float* inputs[]{channels.data(), channels.data() + blockSize};
        float* outputs[]{channels.data() + 2 * blockSize, channels.data() + 3 * blockSize};
        Steinberg::Vst::AudioBusBuffers in{}, out{};
        in.numChannels = 2;
        in.channelBuffers32 = inputs;
        out.numChannels = 2;
        out.channelBuffers32 = outputs;
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = changes;
        if (audio->process(data) != Steinberg::kResultOk)
            return false;
        return std::all_of(channels.begin(), channels.end(), [](float v) { return std::isfinite(v); });
    }

    // What the component saves: its state, then the client's trailer.
    juce::MemoryBlock savedState()
    {
        Steinberg::MemoryStream stream;
        if (component->getState(&stream) != Steinberg::kResultOk)
            return {};
        return juce::MemoryBlock(stream.getData(), static_cast<size_t>(stream.getSize()));
    }

    // The parameter values in the component's saved state, as text by parameter ID.
    juce::StringPairArray savedValues()
    {
        juce::StringPairArray values;
        const auto state = savedState();
        if (auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize())))
            for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
                values.set(child->getStringAttribute("id"), child->getStringAttribute("value"));
        return values;
    }

  private:
    static constexpr Steinberg::int32 blockSize = 64;
    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IAudioProcessor* audio = nullptr;
    bool connectedDirectly;
};

// VST3: what the controller reports after setParamNormalized (the client's bypass switch included), and what the
// component holds after a block's parameter changes.
void vst3ValueChecks(Checker& checker, const juce::String& bundlePath)
{
    Vst3_Pair pair(bundlePath);
    checker.check(pair.ready, "VST3 component and controller made from the module's factory");
    if (!pair.ready)
        return;

    auto* controller = pair.controller;
    std::vector<Steinberg::Vst::ParamID> all, tree;
    juce::StringArray allNames, treeNames;
    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != Steinberg::kResultOk)
            continue;
        const auto name = fromString128(info.title);
        all.push_back(info.id);
        allNames.add(name);
        if (name != "Bypass" && name != "Gain Reduction")
        {
            tree.push_back(info.id);
            treeNames.add(name);
        }
    }
    checker.equal(static_cast<int>(tree.size()), 31, "VST3 controller lists the tree's parameters");
    const auto textOf = [controller](Steinberg::Vst::ParamID id, float value)
    {
        Steinberg::Vst::String128 text{};
        controller->getParamStringByValue(id, value, text);
        return fromString128(text);
    };

    outsideValueChecks(
        checker, "VST3 setParamNormalized", allNames,
        [&](float value)
        {
            for (const auto id : all)
                controller->setParamNormalized(id, value);
        },
        [&](int i) { return static_cast<float>(controller->getParamNormalized(all[static_cast<size_t>(i)])); },
        [&](int i, float value) { return textOf(all[static_cast<size_t>(i)], value); });

    // The component's values as its saved state holds them, read once per sent value.
    juce::StringPairArray saved;
    bool finite = true;
    outsideValueChecks(
        checker, "VST3 block parameter change", treeNames,
        [&](float value)
        {
            std::vector<std::pair<Steinberg::Vst::ParamID, double>> points;
            for (const auto id : tree)
                points.push_back({id, value});
            Block_Changes changes(points);
            finite = pair.process(&changes) && finite;
            saved = pair.savedValues();
        },
        [&](int i)
        {
            // The saved value is in the parameter's own units; 0..1 only says it is a number, the text says which.
            const auto text = saved[treeNames[i]];
            return text.isNotEmpty() && std::isfinite(text.getDoubleValue()) ? 0.5f : -1.0f;
        },
        [&](int i, float) { return saved[treeNames[i]]; });
    checker.check(finite, "VST3 blocks with values outside 0..1 give finite output");
}

// A host's stream may hand over fewer bytes than asked in each read. The plug-in must save exactly the state it was
// handed, parameters and the bypass switch the client keeps in its trailer, from streams that give 1, 3, 64, 1000 or
// 4096 bytes a read or end a read inside the client's closing identifier, sizeable or not, and read them whole.
void shortReadChecks(Checker& checker, const juce::String& bundlePath)
{
    Vst3_Pair pair(bundlePath);
    if (!pair.ready)
    {
        checker.check(false, "VST3 component and controller for the short read checks made");
        return;
    }
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> defaults;
    Steinberg::Vst::ParamID bypass = 0;
    for (Steinberg::int32 i = 0; i < pair.controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (pair.controller->getParameterInfo(i, info) != Steinberg::kResultOk)
            continue;
        const auto name = fromString128(info.title);
        if (name == "Bypass")
            bypass = info.id;
        else if (name != "Gain Reduction")
            defaults.push_back({info.id, info.defaultNormalizedValue});
    }

    struct Reads
    {
        const char* label;
        std::function<Host_Stream::Piece(Steinberg::int64 size)> pieces;
    };
    const auto every = [](Steinberg::int32 count)
    { return [count](Steinberg::int64) -> Host_Stream::Piece { return [count](Steinberg::int64) { return count; }; }; };
    const Reads patterns[]{
        {"gives 1 byte a read", every(1)},
        {"gives 3 bytes a read", every(3)},
        {"gives 64 bytes a read", every(64)},
        {"gives 1000 bytes a read", every(1000)},
        {"gives 4096 bytes a read", every(4096)},
        // The first read ends 7 bytes before the end, inside "JUCEPrivateData".
        {"ends its first read inside the identifier",
         [](Steinberg::int64 size) -> Host_Stream::Piece
         {
             return [size](Steinberg::int64 position) {
                 return static_cast<Steinberg::int32>(position == 0 ? size - 7
                                                                    : std::numeric_limits<Steinberg::int32>::max());
             };
         }},
    };

    int round = 0;
    for (const auto& pattern : patterns)
        for (const bool sizeable : {true, false})
        {
            const auto label = juce::String("state from ") + (sizeable ? "a sizeable" : "an unsized") +
                               " stream that " + pattern.label;
            // Each stream carries values of its own, so that nothing left of an earlier state (in the plug-in's heap,
            // say) can pass for it, and the bypass switch on, which only the client's trailer carries.
            ++round;
            auto points = defaults;
            for (size_t i = 0; i < points.size(); ++i)
                points[i].second = 0.05 + 0.9 * ((static_cast<int>(i) * 37 + round * 23) % 101) / 100.0;
            points.push_back({bypass, 1.0});
            Block_Changes target(points);
            pair.process(&target);
            const auto bytes = pair.savedState();
            const auto size = static_cast<Steinberg::int64>(bytes.getSize());

            auto away = defaults;
            away.push_back({bypass, 0.0});
            Block_Changes toDefaults(away);
            pair.process(&toDefaults);
            const bool moved = pair.savedState() != bytes;

            Host_Stream stream(
                size, sizeable,
                [&bytes](Steinberg::int64 position) { return static_cast<const char*>(bytes.getData())[position]; },
                pattern.pieces(size));
            const auto result = pair.component->setState(&stream);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

            checker.check(moved && result == Steinberg::kResultTrue && pair.savedState() == bytes,
                          label + " restores every parameter and the bypass switch (" + juce::String(size) +
                              " bytes in " + juce::String(stream.reads) + " reads)");
            checker.equal(static_cast<juce::int64>(stream.bytesRead), static_cast<juce::int64>(size),
                          label + ": bytes read");
        }
}

// The parameters a state carries (all but the client's bypass switch and the meter), each with a value of its own
// that is not its default, and with its default.
struct Vst3_Values
{
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> own, defaults;
};

Vst3_Values distinctValues(Steinberg::Vst::IEditController& controller, int round)
{
    Vst3_Values values;
    for (Steinberg::int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != Steinberg::kResultOk)
            continue;
        const auto name = fromString128(info.title);
        if (name == "Bypass" || name == "Gain Reduction")
            continue;
        values.own.push_back({info.id, 0.05 + 0.9 * ((i * 37 + round * 23) % 101) / 100.0});
        values.defaults.push_back({info.id, info.defaultNormalizedValue});
    }
    return values;
}

// A host's stream may report a failure with bytes it did hand over (on its last read, or on every read), stop handing
// any over part way, or answer a seek to its start without moving. The plug-in takes every byte a read hands over; when
// what it read is not a whole state, setState answers kResultFalse and the state stays as it was.
void streamStatusChecks(Checker& checker, const juce::String& bundlePath)
{
    Vst3_Pair pair(bundlePath);
    if (!pair.ready)
    {
        checker.check(false, "VST3 component and controller for the stream status checks made");
        return;
    }
    using Steinberg::int64;
    using Steinberg::tresult;
    const auto blocks = [](int64) { return Steinberg::int32(1000); };
    struct Stream_Case
    {
        const char* label;
        bool restores;
        Host_Stream::Piece pieces;
        std::function<void(Host_Stream&, int64 size)> setUp;
    };
    const Stream_Case cases[]{
        {"reports its last read's bytes as a failure", true, blocks,
         [](Host_Stream& stream, int64 size)
         {
             stream.status = [size](int64 start, int64 count)
             { return start + count >= size ? tresult(Steinberg::kResultFalse) : tresult(Steinberg::kResultOk); };
         }},
        {"reports every read as a failure", true, blocks,
         [](Host_Stream& stream, int64) { stream.status = [](int64, int64) { return Steinberg::kResultFalse; }; }},
        {"hands over nothing after 100 bytes and reports failures", false,
         [](int64 position) { return static_cast<Steinberg::int32>(position < 100 ? 100 - position : 0); },
         [](Host_Stream& stream, int64)
         {
             stream.status = [](int64, int64 count)
             { return count > 0 ? tresult(Steinberg::kResultOk) : tresult(Steinberg::kResultFalse); };
         }},
        {"answers a seek to its start without moving from 100 bytes in", false, blocks,
         [](Host_Stream& stream, int64)
         {
             stream.seekMoves = false;
             stream.position = 100;
         }},
    };

    int round = 0;
    for (const auto& c : cases)
        for (const bool sizeable : {true, false})
        {
            const auto label =
                juce::String("state from ") + (sizeable ? "a sizeable" : "an unsized") + " stream that " + c.label;
            const auto values = distinctValues(*pair.controller, ++round);
            Block_Changes target(values.own);
            pair.process(&target);
            const auto bytes = pair.savedState();
            Block_Changes away(values.defaults);
            pair.process(&away);
            const auto before = pair.savedState();

            const auto size = static_cast<int64>(bytes.getSize());
            Host_Stream stream(
                size, sizeable,
                [&bytes](int64 position) { return static_cast<const char*>(bytes.getData())[position]; }, c.pieces);
            c.setUp(stream, size);
            const auto result = pair.component->setState(&stream);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
            const auto after = pair.savedState();

            if (c.restores)
                checker.check(before != bytes && result == Steinberg::kResultTrue && after == bytes,
                              label + " restores every parameter (setState " + juce::String(result) + ", " +
                                  juce::String(stream.bytesRead) + " of " + juce::String(size) + " bytes read)");
            else
                checker.check(before != bytes && result == Steinberg::kResultFalse && after == before,
                              label + " is refused, the state left as it was (setState " + juce::String(result) + ")");
        }
}

// The controller and the component find each other: directly, or where a host's proxies stand between them by a
// message from the controller carrying its address. A component must take that number only for a controller of its
// own module waiting for its component: numbers a host or another plug-in sends are refused, whatever they are.
void connectionChecks(Checker& checker, const juce::String& bundlePath)
{
    corvane_test::vst3::Host_Application host;
    Vst3_Pair pair(bundlePath, &host, false);
    if (!pair.ready)
    {
        checker.check(false, "VST3 component and controller for the connection checks made");
        return;
    }

    // Before any connection: the component waits for its controller, and takes any message's number for it.
    auto* harnessObject = static_cast<Steinberg::FUnknown*>(&host);
    const Steinberg::int64 numbers[]{0x4141414141414141, 8, -1,
                                     static_cast<Steinberg::int64>(reinterpret_cast<std::uintptr_t>(harnessObject)),
                                     static_cast<Steinberg::int64>(reinterpret_cast<std::uintptr_t>(pair.controller))};
    for (const auto number : numbers)
    {
        auto* message = corvane_test::vst3::Host_Message::make();
        message->setMessageID("JuceVST3EditController");
        message->getAttributes()->setInt("JuceVST3EditController", number);
        pair.componentPoint->notify(message);
        message->release();
    }
    checker.equal(static_cast<int>(pair.controller->getParameterCount()), 0,
                  "VST3 messages carrying numbers of the host's connect no controller");

    // Through proxies: the controller's own message connects them, and it then lists the parameters a directly
    // connected controller lists and reads the values the component holds.
    corvane_test::vst3::Connection_Proxy toComponent(*pair.componentPoint), toController(*pair.controllerPoint);
    pair.componentPoint->connect(&toController);
    pair.controllerPoint->connect(&toComponent);
    Vst3_Pair direct(bundlePath);
    const auto listed = direct.ready ? static_cast<int>(direct.controller->getParameterCount()) : -1;
    checker.equal(static_cast<int>(pair.controller->getParameterCount()), listed,
                  "VST3 controller connected through proxies lists every parameter");
    Steinberg::Vst::ParamID threshold = 0;
    for (Steinberg::int32 i = 0; i < pair.controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info{};
        if (pair.controller->getParameterInfo(i, info) == Steinberg::kResultOk &&
            fromString128(info.title) == "Threshold")
            threshold = info.id;
    }
    Block_Changes change({{threshold, 0.3}});
    checker.check(pair.process(&change), "VST3 component connected through proxies processes");
    const auto state = pair.savedState();
    Steinberg::MemoryStream stream(const_cast<void*>(state.getData()), static_cast<Steinberg::TSize>(state.getSize()));
    pair.controller->setComponentState(&stream);
    checker.check(std::abs(pair.controller->getParamNormalized(threshold) - 0.3) < 1.0e-4,
                  "VST3 controller connected through proxies reads the component's values (Threshold " +
                      juce::String(pair.controller->getParamNormalized(threshold)) + ")");
    pair.controllerPoint->disconnect(&toComponent);
    pair.componentPoint->disconnect(&toController);
}

// No test contacts the network: the update check is switched off in the options file before the plug-in loads.
void switchUpdateCheckOff()
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                            .getChildFile("Kelmora/Corvane/Preference");
    folder.createDirectory();
    folder.getChildFile("Def.Corvane_Setup").replaceWithText("{\r\n  \"Option_Update_Check_OnOff\": false\r\n}\r\n");
}

// A click where a user clicks, at a point in the editor's own pixels: through the X server's test extension, so the
// plug-in's window gets it as it gets a user's.
void clickEditorAt(juce::Component& editor, juce::Point<int> at)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const auto window = (::Window)(juce::pointer_sized_uint)editor.getWindowHandle();
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), at.x, at.y, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

juce::File homeFile(const char* name)
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
}

// The desktop opener as a slow desktop has it: a program first on PATH that notes its process and runs until the
// module that started it is gone (the file "opener.release" appears), or for the hang guard's time.
juce::File installSlowOpener()
{
    const auto folder = homeFile("slow-opener");
    const auto started = homeFile("opener.pids");
    folder.createDirectory();
    const auto script = folder.getChildFile("xdg-open");
    script.replaceWithText("#!/bin/sh\necho $$ >> '" + started.getFullPathName() + "'\ni=0\nwhile [ ! -e '" +
                               homeFile("opener.release").getFullPathName() + "' ] && [ $i -lt " +
                               juce::String(corvane_test::hangGuardMilliseconds / 50) +
                               " ]; do sleep 0.05; i=$((i + 1)); done\n",
                           false, false, "\n");
    script.setExecutePermission(true);
    const auto* path = std::getenv("PATH");
    setenv("PATH", (folder.getFullPathName() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).toRawUTF8(), 1);
    return started;
}

// The user opens the options menu and presses the user guide's button, then the host closes the editor and removes
// the instance at once, while the opener still runs. The module is unloaded with its last instance (VST 2.4) or when
// the host's JUCE shuts down (VST3); main() then outlives the opener.
int openGuideThenUnload(Checker& checker, std::unique_ptr<juce::AudioPluginInstance> plugin)
{
    const auto started = installSlowOpener();
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    checker.check(editor != nullptr, "editor created");
    if (editor == nullptr)
        return 1;
    editor->addToDesktop(0);
    editor->setVisible(true);

    bool painted = false;
    const auto paintDeadline = juce::Time::getMillisecondCounter() + (juce::uint32)corvane_test::hangGuardMilliseconds;
    while (!painted && juce::Time::getMillisecondCounter() < paintDeadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        painted = hasSeveralColours(captureWindow(*editor));
    }
    checker.check(painted, "editor painted its pictures");

    // The design places of the options button and, in the menu it opens, the user guide's button.
    const auto scale = editor->getWidth() / 1456.0;
    const auto at = [scale](double x, double y)
    { return juce::Point<int>(juce::roundToInt(x * scale), juce::roundToInt(y * scale)); };
    clickEditorAt(*editor, at(1225.0, 90.0));
    // The menu fades in; a press before it shows is lost, so the press is repeated until the opener starts.
    const auto launchDeadline = juce::Time::getMillisecondCounter() + (juce::uint32)corvane_test::hangGuardMilliseconds;
    while (!started.existsAsFile() && juce::Time::getMillisecondCounter() < launchDeadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(400);
        if (!started.existsAsFile())
            clickEditorAt(*editor, at(876.0, 205.0));
        for (int i = 0; i < 10 && !started.existsAsFile(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    checker.check(started.existsAsFile(), "the user guide's button started the desktop opener");

    editor->setVisible(false);
    editor->removeFromDesktop();
    editor.reset();
    plugin.reset();
    std::cout << checker.passes << " passed, " << checker.failures << " failed" << std::endl;
    return checker.failures == 0 ? 0 : 1;
}

// After the module is gone, each opener it started is let go and ends (the init process reaps it, or whatever the
// module left waiting for it), and the process is still here a while after. A thread of the module still waiting for
// the opener would return into unmapped code as the opener ends.
int outliveOpeners(const juce::String& pluginPath)
{
    Checker checker;
    char resolved[PATH_MAX];
    const juce::String module = ::realpath(pluginPath.toRawUTF8(), resolved) != nullptr ? resolved : pluginPath;
    std::ifstream maps("/proc/self/maps");
    bool mapped = false;
    for (std::string line; std::getline(maps, line);)
        mapped = mapped || juce::String(line).contains(module);
    checker.check(!mapped, "the module is unloaded (" + module + ")");

    juce::StringArray pids;
    pids.addLines(homeFile("opener.pids").loadFileAsString());
    pids.removeEmptyStrings();
    checker.check(!pids.isEmpty(), "an opener was started");
    homeFile("opener.release").create();
    const auto ended = [](const juce::String& pid)
    {
        std::ifstream stat(("/proc/" + pid.trim() + "/stat").toStdString());
        std::string text;
        if (!std::getline(stat, text))
            return true;
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
    };
    const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
    for (const auto& pid : pids)
        while (!ended(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool allEnded = std::all_of(pids.begin(), pids.end(), ended);
    checker.check(allEnded, "every opener ended");
    // Whatever waited for an opener returns at once when it ends; the process stays on well past that.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    checker.check(true, "the process outlived the openers the unloaded module started");
    std::cout << checker.passes << " passed, " << checker.failures << " failed" << std::endl;
    return checker.failures == 0 ? 0 : 1;
}

int run(const juce::StringArray& args)
{
    switchUpdateCheckOff();

    const auto formatName = argumentAfter(args, "--format");
    const auto pluginPath = argumentAfter(args, "--plugin");
    Checker checker;

    std::unique_ptr<juce::AudioPluginFormat> format;
    if (formatName == "VST3")
        format = std::make_unique<juce::VST3PluginFormat>();
    else if (formatName == "VST")
        format = std::make_unique<juce::VSTPluginFormat>();
    else
    {
        std::cerr << "usage: corvane_host --format VST3|VST --plugin <path>" << std::endl;
        return 2;
    }

    std::cout << "Loading " << pluginPath << " as " << formatName << std::endl;

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile(types, juce::File(pluginPath).getFullPathName());
    checker.equal(types.size(), 1, "the file holds one plug-in");
    if (types.isEmpty())
        return 1;

    const auto& description = *types[0];
    checker.equal(description.name, juce::String("Corvane"), "description name");
    checker.equal(description.manufacturerName, juce::String("Kelmora"), "description vendor");
    // VST 2.4 carries the version as the integer 0x10007, which JUCE's host spells with a build field.
    checker.equal(description.version, juce::String(formatName == "VST" ? "1.0.7.0" : "1.0.7"), "description version");
    checker.check(!description.isInstrument, "not an instrument");
    if (formatName == "VST3")
        checker.equal(description.category, juce::String("Fx|Dynamics|EQ"), "VST3 sub-categories");

    juce::String error;
    auto plugin = format->createInstanceFromDescription(description, 48000.0, 512, error);
    checker.check(plugin != nullptr, "instance created" + (error.isEmpty() ? juce::String() : ": " + error));
    if (plugin == nullptr)
        return 1;

    if (args.contains("--open-guide-then-unload"))
        return openGuideThenUnload(checker, std::move(plugin));

    checker.equal(plugin->getName(), juce::String("Corvane"), "instance name");
    checker.check(!plugin->acceptsMidi() && !plugin->producesMidi(), "no MIDI in or out");
    checker.equal(plugin->getTailLengthSeconds(), 0.0, "tail length");
    // The one program has a name. JUCE's VST3 host lists no program for a plug-in with a single one, so only the
    // VST 2.4 host can read it back here (the processor tests cover the name itself).
    if (formatName == "VST" || plugin->getNumPrograms() > 0)
    {
        checker.equal(plugin->getNumPrograms(), 1, "one program");
        checker.equal(plugin->getProgramName(0), juce::String("Default"), "program name");
    }
    checker.check(plugin->hasEditor(), "has an editor");
    checker.equal(plugin->getTotalNumInputChannels(), 2, "input channels");
    checker.equal(plugin->getTotalNumOutputChannels(), 2, "output channels");
    checker.equal(plugin->getBusCount(true), 1, "one input bus");
    checker.equal(plugin->getBusCount(false), 1, "one output bus");
    if (formatName == "VST3")
    {
        checker.equal(plugin->getBus(true, 0)->getName(), juce::String("Main In"), "input bus name");
        checker.equal(plugin->getBus(false, 0)->getName(), juce::String("Main Out"), "output bus name");
    }

    // Parameters: VST3 hosts also see the bypass parameter that JUCE's VST3 client adds.
    const auto& parameters = plugin->getParameters();
    const int expectedCount = expectedNames.size() + (formatName == "VST3" ? 1 : 0);
    checker.equal(parameters.size(), expectedCount, "parameter count");
    for (int i = 0; i < juce::jmin(parameters.size(), expectedNames.size()); ++i)
        checker.equal(parameters[i]->getName(256), expectedNames[i], "parameter " + juce::String(i + 1) + " name");

    if (formatName == "VST3")
    {
        if (auto* last = parameters.getLast())
            checker.equal(last->getName(256), juce::String("Bypass"), "VST3 client's bypass parameter comes last");
    }

    struct TextCase
    {
        const char* name;
        float normalised;
        const char* text;
    };
    const TextCase texts[] = {
        {"Threshold", 1.0f, "10.0dB"}, {"Threshold", 0.0f, "-20.0dB"}, {"Comp Mix", 1.0f, "Wet"},
        {"Comp Mix", 0.0f, "Dry"},     {"Comp Mix", 0.5f, "50.0%"},    {"Condition", 0.5f, "50%"},
        {"LINE MIC", 0.0f, "LINE"},    {"LINE MIC", 1.0f, "MIC"},      {"Preamp Select", 1.0f, "Mod"},
        {"EQ Select", 1.0f, "MOD"},    {"Low Pass", 1.0f, "OFF"},      {"Recovery", 1.0f, "AUTO"},
        {"MasterGain", 0.5f, "0dB"},   {"Preamp", 0.3f, "10dB"},       {"Analog Noise", 0.5f, "Enable Mute"}};
    // VST 2.4 only shows the text of a parameter's current value, so every case sets the value first.
    for (const auto& c : texts)
    {
        if (auto* parameter = findByName(*plugin, c.name))
        {
            const auto before = parameter->getValue();
            parameter->setValueNotifyingHost(c.normalised);
            checker.equal(parameter->getCurrentValueAsText(), juce::String(c.text),
                          juce::String(c.name) + " text at " + juce::String(c.normalised));
            parameter->setValueNotifyingHost(before);
        }
        else
        {
            checker.check(false, juce::String("parameter ") + c.name + " present");
        }
    }

    if (auto* threshold = findByName(*plugin, "Threshold"))
    {
        checker.equal(threshold->getCurrentValueAsText(), juce::String("10.0dB"), "Threshold default text");
        if (formatName == "VST3")
            checker.check(std::abs(threshold->getValueForText("-5.0dB") - 0.5f) < 1.0e-6f,
                          "Threshold text -5.0dB reads back as -5");
    }

    checker.check(plugin->getLatencySamples() >= 0, "latency reported: " + juce::String(plugin->getLatencySamples()));

    // Processing in both precisions.
    plugin->setPlayConfigDetails(2, 2, 48000.0, 512);
    plugin->prepareToPlay(48000.0, 512);
    processAndCheck<float>(checker, *plugin, "float");
    allocationCheck<float>(checker, *plugin, "float");
    if (plugin->supportsDoublePrecisionProcessing())
    {
        plugin->releaseResources();
        plugin->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
        plugin->prepareToPlay(48000.0, 512);
        processAndCheck<double>(checker, *plugin, "double");
        allocationCheck<double>(checker, *plugin, "double");
        plugin->releaseResources();
        plugin->setProcessingPrecision(juce::AudioProcessor::singlePrecision);
        plugin->prepareToPlay(48000.0, 512);
    }
    else
    {
        checker.check(formatName == "VST", "double precision offered by the VST3 build");
    }

    // Latency and the dry path: with "Power" Off an impulse leaves exactly at the reported latency.
    if (auto* power = findByName(*plugin, "Power"))
    {
        power->setValueNotifyingHost(0.0f);
        plugin->releaseResources();
        plugin->prepareToPlay(48000.0, 512);
        // 2 ms plus the Analog Flavor response's 20 samples.
        checker.equal(plugin->getLatencySamples(), 96 + 20, "latency at 48 kHz");

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        int found = -1;
        bool clean = true;
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            if (block == 0)
                buffer.setSample(0, 0, 1.0f), buffer.setSample(1, 0, 1.0f);
            plugin->processBlock(buffer, midi);
            for (int i = 0; i < 512; ++i)
            {
                const float v = buffer.getSample(0, i);
                if (v == 1.0f && buffer.getSample(1, i) == 1.0f && found < 0)
                    found = block * 512 + i;
                else if (v != 0.0f)
                    clean = false;
            }
        }
        checker.equal(found, plugin->getLatencySamples(), "Power Off impulse position");
        checker.check(clean, "Power Off output is the impulse alone");
        power->setValueNotifyingHost(1.0f);
    }

    // State: change two parameters, save, change them again, restore, and read them back.
    auto* threshold = findByName(*plugin, "Threshold");
    auto* flavor = findByName(*plugin, "Analog Flavor");
    if (threshold != nullptr && flavor != nullptr)
    {
        threshold->setValueNotifyingHost(0.25f);
        flavor->setValueNotifyingHost(0.6f);
        const auto thresholdSaved = threshold->getValue();
        const auto flavorSaved = flavor->getValue();

        juce::MemoryBlock state;
        plugin->getStateInformation(state);
        checker.check(state.getSize() > 8, "state saved (" + juce::String(state.getSize()) + " bytes)");

        threshold->setValueNotifyingHost(0.9f);
        flavor->setValueNotifyingHost(0.0f);
        plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

        checker.check(std::abs(threshold->getValue() - thresholdSaved) < 1.0e-6f, "Threshold restored from state");
        checker.check(std::abs(flavor->getValue() - flavorSaved) < 1.0e-6f, "Analog Flavor restored from state");
    }

    // Hostile project states, as a shared project could carry them: an entity that refers to itself behind a document
    // type (66 bytes), and 100,000 nested elements. Each is refused whole: the parameters keep their values and the
    // plug-in goes on processing.
    if (threshold != nullptr)
    {
        const auto hostileBlob = [](const std::string& xml)
        {
            juce::MemoryOutputStream out;
            out.writeInt(0x21324356);
            out.writeInt(static_cast<int>(xml.size() + 1));
            out.write(xml.data(), xml.size());
            out.writeByte(0);
            return out.getMemoryBlock();
        };
        std::string deep = "<Corvane_Param>";
        for (int i = 0; i < 100000; ++i)
            deep += "<a>";
        for (int i = 0; i < 100000; ++i)
            deep += "</a>";
        deep += "</Corvane_Param>";

        const std::pair<const char*, juce::MemoryBlock> blobs[]{
            {"self-referring entity", hostileBlob("<!DOCTYPE x [<!ENTITY a \"&&a;\">]><Corvane_Param x=\"&a;\"/>")},
            {"100,000 nested elements", hostileBlob(deep)}};
        // JUCE's VST3 host keeps each component's state base64 in an XML wrapper of its own; the plug-in's setState
        // gets the bytes inside it. The VST 2.4 host hands the chunk over as it is.
        const bool vst3 = plugin->getPluginDescription().pluginFormatName == "VST3";
        const auto asHostState = [vst3](const juce::MemoryBlock& blob)
        {
            if (!vst3)
                return blob;
            juce::XmlElement wrapper("VST3PluginState");
            wrapper.createNewChildElement("IComponent")->addTextElement(blob.toBase64Encoding());
            juce::MemoryBlock wrapped;
            juce::AudioProcessor::copyXmlToBinary(wrapper, wrapped);
            return wrapped;
        };
        for (const auto& [label, blob] : blobs)
        {
            const auto before = threshold->getValue();
            const auto state = asHostState(blob);
            plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
            checker.check(threshold->getValue() == before, juce::String("state with ") + label + " refused");
            processAndCheck<float>(checker, *plugin, juce::String("after the state with ") + label + ",");
        }
    }

    stateTailChecks(checker, *plugin, formatName == "VST3");
    if (formatName == "VST3")
    {
        shortReadChecks(checker, pluginPath);
        streamStatusChecks(checker, pluginPath);
        connectionChecks(checker, pluginPath);
    }

    {
        juce::MemoryBlock before;
        plugin->getStateInformation(before);
        typedChoiceChecks(checker, *plugin, formatName == "VST3");
        if (formatName == "VST3")
            vst3ValueChecks(checker, pluginPath);
        else
        {
            vst2WriteChecks(checker, *plugin);
            vst2ValueChecks(checker, *plugin);
        }
        plugin->setStateInformation(before.getData(), static_cast<int>(before.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    // The editor opens, paints, closes and opens again, as a user does; the first opening is captured.
    {
        const auto snapshot = argumentAfter(args, "--snapshot");
        int opened = 0;
        bool painted = false;
        for (int round = 0; round < 20; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
            if (editor == nullptr)
                break;
            ++opened;
            editor->addToDesktop(0);
            editor->setVisible(true);
            if (round == 0)
            {
                checker.check(editor->getWidth() > 0 && editor->getHeight() > 0,
                              "editor has a size (" + juce::String(editor->getWidth()) + " x " +
                                  juce::String(editor->getHeight()) + ")");
                // The plug-in paints in its own time: look at the screen until its pictures are there.
                juce::Image shot;
                const auto deadline =
                    juce::Time::getMillisecondCounter() + (juce::uint32)corvane_test::hangGuardMilliseconds;
                while (!painted && juce::Time::getMillisecondCounter() < deadline)
                {
                    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
                    shot = captureWindow(*editor);
                    painted = hasSeveralColours(shot);
                }
                checker.check(painted, "editor painted its pictures");
                if (snapshot.isNotEmpty() && shot.isValid())
                {
                    juce::File file(snapshot);
                    file.getParentDirectory().createDirectory();
                    file.deleteFile();
                    juce::FileOutputStream out(file);
                    checker.check(out.openedOk() && juce::PNGImageFormat().writeImageToStream(shot, out),
                                  "editor captured to " + file.getFullPathName());
                }
            }
            else
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
            }
            editor->setVisible(false);
            editor->removeFromDesktop();
        }
        checker.equal(opened, 20, "editor opened and closed 20 times");
        checker.check(plugin->getActiveEditor() == nullptr, "no editor left open");
    }

    plugin->releaseResources();
    plugin.reset();

    std::cout << "  (" << ignoredXErrors() << " X errors of the window-manager-less display ignored)" << std::endl;
    std::cout << checker.passes << " passed, " << checker.failures << " failed" << std::endl;
    return checker.failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    // Never let the plug-in see the user's real folders.
    char pattern[] = "/tmp/corvane_host_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");

    installXErrorHandler();

    const juce::StringArray args(argv + 1, argc - 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = run(args);
    }
    if (result == 0 && args.contains("--open-guide-then-unload"))
        result = outliveOpeners(argumentAfter(args, "--plugin"));

    juce::File(home).deleteRecursively();
    return result;
}
