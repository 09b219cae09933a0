/*
 * Sizes and places a root canvas, converts between screen and canvas points, and hands its
 * graphics to the draw list. layoutArea and scaleFactor are the common base: layout, point
 * conversion and overlay drawing all derive from them, so touches land where things are drawn.
 * layoutRoot must run before drawing, because renderForCamera uses the node transform it leaves
 * behind, and again when the screen or camera changes. Both render methods build a base matrix and
 * a sort key and pass them to emit.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Screen.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiSystem.h"

namespace qelt {

QELT_COMPONENT(Canvas, t) {
    t.field("renderMode", &Canvas::renderMode);
    t.field("worldCamera", &Canvas::worldCamera);
    t.field("planeDistance", &Canvas::planeDistance);
    t.field("aspectRatio", &Canvas::aspectRatio);
    t.field("sortingOrder", &Canvas::sortingOrder);
}

// A RectMask2D, or the viewport of a scroll view (its own node when it names none).
bool rectMaskOn(const Node& n) {
    auto* m = n.getComponent<RectMask2D>();
    if (m && m->enabled()) return true;
    if (auto* s = n.getComponent<ScrollRect>())
        if (s->enabled() && !s->viewport) return true;
    // A scroll view's viewport is a separate node here, so the mask is found by asking the parent
    // whether it names this node.
    if (Node* p = n.parent())
        if (auto* s = p->getComponent<ScrollRect>())
            if (s->enabled() && s->viewport.get() == &n) return true;
    return false;
}

void Canvas::onEnable() {
    UiSystem::ensureInstalled();
}

void Canvas::setRenderMode(RenderMode mode) {
    // The placement a camera-space canvas got at its last layout is its node's transform, so a world-space
    // canvas simply stops following the camera (even if the camera has moved or zoomed since).
    renderMode = mode;
    if (mode != RenderMode::WorldSpace) layoutRoot();
}

RenderMode Canvas::effectiveMode() const {
    // Code past this check may use worldCamera without a null test when the mode is
    // ScreenSpaceCamera.
    if (renderMode == RenderMode::ScreenSpaceCamera && !worldCamera) return RenderMode::ScreenSpaceOverlay;
    return renderMode;
}

Rect Canvas::layoutArea() const {
    const float sw = float(std::max(1, Screen::width())), sh = float(std::max(1, Screen::height()));
    if (aspectRatio <= 0 || effectiveMode() == RenderMode::WorldSpace) return {0, 0, sw, sh};
    // Only one side shrinks: a 1920 x 1080 screen with aspectRatio 0.5625 gives 607.5 x 1080,
    // starting at x = 656.25.
    const float w = std::min(sw, sh * aspectRatio), h = std::min(sh, sw / aspectRatio);
    return {(sw - w) / 2, (sh - h) / 2, w, h};
}

float Canvas::scaleFactor() const {
    auto* scaler = getComponent<CanvasScaler>();
    if (!scaler || !scaler->enabled()) return 1;
    // Measured on the laid-out area, not the screen, so a canvas with an aspectRatio scales by its
    // own shape.
    const Rect area = layoutArea();
    return scaler->scaleFor(std::max(1.0f, area.width), std::max(1.0f, area.height));
}

bool Canvas::isRootCanvas() const {
    for (Node* p = node().parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootOf(const Node& n) {
    Canvas* found = nullptr;
    // Does not stop at the first canvas: the last one found on the way up is the outermost.
    for (const Node* p = &n; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) found = c;
    return found;
}

void Canvas::layoutRoot() {
    RenderMode mode = effectiveMode();
    if (mode == RenderMode::WorldSpace || !isRootCanvas()) return;
    UiRect& r = node().ensureRect();
    float s = scaleFactor();
    const Rect area = layoutArea();
    // Size times scale gives the area back: 1080 x 1920 pixels at scale 1.5 make a rect of 720 x
    // 1280 units.
    r.sizeDelta = {area.width / s, area.height / s};
    if (mode != RenderMode::ScreenSpaceCamera) return;
    Camera* cam = worldCamera.get();
    CameraView v = cam->screenView();
    const float sh = float(std::max(1, Screen::height()));
    // Height of the view at planeDistance, cut to the area's share of the screen. With a field of
    // view of 60 degrees, distance 100 and the full screen it is about 115.5; over 1280 units, k
    // is about 0.09.
    float planeHeight = 2 * planeDistance * std::tan(v.fieldOfView * kDegToRad / 2) * area.height / sh;
    float k = planeHeight / r.sizeDelta.y;  // world units per canvas unit
    // The area is centred on the screen, so its centre goes on the view's axis.
    Vec2 c = r.rect().center();
    Vec3 pos = v.position + v.rotation.rotate(Vec3{-c.x * k, -c.y * k, planeDistance});
    Transform& t = node().transform();
    Quat rot = v.rotation;
    // The view's rotation is in world space but the node stores a local one, so the parent's is
    // taken out first.
    if (Node* p = node().parent()) rot = p->transform().worldRotation().inverse() * rot;
    t.setLocalRotation(rot);
    t.setLocalScale({k, k, k});
    t.setWorldPosition(pos);
}

Vec2 Canvas::screenToCanvas(Vec2 screen) const {
    float s = scaleFactor();
    const Rect area = layoutArea();
    Rect r = node().rect() ? node().rect()->rect() : Rect{};
    // Removes the area's offset, then the scale, then starts from the rect's corner: with scale
    // 1.5, area.x 0 and r.x -360, pixel 540 is canvas x 0.
    return {(screen.x - area.x) / s + r.x, (screen.y - area.y) / s + r.y};
}

Vec2 Canvas::canvasToScreen(Vec2 canvas) const {
    float s = scaleFactor();
    const Rect area = layoutArea();
    Rect r = node().rect() ? node().rect()->rect() : Rect{};
    return {(canvas.x - r.x) * s + area.x, (canvas.y - r.y) * s + area.y};
}

Mat4 Canvas::nodeToCanvas(const Node& n) const {
    Mat4 m;
    // Each parent's matrix goes on the left, so a point passes through the node's own transform
    // first. This canvas's own transform is left out; callers add it through base.
    for (const Node* p = &n; p && p != &node(); p = p->parent()) m = p->transform().localMatrix() * m;
    return m;
}

bool Canvas::screenToLocal(const Node& n, Vec2 screen, Vec2& local) const {
    if (effectiveMode() == RenderMode::WorldSpace) return false;
    Vec2 c = screenToCanvas(screen);
    // The point is taken on the canvas plane, z = 0, and the local z is dropped.
    Vec3 l = nodeToCanvas(n).inverseAffine().transformPoint({c.x, c.y, 0});
    local = {l.x, l.y};
    return true;
}

void Canvas::emit(RenderContext& ctx, DrawSpace space, const Mat4& base, SortKey key) const {
    forEachGraphic([&](Graphic& g, const Mat4& toCanvas, const Rect* clip) {
        // Graphics get two matrices: one to the output, for drawing, and one to the canvas plane,
        // where the clip rect lives.
        UiDrawContext dc{
            ctx.list, key, space, base * toCanvas, toCanvas, clip != nullptr, clip ? *clip : Rect{}};
        if (clip) {
            // The masks' rect in the canvas plane, carried to the output so the rasterizer cuts there.
            if (clip->width <= 0 || clip->height <= 0 ||
                (!g.drawsOutsideRect() && !dc.overlapsClip(g.rect())))
                return;
            Rect c = *clip;
            Quad q;
            q.space = space;
            q.corners[0] = base.transformPoint({c.x, c.y, 0});
            q.corners[1] = base.transformPoint({c.x, c.yMax(), 0});
            q.corners[2] = base.transformPoint({c.xMax(), c.yMax(), 0});
            q.corners[3] = base.transformPoint({c.xMax(), c.y, 0});
            ctx.list.setClip(q);
        }
        g.populate(dc);
        // The clip is state of the shared list, so it must not reach the next graphic.
        ctx.list.clearClip();
    });
}

void Canvas::renderForCamera(RenderContext& ctx) {
    if (!isRootCanvas()) return;
    RenderMode mode = effectiveMode();
    if (mode == RenderMode::ScreenSpaceOverlay) return;
    // Other cameras skip it, while a world-space canvas passes for every camera.
    if (mode == RenderMode::ScreenSpaceCamera && worldCamera.get() != ctx.camera) return;
    Mat4 base = node().transform().worldMatrix();
    SortKey key;
    key.cameraDepth = ctx.view.depth;
    key.sortingOrder = sortingOrder;
    // One distance for the whole canvas keeps its items in hierarchy order.
    Vec2 c = node().rect() ? node().rect()->rect().center() : Vec2{};
    // In camera space the plane lies at planeDistance by construction; in world space the depth of
    // the rect's centre stands for the whole canvas.
    key.distance = mode == RenderMode::ScreenSpaceCamera
                       ? planeDistance
                       : ctx.view.depthOf(base.transformPoint({c.x, c.y, 0}));
    emit(ctx, DrawSpace::World, base, key);
}

void Canvas::renderOverlay(RenderContext& ctx) {
    if (!isRootCanvas() || effectiveMode() != RenderMode::ScreenSpaceOverlay) return;
    float s = scaleFactor();
    // Screen pixels to the target's: the overlay spans the target whatever its size.
    const float kx = float(ctx.width) / float(std::max(1, Screen::width()));
    const float ky = float(ctx.height) / float(std::max(1, Screen::height()));
    const float sx = s * kx, sy = s * ky;
    const Rect area = layoutArea();
    Rect r = node().rect() ? node().rect()->rect() : Rect{};
    // Maps the rect's lower-left corner to the area's corner in target pixels. With a 1080-wide
    // screen, a 540-wide target and scale 1.5, kx is 0.5 and one canvas unit covers 0.75 target
    // pixels.
    Mat4 base = Mat4::trs({area.x * kx - r.x * sx, area.y * ky - r.y * sy, 0}, Quat{}, {sx, sy, 1});
    SortKey key;
    key.sortingOrder = sortingOrder;
    key.distance = 0;
    emit(ctx, DrawSpace::Screen, base, key);
}

}  // namespace qelt
