#include "editor/Scaled_Frames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace corvane
{
namespace
{
// Every frame a host's sweep of the ten continuous knobs visits at the default window size (about 16 MB), which the
// budget for memory there allows; at the largest sizes such a sweep makes some frames again. Whatever is shown, the
// frames held stay within the budget.
constexpr std::size_t defaultBudget = 24u * 1024u * 1024u;

std::size_t bytesOf(const Scaled_Frames::Frame& frame)
{
    const auto& image = frame.pixels;
    return image.isValid() ? (std::size_t)image.getWidth() * (std::size_t)image.getHeight() * 4u : 0u;
}

// Everything the process holds: the sets by strip and layout (weakly: the knobs own them), the bytes of their frames,
// and the clock that stamps each frame's last use, for the budget.
struct Frame_Store
{
    struct Entry
    {
        const juce::ImagePixelData* strip = nullptr;
        Scaled_Frames::Layout layout;
        std::weak_ptr<Scaled_Frames> frames;
    };
    std::vector<Entry> sets;

    std::size_t held = 0;
    std::size_t budget = defaultBudget;
    long long made = 0;
    std::uint64_t clock = 0;
};

Frame_Store& store()
{
    static Frame_Store instance;
    return instance;
}
// The smallest rectangle holding every pixel that is not fully clear; one pixel at the corner when there is none.
juce::Rectangle<int> visiblePart(const juce::Image& picture)
{
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readOnly);
    int left = pixels.width, right = -1, top = pixels.height, bottom = -1;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelPointer(x, y)[juce::PixelARGB::indexA] != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

// A copy of `area` of `picture`, pixel for pixel.
juce::Image trimmed(const juce::Image& picture, juce::Rectangle<int> area)
{
    if (area == picture.getBounds())
        return picture;
    juce::Image copy(juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData from(picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(copy, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy(to.getLinePointer(y), from.getPixelPointer(area.getX(), area.getY() + y),
                    (std::size_t)(area.getWidth() * from.pixelStride));
    return copy;
}
} // namespace

Scaled_Frames::Frame makeScaledFrame(const juce::Image& source, juce::Rectangle<int> area,
                                     const Scaled_Frames::Layout& layout)
{
    // The same steps as a buffered component's picture (JUCE's StandardCachedComponentImage): a clear picture of the
    // component's bounds times the display scale, drawn into through that scale, so that the blit of this frame gives
    // the pixels the buffered knob gave.
    const auto bounds = juce::Rectangle<int>(0, 0, layout.componentSize.x, layout.componentSize.y) * layout.pixelScale;
    juce::Image frame(juce::Image::ARGB, juce::jmax(1, bounds.getWidth()), juce::jmax(1, bounds.getHeight()), true);
    {
        juce::Graphics g(frame);
        g.addTransform(juce::AffineTransform::scale(layout.pixelScale));
        g.drawImage(source, 0, 0, layout.drawSize.x, layout.drawSize.y, area.getX(), area.getY(), area.getWidth(),
                    area.getHeight());
    }
    const auto visible = visiblePart(frame);
    return {trimmed(frame, visible), visible.getPosition()};
}

std::shared_ptr<Scaled_Frames> Scaled_Frames::of(const juce::Image& strip, const Layout& layout)
{
    if (!strip.isValid() || layout.frameCount <= 0 || layout.componentSize.x <= 0 || layout.componentSize.y <= 0 ||
        layout.drawSize.x <= 0 || layout.drawSize.y <= 0 || !(layout.pixelScale > 0.0f))
        return nullptr;
    auto& s = store();
    const auto* pixels = strip.getPixelData();
    // A set that has expired let its strip go, so its pixel address may have been reused: drop it before looking.
    s.sets.erase(std::remove_if(s.sets.begin(), s.sets.end(), [](const auto& e) { return e.frames.expired(); }),
                 s.sets.end());
    for (const auto& e : s.sets)
        if (e.strip == pixels && e.layout == layout)
            if (auto held = e.frames.lock())
                return held;
    auto made = std::make_shared<Scaled_Frames>(Private_Tag{}, strip, layout);
    s.sets.push_back({pixels, layout, made});
    return made;
}

Scaled_Frames::Scaled_Frames(Private_Tag, const juce::Image& strip, const Layout& layout)
    : source(strip), shape(layout), frames((std::size_t)layout.frameCount), lastUse((std::size_t)layout.frameCount)
{
}

Scaled_Frames::~Scaled_Frames()
{
    auto& s = store();
    for (const auto& f : frames)
        s.held -= bytesOf(f);
}

juce::Rectangle<int> Scaled_Frames::pixelBounds() const
{
    const auto bounds = juce::Rectangle<int>(0, 0, shape.componentSize.x, shape.componentSize.y) * shape.pixelScale;
    return {juce::jmax(1, bounds.getWidth()), juce::jmax(1, bounds.getHeight())};
}

Scaled_Frames::Frame Scaled_Frames::makeFrame(int index) const
{
    const int frameWidth = shape.horizontal ? source.getWidth() / shape.frameCount : source.getWidth();
    const int frameHeight = shape.horizontal ? source.getHeight() : source.getHeight() / shape.frameCount;
    const juce::Rectangle<int> area(shape.horizontal ? index * frameWidth : 0,
                                    shape.horizontal ? 0 : index * frameHeight, frameWidth, frameHeight);
    return makeScaledFrame(source, area, shape);
}

Scaled_Frames::Frame Scaled_Frames::frame(int index)
{
    index = juce::jlimit(0, shape.frameCount - 1, index);
    auto& s = store();
    lastUse[(std::size_t)index] = ++s.clock;
    auto& held = frames[(std::size_t)index];
    if (held.isValid())
        return held;

    held = makeFrame(index);
    ++s.made;
    s.held += bytesOf(held);
    // The longest unused frame of any set goes first. The frame just made stays: a budget smaller than one frame
    // still shows it. The search runs only when the budget is full, where a frame is being made anyway.
    while (s.held > s.budget)
    {
        Scaled_Frames* oldestSet = nullptr;
        std::size_t oldestIndex = 0;
        std::uint64_t oldest = s.clock;
        for (const auto& entry : s.sets)
        {
            const auto set = entry.frames.lock();
            auto* candidate = set.get();
            if (candidate == nullptr)
                continue;
            for (std::size_t i = 0; i < candidate->frames.size(); ++i)
                if (candidate->frames[i].isValid() && candidate->lastUse[i] < oldest)
                {
                    oldest = candidate->lastUse[i];
                    oldestSet = candidate;
                    oldestIndex = i;
                }
        }
        if (oldestSet == nullptr)
            break;
        s.held -= bytesOf(oldestSet->frames[oldestIndex]);
        oldestSet->frames[oldestIndex] = {};
    }
    return held;
}

juce::AffineTransform Scaled_Frames::placement(const Frame& f) const
{
    const auto full = pixelBounds();
    return juce::AffineTransform::translation((float)f.position.x, (float)f.position.y)
        .scaled((float)shape.componentSize.x / (float)full.getWidth(),
                (float)shape.componentSize.y / (float)full.getHeight());
}

std::size_t Scaled_Frames::bytesHeld()
{
    return store().held;
}

long long Scaled_Frames::framesMade()
{
    return store().made;
}

std::size_t Scaled_Frames::budgetBytes()
{
    return store().budget;
}

void Scaled_Frames::setBudgetBytes(std::size_t bytes)
{
    store().budget = bytes;
}
} // namespace corvane
