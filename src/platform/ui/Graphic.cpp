#include "platform/ui/Graphic.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiFields.h"

namespace qelt {

QELT_COMPONENT(Graphic, t) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
    t.field("material", &Graphic::material);
}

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

bool UiDrawContext::localClip(Rect& out) const {
    if (!hasClip) return false;
    float sx = toCanvas.at(0, 0), sy = toCanvas.at(1, 1);
    if (toCanvas.at(1, 0) != 0 || toCanvas.at(0, 1) != 0 || sx == 0 || sy == 0) return false;
    float tx = toCanvas.at(0, 3), ty = toCanvas.at(1, 3);
    float x0 = (clip.x - tx) / sx, x1 = (clip.xMax() - tx) / sx;
    float y0 = (clip.y - ty) / sy, y1 = (clip.yMax() - ty) / sy;
    out = {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
    return true;
}

Color Graphic::drawColor() const {
    Color c = color * tint;
    if (material) c = c * material->color();
    return c;
}

Rect Graphic::rect() const {
    UiRect* r = node().rect();
    return r ? r->rect() : Rect{-50, -50, 100, 100};
}

Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    for (Node* n = &node(); n; n = n->parent())
        if (auto* c = n->getComponent<Canvas>()) found = c;
    return found;
}

void Graphic::populate(UiDrawContext&) {}

Vec2 Graphic::preferredSize() const {
    Rect r = rect();
    return {r.width, r.height};
}

}  // namespace qelt
