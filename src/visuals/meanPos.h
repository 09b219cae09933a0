#pragma once
// Keeps its node at the mean world position of `objects`; with no objects it stays where it is.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

namespace qelt {

class meanPos : public Component {
  public:
    std::vector<Ref<Node>> objects;
    Vec3 posSum;

    void onFrame() override;
};

}  // namespace qelt
