// The editor's own picture decoding must give exactly the pixels juce's loader gives, and a compact filmstrip must
// put every frame together exactly as the whole decoded strip holds it: the pictures on screen may not change because
// they are held in less memory.
#include "editor/Compact_Filmstrip.h"
#include "editor/Image_Prefetch.h"
#include "editor/Picture_Decoding.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
using Id = CorvaneImages::Id;

// Whether two images hold the same format, size and bytes, and where they first differ.
::testing::AssertionResult samePixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> areaOfB)
{
    if (a.getFormat() != b.getFormat() || a.getWidth() != areaOfB.getWidth() || a.getHeight() != areaOfB.getHeight())
        return ::testing::AssertionFailure() << "format or size differs";
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t)(a.getWidth() * pa.pixelStride);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(pa.getLinePointer(y), pb.getPixelPointer(areaOfB.getX(), areaOfB.getY() + y), rowBytes) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

TEST(Picture_Decoding, every_picture_decodes_to_the_pixels_of_juces_loader)
{
    int ours = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& d = CorvaneImages::get((Id)i);
        const auto theirs = juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size());
        ASSERT_TRUE(theirs.isValid()) << CorvaneImages::names[i];
        const auto decoded = corvane::decodePicture(d);
        EXPECT_TRUE(samePixels(decoded, theirs, theirs.getBounds())) << CorvaneImages::names[i];

        corvane::Png_Rows rows(d.pointer(), (size_t)d.size());
        if (rows.open())
            ++ours;
    }
    // Every picture the generator writes is one the row reader takes, with alpha or without.
    EXPECT_EQ(ours, CorvaneImages::count);
}

TEST(Picture_Decoding, a_damaged_picture_is_refused_not_half_shown)
{
    const auto& d = CorvaneImages::get(Id::meter_gr_needle_1);
    const juce::MemoryBlock firstHalf(d.pointer(), (size_t)d.size() / 2);
    corvane::Png_Rows rows(firstHalf.getData(), firstHalf.getSize());
    ASSERT_TRUE(rows.open());
    std::vector<std::uint8_t> row((size_t)(rows.width() * rows.pixelBytes()));
    int read = 0;
    while (read < rows.height() && rows.readRow(row.data()))
        ++read;
    EXPECT_LT(read, rows.height());
    EXPECT_FALSE(rows.readRow(row.data())) << "nothing more is read after the damage";

    const std::uint8_t notAPicture[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    corvane::Png_Rows none(notAPicture, sizeof(notAPicture));
    EXPECT_FALSE(none.open());
}

TEST(Compact_Filmstrip, every_frame_of_every_strip_is_put_together_exactly)
{
    int strips = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto id = (Id)i;
        const auto& layout = CorvaneImages::layout(id);
        if (layout.frames < 2 || layout.pitch != layout.frameHeight)
            continue;
        SCOPED_TRACE(CorvaneImages::names[i]);
        const auto whole = corvane::decodePicture(CorvaneImages::get(id));
        const auto compact = corvane::Compact_Filmstrip::decode(id);
        ASSERT_NE(compact, nullptr);
        ASSERT_EQ(compact->frameCount(), layout.frames);
        EXPECT_EQ(compact->hasAlpha(), whole.hasAlphaChannel());
        const auto wholeBytes =
            (size_t)whole.getWidth() * (size_t)whole.getHeight() * (whole.hasAlphaChannel() ? 4 : 3);
        EXPECT_LT(compact->heldBytes(), wholeBytes);
        if (id == Id::meter_gr_needle_1 || id == Id::meter_gr_needle_2)
        {
            EXPECT_LT(compact->heldBytes(), wholeBytes / 10) << "a needle strip is held in a tenth of its pixels";
        }

        juce::Image frame;
        // In order and then jumping about: a frame is whole whatever was put together before it.
        std::vector<int> order;
        for (int f = 0; f < layout.frames; ++f)
            order.push_back(f);
        for (int f = layout.frames - 1; f >= 0; f -= 3)
            order.push_back(f);
        for (const int f : order)
        {
            compact->render(f, frame);
            ASSERT_TRUE(samePixels(frame, whole, {0, f * layout.frameHeight, layout.width, layout.frameHeight}))
                << "frame " << f;
        }
        // Past either end: the nearest frame.
        compact->render(layout.frames + 5, frame);
        EXPECT_TRUE(
            samePixels(frame, whole, {0, (layout.frames - 1) * layout.frameHeight, layout.width, layout.frameHeight}));
        compact->render(-1, frame);
        EXPECT_TRUE(samePixels(frame, whole, {0, 0, layout.width, layout.frameHeight}));
        ++strips;
    }
    EXPECT_GT(strips, 0);
}

