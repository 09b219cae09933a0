#pragma once
#include <algorithm>

#include "platform/desktop/Harness.h"
#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Canvas.h"

namespace qelt::test {

// Where a UI node's rect lies on the screen, in pixels from the top-left.
inline Rect onScreen(const Node& n) {
    const Canvas* canvas = Canvas::rootOf(n);
    const Rect r = n.rect()->rect();
    const Mat4 toCanvas = canvas->nodeToCanvas(n);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec3 p : {Vec3{r.x, r.y, 0}, Vec3{r.xMax(), r.yMax(), 0}}) {
        const Vec3 c = toCanvas.transformPoint(p);
        const Vec2 s = canvas->canvasToScreen({c.x, c.y});
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    const float h = float(Screen::height());
    return {x0, h - y1, x1 - x0, y1 - y0};
}

// A tap with the pointer at a screen point (origin top-left).
inline void tapAt(Harness& h, Vec2 p) {
    Input::feedMouseMove({p.x, float(Screen::height()) - p.y});
    Input::feedMouseButton(0, true);
    h.frames(1);
    Input::feedMouseButton(0, false);
    h.frames(1);
}

}  // namespace qelt::test
