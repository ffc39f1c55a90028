/*
 * Drives the Analog Flavor pop-up and its small output meter. The constructor builds the plates, a
 * transparent button over each plate, labels that catch closing clicks, and a combo box bound to
 * the parameter; loadImages and then layoutPopup place them. openClose either plays the fly-out
 * and collapse animations or shows and hides at once, depending on corvane::animeOnOff. A choice
 * arrives from a button click (buttonClicked) or from the parameter (comboBoxChanged); both only
 * set flags, and updateChoiceImages, run from paint, swaps the pictures. After a close, hideWatch
 * polls hideIfIdle until the animator stops, and visibilityChanged clears the open state on every
 * hide.
 */
#include "panels/AF_Anime.h"

#include "dsp/Level_Meter.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "processor/Parameters.h"

#include <cmath>

using Id = CorvaneImages::Id;

namespace
{
// Truncates toward zero rather than rounding, so 136.75 * 1.5 = 205.125 gives 205, and -3.7 gives
// -3. Every scaled position in this file goes through it.
int tr(double v)
{
    return static_cast<int>(std::trunc(v));
}

// One row per glow, at the same index as glows. x is a design position; width is a design width
// that layoutMeters also multiplies by 0.8. member is the imageSet index of the marker picture.
struct Glow_Row
{
    bool peak;
    double factor;
    int x;
    int width;
    int member;
};

// Peak glows read the peak meter scaled so that its marker top meets the printed 0 dB line.
constexpr double peakFactor = 1.0715193052376064;
// Rows 0 and 2 read the peak meter and rows 1 and 3 the RMS meter. timerCallback visits them in
// pairs (0, 1) and (2, 3). Both peak rows use imageSet[136] and both RMS rows use imageSet[137].
constexpr std::array<Glow_Row, 4> glowRows{{{true, peakFactor, 4, 154, 136},
                                            {false, 1.0, 12, 153, 137},
                                            {true, peakFactor, 58, 154, 136},
                                            {false, 1.0, 50, 153, 137}}};

// Indexed by the Eq_Select value in openClose. Values outside 0..2 leave the backdrop picture as
// it is.
constexpr std::array<Id, 3> backdropIds{Id::flavor_backdrop_e0, Id::flavor_backdrop_e1, Id::flavor_backdrop_e2};
// This array and the picture arrays below are indexed by plate k from 0 to 5; plate k stands for
// combo box id k + 1.
constexpr std::array<Id, 6> normalIds{Id::flavor_choice_normal_1, Id::flavor_choice_normal_2,
                                      Id::flavor_choice_normal_3, Id::flavor_choice_normal_4,
                                      Id::flavor_choice_normal_5, Id::flavor_choice_normal_6};
constexpr std::array<Id, 6> hoverIds{Id::flavor_choice_hover_1, Id::flavor_choice_hover_2, Id::flavor_choice_hover_3,
                                     Id::flavor_choice_hover_4, Id::flavor_choice_hover_5, Id::flavor_choice_hover_6};
constexpr std::array<Id, 6> selectedIds{Id::flavor_choice_selected_1, Id::flavor_choice_selected_2,
                                        Id::flavor_choice_selected_3, Id::flavor_choice_selected_4,
                                        Id::flavor_choice_selected_5, Id::flavor_choice_selected_6};
// Choice 5 flies with its normal face.
constexpr std::array<Id, 6> flyIds{Id::flavor_choice_fly_1, Id::flavor_choice_fly_2,    Id::flavor_choice_fly_3,
                                   Id::flavor_choice_fly_4, Id::flavor_choice_normal_5, Id::flavor_choice_fly_6};
constexpr std::array<Id, 6> highlightIds{Id::flavor_highlight_1, Id::flavor_highlight_2, Id::flavor_highlight_3,
                                         Id::flavor_highlight_4, Id::flavor_highlight_5, Id::flavor_highlight_6};

// Per-plate animation lengths in ms. The close times rise by 28 or 29 ms per plate, so the plates
// collapse one after another, from plate 0 to plate 5.
constexpr std::array<int, 6> openMs{130, 135, 130, 150, 220, 150};
constexpr std::array<int, 6> closeMs{38, 66, 95, 123, 152, 180};
// Children order of the plates and their buttons, bottom to top.
constexpr std::array<size_t, 6> stackingOrder{0, 2, 1, 3, 5, 4};

// Only the left channel is read; factor scales it, which is 1.0 for the RMS rows.
double readLevel(Level_Meter& meter, double factor)
{
    return meter.getLeftLevel() * factor;
}
} // namespace

