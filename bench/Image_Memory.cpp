// Decoded memory of the editor's images: each image set, the largest pictures, everything at once, and what an editor
// holds right after opening at its default size. Writes (or replaces) its section of bench/RESULTS.md.
//
//     corvane_image_memory <RESULTS.md>
//
// The editor does not exist yet, so "after opening" is the list of pictures its components fetch while they are
// built, as their designs give them (openingSet below); cached renderings of buffered components come on top.
#include "Results_Section.h"
#include "editor/Compact_Filmstrip.h"
#include "editor/Image_Sets.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using CorvaneImages::Id;

// Pictures fetched while the editor is built at default settings (every model 0, stereo input, LINE), besides the
// two image sets. The preset panes, the save and delete panels, the options menu's about panel and the Analog Flavor
// pop-up fetch theirs only when first shown; the other models' pictures only when chosen or hovered.
const Id openingSet[] = {
    // background layers
    Id::bg_background, Id::bg_plate_stereo_line, Id::bg_panel_c0_e0, Id::bg_aged_c0_e0, Id::top_layer,
    // meters: the drive lamp of preamp model 0, the gain-reduction face of compressor model 0 (its needle strip is
    // held compact, counted apart)
    Id::meter_drive_lamp_m0, Id::meter_gr_face_1,
    // preamp panel, model 0
    Id::preamp_model_plate_m0, Id::preamp_trim_strip_m0, Id::preamp_drive_strip_m0, Id::preamp_column,
    // master section
    Id::master_column,
    // compressor panel, model 0
    Id::comp_panel_m0, Id::comp_meter_frame_m0, Id::comp_meter_ageing_m0, Id::comp_threshold_plate_m0,
    Id::comp_threshold_strip_m0, Id::comp_ratio_plate_m0, Id::comp_ratio_strip_m0, Id::comp_recovery_plate_m0,
    Id::comp_recovery_strip_m0, Id::comp_makeup_plate_m0, Id::comp_makeup_strip_m0, Id::comp_mix_plate_m0,
    Id::comp_mix_strip_m0, Id::comp_slam_plate_m0, Id::comp_slam_on, Id::comp_slam_off, Id::comp_slam_pressed,
    // EQ panel, model 0
    Id::eq_panel_m0, Id::eq_hifreq_strip_m0, Id::eq_midfreq_strip_m0, Id::eq_lowfreq_strip_m0, Id::eq_hifreq_plate_m0,
    Id::eq_midfreq_plate_m0, Id::eq_lowfreq_plate_m0, Id::eq_higain_strip_m0, Id::eq_midgain_strip_m0,
    Id::eq_lowgain_strip_m0, Id::eq_higain_plate_m0, Id::eq_midgain_plate_m0, Id::eq_lowgain_plate_m0,
    Id::eq_highpass_strip_m0, Id::eq_highpass_plate_m0, Id::eq_lowpass_strip_m0, Id::eq_lowpass_plate_m0,
    Id::eq_midhiq_on_m0, Id::eq_midhiq_off_m0, Id::eq_midhiq_pressed_m0};

struct Decoded
{
    juce::int64 bytes = 0;
    double milliseconds = 0.0;
};

// Bytes of the decoded pixels as JUCE holds them (line stride x height) and the time the decode took.
Decoded decode(Id id)
{
    const auto& d = CorvaneImages::get(id);
    const auto start = juce::Time::getHighResolutionTicks();
    const auto image = juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size());
    Decoded result;
    result.milliseconds = juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start) * 1e3;
    if (image.isValid())
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        result.bytes = (juce::int64)pixels.lineStride * pixels.height;
    }
    return result;
}

