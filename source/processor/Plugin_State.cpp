// The host's project state: the parameter tree as JUCE binary XML ("VC2!", 32-bit length, UTF-8 XML, a zero byte),
// with the 13 browser properties on its root. "Gain Reduction" lives outside the tree and is never saved.

#include "processor/Kavo_Plugin_Template.h"

#include <cmath>

void Kavo_Plugin_Template::getStateInformation(juce::MemoryBlock& destData)
{
    // copyState() first copies the parameters' current values into the tree; the tree alone lags behind them until
    // JUCE's timer runs, and a save right after a change would lose it.
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void Kavo_Plugin_Template::sanitiseRestoredParameters(juce::XmlElement& xml) const
{
    // A project file is outside input: a value that is not a finite number must never reach a parameter (JUCE reads
    // "nan" and "inf" as numbers). Such a value becomes the parameter's default.
    for (auto* child : xml.getChildWithTagNameIterator("PARAM"))
    {
        if (!child->hasAttribute("value"))
            continue;

        const auto value = child->getDoubleAttribute("value");
        if (std::isfinite(value))
            continue;

        if (auto* p = valueTreeState.getParameter(child->getStringAttribute("id")))
            child->setAttribute("value", static_cast<double>(p->convertFrom0to1(p->getDefaultValue())));
        else
            child->removeAttribute("value");
    }
}

void Kavo_Plugin_Template::setStateInformation(const void* data, int sizeInBytes)
{
    // A blob that does not decode to our tree is rejected whole: the tree, the browser properties and every flag stay
    // as they were.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(valueTreeState.state.getType()))
        return;

    sanitiseRestoredParameters(*xml);
    valueTreeState.replaceState(juce::ValueTree::fromXml(*xml));

    // The stages follow the parameters from the next block on. The host may call this on any thread, so the work is
    // requested from the audio thread rather than done here.
    applyParametersPending = true;

    rewriteBrowserPropertiesAfterRestore();

    // Raised last: whoever sees it finds the restore complete, browser properties included.
    stateRestored = true;
}

void Kavo_Plugin_Template::rewriteBrowserPropertiesAfterRestore()
{
    namespace ids = corvane::Browser_Ids;
    auto state = valueTreeState.state;

    const bool slotBActive = state[ids::Undo_Change_AB];
    const bool slotAUser = state[ids::Undo_Factory_or_UserA];
    const bool slotBUser = state[ids::Undo_Factory_or_UserB];
    const auto factoryNameB = state[ids::Undo_PatchName_Factory_B].toString();
    const auto factorySelectB = state[ids::Undo_PatchSelect_Factory_B].toString();
    const auto userNameB = state[ids::Undo_PatchName_User_B].toString();

    // The restored sound always sits in slot A; slot B's description starts afresh. A user preset's row is not
    // carried over (the browser finds it again by name); a factory preset's row is.
    if (!slotBActive && !slotAUser)
    {
        state.setProperty(ids::Undo_PatchName_Factory_B, "Default", nullptr);
        state.setProperty(ids::Undo_PatchSelect_Factory_B, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_User_A, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_User_B, -1, nullptr);
        state.setProperty(ids::Undo_Factory_or_UserB, false, nullptr);
    }
    else if (!slotBActive)
    {
        state.setProperty(ids::Undo_PatchName_User_B, "Default", nullptr);
        state.setProperty(ids::Undo_PatchSelect_Factory_A, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_Factory_B, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_User_B, -1, nullptr);
        state.setProperty(ids::Undo_Factory_or_UserB, true, nullptr);
        patchNameFromTreeA = true;
    }
    else if (!slotBUser)
    {
        state.setProperty(ids::Undo_PatchName_Factory_A, factoryNameB, nullptr);
        state.setProperty(ids::Undo_PatchName_Factory_B, "Default", nullptr);
        state.setProperty(ids::Undo_PatchSelect_Factory_A, factorySelectB, nullptr);
        state.setProperty(ids::Undo_PatchSelect_Factory_B, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_User_A, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_User_B, -1, nullptr);
        state.setProperty(ids::Undo_Factory_or_UserA, false, nullptr);
        state.setProperty(ids::Undo_Change_AB, 0, nullptr);
    }
    else
    {
        state.setProperty(ids::Undo_PatchName_User_A, userNameB, nullptr);
        state.setProperty(ids::Undo_PatchName_User_B, "Default", nullptr);
        state.setProperty(ids::Undo_PatchSelect_User_A, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_Factory_A, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_Factory_B, -1, nullptr);
        state.setProperty(ids::Undo_PatchSelect_User_B, -1, nullptr);
        state.setProperty(ids::Undo_Factory_or_UserA, true, nullptr);
        patchNameFromTreeB = true;
        state.setProperty(ids::Undo_Change_AB, 0, nullptr);
    }

    state.setProperty(ids::Patch_Edit_A, false, nullptr);
    state.setProperty(ids::Patch_Edit_B, false, nullptr);
}
