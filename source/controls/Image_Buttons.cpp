/*
 * Draws image-only buttons and lays invisible toggles over buffered pictures for the editor's
 * owners to drive. On_Off_Push_Image_Button_E is a toggle that paints one frame of a filmstrip or
 * an on/off picture through a prescaled copy, and On_Off_Push_Image_Button wraps it to show a
 * pressed picture while the mouse is down. Single_Image_Button and Double_Image_Button bind their
 * hit-area toggles to parameters through frame attachments, while Triple_Image_Button's toggles
 * are left for its owner to set. Those three pick their picture from the toggle states only when
 * updateImage runs; mouseDown swaps in a pressed picture and hides indicators under the pointer,
 * and mouseUp puts the state picture back.
 */
#include "controls/Image_Buttons.h"

#include "editor/Sparse_Layer_Buffer.h"

#include "processor/Kavo_Plugin_Template.h"

namespace
{
// Resolves the ID in the processor's tree state, so a null result means the toggle is not bound to
// any parameter.
std::unique_ptr<corvane::Button_Frame_Attachment> attachButton(Kavo_Plugin_Template& processor,
                                                               const juce::String& parameterID, juce::Button& button)
{
    // An unbound toggle keeps toggling on clicks.
    return corvane::attachButton(processor.valueTreeState, parameterID, button);
}

// Buffered like a plate: the background under the button can draw it (see Sparse_Layer_Buffer).
std::unique_ptr<juce::ImageComponent> makeBufferedImage()
{
    auto image = std::make_unique<juce::ImageComponent>();
    corvane::Sparse_Layer_Buffer::install(*image);
    return image;
}

std::unique_ptr<juce::ToggleButton> makeHitArea(float alpha)
{
    auto toggle = std::make_unique<juce::ToggleButton>();
    toggle->setAlpha(alpha);
    return toggle;
}

// stretchToFit scales the picture to the component's bounds without keeping its aspect ratio.
void showImage(juce::ImageComponent& component, const juce::Image& image)
{
    component.setImage(image, juce::RectanglePlacement::stretchToFit);
}
} // namespace

// The button listens to itself so that buttonClicked can follow its own toggle state. frameState
// is seeded here, so a filmstrip set before any click shows the toggle's state at construction.
On_Off_Push_Image_Button_E::On_Off_Push_Image_Button_E(int newTag) : tag(newTag)
{
    addListener(this);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    frameState = getToggleState();
}

On_Off_Push_Image_Button_E::~On_Off_Push_Image_Button_E()
{
    removeListener(this);
}

// Sets mode 0 and makes the strip the current, on and off picture at once. A click in this mode
// only updates frameState and never changes the frame chosen here.
void On_Off_Push_Image_Button_E::setFilmstrip(const juce::Image& strip, int frames, bool isHorizontal, bool fit)
{
    imageMode = 0;
    currentImage = onImage = offImage = strip;
    // A strip of no frames is blank rather than divided by zero.
    if (!strip.isValid() || frames <= 0)
    {
        frameCount = 0;
        return;
    }
    frameCount = frames;
    horizontal = isHorizontal;
    fitToBounds = fit;
    // With two or more frames, the on frame is 1 and the off frame is 0, taken from frameState as
    // it stands at this call.
    const int frame = frames == 1 ? 0 : (frameState ? 1 : 0);
    if (frames == 1)
    {
        frameWidth = strip.getWidth();
        frameHeight = strip.getHeight();
        frameOffsetX = frameOffsetY = 0;
    }
    else if (horizontal)
    {
        // Integer division drops any remainder: a strip 201 wide with 2 frames gives frames 100
        // wide, and the frame at state on starts at x 100.
        frameWidth = strip.getWidth() / frames;
        frameHeight = strip.getHeight();
        frameOffsetX = frame * frameWidth;
    }
    else
    {
        frameHeight = strip.getHeight() / frames;
        frameWidth = strip.getWidth();
        frameOffsetY = frame * frameHeight;
    }
}

