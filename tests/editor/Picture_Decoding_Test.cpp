// The editor's own picture decoding must give exactly the pixels juce's loader gives, and a compact filmstrip must
// put every frame together exactly as the whole decoded strip holds it: the pictures on screen may not change because
// they are held in less memory. Anything else, a damaged picture or a kind the generator never writes, gives an empty
// image and never reaches juce's loader, which crashes on a truncated file.
#include "Png_Writer.h"
#include "editor/Compact_Filmstrip.h"
#include "editor/Image_Prefetch.h"
#include "editor/Picture_Decoding.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using Id = CorvaneImages::Id;

// Whether two images hold the same format, size and bytes, and where they first differ.
::testing::AssertionResult samePixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> areaOfB)
{
    // The format check also guarantees that both images use the same pixel stride. That is what
    // lets one byte count per row, taken from a, serve for the compare against b as well.
    if (a.getFormat() != b.getFormat() || a.getWidth() != areaOfB.getWidth() || a.getHeight() != areaOfB.getHeight())
        return ::testing::AssertionFailure() << "format or size differs";
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    // Only the pixel bytes of a row are compared: width × stride. For example, 37 RGB pixels with
    // a stride of 3 give 111 bytes. Any padding at the end of a row in either image is never read.
    const auto rowBytes = (size_t)(a.getWidth() * pa.pixelStride);
    // Row y of a is matched against the row of b that starts at the area's corner, shifted down by
    // y. This lets a single frame be checked against its slice of a whole filmstrip.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(pa.getLinePointer(y), pb.getPixelPointer(areaOfB.getX(), areaOfB.getY() + y), rowBytes) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// Each embedded picture is decoded twice, once by juce's loader and once by the editor's own
// decoder. The two results must match byte for byte.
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

        // The row reader is opened separately to count how many embedded pictures it accepts. Any
        // count short of CorvaneImages::count means some picture falls back or fails.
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
    // Only the first half of the bytes is kept. The header survives intact, so open() succeeds,
    // and the damage only shows up part way through reading the rows.
    const juce::MemoryBlock firstHalf(d.pointer(), (size_t)d.size() / 2);
    corvane::Png_Rows rows(firstHalf.getData(), firstHalf.getSize());
    ASSERT_TRUE(rows.open());
    std::vector<std::uint8_t> row((size_t)(rows.width() * rows.pixelBytes()));
    int read = 0;
    // The loop stops at the first row that fails to read. Reaching the full height would mean the
    // cut file had still yielded every row.
    while (read < rows.height() && rows.readRow(row.data()))
        ++read;
    EXPECT_LT(read, rows.height());
    // After a failed row, the reader must stay failed rather than go on and return bytes from
    // beyond the damage.
    EXPECT_FALSE(rows.readRow(row.data())) << "nothing more is read after the damage";

    // These bytes are short and lack the PNG signature, so open() must refuse them before reading
    // anything else.
    const std::uint8_t notAPicture[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    corvane::Png_Rows none(notAPicture, sizeof(notAPicture));
    EXPECT_FALSE(none.open());
}

using Bytes = std::vector<unsigned char>;

juce::Image decode(const Bytes& file)
{
    // The vector is passed to decodePicture as a range of begin and end pointers.
    return corvane::decodePicture({file.data(), file.data() + file.size()});
}

// A small picture with every channel varying, written by the generator's own encoder.
Bytes generatorPicture(bool alpha)
{
    // The picture is 37 × 23 and is cleared at creation. The damage cases further on depend on
    // these dimensions.
    juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, 37, 23, true);
    // Each channel is cast to uint8, so the larger products wrap around. For example, x·y reaches
    // 36·22 = 792, and alpha reaches 40 + 9·36 = 364; both wrap modulo 256. This keeps every
    // channel varying across the picture.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(x, y,
                             juce::Colour((juce::uint8)(x * 7), (juce::uint8)(y * 11), (juce::uint8)(x * y),
                                          (juce::uint8)(alpha ? 40 + 9 * x : 255)));
    const auto file = Png_Writer::encode(image);
    const auto* bytes = static_cast<const unsigned char*>(file.getData());
    return Bytes(bytes, bytes + file.getSize());
}

// Where each chunk of a PNG starts (its length field) and its type.
struct Chunk
{
    size_t at;
    std::string type;
    size_t length;
};

