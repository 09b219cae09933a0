#pragma once
// Hooks the beat detector on AudioBeat (replacing whatever handler it had) and, on each snare, sets
// ZoomBeat's zoom flag for 0.05 s of game time. Other kinds are ignored.
#include "platform/effectpacks/BeatDetector.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"

namespace qelt {

class EventExample : public Component {
  public:
    Ref<Node> AudioBeat;

    void onStart() override;
    void MyCallbackEventHandler(const BeatEvent& event);
    Routine beetzoomer();
};

}  // namespace qelt
