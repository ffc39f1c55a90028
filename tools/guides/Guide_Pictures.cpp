// Draws the user guides' pictures of the editor from the plug-in's own components, the way a host shows them: the
// whole strip, each section in each of its models, the Analog Flavor pop-up, the preset bar, the browser with a list
// open, the lock, save and delete panels and the options menu. Each picture goes into the output folder as a JPEG;
// pictures.json lists them with their pixel sizes, the places of the controls that the guide numbers (keys are
// parameter IDs or "group:name" for controls without a parameter), in the order the guide numbers them, and the boxes
// of every word the picture shows (legends printed in the art, its drawn icons, and text the components draw) and of
// the meters it shows, which the guide's numbers and their lines must leave readable; with what the layout tests
// check the pictures by (whether the needle and a preset list showed, the pop-up's choice and its meter).
//
//     corvane_guide_pictures <output folder>
//
// Runs under Xvfb (a 1920 x 1080 screen shows the editor at its design size) with HOME pointing at a folder of its
// own, so the factory presets it installs and the preset it saves never reach a real user's files.
#include "browser/BrowserComponent.h"
#include "browser/Browser_Lock.h"
#include "browser/DeleteSection.h"
#include "browser/PatchBrowser.h"
#include "browser/SaveSection.h"
#include "controls/Image_Buttons.h"
#include "controls/Image_Knobs.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Meter_Sections.h"
#include "controls/Stepped_Knobs.h"
#include "editor/Image_Sets.h"
#include "editor/Juce_Row_Fills.h"
#include "editor/Kavo_Plugin_Template_Editor.h"
#include "editor/Menu_Section.h"
#include "panels/AF_Anime.h"
#include "panels/Knob1_Pre.h"
#include "panels/Knob2_Comp.h"
#include "panels/Knob3_EQ.h"
#include "panels/Knob4_Mas.h"
#include "panels/KnobMaster.h"
#include "presets/Content_Installer.h"
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "processor/Parameters.h"
#include "shared_constants/Shared_Constants.h"
#include "support/Test_Helpers.h"

#include "Art_Marks.h"
#include "Image_Art.h"
#include "Image_Manifest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

void installXErrorHandler();

namespace
{
// Pictures are drawn at one and a half times the design size: sharp on paper at the width the guide prints them.
constexpr float Picture_Scale = 1.5f;
// The lock panel is a narrow column of small type: drawn larger, it prints larger and as sharp.
constexpr float Lock_Panel_Scale = 3.0f;
// The options menu prints across the page's width with the smallest type of all: more pixels keep it crisp.
constexpr float Menu_Scale = 2.0f;
// The options' halves print their legends at about five points, a third again as large as the rest of the menu.
constexpr float Options_Scale = 3.0f;
// Where the options area is cut in two: between the Knob Step and the Analog Flavor options, past Analog Noise.
constexpr float Options_Split = 495.0f / 890.0f;
constexpr float Jpeg_Quality = 0.9f;
// Design pixels kept around what a cropped picture shows.
constexpr int Used_Part_Margin = 12;
// The options' left half is as wide as the page allows at the size its legends need: its rim is kept narrow.
constexpr int Options_Margin = 3;
// Design pixels by which the well of the INPUT and OUTPUT meters reaches past their bars.
constexpr int Meter_Well_Margin = 10;
// Design pixels around a picture's area in which the heads that its edges might cut are looked for.
constexpr int Head_Window = 24;

struct Callout
{
    juce::String key;
    const juce::Component* control;
};

// The plug-in build has no modal loops: the message loop is run one message at a time, as the editor tests run it.
using corvane_test::runMessagesUntil;

void pump(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    runMessagesUntil([end] { return std::chrono::steady_clock::now() >= end; }, span + std::chrono::seconds(1));
}

void setParameter(Kavo_Plugin_Template& processor, const char* id, float plainValue)
{
    auto* p = processor.valueTreeState.getParameter(id);
    if (p == nullptr)
        throw std::runtime_error(std::string("no parameter ") + id);
    p->setValueNotifyingHost(p->convertTo0to1(plainValue));
}

// A graphics context that draws through a real one and notes where text lands. Text the components draw reaches it
// as glyphs; the legends printed in the art arrive inside pictures, so for every picture it draws it asks the art for
// the glyphs of that picture's frame (drawn again, through a context of this same kind) and carries their boxes
// through the transform the picture is drawn with. The art's icons (arrows, the globe) count as words: the art marks
// them, and everything drawn inside one mark is noted as one box. Boxes are in the target's pixels, clipped to what
// shows; a word that something opaque is painted over later (the options menu over the strip) is dropped.
class Text_Recorder : public juce::LowLevelGraphicsContext, public Art_Marks::Listener
{
  public:
    // What a picture's frame prints, in the picture's pixels; null when the picture is not one of the art's.
    struct Print
    {
        std::vector<juce::Rectangle<float>> glyphs;
        // The round heads the art turns in (screws): a picture cut through one looks cut short, like a cut control.
        std::vector<juce::Rectangle<float>> heads;
    };
    using Art_Lookup = std::function<const Print*(const juce::Image&, juce::Point<int>&)>;

    Text_Recorder(juce::LowLevelGraphicsContext& target, Art_Lookup lookup) : inner(target), art(std::move(lookup)) {}

    // The words that show at the end, as painted.
    std::vector<juce::Rectangle<float>> shownBoxes() const
    {
        std::vector<juce::Rectangle<float>> shown;
        for (const auto& b : boxes)
            if (!b.hidden)
                shown.push_back(b.area);
        return shown;
    }

    // The round heads that show at the end.
    std::vector<juce::Rectangle<float>> shownHeads() const
    {
        std::vector<juce::Rectangle<float>> shown;
        for (const auto& h : heads)
            if (!h.hidden)
                shown.push_back(h.area);
        return shown;
    }

