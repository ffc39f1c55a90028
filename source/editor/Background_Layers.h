// The editor's two plain image layers: UI_BG_and_Panel at the bottom (background, LINE/MIC input plate, the section
// panels of the current compressor and EQ model with their aged overlay) and UI_TopGround above the output meters.
//
// Pictures are fetched from the image cache the first time they are needed and kept for the layer's lifetime; both
// layers only show them through image components. Message thread only.
#pragma once

#include "Corvane_Images.h"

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
    void paint(juce::Graphics& g) override;
    void resized() override;

    // The panel pair of the processor's current models: loaded once per pair, shown only while compModelChanged is
    // set. Called by every editor paint.
    void loadPanelImages();
    // The same for a given pair; a model outside 0..1 (compressor) or 0..2 (EQ) keeps the pair on screen.
    void loadPanelImages(int compModel, int eqModel);
    // The input plate for the input bus layout and lineMic.
    void loadLineMicImage();
    // Once: the layer into image buffering as one picture, the overlay at the Condition alpha.
    void enableImageBuffering();
    // While "Condition" moves: the overlay leaves image buffering and takes the new alpha (the layer's picture is
    // drawn again under it).
    void followConditionOverlay();
    // Once the drag has ended (bgOverlayRebuffer): the overlay at the final alpha, buffered again, and both overlay
    // flags cleared. The editor's paint calls it.
    void serveOverlayRebuffer();

    // The pictures both layers fetch while they are built for the processor's current models and input.
    static std::vector<CorvaneImages::Id> picturesToOpenWith(Kavo_Plugin_Template& processor);
    // The panel pair of the chosen models (read from the parameters), none for an invalid model: a panel that changes
    // model decodes it side by side with its own group.
    static std::vector<CorvaneImages::Id> panelPairPictures(const Kavo_Plugin_Template& processor);

    // For tests and the diagnostic overlay.
    const juce::ImageComponent& panel() const { return *panelComponent; }
    const juce::ImageComponent& overlay() const { return *overlayComponent; }
    const juce::ImageComponent& lineMicPlateComponent() const { return *lineMicPlate; }
    int loadedPanelPairs() const;

  private:
    static constexpr int pairCount = 6;

    bool imagesBuffered = false;
    Kavo_Plugin_Template& processor;
    int panelWidth = 100, panelHeight = 100;
    std::unique_ptr<juce::ImageComponent> lineMicPlate;
    juce::Image stereoLineImage, monoLineImage, stereoMicImage, monoMicImage;
    std::unique_ptr<juce::ImageComponent> backgroundComponent;
    std::unique_ptr<juce::ImageComponent> panelComponent;
    std::array<juce::Image, pairCount> panelImages;
    std::unique_ptr<juce::ImageComponent> overlayComponent;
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
