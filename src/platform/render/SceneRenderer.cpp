/*
 * Draws the running scene into a target. Each draw first gathers the renderables and cameras of
 * the active and persistent scenes, then takes the cameras by rising depth: the renderables fill
 * one display list for that camera, the rasterizer draws it, and the camera's filters run over the
 * result. A full screen draw ends with an overlay pass. The gathered pointers are raw and the
 * lists are reused members, so collect() has to come before the drawing and one draw must finish
 * before the next begins.
 */
#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"

namespace qelt {

namespace {

// One set for the whole process: hooks and layers added once apply to every SceneRenderer, and one
// added twice runs twice.
struct Registry {
    std::vector<SceneRenderer::PrepareHook> prepare;
    std::vector<SceneRenderer::ScreenLayer> layers;
};

Registry& registry() {
    static Registry r;
    return r;
}

// An inactive node hides its whole subtree. Parents come before children, and this order is the
// one in which renderables later add their items. A component that is both Renderable and Camera
// lands in both lists.
void walk(Node& n, std::vector<Renderable*>& renderables, std::vector<Camera*>& cameras) {
    if (!n.activeInHierarchy()) return;
    for (auto& c : n.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* r = dynamic_cast<Renderable*>(c.get())) renderables.push_back(r);
        if (auto* cam = dynamic_cast<Camera*>(c.get())) cameras.push_back(cam);
    }
    for (auto& ch : n.children()) walk(*ch, renderables, cameras);
}

// Stable, so cameras of equal depth keep the order they came in: depths 1, 0, 1 draw as the 0,
// then the first 1, then the second.
void sortByDepth(std::vector<Camera*>& cams) {
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
}

}  // namespace

SceneRenderer::SceneRenderer(int threads) : rasterizer_(threads) {}
SceneRenderer::~SceneRenderer() = default;

SceneRenderer& SceneRenderer::shared() {
    static SceneRenderer r;
    return r;
}

void SceneRenderer::setThreadCount(int threads) {
    rasterizer_.setThreadCount(threads);
}
int SceneRenderer::threadCount() const {
    return rasterizer_.threadCount();
}

void SceneRenderer::addPrepareHook(PrepareHook hook) {
    registry().prepare.push_back(hook);
}
void SceneRenderer::addScreenLayer(ScreenLayer layer) {
    registry().layers.push_back(layer);
}

void SceneRenderer::collect() {
    // Hooks run before the walk, so nodes they add or switch off already count in this draw.
    for (PrepareHook h : registry().prepare) h();
    renderables_.clear();
    cameras_.clear();
    Engine& e = Engine::instance();
    if (Scene* s = e.activeScene())
        for (auto& r : s->roots()) walk(*r, renderables_, cameras_);
    for (auto& r : e.persistentScene().roots()) walk(*r, renderables_, cameras_);
}

void SceneRenderer::drawCamera(Camera& camera, RenderTarget& target, bool first) {
    CameraView view = camera.view(target.width(), target.height());
    list_.clear();
    RenderContext ctx{list_, view, &camera, target.width(), target.height()};
    for (Renderable* r : renderables_) {
        // A component that throws while drawing is logged and skipped, like any other callback.
        if (auto* c = dynamic_cast<Component*>(r))
            Engine::guard(*c, "render", [&] { r->renderForCamera(ctx); });
        else
            r->renderForCamera(ctx);
    }
    bool clear = camera.clearFlags == CameraClearFlags::SolidColor;
    // Nothing under the first camera yet: start from black so no stale frame shows through.
    if (first && !clear) {
        DisplayList empty;
        rasterizer_.renderScreen(empty, target, Color::black());
    }
    // Without a clear, this camera's items land on what the cameras before it drew.
    rasterizer_.render(list_, view, target, clear);
    collectFilters(camera.node(), cameraFilters_);
    // Works on the whole target, so a later camera's filters also change the pixels of earlier
    // ones. The overlay is drawn afterwards and stays unfiltered.
    rasterizer_.filterTarget(target, cameraFilters_);
}

// The cameras in `sorted_` by depth, the first clearing the target (black when there is none).
void SceneRenderer::drawSortedCameras(RenderTarget& target) {
    sortByDepth(sorted_);
    if (sorted_.empty()) {
        list_.clear();
        rasterizer_.renderScreen(list_, target, Color::black());
    }
    bool first = true;
    for (Camera* cam : sorted_) {
        drawCamera(*cam, target, first);
        first = false;
    }
}

void SceneRenderer::renderScreen(RenderTarget& target) {
    collect();
    sorted_ = cameras_;
    drawSortedCameras(target);
    CameraView view;
    view.pixelWidth = target.width();
    view.pixelHeight = target.height();
    // The list still holds the last camera's items, which would otherwise be drawn again.
    list_.clear();
    RenderContext ctx{list_, view, nullptr, target.width(), target.height()};
    for (Renderable* r : renderables_) {
        if (auto* c = dynamic_cast<Component*>(r))
            Engine::guard(*c, "render", [&] { r->renderOverlay(ctx); });
        else
            r->renderOverlay(ctx);
    }
    // Layers add their items after those of the components.
    for (ScreenLayer layer : registry().layers) layer(list_, target.width(), target.height());
    // No clear colour is passed, which keeps the camera picture underneath.
    rasterizer_.renderScreen(list_, target);
}

// Draws just the cameras given, with no overlay or screen layers. They are not checked against the
// gathered ones, so a disabled camera draws too; null entries are skipped, and with none left the
// target turns black.
void SceneRenderer::renderCameras(std::span<Camera* const> cameras, RenderTarget& target) {
    collect();
    sorted_.clear();
    for (Camera* c : cameras)
        if (c) sorted_.push_back(c);
    drawSortedCameras(target);
}

// The reference is to a member that the next call overwrites.
const RenderTarget& SceneRenderer::renderScreenShot() {
    shot_.resize(std::max(1, Screen::width()), std::max(1, Screen::height()));
    renderScreen(shot_);
    return shot_;
}

bool SceneRenderer::savePng(const RenderTarget& target, const std::string& path) {
    Texture tex(target.width(), target.height());
    target.copyTo(tex);
    std::vector<uint8_t> png = tex.encodeToPng();
    if (png.empty()) {
        Log::error("cannot write screenshot: the picture could not be encoded: " + path);
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Log::error("cannot write screenshot: cannot create the file: " + path);
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Buffered data may reach the disk only at the close, so its result counts too. fclose stands
    // first in the && so that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) Log::error("cannot write screenshot: the disk refused the data: " + path);
    return ok;
}

bool SceneRenderer::screenshot(const std::string& path) {
    return savePng(renderScreenShot(), path);
}

// The hook keeps the addresses of this renderer and the target, so both must outlive its last run.
FrameHook SceneRenderer::renderEveryFrame(RenderTarget& target) {
    RenderTarget* t = &target;
    return Engine::instance().addFrameHook(FramePhase::Gui, hook_order::kScreen,
                                           [this, t] { renderScreen(*t); });
}

}  // namespace qelt
