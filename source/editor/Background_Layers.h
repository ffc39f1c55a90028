// The editor's two plain image layers: UI_BG_and_Panel at the bottom (background, LINE/MIC input plate, the section
// panels of the current compressor and EQ model, and over them their aged overlay) and UI_TopGround above the output
// meters.
//
// Pictures are fetched from the image cache the first time they are needed and kept for the layer's lifetime; both
// layers only show them through image components. Message thread only.
#pragma once

#include "Corvane_Images.h"
#include "editor/Aged_Overlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class Kavo_Plugin_Template;

class UI_BG_and_Panel : public juce::Component
{
  public:
    explicit UI_BG_and_Panel(Kavo_Plugin_Template& processor);
    ~UI_BG_and_Panel() override;

    void visibilityChanged() override;
    void paint(juce::Graphics&) override {}
    void resized() override;

    // The panel pair of the processor's current models: loaded once per pair, shown only while compModelChanged is
    // set. Called by every editor paint.
    void loadPanelImages();
    // The same for a given pair; a model outside 0..1 (compressor) or 0..2 (EQ) keeps the pair on screen.
    void loadPanelImages(int compModel, int eqModel);
    // The input plate for the input bus layout and lineMic.
    void loadLineMicImage();
    // Once: the layer into image buffering as one picture, composed of the background, plate and panel, and over
    // them the aged overlay at its opacity (which follows Condition by itself).
    void enableImageBuffering();

    // The pictures both layers fetch while they are built for the processor's current models and input.
    static std::vector<CorvaneImages::Id> picturesToOpenWith(Kavo_Plugin_Template& processor);
    // The panel pair of the chosen models (read from the parameters), none for an invalid model: a panel that changes
    // model decodes it side by side with its own group.
    static std::vector<CorvaneImages::Id> panelPairPictures(const Kavo_Plugin_Template& processor);

    // For tests and the diagnostic overlay.
    const juce::ImageComponent& panel() const { return *panelComponent; }
    const Aged_Overlay& overlay() const { return *overlayComponent; }
    // How often the layer's pictures (the stack under the overlay, and the stack with the overlay at full opacity)
    // were drawn, and how often the shown picture was composed from them at a new opacity.
    int picturesDrawn() const;
    int compositions() const;
    // The layers over this one that have nothing moving under them hand it their tiles (see Sparse_Layer_Buffer);
    // off, every layer draws itself (tests compare the two).
    void setLayersHandOver(bool handOver);
    // How often the hand-over was planned again, and the window's area whose layers this one draws.
    int handOverPlans() const;
    juce::RectangleList<int> handedRegion() const;
    const juce::ImageComponent& lineMicPlateComponent() const { return *lineMicPlate; }
    int loadedPanelPairs() const;

  private:
    class Composed_Picture;
    static constexpr int pairCount = 6;

    bool imagesBuffered = false;
    bool layersHandOver = true;
    Kavo_Plugin_Template& processor;
    int panelWidth = 100, panelHeight = 100;
    std::unique_ptr<juce::ImageComponent> lineMicPlate;
    juce::Image stereoLineImage, monoLineImage, stereoMicImage, monoMicImage;
    std::unique_ptr<juce::ImageComponent> backgroundComponent;
    std::unique_ptr<juce::ImageComponent> panelComponent;
    std::array<juce::Image, pairCount> panelImages;
    juce::Component stackComponent;
    std::unique_ptr<Aged_Overlay> overlayComponent;
    Composed_Picture* composed = nullptr; // owned by the component as its buffer, once buffered
    std::array<juce::Image, pairCount> overlayImages;
    // Pairs fetched so far (an invalid picture must not be fetched again on every paint).
    std::array<bool, pairCount> pairLoaded{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UI_BG_and_Panel)
};

class UI_TopGround : public juce::Component
{
  public:
    explicit UI_TopGround(Kavo_Plugin_Template& processor);
    ~UI_TopGround() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    void enableImageBuffering();

  private:
    bool imagesBuffered = false;
    Kavo_Plugin_Template& processor;
    std::unique_ptr<juce::ImageComponent> topImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UI_TopGround)
};
