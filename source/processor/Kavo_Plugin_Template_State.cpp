// Kavo_Plugin_Template, state: the host's project state, and the hand-over of a restore to the message thread.
//
// The format: the parameter tree as JUCE binary XML ("VC2!", 32-bit length, UTF-8 XML, a zero byte),
// with the 13 browser properties on its root. "Gain Reduction" lives outside the tree and is never saved.

#include "processor/Kavo_Plugin_Template.h"
#include "processor/Owned_State.h"
#include "processor/State_Reader.h"
#include "shared_constants/Number_Input.h"

// A restore on a host thread that is not the message thread waits here until the message thread installs it, so the
// editor and the preset browser, which read the tree's properties on the message thread, never see it half-written.
class Kavo_Plugin_Template::State_Hand_Over : private juce::AsyncUpdater
{
  public:
    explicit State_Hand_Over(Kavo_Plugin_Template& owner) : processor(owner) {}
    ~State_Hand_Over() override { cancelPendingUpdate(); }

    // Host thread.
    void post(Restored_State restored)
    {
        {
            const juce::ScopedLock lock(pendingLock);
            pending = std::move(restored);
        }
        triggerAsyncUpdate();
    }

    // Message thread.
    void takeUp()
    {
        Restored_State restored;
        {
            const juce::ScopedLock lock(pendingLock);
            std::swap(restored, pending);
        }
        if (restored.tree.isValid())
            processor.installRestoredState(restored);
    }

    // Any host thread: the state waiting to be installed, or an invalid tree.
    juce::ValueTree waiting() const
    {
        const juce::ScopedLock lock(pendingLock);
        return pending.tree.createCopy();
    }

  private:
    void handleAsyncUpdate() override { takeUp(); }

    Kavo_Plugin_Template& processor;
    juce::CriticalSection pendingLock;
    Restored_State pending;
};

void Kavo_Plugin_Template::startStateHandOver()
{
    stateHandOver.reset(new State_Hand_Over(*this));
}

void Kavo_Plugin_Template::State_Hand_Over_Deleter::operator()(State_Hand_Over* handOver) const noexcept
{
    delete handOver;
}

void Kavo_Plugin_Template::takeUpHandedOverState()
{
    stateHandOver->takeUp();
}

namespace
{
// Only what the plug-in owns is written, so the blob stays within what the reader accepts whatever else the tree
// holds.
void writeState(const juce::ValueTree& tree, juce::MemoryBlock& destData)
{
    if (const auto xml = tree.createXml())
    {
        juce::AudioProcessor::copyXmlToBinary(*corvane::ownedStateXml(*xml), destData);
        jassert(destData.getSize() <= corvane::State_Limits{}.maxBlobBytes);
    }
}
} // namespace

void Kavo_Plugin_Template::getStateInformation(juce::MemoryBlock& destData)
{
    // A restore still on its way to the message thread is the state: a host that restores and saves at once on its
    // own thread gets back what it restored.
    if (const auto waiting = stateHandOver->waiting(); waiting.isValid())
    {
        writeState(waiting, destData);
        return;
    }

    // copyState() first copies the parameters' current values into the tree; the tree alone lags behind them until
    // JUCE's timer runs, and a save right after a change would lose it.
    writeState(valueTreeState.copyState(), destData);
}

void Kavo_Plugin_Template::sanitiseRestoredParameters(juce::XmlElement& xml) const
{
    // A project file is outside input: a value that is not a finite number must never reach a parameter (JUCE reads
    // "nan" and "inf" as numbers). Such a value becomes the parameter's default.
    // JUCE's own number reader overflows a signed integer on an exponent of many digits, so every value is read here
    // with the strict number reader and written back in JUCE's exact form before JUCE reads it.
    // Only the PARAM children of known ids reach here (ownedStateXml); each is checked all the same.
    // A value is written as the parameter will hold it (within its range, on its steps, at its precision), so the
    // tree says what JUCE would write back: whichever instance saves the restored state, it saves the same bytes.
    const auto heldValue = [](const juce::RangedAudioParameter& p, double value)
    {
        const auto& range = p.getNormalisableRange();
        const auto within = juce::jlimit(static_cast<double>(range.start), static_cast<double>(range.end), value);
        return static_cast<double>(p.convertFrom0to1(p.convertTo0to1(static_cast<float>(within))));
    };
    const auto defaultOf = [](const juce::RangedAudioParameter& p)
    { return static_cast<double>(p.convertFrom0to1(p.getDefaultValue())); };
    for (auto* child : xml.getChildIterator())
    {
        auto* p = valueTreeState.getParameter(child->getStringAttribute("id"));
        const auto value = corvane::readNumber(child->getStringAttribute("value"));
        if (value && p != nullptr)
            child->setAttribute("value", heldValue(*p, *value));
        else if (value)
            child->setAttribute("value", *value);
        else if (p != nullptr)
            child->setAttribute("value", defaultOf(*p));
        else
            child->removeAttribute("value");
    }

    // A parameter the project lacks, or holds without a value, is set to its default by JUCE's replaceState. Written
    // into the tree here, it is set so on a host thread too, at once with the others rather than when the message
    // thread installs the tree, and every save after the restore holds its value.
    for (const auto* id : ParamId::All)
    {
        if (xml.getChildByAttribute("id", id) != nullptr)
            continue;
        if (auto* p = valueTreeState.getParameter(id))
        {
            auto* child = xml.createNewChildElement("PARAM");
            child->setAttribute("id", id);
            child->setAttribute("value", defaultOf(*p));
        }
    }
}

