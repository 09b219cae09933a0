#pragma once
// Places the children's pivots on a circle around the centre of the content rect, from startAngle
// (degrees, 0 = right, counter-clockwise) in steps of angleStep (0: the full circle shared equally),
// turned so each child's up points away from the centre when rotateChildren is set.
//   { "type": "RadialLayoutGroup", "radius": 200, "startAngle": 90, "angleStep": 0,
//     "clockwise": false, "rotateChildren": true }
#include "platform/ui/LayoutGroup.h"

namespace qelt {

class RadialLayoutGroup : public LayoutGroup {
  public:
    float radius = 100;
    float startAngle = 0;
    float angleStep = 0;
    bool clockwise = false;
    bool rotateChildren = true;

    void arrange() override;
    Vec2 preferredSize() const override;
};

}  // namespace qelt
