#include "shell/DilogEscap.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/BackKey.h"

namespace qelt {

QELT_COMPONENT(DilogEscap, t) {
    t.field("saveDialog", &DilogEscap::saveDialog);
}

void DilogEscap::onEnable() {
    BackKey::listen(*this);
}

void DilogEscap::onDisable() {
    BackKey::stopListening(*this);
}

void DilogEscap::onFrame() {
    if (BackKey::pressedFor(*this)) saveDialog->setActive(false);
}

}  // namespace qelt
