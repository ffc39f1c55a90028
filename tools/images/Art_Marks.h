// What the art prints that a reader must see besides its type: the drawn icons of the keys and links (arrows, the
// page and the globe, the magnifier). The art draws them inside an Icon; a drawing context that keeps note of what
// is printed where (the user guides' picture program, which keeps its numbers and lines off them) implements Listener
// and learns where each icon lies. Any other context ignores the marks, so the pictures themselves do not change.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Art_Marks
{
class Listener
{
  public:
    virtual ~Listener() = default;
    // Everything drawn between the two calls is one icon.
    virtual void beginIcon() = 0;
    virtual void endIcon() = 0;
};

class Icon
{
  public:
    explicit Icon(juce::Graphics& g) : listener(dynamic_cast<Listener*>(&g.getInternalContext()))
    {
        if (listener != nullptr)
            listener->beginIcon();
    }
    ~Icon()
    {
        if (listener != nullptr)
            listener->endIcon();
    }
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;

  private:
    Listener* listener;
};
} // namespace Art_Marks
