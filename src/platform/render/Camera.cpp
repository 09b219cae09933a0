/*
 * Registers the Camera component's fields for scene data, finds the main camera, and combines a
 * camera's settings with its node's world transform into a CameraView, a snapshot for one target
 * size.
 */
#include "platform/render/Camera.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Screen.h"

namespace qelt {

QELT_COMPONENT(Camera, t) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClipPlane", &Camera::nearClipPlane);
    t.field("farClipPlane", &Camera::farClipPlane);
    t.field("clearColor", &Camera::clearColor);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("depth", &Camera::depth);
}

Camera* Camera::main() {
    // Walked by hand rather than through findAllWithTag: recorders ask every frame.
    Camera* found = nullptr;
    Engine::instance().forEachNode([&found](Node& n) {
        // `found` keeps the first match in walk order; the walk itself goes on, with later nodes
        // skipped. A tagged node whose camera is disabled does not end the search.
        if (found || !n.activeInHierarchy() || n.tag != "MainCamera") return;
        if (auto* c = n.getComponent<Camera>())
            if (c->isActiveAndEnabled()) found = c;
    });
    return found;
}

// The values are copied, so later changes to the node or camera need a new view. clearFlags is not
// part of it.
CameraView Camera::view(int pixelWidth, int pixelHeight) const {
    CameraView v;
    const Transform& t = node().transform();
    v.position = t.worldPosition();
    v.rotation = t.worldRotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.clearColor = clearColor;
    v.depth = depth;
    v.pixelWidth = pixelWidth;
    v.pixelHeight = pixelHeight;
    return v;
}

CameraView Camera::screenView() const {
    return view(Screen::width(), Screen::height());
}

}  // namespace qelt