// Walks the chunks after the 8-byte signature. Each chunk takes 12 bytes of framing (length, type
// and check value) plus its contents. The walk stops once fewer than 12 bytes remain, so a
// truncated tail is not listed.
std::vector<Chunk> chunksOf(const Bytes& file)
{
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= file.size();)
    {
        // The length field is a big-endian 32-bit value.
        const size_t length = ((size_t)file[at] << 24) | ((size_t)file[at + 1] << 16) | ((size_t)file[at + 2] << 8) |
                              (size_t)file[at + 3];
        chunks.push_back({at, std::string(file.begin() + (long)at + 4, file.begin() + (long)at + 8), length});
        // Skipping 12 + length moves to the next chunk's length field. For example, the 13-byte
        // header chunk that starts at 8 is followed by a chunk at 33.
        at += 12 + length;
    }
    return chunks;
}

// Sets a chunk's check value to match its (altered) contents, so that the damage reaches the decoder's later stages.
void resealChunk(Bytes& file, const Chunk& c)
{
    // The check value covers the 4 type bytes plus the contents, but not the length field. It is
    // written big-endian directly after the contents.
    const auto crc = (juce::uint32)crc32(0, file.data() + c.at + 4, (uInt)(c.length + 4));
    for (int i = 0; i < 4; ++i)
        file[c.at + 8 + c.length + (size_t)i] = (unsigned char)(crc >> (24 - 8 * i));
}

Chunk chunk(const std::vector<Chunk>& chunks, const char* type)
{
    for (const auto& c : chunks)
        if (c.type == type)
            return c;
    // A missing chunk throws, so a damage case that expects a chunk fails loudly instead of
    // cutting at an arbitrary offset.
    throw std::runtime_error(std::string("no ") + type + " chunk");
}

// A valid PNG of a kind the generator never writes: the given bit depth, colour type and interlacing, every sample
// filled, rows unfiltered. Palette pictures carry a palette; `extra` chunks go before the data.
Bytes otherKindOfPicture(int depth, int colourType, bool interlaced,
                         const std::vector<std::pair<std::string, Bytes>>& extra = {})
{
    const int width = 5, height = 6;
    // Samples per pixel come from the PNG colour type: 0 is grey, 2 is RGB, 3 is a palette index,
    // 4 is grey and alpha, and 6 is RGBA.
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : 4;
    // A row's bits are rounded up to whole bytes. For example, 1-bit grey at width 5 gives (5 + 7)
    // / 8 = 1 byte, and 16-bit RGB gives (5·3·16 + 7) / 8 = 30 bytes.
    const auto rowBytes = [&](int w) { return (size_t)((w * channels * depth + 7) / 8); };
    Bytes raw;
    const auto addRows = [&](int w, int h)
    {
        // An Adam7 pass can be empty for small pictures. An empty pass contributes no rows at all,
        // not even filter bytes.
        if (w <= 0 || h <= 0)
            return;
        for (int y = 0; y < h; ++y)
        {
            // Each row starts with filter type 0, so the samples that follow are stored as they
            // are.
            raw.push_back(0);
            // Palette pictures use index 0 everywhere, which is the only entry the palette chunk
            // provides. Other kinds get varying sample values.
            for (size_t i = 0; i < rowBytes(w); ++i)
                raw.push_back((unsigned char)(colourType == 3 ? 0 : 17 * (i + (size_t)y)));
        }
    };
    if (interlaced)
    {
        // Adam7: each pass is a sub-picture starting at (x0, y0) that takes every dx-th column and dy-th row.
        constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        // For the 5 × 6 picture, the seven passes come to 1×1, 1×1, 2×1, 1×2, 3×1, 2×3 and 5×3.
        // Together that is 30 pixels, exactly 5 × 6.
        for (const auto& p : passes)
            addRows((width - p[0] + p[2] - 1) / p[2], (height - p[1] + p[3] - 1) / p[3]);
    }
    else
    {
        addRows(width, height);
    }

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    Png_Writer::detail::put32(header, (juce::uint32)width);
    Png_Writer::detail::put32(header, (juce::uint32)height);
    // The header ends with bit depth, colour type, compression 0, filter 0 and the interlace flag.
    // With width and height that makes the standard 13 bytes.
    header.insert(header.end(), {(unsigned char)depth, (unsigned char)colourType, 0, 0, (unsigned char)interlaced});
    Png_Writer::detail::chunk(out, "IHDR", header.data(), header.size());
    if (colourType == 3)
    {
        const Bytes palette = {200, 120, 40};
        Png_Writer::detail::chunk(out, "PLTE", palette.data(), palette.size());
    }
    // Extra chunks such as tRNS are placed after the palette and before the pixel data, where a
    // decoder expects ancillary colour information.
    for (const auto& [type, contents] : extra)
        Png_Writer::detail::chunk(out, type.c_str(), contents.data(), contents.size());
    // The buffer is sized to zlib's worst-case bound and then trimmed to the length compress2
    // actually writes back.
    uLongf packedSize = compressBound((uLong)raw.size());
    Bytes packed(packedSize);
    EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), (uLong)raw.size(), 6), Z_OK);
    Png_Writer::detail::chunk(out, "IDAT", packed.data(), packedSize);
    Png_Writer::detail::chunk(out, "IEND", nullptr, 0);
    return out;
}