// Leaves imageMode and the on/off pictures alone. One frame means paint reads from the image's
// origin, and an invalid image sets frameCount to 0 so paint draws nothing.
void On_Off_Push_Image_Button_E::useWholeImage(const juce::Image& image, bool fit)
{
    currentImage = image;
    if (!image.isValid())
    {
        frameCount = 0;
        return;
    }
    frameCount = 1;
    horizontal = false;
    fitToBounds = fit;
    frameWidth = image.getWidth();
    frameHeight = image.getHeight();
}

void On_Off_Push_Image_Button_E::setOnOffImages(const juce::Image& on, const juce::Image& off, bool fit)
{
    imageMode = 1;
    onImage = on;
    offImage = off;
    useWholeImage(getToggleState() ? on : off, fit);
}

// The order matters: setOnOffImages sets mode 1, so mode 2 has to be set after it.
void On_Off_Push_Image_Button_E::setOnOffOverImages(const juce::Image& on, const juce::Image& off,
                                                    const juce::Image& pressed, bool fit)
{
    setOnOffImages(on, off, fit);
    imageMode = 2;
    pressedImage = pressed;
}

// The highlight and down flags are ignored. The destination grows by drawOversize: a 40×20
// component fitted with the default 1.0 draws into 41×21, the cast truncating. Frame offsets apply
// only when the strip has more than one frame.
void On_Off_Push_Image_Button_E::paintButton(juce::Graphics& g, bool, bool)
{
    if (!currentImage.isValid() || frameCount <= 0)
        return;
    const auto p = drawOversize;
    const int width = fitToBounds ? (int)((float)getWidth() + p) : (int)((float)frameWidth + p);
    const int height = fitToBounds ? (int)((float)getHeight() + p) : (int)((float)frameHeight + p);
    int sourceX = 0, sourceY = 0;
    if (frameCount != 1)
    {
        if (horizontal)
            sourceX = frameOffsetX;
        else
            sourceY = frameOffsetY;
    }
    prescaled.draw(g, currentImage, {sourceX, sourceY, frameWidth, frameHeight}, {0, 0, width, height});
}

// Reads the toggle state as the click left it. Only modes 1 and 2 swap the picture.
void On_Off_Push_Image_Button_E::buttonClicked(juce::Button* clicked)
{
    if (clicked != this)
        return;
    frameState = getToggleState();
    if (imageMode == 1 || imageMode == 2)
    {
        // The wrapper's mouseDown leaves alpha at 0.99 while the pressed picture is up; the click
        // restores full opacity here along with the on/off picture.
        if (getAlpha() < 1.0f)
            setAlpha(1.0f);
        currentImage = frameState ? onImage : offImage;
        repaint();
    }
}

// The inner button covers the whole wrapper (see resized). The deep mouse listener is what lets
// the wrapper's mouseDown and mouseExit see events that land on it.
On_Off_Push_Image_Button::On_Off_Push_Image_Button(int tag) : button(std::make_unique<On_Off_Push_Image_Button_E>(tag))
{
    // Paints no pixel of its own: its pictures can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    addAndMakeVisible(*button);
    addMouseListener(this, true);
}

On_Off_Push_Image_Button::~On_Off_Push_Image_Button() = default;

// The wrapper keeps its own copies so mouseExit can put the on/off picture back without asking the
// inner button.
void On_Off_Push_Image_Button::setImages(const juce::Image& on, const juce::Image& off, const juce::Image& press,
                                         bool fit)
{
    button->setOnOffOverImages(on, off, press, fit);
    onImage = on;
    offImage = off;
    pressedImage = press;
}

// The inner setters do not repaint, so the wrapper does it.
void On_Off_Push_Image_Button::setSingleImage(const juce::Image& image, bool fit)
{
    button->useWholeImage(image, fit);
    button->repaint();
}

void On_Off_Push_Image_Button::setShownImage(const juce::Image& image)
{
    button->setShownImage(image);
    button->repaint();
}

// Acts only in mode 2 and only when the pointer is over the inner button itself. There is no
// mouseUp here: the click's buttonClicked restores the picture.
void On_Off_Push_Image_Button::mouseDown(const juce::MouseEvent&)
{
    if (button->imageMode != 2 || !button->isMouseOver(false))
        return;
    // Just below opaque, so a click that follows can tell the pressed picture is up.
    button->setAlpha(0.99f);
    button->setShownImage(button->pressedImage);
    button->repaint();
    pressed = true;
}

