#pragma once
// A picture in a UI rect, tinted by its colour; a plain colour when it has no sprite.
//   { "type": "Image", "sprite": "sprites/play.svg", "color": "#ffffff",
//     "imageType": "Simple" | "Sliced" | "Filled", "fillMethod": "Horizontal" | "Vertical" | "Radial360",
//     "fillAmount": 1, "fillOrigin": 0, "fillClockwise": true, "fillCenter": true, "preserveAspect": false,
//     "raycastTarget": true }
// The image type is "imageType" because "type" already names the component in a scene file.
// Sliced images use the sprite's border (sprite pixels = canvas units).
#include <memory>

#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiFields.h"

namespace qelt {

class Image : public Graphic {
  public:
    std::shared_ptr<Sprite> sprite;
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;  // kept in 0..1
    FillOrigin fillOrigin = 0;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;

    // Clamps to 0..1.
    void setFillAmount(float amount) { fillAmount = clamp01(amount); }

    void populate(UiDrawContext& ctx) override;
    // The sprite's size in pixels (its rect when there is none).
    Vec2 preferredSize() const override;
};

}  // namespace qelt
