// Writes the editor's images and their contact sheet.
//
//     corvane_image_generator generate <manifest> <fonts folder> <output folder> [<names file>]
//         writes <output folder>/<name>.png for every manifest entry, or for the entries the names file lists (one
//         name a line; the build splits the manifest into a few such lists and runs them side by side)
//     corvane_image_generator sheet <manifest> <image folder> <fonts folder> <output folder>
//         writes contact_sheet_<n>.png pages: every image scaled down with its name, size and frame count
//
// Deterministic: the same manifest and fonts give the same bytes on every run.
#include "Frame_Tag.h"
#include "Image_Art.h"
#include "Image_Manifest.h"
#include "Png_Writer.h"

#include <cstdio>

namespace
{
int fail(const juce::String& message)
{
    std::fprintf(stderr, "corvane_image_generator: %s\n", message.toRawUTF8());
    return 1;
}

bool coversEveryPixel(const juce::Image& image)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour(x, y).getAlpha() != 255)
                return false;
    return true;
}

// Renders every frame of one entry with its routine and tags each frame with its index. A picture whose art covers
// every pixel is kept without alpha, so that it is written as RGB and decoded into 3 bytes a pixel.
juce::Image render(const Image_Manifest::Entry& entry, const Image_Art::Fonts& fonts)
{
    juce::Image image(juce::Image::ARGB, entry.width, entry.height, true, juce::SoftwareImageType());
    const auto routine = Image_Art::routineFor(entry);
    for (int frame = 0; frame < entry.frames; ++frame)
    {
        const int top = frame * entry.pitch;
        juce::Graphics g(image);
        g.reduceClipRegion(0, top, entry.width, entry.frameHeight);
        g.setOrigin(0, top);
        routine(g, entry, frame, fonts);
    }
    if (coversEveryPixel(image))
        image = image.convertedToFormat(juce::Image::RGB);
    for (int frame = 0; frame < entry.frames; ++frame)
        Frame_Tag::stamp(image, 0, frame * entry.pitch, frame);
    return image;
}

