/*
 * Lays out one block per sample at start, then each frame turns the spectrum into target heights
 * for the blocks and the line. Positions are worked out in stage space and converted only when
 * written. onStart must have filled cubesTransform and sized the line before onFrame indexes them,
 * so the length of samples must not grow afterwards.
 */
#include "visuals/Linerenderer.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "visuals/EffectStage.h"

namespace qelt {

QELT_COMPONENT(Linerenderer, t) {
    t.field("samples", &Linerenderer::samples);
    t.field("lRenderer", &Linerenderer::lRenderer);
    t.field("cube", &Linerenderer::cube);
    t.field("goTransform", &Linerenderer::goTransform);
    t.field("cubePos", &Linerenderer::cubePos);
    t.field("cubesTransform", &Linerenderer::cubesTransform);
    t.field("gravity", &Linerenderer::gravity);
}

void Linerenderer::onCreate() {
    lRenderer = getComponent<LineRenderer>();
    if (node().hasRect()) goTransform = &node();
}

void Linerenderer::onStart() {
    const int count = int(samples.size());
    lRenderer->setPositionCount(count);
    cubesTransform.assign(size_t(count), {});
    Vec3 at = stage::position(node(), node());
    // Integer division happens before the cast: 64 samples give -32.
    stage::place(node(), node(), {float(-count / 2), at.y, 0});
    // Read again after the move, since the blocks are counted from the new x: -32 to 31 for 64
    // samples.
    at = stage::position(node(), node());
    for (int i = 0; i < count; ++i) {
        Node* copy = Engine::instance().clone(*cube, &node());
        copy->name = cube->name + " " + std::to_string(i);
        copy->transform().setLocalRotation({});
        stage::place(node(), *copy, {at.x + float(i), at.y, 0});
        copy->setActive(true);
        cubesTransform[size_t(i)] = copy;
    }
}

void Linerenderer::onFrame() {
    const int count = int(samples.size());
    std::span<const float> bins = readout_.audible(count, FftWindow::BlackmanHarris);
    std::copy(bins.begin(), bins.end(), samples.begin());
    // The node does not move inside the loop, so one inverse serves all vertices.
    const Mat4 toLocal = node().transform().worldMatrix().inverseAffine();
    for (int i = 0; i < count; ++i) {
        Node& block = *cubesTransform[size_t(i)];
        const Vec3 at = stage::position(node(), block);
        // The weight grows with the bin index to lift the higher bins: bin 10 at 0.1 gives 0.1 x
        // 150 = 15.
        const float y = std::clamp(samples[size_t(i)] * float(i * i + 50), 0.0f, 50.0f);
        cubePos = {at.x, y};
        if (y >= at.y) {
            stage::place(node(), block, {at.x, y, 0});
        } else {
            // Only sinking needs a rect; a jumping block is placed through its transform.
            if (!block.hasRect()) throw MissingReference("block " + block.path() + " has no UI rect");
            block.rect()->anchoredPosition = block.rect()->anchoredPosition - gravity;
        }
        const Vec3 vertex = stage::toWorld(node(), {at.x, y, 0});
        // The line takes its vertices in world or node space depending on its flag.
        lRenderer->setPosition(i, lRenderer->useWorldSpace ? vertex : toLocal.transformPoint(vertex));
    }
}

}  // namespace qelt
