/*
 * Supplies what drawable UI components share: their tinted colour, their rect, and the mapping of
 * that rect to an output quad. A subclass overrides populate() and combines these into draw items.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiFields.h"

namespace qelt {

QELT_COMPONENT(Graphic, t) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
    t.field("material", &Graphic::material);
}

// Corners run around the rect from its minimum corner, first along y. Each is transformed by
// itself, so rotation survives.
Quad UiDrawContext::quad(Rect r) const {
    Quad q;
    q.space = space;
    q.cornerCount = 4;
    q.corners[0] = toOutput.transformPoint({r.x, r.y, 0});
    q.corners[1] = toOutput.transformPoint({r.x, r.yMax(), 0});
    q.corners[2] = toOutput.transformPoint({r.xMax(), r.yMax(), 0});
    q.corners[3] = toOutput.transformPoint({r.xMax(), r.y, 0});
    return q;
}

// Compares the bounding box of the four transformed corners with the clip. A rotated rect may
// therefore pass although only its box overlaps; merely touching edges do not count.
bool UiDrawContext::overlapsClip(Rect r) const {
    if (!hasClip) return true;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec3 p :
         {Vec3{r.x, r.y, 0}, Vec3{r.xMax(), r.y, 0}, Vec3{r.x, r.yMax(), 0}, Vec3{r.xMax(), r.yMax(), 0}}) {
        Vec3 q = toCanvas.transformPoint(p);
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return x1 > clip.x && x0 < clip.xMax() && y1 > clip.y && y0 < clip.yMax();
}

Color Graphic::drawColor() const {
    Color c = color * tint;
    if (material) c = c * material->color();
    return c;
}

Rect Graphic::rect() const {
    UiRect* r = node().rect();
    // A node without a UiRect gets a 100 x 100 square centred on its origin.
    return r ? r->rect() : Rect{-50, -50, 100, 100};
}

Canvas* Graphic::canvas() const {
    return Canvas::rootOf(node());
}

void Graphic::populate(UiDrawContext&) {}

FilterChain Graphic::pictureFilters() {
    collectFilters(node(), filters_);
    return filters_;
}

Vec2 Graphic::preferredSize() const {
    Rect r = rect();
    return {r.width, r.height};
}

}  // namespace qelt