// The glows start at level 0, so nothing is lit before the first tick. They are added in the order
// 1, 3, 0, 2, so the two RMS glows lie under the two peak glows. The meter takes no clicks, so
// clicks over it reach the pop-up beneath.
For_Anime_Meter::For_Anime_Meter(Kavo_Plugin_Template& p) : processor(p)
{
    for (auto& glow : glows)
    {
        glow = std::make_unique<One_ImageMeter>();
        glow->setLevel(0.0);
    }
    for (size_t i : {1u, 3u, 0u, 2u})
        addAndMakeVisible(*glows[i]);
    setInterceptsMouseClicks(false, false);
}

// Stops the timer before the glows are destroyed, so no tick runs against members being torn down.
For_Anime_Meter::~For_Anime_Meter()
{
    stopTimer();
}

// Peak glows get a fixed range from -48 to 1. RMS glows get a 120 dB window that ends 10 below
// top: top = 6 gives -124 to -4.
void For_Anime_Meter::setMeterRanges(int top)
{
    for (size_t i = 0; i < glows.size(); ++i)
    {
        if (glowRows[i].peak)
            glows[i]->setRange(-48.0f, 1.0f, 1.0f, true);
        else
            glows[i]->setRange((float)(top - 130), (float)(top - 10), 13.8f, true);
    }
}

// x is scaled by uiScale alone, while width and the shared 612 height are also multiplied by 0.8.
// At s = 1 the height is trunc(489.6) = 489. The marker picture is set again on each layout so it
// follows the current scale.
void For_Anime_Meter::layoutMeters()
{
    const double s = processor.uiScale;
    for (size_t i = 0; i < glows.size(); ++i)
    {
        const auto& row = glowRows[i];
        glows[i]->setBounds(tr(row.x * s), 0, tr(row.width * 0.8 * s), tr(612 * 0.8 * s));
        glows[i]->setMarkerImage(imageSet[row.member], (float)s);
    }
}

// Does nothing while hidden, though the timer keeps running. shown() is read before setLevel so
// changedArea can compare old against new. Only that strip is repainted, and an empty change
// repaints nothing.
void For_Anime_Meter::timerCallback()
{
    if (!isVisible())
        return;
    for (size_t pair = 0; pair < 2; ++pair)
    {
        for (size_t i = pair * 2; i < pair * 2 + 2; ++i)
        {
            auto& meter = glowRows[i].peak ? *processor.outputPeakMeter : *processor.outputRmsMeter;
            const auto before = glows[i]->shown();
            glows[i]->setLevel(readLevel(meter, glowRows[i].factor));
            const auto changed = glows[i]->changedArea(before);
            if (!changed.isEmpty())
                glows[i]->repaint(changed);
        }
    }
}

