#include "editor/Scaled_Frames.h"

#include <algorithm>
#include <list>
#include <utility>

namespace corvane
{
namespace
{
// About half of the frames of the ten continuous knobs at the default size: a host sweeping all of them at once makes
// some frames again, and the editor's memory stays within its budget whatever is automated.
constexpr std::size_t defaultBudget = 16u * 1024u * 1024u;

std::size_t bytesOf(const juce::Image& image)
{
    return image.isValid() ? (std::size_t)image.getWidth() * (std::size_t)image.getHeight() * 4u : 0u;
}

// Everything the process holds: the sets by strip and layout (weakly: the knobs own them), and the frames in the order
// they were last used, for the budget.
struct Frame_Store
{
    struct Entry
    {
        const juce::ImagePixelData* strip = nullptr;
        Scaled_Frames::Layout layout;
        std::weak_ptr<Scaled_Frames> frames;
    };
    std::vector<Entry> sets;

    struct Use
    {
        Scaled_Frames* owner = nullptr;
        int index = 0;
        std::size_t bytes = 0;
    };
    std::list<Use> recency; // the most recently used first
    std::size_t held = 0;
    std::size_t budget = defaultBudget;
    long long made = 0;

    void touch(Scaled_Frames* owner, int index)
    {
        const auto it = std::find_if(recency.begin(), recency.end(),
                                     [&](const Use& u) { return u.owner == owner && u.index == index; });
        if (it != recency.end())
            recency.splice(recency.begin(), recency, it);
    }
};

Frame_Store& store()
{
    static Frame_Store instance;
    return instance;
}
} // namespace

juce::Image makeScaledFrame(const juce::Image& source, juce::Rectangle<int> area, const Scaled_Frames::Layout& layout)
{
    // The same steps as a buffered component's picture (JUCE's StandardCachedComponentImage): a clear picture of the
    // component's bounds times the display scale, drawn into through that scale, so that the blit of this frame gives
    // the pixels the buffered knob gave.
    const auto bounds = juce::Rectangle<int>(0, 0, layout.componentSize.x, layout.componentSize.y) * layout.pixelScale;
    juce::Image frame(juce::Image::ARGB, juce::jmax(1, bounds.getWidth()), juce::jmax(1, bounds.getHeight()), true);
    juce::Graphics g(frame);
    g.addTransform(juce::AffineTransform::scale(layout.pixelScale));
    g.drawImage(source, 0, 0, layout.drawSize.x, layout.drawSize.y, area.getX(), area.getY(), area.getWidth(),
                area.getHeight());
    return frame;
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
    : source(strip), shape(layout), frames((std::size_t)layout.frameCount)
{
}

Scaled_Frames::~Scaled_Frames()
{
    auto& s = store();
    for (auto it = s.recency.begin(); it != s.recency.end();)
    {
        if (it->owner == this)
        {
            s.held -= it->bytes;
            it = s.recency.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

juce::Rectangle<int> Scaled_Frames::pixelBounds() const
{
    const auto bounds = juce::Rectangle<int>(0, 0, shape.componentSize.x, shape.componentSize.y) * shape.pixelScale;
    return {juce::jmax(1, bounds.getWidth()), juce::jmax(1, bounds.getHeight())};
}

juce::Image Scaled_Frames::makeFrame(int index) const
{
    const int frameWidth = shape.horizontal ? source.getWidth() / shape.frameCount : source.getWidth();
    const int frameHeight = shape.horizontal ? source.getHeight() : source.getHeight() / shape.frameCount;
    const juce::Rectangle<int> area(shape.horizontal ? index * frameWidth : 0,
                                    shape.horizontal ? 0 : index * frameHeight, frameWidth, frameHeight);
    return makeScaledFrame(source, area, shape);
}

juce::Image Scaled_Frames::frame(int index)
{
    index = juce::jlimit(0, shape.frameCount - 1, index);
    auto& s = store();
    auto& held = frames[(std::size_t)index];
    if (held.isValid())
    {
        s.touch(this, index);
        return held;
    }

    held = makeFrame(index);
    ++s.made;
    const auto bytes = bytesOf(held);
    s.recency.push_front({this, index, bytes});
    s.held += bytes;
    // The frame just made stays: a budget smaller than one frame still shows it.
    while (s.held > s.budget && s.recency.size() > 1)
    {
        const auto last = s.recency.back();
        s.recency.pop_back();
        s.held -= last.bytes;
        last.owner->frames[(std::size_t)last.index] = juce::Image();
    }
    return held;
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
