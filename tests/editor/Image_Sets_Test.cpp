// The image sets share one decoded picture between holders, and the image cache keeps a released set's pictures for
// the cache timeout so that a holder rebuilt within it decodes nothing.
#include "editor/Image_Sets.h"
#include "support/Hang_Guard.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace juce
{
// JUCE's own step of its message loop (declared the same way inside juce_events); this build has no modal loops,
// so the test drives the loop itself while it waits for the image cache's sweep.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop for `milliseconds`; the image cache sweeps from a timer every 2 s.
void runMessagesFor(juce::uint32 milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(5);
}

template <typename Set> std::vector<juce::ImagePixelData*> pixelsOf(const Set& set)
{
    std::vector<juce::ImagePixelData*> pixels;
    for (auto& image : set.members)
        pixels.push_back(image.getPixelData());
    return pixels;
}

template <typename Set> bool allCached(const CorvaneImages::Id (&ids)[Set::memberCount])
{
    for (auto id : ids)
        if (!juce::ImageCache::getFromHashCode(imageCacheKey(CorvaneImages::get(id))).isValid())
            return false;
    return true;
}

template <typename Set> class Image_Sets : public ::testing::Test
{
  protected:
    void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
    void TearDown() override { juce::ImageCache::setCacheTimeout(5000); }
};

struct Main
{
    using Set = Main_Image_Set;
    static constexpr auto& ids = CorvaneImages::mainSet;
};
struct Browser
{
    using Set = Browser_Image_Set;
    static constexpr auto& ids = CorvaneImages::browserSet;
};
using Sets = ::testing::Types<Main, Browser>;
TYPED_TEST_SUITE(Image_Sets, Sets);

TYPED_TEST(Image_Sets, two_holders_share_one_decoded_picture_per_member_in_manifest_order)
{
    using Set = typename TypeParam::Set;
    const Set first, second;
    for (int n = 0; n < Set::memberCount; ++n)
    {
        const auto id = TypeParam::ids[n];
        const auto& layout = CorvaneImages::layout(id);
        SCOPED_TRACE(CorvaneImages::names[(int)id]);
        ASSERT_TRUE(first[n].isValid());
        EXPECT_EQ(first[n].getWidth(), layout.width);
        EXPECT_EQ(first[n].getHeight(), layout.height);
        EXPECT_EQ(first[n].getPixelData(), second[n].getPixelData());
        EXPECT_EQ(first[n].getPixelData(), fetchImage(id).getPixelData());
    }
}

TYPED_TEST(Image_Sets, a_holder_rebuilt_within_the_cache_timeout_finds_its_pictures_cached)
{
    using Set = typename TypeParam::Set;
    juce::ImageCache::setCacheTimeout(10000);
    auto holder = std::make_unique<Set>();
    const auto before = pixelsOf(*holder);
    holder.reset();

    runMessagesFor(2600); // a little longer than one sweep
    ASSERT_TRUE(allCached<Set>(TypeParam::ids));
    holder = std::make_unique<Set>();
    EXPECT_EQ(pixelsOf(*holder), before);
    holder.reset();

    // Past the timeout a sweep drops them, so running the message loop does let the cache sweep. Looking an image up
    // renews its time in the cache, so the test looks only between sweeps.
    juce::ImageCache::setCacheTimeout(0);
    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
    while (!dropped && std::chrono::steady_clock::now() < deadline)
    {
        runMessagesFor(500);
        dropped = !allCached<Set>(TypeParam::ids);
    }
    EXPECT_TRUE(dropped);
}
} // namespace
