// Writes the embedded content archives, deterministically (fixed entry times, fixed order, no clock):
//
//   corvane_content_archiver presets <out.zip>
//       the factory presets of Factory_Presets.h as "FactoryPreset_v1_0/" followed by its 72 preset files, written by
//       the preset writer the way an earlier release wrote them: its version entry, no "Analog Noise" member.
//   corvane_content_archiver zip <out.zip> <folder> <file>...
//       the folder entry "<folder>/" followed by the files, in the given order (the user guides).
#include "Factory_Presets.h"

#include "presets/Preset_Document.h"
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
// The release the factory presets were made with; files keep the version of the release that wrote them.
const juce::String factoryVersion{"1.0.5"};
const juce::String factoryFolder{"FactoryPreset_v1_0"};

// Built from local fields and written back as local fields, so the bytes do not depend on the time zone.
const juce::Time entryTime(2026, 0, 1, 12, 0, 0, 0, true);

struct Parameter_Host : juce::AudioProcessor
{
    Parameter_Host() : tree(*this, nullptr, ParamId::State_Type, getParameterLayout()) {}

    const juce::String getName() const override { return "host"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

double normalised(Parameter_Host& host, const char* id, double real)
{
    auto* parameter = host.tree.getParameter(id);
    return static_cast<double>(parameter->convertTo0to1(static_cast<float>(real)));
}

corvane::Preset_Settings settingsFor(Parameter_Host& host, const factory::Row& row)
{
    using namespace ParamId;
    const bool defaults = juce::String(row.name) == "-Default-";
    const std::pair<const char*, double> values[]{
        {Preamp_Select, row.pre},   {Trim, row.trim},           {Preamp, row.drive},
        {Line_Mic, row.mic},        {Preamp_Enable, row.preOn}, {Comp_Select, row.comp},
        {Threshold, row.thr},       {Ratio, row.ratio},         {Recovery, row.rec},
        {Gain_Makeup, row.makeup},  {Comp_Mix, row.mix},        {Nuance_Slam, row.slam},
        {Comp_Enable, row.compOn},  {Eq_Select, row.eq},        {Hi_Freq, row.hiF},
        {Hi_Gain, row.hiG},         {Mid_Freq, row.midF},       {Mid_Gain, row.midG},
        {Mid_HiQ, row.hiQ},         {Low_Freq, row.lowF},       {Low_Gain, row.lowG},
        {High_Pass, row.hp},        {Low_Pass, row.lp},         {Eq_Enable, row.eqOn},
        {OverSampling, row.ovs},    {Routing, row.route},       {Analog_Flavor, row.flavor},
        {Condition, row.condition}, {MasterGain, row.master},   {Power, 1}};

    corvane::Preset_Settings settings;
    for (const auto& [id, real] : values)
    {
        auto* parameter = host.tree.getParameter(id);
        const auto value = defaults ? static_cast<double>(parameter->getDefaultValue()) : normalised(host, id, real);
        // The writer stores getValue() of a float parameter, widened to double.
        settings.push_back({id, static_cast<double>(static_cast<float>(value))});
    }
    settings.push_back({Gain_Reduction, 0.0});

    for (const auto* retired : factory::rowsWithRetiredMembers)
        if (juce::String(row.name) == retired)
        {
            settings.push_back({"Stereo Link", 1.0});
            settings.push_back({"Input Meter Mode", 0.5});
        }
    return settings;
}

bool writeArchive(juce::ZipFile::Builder& builder, const juce::File& target)
{
    target.deleteFile();
    juce::FileOutputStream out(target);
    if (out.failedToOpen() || !builder.writeToStream(out, nullptr))
        return false;
    out.flush();
    return out.getStatus().wasOk();
}

void addFolderEntry(juce::ZipFile::Builder& builder, const juce::String& folder)
{
    builder.addEntry(new juce::MemoryInputStream(nullptr, 0, false), 0, folder + "/", entryTime);
}

int writePresets(const juce::File& target)
{
    Parameter_Host host;
    juce::ZipFile::Builder builder;
    addFolderEntry(builder, factoryFolder);

    for (const auto& row : factory::rows)
    {
        const auto text =
            corvane::makePresetText(row.name, corvane::makePresetVersionText(factoryVersion), settingsFor(host, row));
        // CR LF line ends, as the plug-in's own writer stores them.
        const auto crlf = text.replace("\r\n", "\n").replace("\n", "\r\n");
        juce::MemoryBlock bytes(crlf.toRawUTF8(), crlf.getNumBytesAsUTF8());
        builder.addEntry(new juce::MemoryInputStream(bytes, true), 9,
                         factoryFolder + "/" + row.name + ".Corvane_Preset", entryTime);
    }
    return writeArchive(builder, target) ? 0 : 1;
}

int writeFolderArchive(const juce::File& target, const juce::String& folder, const juce::StringArray& files)
{
    juce::ZipFile::Builder builder;
    addFolderEntry(builder, folder);
    for (const auto& path : files)
    {
        const juce::File file(path);
        if (!file.existsAsFile())
            return 1;
        builder.addEntry(new juce::FileInputStream(file), 9, folder + "/" + file.getFileName(), entryTime);
    }
    return writeArchive(builder, target) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    if (args.size() == 2 && args[0] == "presets")
        return writePresets(juce::File(juce::File::getCurrentWorkingDirectory().getChildFile(args[1])));

    if (args.size() >= 3 && args[0] == "zip")
    {
        juce::StringArray files;
        for (int i = 3; i < args.size(); ++i)
            files.add(juce::File::getCurrentWorkingDirectory().getChildFile(args[i]).getFullPathName());
        return writeFolderArchive(juce::File::getCurrentWorkingDirectory().getChildFile(args[1]), args[2], files);
    }

    std::cerr << "usage: corvane_content_archiver presets <out.zip> | zip <out.zip> <folder> <file>...\n";
    return 2;
}