// juce's loader is given only intact files here: it is the reference for what a valid picture holds, nothing more.
juce::Image juceDecode(const Bytes& file)
{
    // juceDecode is used only as a validity reference for intact or well-formed fixtures.
    return juce::ImageFileFormat::loadFrom(file.data(), file.size());
}

TEST(Picture_Decoding, a_truncated_or_corrupt_picture_of_either_kind_the_generator_writes_gives_an_empty_image)
{
    struct Damage
    {
        const char* what;
        std::function<Bytes(Bytes)> apply;
    };
    // Each damage takes the intact file and returns an altered copy. Some cases reseal the check
    // value so that the damage gets past CRC checking and reaches decompression, filtering or size
    // handling.
    const std::vector<Damage> damages{
        {"cut inside the signature", [](Bytes f) { return Bytes(f.begin(), f.begin() + 5); }},
        {"cut inside the header chunk", [](Bytes f) { return Bytes(f.begin(), f.begin() + 20); }},
        {"cut after the header chunk", [](Bytes f) { return Bytes(f.begin(), f.begin() + 33); }},
        {"cut inside the pixel data",
         [](Bytes f)
         {
             const auto c = chunk(chunksOf(f), "IDAT");
             // The cut falls halfway through the pixel data's contents. The length field still
             // promises more bytes than the file holds.
             return Bytes(f.begin(), f.begin() + (long)(c.at + 8 + c.length / 2));
         }},
        {"cut before the pixel data's check value",
         [](Bytes f)
         {
             const auto c = chunk(chunksOf(f), "IDAT");
             // All of the pixel data is present, but the 4-byte check value that follows it is
             // missing.
             return Bytes(f.begin(), f.begin() + (long)(c.at + 8 + c.length));
         }},
        {"pixel data altered (check value no longer matches)",
         [](Bytes f)
         {
             const auto c = chunk(chunksOf(f), "IDAT");
             f[c.at + 8 + c.length / 2] ^= 0x5a;
             return f;
         }},
        {"compressed stream broken under a matching check value",
         [](Bytes f)
         {
             const auto c = chunk(chunksOf(f), "IDAT");
             // Everything from a third of the compressed stream onward is overwritten. Resealing
             // makes the CRC match, so only the inflate step can notice the damage.
             for (size_t i = c.length / 3; i < c.length; ++i)
                 f[c.at + 8 + i] = 0xff;
             resealChunk(f, c);
             return f;
         }},
        {"row filter type out of range under a matching check value",
         [](Bytes f)
         {
             // A fresh stream of the right length whose second row names filter 9 (there are five).
             const auto c = chunk(chunksOf(f), "IDAT");
             // Byte 25 is the colour type: 8 for the signature, 8 for length and type, 4 for
             // width, 4 for height and 1 for depth. With RGBA (6) a row is 37·4 + 1 = 149 bytes;
             // otherwise it is 37·3 + 1 = 112 bytes.
             const size_t rowBytes = (size_t)37 * (f[25] == 6 ? 4 : 3) + 1;
             Bytes raw(rowBytes * 23, 0);
             // Offset rowBytes is the filter byte of the second row. Every other byte stays zero,
             // so only this filter value is invalid.
             raw[rowBytes] = 9;
             uLongf size = compressBound((uLong)raw.size());
             Bytes packed(size);
             compress2(packed.data(), &size, raw.data(), (uLong)raw.size(), 6);
             // Everything before the pixel data is kept: the signature, the header and any chunks
             // ahead of it. Then a new IDAT and IEND are appended.
             Bytes out(f.begin(), f.begin() + (long)c.at);
             Png_Writer::detail::chunk(out, "IDAT", packed.data(), size);
             Png_Writer::detail::chunk(out, "IEND", nullptr, 0);
             return out;
         }},
        {"header claims a picture of 65535 x 1000000 under a matching check value",
         [](Bytes f)
         {
             const auto c = chunk(chunksOf(f), "IHDR");
             const unsigned char size[8] = {0, 0, 0xff, 0xff, 0x00, 0x0f, 0x42, 0x40};
             // The eight bytes replace the width and height fields that follow the header's length
             // and type.
             std::copy(size, size + 8, f.begin() + (long)c.at + 8);
             resealChunk(f, c);
             return f;
         }},
        {"header altered (check value no longer matches)",
         [](Bytes f)
         {
             // This flips a bit in the header's width field (8 signature bytes + 8 for length and
             // type + 3). The check value is left unchanged, so it no longer matches.
             f[8 + 8 + 3] ^= 0x01;
             return f;
         }},
    };

    // Both layouts the generator writes are covered: RGB without alpha and RGBA.
    for (const bool alpha : {false, true})
    {
        const auto intact = generatorPicture(alpha);
        const auto reference = juceDecode(intact);
        ASSERT_TRUE(reference.isValid());
        const auto ours = decode(intact);
        ASSERT_TRUE(ours.isValid()) << "the intact picture decodes";
        EXPECT_TRUE(samePixels(ours, reference, reference.getBounds()));

        for (const auto& damage : damages)
        {
            SCOPED_TRACE(std::string(alpha ? "RGBA: " : "RGB: ") + damage.what);
            const auto damaged = damage.apply(intact);
            EXPECT_FALSE(decode(damaged).isValid());
        }
    }
}

