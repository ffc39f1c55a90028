// The input stage's soft clip.
#pragma once

#include <algorithm>

// x is halved, limited to +-1.2, bent by the asymmetry k and doubled again. A NaN sample gives 0: limiting it with
// min/max would turn it into the clip's full-scale value, a +7 dBFS spike.
inline double softClip(double x, double k) noexcept
{
    if (x != x)
        return 0.0;

    double c = std::min(1.2, x * 0.5);
    c = std::max(-1.2, c);
    return (c - k * c * c) * 2.0;
}
