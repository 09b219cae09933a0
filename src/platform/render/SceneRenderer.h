#pragma once
// Turns the active scene into pixels. Each camera, by increasing depth, gets a display list of what it
// sees (every running Renderable component: camera-space and world-space canvases, particles, lines,
// sprites, ...) which the Rasterizer draws; the screen then gets the overlay (screen-space canvases)
// and the immediate-mode GUI on top. Picture filters on a camera's node run over the target once that
// camera has drawn (whole-frame looks).
//
// Hosts:
//   SceneRenderer& r = SceneRenderer::shared();
//   r.renderScreen(screenTarget);                  // the window, once per frame after Engine::step
//   r.renderCameras({Camera::main()}, videoTarget) // a recorder's camera capture: no overlay, no GUI
//   SceneRenderer::savePng(screenTarget, "shot.png");
// Steady-state frames allocate nothing: lists, buffers and caches are kept between frames.
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/DisplayList.h"
#include "platform/render/PixelFilter.h"
#include "platform/render/Rasterizer.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Renderable.h"

namespace qelt {

class SceneRenderer {
  public:
    // Run before collecting items (the UI lays its canvases out here).
    using PrepareHook = void (*)();
    // Adds screen items drawn over the overlay canvases (the immediate-mode GUI).
    using ScreenLayer = void (*)(DisplayList& list, int width, int height);

    // threads <= 0: every hardware thread.
    explicit SceneRenderer(int threads = 0);
    ~SceneRenderer();

    // The process's renderer, for hosts.
    static SceneRenderer& shared();

    void setThreadCount(int threads);
    int threadCount() const;
    // The drawing's worker threads, for work of the frame that is done before drawing (particles).
    BandPool& workers() { return rasterizer_.workers(); }

    // The screen: every running camera by depth, then overlay canvases, then the GUI.
    // The target keeps its size; pass one of the screen's size (Screen::width/height).
    void renderScreen(RenderTarget& target);
    // What the listed cameras see, by depth, into `target` (its size is the capture size).
    // Overlay canvases and the GUI are never drawn here.
    void renderCameras(std::span<Camera* const> cameras, RenderTarget& target);
    void renderCameras(std::initializer_list<Camera*> cameras, RenderTarget& target) {
        renderCameras(std::span<Camera* const>(cameras.begin(), cameras.size()), target);
    }
    // Renders the screen at the screen's size into a kept target and returns it.
    const RenderTarget& renderScreenShot();

    // Writes a target as a PNG file; false (logged with the reason) when it cannot be written.
    static bool savePng(const RenderTarget& target, const std::string& path);
    // renderScreenShot() then savePng().
    bool screenshot(const std::string& path);

    // Renders the screen into `target` at the end of every frame's GUI phase while the handle lives
    // (Engine::reset drops it; call again after a reset). The target must outlive the handle.
    [[nodiscard]] FrameHook renderEveryFrame(RenderTarget& target);

    // Registration by other layers, at start-up.
    static void addPrepareHook(PrepareHook hook);
    static void addScreenLayer(ScreenLayer layer);

    // Items of the last list built (tests).
    const DisplayList& lastList() const { return list_; }

  private:
    void collect();
    void drawCamera(Camera& camera, RenderTarget& target, bool first);
    void drawSortedCameras(RenderTarget& target);

    Rasterizer rasterizer_;
    DisplayList list_;
    std::vector<Renderable*> renderables_;
    std::vector<Camera*> cameras_;
    std::vector<Camera*> sorted_;
    std::vector<PixelFilter*> cameraFilters_;
    RenderTarget shot_;
};

}  // namespace qelt