TEST(Picture_Decoding, a_kind_of_picture_the_generator_never_writes_gives_an_empty_image)
{
    struct Kind
    {
        const char* what;
        Bytes file;
    };
    const std::vector<Kind> kinds{
        {"grey, 8 bits", otherKindOfPicture(8, 0, false)},
        {"grey, 1 bit", otherKindOfPicture(1, 0, false)},
        {"grey and alpha, 8 bits", otherKindOfPicture(8, 4, false)},
        {"palette, 8 bits", otherKindOfPicture(8, 3, false)},
        {"RGB, 16 bits", otherKindOfPicture(16, 2, false)},
        {"RGBA, 16 bits", otherKindOfPicture(16, 6, false)},
        {"RGB, interlaced", otherKindOfPicture(8, 2, true)},
        {"RGBA, interlaced", otherKindOfPicture(8, 6, true)},
        {"RGB with a transparent colour", otherKindOfPicture(8, 2, false, {{"tRNS", Bytes{0, 17, 0, 34, 0, 51}}})},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.what);
        // Each fixture must first be accepted by juce's loader. Only then does a refusal by the
        // editor's decoder show that it is declining the kind, not that the file is broken.
        ASSERT_TRUE(juceDecode(kind.file).isValid()) << "the fixture is a valid PNG";
        EXPECT_FALSE(decode(kind.file).isValid());
        corvane::Png_Rows rows(kind.file.data(), kind.file.size());
        // The row reader must refuse these kinds at open(), before any row is read.
        EXPECT_FALSE(rows.open());
    }
}