    bool isVectorDevice() const override { return inner.isVectorDevice(); }
    void setOrigin(juce::Point<int> p) override
    {
        states.back().transform = juce::AffineTransform::translation(p).followedBy(states.back().transform);
        inner.setOrigin(p);
    }
    void addTransform(const juce::AffineTransform& t) override
    {
        states.back().transform = t.followedBy(states.back().transform);
        inner.addTransform(t);
    }
    float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle(const juce::Rectangle<int>& r) override { return inner.clipToRectangle(r); }
    bool clipToRectangleList(const juce::RectangleList<int>& r) override { return inner.clipToRectangleList(r); }
    void excludeClipRectangle(const juce::Rectangle<int>& r) override { inner.excludeClipRectangle(r); }
    void clipToPath(const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath(p, t); }
    void clipToImageAlpha(const juce::Image& i, const juce::AffineTransform& t) override
    {
        inner.clipToImageAlpha(i, t);
    }
    bool clipRegionIntersects(const juce::Rectangle<int>& r) override { return inner.clipRegionIntersects(r); }
    juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
    bool isClipEmpty() const override { return inner.isClipEmpty(); }
    void saveState() override
    {
        states.push_back(states.back());
        inner.saveState();
    }
    void restoreState() override
    {
        if (states.size() > 1)
            states.pop_back();
        inner.restoreState();
    }
    void beginTransparencyLayer(float opacity) override
    {
        layers.push_back(opacity);
        inner.beginTransparencyLayer(opacity);
    }
    void endTransparencyLayer() override
    {
        if (!layers.empty())
            layers.pop_back();
        inner.endTransparencyLayer();
    }
    void setFill(const juce::FillType& f) override
    {
        states.back().fill = f;
        inner.setFill(f);
    }
    void setOpacity(float o) override
    {
        states.back().fill.setOpacity(o);
        inner.setOpacity(o);
    }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality(q); }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        inner.fillRect(r, replace);
        coverWith(r.toFloat());
        noteIcon(r.toFloat(), {});
    }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        inner.fillRect(r);
        coverWith(r);
        noteIcon(r, {});
    }
    void fillRectList(const juce::RectangleList<float>& r) override
    {
        inner.fillRectList(r);
        for (const auto& each : r)
        {
            coverWith(each);
            noteIcon(each, {});
        }
    }
    void fillPath(const juce::Path& p, const juce::AffineTransform& t) override
    {
        inner.fillPath(p, t);
        noteIcon(p.getBounds(), t);
        noteHead(p, t);
    }
    void drawLine(const juce::Line<float>& l) override
    {
        inner.drawLine(l);
        noteIcon(juce::Rectangle<float>(l.getStart(), l.getEnd()).expanded(0.5f), {});
    }

    void beginIcon() override { ++iconDepth; }
    void endIcon() override
    {
        if (iconDepth > 0 && --iconDepth == 0 && !icon.isEmpty())
        {
            boxes.push_back({icon});
            icon = {};
        }
    }
    void setFont(const juce::Font& f) override { inner.setFont(f); }
    const juce::Font& getFont() override { return inner.getFont(); }

    void drawImage(const juce::Image& image, const juce::AffineTransform& t) override
    {
        inner.drawImage(image, t);
        coverWith(image, t);
        juce::Point<int> offset;
        if (!art)
            return;
        if (const auto* print = art(image, offset))
        {
            const auto shown = image.getBounds().toFloat();
            for (const auto& g : print->glyphs)
            {
                const auto local = (g - offset.toFloat()).getIntersection(shown);
                if (!local.isEmpty())
                    note(local, t);
            }
            for (const auto& h : print->heads)
            {
                const auto local = (h - offset.toFloat()).getIntersection(shown);
                if (local.isEmpty())
                    continue;
                const auto area = onTarget(local, t);
                if (!area.isEmpty())
                    heads.push_back({area});
            }
        }
    }

    void drawGlyph(int glyphNumber, const juce::AffineTransform& t) override
    {
        inner.drawGlyph(glyphNumber, t);
        const auto& font = inner.getFont();
        juce::Path outline;
        if (auto face = font.getTypefacePtr())
            face->getOutlineForGlyph(glyphNumber, outline);
        if (outline.isEmpty())
            return;
        const float h = font.getHeight();
        note(outline.getBoundsTransformed(juce::AffineTransform::scale(h * font.getHorizontalScale(), h)), t);
    }

  private:
    struct Box
    {
        juce::Rectangle<float> area;
        bool hidden = false;
    };

    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill;
    };

    juce::Rectangle<float> onTarget(juce::Rectangle<float> box, const juce::AffineTransform& t) const
    {
        const auto& now = states.back().transform;
        const auto clip = inner.getClipBounds().toFloat().transformedBy(now);
        return box.transformedBy(t.followedBy(now)).getIntersection(clip);
    }

    void note(juce::Rectangle<float> box, const juce::AffineTransform& t)
    {
        if (iconDepth > 0)
        {
            noteIcon(box, t);
            return;
        }
        const auto area = onTarget(box, t);
        if (!area.isEmpty())
            boxes.push_back({area});
    }

    // A screw's head is a small disc the art fills with a round gradient; a knob's face is larger.
    static constexpr float largestHead = 16.0f;

    void noteHead(const juce::Path& p, const juce::AffineTransform& t)
    {
        const auto& fill = states.back().fill;
        if (!fill.isGradient() || !fill.gradient->isRadial)
            return;
        const auto bounds = p.getBounds();
        if (bounds.getWidth() > largestHead || bounds.getHeight() > largestHead ||
            std::abs(bounds.getWidth() - bounds.getHeight()) > 0.5f)
            return;
        const auto area = onTarget(bounds, t);
        if (!area.isEmpty())
            heads.push_back({area});
    }

    // Adds what is drawn now to the icon being drawn, if any.
    void noteIcon(juce::Rectangle<float> box, const juce::AffineTransform& t)
    {
        if (iconDepth == 0)
            return;
        const auto area = onTarget(box, t);
        if (!area.isEmpty())
            icon = icon.isEmpty() ? area : icon.getUnion(area);
    }

    // Whether what is painted now hides what lies under it; a word that shows through at a tenth of its strength
    // or less (the smoked glass of the about panel) cannot be read.
    static constexpr float hidingOpacity = 0.9f;

    bool paintsOpaque() const
    {
        float opacity = states.back().fill.getOpacity();
        for (const float layer : layers)
            opacity *= layer;
        const auto& fill = states.back().fill;
        if (fill.isGradient())
            return fill.gradient->isOpaque() && opacity >= hidingOpacity;
        return fill.isColour() && opacity >= hidingOpacity;
    }

    // Five points of a word: its middle and corners a little inside.
    static std::array<juce::Point<float>, 5> samples(juce::Rectangle<float> r)
    {
        const auto in = r.reduced(r.getWidth() * 0.1f, r.getHeight() * 0.1f);
        return {in.getCentre(), in.getTopLeft(), in.getTopRight(), in.getBottomLeft(), in.getBottomRight()};
    }

    // Hides the words that an opaque rectangle (in the context's coordinates) covers.
    void coverWith(juce::Rectangle<float> r)
    {
        if (!paintsOpaque())
            return;
        const auto& now = states.back().transform;
        if (!now.isOnlyTranslation() && now.mat01 != 0.0f)
            return;
        const auto clip = inner.getClipBounds().toFloat().transformedBy(now);
        const auto covered = r.transformedBy(now).getIntersection(clip);
        for (auto* list : {&boxes, &heads})
            for (auto& b : *list)
                if (!b.hidden && covered.contains(b.area))
                    b.hidden = true;
    }

    // Hides the words under the opaque pixels of a picture drawn with `t`.
    void coverWith(const juce::Image& image, const juce::AffineTransform& t)
    {
        if (!paintsOpaque() || (boxes.empty() && heads.empty()))
            return;
        const auto toTarget = t.followedBy(states.back().transform);
        const auto toImage = toTarget.inverted();
        const auto clip = inner.getClipBounds().toFloat().transformedBy(states.back().transform);
        const auto drawn = image.getBounds().toFloat().transformedBy(toTarget).getIntersection(clip);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (auto* list : {&boxes, &heads})
            hideUnder(*list, drawn, toImage, image, pixels);
    }

    void hideUnder(std::vector<Box>& list, juce::Rectangle<float> drawn, const juce::AffineTransform& toImage,
                   const juce::Image& image, const juce::Image::BitmapData& pixels)
    {
        for (auto& b : list)
        {
            if (b.hidden || !drawn.contains(b.area))
                continue;
            bool opaque = true;
            for (auto p : samples(b.area))
            {
                p.applyTransform(toImage);
                const int x = (int)std::floor(p.x), y = (int)std::floor(p.y);
                if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight() ||
                    pixels.getPixelColour(x, y).getFloatAlpha() < hidingOpacity)
                {
                    opaque = false;
                    break;
                }
            }
            b.hidden = opaque;
        }
    }

    juce::LowLevelGraphicsContext& inner;
    Art_Lookup art;
    std::vector<State> states{State{}};
    std::vector<float> layers;
    std::vector<Box> boxes;
    std::vector<Box> heads;
    int iconDepth = 0;
    juce::Rectangle<float> icon;
};

