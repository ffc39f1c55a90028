// A compressor core's current gain factors, left and right (1.0 = no reduction), as the stages that follow its
// reduction read them.
#pragma once

struct Gain_Pair
{
    double left = 1.0, right = 1.0;
};
