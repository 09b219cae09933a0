#pragma once
// Closes its dialog when the back key goes down while this object is active.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class DilogEscap : public Component {
  public:
    Ref<Node> saveDialog;
    void onFrame() override;
};

}  // namespace qelt
