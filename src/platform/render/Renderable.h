#pragma once
// What a component implements to be drawn by the SceneRenderer. Particles, lines, spheres, sprites
// and canvases all plug in here: the renderer finds every running component that is a Renderable,
// asks it for items once per camera it renders, and once more for the screen overlay.
#include "platform/render/CameraView.h"
#include "platform/render/DisplayList.h"

namespace qelt {

class Camera;

struct RenderContext {
    DisplayList& list;
    // The camera being drawn (pixel size = the target's); for the overlay pass a view of the target.
    const CameraView& view;
    // nullptr in the overlay pass.
    const Camera* camera;
    int width, height;  // target pixels
};

class Renderable {
  public:
    virtual ~Renderable() = default;
    // Adds what `ctx.camera` sees of this component (world items, or screen items over that camera).
    virtual void renderForCamera(RenderContext& ctx) { (void)ctx; }
    // Adds screen items drawn over every camera, on the screen only (never in a camera capture).
    virtual void renderOverlay(RenderContext& ctx) { (void)ctx; }
};

}  // namespace qelt
