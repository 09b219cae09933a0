#pragma once
// Places the children in cells of one size, row by row from the top-left, the block aligned by
// childAlignment. Columns: as many as fit (Flexible), or a fixed column or row count.
//   { "type": "GridLayoutGroup", "cellSize": [100, 100], "spacing": [0, 0],
//     "constraint": "Flexible" | "FixedColumnCount" | "FixedRowCount", "constraintCount": 2 }
#include "platform/ui/LayoutGroup.h"

namespace qelt {

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };
template <>
struct EnumNames<GridConstraint> {
    static constexpr std::array<std::pair<const char*, GridConstraint>, 3> values{
        {{"Flexible", GridConstraint::Flexible},
         {"FixedColumnCount", GridConstraint::FixedColumnCount},
         {"FixedRowCount", GridConstraint::FixedRowCount}}};
};

class GridLayoutGroup : public LayoutGroup {
  public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void arrange() override;
    Vec2 preferredSize() const override;
    // Columns for `count` children in the current rect.
    int columns(size_t count) const;
};

}  // namespace qelt
