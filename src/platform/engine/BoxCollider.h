#pragma once
// A box-shaped collider: `size` in the node's local units, centred on it.
//   { "type": "BoxCollider", "size": [1, 1, 1] }
#include "platform/engine/Collider.h"
#include "platform/engine/Math.h"

namespace qelt {

class BoxCollider : public Collider {
  public:
    Vec3 size{1, 1, 1};
};

}  // namespace qelt
