#include "processor/Host_Input.h"

#include "shared_constants/Utf8_Text.h"

namespace corvane
{
std::string hostText(const char16_t* units, size_t capacity)
{
    if (units == nullptr || capacity == 0)
        return {};
    // The one decoder of the shared code (and of JUCE's String), so a broken sequence becomes what it becomes
    // everywhere else.
    const utf8::Units_Input<char16_t> in{units, units + capacity};
    std::string text(utf8::measure(in), '\0');
    text.resize(utf8::write(in, text.data(), text.size()));
    return text;
}

void Vst3_Awaiting_Controllers::add(void* controller)
{
    const std::lock_guard<std::mutex> lock(mutex);
    if (std::find(waiting.begin(), waiting.end(), controller) == waiting.end())
        waiting.push_back(controller);
}

void Vst3_Awaiting_Controllers::remove(void* controller)
{
    const std::lock_guard<std::mutex> lock(mutex);
    waiting.erase(std::remove(waiting.begin(), waiting.end(), controller), waiting.end());
}

Vst3_Awaiting_Controllers& awaitingVst3Controllers()
{
    // Never destroyed: a host may release a controller while the module's statics are being torn down.
    static auto* controllers = new Vst3_Awaiting_Controllers();
    return *controllers;
}
} // namespace corvane
