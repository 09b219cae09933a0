#pragma once
// A message put on screen for a moment, where the user is, for what went wrong besides the log line
// (a song that cannot be played, a video that could not be saved).
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Text;

class Notice : public Component {
  public:
    Ref<Node> box;      // shown while the notice is up
    Ref<Text> message;  // inside `box`
    float shownSeconds = 3;

    // Puts up `text` now, for `shownSeconds` from now.
    void Say(const std::string& text);
    // Takes the notice down.
    void Hide();
};

}  // namespace qelt
