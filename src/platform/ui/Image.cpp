#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ClassRegistry.h"
#include "platform/render/SvgCache.h"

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
}

namespace {
bool intersect(Rect a, Rect b, Rect& out) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    if (x1 <= x0 || y1 <= y0) return false;
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}
}  // namespace

void Image::populate(UiDrawContext& ctx) {
    Rect r = rect();
    if (r.width <= 0 || r.height <= 0) return;
    Color col = drawColor();
    ImageDraw d;
    d.color = col;
    d.type = imageType;
    d.fillMethod = fillMethod;
    d.fillAmount = clamp01(fillAmount);
    d.fillOrigin = fillOrigin;
    d.fillClockwise = fillClockwise;
    d.fillCenter = fillCenter;
    d.preserveAspect = preserveAspect;
    d.sprite = sprite;
    Rect shown = r;
    Rect clip;
    if (ctx.localClip(clip)) {
        if (!intersect(r, clip, shown)) return;
        // Only a plain picture can be cut exactly; the others are drawn whole once any of them shows.
        bool cut = shown != r && imageType == ImageType::Simple && !preserveAspect;
        if (!cut) {
            shown = r;
        } else if (sprite) {
            Rect uv = sprite->uvRect();
            std::shared_ptr<Texture> tex = sprite->texture;
            if (sprite->isSvg()) {
                // The drawn pixels of the whole rect, so the cut part matches what an uncut draw shows.
                Vec3 ex =
                    ctx.toOutput.transformPoint({r.width, 0, 0}) - ctx.toOutput.transformPoint({0, 0, 0});
                Vec3 ey =
                    ctx.toOutput.transformPoint({0, r.height, 0}) - ctx.toOutput.transformPoint({0, 0, 0});
                bool screen = ctx.space == DrawSpace::Screen;
                int w = int(std::ceil(screen ? ex.length() : r.width));
                int h = int(std::ceil(screen ? ey.length() : r.height));
                tex = SvgCache::shared().raster(sprite->svgPath, std::max(1, w), std::max(1, h));
                uv = {0, 0, 1, 1};
            }
            if (!tex) return;
            d.sprite = nullptr;
            d.texture = tex;
            d.uvRect = {uv.x + uv.width * (shown.x - r.x) / r.width,
                        uv.y + uv.height * (shown.y - r.y) / r.height, uv.width * shown.width / r.width,
                        uv.height * shown.height / r.height};
        }
    }
    d.quad = ctx.quad(shown);
    d.layoutSize = {shown.width, shown.height};
    ctx.list.addImage(d, ctx.key);
}

Vec2 Image::preferredSize() const {
    if (sprite) return sprite->size();
    return Graphic::preferredSize();
}

}  // namespace qelt
