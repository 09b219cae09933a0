#pragma once
// A picture in a UI rect, tinted by its colour; a plain colour when it has no sprite.
//   { "type": "Image", "sprite": "sprites/play.svg", "color": "#ffffff",
//     "imageType": "Simple" | "Sliced" | "Filled", "fillMethod": "Horizontal" | "Vertical" | "Radial360",
//     "fillAmount": 1, "fillOrigin": 0, "fillClockwise": true, "fillCenter": true, "preserveAspect": false,
//     "spriteBorder": [left, bottom, right, top], "raycastTarget": true }
// The image type is "imageType" because "type" already names the component in a scene file.
// Sliced images keep their border cells unscaled (sprite pixels = canvas units) and stretch the rest; the
// border is "spriteBorder" when set (sprite pixels; for an SVG its own units), else the sprite's own. So
// a pill SVG of 160 x 64 with "spriteBorder": [32, 0, 32, 0] stretches to any width with round ends.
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
    SpriteBorder spriteBorder;  // all zero: the sprite's own border

    // Clamps to 0..1.
    void setFillAmount(float amount) { fillAmount = clamp01(amount); }

    void populate(UiDrawContext& ctx) override;
    // The sprite's size in pixels (its rect when there is none).
    Vec2 preferredSize() const override;
};

}  // namespace qelt
