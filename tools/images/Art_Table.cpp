// Which routine draws which image. Finished art registers here by name pattern (juce::String::matchesWildcard, so
// "eq_higain_strip_m*" covers the three models); every image without an entry is drawn as a stand-in.
#include "Image_Art.h"

namespace Image_Art
{
namespace
{
struct Art_Entry
{
    const char* pattern;
    Draw_Frame routine;
};

// First match wins. Empty until the finished art lands.
constexpr Art_Entry artTable[] = {
    {"", nullptr},
};
} // namespace

Draw_Frame routineFor(const Image_Manifest::Entry& entry)
{
    for (auto& a : artTable)
        if (a.routine != nullptr && entry.name.matchesWildcard(a.pattern, false))
            return a.routine;
    return drawStandIn;
}
} // namespace Image_Art
