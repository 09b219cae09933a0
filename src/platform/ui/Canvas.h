#pragma once
// The root of a tree of UI nodes, and how that tree reaches pixels.
//   { "type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": "#cam:Camera",
//     "planeDistance": 100, "sortingOrder": 0, "aspectRatio": 0 }
// ScreenSpaceOverlay: laid out in screen pixels (over a CanvasScaler), drawn last on the screen only,
//   never in a camera capture. With an aspectRatio it is laid out in the largest centred part of the
//   screen of that shape, so controls made for a portrait screen stay over a portrait picture.
// ScreenSpaceCamera: laid out to fill worldCamera's view at planeDistance and drawn by that camera, so a
//   capture records it. With an aspectRatio (width / height) it fills the largest centred part of the
//   view of that shape instead, so its picture is the same at any screen size. Without a worldCamera
//   it behaves as an overlay.
// WorldSpace: a plane in the world (its node's transform, rect in world units x scale) seen by every
//   camera. Switching from camera space keeps the canvas exactly where it was last laid out.
#include <array>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderable.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiFields.h"

namespace qelt {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
template <>
struct EnumNames<RenderMode> {
    static constexpr std::array<std::pair<const char*, RenderMode>, 3> values{
        {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
         {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
         {"WorldSpace", RenderMode::WorldSpace}}};
};

class Canvas : public Component, public Renderable {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;
    int sortingOrder = 0;
    float aspectRatio = 0;  // width / height of the laid-out area; 0 = the screen's

    // Changes the mode at run time; camera space to world space keeps the canvas where it is.
    void setRenderMode(RenderMode mode);
    // The mode it is drawn in: camera space without a camera is an overlay.
    RenderMode effectiveMode() const;
    // Screen-space canvases only: screen pixels per canvas unit (from a CanvasScaler, else 1).
    float scaleFactor() const;
    // The part of the screen it is laid out in, in screen pixels (origin bottom-left): the whole
    // screen, or with an aspectRatio the largest centred rect of that shape.
    Rect layoutArea() const;
    // True when no canvas above it; nested canvases are drawn by their root.
    bool isRootCanvas() const;
    // The outermost canvas at or above `n` (the one that draws it), or null.
    static Canvas* rootOf(const Node& n);

    // Sizes the root rect from the screen and, in camera space, places the canvas in front of its camera.
    void layoutRoot();
    // Canvas-root space point under a screen pixel (origin bottom-left), for screen-space canvases.
    Vec2 screenToCanvas(Vec2 screen) const;
    // The screen pixel (origin bottom-left) over a canvas-root space point; screenToCanvas undone.
    Vec2 canvasToScreen(Vec2 canvas) const;
    // Node-local to canvas-root space, through the parents up to this canvas.
    Mat4 nodeToCanvas(const Node& n) const;
    // The local point of `n` under a screen pixel; false when the canvas is world space.
    bool screenToLocal(const Node& n, Vec2 screen, Vec2& local) const;

    // Walks the canvas's running graphics in drawing order (later = on top). `fn(graphic, toCanvas,
    // clip)` gets clip = nullptr when no RectMask2D is above.
    template <class F>
    void forEachGraphic(F&& fn) const;

    void onEnable() override;
    void renderForCamera(RenderContext& ctx) override;
    void renderOverlay(RenderContext& ctx) override;

  private:
    void emit(RenderContext& ctx, DrawSpace space, const Mat4& base, SortKey key) const;
    template <class F>
    void walk(const Node& n, const Mat4& toCanvas, const Rect* clip, Rect clipStore, F& fn) const;
};

bool rectMaskOn(const Node& n);

template <class F>
void Canvas::forEachGraphic(F&& fn) const {
    Rect none;
    walk(node(), Mat4::identity(), nullptr, none, fn);
}

template <class F>
void Canvas::walk(const Node& n, const Mat4& toCanvas, const Rect* clip, Rect clipStore, F& fn) const {
    if (!n.activeInHierarchy()) return;
    for (auto& c : n.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()))
            if (g->isActiveAndEnabled()) fn(*g, toCanvas, clip);
    if (n.childCount() == 0) return;
    if (rectMaskOn(n) && n.rect()) {
        Rect r = n.rect()->rect();
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        for (Vec3 p : {Vec3{r.x, r.y, 0}, Vec3{r.xMax(), r.y, 0}, Vec3{r.x, r.yMax(), 0},
                       Vec3{r.xMax(), r.yMax(), 0}}) {
            Vec3 q = toCanvas.transformPoint(p);
            minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
        }
        if (clip) {
            minX = std::max(minX, clip->x), minY = std::max(minY, clip->y);
            maxX = std::min(maxX, clip->xMax()), maxY = std::min(maxY, clip->yMax());
        }
        clipStore = {minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY)};
        clip = &clipStore;
    }
    for (auto& ch : n.children()) {
        Mat4 m = toCanvas * ch->transform().localMatrix();
        walk(*ch, m, clip, clipStore, fn);
    }
}

}  // namespace qelt
