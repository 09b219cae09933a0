/*
 * Lays children out in a row by handing its settings to LinearLayout, which does the arithmetic.
 * Both methods pass the same children, spacing and axis flag, and these must stay in step, or the
 * preferred size would no longer describe what arrange() produces.
 */
#include "platform/ui/HorizontalLayoutGroup.h"

#include <algorithm>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/ui/LinearLayout.h"

namespace qelt {

QELT_COMPONENT(HorizontalLayoutGroup, t) {
    t.base<LayoutGroup>();
    t.field("spacing", &HorizontalLayoutGroup::spacing);
    t.field("childControlWidth", &HorizontalLayoutGroup::childControlWidth);
    t.field("childControlHeight", &HorizontalLayoutGroup::childControlHeight);
    t.field("childForceExpandWidth", &HorizontalLayoutGroup::childForceExpandWidth);
    t.field("childForceExpandHeight", &HorizontalLayoutGroup::childForceExpandHeight);
}

void HorizontalLayoutGroup::arrange() {
    LinearLayout::arrange(layoutChildren(), contentRect(), anchorFraction(childAlignment), spacing, true,
                          {childControlWidth, childControlHeight},
                          {childForceExpandWidth, childForceExpandHeight});
}

Vec2 HorizontalLayoutGroup::preferredSize() const {
    Vec2 s = LinearLayout::preferred(layoutChildren(), spacing, true);
    // LinearLayout::preferred() is not told about the padding, so it is added here.
    return {s.x + padding.left + padding.right, s.y + padding.top + padding.bottom};
}

}  // namespace qelt
