/*
 * Supplies the pieces of a knob's value pop-up: a look-and-feel and a label that paint as little
 * as they can, a text editor that keeps itself centred in its parent, an editable label that can
 * commit typed text on demand, and an image plate that pre-scales its picture for the screen's
 * pixel scale. Knob_Kavo_Basic's show methods each decide whether the pop-up should appear, then
 * call showValueLabel, writeValueText and fixNegativeZeroText in that order. hideValueLabel
 * commits any typed text before hiding.
 */
#include "controls/Value_Label.h"

#include "controls/Synchronous_Value.h"

#include "shared_constants/Label_Face.h"
#include "shared_constants/Shared_Constants.h"

#include <cmath>

LabelLookAndFeel::LabelLookAndFeel()
{
    setColour(juce::Label::textColourId, juce::Colour(0xFFC0C0C0));
    setColour(juce::Label::backgroundColourId, corvane::Colour_Clear);
    setColour(juce::Label::backgroundWhenEditingColourId, corvane::Colour_Clear);
    setColour(juce::Label::outlineColourId, corvane::Colour_Clear);
    setColour(juce::Label::textWhenEditingColourId, juce::Colour(0xFFE8AC2A));
    setColour(juce::Label::outlineWhenEditingColourId, corvane::Colour_Clear);
    setColour(juce::TextEditor::highlightColourId, corvane::Colour_Clear);
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xFFE8AC2A));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFF808080));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0xFFFFFFFF));
    setColour(juce::CaretComponent::caretColourId, juce::Colour(0xFF808080));
}

void LabelLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // A pop-up's text changes at every value a host automates; its clear outline cost as much as the text.
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    if (!label.isBeingEdited())
    {
        const juce::Font font(getLabelFont(label));
        g.setColour(label.findColour(juce::Label::textColourId).withMultipliedAlpha(alpha));
        g.setFont(font);
        const auto textArea = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        // Allows as many lines as whole font heights fit, at least one: a 30-pixel area with a
        // 14-pixel font allows 2 lines, and a 10-pixel area allows 1.
        g.drawFittedText(label.getText(), textArea, label.getJustificationType(),
                         juce::jmax(1, (int)((float)textArea.getHeight() / font.getHeight())),
                         label.getMinimumHorizontalScale());
    }
    if (label.isBeingEdited() && !label.isEnabled())
        return;
    const auto outline = label.isBeingEdited()
                             ? label.findColour(juce::Label::outlineColourId)
                             : label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(alpha);
    if (!outline.isTransparent())
    {
        g.setColour(outline);
        g.drawRect(label.getLocalBounds());
    }
}

void Clear_Label::paint(juce::Graphics& g)
{
    if (!drawsNothing())
        juce::Label::paint(g);
}

bool Clear_Label::drawsNothing() const
{
    return getText().isEmpty() && !isBeingEdited() && findColour(backgroundColourId).isTransparent() &&
           findColour(outlineColourId).isTransparent();
}

Center_TextEditor::Center_TextEditor(const juce::String& name) : juce::TextEditor(name)
{
    // Any move, resize or text change recentres the editor. The setBounds in recentre raises the
    // move callback again, but that pass computes the same bounds.
    addComponentListener(this);
    addListener(this);
}

Center_TextEditor::~Center_TextEditor()
{
    removeListener(this);
    removeComponentListener(this);
}

void Center_TextEditor::recentre()
{
    // Centres the text box in the parent, widened by 3 pixels and offset slightly up and left,
    // truncating: a 100×30 parent and 40×14 text give x 28.5 → 28, y 6.7 → 6, width 43 and height
    // 14.
    const double textWidth = getTextWidth(), textHeight = getTextHeight();
    const double parentWidth = getParentWidth(), parentHeight = getParentHeight();
    setBounds((int)(parentWidth * 0.5 - textWidth * 0.5 - 1.5), (int)(parentHeight * 0.5 - textHeight * 0.5 - 1.3),
              (int)(textWidth + 3.0), (int)textHeight);
}

void Center_TextEditor::componentMovedOrResized(juce::Component&, bool, bool)
{
    recentre();
}

void Center_TextEditor::textEditorTextChanged(juce::TextEditor&)
{
    recentre();
}

CustomLabel::CustomLabel(float fontSizeInDesignUnits) : fontSize(fontSizeInDesignUnits)
{
    setFont(corvane::Font_URW_Form_Bold.getFont().withHeight(corvane::labelFaceHeight(fontSize * 1.1f)));
    setJustificationType(juce::Justification::centred);
    // The knob opens the editor on double-click; a loss of focus commits like Return.
    setEditable(false, false, false);
    // Done before any text is set, so every text change on this label notifies its value listeners
    // in the same call.
    corvane::tellListenersAtOnce(getTextValue());
}

CustomLabel::~CustomLabel() = default;

void CustomLabel::takeTypedText()
{
    if (auto* open = getCurrentTextEditor())
        textEditorReturnKeyPressed(*open);
}

