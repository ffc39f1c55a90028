// The embedded audio content that the Analog Flavor convolution and the noise player play, reached by pointer and size.
// The bytes live in the plug-in's binary data for the life of the process; nothing is copied.
#pragma once

#include <cstddef>

struct Embedded_Item
{
    const void* data = nullptr;
    std::size_t size = 0;

    bool empty() const noexcept { return data == nullptr || size == 0; }
};

// The impulse response of flavor 1..6 and EQ model 0..2 made for exactly this rate; empty for any other rate or
// index. Any thread; never allocates or locks once the table exists (the first call builds it, so the processor's
// constructor calls it first).
Embedded_Item flavorImpulseResponse(int rate, int eqModel, int flavor) noexcept;

// The noise recording made for exactly this rate; empty for rates without one. Same threading as above.
Embedded_Item noiseRecording(int rate) noexcept;
