/*
 * Rebuilds a wave line and the colliders along it every frame. onCreate makes a hidden-by-default
 * template node; onFrame then aims the node if there is a target, fills linePositions, replaces
 * last frame's copies with clones of the template and draws the line. The line and the colliders
 * read the same linePositions, which keeps them together.
 */
#include "visuals/LineWaveCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/BoxCollider.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SphereCollider.h"
#include "platform/engine/Time.h"
#include "platform/render/RenderFields.h"

namespace qelt {

QELT_COMPONENT(LineWaveCollider, t) {
    using L = LineWaveCollider;
    t.field("traceMaterial", &L::traceMaterial);
    t.field("traceWidth", &L::traceWidth);
    t.field("targetOptional", &L::targetOptional);
    t.field("altRotation", &L::altRotation);
    describeWave(t);
    t.field("waveCollider", &L::waveCollider);
    t.field("colliders", &L::colliders);
    t.field("Colliders", &L::Colliders);
    t.field("colliderGO", &L::colliderGO);
    t.field("colliderSize", &L::colliderSize);
    t.field("collidersGap", &L::collidersGap);
}

namespace {

// The rotation that turns +z towards `forward` with y as near up as it goes.
Quat lookRotation(Vec3 forward) {
    const float len = forward.length();
    // A zero direction, as when node and target coincide, gives the identity instead of a division
    // by zero.
    if (len <= 0) return {};
    const Vec3 f = forward * (1 / len);
    // The clamp keeps rounding from pushing f.y past 1, where asin yields NaN. Dividing by
    // kDegToRad turns radians into degrees: forward {1, 0, 0} gives pitch 0 and yaw 90.
    const float pitch = -std::asin(std::clamp(f.y, -1.0f, 1.0f)) / kDegToRad;
    const float yaw = std::atan2(f.x, f.z) / kDegToRad;
    return Quat::fromEuler({pitch, yaw, 0});
}

void setWorldRotation(Node& n, Quat world) {
    Quat parent = n.parent() ? n.parent()->transform().worldRotation() : Quat{};
    // World rotation is parent times local, so the parent's inverse goes on the left.
    n.transform().setLocalRotation(parent.inverse() * world);
}

}  // namespace

void LineWaveCollider::onCreate() {
    lrComp = getComponent<LineRenderer>();
    lrComp->useWorldSpace = false;
    lrComp->material = traceMaterial;
    linePositions.clear();
    colliders.clear();
    Colliders = node().addChild("Colliders");
    colliderGO = Colliders->addChild("col");
    colliderGO->transform().setWorldPosition(node().transform().worldPosition());
}

void LineWaveCollider::onFrame() {
    lrComp->widthMultiplier = traceWidth;
    lrComp->widthCurve = MinMaxCurve::constant(1);
    // placeCopy applies rotation and position but no scale, so another node scale would move the
    // line's vertices away from their colliders.
    node().transform().setLocalScale({1, 1, 1});
    // Has to precede buildWave, because it overwrites origin and lengh in the settings passed
    // there.
    if (targetOptional) faceTarget();
    buildWave(*this, *this, Time::deltaTime(), linePositions);
    for (const Ref<Node>& copy : colliders)
        if (copy) Engine::instance().destroy(copy.get());
    colliders.clear();
    shapeTemplate();
    // Also keeps the modulus below from dividing by zero; the clamped value stays in the field.
    collidersGap = std::clamp(collidersGap, 1, 20);
    for (size_t k = 0; k < linePositions.size(); ++k) {
        // With a gap of 5 and 12 vertices, copies stand at k = 0, 5 and 10.
        if (k % size_t(collidersGap) != 0) continue;
        Node* copy = Engine::instance().clone(*colliderGO, Colliders.get());
        placeCopy(*copy, k);
        colliders.emplace_back(copy);
    }
    // shapeTemplate switched the template on for cloning; off again, it adds no collider of its
    // own.
    colliderGO->setActive(false);
    drawWave(*this, *this, linePositions, *lrComp);
}

void LineWaveCollider::faceTarget() {
    origin = Origins::Start;
    const Vec3 from = node().transform().worldPosition(), to = targetOptional->transform().worldPosition();
    lengh = (to - from).length();
    setWorldRotation(node(), lookRotation(to - from));
    Transform& t = node().transform();
    // lookRotation points +z at the target; the -90 degree yaw brings the local +x axis, along
    // which the wave runs, onto that direction.
    t.setLocalRotation(t.localRotation() * Quat::fromEuler({altRotation, -90, 0}));
}

void LineWaveCollider::shapeTemplate() {
    // A value outside the two known kinds is ignored and the last valid colType stays in use.
    if (waveCollider == WaveColliders::Box || waveCollider == WaveColliders::Sphere) colType = waveCollider;
    Collider* has = colliderGO->getComponent<Collider>();
    // A dynamic_cast of null gives null, so a template without a collider also counts as wrong and
    // receives one.
    const bool right = colType == WaveColliders::Box ? dynamic_cast<BoxCollider*>(has) != nullptr
                                                     : dynamic_cast<SphereCollider*>(has) != nullptr;
    if (!right) {
        if (has) Engine::instance().destroy(has);
        if (colType == WaveColliders::Box)
            colliderGO->addComponent<BoxCollider>();
        else
            colliderGO->addComponent<SphereCollider>();
    }
    colliderGO->setActive(true);
    colliderGO->transform().setLocalScale({colliderSize, colliderSize, colliderSize});
}

void LineWaveCollider::placeCopy(Node& copy, size_t k) {
    const Transform& t = node().transform();
    const Quat axes = t.worldRotation();
    const Vec3 v = linePositions[k];
    Vec3 at;
    if (targetOptional) {
        // The vertex's own x is replaced by its share of the way: k = 15 of 20 vertices lies at
        // 0.75.
        const float along = float(k) / float(linePositions.size());
        const Vec3 from = t.worldPosition(), to = targetOptional->transform().worldPosition();
        at = from + (to - from) * along + axes.rotate({0, v.y, v.z});
    } else {
        at = t.worldPosition() + axes.rotate(v);
    }
    copy.transform().setWorldPosition(at);
    setWorldRotation(copy, axes);
}

}  // namespace qelt
