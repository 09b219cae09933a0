/*
 * Turns a node's vertex list into one world-space line item per camera. Each render rebuilds
 * points_ from the positions, curve, gradient and material tint, and the display list copies them,
 * so the buffer can be reused for the next camera.
 */
#include "platform/render/LineRenderer.h"

#include <limits>

#include "platform/engine/ClassRegistry.h"
#include "platform/render/RenderFields.h"

namespace qelt {

QELT_COMPONENT(LineRenderer, t) {
    using L = LineRenderer;
    t.field("positions", &L::positions);
    t.field("widthMultiplier", &L::widthMultiplier);
    t.field("widthCurve", &L::widthCurve);
    t.field("colorGradient", &L::colorGradient);
    t.field("useWorldSpace", &L::useWorldSpace);
    t.field("loop", &L::loop);
    t.field("material", &L::material);
    t.field("blendMode", &L::blendMode);
    t.field("sortingOrder", &L::sortingOrder);
}

void LineRenderer::setPositionCount(int count) {
    positions.resize(size_t(std::max(0, count)));
}

void LineRenderer::setPosition(int index, Vec3 position) {
    if (index >= 0 && index < positionCount()) positions[size_t(index)] = position;
}

Vec3 LineRenderer::getPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[size_t(index)] : Vec3{};
}

void LineRenderer::renderForCamera(RenderContext& ctx) {
    if (!ctx.camera || positions.size() < 2) return;
    Mat4 toWorld = node().transform().worldMatrix();
    Color tint = material ? material->tintColor() : Color::white();
    // A loop repeats the first vertex at the end: 3 positions give 4 points with t at 0, 1/3, 2/3
    // and 1. t follows the index, not the length. The size check above keeps n - 1 from being
    // zero.
    size_t n = positions.size() + (loop ? 1 : 0);
    points_.clear();
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = positions[i % positions.size()];
        float t = float(i) / float(n - 1);
        points_.push_back({useWorldSpace ? p : toWorld.transformPoint(p),
                           widthMultiplier * widthCurve.evaluate(t), colorGradient.evaluate(t) * tint});
    }
    // The NaN distance asks for the depth to be filled in from the camera.
    ctx.list.addLine(DrawSpace::World, points_,
                     {ctx.view.depth, sortingOrder, std::numeric_limits<float>::quiet_NaN()}, blendMode);
}

}  // namespace qelt
