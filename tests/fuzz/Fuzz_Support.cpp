/*
 * Sets up a fuzzing process and gives fuzz targets shared checks that trap the process on failure.
 * initialise starts JUCE's GUI support, makes the calling thread the message thread and points
 * HOME at a fresh temp folder holding .config and Documents. home returns that folder, and it
 * stays empty until initialise has run, so initialise must come first. deliverMessages runs queued
 * messages. checkStateRoundTrip restores saved state into a new processor and compares it with the
 * old one. processBlockMustBeFinite and checkNothingEscaped check audio output and files written
 * under home.
 */
#include "Fuzz_Support.h"

#include "processor/Kavo_Plugin_Template.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace juce
{
// The message loop's own dispatch step (juce_events); the plug-in build has no modal loops.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace corvane::fuzz
{
namespace
{
juce::File& homeFolder()
{
    // Empty until initialise sets it; checkNothingEscaped starts its walk from here.
    static juce::File folder;
    return folder;
}
} // namespace

void initialise()
{
    // Repeat calls return at once, so each process gets one JUCE initialiser and one home folder.
    static bool done = false;
    if (done)
        return;
    done = true;

    // Kept for the life of the process and never torn down: libFuzzer ends the process with exit(), and JUCE's
    // shutdown would then run after function-local statics it relies on were already destroyed.
    static auto* juceKeptAlive = new juce::ScopedJuceInitialiser_GUI();
    (void)juceKeptAlive;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // A random 64-bit suffix gives each process its own folder, so parallel fuzz runs don't share
    // files.
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                      .getChildFile("corvane-fuzz-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    folder.getChildFile(".config").createDirectory();
    folder.getChildFile("Documents").createDirectory();
    ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    homeFolder() = folder;
}

juce::File home()
{
    return homeFolder();
}

void deliverMessages()
{
    // Stops once the queue is empty, or after 1000 messages if handlers keep posting more.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

void writeBytes(const juce::File& file, const uint8_t* data, size_t size)
{
    // Parent folders are made first, so a path several levels deep can still be written.
    file.getParentDirectory().createDirectory();
    file.replaceWithData(data, size);
}

void processBlockMustBeFinite(Kavo_Plugin_Template& processor)
{
    // Never deleted, like JUCE itself here.
    static auto& buffer = *new juce::AudioBuffer<float>(2, 64);
    static auto& midi = *new juce::MidiBuffer();
    // Cleared on every call because the buffer is reused; one 0.5 sample at the start of channel 0
    // gives the processor non-silent input.
    buffer.clear();
    buffer.setSample(0, 0, 0.5f);
    processor.processBlock(buffer, midi);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
            if (!std::isfinite(buffer.getSample(channel, sample)))
                __builtin_trap();
}

void checkStateRoundTrip(Kavo_Plugin_Template& accepted)
{
    namespace ids = corvane::Browser_Ids;
    juce::MemoryBlock saved;
    accepted.getStateInformation(saved);

    auto fresh = std::make_unique<Kavo_Plugin_Template>();
    fresh->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    // Queued messages run before stateRestored is read.
    deliverMessages();
    if (!fresh->stateRestored)
        __builtin_trap();

    // Each parameter's value must match exactly, with no tolerance.
    for (auto* id : ParamId::All)
        if (fresh->valueTreeState.getParameter(id)->getValue() != accepted.valueTreeState.getParameter(id)->getValue())
            __builtin_trap();

    const auto& before = accepted.valueTreeState.state;
    const auto& after = fresh->valueTreeState.state;
    for (const auto* id :
         {&ids::Patch_Edit_A, &ids::Patch_Edit_B, &ids::Undo_PatchSelect_Factory_A, &ids::Undo_PatchSelect_Factory_B,
          &ids::Undo_PatchSelect_User_A, &ids::Undo_PatchSelect_User_B, &ids::Undo_Factory_or_UserA,
          &ids::Undo_Factory_or_UserB, &ids::Undo_Change_AB, &ids::Undo_PatchName_Factory_A,
          &ids::Undo_PatchName_User_A, &ids::Undo_PatchName_Factory_B, &ids::Undo_PatchName_User_B})
        if (before[*id].toString() != after[*id].toString())
            __builtin_trap();
}

void checkNothingEscaped(const juce::File& inside, const juce::Array<juce::File>& allowed)
{
    // Walked by hand, one level at a time, so that a link is caught rather than followed.
    juce::Array<juce::File> folders{home()};
    while (!folders.isEmpty())
    {
        // Taking the last folder each time makes the array a stack, so the walk is depth-first.
        const auto folder = folders.removeAndReturn(folders.size() - 1);
        for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        {
            if (entry.isSymbolicLink())
                __builtin_trap();
            // Entries are checked one by one, so listing a folder in allowed does not allow what
            // lies inside it.
            if (entry != inside && !entry.isAChildOf(inside) && !allowed.contains(entry))
                __builtin_trap();
            if (entry.isDirectory())
                folders.add(entry);
        }
    }
}
} // namespace corvane::fuzz
