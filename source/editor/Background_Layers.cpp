#include "editor/Background_Layers.h"

#include "controls/Value_Label.h"
#include "editor/Image_Sets.h"
#include "editor/Pixel_Mix.h"
#include "editor/Prescaled_Picture.h"
#include "editor/Sparse_Layer_Buffer.h"
#include "processor/Kavo_Plugin_Template.h"

#include <algorithm>
#include <functional>

namespace
{
using CorvaneImages::Id;

// (compressor model, EQ model) = (0,0), (0,1), (0,2), (1,0), (1,1), (1,2).
constexpr Id panelIds[] = {Id::bg_panel_c0_e0, Id::bg_panel_c0_e1, Id::bg_panel_c0_e2,
                           Id::bg_panel_c1_e0, Id::bg_panel_c1_e1, Id::bg_panel_c1_e2};
constexpr Id overlayIds[] = {Id::bg_aged_c0_e0, Id::bg_aged_c0_e1, Id::bg_aged_c0_e2,
                             Id::bg_aged_c1_e0, Id::bg_aged_c1_e1, Id::bg_aged_c1_e2};

std::unique_ptr<juce::ImageComponent> makeImageComponent()
{
    auto component = std::make_unique<juce::ImageComponent>();
    component->setImagePlacement(juce::RectanglePlacement::stretchToFit);
    component->setInterceptsMouseClicks(false, false);
    return component;
}

juce::Image& fetchOnce(juce::Image& image, Id id)
{
    if (!image.isValid())
        image = fetchImage(id);
    return image;
}

// The model parameters, not the audio thread's copies: the pictures follow a preset or an undo while the host is not
// processing. {-1, -1} when the parameters are missing.
std::pair<int, int> chosenModels(const Kavo_Plugin_Template& processor)
{
    const auto& state = processor.valueTreeState;
    const auto* comp = state.getRawParameterValue(ParamId::Comp_Select);
    const auto* eq = state.getRawParameterValue(ParamId::Eq_Select);
    if (comp == nullptr || eq == nullptr)
        return {-1, -1};
    return {juce::roundToInt(comp->load()), juce::roundToInt(eq->load())};
}

bool validModels(int compModel, int eqModel)
{
    return compModel >= 0 && compModel <= 1 && eqModel >= 0 && eqModel <= 2;
}

// The input plate for the input bus layout and the "LINE MIC" parameter.
Id plateFor(const Kavo_Plugin_Template& processor)
{
    const bool stereo = processor.getBusCount(true) > 0 && processor.getChannelCountOfBus(true, 0) == 2;
    const auto* lineMic = processor.valueTreeState.getRawParameterValue(ParamId::Line_Mic);
    const bool mic = lineMic != nullptr ? lineMic->load() >= 0.5f : processor.lineMic.load();
    return stereo ? (mic ? Id::bg_plate_stereo_mic : Id::bg_plate_stereo_line)
                  : (mic ? Id::bg_plate_mono_mic : Id::bg_plate_mono_line);
}

} // namespace

// The layer's buffer. The stack under the aged overlay is opaque, and the overlay's opacity enters the result
// linearly: drawn at opacity a over the stack, a pixel is the stack's plus a times the change the overlay makes at full
// opacity. So the stack is drawn once without the overlay and once with it at full opacity, and a new Condition value
// mixes the two over the overlay's area: no picture is drawn or resampled again, and what goes on screen is one opaque
// copy, where the overlay would otherwise be blended over the stack at every repaint under it.
class UI_BG_and_Panel::Composed_Picture : public juce::CachedComponentImage
{
  public:
    explicit Composed_Picture(UI_BG_and_Panel& layer) : owner(layer) {}