// Glyphs that touch or nearly touch on one line, joined into the box of their word or label.
std::vector<juce::Rectangle<float>> joinGlyphs(const std::vector<juce::Rectangle<float>>& glyphs)
{
    std::vector<size_t> group(glyphs.size());
    std::iota(group.begin(), group.end(), size_t{0});
    const std::function<size_t(size_t)> root = [&](size_t i) { return group[i] == i ? i : group[i] = root(group[i]); };
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j)
        {
            const auto& a = glyphs[i];
            const auto& b = glyphs[j];
            const float height = juce::jmax(a.getHeight(), b.getHeight());
            const float overlapY = juce::jmin(a.getBottom(), b.getBottom()) - juce::jmax(a.getY(), b.getY());
            const float gapX = juce::jmax(a.getX(), b.getX()) - juce::jmin(a.getRight(), b.getRight());
            if (overlapY > 0.3f * height && gapX < 0.45f * height)
                group[root(j)] = root(i);
        }
    std::map<size_t, juce::Rectangle<float>> joined;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        auto [at, fresh] = joined.try_emplace(root(i), glyphs[i]);
        if (!fresh)
            at->second = at->second.getUnion(glyphs[i]);
    }
    std::vector<juce::Rectangle<float>> words;
    for (const auto& [_, box] : joined)
        words.push_back(box);
    return words;
}

// The glyph boxes the art draws into each of the editor's pictures, frame by frame, drawn again on demand.
class Art_Text
{
  public:
    Art_Text()
    {
        if (!fonts.load(juce::File(CORVANE_GUIDE_FONT_DIR)))
            throw std::runtime_error("the art's fonts could not be loaded");
        juce::String error;
        for (const auto& e : Image_Manifest::load(juce::File(CORVANE_GUIDE_IMAGE_MANIFEST), error))
            entries[e.name] = e;
        if (entries.empty())
            throw std::runtime_error(("the image manifest could not be read: " + error).toStdString());
    }

    // Every picture the editor holds now, by where its pixels lie.
    void index()
    {
        held.clear();
        for (int i = 0; i < CorvaneImages::count; ++i)
        {
            const auto id = static_cast<CorvaneImages::Id>(i);
            const auto image = juce::ImageCache::getFromHashCode(imageCacheKey(CorvaneImages::get(id)));
            if (!image.isValid())
                continue;
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
            held.push_back({pixels.data, pixels.data + (size_t)pixels.lineStride * (size_t)pixels.height,
                            pixels.lineStride, pixels.pixelStride, CorvaneImages::names[i], image});
        }
    }

    // A picture the editor put together itself (a needle strip's frame, rebuilt from its compact form): frame
    // `frame` of the art's picture `id`.
    void hold(const juce::Image& image, CorvaneImages::Id id, int frame)
    {
        if (!image.isValid())
            return;
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        held.insert(held.begin(),
                    Held{pixels.data, pixels.data + (size_t)pixels.lineStride * (size_t)pixels.height,
                         pixels.lineStride, pixels.pixelStride, CorvaneImages::names[(int)id], image, frame});
    }

    const Text_Recorder::Print* glyphsOf(const juce::Image& image, juce::Point<int>& offset)
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        for (const auto& h : held)
        {
            if (pixels.data < h.begin || pixels.data >= h.end)
                continue;
            const auto at = (size_t)(pixels.data - h.begin);
            const int row = (int)(at / (size_t)h.lineStride);
            const int column = (int)(at % (size_t)h.lineStride) / h.pixelStride;
            const auto found = entries.find(h.name);
            if (found == entries.end())
                return nullptr;
            const auto& entry = found->second;
            const int frame = h.frame >= 0 ? juce::jlimit(0, entry.frames - 1, h.frame)
                                           : juce::jlimit(0, entry.frames - 1, row / juce::jmax(1, entry.pitch));
            offset = {column, h.frame >= 0 ? row : row - frame * entry.pitch};
            auto& cached = drawn[{h.name, frame}];
            if (!cached.has_value())
                cached = draw(entry, frame);
            return &*cached;
        }
        return nullptr;
    }

  private:
    Text_Recorder::Print draw(const Image_Manifest::Entry& entry, int frame) const
    {
        juce::Image scratch(juce::Image::ARGB, entry.width, entry.frameHeight, true, juce::SoftwareImageType());
        juce::LowLevelGraphicsSoftwareRenderer canvas(scratch);
        Text_Recorder recorder(canvas, nullptr);
        {
            juce::Graphics g(recorder);
            Image_Art::routineFor(entry)(g, entry, frame, fonts);
        }
        return {recorder.shownBoxes(), recorder.shownHeads()};
    }

    struct Held
    {
        const juce::uint8* begin;
        const juce::uint8* end;
        int lineStride, pixelStride;
        juce::String name;
        juce::Image image;
        int frame = -1; // the frame a picture of one frame shows; -1 for a whole strip
    };

    Image_Art::Fonts fonts;
    std::map<juce::String, Image_Manifest::Entry> entries;
    std::vector<Held> held;
    std::map<std::pair<juce::String, int>, std::optional<Text_Recorder::Print>> drawn;
};

class Renderer
{
  public:
    explicit Renderer(const juce::File& out) : folder(out)
    {
        // The editor's defaults, animations off so that every panel stands still the moment it opens, and no update
        // check: nothing here may reach the network.
        corvane::sliderWeight = 1.0;
        corvane::meterScale = 0.0f;
        corvane::materialClick = false;
        corvane::animeOnOff = true;
        corvane::step1OnOff = false;
        corvane::step2OnOff = false;
        corvane::updateCheckOnOff = false;
        corvane::updateCheckPending = true;
        corvane::updateResultPending = true;
        corvane::updateAvailable = false;
        if (!corvane::installFactoryPresets())
            throw std::runtime_error("the factory presets could not be installed");

        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<Kavo_Plugin_Template>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        editor = std::make_unique<Kavo_Plugin_Template_Editor>(*processor);
        corvane::updateCheckOnOff = false;
        editor->addToDesktop(0);
        editor->setVisible(true);
        if (!runMessagesUntil([this] { return editor->scaleState().timerFired; }, std::chrono::seconds(10)))
            throw std::runtime_error("the editor's start-up timer never fired");
        browser = dynamic_cast<BrowserComponent*>(&editor->mainContent());
        if (browser == nullptr)
            throw std::runtime_error("the editor's main content is not the browser");
        strip = browser->knobMaster.get();
        settle();
    }

