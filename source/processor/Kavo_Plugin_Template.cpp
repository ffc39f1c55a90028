// Kavo_Plugin_Template, construction: the constructor and destructor, the buses and the small host-facing overrides.

#include "processor/Kavo_Plugin_Template_Stages.h"

namespace
{
// The parameters the processor listens to directly; the model-type parameters are observed by the chain's own
// hand-over, so that they also follow host automation, presets and restores.
constexpr std::array<const char*, 25> listenedParameters{
    ParamId::Trim,        ParamId::Line_Mic,  ParamId::Preamp,      ParamId::Routing,    ParamId::Threshold,
    ParamId::Ratio,       ParamId::Recovery,  ParamId::Gain_Makeup, ParamId::Comp_Mix,   ParamId::Nuance_Slam,
    ParamId::Hi_Freq,     ParamId::Hi_Gain,   ParamId::Mid_HiQ,     ParamId::Mid_Freq,   ParamId::Mid_Gain,
    ParamId::Low_Freq,    ParamId::Low_Gain,  ParamId::High_Pass,   ParamId::Low_Pass,   ParamId::Preamp_Enable,
    ParamId::Comp_Enable, ParamId::Eq_Enable, ParamId::Condition,   ParamId::MasterGain, ParamId::Power};
} // namespace

// Both buses default to enabled stereo; isBusesLayoutSupported also accepts mono, so hosts may
// narrow them.
juce::AudioProcessor::BusesProperties Kavo_Plugin_Template::makeBuses()
{
    return BusesProperties()
        .withInput("Main In", juce::AudioChannelSet::stereo(), true)
        .withOutput("Main Out", juce::AudioChannelSet::stereo(), true);
}

// The order matters. The format code is fixed before the sections that take it. The stages exist
// before any parameter handler can reach them. Listeners and the hand-over are in place before
// swapAbSnapshot sends the first notifications.
Kavo_Plugin_Template::Kavo_Plugin_Template()
    : juce::AudioProcessor(makeBuses()),
      valueTreeState(*this, &undoManager, juce::Identifier(ParamId::State_Type), getParameterLayout())
{
    // Must precede compSection and outputDynamics, which receive the code when they are
    // constructed.
    pluginFormatCode = formatCodeFor(wrapperType);
    cpuKind = 0;

    writeInitialBrowserProperties();

    inputPeakMeter = std::make_unique<Level_Meter>(5.5f, 0.0f);
    inputRmsMeter = std::make_unique<Level_Meter>(20.0f, 0.0f);
    outputPeakMeter = std::make_unique<Level_Meter>(5.5f, 0.0f);
    outputRmsMeter = std::make_unique<Level_Meter>(20.0f, 0.0f);
    grMeter = std::make_unique<Level_Meter>(5.5f, 1.0f);
    driveMeter = std::make_unique<Drive_Meter>(12.0f, 0.0f);

    oversampler = std::make_unique<Halfband_Oversampler>(2);

    preamp = std::make_unique<Preamp_Stage>();
    colorStage = std::make_unique<Color_Stage>();
    stereoStage = std::make_unique<Stereo_Stage>();
    eqPassFilters = std::make_unique<Eq_Pass_Filters>();
    compSection = std::make_unique<Comp_Section>(pluginFormatCode);
    // The main core's detectors work on offsets from the section's threshold.
    compSection->mainCore->optoChannel->setOffsetMode(true);
    // Needs compSection built on the line above, since it reaches through mainCore.
    compSection->mainCore->envChannelC->setOffsetMode(true);
    eqLowBand = std::make_unique<Eq_Low_Band>();
    eqHighBand = std::make_unique<Eq_High_Band>();
    eqMidBand = std::make_unique<Eq_Mid_Band>();
    outputDynamics = std::make_unique<Output_Dynamics>(pluginFormatCode);

    latencyDelay = std::make_unique<Latency_Delay>();
    bypassDelay = std::make_unique<Latency_Delay>();
    masterSwitchFade = std::make_unique<Switch_Fade>();
    preampSwitchFade = std::make_unique<Switch_Fade>();

    flavorConvolution = std::make_unique<Flavor_Convolution>();
    flavorFilter = std::make_unique<Flavor_Filter>();
    noisePlayer = std::make_unique<Noise_Player>();

    // Caches JUCE's raw atomics once, by index in ParamId::All order, so that later reads need no
    // ID lookup. Each ID must exist in the layout, because the returned pointer is dereferenced at
    // once. The last-applied values start equal to the current ones.
    for (size_t i = 0; i < ParamId::All.size(); ++i)
    {
        rawParameters[i] = valueTreeState.getRawParameterValue(ParamId::All[i]);
        appliedParameters[i] = rawParameters[i]->load();
    }

    // The raw pointer is kept before release hands ownership to the AudioProcessor, so it stays
    // valid for the processor's lifetime. Because it is added after the tree's parameters, it
    // comes last in host order.
    auto gainReduction = makeGainReductionParameter();
    gainReductionParameter = gainReduction.get();
    addParameter(gainReduction.release());

    addParameterListeners();
    startStateHandOver();
    startEditorFlagListener();

    // Both A/B slots start at the defaults; this is also every parameter's first change notification, which reaches
    // the listeners whatever the value.
    swapAbSnapshot();
}

