/*
 * Decodes a stacked filmstrip row by row into its first frame plus, for every later frame, the
 * runs of pixels that differ from that first frame. render rebuilds a frame by copying the first
 * frame and laying that frame's runs over it. differingBetween turns the runs of two frames into
 * boxes, one band of rows at a time, giving the area a frame change touches. Decoded strips are
 * filed in a process-wide singleton keyed by picture id. A once-a-second timer drops entries
 * nobody else holds once they have stayed unheld for the timeout, and it stops when nothing is
 * filed.
 */
#include "editor/Compact_Filmstrip.h"

#include "editor/Picture_Decoding.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane
{
namespace
{
// Pixels alike between two differing ones that still join their runs: a run's own record costs about as much as four
// pixels, so a shorter gap is cheaper copied than split.
constexpr int joinedGap = 4;
} // namespace

std::shared_ptr<const Compact_Filmstrip> Compact_Filmstrip::decode(CorvaneImages::Id id)
{
    const auto& d = CorvaneImages::get(id);
    const auto& layout = CorvaneImages::layout(id);
    // The 65535 limits exist because a run stores its row, column and length as 16-bit values. A
    // pitch unlike the frame height is refused because the rows are read below as one unbroken
    // stack of frames.
    if (d.size() <= 0 || layout.frames < 1 || layout.frameHeight < 1 || layout.pitch != layout.frameHeight ||
        layout.frameHeight > 65535)
        return nullptr;
    Png_Rows rows(d.pointer(), (size_t)d.size());
    // The strip's height must be exactly frames × frame height, so every row read below belongs to
    // a frame.
    if (!rows.open() || rows.height() != layout.frames * layout.frameHeight || rows.width() > 65535)
        return nullptr;

    // Built with new because the constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<Compact_Filmstrip> s(new Compact_Filmstrip());
    s->width = rows.width();
    s->height = layout.frameHeight;
    s->frames = layout.frames;
    s->pixelBytes = rows.pixelBytes();
    const auto pixelBytes = (size_t)s->pixelBytes;
    const size_t rowBytes = (size_t)s->width * pixelBytes;

    // Frame 0 is kept whole, and every later frame is compared only against it, never against its
    // neighbour. Any row that fails to read drops the partly built strip.
    s->first.resize(rowBytes * (size_t)s->height);
    for (int y = 0; y < s->height; ++y)
        if (!rows.readRow(s->first.data() + (size_t)y * rowBytes))
            return nullptr;
    // frameRuns[0] and frameRuns[1] are both 0, so frame 0 has an empty run range and renders from
    // first alone.
    s->frameRuns.assign(2, 0);

    std::vector<std::uint8_t> row(rowBytes);
    for (int frame = 1; frame < s->frames; ++frame)
    {
        for (int y = 0; y < s->height; ++y)
        {
            if (!rows.readRow(row.data()))
                return nullptr;
            // Row y of the current frame is compared with row y of frame 0, so run rows are
            // relative to the frame.
            const auto* base = s->first.data() + (size_t)y * rowBytes;
            const auto differs = [&](int x)
            { return std::memcmp(row.data() + (size_t)x * pixelBytes, base + (size_t)x * pixelBytes, pixelBytes); };
            int x = 0;
            while (x < s->width)
            {
                if (differs(x) == 0)
                {
                    ++x;
                    continue;
                }
                const int start = x;
                int end = x + 1;
                // Extends the run past any differing pixel found within joinedGap pixels of its
                // current end, so the run closes only after four alike pixels in a row. Example:
                // pixels 10 and 12 differ while 11 and 13–16 match. end goes to 11, then 13, and k
                // stops at 17, giving a run at x 10 with count 3 that also copies the matching
                // pixel 11.
                for (int k = end; k < s->width && k - end < joinedGap; ++k)
                    if (differs(k) != 0)
                        end = k + 1;
                // offset is the byte position in differing where this run's pixels begin; they are
                // appended on the next line.
                s->runs.push_back({(std::uint16_t)y, (std::uint16_t)start, (std::uint16_t)(end - start),
                                   (std::uint32_t)s->differing.size()});
                s->differing.insert(s->differing.end(), row.data() + (size_t)start * pixelBytes,
                                    row.data() + (size_t)end * pixelBytes);
                x = end;
            }
        }
        // Closes this frame's range, so frame i's runs end where frame i+1's begin.
        s->frameRuns.push_back((std::uint32_t)s->runs.size());
    }
    // Drops the spare capacity left by the growing vectors, since the strip is kept as long as it
    // is held.
    s->runs.shrink_to_fit();
    s->differing.shrink_to_fit();
    return s;
}

size_t Compact_Filmstrip::heldBytes() const
{
    // Counts vector sizes, not capacities.
    return first.size() + runs.size() * sizeof(Run) + frameRuns.size() * sizeof(std::uint32_t) + differing.size();
}

void Compact_Filmstrip::render(int index, juce::Image& target) const
{
    // Any pixel size other than 4 bytes is treated as RGB.
    const auto format = pixelBytes == 4 ? juce::Image::ARGB : juce::Image::RGB;
    // A target that already matches is reused, so repeated renders into the same image allocate
    // nothing.
    if (!target.isValid() || target.getWidth() != width || target.getHeight() != height || target.getFormat() != format)
        target = juce::Image(format, width, height, false);
    const juce::Image::BitmapData out(target, juce::Image::BitmapData::writeOnly);
    // Bytes are copied straight, which only lines up when the image's pixel stride equals the
    // stored pixel size; otherwise the call returns without writing.
    if (out.pixelStride != pixelBytes)
        return;
    const size_t rowBytes = (size_t)width * (size_t)pixelBytes;
    for (int y = 0; y < height; ++y)
        std::memcpy(out.getLinePointer(y), first.data() + (size_t)y * rowBytes, rowBytes);
    // Out-of-range indices clamp: -3 gives frame 0, and frames + 5 gives the last frame.
    const auto frame = (size_t)juce::jlimit(0, frames - 1, index);
    for (auto r = frameRuns[frame]; r < frameRuns[frame + 1]; ++r)
    {
        const auto& run = runs[r];
        std::memcpy(out.getLinePointer(run.row) + (size_t)run.x * (size_t)pixelBytes, differing.data() + run.offset,
                    (size_t)run.count * (size_t)pixelBytes);
    }
}

juce::RectangleList<int> Compact_Filmstrip::differingBetween(int a, int b) const
{
    juce::RectangleList<int> areas;
    if (frames <= 0)
        return areas;
    const auto from = (size_t)juce::jlimit(0, frames - 1, a), to = (size_t)juce::jlimit(0, frames - 1, b);
    if (from == to)
        return areas;

    // A frame's runs go row by row, so each band's runs of both frames are read band by band, in step.
    struct Span
    {
        int left, right, top, bottom;
    };
    std::vector<Span> spans;
    // One cursor per frame. Runs are stored by ascending row, so each cursor only moves forward
    // and every run is read once across all bands.
    auto next = std::array<std::uint32_t, 2>{frameRuns[from], frameRuns[to]};
    const auto ends = std::array<std::uint32_t, 2>{frameRuns[from + 1], frameRuns[to + 1]};
    for (int bandTop = 0; bandTop < height; bandTop += bandRows)
    {
        spans.clear();
        for (size_t f = 0; f < 2; ++f)
            for (; next[f] < ends[f] && (int)runs[next[f]].row < bandTop + bandRows; ++next[f])
            {
                const auto& run = runs[next[f]];
                spans.push_back({(int)run.x, (int)run.x + (int)run.count, (int)run.row, (int)run.row + 1});
            }
        if (spans.empty())
            continue;
        // Spans are sorted by left edge so that one pass can merge horizontally close spans into a
        // box that also grows to cover their rows.
        std::sort(spans.begin(), spans.end(), [](const Span& l, const Span& r) { return l.left < r.left; });
        auto box = spans.front();
        // i runs one past the last span so the final box is emitted too. Example: spans [10,13) on
        // row 3 and [20,25) on row 5 merge because 20 ≤ 13 + 12, giving a box at (10, 3) of size
        // 15 × 3.
        for (size_t i = 1; i <= spans.size(); ++i)
        {
            if (i < spans.size() && spans[i].left <= box.right + joinGap)
            {
                box.right = std::max(box.right, spans[i].right);
                box.top = std::min(box.top, spans[i].top);
                box.bottom = std::max(box.bottom, spans[i].bottom);
                continue;
            }
            // Bands cover disjoint rows, so boxes from different bands never share rows.
            areas.addWithoutMerging({box.left, box.top, box.right - box.left, box.bottom - box.top});
            if (i < spans.size())
                box = spans[i];
        }
    }
    return areas;
}

namespace
{
// Holds every filed strip by shared_ptr, so a use_count of 1 means only the cache holds it.
// DeletedAtShutdown deletes it at JUCE shutdown, and the destructor clears the singleton pointer.
class Filmstrip_Cache : private juce::Timer, public juce::DeletedAtShutdown
{
  public:
    ~Filmstrip_Cache() override { clearSingletonInstance(); }

    std::shared_ptr<const Compact_Filmstrip> find(CorvaneImages::Id id)
    {
        for (auto& e : entries)
            if (e.id == id)
            {
                // A lookup counts as use: it clears the idle mark, so the timeout restarts from
                // the next tick that finds the strip unheld.
                e.unused = false;
                return e.strip;
            }
        return nullptr;
    }

    std::shared_ptr<const Compact_Filmstrip> add(CorvaneImages::Id id, std::shared_ptr<const Compact_Filmstrip> strip)
    {
        // A second strip for an id already filed is dropped and the filed one is returned, so all
        // holders share one strip.
        if (auto filed = find(id))
            return filed;
        if (strip == nullptr)
            return nullptr;
        entries.push_back({id, strip, false, 0});
        // The timer runs only while entries exist; it stops itself when the list empties and is
        // restarted here.
        if (!isTimerRunning())
            startTimer(1000);
        return strip;
    }

    void releaseUnused()
    {
        // Ignores the timeout and removes at once every strip whose only holder is the cache.
        entries.erase(
            std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.strip.use_count() == 1; }),
            entries.end());
    }

    int timeout = 5000;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(Filmstrip_Cache)

  private:
    struct Entry
    {
        CorvaneImages::Id id;
        std::shared_ptr<const Compact_Filmstrip> strip;
        bool unused;
        juce::uint32 unusedSince;
    };

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [this, now](Entry& e)
                                     {
                                         if (e.strip.use_count() > 1)
                                         {
                                             e.unused = false;
                                             return false;
                                         }
                                         if (!e.unused)
                                         {
                                             e.unused = true;
                                             e.unusedSince = now;
                                         }
                                         // Unsigned subtraction keeps the elapsed time right when
                                         // the millisecond counter wraps. Idle time counts from
                                         // the first tick that saw the strip unheld, so with the
                                         // 5000 ms default a strip released just after a tick goes
                                         // about 6 s after its release. With a timeout of 0, the
                                         // strip goes at that first tick.
                                         return now - e.unusedSince >= (juce::uint32)timeout;
                                     }),
                      entries.end());
        if (entries.empty())
            stopTimer();
    }

    std::vector<Entry> entries;
};

JUCE_IMPLEMENT_SINGLETON(Filmstrip_Cache)
} // namespace

std::shared_ptr<const Compact_Filmstrip> cachedFilmstrip(CorvaneImages::Id id)
{
    return Filmstrip_Cache::getInstance()->find(id);
}

std::shared_ptr<const Compact_Filmstrip> addFilmstripToCache(CorvaneImages::Id id,
                                                             std::shared_ptr<const Compact_Filmstrip> strip)
{
    return Filmstrip_Cache::getInstance()->add(id, std::move(strip));
}

void setFilmstripCacheTimeout(int milliseconds)
{
    // Negative timeouts become 0.
    Filmstrip_Cache::getInstance()->timeout = std::max(0, milliseconds);
}

void releaseUnusedFilmstrips()
{
    Filmstrip_Cache::getInstance()->releaseUnused();
}
} // namespace corvane
