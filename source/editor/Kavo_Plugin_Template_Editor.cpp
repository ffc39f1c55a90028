// Kavo_Plugin_Template_Editor: construction, the start-up timer, request servicing in paint, and the lifetime.
#include "editor/Kavo_Plugin_Template_Editor.h"

#include "controls/Meter_Sections.h"
#include "editor/Image_Prefetch.h"
#include "panels/Knob1_Pre.h"
#include "panels/Knob2_Comp.h"
#include "panels/Knob3_EQ.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "update/Latest_Version_Checker.h"

namespace
{
int hostKindFor(const juce::PluginHostType& host, int current)
{
    if (host.isLogic())
        return 1;
    if (host.isProTools())
        return 2;
    if (host.isAbletonLive())
        return 3;
    if (host.isStudioOne())
        return 4;
    if (host.isCubase() || host.isCubaseBridged() || host.isNuendo())
        return 5;
    return current;
}
} // namespace

juce::AudioProcessorEditor* Kavo_Plugin_Template::createEditor()
{
    return new Kavo_Plugin_Template_Editor(*this);
}

Kavo_Plugin_Template_Editor::Kavo_Plugin_Template_Editor(Kavo_Plugin_Template& p)
    : Kavo_Plugin_Template_Editor(p, corvane::Editor_Parts::standard())
{
}

Kavo_Plugin_Template_Editor::Kavo_Plugin_Template_Editor(Kavo_Plugin_Template& p, corvane::Editor_Parts parts)
    : juce::AudioProcessorEditor(p), processor(p)
{
    setLookAndFeel(&resizeLookAndFeel);
    // Every pixel is the editor's: the wrapper a plug-in format puts around it fills itself black at each repaint
    // under it, unless the editor says it covers that. The background layer stays transparent to the editor itself,
    // so that the editor's own paint (which serves the pictures' request flags) still runs.
    setOpaque(true);

    processor.preampPlateRefresh = true;
    // Long enough that an editor closed and opened again finds its pictures still decoded.
    juce::ImageCache::setCacheTimeout(10000);
    corvane::setFilmstripCacheTimeout(10000);
    processor.flavorSelectorOpen = false;
    processor.panelOpen = false;

    processor.loadOptions();

    if (!processor.scaleSettled)
        computeResizeScaleFromDisplay();
    processor.uiScale = processor.resizeScale;

    processor.hostKind = hostKindFor(juce::PluginHostType(), processor.hostKind);

    // The pictures of the first paint decoded side by side: the layers, the meters and the panels' chosen models,
    // and the browser's set; the parts then find them in the cache.
    auto opening = UI_BG_and_Panel::picturesToOpenWith(processor);
    for (const auto& more :
         {Meter_Master::picturesToOpenWith(processor), Knob1_Pre::picturesToOpenWith(processor),
          Knob2_Comp::picturesToOpenWith(processor), Knob3_EQ::picturesToOpenWith(processor),
          std::vector<CorvaneImages::Id>(std::begin(CorvaneImages::browserSet), std::end(CorvaneImages::browserSet))})
        opening.insert(opening.end(), more.begin(), more.end());
    const auto prefetched = corvane::prefetchImages(opening);

    const int meterTop = (int)corvane::meterScale;
    background = std::make_unique<UI_BG_and_Panel>(processor);
    meterMaster = parts.meterMaster(processor);
    meterMaster->setMeterRanges(meterTop);
    meterOver = parts.meterOver(processor);
    meterOver->setMeterRanges(meterTop);
    meterMaster->setOverlay(meterOver.get());
    topLayer = std::make_unique<UI_TopGround>(processor);
    browser = parts.browser(processor);
    browser->panels().setFlavorMeterRanges(meterTop);
    diagnosticOverlay = parts.overlay(processor);

    background->setPaintingIsUnclipped(true);
    topLayer->setPaintingIsUnclipped(true);

    addAndMakeVisible(*background);
    addAndMakeVisible(*meterMaster);
    addAndMakeVisible(*topLayer);
    addAndMakeVisible(*meterOver);
    addAndMakeVisible(*browser);

    finishSetUp();
}

void Kavo_Plugin_Template_Editor::finishSetUp()
{
    applyUiScale();
    setResizeLimits(corvane::scaling::startMinWidth, corvane::scaling::startMinHeight, corvane::scaling::startMaxWidth,
                    corvane::scaling::startMaxHeight);
    // No host resizing until a size class's limits are applied; the corner resizer works from the start.
    setResizable(false, true);
    startTimer(5);
}

