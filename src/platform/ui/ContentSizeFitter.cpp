#include "platform/ui/ContentSizeFitter.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/ui/LayoutGroup.h"

namespace qelt {

QELT_COMPONENT(ContentSizeFitter, t) {
    t.field("horizontalFit", &ContentSizeFitter::horizontalFit);
    t.field("verticalFit", &ContentSizeFitter::verticalFit);
}

void ContentSizeFitter::fit() {
    UiRect* r = node().rect();
    if (!r || (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained)) return;
    // A text measures its width against its current rect, so take the size before changing it.
    Vec2 want = LayoutGroup::preferredSizeOf(node());
    Vec2 size = r->size();
    if (horizontalFit != FitMode::Unconstrained) size.x = want.x;
    if (verticalFit != FitMode::Unconstrained) size.y = want.y;
    r->setSize(size);
}

}  // namespace qelt
