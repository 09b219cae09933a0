/*
 * Copies the component's settings into one ImageDraw and adds it to the display list under the
 * context's sort key. Colour, rect and filters come from Graphic.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(Image, t) {
    t.base<Graphic>();
    t.field("sprite", &Image::sprite);
    t.field("imageType", &Image::imageType);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillAmount", &Image::fillAmount);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillClockwise", &Image::fillClockwise);
    t.field("fillCenter", &Image::fillCenter);
    t.field("preserveAspect", &Image::preserveAspect);
    t.field("spriteBorder", &Image::spriteBorder);
}

void Image::populate(UiDrawContext& ctx) {
    Rect r = rect();
    if (r.width <= 0 || r.height <= 0) return;
    Color col = drawColor();
    ImageDraw d;
    d.color = col;
    d.type = imageType;
    d.fillMethod = fillMethod;
    // The field can be written directly, past setFillAmount(), so it is clamped again: 1.5 draws
    // as 1.
    d.fillAmount = clamp01(fillAmount);
    d.fillOrigin = fillOrigin;
    d.fillClockwise = fillClockwise;
    d.fillCenter = fillCenter;
    d.preserveAspect = preserveAspect;
    d.sprite = sprite;
    d.border = spriteBorder;
    d.filters = pictureFilters();
    d.quad = ctx.quad(r);
    // The size before any transform, which the quad's corners alone no longer tell once the node
    // is scaled.
    d.layoutSize = {r.width, r.height};
    ctx.list.addImage(d, ctx.key);
}

Vec2 Image::preferredSize() const {
    if (sprite) return sprite->size();
    return Graphic::preferredSize();
}

}  // namespace qelt