void Kavo_Plugin_Template::setStateInformation(const void* data, int sizeInBytes)
{
    if (sizeInBytes > 0)
        restoreState(data, static_cast<size_t>(sizeInBytes));
}

bool Kavo_Plugin_Template::restoreState(const void* data, size_t size)
{
    // A blob that does not decode to our tree, or goes past the reader's limits, is rejected whole: the tree, the
    // browser properties and every flag stay as they were.
    if (data == nullptr || size == 0)
        return false;
    const auto read = corvane::readStateXml(data, size, corvane::stateNames());
    // Checked against the state type, not the live tree's type: the message thread may be replacing that tree.
    if (read == nullptr || !read->hasTagName(ParamId::State_Type))
        return false;
    // Whatever else a project holds is left behind: kept, it would be saved again, escaped and larger, until the
    // project no longer restores.
    const auto xml = corvane::ownedStateXml(*read);

    sanitiseRestoredParameters(*xml);
    Restored_State restored;
    restored.tree = juce::ValueTree::fromXml(*xml);
    // The browser properties are rewritten before anyone can see the tree.
    rewriteBrowserPropertiesAfterRestore(restored);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        installRestoredState(restored);
    }
    else
    {
        // The sound follows at once: parameters may be set from any thread. The tree itself waits for the message
        // thread.
        setParametersFrom(restored.tree);
        stateHandOver->post(std::move(restored));
    }

    // The stages follow the parameters from the next block on. The host may call this on any thread, so the work is
    // requested from the audio thread rather than done here.
    applyParametersPending = true;
    return true;
}

void Kavo_Plugin_Template::setParametersFrom(const juce::ValueTree& tree)
{
    static const juce::Identifier idProperty("id"), valueProperty("value");
    for (const auto& child : tree)
    {
        if (!child.hasProperty(valueProperty))
            continue;
        if (auto* p = valueTreeState.getParameter(child[idProperty].toString()))
        {
            const auto normalised = p->convertTo0to1(static_cast<float>(static_cast<double>(child[valueProperty])));
            if (normalised != p->getValue())
                p->setValueNotifyingHost(normalised);
        }
    }
}

void Kavo_Plugin_Template::installRestoredState(const Restored_State& restored)
{
    valueTreeState.replaceState(restored.tree);
    if (restored.patchNameFromTreeA)
        patchNameFromTreeA = true;
    if (restored.patchNameFromTreeB)
        patchNameFromTreeB = true;
    // Last: the browser re-reads the tree when it sees this, so everything else must be in place.
    stateRestored = true;
}

void Kavo_Plugin_Template::rewriteBrowserPropertiesAfterRestore(Restored_State& restored)
{
    namespace ids = corvane::Browser_Ids;
    auto& state = restored.tree;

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
        restored.patchNameFromTreeA = true;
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
        // Slot B's origin, as it reads: missing or in other words, it would be written anew by the next restore, and
        // the project would save differently each time it is reopened.
        state.setProperty(ids::Undo_Factory_or_UserB, false, nullptr);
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
        state.setProperty(ids::Undo_Factory_or_UserB, true, nullptr);
        restored.patchNameFromTreeB = true;
        state.setProperty(ids::Undo_Change_AB, 0, nullptr);
    }

    state.setProperty(ids::Patch_Edit_A, false, nullptr);
    state.setProperty(ids::Patch_Edit_B, false, nullptr);
}
