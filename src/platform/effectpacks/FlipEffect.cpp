/*
 * Builds each output row from its own or the opposite source row, copied forwards or reversed.
 * Source and destination must be separate buffers, since a flipped row still needs source pixels
 * that another row's output would have replaced.
 */
#include "platform/effectpacks/FlipEffect.h"

#include "platform/effectpacks/PixelOps.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(FlipEffect, t) {
    t.field("horizontal", &FlipEffect::horizontal);
    t.field("vertical", &FlipEffect::vertical);
}

void FlipEffect::filterRows(const FilterPass& pass, int y0, int y1) const {
    rows(pass, y0, y1);
}

QELT_PIXEL_KERNEL void FlipEffect::rows(const FilterPass& pass, int y0, int y1) const {
    const int w = pass.width;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = pass.src + size_t(vertical ? pass.height - 1 - y : y) * w;
        uint32_t* dst = pass.dst + size_t(y) * w;
        if (horizontal)
            std::reverse_copy(src, src + w, dst);
        else
            std::copy(src, src + w, dst);
    }
}

}  // namespace qelt