// The three listened labels receive mouse events from themselves and their children so they can
// close the pop-up; gridLabel is never listened to. The fully transparent background means the
// labels paint nothing visible.
AF_Anime::AF_Anime(Kavo_Plugin_Template& p) : processor(p)
{
    auto makeLabel = [this](bool listened)
    {
        auto label = std::make_unique<juce::Label>();
        if (listened)
            label->addMouseListener(this, true);
        label->setColour(juce::Label::backgroundColourId, juce::Colour(0x00FFFFFFu));
        return label;
    };
    outsideLabel = makeLabel(true);
    panelLabel = makeLabel(true);
    captionLabel = makeLabel(true);
    gridLabel = makeLabel(false);

    // Pictures take no clicks, so a press over a plate goes to the transparent button laid over
    // it.
    auto makeImage = []
    {
        auto image = std::make_unique<juce::ImageComponent>();
        image->setImagePlacement(juce::RectanglePlacement::centred);
        image->setInterceptsMouseClicks(false, false);
        return image;
    };
    backdrop = makeImage();
    selectionHighlight = makeImage();
    for (size_t k = 0; k < choiceCount; ++k)
    {
        choiceImages[k] = makeImage();
        choiceButtons[k] = std::make_unique<juce::TextButton>();
        choiceButtons[k]->addMouseListener(this, true);
        choiceButtons[k]->addListener(this);
        // An alpha of 0 keeps the buttons clickable but unseen; the plate pictures under them
        // carry the look.
        choiceButtons[k]->setAlpha(0.0f);
    }

    // The combo box is never added as a child. It only holds the parameter's value through the
    // attachment. Items are numbered from 1, so choice index i has id i + 1. If the parameter is
    // not an AudioParameterChoice, the list stays empty.
    comboBox = std::make_unique<juce::ComboBox>();
    if (auto* choice =
            dynamic_cast<juce::AudioParameterChoice*>(processor.valueTreeState.getParameter(ParamId::Analog_Flavor)))
        comboBox->addItemList(choice->choices, 1);
    attachment = std::make_unique<corvane::ComboBox_Frame_Attachment>(
        *processor.valueTreeState.getParameter(ParamId::Analog_Flavor), *comboBox, &processor.undoManager);
    comboBox->addListener(this);
    storedChoiceId = comboBox->getSelectedId();

    flavorMeter = std::make_unique<For_Anime_Meter>(processor);
    setWantsKeyboardFocus(true);

    // Children are added bottom to top: backdrop, highlight, meter, the full-size outsideLabel,
    // the panel and grid labels, the plate and button pairs in stackingOrder, and finally the
    // caption.
    addAndMakeVisible(*backdrop);
    addAndMakeVisible(*selectionHighlight);
    addAndMakeVisible(*flavorMeter);
    addAndMakeVisible(*outsideLabel);
    addAndMakeVisible(*panelLabel);
    addAndMakeVisible(*gridLabel);
    for (size_t k : stackingOrder)
    {
        addAndMakeVisible(*choiceImages[k]);
        addAndMakeVisible(*choiceButtons[k]);
    }
    addAndMakeVisible(*captionLabel);
}

// The hide timer and the animations stop first, so neither calls back while members go away. The
// attachment is released while the combo box it refers to still exists.
AF_Anime::~AF_Anime()
{
    hideWatch.stopTimer();
    animator.cancelAllAnimations(false);
    comboBox->removeListener(this);
    attachment.reset();
    for (auto& b : choiceButtons)
    {
        b->removeListener(this);
        b->removeMouseListener(this);
    }
    for (auto* l : {outsideLabel.get(), panelLabel.get(), captionLabel.get()})
        l->removeMouseListener(this);
}

// Only the first call fetches the pictures. The plate size is half the first normal picture, and
// the backdrop and highlight sizes are taken from their first pictures. The +1.0 before truncation
// widens the box: a 500-wide backdrop at s = 1 gets trunc(401.0) = 401.
void AF_Anime::loadImages()
{
    const double s = processor.uiScale;
    if (!imagesLoaded)
    {
        for (size_t i = 0; i < backdropImages.size(); ++i)
            backdropImages[i] = fetchImage(backdropIds[i]);
        for (size_t k = 0; k < choiceCount; ++k)
        {
            selectedImages[k] = fetchImage(selectedIds[k]);
            normalImages[k] = fetchImage(normalIds[k]);
            hoverImages[k] = fetchImage(hoverIds[k]);
            flyImages[k] = fetchImage(flyIds[k]);
            highlightImages[k] = fetchImage(highlightIds[k]);
        }
        backdropSize = backdropImages[0].getBounds();
        highlightSize = highlightImages[0].getBounds();
        choiceSize = {0, 0, tr(normalImages[0].getWidth() * 0.5), tr(normalImages[0].getHeight() * 0.5)};
    }
    backdrop->setBounds(tr(948 * s), tr(178 * s), tr(backdropSize.getWidth() * 0.8 * s + 1.0),
                        tr(backdropSize.getHeight() * 0.8 * s + 1.0));
    selectionHighlight->setBounds(tr(1091 * s), tr(296 * s), tr(highlightSize.getWidth() * 0.41 * s + 1.0),
                                  tr(highlightSize.getHeight() * 0.41 * s + 1.0));
    layoutPopup();
    imagesLoaded = true;
}

