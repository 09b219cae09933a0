#include "videos/Videolist_panel.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(Videolist_panel, t) {
    (void)t;
}

}  // namespace qelt
