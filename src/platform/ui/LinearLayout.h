#pragma once
// The arithmetic shared by the horizontal and vertical layout groups.
#include <vector>

#include "platform/engine/Math.h"

namespace qelt {

class Node;

struct AxisFlags {
    bool x = false, y = false;
};

class LinearLayout {
  public:
    // Places `children` along x (horizontal) or down y inside `content` (the parent's space).
    static void arrange(const std::vector<Node*>& children, Rect content, Vec2 alignment, float spacing,
                        bool horizontal, AxisFlags control, AxisFlags forceExpand);
    // Room the children need as they are, without padding.
    static Vec2 preferred(const std::vector<Node*>& children, float spacing, bool horizontal);
};

}  // namespace qelt
