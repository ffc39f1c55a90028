// Compares two folders of editor snapshots (the PNGs the editor, panel and control tests write into
// <build>/snapshots), picture by picture: the largest difference of any channel of any pixel, and how many pixels
// differ by more than the tolerance. A change to how the editor draws keeps a copy of the snapshots written before it
// and compares them with the ones written after:
//
//     corvane_snapshot_compare <before folder> <after folder> [--tolerance 2] [--skip <file name>]...
//
// Exits 1 when a picture differs by more than the tolerance anywhere, has another size or is missing after; 0 when
// every picture is within it. Pictures found only in the after folder are listed, not counted.
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
struct Difference
{
    int largest = 0;
    long long pixelsOver = 0;
    juce::Rectangle<int> areaOver;
};

Difference compare(const juce::Image& before, const juce::Image& after, int tolerance)
{
    Difference d;
    const juce::Image::BitmapData a(before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(after, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            const auto p = a.getPixelColour(x, y).getPixelARGB();
            const auto q = b.getPixelColour(x, y).getPixelARGB();
            const int channels[] = {
                std::abs((int)p.getAlpha() - (int)q.getAlpha()), std::abs((int)p.getRed() - (int)q.getRed()),
                std::abs((int)p.getGreen() - (int)q.getGreen()), std::abs((int)p.getBlue() - (int)q.getBlue())};
            int most = 0;
            for (const int c : channels)
                most = juce::jmax(most, c);
            d.largest = juce::jmax(d.largest, most);
            if (most > tolerance)
            {
                ++d.pixelsOver;
                const juce::Rectangle<int> here(x, y, 1, 1);
                d.areaOver = d.areaOver.isEmpty() ? here : d.areaOver.getUnion(here);
            }
        }
    return d;
}
} // namespace

int main(int argc, char* argv[])
{
    const juce::StringArray args(argv + 1, argc - 1);
    if (args.size() < 2)
    {
        std::fprintf(stderr, "usage: corvane_snapshot_compare <before folder> <after folder> [--tolerance 2] "
                             "[--skip <file name>]...\n");
        return 2;
    }
    const juce::File beforeFolder(juce::File::getCurrentWorkingDirectory().getChildFile(args[0]));
    const juce::File afterFolder(juce::File::getCurrentWorkingDirectory().getChildFile(args[1]));
    int tolerance = 2;
    juce::StringArray skipped;
    for (int i = 2; i + 1 < args.size(); ++i)
    {
        if (args[i] == "--tolerance")
            tolerance = juce::jlimit(0, 255, args[++i].getIntValue());
        else if (args[i] == "--skip")
            skipped.add(args[++i]);
    }

    juce::PNGImageFormat png;
    int compared = 0, failed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(beforeFolder, true, "*.png", juce::File::findFiles))
    {
        const auto beforeFile = entry.getFile();
        const auto name = beforeFile.getRelativePathFrom(beforeFolder);
        if (skipped.contains(beforeFile.getFileName()) || skipped.contains(name))
        {
            std::printf("skipped   %s\n", name.toRawUTF8());
            continue;
        }
        const auto afterFile = afterFolder.getChildFile(name);
        if (!afterFile.existsAsFile())
        {
            std::printf("MISSING   %s\n", name.toRawUTF8());
            ++failed;
            continue;
        }
        juce::FileInputStream beforeStream(beforeFile), afterStream(afterFile);
        const auto before = png.decodeImage(beforeStream);
        const auto after = png.decodeImage(afterStream);
        if (!before.isValid() || !after.isValid() || before.getBounds() != after.getBounds())
        {
            std::printf("SIZE      %s: %s against %s\n", name.toRawUTF8(), before.getBounds().toString().toRawUTF8(),
                        after.getBounds().toString().toRawUTF8());
            ++failed;
            continue;
        }
        const auto d = compare(before, after, tolerance);
        ++compared;
        if (d.pixelsOver > 0)
            ++failed;
        std::printf("%s %s: largest difference %d/255, %lld pixels over %d%s%s\n",
                    d.pixelsOver > 0 ? "DIFFERS  " : "ok       ", name.toRawUTF8(), d.largest, d.pixelsOver, tolerance,
                    d.pixelsOver > 0 ? " within " : "", d.pixelsOver > 0 ? d.areaOver.toString().toRawUTF8() : "");
    }
    for (const auto& entry : juce::RangedDirectoryIterator(afterFolder, true, "*.png", juce::File::findFiles))
        if (!beforeFolder.getChildFile(entry.getFile().getRelativePathFrom(afterFolder)).existsAsFile())
            std::printf("new       %s\n", entry.getFile().getRelativePathFrom(afterFolder).toRawUTF8());

    std::printf("%d compared, %d over the tolerance of %d/255 or missing\n", compared, failed, tolerance);
    return failed == 0 && compared > 0 ? 0 : 1;
}