// Stops the timer first, so that a timer callback cannot run while the members below are being
// destroyed.
Kavo_Plugin_Template::~Kavo_Plugin_Template()
{
    stopTimer();
}

// An unknown wrapper, for example the standalone one, falls to 0.
int Kavo_Plugin_Template::formatCodeFor(WrapperType type) noexcept
{
    switch (type)
    {
    case wrapperType_AAX:
        return 1;
    case wrapperType_VST:
        return 2;
    case wrapperType_VST3:
        return 3;
    case wrapperType_AudioUnit:
        return 4;
    default:
        return 0;
    }
}

// The local ValueTree shares its object with valueTreeState.state, so these writes land in the
// live tree. With a null undo manager, no undo step is recorded. Each table entry gets a start
// value by its kind: Row gets -1, Number gets 0 and Name gets "Default".
void Kavo_Plugin_Template::writeInitialBrowserProperties()
{
    auto state = valueTreeState.state;
    for (const auto& property : corvane::Browser_Property_Table)
    {
        switch (property.value)
        {
        case corvane::Browser_Value::Row:
            state.setProperty(*property.id, -1, nullptr);
            break;
        case corvane::Browser_Value::Number:
            state.setProperty(*property.id, 0, nullptr);
            break;
        case corvane::Browser_Value::Name:
            state.setProperty(*property.id, "Default", nullptr);
            break;
        }
    }
}

void Kavo_Plugin_Template::addParameterListeners()
{
    for (auto* id : listenedParameters)
        valueTreeState.addParameterListener(id, this);
}

// Host-facing properties ---------------------------------------------------------------------------------------------

const juce::String Kavo_Plugin_Template::getName() const
{
    return corvane::Product_Name;
}

void Kavo_Plugin_Template::releaseResources() {}

// Returns 0 when the host has removed every input bus, instead of asking for the channel count of
// a bus that does not exist.
int Kavo_Plugin_Template::mainInputChannels() const
{
    return getBusCount(true) > 0 ? getChannelCountOfBus(true, 0) : 0;
}

// True lets the host pick the double overload of processBlock; the float overload still has to
// work.
bool Kavo_Plugin_Template::supportsDoublePrecisionProcessing() const
{
    return true;
}

// Zero tells the host that no output continues after the input stops.
double Kavo_Plugin_Template::getTailLengthSeconds() const
{
    return 0.0;
}

bool Kavo_Plugin_Template::acceptsMidi() const
{
    return false;
}

bool Kavo_Plugin_Template::producesMidi() const
{
    return false;
}

bool Kavo_Plugin_Template::isMidiEffect() const
{
    return false;
}

// createEditor lives with the editor (source/editor/Kavo_Plugin_Template_Editor.cpp): the processor includes no
// editor file.

bool Kavo_Plugin_Template::hasEditor() const
{
    return true;
}

// One program is reported, the least JUCE asks for even when a plug-in has no programs. Its index
// is always 0, and setting or renaming it does nothing.
int Kavo_Plugin_Template::getNumPrograms()
{
    return 1;
}

int Kavo_Plugin_Template::getCurrentProgram()
{
    return 0;
}

void Kavo_Plugin_Template::setCurrentProgram(int) {}

const juce::String Kavo_Plugin_Template::getProgramName(int)
{
    // The one program both clients publish needs a name: VST3 validators reject an empty one.
    return "Default";
}

void Kavo_Plugin_Template::changeProgramName(int, const juce::String&) {}

// Input and output must match, and each must be mono or stereo. For example, mono to mono and
// stereo to stereo pass. Stereo in with mono out fails on the equality check, and a 5.1 output
// fails the first test.
bool Kavo_Plugin_Template::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

// Binding ------------------------------------------------------------------------------------------------------------

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's wrapper takes ownership of the returned processor and deletes it.
    return new Kavo_Plugin_Template();
}
