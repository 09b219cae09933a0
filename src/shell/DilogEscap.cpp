#include "shell/DilogEscap.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Input.h"

namespace qelt {

QELT_COMPONENT(DilogEscap, t) {
    t.field("saveDialog", &DilogEscap::saveDialog);
}

void DilogEscap::onFrame() {
    if (Input::getKeyDown(Key::Back)) saveDialog->setActive(false);
}

}  // namespace qelt