    ~Renderer()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    void renderAll()
    {
        auto& km = *strip;
        const auto whole = editor->getLocalBounds();
        waitForNeedle();

        write("strip", whole,
              {{"section:preamp", km.preampPanel.get()},
               {"section:comp", km.compPanel.get()},
               {"section:eq", km.eqPanel.get()},
               {"section:master", km.masterSectionPanel.get()},
               {"bar:name", browser->browseButton.get()},
               {"bar:options", km.optionsButtons[0].get()}});

        write("preset_bar", barArea(),
              {{"bar:previous", km.previousButton.get()},
               {"bar:next", km.nextButton.get()},
               {"bar:name", browser->browseButton.get()},
               {"bar:undo", km.undoButton.get()},
               {"bar:redo", km.redoButton.get()},
               {"bar:a", km.slotAButton.get()},
               {"bar:b", km.slotBButton.get()},
               {"bar:copy", km.copyButton.get()},
               {"bar:save", km.savePanelButton.get()},
               {"bar:options", km.optionsButtons[0].get()}});

        for (const auto& [model, name] : {std::pair{0, "preamp_84"}, {1, "preamp_31"}, {2, "preamp_mod"}})
        {
            setParameter(*processor, ParamId::Preamp_Select, (float)model);
            settle();
            auto& p = *km.preampPanel;
            const std::vector<Callout> callouts{{ParamId::Preamp_Select, p.preampSelectButton.get()},
                                                {ParamId::Line_Mic, p.lineMicButton.get()},
                                                {ParamId::Trim, p.trimKnob.get()},
                                                {ParamId::Preamp, p.preampKnob.get()},
                                                {ParamId::Preamp_Enable, p.preampEnableButton.get()}};
            write(name, areaOf(p), model == 0 ? callouts : std::vector<Callout>{});
        }
        setParameter(*processor, ParamId::Preamp_Select, 0.0f);

        for (const auto& [model, name] : {std::pair{0, "comp_25"}, {1, "comp_32"}})
        {
            setParameter(*processor, ParamId::Comp_Select, (float)model);
            settle();
            waitForNeedle();
            auto& c = *km.compPanel;
            write(name, areaOf(c),
                  {{ParamId::Comp_Select, c.compSelectButton.get()},
                   {ParamId::Threshold, c.thresholdKnob.get()},
                   {ParamId::Ratio, c.ratioKnob.get()},
                   {ParamId::Recovery, c.recoveryKnob.get()},
                   {ParamId::Gain_Makeup, c.makeupKnob.get()},
                   {ParamId::Comp_Mix, c.mixKnob.get()},
                   {ParamId::Nuance_Slam, c.slamButton.get()},
                   {ParamId::Comp_Enable, c.compEnableButton.get()},
                   {"meter:reduction", c.meterFrame.get()}});
        }
        setParameter(*processor, ParamId::Comp_Select, 0.0f);

        for (const auto& [model, name] : {std::pair{0, "eq_84"}, {1, "eq_31"}, {2, "eq_mod"}})
        {
            setParameter(*processor, ParamId::Eq_Select, (float)model);
            settle();
            auto& e = *km.eqPanel;
            write(name, areaOf(e),
                  {{ParamId::Eq_Select, e.eqSelectButton.get()},
                   {ParamId::Hi_Freq, e.hiFreqKnob.get()},
                   {ParamId::Hi_Gain, e.hiGainKnob.get()},
                   {ParamId::Mid_Freq, e.midFreqKnob.get()},
                   {ParamId::Mid_Gain, e.midGainKnob.get()},
                   {ParamId::Mid_HiQ, e.midHiQButton.get()},
                   {ParamId::Low_Freq, e.lowFreqKnob.get()},
                   {ParamId::Low_Gain, e.lowGainKnob.get()},
                   {ParamId::High_Pass, e.highPassKnob.get()},
                   {ParamId::Low_Pass, e.lowPassKnob.get()},
                   {ParamId::Eq_Enable, e.eqEnableButton.get()}});
        }
        setParameter(*processor, ParamId::Eq_Select, 0.0f);
        settle();

        {
            auto& m = *km.masterSectionPanel;
            write("master", areaOf(m),
                  {{ParamId::Routing, m.routingButton.get()},
                   {ParamId::OverSampling, m.overSamplingButton.get()},
                   {ParamId::Analog_Flavor, km.flavorButton.get()},
                   {ParamId::Condition, m.conditionKnob.get()},
                   {ParamId::MasterGain, m.masterGainKnob.get()},
                   {ParamId::Power, m.powerButton.get()}});
        }

        stripShown = false;
        renderBrowserAndPanels();
        renderOptionsMenu();
        // Last: it plays a tone through the processor, whose meters the pictures before must not show.
        renderFlavorPopup();
    }

    juce::var manifest() const
    {
        auto* root = new juce::DynamicObject();
        root->setProperty("scale", Picture_Scale);
        root->setProperty("pictures", pictures);
        return juce::var(root);
    }

  private:
    // The boxes of the words `area` shows, in the picture's pixels: the editor painted once more, as the snapshot
    // paints it, through a recorder. Components that keep a picture of themselves paint afresh for it, so that what
    // they draw passes through the recorder too.
    std::vector<juce::Rectangle<float>> wordsIn(juce::Rectangle<int> area, float scale)
    {
        artText.index();
        // The gain-reduction face is printed on every frame of its needle strip, which the meter puts together
        // itself rather than taking from the picture cache.
        auto& needle = *meters().grNeedle;
        if (needle.filmstrip != nullptr)
            artText.hold(needle.currentFrame(),
                         needle.filmstrip == meters().grStrip2 ? CorvaneImages::Id::meter_gr_needle_2
                                                               : CorvaneImages::Id::meter_gr_needle_1,
                         (int)needle.frameIndex);
        std::vector<juce::Component*> buffered;
        const std::function<void(juce::Component&)> unbuffer = [&](juce::Component& c)
        {
            if (c.getCachedComponentImage() != nullptr)
            {
                buffered.push_back(&c);
                c.setBufferedToImage(false);
            }
            for (auto* child : c.getChildren())
                unbuffer(*child);
        };
        unbuffer(*editor);
        juce::Image scratch(juce::Image::ARGB, juce::roundToInt(scale * (float)area.getWidth()),
                            juce::roundToInt(scale * (float)area.getHeight()), true, juce::SoftwareImageType());
        juce::LowLevelGraphicsSoftwareRenderer canvas(scratch);
        Text_Recorder recorder(canvas, [this](const juce::Image& image, juce::Point<int>& offset)
                               { return artText.glyphsOf(image, offset); });
        {
            juce::Graphics g(recorder);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.setOrigin(-area.getPosition());
            editor->paintEntireComponent(g, true);
        }
        for (auto* c : buffered)
            c->setBufferedToImage(true);
        lastHeads = recorder.shownHeads();
        return joinGlyphs(recorder.shownBoxes());
    }

