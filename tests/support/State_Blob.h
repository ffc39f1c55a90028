// A plug-in state as a host hands it back: JUCE's binary XML frame around the given text, for tests and benchmarks
// that feed the state reader documents of their own.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace corvane_test
{
inline juce::MemoryBlock stateBlob(const std::string& xml)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out(blob, false);
    out.writeInt(0x21324356); // "VC2!"
    out.writeInt(static_cast<int>(xml.size() + 1));
    out.write(xml.data(), xml.size());
    out.writeByte(0);
    out.flush();
    return blob;
}
} // namespace corvane_test