// Plate size is (picture + 14) * 0.8 * s; at s = 1 a 100-wide choiceSize gives trunc(91.2) = 91.
// When animeOnOff is false, every plate sits transparent at the collapsed spot and openClose
// animates it. When it is true, plates sit opaque in the grid and staticRefresh makes the next
// paint set every picture.
void AF_Anime::layoutPopup()
{
    const double s = processor.uiScale;
    collapsedX = tr(1106 * s);
    collapsedY = tr(352 * s);
    const auto c = (float)(s * 0.8);
    const int w = tr((float)(choiceSize.getWidth() + 14) * c);
    const int h = tr((float)(choiceSize.getHeight() + 14) * c);

    if (!corvane::animeOnOff)
    {
        for (juce::Component* part :
             std::initializer_list<juce::Component*>{selectionHighlight.get(), backdrop.get(), flavorMeter.get()})
            part->setAlpha(0.0f);
        for (auto& plate : choiceImages)
        {
            plate->setAlpha(0.0f);
            plate->setBounds(collapsedX, collapsedY, w, h);
        }
    }
    else
    {
        staticRefresh = true;
        for (juce::Component* part :
             std::initializer_list<juce::Component*>{selectionHighlight.get(), backdrop.get(), flavorMeter.get()})
        {
            part->setAlpha(1.0f);
            part->setVisible(true);
        }
        constexpr std::array<std::array<double, 2>, 6> grid{
            {{968.25, 212.25}, {1105, 212.25}, {1240.75, 212.25}, {968.25, 349}, {1105, 349}, {1240.75, 349}}};
        for (size_t k = 0; k < choiceCount; ++k)
        {
            choiceImages[k]->setAlpha(1.0f);
            choiceImages[k]->setVisible(true);
            choiceImages[k]->setBounds(tr(grid[k][0] * s), tr(grid[k][1] * s), w, h);
        }
    }

    // Targets are offsets from each plate's current bounds. With all plates at the collapsed spot
    // and s = 1 (a = 136, b = 135), plate 0 goes to (970, 216). Plate 4's target is plate 5's
    // untranslated bounds, so plate 4 stays put, and plate 5 moves right by b.
    const int a = tr(136.75 * s), b = tr(135.75 * s);
    auto bounds = [this](size_t k) { return choiceImages[k]->getBounds(); };
    flyTargets = {bounds(0).translated(-a, -a),
                  bounds(1).translated(0, -a),
                  bounds(2).translated(b, -a),
                  bounds(3).translated(-a, 0),
                  bounds(5),
                  bounds(4).translated(b, 0)};
}

// Picks the backdrop for the current EQ model on every open and every close.
void AF_Anime::openClose()
{
    const int eqModel = (int)processor.valueTreeState.getRawParameterValue(ParamId::Eq_Select)->load();
    if (eqModel >= 0 && eqModel < 3)
        backdrop->setImage(backdropImages[(size_t)eqModel], juce::RectanglePlacement::stretchToFit);

    if (openRequested)
    {
        // Stopping the hide watch keeps a close still in flight from hiding the pop-up that has
        // just reopened.
        hideWatch.stopTimer();
        processor.flavorSelectorOpen = true;
        for (auto& button : choiceButtons)
            button->setInterceptsMouseClicks(true, true);
        // Plates fly out wearing their fly faces. refreshPending makes the next paint swap each
        // one to its normal or selected picture.
        if (!corvane::animeOnOff)
        {
            for (size_t k = 0; k < choiceCount; ++k)
            {
                choiceImages[k]->setImage(flyImages[k], juce::RectanglePlacement::stretchToFit);
                refreshPending[k] = true;
            }
            animator.fadeIn(backdrop.get(), 150);
            animator.fadeIn(flavorMeter.get(), 100);
            animator.fadeIn(selectionHighlight.get(), 100);
            for (size_t k = 0; k < choiceCount; ++k)
                animator.animateComponent(choiceImages[k].get(), flyTargets[k], 1.0f, openMs[k], true, 1.0, 1.0);
        }
        // The meter runs whenever the pop-up is open, with or without animations.
        flavorMeter->startTimer(For_Anime_Meter::intervalMs);
        return;
    }

    processor.flavorSelectorOpen = false;
    processor.panelOpen = false;
    // Buttons stop taking clicks so a closed pop-up lets them pass through.
    for (auto& button : choiceButtons)
        button->setInterceptsMouseClicks(false, false);
    if (!corvane::animeOnOff)
    {
        // refreshPending is cleared so that paint leaves the fly faces in place during the
        // collapse.
        for (size_t k = 0; k < choiceCount; ++k)
        {
            choiceImages[k]->setImage(flyImages[k], juce::RectanglePlacement::stretchToFit);
            refreshPending[k] = false;
        }
        animator.fadeOut(backdrop.get(), 190);
        animator.fadeOut(flavorMeter.get(), 190);
        animator.fadeOut(selectionHighlight.get(), 190);
        const double s = processor.uiScale;
        // Every plate shrinks into the same 90 * s square at the button's spot and fades to alpha
        // 0.
        collapseTarget = {collapsedX, collapsedY, tr(90 * s), tr(90 * s)};
        for (size_t k = 0; k < choiceCount; ++k)
            animator.animateComponent(choiceImages[k].get(), collapseTarget, 0.0f, closeMs[k], true, 1.0, 1.0);
        // The watch polls every 15 ms until the animator is idle, then hides the pop-up.
        if (isVisible())
            hideWatch.startTimer(15);
    }
    else if (isVisible())
    {
        setVisible(false);
    }
    flavorMeter->stopTimer();
}

