/*
 * Supplies the column settings to the LinearLayout helpers, which do the placing and measuring.
 * Both methods pass false for the same axis flag and must agree on it, or the measured size would
 * not match the arrangement.
 */
#include "platform/ui/VerticalLayoutGroup.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/ui/LinearLayout.h"

namespace qelt {

QELT_COMPONENT(VerticalLayoutGroup, t) {
    t.base<LayoutGroup>();
    t.field("spacing", &VerticalLayoutGroup::spacing);
    t.field("childControlWidth", &VerticalLayoutGroup::childControlWidth);
    t.field("childControlHeight", &VerticalLayoutGroup::childControlHeight);
    t.field("childForceExpandWidth", &VerticalLayoutGroup::childForceExpandWidth);
    t.field("childForceExpandHeight", &VerticalLayoutGroup::childForceExpandHeight);
}

void VerticalLayoutGroup::arrange() {
    LinearLayout::arrange(layoutChildren(), contentRect(), anchorFraction(childAlignment), spacing, false,
                          {childControlWidth, childControlHeight},
                          {childForceExpandWidth, childForceExpandHeight});
}

Vec2 VerticalLayoutGroup::preferredSize() const {
    Vec2 s = LinearLayout::preferred(layoutChildren(), spacing, false);
    // The measured children exclude the padding: 100 by 60 with 10 on each side gives 120 by 80.
    return {s.x + padding.left + padding.right, s.y + padding.top + padding.bottom};
}

}  // namespace qelt
