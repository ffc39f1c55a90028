// Kavo_Plugin_Template_Editor: the options menu's and the lock panels' changes applied to the rest of the user
// interface, and the options file kept up to date. Both run at the end of every paintOverChildren.
#include "editor/Kavo_Plugin_Template_Editor.h"

#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"

void Kavo_Plugin_Template_Editor::setMeterRangesEverywhere(int topLevelDb)
{
    meterMaster->setMeterRanges(topLevelDb);
    meterOver->setMeterRanges(topLevelDb);
    browser->panels().setFlavorMeterRanges(topLevelDb);
}

void Kavo_Plugin_Template_Editor::applyMenuChanges()
{
    using namespace corvane;
    auto& changes = browser->menu().changes();
    auto& panels = browser->panels();

    // Each served flag is cleared and marks the options for saving.
    const auto serve = [this](bool& flag)
    {
        if (!flag)
            return false;
        flag = false;
        optionsDirty = true;
        return true;
    };

    if (serve(changes.weightChanged))
        panels.applySliderWeight();
    if (serve(changes.meterChanged))
        setMeterRangesEverywhere((int)meterScale);
    serve(changes.materialChanged);
    if (serve(changes.animeChanged))
    {
        panels.layoutFlavorPopup();
        browser->applyAnimationOption();
    }
    if (serve(changes.step1Changed))
        panels.setPreampKnobSteps(step1OnOff);
    if (serve(changes.step2Changed))
        panels.applyStepOption();
    serve(changes.updateSwitchChanged);

    if (changes.resetRequest)
    {
        // The first reset after the preset lists last covered the editor also returns the window to the size class's
        // scale; later ones keep the size the user chose.
        const bool resetScale = !scaleResetDone;
        if (resetScale)
        {
            updateSizeClass();
            processor.resizeScale = processor.defaultUiScale;
            processor.uiScale = processor.resizeScale;
        }
        sliderWeight = 1.0;
        browser->menu().setWeightKnobValue(1.0);
        panels.applySliderWeight();
        setMeterRangesEverywhere(0);
        browser->menu().setMeterKnobValue(0.0);
        meterScale = 0.0f;
        animeOnOff = false;
        panels.setPreampKnobSteps(step1OnOff);
        panels.applyStepOption();
        step1OnOff = false;
        step2OnOff = false;
        if (resetScale)
            applyUiScale();
        panels.layoutFlavorPopup();
        browser->applyAnimationOption();
        optionsDirty = true;
        scaleResetDone = true;
        changes.resetRequest = false;
    }

    if (browser->takeLockToggleChanged())
        optionsDirty = true;
    if (browser->takeLockPanelChanged())
        optionsDirty = true;
}

void Kavo_Plugin_Template_Editor::saveOptions()
{
    if (!optionsDirty)
        return;
    // A failed write is not retried: the values stay in memory and the next change writes the whole file again.
    corvane::writeOptionsFile(processor);
    optionsDirty = false;
}
