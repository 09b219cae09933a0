/*
 * Shows a message box and takes it down through a delayed call that each new message restarts.
 */
#include "shell/Notice.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/ui/Text.h"

namespace qelt {

QELT_COMPONENT(Notice, t) {
    t.field("box", &Notice::box);
    t.field("message", &Notice::message);
    t.field("shownSeconds", &Notice::shownSeconds);
    t.op("Say", &Notice::Say);
    t.op("Hide", &Notice::Hide);
}

void Notice::Say(const std::string& text) {
    message->text = text;
    box->setActive(true);
    // A hide still pending from an earlier message would cut this one short.
    cancelCalls("Hide");
    callLater("Hide", shownSeconds);
}

void Notice::Hide() {
    box->setActive(false);
}

}  // namespace qelt
