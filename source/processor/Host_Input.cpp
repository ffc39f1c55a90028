#include "processor/Host_Input.h"

namespace corvane
{
namespace
{
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    else
    {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit < 0xdc00;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xdc00 && unit < 0xe000;
}
} // namespace

std::string hostText(const char16_t* units, size_t capacity)
{
    std::string text;
    if (units == nullptr)
        return text;
    for (size_t i = 0; i < capacity && units[i] != 0; ++i)
    {
        const char16_t unit = units[i];
        if (isHighSurrogate(unit) && i + 1 < capacity && isLowSurrogate(units[i + 1]))
        {
            appendUtf8(text, 0x10000 + ((static_cast<char32_t>(unit - 0xd800) << 10) | (units[i + 1] - 0xdc00)));
            ++i;
        }
        else if (isHighSurrogate(unit) || isLowSurrogate(unit))
        {
            appendUtf8(text, 0xfffd);
        }
        else
        {
            appendUtf8(text, unit);
        }
    }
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