// Writes next to the target and renames, so an interrupted build never leaves a truncated picture behind.
bool writeFile(const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto temporary = target.getSiblingFile(target.getFileName() + ".partial");
    {
        juce::FileOutputStream out(temporary);
        if (!out.openedOk() || !out.setPosition(0) || !out.truncate().wasOk() ||
            !out.write(bytes.getData(), bytes.getSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.moveFileTo(target);
}

// The build runs several slices of the generator at once: whichever loses the race to create the folder finds it
// there, which is success, not failure.
bool makeFolder(const juce::File& folder)
{
    return folder.createDirectory().wasOk() || folder.isDirectory();
}

// Both commands draw with the fonts and write into one folder.
bool prepare(Image_Art::Fonts& faces, const juce::File& fonts, const juce::File& output)
{
    const auto problem = !faces.load(fonts)    ? "cannot load the fonts from " + fonts.getFullPathName()
                         : !makeFolder(output) ? "cannot create " + output.getFullPathName()
                                               : juce::String();
    if (problem.isNotEmpty())
        fail(problem);
    return problem.isEmpty();
}

int generate(const std::vector<Image_Manifest::Entry>& manifest, const juce::File& fonts, const juce::File& output,
             const juce::File& namesFile)
{
    Image_Art::Fonts faces;
    if (!prepare(faces, fonts, output))
        return 1;

    std::vector<const Image_Manifest::Entry*> todo;
    if (namesFile == juce::File())
    {
        for (auto& e : manifest)
            todo.push_back(&e);
    }
    else
    {
        juce::StringArray names;
        names.addLines(namesFile.loadFileAsString());
        names.removeEmptyStrings();
        for (auto& name : names)
        {
            auto* e = Image_Manifest::find(manifest, name.trim());
            if (e == nullptr)
                return fail("'" + name + "' is not in the manifest");
            todo.push_back(e);
        }
    }

    for (auto* e : todo)
    {
        if (e->frames - 1 > Frame_Tag::maxIndex || e->width < Frame_Tag::pixels)
            return fail(e->name + ": too many frames or too narrow for the frame tag");
        const auto bytes = Png_Writer::encode(render(*e, faces));
        if (bytes.getSize() == 0 || !writeFile(output.getChildFile(e->name + ".png"), bytes))
            return fail("cannot write " + e->name + ".png");
    }
    return 0;
}

// Pages of thumbnails: the first frame of each image fitted into a cell, with its name, size and frame count.
int contactSheet(const std::vector<Image_Manifest::Entry>& manifest, const juce::File& images, const juce::File& fonts,
                 const juce::File& output)
{
    Image_Art::Fonts faces;
    if (!prepare(faces, fonts, output))
        return 1;

    constexpr int columns = 8, rows = 6, cellWidth = 240, cellHeight = 230, thumbHeight = 170;
    constexpr int perPage = columns * rows;
    const int pages = ((int)manifest.size() + perPage - 1) / perPage;
    for (int page = 0; page < pages; ++page)
    {
        juce::Image sheet(juce::Image::RGB, columns * cellWidth, rows * cellHeight, true, juce::SoftwareImageType());
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(0xff202022));
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        for (int slot = 0; slot < perPage; ++slot)
        {
            const int index = page * perPage + slot;
            if (index >= (int)manifest.size())
                break;
            const auto& e = manifest[(size_t)index];
            const juce::Rectangle<int> cell((slot % columns) * cellWidth, (slot / columns) * cellHeight, cellWidth,
                                            cellHeight);
            auto thumb = cell.reduced(8).withHeight(thumbHeight);

            // Checks behind the picture show its transparent parts.
            g.setColour(juce::Colour(0xff2c2c30));
            g.fillRect(thumb);
            g.setColour(juce::Colour(0xff36363a));
            for (int y = thumb.getY(); y < thumb.getBottom(); y += 10)
                for (int x = thumb.getX() + ((y - thumb.getY()) / 10 % 2) * 10; x < thumb.getRight(); x += 20)
                    g.fillRect(juce::Rectangle<int>(x, y, 10, 10).getIntersection(thumb));

            const auto picture = juce::ImageFileFormat::loadFrom(images.getChildFile(e.name + ".png"));
            if (picture.isValid())
            {
                const auto frame = picture.getClippedImage({0, 0, e.width, e.frameHeight});
                g.drawImageWithin(frame, thumb.getX(), thumb.getY(), thumb.getWidth(), thumb.getHeight(),
                                  juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
            }
            else
            {
                g.setColour(juce::Colours::red);
                g.drawRect(thumb, 2);
            }

            auto text = cell.reduced(8).withTrimmedTop(thumbHeight + 4);
            g.setColour(juce::Colour(0xffeeeeee));
            g.setFont(Image_Art::Fonts::make(faces.robotoMono, 12.0f));
            g.drawFittedText(e.name, text.removeFromTop(16), juce::Justification::centredLeft, 1, 0.7f);
            g.setColour(juce::Colour(0xffa0a0a0));
            g.setFont(Image_Art::Fonts::make(faces.robotoMono, 11.0f));
            auto details = juce::String(e.width) + " x " + juce::String(e.height);
            if (e.isStrip())
                details << ", " << e.frames << " frames";
            if (e.member >= 0)
                details << ", " << (e.imageSet == "Main_Image_Set" ? "main" : "browser") << " #" << e.member;
            g.drawFittedText(details, text.removeFromTop(14), juce::Justification::centredLeft, 1, 0.7f);
            g.drawFittedText(e.user, text.removeFromTop(14), juce::Justification::centredLeft, 1, 0.7f);
        }
        const auto bytes = Png_Writer::encode(sheet);
        const auto file = output.getChildFile("contact_sheet_" + juce::String(page + 1).paddedLeft('0', 2) + ".png");
        if (bytes.getSize() == 0 || !writeFile(file, bytes))
            return fail("cannot write " + file.getFullPathName());
        std::printf("%s\n", file.getFullPathName().toRawUTF8());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    const auto arg = [&](int i) { return juce::File::getCurrentWorkingDirectory().getChildFile(argv[i]); };

    if (!((mode == "generate" && (argc == 5 || argc == 6)) || (mode == "sheet" && argc == 6)))
        return fail("usage: generate <manifest> <fonts> <output> [<names file>] | "
                    "sheet <manifest> <images> <fonts> <output>");

    juce::String error;
    const auto manifest = Image_Manifest::load(arg(2), error);
    if (manifest.empty())
        return fail(error);

    if (mode == "generate")
        return generate(manifest, arg(3), arg(4), argc == 6 ? arg(5) : juce::File());
    return contactSheet(manifest, arg(3), arg(4), arg(5));
}
