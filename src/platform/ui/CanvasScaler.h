#pragma once
// How a screen-space canvas's units relate to screen pixels.
//   { "type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [720, 1280],
//     "matchWidthOrHeight": 0.5, "scaleFactor": 1 }
// ScaleWithScreenSize: scale = widthRatio^(1-match) x heightRatio^match (match 0: width, 1: height).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/UiFields.h"

namespace qelt {

enum class UiScaleMode { ConstantPixelSize, ScaleWithScreenSize };
template <>
struct EnumNames<UiScaleMode> {
    static constexpr std::array<std::pair<const char*, UiScaleMode>, 2> values{
        {{"ConstantPixelSize", UiScaleMode::ConstantPixelSize},
         {"ScaleWithScreenSize", UiScaleMode::ScaleWithScreenSize}}};
};

class CanvasScaler : public Component {
  public:
    UiScaleMode uiScaleMode = UiScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{720, 1280};
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;  // ConstantPixelSize

    // Screen pixels per canvas unit for a screen of width x height pixels.
    float scaleFor(float width, float height) const;
};

}  // namespace qelt
