#pragma once
// Closes its dialog when the back key goes down while this object is active and nothing shown over
// it takes the key.
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/BackKey.h"

namespace qelt {

class DilogEscap : public BackKeyHandler {
  public:
    Ref<Node> saveDialog;

  private:
    void onBack() override;
};

}  // namespace qelt