// Returns false and keeps polling while animations run. A reopen stops the polling without hiding.
bool AF_Anime::hideIfIdle()
{
    if (openRequested)
    {
        hideWatch.stopTimer();
        return false;
    }
    if (animator.isAnimating())
        return false;
    hideWatch.stopTimer();
    if (isVisible())
        setVisible(false);
    return true;
}

void AF_Anime::repaintChoices()
{
    selectionHighlight->repaint();
    for (auto& plate : choiceImages)
        plate->repaint();
}

// A plate's picture is reset in three cases: after an open, on the first paint in static mode, or
// after any choice change. The selected plate also reapplies its selected picture when
// selectPending is set, which a repeat click sets as well.
void AF_Anime::updateChoiceImages()
{
    for (size_t k = 0; k < choiceCount; ++k)
    {
        const bool selected = storedChoiceId == (int)k + 1;
        auto& plate = *choiceImages[k];
        if (refreshPending[k] || (corvane::animeOnOff && staticRefresh) || clickedAny)
        {
            plate.setImage(selected ? selectedImages[k] : normalImages[k], juce::RectanglePlacement::stretchToFit);
            if (selected)
                selectionHighlight->setImage(highlightImages[k], juce::RectanglePlacement::stretchToFit);
            refreshPending[k] = false;
        }
        if (selected)
        {
            if (selectPending[k])
            {
                plate.setImage(selectedImages[k], juce::RectanglePlacement::stretchToFit);
                selectionHighlight->setImage(highlightImages[k], juce::RectanglePlacement::stretchToFit);
                selectPending[k] = false;
            }
        }
        else
        {
            // The paired flags ensure setImage runs only on a change. Both start true, so the
            // first pass sets the hover or the normal picture either way.
            const bool hovered = choiceButtons[k]->isMouseOver(false);
            if (hovered && normalShown[k])
            {
                plate.setImage(hoverImages[k], juce::RectanglePlacement::stretchToFit);
                normalShown[k] = false;
                hoverShown[k] = true;
            }
            else if (!hovered && hoverShown[k])
            {
                plate.setImage(normalImages[k], juce::RectanglePlacement::stretchToFit);
                normalShown[k] = true;
                hoverShown[k] = false;
            }
        }
    }
    // The one-shot flags are cleared only after every plate has seen them.
    if (staticRefresh)
        repaintChoices();
    clickedAny = false;
    staticRefresh = false;
}

// Returns early when the id matches, so a click that already stored its id does not mark the plate
// again. An id outside 1..6, such as 0 for no selection, is still stored, but no plate is marked.
void AF_Anime::takeChoiceFromParameter()
{
    const int id = comboBox->getSelectedId();
    if (id == storedChoiceId)
        return;
    storedChoiceId = id;
    if (id >= 1 && id <= choiceCount)
        selectPending[(size_t)id - 1] = true;
    clickedAny = true;
    repaintChoices();
}

void AF_Anime::close()
{
    openRequested = false;
    openClose();
}