// A release outside the button gives no click, so leaving after a press is where the pressed
// picture is undone, by the toggle's current state. Without a press this does nothing.
void On_Off_Push_Image_Button::mouseExit(const juce::MouseEvent&)
{
    if (button->imageMode != 2 || !pressed)
        return;
    button->setAlpha(1.0f);
    button->setShownImage(button->getToggleState() ? onImage : offImage);
    button->repaint();
    pressed = false;
}

void On_Off_Push_Image_Button::resized()
{
    button->setBounds(0, 0, getWidth(), getHeight());
}

// The toggle is added after the picture, so it sits above it and takes the clicks over the picture
// it shares bounds with.
Single_Image_Button::Single_Image_Button(Kavo_Plugin_Template& p, const juce::String& parameterID)
    : image(makeBufferedImage()), toggle(makeHitArea(0.0f)), processor(p)
{
    // Paints no pixel of its own: its pictures can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    attachment = attachButton(processor, parameterID, *toggle);
    addAndMakeVisible(*image);
    addAndMakeVisible(*toggle);
    addMouseListener(this, true);
}

// The attachment listens to the toggle and holds it by reference, so it is released first,
// whatever the member order.
Single_Image_Button::~Single_Image_Button()
{
    attachment.reset();
}

void Single_Image_Button::setImages(const juce::Image& on, const juce::Image& off)
{
    onImage = on;
    offImage = off;
    updateImage();
}

// Owners call this after the toggle state changes. Nothing here listens for it.
void Single_Image_Button::updateImage()
{
    showImage(*image, toggle->getToggleState() ? onImage : offImage);
}

void Single_Image_Button::setBounds(juce::Rectangle<int> imageBounds, juce::Rectangle<int> toggleBounds)
{
    image->setBounds(imageBounds);
    toggle->setBounds(toggleBounds);
}

// Z-order from bottom to top is the indicators, the picture, then the two toggles. Each toggle
// gets its own parameter attachment.
Double_Image_Button::Double_Image_Button(Kavo_Plugin_Template& p, const juce::String& parameterID1,
                                         const juce::String& parameterID2, bool indicators)
    : image(makeBufferedImage()), toggle1(makeHitArea(0.0f)), toggle2(makeHitArea(0.0f)), processor(p),
      withIndicators(indicators)
{
    // Paints no pixel of its own: its pictures can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    attachment1 = attachButton(processor, parameterID1, *toggle1);
    attachment2 = attachButton(processor, parameterID2, *toggle2);
    if (withIndicators)
    {
        indicator1 = makeBufferedImage();
        indicator2 = makeBufferedImage();
        addAndMakeVisible(*indicator1);
        addAndMakeVisible(*indicator2);
    }
    addAndMakeVisible(*image);
    addAndMakeVisible(*toggle1);
    addAndMakeVisible(*toggle2);
    addMouseListener(this, true);
}

// Both attachments go before the toggles they listen to.
Double_Image_Button::~Double_Image_Button()
{
    attachment1.reset();
    attachment2.reset();
}

// Until this call, pressedImagesEnabled stays false, so mouseDown shows no pressed picture.
void Double_Image_Button::setImages(const juce::Image& both, const juce::Image& first, const juce::Image& second,
                                    const juce::Image& none, const juce::Image& secondWhileFirstOn,
                                    const juce::Image& firstWhileSecondOn, const juce::Image& secondWhileFirstOff,
                                    const juce::Image& firstWhileSecondOff)
{
    imageBoth = both;
    imageFirst = first;
    imageSecond = second;
    imageNone = none;
    pressSecondWhileFirstOn = secondWhileFirstOn;
    pressFirstWhileSecondOn = firstWhileSecondOn;
    pressSecondWhileFirstOff = secondWhileFirstOff;
    pressFirstWhileSecondOff = firstWhileSecondOff;
    pressedImagesEnabled = true;
    updateImage();
}

