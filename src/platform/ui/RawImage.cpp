#include "platform/ui/RawImage.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/UiFields.h"

namespace qelt {

QELT_COMPONENT(RawImage, t) {
    t.base<Graphic>();
    t.field("texture", &RawImage::texture);
    t.field("uvRect", &RawImage::uvRect);
}

void RawImage::populate(UiDrawContext& ctx) {
    Rect r = rect();
    if (r.width <= 0 || r.height <= 0) return;
    Rect shown = r, clip;
    Rect uv = uvRect;
    if (ctx.localClip(clip)) {
        float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
        float x1 = std::min(r.xMax(), clip.xMax()), y1 = std::min(r.yMax(), clip.yMax());
        if (x1 <= x0 || y1 <= y0) return;
        shown = {x0, y0, x1 - x0, y1 - y0};
        uv = {uvRect.x + uvRect.width * (x0 - r.x) / r.width,
              uvRect.y + uvRect.height * (y0 - r.y) / r.height, uvRect.width * shown.width / r.width,
              uvRect.height * shown.height / r.height};
    }
    ImageDraw d;
    d.quad = ctx.quad(shown);
    d.layoutSize = {shown.width, shown.height};
    d.texture = texture;
    d.uvRect = uv;
    d.color = drawColor();
    ctx.list.addImage(d, ctx.key);
}

Vec2 RawImage::preferredSize() const {
    if (texture) return {float(texture->width()), float(texture->height())};
    return Graphic::preferredSize();
}

}  // namespace qelt