TEST(Compact_Filmstrip, every_frame_of_every_strip_is_put_together_exactly)
{
    int strips = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto id = (Id)i;
        const auto& layout = CorvaneImages::layout(id);
        // Only strips with several frames packed edge to edge are compact-decoded. A pitch larger
        // than the frame height would leave gaps between frames.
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
        // A compact strip must hold fewer bytes than the whole decoded strip at 3 or 4 bytes per
        // pixel.
        EXPECT_LT(compact->heldBytes(), wholeBytes);
        if (id == Id::meter_gr_needle_1 || id == Id::meter_gr_needle_2)
        {
            EXPECT_LT(compact->heldBytes(), wholeBytes / 10) << "a needle strip is held in a tenth of its pixels";
        }

        juce::Image frame;
        // In order and then jumping about: a frame is whole whatever was put together before it.
        std::vector<int> order;
        // The order lists every frame forward, then every third frame backward from the last. For
        // example, 10 frames give 0 to 9 and then 9, 6, 3, 0.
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
        // Where two frames may differ: every differing pixel lies in the boxes given, and for a needle the boxes
        // hold a small part of the face.
        juce::Image other;
        // A frame compared with itself has no differing area.
        EXPECT_TRUE(compact->differingBetween(5, 5).isEmpty());
        for (const auto& [from, to] : {std::pair{0, 1}, {1, 0}, {40, 41}, {200, 190}, {3, layout.frames - 1}})
        {
            compact->render(from, frame);
            compact->render(to, other);
            const auto boxes = compact->differingBetween(from, to);
            const juce::Image::BitmapData a(frame, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData b(other, juce::Image::BitmapData::readOnly);
            int missed = 0;
            for (int y = 0; y < layout.frameHeight; ++y)
                for (int x = 0; x < layout.width; ++x)
                    if (a.getPixelColour(x, y) != b.getPixelColour(x, y) && !boxes.containsPoint({x, y}))
                        ++missed;
            EXPECT_EQ(missed, 0) << "frames " << from << " and " << to;
            if ((id == Id::meter_gr_needle_1 || id == Id::meter_gr_needle_2) && std::abs(from - to) < 20)
            {
                double boxed = 0.0;
                for (const auto& box : boxes)
                    boxed += (double)box.getWidth() * box.getHeight();
                // For needle frames fewer than 20 apart, the boxes together must cover less than a
                // quarter of the frame's area.
                EXPECT_LT(boxed, 0.25 * layout.width * layout.frameHeight)
                    << "frames " << from << " and " << to << ": " << boxes.getBounds().toString();
            }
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
    // Unused cache entries are released first, so that needle_2 starts out uncached.
    corvane::releaseUnusedFilmstrips();
    ASSERT_EQ(corvane::cachedFilmstrip(Id::meter_gr_needle_2), nullptr);

    auto first =
        corvane::addFilmstripToCache(Id::meter_gr_needle_2, corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_2));
    ASSERT_NE(first, nullptr);
    // The second decode is filed for an id that is already cached, and addFilmstripToCache hands
    // back the strip filed first.
    auto second =
        corvane::addFilmstripToCache(Id::meter_gr_needle_2, corvane::Compact_Filmstrip::decode(Id::meter_gr_needle_2));
    EXPECT_EQ(second, first) << "a strip filed later gives way to the one filed";
    EXPECT_EQ(corvane::cachedFilmstrip(Id::meter_gr_needle_2), first);

    corvane::releaseUnusedFilmstrips();
    // A release drops only strips that nothing outside the cache still holds, so first keeps its
    // entry.
    EXPECT_EQ(corvane::cachedFilmstrip(Id::meter_gr_needle_2), first) << "still held here";

    // The weak pointer observes when the strip itself is destroyed, independently of the cache's
    // own lookup.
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
        // After the two needle strips, the first two other multi-frame, tightly packed strips are
        // added, making four ids.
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
        // A fetch for a strip not yet cached returns null and queues a decode.
        for (const auto id : ids)
            EXPECT_EQ(deferred.fetch(id), nullptr);
        EXPECT_EQ(deferred.fetch(ids[0]), nullptr) << "asking again for a strip on its way";
        // Draining the message queue before start() shows that no arrival is posted before the
        // worker begins.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        EXPECT_TRUE(arrivals.empty() && deferred.pending()) << "nothing is decoded before start()";

        deferred.start();
        // The test runs messages until nothing is pending, so every arrival callback has run on
        // the message thread.
        ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return !deferred.pending(); }));
        for (const auto id : ids)
        {
            SCOPED_TRACE(CorvaneImages::names[(int)id]);
            // Exactly one arrival per id, even though ids[0] was asked for twice.
            EXPECT_EQ(arrivals[id], 1);
            const auto cached = deferred.fetch(id);
            ASSERT_NE(cached, nullptr) << "a strip that arrived is fetched from the cache";
            EXPECT_EQ(cached->frameCount(), CorvaneImages::layout(id).frames);
        }
    }
    // Once deferred is destroyed, no late callback has added an id.
    EXPECT_EQ(arrivals.size(), ids.size());
}

TEST_F(Deferred_Filmstrips_Test, a_holder_destroyed_with_strips_on_their_way_joins_its_worker_and_calls_no_one)
{
    int calls = 0;
    {
        corvane::Deferred_Filmstrips deferred([&](Id, const corvane::Deferred_Filmstrips::Strip&) { ++calls; });
        // The strips are queued and the worker is started, then the holder is destroyed
        // immediately, while decodes may still be in progress.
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