    void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
        {
            editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
            browser->serviceNow();
            pump(std::chrono::milliseconds(40));
        }
    }

    // Each compressor model's face has a needle strip of its own, decoded on a worker: until it arrives the meter
    // shows its face without the needle.
    void waitForNeedle()
    {
        if (!runMessagesUntil([this] { return !meters().needlePending() && meters().grNeedle->filmstrip; },
                              std::chrono::seconds(30)))
            throw std::runtime_error("the gain-reduction needle never arrived");
        settle();
    }

    bool presetListOpen() const
    {
        for (auto* list : {browser->factoryListA.get(), browser->factoryListB.get(), browser->userListA.get(),
                           browser->userListB.get()})
            if (list != nullptr && list->isVisible())
                return true;
        return false;
    }

    Meter_Master& meters() const
    {
        auto* layer = dynamic_cast<Meter_Master*>(&editor->meterLayer());
        if (layer == nullptr)
            throw std::runtime_error("the editor's meter layer is not the meters");
        return *layer;
    }

    struct Shown_Meter
    {
        juce::String key;
        juce::Rectangle<int> area; // editor coordinates
    };

    // The meters in `area` (editor coordinates), by key: a mark must leave them in sight. Only the pictures of the
    // strip itself show them; the panels and menus cover them. The INPUT and OUTPUT meters are four bars each, set in
    // a well printed on the background a little wider than the bars.
    std::vector<Shown_Meter> metersIn(juce::Rectangle<int> area) const
    {
        auto& m = meters();
        std::vector<Shown_Meter> found;
        for (const auto& [key, c] :
             {std::pair<const char*, const juce::Component*>{"meter:reduction", m.grBackground.get()},
              {"meter:drive", m.driveLamp.get()}})
            if (c != nullptr && c->isShowing())
                found.push_back({key, areaOf(*c)});
        for (const auto& [key, first] : {std::pair<const char*, size_t>{"meter:input", 0}, {"meter:output", 4}})
        {
            juce::Rectangle<int> bars;
            for (size_t i = first; i < first + 4; ++i)
                if (m.bars[i] != nullptr && m.bars[i]->isShowing())
                    bars = bars.isEmpty() ? areaOf(*m.bars[i]) : bars.getUnion(areaOf(*m.bars[i]));
            if (!bars.isEmpty())
                found.push_back({key, bars.expanded(Meter_Well_Margin)});
        }
        std::vector<Shown_Meter> shown;
        for (const auto& meter : found)
            if (meter.area.intersects(area))
                shown.push_back(meter);
        return shown;
    }

    // The boxes of the buttons, knobs, boxes and fields that show in `area` (editor coordinates), each with whether
    // it is a knob.
    std::vector<std::pair<juce::Rectangle<int>, bool>> controlsIn(juce::Rectangle<int> area,
                                                                  const juce::Component* root = nullptr) const
    {
        std::vector<std::pair<juce::Rectangle<int>, bool>> found;
        const std::function<void(const juce::Component&)> walk = [&](const juce::Component& c)
        {
            if (!c.isShowing())
                return;
            const bool control = dynamic_cast<const juce::Button*>(&c) != nullptr ||
                                 dynamic_cast<const juce::Slider*>(&c) != nullptr ||
                                 dynamic_cast<const juce::ComboBox*>(&c) != nullptr ||
                                 dynamic_cast<const juce::TextEditor*>(&c) != nullptr;
            if (control)
            {
                const auto box = areaOf(c);
                if (box.intersects(area))
                    found.emplace_back(box, dynamic_cast<const juce::Slider*>(&c) != nullptr);
                return;
            }
            for (const auto* child : c.getChildren())
                walk(*child);
        };
        walk(root != nullptr ? *root : *editor);
        return found;
    }

    juce::Rectangle<int> areaOf(const juce::Component& c) const
    {
        return editor->getLocalArea(c.getParentComponent(), c.getBounds());
    }

    // `area` (editor coordinates) grown until no edge of it cuts through a control or a screw head that shows
    // there: the picture shows each whole or not at all. Controls inside `hidden` lie under a panel and do not show.
    juce::Rectangle<int> keepingWholeParts(juce::Rectangle<int> area, const juce::Component& root,
                                           juce::Rectangle<int> hidden = {})
    {
        const auto cut = [&area](juce::Rectangle<int> box)
        { return box.intersects(area) && !area.contains(box) && !box.contains(area); };
        for (int pass = 0; pass < 4; ++pass)
        {
            auto grown = area;
            for (const auto& [box, knob] : controlsIn(area, &root))
                if (!hidden.contains(box) && cut(box))
                    grown = grown.getUnion(box.expanded(2));
            // Seen through a wider window, a head that the edge cuts shows whole.
            const auto window = area.expanded(Head_Window).getIntersection(editor->getLocalBounds());
            wordsIn(window, 1.0f);
            for (const auto& head : lastHeads)
            {
                const auto box = (head + window.getPosition().toFloat()).getSmallestIntegerContainer();
                if (cut(box))
                    grown = grown.getUnion(box.expanded(2));
            }
            grown = grown.getIntersection(editor->getLocalBounds());
            if (grown == area)
                break;
            area = grown;
        }
        return area;
    }

    juce::Rectangle<int> barArea() const
    {
        auto& km = *strip;
        juce::Rectangle<int> area = areaOf(*browser->browseButton);
        for (const juce::Component* c :
             {(juce::Component*)km.previousButton.get(), (juce::Component*)km.nextButton.get(),
              (juce::Component*)km.undoRedoPlate.get(), (juce::Component*)km.abPlate.get(),
              (juce::Component*)km.copySaveImage.get(), (juce::Component*)km.optionsPlate.get(),
              (juce::Component*)km.presetPlate.get()})
            if (c != nullptr && c->isVisible() && !c->getBounds().isEmpty())
                area = area.getUnion(areaOf(*c));
        // The bar's plate and a little of the backdrop above it; the guide sets the numbers outside the picture, and
        // below the plate the sections' titles begin.
        return area.withTop(area.getY() - 6).expanded(12, 0).getIntersection(editor->getLocalBounds());
    }

    // The lock panel's plate: the column that the list's background draws beside the list while the panel is open
    // (its pixels from 712 across and 24 down, to 20 from the right and 24 from the bottom), with the toggles on it.
    juce::Rectangle<int> lockPlateArea() const
    {
        const auto& background = *browser->factoryListA->backgroundImage;
        const auto image = background.getImage();
        if (image.isNull())
            throw std::runtime_error("the list has no background picture");
        const auto area = areaOf(background).toFloat();
        const float fx = area.getWidth() / (float)image.getWidth(), fy = area.getHeight() / (float)image.getHeight();
        auto plate =
            juce::Rectangle<float>(area.getX() + 712.0f * fx, area.getY() + 24.0f * fy,
                                   ((float)image.getWidth() - 732.0f) * fx, ((float)image.getHeight() - 48.0f) * fy)
                .getSmallestIntegerContainer();
        for (int row = 0; row < Browser_Lock::lockRowCount; ++row)
            plate = plate.getUnion(areaOf(browser->lockPanel->lockButton(row)));
        // The column runs on, empty, far below its last button: the picture ends a little under it.
        const auto restore = areaOf(*browser->restoreFactoryButton);
        if (restore.getBottom() > plate.getY())
            plate = plate.withBottom(juce::jmin(plate.getBottom(), restore.getBottom() + 16)).getUnion(restore);
        // Its own rim, and none of the list beside it.
        return plate.expanded(2);
    }

    // The part of a picture's component (editor coordinates) that its picture covers: the plate without the
    // transparent margin its shadow is drawn in, where the strip behind would show.
    juce::Rectangle<int> opaqueAreaOf(const juce::ImageComponent& c) const
    {
        const auto image = c.getImage();
        const auto area = areaOf(c);
        if (!image.isValid())
            return area;
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels.getPixelColour(x, y).getAlpha() == 255)
                {
                    left = juce::jmin(left, x);
                    right = juce::jmax(right, x);
                    top = juce::jmin(top, y);
                    bottom = juce::jmax(bottom, y);
                }
        if (right < left)
            return area;
        const float fx = (float)area.getWidth() / (float)image.getWidth();
        const float fy = (float)area.getHeight() / (float)image.getHeight();
        // A little inside the plate's own edge, which is rounded.
        return juce::Rectangle<float>((float)area.getX() + (float)left * fx, (float)area.getY() + (float)top * fy,
                                      (float)(right + 1 - left) * fx, (float)(bottom + 1 - top) * fy)
            .reduced(2.0f)
            .getSmallestIntegerContainer();
    }

    // A dialog's plate with some of the dimmed editor around it.
    juce::Rectangle<int> dialogArea(const juce::Component& plate) const
    {
        return areaOf(plate).expanded(40, 28).getIntersection(editor->getLocalBounds());
    }

    void click(juce::Component& target)
    {
        const auto p = editor->getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        auto* peer = editor->getPeer();
        if (peer == nullptr)
            throw std::runtime_error("the editor is not on the desktop");
        juce::Desktop::setMousePosition(editor->localPointToGlobal(p).roundToInt());
        for (const auto mods :
             {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys()})
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   eventTime += 1000);
        settle();
    }

    // Moves the pointer off every control, so no picture shows a hover highlight.
    void parkPointer()
    {
        const juce::Point<float> corner(2.0f, (float)editor->getHeight() - 2.0f);
        juce::Desktop::setMousePosition(editor->localPointToGlobal(corner).roundToInt());
        if (auto* peer = editor->getPeer())
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, corner, {},
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   eventTime += 1000);
        settle();
    }

    // Plays a steady 1 kHz tone at `levelDb` through the processor for `span`, a block whenever the music would
    // have moved on, while the message loop runs: its meters read the level as they do while a host plays.
    void play(float levelDb, std::chrono::milliseconds span)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 480;
        processor->setPlayConfigDetails(2, 2, rate, block);
        processor->prepareToPlay(rate, block);
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        const float amplitude = juce::Decibels::decibelsToGain(levelDb);
        const auto start = std::chrono::steady_clock::now();
        juce::int64 played = 0;
        runMessagesUntil(
            [&]
            {
                const auto elapsed = std::chrono::steady_clock::now() - start;
                const auto due = (juce::int64)(std::chrono::duration<double>(elapsed).count() * rate);
                while (played < due)
                {
                    for (int i = 0; i < block; ++i)
                    {
                        const auto v = amplitude * (float)std::sin(juce::MathConstants<double>::twoPi * 1000.0 *
                                                                   (double)(played + i) / rate);
                        buffer.setSample(0, i, v);
                        buffer.setSample(1, i, v);
                    }
                    processor->processBlock(buffer, midi);
                    played += block;
                }
                return elapsed >= span;
            },
            span + std::chrono::seconds(1));
    }

    void renderFlavorPopup()
    {
        auto& km = *strip;
        auto& flavor = *km.flavorSelector;
        // The pop-up shows the flavor in use, None as the strip starts; the strip follows the parameter at its next
        // paint, which must come before the pop-up opens.
        setParameter(*processor, ParamId::Analog_Flavor, 0.0f);
        settle();
        // The pop-up's plates fly to their places only with animations on; it opens from its button, as a user
        // opens it.
        corvane::animeOnOff = false;
        click(*km.flavorButton->button);
        runMessagesUntil([&flavor] { return !flavor.animator.isAnimating(); }, std::chrono::seconds(3));
        settle();
        if (!flavor.isShowing())
            throw std::runtime_error("the Analog Flavor pop-up did not open");
        // Its level meter reads the output while you choose: music plays, as it would then.
        play(-10.0f, std::chrono::milliseconds(1500));
        if (std::none_of(flavor.flavorMeter->glows.begin(), flavor.flavorMeter->glows.end(),
                         [](const auto& glow) { return glow->isShowing(); }))
            throw std::runtime_error("the Analog Flavor pop-up shows no level meter");
        // The pop-up alone: a margin around it showed bits of the strip beside the panel. Its highlight is left
        // out, as it sits behind the plates where the picture showed it as a stray glow between them.
        auto area = opaqueAreaOf(*flavor.backdrop);
        for (const auto& choice : flavor.choiceImages)
            area = area.getUnion(areaOf(*choice));
        const bool highlighted = flavor.selectionHighlight->isVisible();
        flavor.selectionHighlight->setVisible(false);
        juce::Rectangle<int> meter;
        float level = 0.0f;
        for (const auto& glow : flavor.flavorMeter->glows)
        {
            meter = meter.isEmpty() ? areaOf(*glow) : meter.getUnion(areaOf(*glow));
            level = juce::jmax(level, (float)glow->position);
        }
        const auto plate = opaqueAreaOf(*flavor.backdrop);
        area = keepingWholeParts(area.getUnion(meter).getIntersection(editor->getLocalBounds()), *editor, plate);
        const auto box = (meter.getIntersection(area).toFloat() - area.getPosition().toFloat()) * Picture_Scale;
        auto* reading = new juce::DynamicObject();
        reading->setProperty("key", "meter:flavor");
        reading->setProperty("box", juce::Array<juce::var>{box.getX(), box.getY(), box.getRight(), box.getBottom()});
        // Lit: the glows stand above their floor.
        reading->setProperty("lit", level > 0.01f);
        extraFacts = {{"chosen", flavor.comboBox->getText()}, {"meters", juce::Array<juce::var>{juce::var(reading)}}};
        controlRoots = {editor.get()};
        coveredArea = plate;
        write("flavor_popup", area, {});
        flavor.selectionHighlight->setVisible(highlighted);
        click(*km.flavorButton->button);
        runMessagesUntil([&flavor] { return !flavor.animator.isAnimating() && !flavor.isVisible(); },
                         std::chrono::seconds(3));
        corvane::animeOnOff = true;
        processor->releaseResources();
        settle();
    }

    void renderBrowserAndPanels()
    {
        auto& b = *browser;
        auto& km = *strip;
        // The pointer stays where it clicked: the lists close when it wanders off them.
        click(*b.browseButton);
        runMessagesUntil([&b] { return !b.listAnimator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        // The pane alone, with the toggle of the lock panel beside it: the whole editor would print the list's names
        // too small to read.
        auto pane = areaOf(*b.factoryListA->backgroundImage);
        for (const juce::Component* c :
             {(juce::Component*)b.factoryTabButton.get(), (juce::Component*)b.lockToggle.get(),
              (juce::Component*)b.paneSaveButton.get(), (juce::Component*)b.exportButton.get()})
            pane = pane.getUnion(areaOf(*c));
        write("browser", pane.expanded(12).getIntersection(editor->getLocalBounds()),
              {{"browser:factory", b.factoryListA->patchList.get()},
               {"browser:factoryTab", b.factoryTabButton.get()},
               {"browser:userTab", b.userTabButton.get()},
               {"browser:save", b.paneSaveButton.get()},
               {"browser:delete", b.paneDeleteButton.get()},
               {"browser:import", b.loadFileButton.get()},
               {"browser:export", b.exportButton.get()},
               {"browser:search", b.factoryListA->searchEditor.get()},
               {"browser:lock", b.lockToggle.get()}});

        click(*b.lockToggle->button);
        settle();
        if (!b.lockPanel->isVisible())
            throw std::runtime_error("the lock panel did not open");
        const auto lockArea =
            keepingWholeParts(lockPlateArea().getIntersection(editor->getLocalBounds()), *b.lockPanel);
        controlRoots = {b.lockPanel.get(), b.restoreFactoryButton.get()};
        write("lock_panel", lockArea, {}, Lock_Panel_Scale);
        click(*b.lockToggle->button);
        settle();

        // The list closes with Escape, as a user closes it: left open, it would show behind the panels and through
        // the options menu's backdrop.
        b.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), nullptr);
        settle();
        if (presetListOpen())
            throw std::runtime_error("the preset list did not close");

        click(*km.savePanelButton);
        runMessagesUntil([&b] { return !b.savePanel->animator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        if (!b.savePanel->isVisible())
            throw std::runtime_error("the save panel did not open");
        write("save_panel", dialogArea(*b.savePanel->panelImage), {});
        click(*km.savePanelButton);
        runMessagesUntil([&b] { return !b.savePanel->isVisible(); }, std::chrono::seconds(5));
        settle();

        // The delete panel asks about a user preset; one is made from a factory preset for the picture.
        const auto user = corvane::getUserPresetFolder();
        user.createDirectory();
        const auto preset = user.getChildFile("My Lead Vocal." + corvane::Preset_Extension);
        corvane::getFactoryPresetFolder().getChildFile("Vocal Natural." + corvane::Preset_Extension).copyFileTo(preset);
        auto& d = *b.deletePanel;
        d.loadImages();
        d.startTimer(30);
        d.setFileToDelete(preset.getFullPathName());
        d.setVisible(true);
        processor->panelOpen = true;
        d.shown = true;
        d.animateShowState();
        runMessagesUntil([&d] { return !d.animator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        write("delete_panel", dialogArea(*d.panelImage), {});
        d.shown = false;
        d.animateShowState();
        runMessagesUntil([&d] { return !d.isVisible(); }, std::chrono::seconds(5));
        settle();
    }

    void renderOptionsMenu()
    {
        auto& b = *browser;
        auto& km = *strip;
        click(*km.optionsButtons[0]);
        auto& menu = *b.optionsMenu;
        // The menu as a new user first sees it, as the guide describes it: every option at its default. The update
        // check is marked done first, so that switching it on here cannot start one.
        corvane::updateCheckPending = false;
        corvane::updateResultPending = false;
        corvane::updateCheckOnOff = true;
        corvane::animeOnOff = false;
        corvane::sliderWeight = 1.0;
        corvane::meterScale = 0.0f;
        corvane::materialClick = false;
        corvane::step1OnOff = false;
        corvane::step2OnOff = false;
        // The menu shows the options as they were when it was laid out.
        menu.layoutMenu();
        runMessagesUntil([&menu] { return menu.isVisible() && !menu.animator.isAnimating(); }, std::chrono::seconds(5));
        settle();
        if (!menu.isVisible())
            throw std::runtime_error("the options menu did not open");
        parkPointer();
        // The about panel above the options, then the options in two halves: each printed as wide as the page
        // allows, so that the options' small legends can be read. The right half runs to the menu's edge, where its
        // close mark is.
        const auto whole = areaOf(*menu.backgroundImage).getIntersection(editor->getLocalBounds());
        const auto options = areaOf(*menu.optionsShield);
        const auto split = options.getX() + juce::roundToInt((float)options.getWidth() * Options_Split);
        write("options_menu", whole.withBottom(options.getY()),
              {{"menu:guide", menu.guideButton.get()},
               {"menu:web", menu.webLink.get()},
               {"menu:updateSwitch", menu.updateSwitch.get()},
               {"menu:checkNow", menu.checkNowButton.get()},
               {"menu:version", menu.versionLabel.get()}},
              Menu_Scale);
        const auto lower = whole.withTop(options.getY());
        const std::vector<Callout> left{{"menu:weight", menu.weightKnob.get()},
                                        {"menu:step1", menu.step1Toggle.get()},
                                        {"menu:step2", menu.step2Toggle.get()},
                                        {ParamId::Analog_Noise, menu.noiseSelector.get()}};
        write("options_left", usedPartOf(lower.withRight(split), left, Options_Margin), left, Options_Scale);
        const std::vector<Callout> right{{"menu:material", menu.materialToggle.get()},
                                         {"menu:animation", menu.animeToggle.get()},
                                         {"menu:reset", menu.resetButton.get()}};
        write("options_right", usedPartOf(lower.withLeft(split), right, Options_Margin), right, Options_Scale);
        b.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), nullptr);
        runMessagesUntil([&menu] { return !menu.isVisible() && !menu.animator.isAnimating(); },
                         std::chrono::seconds(5));
        settle();
        if (menu.isVisible())
            throw std::runtime_error("the options menu did not close");
    }

    // The part of `area` (editor coordinates) that shows something, its words, icons and numbered controls, with a
    // margin: the empty rim of the menu's options is left out, so that the page prints their small legends larger.
    juce::Rectangle<int> usedPartOf(juce::Rectangle<int> area, const std::vector<Callout>& callouts,
                                    int margin = Used_Part_Margin)
    {
        juce::Rectangle<float> used;
        for (const auto& word : wordsIn(area, 1.0f))
            used = used.isEmpty() ? word : used.getUnion(word);
        used += area.getPosition().toFloat();
        for (const auto& c : callouts)
            used = used.getUnion(areaOf(*c.control).toFloat());
        return used.getSmallestIntegerContainer().expanded(margin).getIntersection(area);
    }

    // Draws `area` of the editor (editor coordinates) into name.jpg and records the callouts that lie in it.
    void write(const juce::String& name, juce::Rectangle<int> area, const std::vector<Callout>& callouts,
               float scale = Picture_Scale)
    {
        if (area.isEmpty())
            throw std::runtime_error(("picture " + name + " has an empty area").toStdString());
        const auto picture = editor->createComponentSnapshot(area, true, scale);
        const auto file = folder.getChildFile(name + ".jpg");
        file.deleteFile();
        {
            juce::FileOutputStream out(file);
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality(Jpeg_Quality);
            if (!out.openedOk() || !jpeg.writeImageToStream(picture, out))
                throw std::runtime_error(("cannot write " + file.getFullPathName()).toStdString());
        }

        juce::Array<juce::var> marks;
        for (const auto& c : callouts)
        {
            if (c.control == nullptr || !c.control->isShowing())
                throw std::runtime_error(("picture " + name + ": " + c.key + " is not showing").toStdString());
            const auto bounds = areaOf(*c.control).toFloat();
            if (!area.toFloat().intersects(bounds))
                throw std::runtime_error(("picture " + name + ": " + c.key + " lies outside it").toStdString());
            const auto local = (bounds - area.getPosition().toFloat()) * scale;
            auto* mark = new juce::DynamicObject();
            mark->setProperty("key", c.key);
            mark->setProperty("x", juce::roundToInt(local.getX()));
            mark->setProperty("y", juce::roundToInt(local.getY()));
            mark->setProperty("w", juce::roundToInt(local.getWidth()));
            mark->setProperty("h", juce::roundToInt(local.getHeight()));
            marks.add(juce::var(mark));
        }

        juce::Array<juce::var> shownMeters;
        if (stripShown)
            for (const auto& m : metersIn(area))
            {
                const auto box = (m.area.getIntersection(area).toFloat() - area.getPosition().toFloat()) * scale;
                juce::Array<juce::var> corners;
                for (const float v : {box.getX(), box.getY(), box.getRight(), box.getBottom()})
                    corners.add(std::round(v * 10.0f) / 10.0f);
                auto* meter = new juce::DynamicObject();
                meter->setProperty("key", m.key);
                meter->setProperty("box", corners);
                if (m.key == "meter:reduction")
                    meter->setProperty("needle", meters().grNeedle->filmstrip != nullptr);
                shownMeters.add(juce::var(meter));
            }

        // Every control the strip shows, each key of a group (a model's button) on its own: a line that runs over
        // one points at it as much as at its own. The menus and the browser cover the strip: their pictures have none.
        // A panel over the strip shows the controls of its own that `controlRoots` name, and of those beneath it the
        // ones that no part of it covers whole.
        auto shownControls = stripShown ? controlsIn(area) : std::vector<std::pair<juce::Rectangle<int>, bool>>{};
        for (const auto* root : controlRoots)
            for (const auto& c : controlsIn(area, root))
                if (!coveredArea.contains(c.first))
                    shownControls.push_back(c);
        controlRoots.clear();
        coveredArea = {};
        juce::Array<juce::var> controls;
        for (const auto& [shown, knob] : shownControls)
        {
            const auto box = (shown.getIntersection(area).toFloat() - area.getPosition().toFloat()) * scale;
            juce::Array<juce::var> corners;
            for (const float v : {box.getX(), box.getY(), box.getRight(), box.getBottom()})
                corners.add(std::round(v * 10.0f) / 10.0f);
            auto* control = new juce::DynamicObject();
            control->setProperty("box", corners);
            // A knob's box holds its scale around the face; a key's is the key.
            control->setProperty("knob", knob);
            controls.add(juce::var(control));
        }

        juce::Array<juce::var> words;
        for (const auto& box : wordsIn(area, scale))
        {
            juce::Array<juce::var> corners;
            for (const float v : {box.getX(), box.getY(), box.getRight(), box.getBottom()})
                corners.add(std::round(v * 10.0f) / 10.0f);
            words.add(corners);
        }
        juce::Array<juce::var> heads;
        for (const auto& box : lastHeads)
        {
            juce::Array<juce::var> corners;
            for (const float v : {box.getX(), box.getY(), box.getRight(), box.getBottom()})
                corners.add(std::round(v * 10.0f) / 10.0f);
            heads.add(corners);
        }

        auto* entry = new juce::DynamicObject();
        entry->setProperty("name", name);
        entry->setProperty("file", file.getFileName());
        entry->setProperty("width", picture.getWidth());
        entry->setProperty("height", picture.getHeight());
        entry->setProperty("scale", scale);
        entry->setProperty("callouts", marks);
        // x0, y0, x1, y1 of each word, in the picture's pixels.
        entry->setProperty("words", words);
        // The meters the picture shows, each with its key and box (x0, y0, x1, y1 in the picture's pixels).
        entry->setProperty("meters", shownMeters);
        // The controls it shows, numbered or not: each with its box (x0, y0, x1, y1 in the picture's pixels).
        entry->setProperty("controls", controls);
        // The screw heads it shows, as much of each as shows (x0, y0, x1, y1 in the picture's pixels).
        entry->setProperty("heads", heads);
        // Whether a preset list was open behind what the picture shows.
        entry->setProperty("presetListOpen", presetListOpen());
        for (const auto& [key, value] : extraFacts)
            entry->setProperty(key, value);
        extraFacts.clear();
        pictures.add(juce::var(entry));
    }

    juce::File folder;
    std::unique_ptr<Kavo_Plugin_Template> processor;
    std::unique_ptr<Kavo_Plugin_Template_Editor> editor;
    BrowserComponent* browser = nullptr;
    KnobMaster* strip = nullptr;
    Art_Text artText;
    juce::Array<juce::var> pictures;
    // Whether the pictures now drawn show the strip itself, meters and all, rather than a panel over it.
    bool stripShown = true;
    // The round heads the last painting through a recorder showed, in its pixels.
    std::vector<juce::Rectangle<float>> lastHeads;
    // The panel whose controls the next picture shows, besides the strip's, and the part of it that covers them.
    std::vector<const juce::Component*> controlRoots;
    juce::Rectangle<int> coveredArea;
    // What the next picture's entry says besides the usual (the pop-up's choice and its meter).
    std::vector<std::pair<juce::Identifier, juce::var>> extraFacts;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: corvane_guide_pictures <output folder>\n";
        return 2;
    }
    installXErrorHandler();

    char pattern[] = "/tmp/corvane_guide_pictures_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        try
        {
            const auto out = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
            if (!out.createDirectory())
                throw std::runtime_error("cannot create the output folder");
            auto renderer = std::make_unique<Renderer>(out);
            renderer->renderAll();
            const auto manifest = juce::JSON::toString(renderer->manifest());
            renderer.reset();
            if (!out.getChildFile("pictures.json").replaceWithText(manifest + "\n"))
                throw std::runtime_error("cannot write pictures.json");
        }
        catch (const std::exception& e)
        {
            std::cerr << "corvane_guide_pictures: " << e.what() << "\n";
            result = 1;
        }
    }
    juce::File(home).deleteRecursively();
    return result;
}
