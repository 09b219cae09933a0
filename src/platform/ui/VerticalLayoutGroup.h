#pragma once
// Places the children in a column, top to bottom, "spacing" apart.
//   { "type": "VerticalLayoutGroup", "spacing": 8, "padding": [0, 0, 0, 0], "childAlignment": "UpperLeft",
//     "childControlWidth": false, "childControlHeight": false,
//     "childForceExpandWidth": false, "childForceExpandHeight": false }
// Control: the group sets the child's size (its preferred size, or with force-expand an equal share of
// the room along the row and the full room across it); without control the child keeps its own size.
#include "platform/ui/LayoutGroup.h"

namespace qelt {

class VerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = false, childForceExpandHeight = false;

    void arrange() override;
    Vec2 preferredSize() const override;
};

}  // namespace qelt