Kavo_Plugin_Template_Editor::~Kavo_Plugin_Template_Editor()
{
    processor.editorOpen = 0;
    stopTimer();
    meterOver.reset();
    meterMaster.reset();
    topLayer.reset();
    background.reset();
    scale.sizeClassName = {};
    browser.reset();
    diagnosticOverlay.reset();
    setLookAndFeel(nullptr);
}

void Kavo_Plugin_Template_Editor::timerCallback()
{
    background->enableImageBuffering();
    topLayer->enableImageBuffering();
    meterMaster->enableImageBuffering();
    browser->panels().enableImageBuffering();

    scale.timerFired = true;
    stopTimer();
}

void Kavo_Plugin_Template_Editor::paint(juce::Graphics& g)
{
    processor.editorOpen = 1;

    background->loadPanelImages();

    if (processor.preampModelChanged.exchange(false))
        meterMaster->loadStripImage();

    const bool listsShown = processor.browserListsShown;
    const bool listTimerRunning = browser->isListTimerRunning();
    const auto setLayersVisible = [this](bool visible)
    {
        background->setVisible(visible);
        meterMaster->setVisible(visible);
        meterOver->setVisible(visible);
        topLayer->setVisible(visible);
        browser->panels().setPanelsVisible(visible);
    };
    if (listsShown && listTimerRunning)
    {
        setLayersVisible(false);
        scaleResetDone = false;
    }
    else if (!listsShown && !listTimerRunning && (!background->isVisible() || !topLayer->isVisible()))
    {
        setLayersVisible(true);
    }

    if (processor.lineMicChanged.exchange(false))
        background->loadLineMicImage();

    int layoutApplied = 0;
    for (int model = 0; model < 2; ++model)
    {
        if (processor.compMeterImagesRequest[(size_t)model].exchange(false))
            meterMaster->loadMeterImages(model + 1);
        if (processor.compMeterLayoutRequest[(size_t)model].exchange(false))
        {
            meterMaster->applyMeterImages(model + 1);
            layoutApplied = model + 1;
        }
    }
    // Requests for both models wait here when the model moved to the other and back while no window was open; served
    // in their order, the other model's face would stay. The face shown is the chosen model's.
    const int chosen = meterMaster->chosenStyle();
    if (layoutApplied != 0 && chosen != 0 && chosen != layoutApplied)
    {
        meterMaster->loadMeterImages(chosen);
        meterMaster->applyMeterImages(chosen);
    }

    if (processor.preampPlateRefresh.exchange(false))
        browser->panels().updateLineMicPlate();

    // While the browser's lists hide the layers, the window shows black around them, as the wrapper drew it before.
    if (!background->isVisible())
        g.fillAll(juce::Colours::black);
}

void Kavo_Plugin_Template_Editor::paintOverChildren(juce::Graphics& g)
{
    if (processor.showDebugOverlay)
        diagnosticOverlay->draw(g, *this, scale);

    startUpdateCheckIfDue();
    checkDisplayScale(g);
    applyMenuChanges();
    saveOptions();
}

void Kavo_Plugin_Template_Editor::startUpdateCheckIfDue()
{
    using namespace corvane;
    if (!updateCheckOnOff)
        return;

    if (updateCheckPending)
    {
        // Only when this editor is the one window on the desktop: a second editor or a pop-up means the user is busy.
        if (juce::Desktop::getInstance().getNumComponents() <= 1)
        {
            auto& checker = LatestVersionCheckerAndUpdater::getInstance();
            if (!checker.isThreadRunning())
                checker.startThread();
        }
        updateCheckPending = false;
    }

    if (!updateAvailable && updateResultPending)
    {
        const int status = publishedUpdateResult()->status;
        if (status == 1)
            updateAvailable = true;
        else if (status == 2 || status == 3)
            updateResultPending = false;
    }
}

void Kavo_Plugin_Template_Editor::resized()
{
    trackResize();
    layoutChildren();
    browser->panels().applySliderWeight();
    optionsDirty = true;
}

void Kavo_Plugin_Template_Editor::visibilityChanged()
{
    if (isVisible() && processor.pluginFormatCode != 3)
        updateSizeClass();
}