TEST(Compact_Filmstrip, the_cache_shares_one_strip_and_lets_go_of_it_only_when_no_one_holds_it)
{
    corvane::releaseUnusedFilmstrips();
    ASSERT_EQ(corvane::cachedFilmstrip(Id::meter_gr_needle_2), nullptr);

    auto first =
        corvane::addFilmstripToCache(Id::meter_gr_needle_2, corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_2));
    ASSERT_NE(first, nullptr);
    auto second =
        corvane::addFilmstripToCache(Id::meter_gr_needle_2, corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_2));
    EXPECT_EQ(second, first) << "a strip filed later gives way to the one filed";
    EXPECT_EQ(corvane::cachedFilmstrip(Id::meter_gr_needle_2), first);

    corvane::releaseUnusedFilmstrips();
    EXPECT_EQ(corvane::cachedFilmstrip(Id::meter_gr_needle_2), first) << "still held here";

    const std::weak_ptr<const corvane::Compact_Filmstrip> watch = first;
    first.reset();
    corvane::releaseUnusedFilmstrips();
    EXPECT_FALSE(watch.expired()) << "the second holder still has it";
    second.reset();
    corvane::releaseUnusedFilmstrips();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(corvane::cachedFilmstrip(Id::meter_gr_needle_2), nullptr);
}
// Several strips asked for at once: the worker decodes the next while the message thread takes the ones done, which is
// where a hand-over without its lock would race (the ThreadSanitizer build runs this).
class Deferred_Filmstrips_Test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        corvane::releaseUnusedFilmstrips();
        ids = {Id::meter_gr_needle_1, Id::meter_gr_needle_2};
        for (int i = 0; i < CorvaneImages::count && ids.size() < 4; ++i)
        {
            const auto& layout = CorvaneImages::layout((Id)i);
            if (layout.frames > 1 && layout.pitch == layout.frameHeight && (Id)i != ids[0] && (Id)i != ids[1])
                ids.push_back((Id)i);
        }
        ASSERT_EQ(ids.size(), 4u);
    }
    void TearDown() override { corvane::releaseUnusedFilmstrips(); }

    std::vector<Id> ids;
};

TEST_F(Deferred_Filmstrips_Test, strips_asked_for_together_arrive_once_each_on_the_message_thread_and_filed)
{
    std::map<Id, int> arrivals;
    std::vector<corvane::Deferred_Filmstrips::Strip> held;
    {
        corvane::Deferred_Filmstrips deferred(
            [&](Id id, const corvane::Deferred_Filmstrips::Strip& strip)
            {
                EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
                EXPECT_EQ(strip, corvane::cachedFilmstrip(id)) << "filed before the arrival call";
                ++arrivals[id];
                held.push_back(strip);
            });
        for (const auto id : ids)
            EXPECT_EQ(deferred.fetch(id), nullptr);
        EXPECT_EQ(deferred.fetch(ids[0]), nullptr) << "asking again for a strip on its way";
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        EXPECT_TRUE(arrivals.empty() && deferred.pending()) << "nothing is decoded before start()";

        deferred.start();
        ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return !deferred.pending(); }, std::chrono::minutes(5)));
        for (const auto id : ids)
        {
            SCOPED_TRACE(CorvaneImages::names[(int)id]);
            EXPECT_EQ(arrivals[id], 1);
            const auto cached = deferred.fetch(id);
            ASSERT_NE(cached, nullptr) << "a strip that arrived is fetched from the cache";
            EXPECT_EQ(cached->frameCount(), CorvaneImages::layout(id).frames);
        }
    }
    EXPECT_EQ(arrivals.size(), ids.size());
}

TEST_F(Deferred_Filmstrips_Test, a_holder_destroyed_with_strips_on_their_way_joins_its_worker_and_calls_no_one)
{
    int calls = 0;
    {
        corvane::Deferred_Filmstrips deferred([&](Id, const corvane::Deferred_Filmstrips::Strip&) { ++calls; });
        for (const auto id : ids)
            deferred.fetch(id);
        deferred.start();
    }
    // Whatever the worker finished before it was joined is never handed to the holder that is gone.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
    EXPECT_EQ(calls, 0);
}
} // namespace
