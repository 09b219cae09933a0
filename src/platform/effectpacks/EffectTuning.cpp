/*
 * Turns the text of two sliders into tuning shared by the effects. The beat is pulled by callers
 * through beatGain, while the speed is pushed into Time's motion scale on enable and on each
 * change. The static reference names the instance enabled last, and only that one may touch the
 * motion scale.
 */
#include "platform/effectpacks/EffectTuning.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/engine/ClassRegistry.h"
#include "platform/engine/Math.h"
#include "platform/engine/Time.h"

namespace qelt {

Ref<EffectTuning> EffectTuning::current_;

QELT_COMPONENT(EffectTuning, t) {
    t.field("beat", &EffectTuning::beat);
    t.field("speed", &EffectTuning::speed);
    t.op("SetBeat", &EffectTuning::SetBeat);
    t.op("SetSpeed", &EffectTuning::SetSpeed);
}

namespace {

std::optional<float> sliderValue(const std::string& text) {
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must fill the whole text: an empty string or "0.5x" is refused, while 1.7 passes
    // and is clamped to 1.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return clamp01(v);
}

}  // namespace

float EffectTuning::beatGain() {
    EffectTuning* t = current_.get();
    return t && t->isActiveAndEnabled() ? t->beat : 1.0f;
}

void EffectTuning::onEnable() {
    current_ = this;
    Time::setMotionScale(speed);
}

void EffectTuning::onDisable() {
    if (current_.get() == this) Time::setMotionScale(1);
}

void EffectTuning::SetBeat(const std::string& value) {
    if (auto v = sliderValue(value)) beat = 2 * *v;
}

void EffectTuning::SetSpeed(const std::string& value) {
    if (auto v = sliderValue(value)) speed = std::pow(4.0f, 2 * *v - 1);
    if (current_.get() == this && isActiveAndEnabled()) Time::setMotionScale(speed);
}

}  // namespace qelt
