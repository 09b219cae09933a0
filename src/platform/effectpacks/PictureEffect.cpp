/*
 * Accumulates the clock frame by frame, so changing speed never jumps it.
 */
#include "platform/effectpacks/PictureEffect.h"

#include "platform/engine/Time.h"

namespace qelt {

void PictureEffect::onFrame() {
    clock_ += double(Time::motionDeltaTime()) * speed;
}

}  // namespace qelt
