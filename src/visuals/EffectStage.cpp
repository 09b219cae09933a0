/*
 * Converts between world space and the space of a node's parent, building the matrix anew on each
 * call so that a moved parent counts at once.
 */
#include "visuals/EffectStage.h"

#include "platform/engine/Node.h"

namespace qelt::stage {
namespace {
Mat4 matrix(const Node& stageOf) {
    // A node without a parent gets the identity, so its stage is the world.
    return stageOf.parent() ? stageOf.parent()->transform().worldMatrix() : Mat4::identity();
}
}  // namespace

Vec3 position(const Node& stageOf, const Node& n) {
    return matrix(stageOf).inverseAffine().transformPoint(n.transform().worldPosition());
}

void place(const Node& stageOf, Node& n, Vec3 p) {
    n.transform().setWorldPosition(toWorld(stageOf, p));
}

Vec3 toWorld(const Node& stageOf, Vec3 p) {
    return matrix(stageOf).transformPoint(p);
}

}  // namespace qelt::stage
