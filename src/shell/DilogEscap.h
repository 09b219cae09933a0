#pragma once
// Closes its dialog when the back key goes down while this object is active and nothing shown over
// it takes the key.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace qelt {

class DilogEscap : public Component {
  public:
    Ref<Node> saveDialog;
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;
};

}  // namespace qelt