    void paint(juce::Graphics& g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto bounds = owner.getLocalBounds();
        const auto imageBounds = bounds * scale;
        if (shown.isNull() || shown.getBounds() != imageBounds || scale != drawnScale)
            drawn = false;
        const bool pixelForPixel = imageBounds == bounds && scale == 1.0f;
        if (pixelForPixel && owner.layersHandOver)
        {
            if (watchedChanged() && planHandOver())
                drawn = false;
        }
        else if (takeBackTiles())
        {
            drawn = false;
        }
        if (!drawn)
            drawPictures(scale, imageBounds);
        for (auto& layer : handing)
            if (auto* buffer = layer.buffer())
                buffer->handedTilesDrawnIn(&g.getInternalContext());

        const int alpha =
            owner.overlayComponent->isVisible() ? juce::roundToInt(owner.overlayComponent->getAlpha() * 255.0f) : 0;
        if (alpha != composedAlpha)
            compose(alpha);

        // Shown pixel for pixel, only the parts the clip reaches are drawn (see Prescaled_Picture::drawHeld); this
        // picture is the whole window. Drawn through a scale, a part would lose the neighbours its edge pixels are
        // resampled from.
        if (imageBounds == bounds && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
        {
            corvane::Prescaled_Picture::drawHeld(g, shown, bounds, 1.0f);
            return;
        }
        g.drawImageTransformed(shown,
                               juce::AffineTransform::scale((float)bounds.getWidth() / (float)imageBounds.getWidth(),
                                                            (float)bounds.getHeight() / (float)imageBounds.getHeight()),
                               false);
    }

    bool invalidateAll() override
    {
        drawn = false;
        return true;
    }
    // A picture of the layer changed (a model, the input plate, a new size): both pictures are drawn again whole; it
    // happens when a switch is made, not while anything moves.
    bool invalidate(const juce::Rectangle<int>&) override
    {
        drawn = false;
        return true;
    }
    void releaseResources() override
    {
        under = withOverlay = shown = {};
        drawn = false;
    }

    int picturesDrawn = 0, compositions = 0, handOverPlans = 0;

    juce::RectangleList<int> handedRegion() const
    {
        juce::RectangleList<int> region;
        for (const auto& layer : handing)
            if (const auto* buffer = layer.buffer())
            {
                auto part = buffer->handedRegion();
                part.offsetAll(owner.getLocalPoint(layer.component.getComponent(), juce::Point<int>()));
                region.add(part);
            }
        return region;
    }

  private:
    // A layer over the stack that hands tiles to it, in the order the window paints them.
    struct Handing_Layer
    {
        juce::Component::SafePointer<juce::Component> component;
        corvane::Sparse_Layer_Buffer* held = nullptr;
        // The buffer, while the component still has it.
        corvane::Sparse_Layer_Buffer* buffer() const
        {
            return component != nullptr && component->getCachedComponentImage() == held ? held : nullptr;
        }
    };

    // Everything the last plan looked at, and what it saw: where a component is, whether it is shown and how opaque,
    // through which buffer, with how many children, and whether a label shows anything. It is compared at every
    // paint, without walking the window again; the plan is made again only when a part changed or a component went
    // away.
    struct Watched
    {
        juce::Component::SafePointer<juce::Component> component;
        // What the component was when watched: the plan depends on these two kinds only.
        const corvane::Sparse_Layer_Buffer* sparse = nullptr;
        const Clear_Label* label = nullptr;
        juce::uint64 state = 0;
    };

    static Watched watch(juce::Component& c)
    {
        return {&c, dynamic_cast<const corvane::Sparse_Layer_Buffer*>(c.getCachedComponentImage()),
                dynamic_cast<const Clear_Label*>(&c)};
    }

    static juce::uint64 stateOf(const juce::Component& c, const Watched& kind)
    {
        juce::uint64 hash = 14695981039346656037ull;
        const auto mixIn = [&hash](juce::uint64 v)
        {
            hash ^= v;
            hash *= 1099511628211ull;
        };
        const auto b = c.getBounds();
        mixIn((juce::uint64)(juce::uint32)b.getX() << 32 | (juce::uint32)b.getY());
        mixIn((juce::uint64)(juce::uint32)b.getWidth() << 32 | (juce::uint32)b.getHeight());
        // Only whether a component is faded decides the plan, not by how much (Condition fades the meter's glass).
        mixIn((c.isVisible() ? 32u : 0u) | (c.getComponentEffect() != nullptr ? 16u : 0u) |
              (c.getAlpha() <= 0.0f ? 8u : 0u) | (c.getAlpha() < 1.0f ? 4u : 0u) | (c.isTransformed() ? 2u : 0u) |
              (c.isPaintingUnclipped() ? 1u : 0u));
        mixIn((juce::uint64)c.getNumChildComponents());
        mixIn((juce::uint64)(juce::pointer_sized_uint)c.getCachedComponentImage());
        if (kind.sparse != nullptr && c.getCachedComponentImage() == kind.sparse)
            mixIn((juce::uint64)(juce::uint32)kind.sparse->pictureVersion());
        // A label's text comes and goes; its colours are set once.
        if (kind.label != nullptr)
            mixIn(kind.label->getText().isEmpty() && !kind.label->isBeingEdited() ? 3u : 4u);
        return hash;
    }

    bool watchedChanged() const
    {
        return watched.empty() || std::any_of(watched.begin(), watched.end(),
                                              [](const Watched& w) {
                                                  return w.component == nullptr || stateOf(*w.component, w) != w.state;
                                              });
    }

    // Walks what the window paints over the layer, in order, and lets every sparse layer with nothing under it but
    // this layer and clear containers hand its tiles down: each tile clear of all that paints before it and within
    // the area its parents clip it to. What paints anything of its own (a control, a meter, a buffered picture, a
    // label with text, a component faded or turned) is an obstacle over its whole area, and so are the tiles a layer
    // keeps. True if the handed set changed.
    bool planHandOver()
    {
        auto* top = owner.getParentComponent();
        if (top == nullptr)
            return takeBackTiles();
        ++handOverPlans;
        std::vector<Handing_Layer> found;
        bool changed = false;
        std::vector<juce::Rectangle<int>> obstacles;
        watched.clear();
        watched.push_back(watch(*top));

        std::function<void(juce::Component&, juce::Rectangle<int>)> visit =
            [&](juce::Component& c, juce::Rectangle<int> parentClip)
        {
            watched.push_back(watch(c));
            // Neither a hidden component nor a fully transparent one is painted at all.
            if (!c.isVisible() || c.getAlpha() <= 0.0f)
                return;
            const auto origin = owner.getLocalPoint(&c, juce::Point<int>());
            const auto area = (c.getLocalBounds() + origin).getIntersection(parentClip);
            if (area.isEmpty())
                return;
            // A container that draws nothing may leave its own paint unclipped: its children are clipped still.
            const bool clearContainer = corvane::Sparse_Layer_Buffer::drawsNothingOfItsOwn(c);
            const bool unclipped = c.isPaintingUnclipped() && !clearContainer;
            if (c.isTransformed() || c.getAlpha() < 1.0f || c.getComponentEffect() != nullptr || unclipped)
            {
                obstacles.push_back(unclipped ? parentClip : area);
                return;
            }
            auto* cached = c.getCachedComponentImage();
            if (auto* sparse = dynamic_cast<corvane::Sparse_Layer_Buffer*>(cached);
                sparse != nullptr && c.getNumChildComponents() == 0)
            {
                sparse->prepare(1.0f);
                // Tiles beyond the parents' clip stay with the layer, which the clip cuts as before.
                std::vector<juce::Rectangle<int>> kept;
                changed = sparse->handOverTilesClearOf(obstacles, area, origin, kept) || changed;
                obstacles.insert(obstacles.end(), kept.begin(), kept.end());
                if (sparse->handsOverTiles())
                    found.push_back({&c, sparse});
                return;
            }
            if (cached != nullptr)
            {
                obstacles.push_back(area);
                return;
            }
            if (auto* label = dynamic_cast<Clear_Label*>(&c);
                label != nullptr && label->drawsNothing() && c.getNumChildComponents() == 0)
                return;
            if (!clearContainer)
            {
                obstacles.push_back(area);
                return;
            }
            for (auto* child : c.getChildren())
                visit(*child, area);
        };

        bool over = false;
        for (auto* child : top->getChildren())
        {
            if (over)
                visit(*child, owner.getLocalBounds());
            over = over || child == &owner;
        }

        // Layers that handed tiles before and no longer appear take them back.
        for (auto& layer : handing)
            if (auto* buffer = layer.buffer())
                if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return f.held == buffer; }))
                    changed = buffer->takeBackTiles() || changed;
        changed = changed || found.size() != handing.size();
        handing = std::move(found);
        // Seen after the hand-over, which counts as a change of the layers' pictures.
        for (auto& w : watched)
            if (const auto* c = w.component.getComponent())
                w.state = stateOf(*c, w);
        return changed;
    }

    bool takeBackTiles()
    {
        bool changed = false;
        for (auto& layer : handing)
            if (auto* buffer = layer.buffer())
                changed = buffer->takeBackTiles() || changed;
        handing.clear();
        watched.clear();
        return changed;
    }

    // The handed tiles, in paint order, over `picture`, which shows the layer's area from `offset`.
    void drawHandedTiles(juce::Image& picture, juce::Point<int> offset)
    {
        juce::Graphics g(picture);
        for (const auto& layer : handing)
            if (auto* buffer = layer.buffer())
            {
                juce::Graphics::ScopedSaveState state(g);
                g.setOrigin(owner.getLocalPoint(layer.component.getComponent(), juce::Point<int>()) - offset);
                buffer->drawHandedTiles(g);
            }
    }

    void drawPictures(float scale, juce::Rectangle<int> imageBounds)
    {
        const int width = juce::jmax(1, imageBounds.getWidth()), height = juce::jmax(1, imageBounds.getHeight());
        under = juce::Image(juce::Image::RGB, width, height, false);
        {
            juce::Graphics g(under);
            g.addTransform(juce::AffineTransform::scale(scale));
            owner.stackComponent.paintEntireComponent(g, true);
        }

        const auto& overlay = *owner.overlayComponent;
        overlayArea =
            (overlay.getBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection(under.getBounds());
        withOverlay = {};
        if (!overlayArea.isEmpty())
        {
            // Drawn first into a clear picture of its own, as its buffer would hold it, then laid over the stack:
            // drawing it onto the stack directly rounds its resampled edges differently.
            juce::Image alone(juce::Image::ARGB, overlayArea.getWidth(), overlayArea.getHeight(), true);
            {
                juce::Graphics g(alone);
                g.addTransform(juce::AffineTransform::scale(scale).translated((float)-overlayArea.getX(),
                                                                              (float)-overlayArea.getY()));
                g.setOrigin(overlay.getPosition());
                owner.overlayComponent->paintEntireComponent(g, true);
            }
            withOverlay = under.getClippedImage(overlayArea).createCopy();
            juce::Graphics g(withOverlay);
            g.drawImageAt(alone, 0, 0);
        }
        // Over the overlay in both, as the window paints them: laid over either picture alike, they mix alike.
        if (!handing.empty())
        {
            drawHandedTiles(under, {});
            if (withOverlay.isValid())
                drawHandedTiles(withOverlay, overlayArea.getPosition());
        }

        shown = under.createCopy();
        composedAlpha = 0;
        drawnScale = scale;
        drawn = true;
        ++picturesDrawn;
    }

    void compose(int alpha)
    {
        composedAlpha = alpha;
        ++compositions;
        if (!withOverlay.isValid())
            return;
        const juce::Image::BitmapData stack(under, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData aged(withOverlay, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out(shown, juce::Image::BitmapData::writeOnly);
        jassert(stack.pixelStride == aged.pixelStride && stack.pixelStride == out.pixelStride);
        const int bytes = overlayArea.getWidth() * stack.pixelStride;
        for (int y = 0; y < overlayArea.getHeight(); ++y)
            corvane::mixBytes(stack.getPixelPointer(overlayArea.getX(), overlayArea.getY() + y), aged.getLinePointer(y),
                              out.getPixelPointer(overlayArea.getX(), overlayArea.getY() + y), bytes,
                              (juce::uint32)alpha);
    }

    UI_BG_and_Panel& owner;
    std::vector<Handing_Layer> handing;
    std::vector<Watched> watched;
    juce::Image under, withOverlay, shown;
    juce::Rectangle<int> overlayArea;
    float drawnScale = 0.0f;
    bool drawn = false;
    int composedAlpha = -1;
};

UI_BG_and_Panel::UI_BG_and_Panel(Kavo_Plugin_Template& p) : processor(p)
{
    setInterceptsMouseClicks(false, false);

    // Not marked opaque although the background covers it: the editor's own paint (which serves the pictures'
    // request flags) would then never run.
    stackComponent.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(stackComponent);

    backgroundComponent = makeImageComponent();
    backgroundComponent->setImage(fetchImage(Id::bg_background));
    stackComponent.addAndMakeVisible(*backgroundComponent);

    lineMicPlate = makeImageComponent();
    stackComponent.addAndMakeVisible(*lineMicPlate);
    processor.lineMicChanged = false;
    loadLineMicImage();

    panelComponent = makeImageComponent();
    stackComponent.addAndMakeVisible(*panelComponent);

    overlayComponent = std::make_unique<Aged_Overlay>(processor);
    addAndMakeVisible(*overlayComponent);
    // Composed into the layer's picture once it is buffered: a new opacity repaints the area around the layer, not
    // through it, so that neither the layer's pictures nor the overlay's are drawn again.
    overlayComponent->onOpacityChange = [this]
    {
        if (auto* parent = getParentComponent())
            parent->repaint(overlayComponent->getBounds() + getPosition());
    };

    processor.compModelChanged = true;
    loadPanelImages();
}

UI_BG_and_Panel::~UI_BG_and_Panel()
{
    overlayComponent.reset();
    panelComponent.reset();
    backgroundComponent.reset();
    lineMicPlate.reset();
    for (auto& image : overlayImages)
        image = {};
    for (auto& image : panelImages)
        image = {};
    stereoLineImage = monoLineImage = stereoMicImage = monoMicImage = {};
}

int UI_BG_and_Panel::loadedPanelPairs() const
{
    return (int)std::count(pairLoaded.begin(), pairLoaded.end(), true);
}

std::vector<CorvaneImages::Id> UI_BG_and_Panel::picturesToOpenWith(Kavo_Plugin_Template& processor)
{
    std::vector<Id> ids{Id::bg_background, plateFor(processor), Id::top_layer};
    const auto pair = panelPairPictures(processor);
    ids.insert(ids.end(), pair.begin(), pair.end());
    return ids;
}

std::vector<CorvaneImages::Id> UI_BG_and_Panel::panelPairPictures(const Kavo_Plugin_Template& processor)
{
    const auto [compModel, eqModel] = chosenModels(processor);
    if (!validModels(compModel, eqModel))
        return {};
    return {panelIds[compModel * 3 + eqModel], overlayIds[compModel * 3 + eqModel]};
}

void UI_BG_and_Panel::loadPanelImages()
{
    const auto [compModel, eqModel] = chosenModels(processor);
    loadPanelImages(compModel, eqModel);
}

void UI_BG_and_Panel::loadPanelImages(int compModel, int eqModel)
{
    if (!validModels(compModel, eqModel))
        return;

    const auto pair = (size_t)(compModel * 3 + eqModel);
    if (!pairLoaded[pair])
    {
        panelImages[pair] = fetchImage(panelIds[pair]);
        overlayImages[pair] = fetchImage(overlayIds[pair]);
        pairLoaded[pair] = true;
    }

    if (!processor.compModelChanged.exchange(false))
        return;

    const auto& picture = panelImages[pair];
    panelWidth = picture.isValid() ? picture.getWidth() : 0;
    panelHeight = picture.isValid() ? picture.getHeight() : 0;
    panelComponent->setImage(picture);
    overlayComponent->setImage(overlayImages[pair]);
}

void UI_BG_and_Panel::loadLineMicImage()
{
    const auto plate = plateFor(processor);
    const juce::Image& picture = plate == Id::bg_plate_stereo_mic    ? fetchOnce(stereoMicImage, plate)
                                 : plate == Id::bg_plate_stereo_line ? fetchOnce(stereoLineImage, plate)
                                 : plate == Id::bg_plate_mono_mic    ? fetchOnce(monoMicImage, plate)
                                                                     : fetchOnce(monoLineImage, plate);

    lineMicPlate->setImage(picture);
    const double scale = (double)processor.uiScale;
    const int width = picture.isValid() ? (int)(picture.getWidth() * 0.8 * scale) : 0;
    const int height = picture.isValid() ? (int)(picture.getHeight() * 0.8 * scale) : 0;
    lineMicPlate->setBounds(0, 0, width, height);
}

void UI_BG_and_Panel::resized()
{
    stackComponent.setBounds(getLocalBounds());
    backgroundComponent->setBounds(getLocalBounds());
    const auto scale = processor.uiScale;
    const int width = (int)((float)panelWidth * scale);
    const int height = (int)((float)panelHeight * scale);
    panelComponent->setBounds(0, 0, width, height);
    overlayComponent->setBounds(0, 0, width, height);
    loadLineMicImage();
}

void UI_BG_and_Panel::visibilityChanged()
{
    if (isVisible())
        processor.compModelChanged = true;
}

void UI_BG_and_Panel::enableImageBuffering()
{
    if (imagesBuffered)
        return;
    // Every paint of the sections' knobs and of the meters over the layer copies one picture instead of drawing four.
    composed = new Composed_Picture(*this);
    setCachedComponentImage(composed);
    imagesBuffered = true;
}

int UI_BG_and_Panel::picturesDrawn() const
{
    return composed != nullptr ? composed->picturesDrawn : 0;
}

int UI_BG_and_Panel::compositions() const
{
    return composed != nullptr ? composed->compositions : 0;
}

void UI_BG_and_Panel::setLayersHandOver(bool handOver)
{
    layersHandOver = handOver;
    if (auto* parent = getParentComponent())
        parent->repaint();
}

int UI_BG_and_Panel::handOverPlans() const
{
    return composed != nullptr ? composed->handOverPlans : 0;
}

juce::RectangleList<int> UI_BG_and_Panel::handedRegion() const
{
    return composed != nullptr ? composed->handedRegion() : juce::RectangleList<int>();
}

UI_TopGround::UI_TopGround(Kavo_Plugin_Template& p) : processor(p)
{
    setInterceptsMouseClicks(false, false);
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    topImage = makeImageComponent();
    topImage->setImage(fetchImage(Id::top_layer));
    addAndMakeVisible(*topImage);
}

UI_TopGround::~UI_TopGround()
{
    topImage.reset();
}

void UI_TopGround::resized()
{
    topImage->setBounds(0, 0, getWidth(), getHeight());
}

void UI_TopGround::enableImageBuffering()
{
    if (imagesBuffered)
        return;
    // The layer spans the window but shows a few edges and shadows: only those are drawn over a repainted area.
    corvane::Sparse_Layer_Buffer::install(*topImage);
    imagesBuffered = true;
}
