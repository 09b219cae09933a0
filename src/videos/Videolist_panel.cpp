#include "videos/Videolist_panel.h"

#include "platform/engine/ClassRegistry.h"
#include "shell/Main_panel.h"
#include "shell/Uimanager.h"

namespace qelt {

QELT_COMPONENT(Videolist_panel, t) {
    t.op("Onback_btn", &Videolist_panel::Onback_btn);
}

void Videolist_panel::Onback_btn() {
    Uimanager::instance().main_Panel->node().setActive(true);
    node().setActive(false);
}

}  // namespace qelt
