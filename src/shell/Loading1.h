#pragma once
// The splash loader: keeps the screen awake, loads "Main Scean" in the background with its
// activation held back, fills the progress bar, then lets the switch happen.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"

namespace qelt {

class Image;

class Loading1 : public Component {
  public:
    float delayStart = 0;
    float delay = 0;  // supplied by the scene; the loading routine does not read it
    float duration = 0;
    Ref<Image> image;
    std::shared_ptr<SceneLoadHandle> async;

    void onStart() override;
    Routine StartLight();
    void RateClick();
};

}  // namespace qelt