juce::String mb(juce::int64 bytes)
{
    return juce::String((double)bytes / 1e6, 1) + " MB";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !CorvaneImages::embedded)
    {
        std::fprintf(stderr, "usage: corvane_image_memory <RESULTS.md> (in a build that embeds the images)\n");
        return 1;
    }

    std::vector<Decoded> all((size_t)CorvaneImages::count);
    juce::int64 total = 0, pngBytes = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        all[(size_t)i] = decode((Id)i);
        total += all[(size_t)i].bytes;
        pngBytes += CorvaneImages::data[i].size();
    }
    const auto sum = [&all](const Id* ids, size_t n)
    {
        Decoded s;
        std::vector<bool> seen(all.size(), false);
        for (size_t i = 0; i < n; ++i)
            if (!seen[(size_t)ids[i]])
            {
                seen[(size_t)ids[i]] = true;
                s.bytes += all[(size_t)ids[i]].bytes;
                s.milliseconds += all[(size_t)ids[i]].milliseconds;
            }
        return s;
    };
    const auto mainSet = sum(CorvaneImages::mainSet, std::size(CorvaneImages::mainSet));
    const auto browserSet = sum(CorvaneImages::browserSet, std::size(CorvaneImages::browserSet));
    const auto opening = sum(openingSet, std::size(openingSet));
    const auto needle = corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_1);
    const auto needleBytes = needle != nullptr ? (juce::int64)needle->heldBytes() : 0;

    juce::int64 panels = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const juce::String name = CorvaneImages::names[i];
        if (name.startsWith("bg_panel_") || name.startsWith("bg_aged_"))
            panels += all[(size_t)i].bytes;
    }

    std::vector<int> order((size_t)CorvaneImages::count);
    for (int i = 0; i < CorvaneImages::count; ++i)
        order[(size_t)i] = i;
    std::sort(order.begin(), order.end(), [&all](int a, int b) { return all[(size_t)a].bytes > all[(size_t)b].bytes; });

    juce::StringArray s;
    s.add("## Editor images: decoded memory");
    s.add("");
    s.add(
        "Written by `corvane_image_memory` (`scripts/bench.sh` runs it). Bytes of decoded pixels as juce::Image holds "
        "them (4 bytes a pixel for pictures with alpha, 3 for the opaque ones the generator writes without alpha), "
        "from "
        "the embedded PNG data of this build, " +
        juce::String(CorvaneImages::count) + " pictures, " + mb(pngBytes) +
        " of PNG (the finished art). Decode times: one thread, juce::ImageFileFormat, load average " +
        juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false) + " at the time.");
    s.add("");
    s.add("| what | decoded | decode time |");
    s.add("|---|---|---|");
    const auto row = [&s](const juce::String& what, const Decoded& d)
    { s.add("| " + what + " | " + mb(d.bytes) + " | " + juce::String(juce::roundToInt(d.milliseconds)) + " ms |"); };
    row("`Main_Image_Set` (138 members)", mainSet);
    row("`Browser_Image_Set` (41 members)", browserSet);
    Decoded everything;
    everything.bytes = total;
    for (auto& d : all)
        everything.milliseconds += d.milliseconds;
    row("every picture at once", everything);
    s.add("| the six panels and six aged overlays | " + mb(panels) + " | |");
    s.add("");
    s.add("Held right after opening the editor at its default size (estimate: the editor is not built yet): the two "
          "sets, shared by all their holders, plus the " +
          juce::String((int)std::size(openingSet)) +
          " pictures its components fetch while they are built at default settings (model 0 everywhere, stereo LINE "
          "input), and the gain-reduction needle strip held compact (" +
          mb(needleBytes) + "; " + mb(all[(size_t)Id::meter_gr_needle_1].bytes) + " decoded whole): " +
          mb(mainSet.bytes + browserSet.bytes + opening.bytes + needleBytes) + " (goal: under 150 MB), of which " +
          mb(opening.bytes + needleBytes) + " outside the sets. Decoding them cold takes about " +
          juce::String(juce::roundToInt(mainSet.milliseconds + browserSet.milliseconds + opening.milliseconds)) +
          " ms on this machine. Component buffers (setBufferedToImage) come on top, about 4 bytes per window pixel "
          "per buffered layer.");
    s.add("");
    s.add("Largest single pictures:");
    s.add("");
    s.add("| picture | size | decoded |");
    s.add("|---|---|---|");
    for (size_t k = 0; k < 8; ++k)
    {
        const int i = order[k];
        const auto& l = CorvaneImages::layouts[i];
        s.add("| `" + juce::String(CorvaneImages::names[i]) + "` | " + juce::String(l.width) + " x " +
              juce::String(l.height) + (l.frames > 1 ? ", " + juce::String(l.frames) + " frames" : juce::String()) +
              " | " + mb(all[(size_t)i].bytes) + " |");
    }
    s.add("");

    const juce::File results(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!corvane_bench::replaceResultsSection(results, s))
    {
        std::fprintf(stderr, "corvane_image_memory: cannot write %s\n", results.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("%s", s.joinIntoString("\n").toRawUTF8());
    return 0;
}