void CustomLabel::textEditorReturnKeyPressed(juce::TextEditor& typedInto)
{
    // isTakingTypedText reads true only while the base handler commits the text and hides the
    // editor; the setter restores the earlier value on leaving.
    const juce::ScopedValueSetter<bool> taking(takingTypedText, true);
    juce::Label::textEditorReturnKeyPressed(typedInto);
}

namespace
{
// The label's editing colours reach its editor only where the label or its look-and-feel names them (JUCE keeps
// this step private to juce::Label, so it is repeated here).
void copyColourIfSpecified(juce::Label& label, juce::TextEditor& editor, int colourId, int targetColourId)
{
    if (label.isColourSpecified(colourId) || label.getLookAndFeel().isColourSpecified(colourId))
        editor.setColour(targetColourId, label.findColour(colourId));
}
} // namespace

juce::TextEditor* CustomLabel::createEditorComponent()
{
    auto* textEditor = new Center_TextEditor(getName());
    textEditor->applyFontToAllText(getLookAndFeel().getLabelFont(*this));
    // Explicit colours come first, then the label's editing colours are mapped onto the editor's
    // ids where named. Under LabelLookAndFeel all three are named, so the editor's background and
    // outline are clear.
    copyAllExplicitColoursTo(*textEditor);
    copyColourIfSpecified(*this, *textEditor, textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfSpecified(*this, *textEditor, backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfSpecified(*this, *textEditor, outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
    return textEditor;
}

Value_Plate::Value_Plate() = default;

Value_Plate::~Value_Plate()
{
    cancelPendingUpdate();
}

// Builds a single-frame copy of the picture at the component's size for the current pixelScale. If
// Scaled_Frames::of gives nothing, shown stays an empty frame, so paint falls back. preparedFrom
// records the picture used, so paint notices a change.
void Value_Plate::prepare()
{
    const auto& picture = getImage();
    corvane::Scaled_Frames::Layout layout;
    layout.frameCount = 1;
    layout.componentSize = layout.drawSize = {getWidth(), getHeight()};
    layout.pixelScale = pixelScale;
    scaled = corvane::Scaled_Frames::of(picture, layout);
    shown = scaled != nullptr ? scaled->frame(0) : corvane::Scaled_Frames::Frame();
    preparedFrom = picture;
}

void Value_Plate::resized()
{
    prepare();
}

void Value_Plate::paint(juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The prepared picture is used only while it exists and still matches the picture, the
    // context's pixel scale and the component size; any mismatch falls through.
    if (shown.isValid() && scaled != nullptr && preparedFrom == getImage() && scale == pixelScale &&
        scaled->layout().componentSize == juce::Point<int>(getWidth(), getHeight()))
    {
        g.setOpacity(1.0f);
        g.drawImageTransformed(shown.pixels, scaled->placement(shown));
        return;
    }
    // Not ready for this scale or picture: JUCE's own resampling this once, the picture made after the paint.
    ++resampledPaintCount;
    juce::ImageComponent::paint(g);
    // Only a positive, finite scale is stored. Moving to a 2× screen makes scale 2 differ from the
    // stored 1, so this paint resamples and stores 2. The queued update then rebuilds the picture
    // and repaints on the fast path.
    if (scale > 0.0f && std::isfinite(scale))
    {
        pixelScale = scale;
        triggerAsyncUpdate();
    }
}

void Value_Plate::handleAsyncUpdate()
{
    prepare();
    repaint();
}

std::unique_ptr<CustomLabel> makeCustomLabel(float fontSize)
{
    return std::make_unique<CustomLabel>(fontSize);
}

Knob_Kavo_Basic::~Knob_Kavo_Basic() = default;

void Knob_Kavo_Basic::showValueLabel(juce::Label& label, juce::Component& background)
{
    if (background.isVisible())
        return;
    if (labelFading)
    {
        animator.fadeIn(&background, 50);
        animator.fadeIn(&label, 50);
    }
    else
    {
        background.setVisible(true);
        label.setVisible(true);
    }
    addAndMakeVisible(background);
    addAndMakeVisible(label);
}

void Knob_Kavo_Basic::hideValueLabel(juce::Label& label, juce::Component& background)
{
    // The sections hide a pop-up when the pointer reaches a neighbouring knob or a gap; what is being typed is taken
    // first, as Return would take it, rather than emptied away with the label.
    auto* custom = dynamic_cast<CustomLabel*>(&label);
    // Typed text is committed before the visibility check, so an open editor has its text taken
    // even when the pop-up is already hidden.
    if (custom != nullptr)
        custom->takeTypedText();
    if (!background.isVisible())
        return;
    if (labelFading)
    {
        animator.fadeOut(&background, 60);
        animator.fadeOut(&label, 60);
    }
    else
    {
        background.setVisible(false);
        label.setVisible(false);
    }
    // A pop-up hidden while its typed text is being taken is emptied by nobody: its listeners have yet to read the
    // text, and the next pop-up writes its own before it shows.
    if (custom == nullptr || !custom->isTakingTypedText())
        label.setText({}, juce::dontSendNotification);
}

void Knob_Kavo_Basic::fixNegativeZeroText(juce::Slider& knob, juce::Label& label, int decimalsShown)
{
    // A small negative value that rounds to zero at the shown decimals would carry a minus sign,
    // so it is rewritten as plain zero. With 1 decimal, -0.03 lies in (-0.05, 0) and becomes "0.0"
    // plus the suffix; decimals outside 0 to 3 are left alone.
    static const double thresholds[] = {0.5, 0.05, 0.005, 0.0005};
    static const char* const zeros[] = {"0", "0.0", "0.00", "0.000"};
    if (decimalsShown < 0 || decimalsShown > 3)
        return;
    const double value = knob.getValue();
    if (value > -thresholds[decimalsShown] && value < 0.0)
        label.setText(juce::String(zeros[decimalsShown]) + suffix, juce::dontSendNotification);
}

juce::String Knob_Kavo_Basic::numberText(double value, int decimalsShown) const
{
    // valueScale turns the knob value into the shown number: valueScale 100 and value 0.256 with 1
    // decimal give "25.6" followed by the suffix.
    return juce::String((double)valueScale * value, decimalsShown) + suffix;
}

void Knob_Kavo_Basic::writeValueText(juce::Slider& knob, juce::Label& label, int decimalsShown, bool endTextsAlways)
{
    const double value = knob.getValue();
    juce::String text;
    // Mode 3 shows minText at or below minValue and maxText at or above maxValue, testing the
    // minimum first. Without endTextsAlways an empty end text is skipped, and with neither end
    // text in use the label keeps its old text.
    if (valueLabelMode == 3)
    {
        const bool useMin = endTextsAlways || minText.isNotEmpty();
        const bool useMax = endTextsAlways || maxText.isNotEmpty();
        if (!useMin && !useMax)
            return;
        if (useMin && value <= minValue)
            text = minText;
        else if (useMax && value >= maxValue)
            text = maxText;
        else
            text = numberText(value, decimalsShown);
    }
    else
    {
        text = numberText(value, decimalsShown);
    }
    label.setText(text, juce::dontSendNotification);
}

void Knob_Kavo_Basic::showValueOnChange(juce::Slider& knob, juce::Label& label, juce::Component& background)
{
    showValueLabel(label, background);
    writeValueText(knob, label, decimals, false);
    fixNegativeZeroText(knob, label, decimals);
}

void Knob_Kavo_Basic::showValueOnDragStart(juce::Slider& knob, juce::Label& label, juce::Component& background)
{
    if (!knob.isMouseButtonDown())
        return;
    showValueLabel(label, background);
    writeValueText(knob, label, decimals, false);
    fixNegativeZeroText(knob, label, decimals);
    labelShown = true;
}

void Knob_Kavo_Basic::showResetValue(juce::Slider& knob, juce::Label& label, juce::Component& background)
{
    // Neither the reset nor the text change happens while the pointer is on the pop-up or its text
    // is being edited, so typing is not overwritten.
    if (label.isMouseOver(false) || label.isBeingEdited())
        return;
    showValueLabel(label, background);
    // The slider takes the value at once while notifying later, so the text written below already
    // shows resetValue.
    knob.setValue(resetValue, juce::sendNotificationAsync);
    writeValueText(knob, label, decimals, true);
    fixNegativeZeroText(knob, label, decimals);
    labelShown = true;
}

void Knob_Kavo_Basic::rewriteEditedValue(juce::Slider& knob, juce::Label& label, juce::Component&)
{
    if (label.isMouseOver(false) || label.isBeingEdited())
        return;
    writeValueText(knob, label, decimals, true);
    fixNegativeZeroText(knob, label, decimals);
    labelShown = true;
}

void Knob_Kavo_Basic::showValueOnDoubleClick(juce::Slider& knob, juce::Label& label, juce::Component& background,
                                             int decimalsShown)
{
    // decimalsShown comes from the caller rather than from decimals, so the editor can open with a
    // different precision from the pop-up's.
    if (!knob.isMouseOverOrDragging())
        return;
    showValueLabel(label, background);
    writeValueText(knob, label, decimalsShown, true);
    fixNegativeZeroText(knob, label, decimalsShown);
    label.showEditor();
}

void Knob_Kavo_Basic::showValueOnWheel(juce::Slider& knob, juce::Label& label, juce::Component& background)
{
    if (!knob.isMouseOver(false))
        return;
    showValueLabel(label, background);
    writeValueText(knob, label, decimals, true);
    fixNegativeZeroText(knob, label, decimals);
    labelShown = true;
}

void Knob_Kavo_Basic::showValueOnHover(juce::Slider& knob, juce::Label& label, juce::Component& background)
{
    // Shows the value only with the button up, the pointer over the knob and not over the label,
    // and no edit in progress; unlike the other show paths it leaves labelShown unchanged.
    if (label.isMouseOver(false) || label.isBeingEdited() || knob.isMouseButtonDown() || !knob.isMouseOver(false))
        return;
    showValueLabel(label, background);
    writeValueText(knob, label, decimals, false);
    fixNegativeZeroText(knob, label, decimals);
}
