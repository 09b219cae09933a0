/*
 * Answers the back key by deactivating saveDialog, which leaves the node in place.
 */
#include "shell/DilogEscap.h"

#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(DilogEscap, t) {
    t.field("saveDialog", &DilogEscap::saveDialog);
}

void DilogEscap::onBack() {
    saveDialog->setActive(false);
}

}  // namespace qelt