// gridLabel is not a close target, so clicks in the grid area between plates leave the pop-up
// open.
bool AF_Anime::isCloseTarget(const juce::Component* c) const
{
    if (c == this || c == outsideLabel.get() || c == panelLabel.get() || c == captionLabel.get())
        return true;
    for (auto& b : choiceButtons)
        if (c == b.get())
            return true;
    return false;
}

// Closes only when the pointer is over outsideLabel itself rather than over a child stacked above
// it.
void AF_Anime::mouseEnter(const juce::MouseEvent&)
{
    if (outsideLabel->isMouseOver(false))
        close();
}

void AF_Anime::mouseDown(const juce::MouseEvent& e)
{
    if (e.originalComponent == panelLabel.get() || e.originalComponent == captionLabel.get())
        close();
}

// With materialClick set, releasing over a choice button also closes, so a click both picks and
// closes.
void AF_Anime::mouseUp(const juce::MouseEvent& e)
{
    if (corvane::materialClick && isCloseTarget(e.originalComponent))
        close();
}

void AF_Anime::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (isCloseTarget(e.originalComponent))
        close();
}

// Reads the combo box on both show and hide, so the next paint compares against the parameter's
// current choice.
void AF_Anime::visibilityChanged()
{
    if (!isVisible())
    {
        // Every way of hiding ends the open state, not only close(): the paint that finds the backdrop faded out
        // (animations switched on while open) hides the pop-up too, and the browser waits on flavorSelectorOpen.
        openRequested = false;
        processor.flavorSelectorOpen = false;
        processor.panelOpen = false;
        flavorMeter->stopTimer();
    }
    storedChoiceId = comboBox->getSelectedId();
}

// The backdrop reaches alpha 0 only after an animated close. In static mode layoutPopup keeps it
// at 1, so this path never hides it there. Hiding here also runs visibilityChanged.
void AF_Anime::paint(juce::Graphics&)
{
    updateChoiceImages();
    if (!animator.isAnimating() && backdrop->getAlpha() == 0.0f && isVisible())
    {
        openRequested = false;
        hideWatch.stopTimer();
        setVisible(false);
    }
}

void AF_Anime::resized()
{
    const double s = processor.uiScale;
    outsideLabel->setBounds(getBounds());
    panelLabel->setBounds(tr(944 * s), tr(187 * s), tr(452 * s), tr(310 * s));
    captionLabel->setBounds(tr(1108 * s), tr(333 * s), tr(128 * s), tr(26 * s));
    gridLabel->setBounds(tr(980 * s), tr(230 * s), tr(382 * s), tr(220 * s));
    flavorMeter->setBounds(tr(1210 * s), tr(180 * s), tr(180 * s), tr(310 * s));
    flavorMeter->layoutMeters();
    for (size_t k = 0; k < choiceCount; ++k)
    {
        // Buttons form a 3 x 2 grid, 136 design units apart. For k = 4 that gives x = 975 + 136 =
        // 1111 and y = 356.
        const double x = 975 + 136 * (double)(k % 3), y = k < 3 ? 220 : 356;
        choiceButtons[k]->setBounds(tr(x * s), tr(y * s), tr(122 * s), tr(113 * s));
    }
}

// Clicking the current choice still sets selectPending and clickedAny, so paint reasserts its
// picture. The async combo change reaches the parameter through the attachment later.
// storedChoiceId is set now, so the resulting comboBoxChanged finds no change.
void AF_Anime::buttonClicked(juce::Button* button)
{
    for (size_t k = 0; k < choiceCount; ++k)
    {
        if (button != choiceButtons[k].get())
            continue;
        clickedAny = true;
        selectPending[k] = true;
        const int id = (int)k + 1;
        if (storedChoiceId != id)
        {
            comboBox->setSelectedId(id, juce::sendNotificationAsync);
            storedChoiceId = id;
            repaintChoices();
        }
        choiceClicked = true;
        return;
    }
}

void AF_Anime::comboBoxChanged(juce::ComboBox*)
{
    // The parameter is the choice: the processor follows it by itself, so all that is left is the pictures.
    takeChoiceFromParameter();
    // Set for every combo change, whether it came from a click or from the parameter.
    flavorChanged = true;
}
