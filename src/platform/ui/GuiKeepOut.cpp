/*
 * Keeps a static list of the enabled keep-outs and reports how far up the screen the highest one
 * reaches. The list holds plain pointers, so onDisable() has to undo each onEnable(). Nothing is
 * cached: footBand() measures the rects on each call, so a moved rect counts at once.
 */
#include "platform/ui/GuiKeepOut.h"

#include <algorithm>
#include <vector>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/ui/Canvas.h"

namespace qelt {

QELT_COMPONENT(GuiKeepOut, t) {
    (void)t;
}

namespace {

// The running keep-outs; each leaves the list when it stops running, before it can be destroyed.
std::vector<const GuiKeepOut*>& running() {
    static std::vector<const GuiKeepOut*> list;
    return list;
}

}  // namespace

void GuiKeepOut::onEnable() {
    running().push_back(this);
}

void GuiKeepOut::onDisable() {
    std::erase(running(), this);
}

float GuiKeepOut::footBand() {
    float band = 0;
    for (const GuiKeepOut* k : running()) band = std::max(band, k->topOnScreen());
    return band;
}

float GuiKeepOut::topOnScreen() const {
    const Canvas* canvas = Canvas::rootOf(node());
    if (!canvas || !node().rect() || canvas->effectiveMode() == RenderMode::WorldSpace) return 0;
    const Rect r = node().rect()->rect();
    const Mat4 toCanvas = canvas->nodeToCanvas(node());
    float top = 0;
    // Under rotation any corner can be the highest, so all four are mapped. Starting from 0 keeps
    // a rect below the foot from giving a negative band.
    for (Vec3 p :
         {Vec3{r.x, r.y, 0}, Vec3{r.xMax(), r.y, 0}, Vec3{r.x, r.yMax(), 0}, Vec3{r.xMax(), r.yMax(), 0}}) {
        const Vec3 c = toCanvas.transformPoint(p);
        top = std::max(top, canvas->canvasToScreen({c.x, c.y}).y);
    }
    return top;
}

}  // namespace qelt
