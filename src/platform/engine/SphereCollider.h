#pragma once
// A ball-shaped collider: `radius` in the node's local units, centred on it.
//   { "type": "SphereCollider", "radius": 0.5 }
#include "platform/engine/Collider.h"

namespace qelt {

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
};

}  // namespace qelt
