#include "Fuzz_Support.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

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
    static juce::File folder;
    return folder;
}
} // namespace

void initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    // Kept for the life of the process and never torn down: libFuzzer ends the process with exit(), and JUCE's
    // shutdown would then run after function-local statics it relies on were already destroyed.
    static auto* juceKeptAlive = new juce::ScopedJuceInitialiser_GUI();
    (void)juceKeptAlive;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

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
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

void writeBytes(const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData(data, size);
}
} // namespace corvane::fuzz
