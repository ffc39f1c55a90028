#include "editor/Background_Layers.h"

#include "editor/Image_Sets.h"
#include "processor/Kavo_Plugin_Template.h"

#include <algorithm>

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

// From the parameter, like the plate: the processor's copy is only brought up to date by the audio callback, so an
// editor opened before the host plays would show full age whatever "Condition" says.
float conditionAlpha(const Kavo_Plugin_Template& processor)
{
    if (const auto* condition = processor.valueTreeState.getRawParameterValue(ParamId::Condition))
        return juce::jlimit(0.0f, 1.0f, condition->load() * 0.01f);
    return (float)processor.conditionOverlayAlpha.load();
}
} // namespace

UI_BG_and_Panel::UI_BG_and_Panel(Kavo_Plugin_Template& p) : processor(p)
{
    setInterceptsMouseClicks(false, false);

    backgroundComponent = makeImageComponent();
    backgroundComponent->setImage(fetchImage(Id::bg_background));
    addAndMakeVisible(*backgroundComponent);

    lineMicPlate = makeImageComponent();
    addAndMakeVisible(*lineMicPlate);
    processor.lineMicChanged = false;
    loadLineMicImage();

    panelComponent = makeImageComponent();
    addAndMakeVisible(*panelComponent);

    overlayComponent = makeImageComponent();
    overlayComponent->setAlpha(conditionAlpha(processor));
    addAndMakeVisible(*overlayComponent);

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
    backgroundComponent->setBounds(getBounds());
    const auto scale = processor.uiScale;
    const int width = (int)((float)panelWidth * scale);
    const int height = (int)((float)panelHeight * scale);
    panelComponent->setBounds(0, 0, width, height);
    overlayComponent->setBounds(0, 0, width, height);
    loadLineMicImage();
}

void UI_BG_and_Panel::paint(juce::Graphics&)
{
    // Served from the editor's paint while this layer is one buffered picture: its own paint then runs only when that
    // picture is drawn again.
    if (!imagesBuffered)
        serveOverlayRebuffer();
}

void UI_BG_and_Panel::serveOverlayRebuffer()
{
    if (!processor.bgOverlayRebuffer.load())
        return;
    overlayComponent->setAlpha(conditionAlpha(processor));
    overlayComponent->repaint();
    overlayComponent->setBufferedToImage(true);
    processor.bgOverlayUpdate = false;
    processor.bgOverlayRebuffer = false;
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
    // The whole stack is one picture: every paint of the sections' knobs and of the meters over it draws one layer
    // instead of four. The overlay keeps a buffer of its own, so that its alpha is applied as it is drawn into that
    // picture rather than through a transparency layer the size of the panel; the background, plate and panel are
    // drawn only into the stack's picture.
    overlayComponent->setAlpha(conditionAlpha(processor));
    overlayComponent->repaint();
    overlayComponent->setBufferedToImage(true);
    setBufferedToImage(true);
    imagesBuffered = true;
}

void UI_BG_and_Panel::followConditionOverlay()
{
    overlayComponent->setBufferedToImage(false);
    overlayComponent->setAlpha(conditionAlpha(processor));
    overlayComponent->repaint();
}

UI_TopGround::UI_TopGround(Kavo_Plugin_Template& p) : processor(p)
{
    setInterceptsMouseClicks(false, false);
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
    topImage->setBufferedToImage(true);
    imagesBuffered = true;
}
