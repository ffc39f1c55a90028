#include "editor/Image_Sets.h"

namespace
{
static_assert(std::size(CorvaneImages::mainSet) == Main_Image_Set::memberCount);
static_assert(std::size(CorvaneImages::browserSet) == Browser_Image_Set::memberCount);

// Members are fetched in member order and released in reverse.
template <size_t N> void fetchMembers(std::array<juce::Image, N>& members, const CorvaneImages::Id (&ids)[N])
{
    for (size_t i = 0; i < N; ++i)
        members[i] = fetchImage(ids[i]);
}

template <size_t N> void releaseMembers(std::array<juce::Image, N>& members)
{
    for (size_t i = N; i-- > 0;)
        members[i] = juce::Image();
}
} // namespace

juce::Image fetchImage(CorvaneImages::Id id)
{
    const auto& d = CorvaneImages::get(id);
    return juce::ImageCache::getFromMemory(d.pointer(), d.size());
}

Main_Image_Set::Main_Image_Set()
{
    fetchMembers(members, CorvaneImages::mainSet);
}
Main_Image_Set::~Main_Image_Set()
{
    releaseMembers(members);
}

Browser_Image_Set::Browser_Image_Set()
{
    fetchMembers(members, CorvaneImages::browserSet);
}
Browser_Image_Set::~Browser_Image_Set()
{
    releaseMembers(members);
}
