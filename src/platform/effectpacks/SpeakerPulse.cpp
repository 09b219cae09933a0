/*
 * Scales the targets by one shared pulse, taken from the loudest of the four lowest spectrum bins.
 * Enabling records each target's scale, a frame multiplies that record by 1 + pulse_, and
 * disabling writes it back, so swells never compound.
 */
#include "platform/effectpacks/SpeakerPulse.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/audio/SharedReadouts.h"
#include "platform/effectpacks/EffectTuning.h"
#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"

namespace qelt {

QELT_COMPONENT(SpeakerPulse, t) {
    t.field("targets", &SpeakerPulse::targets);
    t.field("sensitivity", &SpeakerPulse::sensitivity);
    t.field("maxScale", &SpeakerPulse::maxScale);
    t.field("release", &SpeakerPulse::release);
}

void SpeakerPulse::onEnable() {
    rest_.clear();
    // An empty target still gets an entry, keeping rest_ and targets matched by index.
    for (auto& t : targets) rest_.push_back(t ? t->transform().localScale() : Vec3{1, 1, 1});
    pulse_ = 0;
}

void SpeakerPulse::onFrame() {
    std::span<const float> bins = SharedReadouts::audible(kBins, FftWindow::Rectangular);
    // The lowest bins: kick and bass, up to about 1.5 kHz at 48 kHz.
    float bass = *std::max_element(bins.begin(), bins.begin() + 4);
    // With the defaults and a gain of 1, bass 0.02 gives 0.16, while 0.05 is held at 0.25.
    float target = std::min(maxScale - 1, bass * sensitivity * EffectTuning::beatGain());
    // Up at once with the beat, down smoothly after it.
    pulse_ =
        target > pulse_ ? target : pulse_ + (target - pulse_) * std::min(1.0f, release * Time::deltaTime());
    for (size_t i = 0; i < targets.size() && i < rest_.size(); ++i)
        if (targets[i]) targets[i]->transform().setLocalScale(rest_[i] * (1 + pulse_));
}

void SpeakerPulse::onDisable() {
    for (size_t i = 0; i < targets.size() && i < rest_.size(); ++i)
        if (targets[i]) targets[i]->transform().setLocalScale(rest_[i]);
}

}  // namespace qelt