// Without indicators, the pictures and alphas are dropped but the main picture is still refreshed.
void Double_Image_Button::setIndicatorImages(const juce::Image& image1, float alpha1, const juce::Image& image2,
                                             float alpha2)
{
    if (withIndicators)
    {
        showImage(*indicator1, image1);
        indicator1->setAlpha(alpha1);
        showImage(*indicator2, image2);
        indicator2->setAlpha(alpha2);
    }
    updateImage();
}

void Double_Image_Button::setBounds(juce::Rectangle<int> imageBounds, juce::Rectangle<int> toggle1Bounds,
                                    juce::Rectangle<int> toggle2Bounds)
{
    image->setBounds(imageBounds);
    toggle1->setBounds(toggle1Bounds);
    toggle2->setBounds(toggle2Bounds);
}

void Double_Image_Button::setIndicatorBounds(juce::Rectangle<int> bounds1, juce::Rectangle<int> bounds2)
{
    if (!withIndicators)
        return;
    indicator1->setBounds(bounds1);
    indicator2->setBounds(bounds2);
}

// The four pictures map to the two states: first on and second off shows imageFirst, both off
// shows imageNone. Each indicator shows only while its own toggle is on.
void Double_Image_Button::updateImage()
{
    const bool first = toggle1->getToggleState(), second = toggle2->getToggleState();
    showImage(*image, first ? (second ? imageBoth : imageFirst) : (second ? imageSecond : imageNone));
    if (withIndicators)
    {
        indicator1->setVisible(first);
        indicator2->setVisible(second);
    }
}

// The pressed picture depends on the other toggle's state: pressing toggle 1 while toggle 2 is on
// shows pressFirstWhileSecondOn. Where the hit areas overlap, toggle 2's pressed picture is the
// one left showing.
void Double_Image_Button::mouseDown(const juce::MouseEvent&)
{
    const bool over1 = toggle1->isMouseOver(false), over2 = toggle2->isMouseOver(false);
    if (pressedImagesEnabled)
    {
        if (over1)
        {
            showImage(*image, toggle2->getToggleState() ? pressFirstWhileSecondOn : pressFirstWhileSecondOff);
            pressedShown = true;
        }
        if (over2)
        {
            showImage(*image, toggle1->getToggleState() ? pressSecondWhileFirstOn : pressSecondWhileFirstOff);
            pressedShown = true;
        }
    }
    if (withIndicators)
    {
        if (over1)
        {
            indicator1->setVisible(false);
            indicator1Hidden = true;
        }
        if (over2)
        {
            indicator2->setVisible(false);
            indicator2Hidden = true;
        }
    }
}

// Redraws from the toggle states as they stand when the mouse is released. Only a press that
// changed something is undone.
void Double_Image_Button::mouseUp(const juce::MouseEvent&)
{
    if (pressedImagesEnabled && pressedShown)
    {
        updateImage();
        pressedShown = false;
    }
    if (withIndicators && (indicator1Hidden || indicator2Hidden))
    {
        // The owners keep exactly one toggle on, so the second indicator follows the first one's absence.
        const bool first = toggle1->getToggleState();
        indicator1->setVisible(first);
        indicator2->setVisible(!first);
        indicator1Hidden = indicator2Hidden = false;
    }
}

// Exists so callers can get a heap button without naming the constructor.
std::unique_ptr<Double_Image_Button> makeDoubleImageButton(Kavo_Plugin_Template& processor,
                                                           const juce::String& parameterID1,
                                                           const juce::String& parameterID2, bool withIndicators)
{
    return std::make_unique<Double_Image_Button>(processor, parameterID1, parameterID2, withIndicators);
}

// This widget makes no parameter attachments: its owner sets the three toggles. The z-order
// matches Double_Image_Button's.
Triple_Image_Button::Triple_Image_Button(Kavo_Plugin_Template& p, bool hasIndicators)
    : image(makeBufferedImage()), processor(p), withIndicators(hasIndicators)
{
    // Paints no pixel of its own: its pictures can be drawn into the background under it.
    corvane::Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(*this);
    if (withIndicators)
    {
        for (auto& indicator : indicators)
        {
            indicator = makeBufferedImage();
            addAndMakeVisible(*indicator);
        }
    }
    addAndMakeVisible(*image);
    // Integer alpha 5 of 255 rather than 0: invisible either way.
    for (auto& toggle : toggles)
    {
        toggle = makeHitArea(0.02f);
        addAndMakeVisible(*toggle);
    }
    addMouseListener(this, true);
}

