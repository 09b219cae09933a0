#include "platform/effectpacks/PictureEffect.h"

#include "platform/effectpacks/EffectTuning.h"
#include "platform/engine/Time.h"

namespace qelt {

void PictureEffect::onFrame() {
    clock_ += double(Time::deltaTime()) * speed * EffectTuning::speedFactor();
}

}  // namespace qelt
