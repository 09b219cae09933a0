/*
 * Subscribes to a beat detector at start and turns its snare events into a short pulse of a flag
 * that a routine raises and lowers.
 */
#include "visuals/EventExample.h"

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "visuals/ZoomBeat.h"

namespace qelt {

QELT_COMPONENT(EventExample, t) {
    t.field("AudioBeat", &EventExample::AudioBeat);
}

void EventExample::onStart() {
    auto* detector = AudioBeat->getComponent<BeatDetector>();
    // Thrown before the handler is assigned, so a failed start leaves no subscription behind.
    if (!detector) throw MissingReference("no beat detector on " + AudioBeat->path());
    // The detector may outlive this component; a gone one is skipped, not called.
    detector->handler = [self = Ref<EventExample>(this)](const BeatEvent& e) {
        if (self) self->MyCallbackEventHandler(e);
    };
}

void EventExample::MyCallbackEventHandler(const BeatEvent& event) {
    if (event.kind == BeatKind::Snare) startRoutine("beetzoomer", beetzoomer());
}

Routine EventExample::beetzoomer() {
    // The flag belongs to ZoomBeat as a whole, not to one instance.
    ZoomBeat::Zoom = true;
    co_await Seconds(0.05f);
    ZoomBeat::Zoom = false;
}

}  // namespace qelt
