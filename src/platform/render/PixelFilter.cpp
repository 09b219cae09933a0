/*
 * Gathers a node's active, enabled components that are also PixelFilters, replacing the list's old
 * contents and keeping component order.
 */
#include "platform/render/PixelFilter.h"

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"

namespace qelt {

void collectFilters(const Node& node, std::vector<PixelFilter*>& out) {
    out.clear();
    for (auto& c : node.components())
        if (c->isActiveAndEnabled())
            if (auto* f = dynamic_cast<PixelFilter*>(c.get())) out.push_back(f);
}

}  // namespace qelt