Triple_Image_Button::~Triple_Image_Button() = default;

// Enables pressed pictures from now on and redraws at once.
void Triple_Image_Button::setImages(const std::array<juce::Image, 3>& states,
                                    const std::array<std::array<juce::Image, 3>, 3>& pressed)
{
    stateImages = states;
    pressedImages = pressed;
    pressedImagesEnabled = true;
    updateImage();
}

// As with the two-toggle button, missing indicators only skip the indicator pictures.
void Triple_Image_Button::setIndicatorImages(const juce::Image& image1, float alpha1, const juce::Image& image2,
                                             float alpha2, const juce::Image& image3, float alpha3)
{
    if (withIndicators)
    {
        const juce::Image* images[] = {&image1, &image2, &image3};
        const float alphas[] = {alpha1, alpha2, alpha3};
        for (size_t i = 0; i < 3; ++i)
        {
            showImage(*indicators[i], *images[i]);
            indicators[i]->setAlpha(alphas[i]);
        }
    }
    updateImage();
}

void Triple_Image_Button::setBounds(juce::Rectangle<int> imageBounds, juce::Rectangle<int> toggle1Bounds,
                                    juce::Rectangle<int> toggle2Bounds, juce::Rectangle<int> toggle3Bounds)
{
    image->setBounds(imageBounds);
    toggles[0]->setBounds(toggle1Bounds);
    toggles[1]->setBounds(toggle2Bounds);
    toggles[2]->setBounds(toggle3Bounds);
}

void Triple_Image_Button::setIndicatorBounds(juce::Rectangle<int> bounds1, juce::Rectangle<int> bounds2,
                                             juce::Rectangle<int> bounds3)
{
    if (!withIndicators)
        return;
    indicators[0]->setBounds(bounds1);
    indicators[1]->setBounds(bounds2);
    indicators[2]->setBounds(bounds3);
}

// The first toggle on wins: with toggles 2 and 3 both on, the state is 2.
int Triple_Image_Button::selectedState() const
{
    for (size_t i = 0; i < 3; ++i)
        if (toggles[i]->getToggleState())
            return (int)i + 1;
    return 0;
}

// With no toggle on, both the picture and the indicators stay as they were.
void Triple_Image_Button::updateImage()
{
    const int state = selectedState();
    if (state == 0)
        return;
    showImage(*image, stateImages[(size_t)state - 1]);
    if (withIndicators)
        for (size_t i = 0; i < 3; ++i)
            indicators[i]->setVisible((int)i + 1 == state);
}

// Pressed pictures are indexed by the current state, then the toggle under the pointer: state 2
// pressing toggle 3 shows pressedImages[1][2]. With no state there is no pressed picture, but the
// indicator still hides.
void Triple_Image_Button::mouseDown(const juce::MouseEvent&)
{
    const int state = selectedState();
    for (size_t k = 0; k < 3; ++k)
    {
        if (!toggles[k]->isMouseOver(false))
            continue;
        if (pressedImagesEnabled && state != 0)
        {
            showImage(*image, pressedImages[(size_t)state - 1][k]);
            pressedShown = true;
        }
        if (withIndicators)
        {
            indicators[k]->setVisible(false);
            indicatorHidden[k] = true;
        }
    }
}

// When no toggle is on after release, the third indicator is shown, since shown becomes 3.
void Triple_Image_Button::mouseUp(const juce::MouseEvent&)
{
    if (pressedShown)
    {
        updateImage();
        pressedShown = false;
    }
    if (withIndicators && (indicatorHidden[0] || indicatorHidden[1] || indicatorHidden[2]))
    {
        const int state = selectedState();
        const int shown = state == 0 ? 3 : state;
        for (size_t i = 0; i < 3; ++i)
            indicators[i]->setVisible((int)i + 1 == shown);
        indicatorHidden = {};
    }
}
