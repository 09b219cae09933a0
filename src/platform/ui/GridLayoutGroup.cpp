/*
 * Computes a column count from the constraint, then derives the rows and places equal cells from
 * it. arrange() and preferredSize() share columns(), except that a Flexible grid prefers one
 * single row, whatever its current width.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"

namespace qelt {

QELT_COMPONENT(GridLayoutGroup, t) {
    t.base<LayoutGroup>();
    t.field("cellSize", &GridLayoutGroup::cellSize);
    t.field("spacing", &GridLayoutGroup::spacing);
    t.field("constraint", &GridLayoutGroup::constraint);
    t.field("constraintCount", &GridLayoutGroup::constraintCount);
}

int GridLayoutGroup::columns(size_t count) const {
    int n = int(std::max<size_t>(count, 1));
    int k = std::max(1, constraintCount);
    switch (constraint) {
        case GridConstraint::FixedColumnCount:
            return k;
        case GridConstraint::FixedRowCount:
            // Rounds up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
            return (n + k - 1) / k;
        case GridConstraint::Flexible:
            break;
    }
    float avail = contentRect().width;
    // n cells have only n - 1 gaps, so one spacing is added to the width first: 320 wide with
    // cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps rounding error from losing
    // a column that fits exactly.
    int fit = int(std::floor((avail + spacing.x + 0.001f) / (cellSize.x + spacing.x)));
    return std::clamp(fit, 1, n);
}

void GridLayoutGroup::arrange() {
    const auto& kids = layoutChildren();
    if (kids.empty()) return;
    int cols = columns(kids.size());
    int rows = int((kids.size() + cols - 1) / cols);
    // With fewer children than columns, only the filled columns count, so alignment acts on the
    // cells really there.
    int usedCols = std::min<int>(cols, int(kids.size()));
    Rect c = contentRect();
    float blockW = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
    float blockH = rows * cellSize.y + (rows - 1) * spacing.y;
    Vec2 a = anchorFraction(childAlignment);
    float left = c.x + (c.width - blockW) * a.x;
    // y points up: a.y = 1 puts the block's top at the content's top, a.y = 0 its bottom at the
    // content's bottom.
    float top = c.yMax() - (c.height - blockH) * (1 - a.y);
    for (size_t i = 0; i < kids.size(); ++i) {
        int col = int(i) % cols, row = int(i) / cols;
        place(*kids[i], {left + col * (cellSize.x + spacing.x),
                         top - row * (cellSize.y + spacing.y) - cellSize.y, cellSize.x, cellSize.y});
    }
}

Vec2 GridLayoutGroup::preferredSize() const {
    size_t n = layoutChildren().size();
    int cols = constraint == GridConstraint::Flexible ? int(std::max<size_t>(n, 1)) : columns(n);
    cols = std::min<int>(cols, int(std::max<size_t>(n, 1)));
    int rows = n == 0 ? 0 : int((n + cols - 1) / cols);
    float w = cols * cellSize.x + std::max(0, cols - 1) * spacing.x;
    float h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    return {w + padding.left + padding.right, h + padding.top + padding.bottom};
}

}  // namespace qelt
