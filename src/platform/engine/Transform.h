#pragma once
// Local position, rotation and scale of a node; world values are derived through the parents.
#include "platform/engine/Math.h"

namespace qelt {

class Node;

class Transform {
  public:
    explicit Transform(Node& owner) : owner_(owner) {}

    Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return rotation_; }
    void setLocalRotation(Quat q) { rotation_ = q; }
    // Local rotation as Euler angles in degrees.
    Vec3 localEulerAngles() const { return rotation_.toEuler(); }
    void setLocalEulerAngles(Vec3 degrees) { rotation_ = Quat::fromEuler(degrees); }
    Vec3 localScale() const { return scale_; }
    void setLocalScale(Vec3 s) { scale_ = s; }

    Mat4 localMatrix() const { return Mat4::trs(localPosition(), rotation_, scale_); }
    Mat4 worldMatrix() const;
    Vec3 worldPosition() const;
    // Moves the node so its world position is `p`, keeping its parent.
    void setWorldPosition(Vec3 p);
    Quat worldRotation() const;

  private:
    Node& owner_;
    Vec3 position_;
    Quat rotation_;
    Vec3 scale_{1, 1, 1};
};

}  // namespace qelt
