// Buttons drawn only from pictures their owners hand them. The widgets keep no selection logic: an owner listens to
// the inner buttons, decides the states, and asks the widget to refresh its picture. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "editor/Prescaled_Picture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class Kavo_Plugin_Template;

class On_Off_Push_Image_Button_E : public juce::ToggleButton, public juce::Button::Listener
{
  public:
    explicit On_Off_Push_Image_Button_E(int tag);
    ~On_Off_Push_Image_Button_E() override;

    // Mode 0: a filmstrip whose frame (0 off, 1 on; the whole image for one frame) is fixed at this call.
    void setFilmstrip(const juce::Image& strip, int frames, bool isHorizontal, bool fit);
    // Mode 1: the on or off picture by toggle state, swapped on every own click.
    void setOnOffImages(const juce::Image& on, const juce::Image& off, bool fit);
    // Mode 2: as mode 1, with a picture shown while pressed.
    void setOnOffOverImages(const juce::Image& on, const juce::Image& off, const juce::Image& pressed, bool fit);
    void setShownImage(const juce::Image& image) { currentImage = image; }
    // The whole image, mode unchanged; a null image leaves the button blank.
    void useWholeImage(const juce::Image& image, bool fit);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void buttonClicked(juce::Button* button) override;

    juce::Image currentImage;
    int imageMode = 0;
    juce::Image onImage, offImage, pressedImage;
    int frameCount = 0;
    bool horizontal = true;
    bool fitToBounds = false;
    int frameWidth = 0, frameHeight = 0;
    int frameOffsetX = 0, frameOffsetY = 0;
    bool frameState = false;
    float drawOversize = 1.0f;
    int tag = 0;

  private:
    // The lamp at its shown size: meters and knobs repaint over and around it many times a second.
    corvane::Prescaled_Picture prescaled;
};

class On_Off_Push_Image_Button : public juce::Component
{
  public:
    explicit On_Off_Push_Image_Button(int tag);
    ~On_Off_Push_Image_Button() override;

    void setImages(const juce::Image& on, const juce::Image& off, const juce::Image& pressed, bool fit);
    void setSingleImage(const juce::Image& image, bool fit);
    void setShownImage(const juce::Image& image);

    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void resized() override;

    std::unique_ptr<On_Off_Push_Image_Button_E> button;
    juce::Image onImage, offImage, pressedImage;
    bool pressed = false;
};

class Single_Image_Button : public juce::Component, public juce::Button::Listener
{
  public:
    Single_Image_Button(Kavo_Plugin_Template& processor, const juce::String& parameterID);
    ~Single_Image_Button() override;

    void setImages(const juce::Image& on, const juce::Image& off);
    void updateImage();
    void setBounds(juce::Rectangle<int> imageBounds, juce::Rectangle<int> toggleBounds);
    using juce::Component::setBounds;

    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override {}

    std::unique_ptr<juce::ImageComponent> image;
    std::unique_ptr<juce::ToggleButton> toggle;
    Kavo_Plugin_Template& processor;
    std::unique_ptr<corvane::Button_Frame_Attachment> attachment;
    juce::Image onImage, offImage;
};

class Double_Image_Button : public juce::Component, public juce::Button::Listener
{
  public:
    Double_Image_Button(Kavo_Plugin_Template& processor, const juce::String& parameterID1,
                        const juce::String& parameterID2, bool withIndicators);
    ~Double_Image_Button() override;

    void setImages(const juce::Image& both, const juce::Image& first, const juce::Image& second,
                   const juce::Image& none, const juce::Image& secondWhileFirstOn,
                   const juce::Image& firstWhileSecondOn, const juce::Image& secondWhileFirstOff,
                   const juce::Image& firstWhileSecondOff);
    void setIndicatorImages(const juce::Image& image1, float alpha1, const juce::Image& image2, float alpha2);
    void setBounds(juce::Rectangle<int> imageBounds, juce::Rectangle<int> toggle1Bounds,
                   juce::Rectangle<int> toggle2Bounds);
    using juce::Component::setBounds;
    void setIndicatorBounds(juce::Rectangle<int> indicator1Bounds, juce::Rectangle<int> indicator2Bounds);
    void updateImage();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override {}

    std::unique_ptr<juce::ImageComponent> image;
    std::unique_ptr<juce::ToggleButton> toggle1, toggle2;
    std::unique_ptr<corvane::Button_Frame_Attachment> attachment1, attachment2;
    std::unique_ptr<juce::ImageComponent> indicator1, indicator2;
    bool indicator1Hidden = false, indicator2Hidden = false;
    Kavo_Plugin_Template& processor;
    bool pressedImagesEnabled = false;
    bool pressedShown = false;
    bool withIndicators;
    juce::Image imageBoth, imageFirst, imageSecond, imageNone;
    juce::Image pressSecondWhileFirstOn, pressFirstWhileSecondOn, pressSecondWhileFirstOff, pressFirstWhileSecondOff;
};

std::unique_ptr<Double_Image_Button> makeDoubleImageButton(Kavo_Plugin_Template& processor,
                                                           const juce::String& parameterID1,
                                                           const juce::String& parameterID2, bool withIndicators);

class Triple_Image_Button : public juce::Component, public juce::Button::Listener
{
  public:
    Triple_Image_Button(Kavo_Plugin_Template& processor, bool withIndicators);
    ~Triple_Image_Button() override;

    // The three state pictures, then the nine pressed ones state by state (state s pressing toggle 1, 2, 3).
    void setImages(const std::array<juce::Image, 3>& states, const std::array<std::array<juce::Image, 3>, 3>& pressed);
    void setIndicatorImages(const juce::Image& image1, float alpha1, const juce::Image& image2, float alpha2,
                            const juce::Image& image3, float alpha3);
    void setBounds(juce::Rectangle<int> imageBounds, juce::Rectangle<int> toggle1Bounds,
                   juce::Rectangle<int> toggle2Bounds, juce::Rectangle<int> toggle3Bounds);
    using juce::Component::setBounds;
    void setIndicatorBounds(juce::Rectangle<int> bounds1, juce::Rectangle<int> bounds2, juce::Rectangle<int> bounds3);
    void updateImage();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override {}

    // 1-based state of the first toggle on, 0 when none is.
    int selectedState() const;

    std::unique_ptr<juce::ImageComponent> image;
    std::array<std::unique_ptr<juce::ToggleButton>, 3> toggles;
    std::array<std::unique_ptr<juce::ImageComponent>, 3> indicators;
    std::array<bool, 3> indicatorHidden{};
    Kavo_Plugin_Template& processor;
    bool pressedImagesEnabled = false;
    bool pressedShown = false;
    bool withIndicators;
    std::array<juce::Image, 3> stateImages;
    std::array<std::array<juce::Image, 3>, 3> pressedImages; // [state - 1][toggle - 1]
};
