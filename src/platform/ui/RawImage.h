#pragma once
// A bare texture in a UI rect (a video frame, a photo), the part uvRect selects (0..1, origin
// bottom-left), tinted by its colour.
//   { "type": "RawImage", "texture": "photos/bg.jpg", "uvRect": [0, 0, 1, 1], "color": "#ffffff" }
#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace qelt {

class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};

    void populate(UiDrawContext& ctx) override;
    Vec2 preferredSize() const override;
};

}  // namespace qelt
