#include "platform/engine/Transform.h"

#include "platform/engine/Node.h"

namespace qelt {

// A UI node's position lives in its rect (anchored position), so that layout and code that moves
// the node agree on where it is.
Vec3 Transform::localPosition() const {
    if (UiRect* r = owner_.rect()) {
        Vec2 p = r->localPivotPosition();
        return {p.x, p.y, position_.z};
    }
    return position_;
}

void Transform::setLocalPosition(Vec3 p) {
    if (UiRect* r = owner_.rect()) r->setLocalPivotPosition({p.x, p.y});
    position_ = p;
}

Mat4 Transform::worldMatrix() const {
    Mat4 local = localMatrix();
    if (Node* parent = owner_.parent()) return parent->transform().worldMatrix() * local;
    return local;
}

Vec3 Transform::worldPosition() const {
    Node* parent = owner_.parent();
    Vec3 local = localPosition();
    return parent ? parent->transform().worldMatrix().transformPoint(local) : local;
}

void Transform::setWorldPosition(Vec3 p) {
    Node* parent = owner_.parent();
    setLocalPosition(parent ? parent->transform().worldMatrix().inverseAffine().transformPoint(p) : p);
}

Quat Transform::worldRotation() const {
    Node* parent = owner_.parent();
    return parent ? parent->transform().worldRotation() * rotation_ : rotation_;
}

}  // namespace qelt
