#include "platform/ui/CanvasScaler.h"

#include <cmath>

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(CanvasScaler, t) {
    t.field("uiScaleMode", &CanvasScaler::uiScaleMode);
    t.field("referenceResolution", &CanvasScaler::referenceResolution);
    t.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    t.field("scaleFactor", &CanvasScaler::scaleFactor);
}

float CanvasScaler::scaleFor(float width, float height) const {
    if (uiScaleMode == UiScaleMode::ConstantPixelSize || referenceResolution.x <= 0 ||
        referenceResolution.y <= 0)
        return scaleFactor > 0 ? scaleFactor : 1;
    // Interpolated in log space so that halving one side and doubling the other cancel out.
    float lw = std::log2(width / referenceResolution.x), lh = std::log2(height / referenceResolution.y);
    float s = std::exp2(lerp(lw, lh, clamp01(matchWidthOrHeight)));
    return s > 0 ? s : 1;
}

}  // namespace qelt
