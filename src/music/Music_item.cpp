/*
 * Registers a song row's fields and click operation, and on a click passes the row's stored path
 * to the shared ButtonController.
 */
#include "music/Music_item.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/Text.h"
#include "shell/ButtonController.h"

namespace qelt {

QELT_COMPONENT(Music_item, t) {
    t.field("path", &Music_item::path);
    t.field("Name", &Music_item::Name);
    t.op("OnItemClick", &Music_item::OnItemClick);
}

void Music_item::OnItemClick() {
    ButtonController::Instance->MusicGet(path);
}

}  // namespace qelt
