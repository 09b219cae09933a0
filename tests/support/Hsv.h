#pragma once
// Reading a drawn colour back as hue, saturation and value, each 0 to 1, to check colours that the
// effects pick from hue and saturation ranges.
#include <algorithm>
#include <cmath>

#include "platform/engine/Math.h"

namespace qelt::test {

struct Hsv {
    float h, s, v;
};

inline Hsv hsv(Color c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
    float h = 0;
    if (d > 0) {
        if (mx == c.r)
            h = std::fmod((c.g - c.b) / d + 6, 6.0f);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2;
        else
            h = (c.r - c.g) / d + 4;
    }
    return {h / 6, mx > 0 ? d / mx : 0, mx};
}

}  // namespace qelt::test
