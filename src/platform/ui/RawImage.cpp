/*
 * Queues one textured quad for the node's rect, with the chosen texture part, tint and filters,
 * and gives the texture's pixel size as the preferred size. An empty rect draws nothing.
 */
#include "platform/ui/RawImage.h"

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
    ImageDraw d;
    d.quad = ctx.quad(r);
    d.layoutSize = {r.width, r.height};
    d.texture = texture;
    d.uvRect = uvRect;
    d.color = drawColor();
    d.filters = pictureFilters();
    ctx.list.addImage(d, ctx.key);
}

Vec2 RawImage::preferredSize() const {
    if (texture) return {float(texture->width()), float(texture->height())};
    return Graphic::preferredSize();
}

}  // namespace qelt
