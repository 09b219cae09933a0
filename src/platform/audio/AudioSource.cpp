/*
 * Drives one voice of the audio engine from the fields of a scene component. The fields are the
 * settings as the scene sees them; sync() copies them to the voice on creation and on play(),
 * while the setters write field and voice together. A field written directly during playback
 * therefore reaches the voice at the next play().
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioFields.h"
#include "platform/engine/ClassRegistry.h"

namespace qelt {

QELT_COMPONENT(AudioSource, t) {
    t.field("clip", &AudioSource::clip);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("loop", &AudioSource::loop);
    t.field("mute", &AudioSource::mute);
    t.field("volume", &AudioSource::volume);
    t.field("bypassEffects", &AudioSource::bypassEffects);
    t.field("bypassListenerEffects", &AudioSource::bypassListenerEffects);
    t.op("Play", &AudioSource::play);
    t.op("Stop", &AudioSource::stop);
}

AudioVoice& AudioSource::voice() {
    if (!voice_) voice_ = AudioEngine::instance().createVoice();
    return *voice_;
}

void AudioSource::sync() {
    AudioVoice& v = voice();
    // Compared first because setting a clip stops playback, rewinds and makes a new stream, which
    // an unchanged clip does not need.
    if (v.clip() != clip) v.setClip(clip);
    v.setLoop(loop);
    v.setMute(mute);
    v.setVolume(volume);
    v.setBypassEffects(bypassEffects);
    v.setBypassListenerEffects(bypassListenerEffects);
}

void AudioSource::play() {
    sync();
    // sync() has made the voice, so voice_ is not null here.
    voice_->play();
}

void AudioSource::stop() {
    if (voice_) voice_->stop();
}

bool AudioSource::isPlaying() const {
    // A clip written into the field but not yet played is not what the voice plays.
    return voice_ && voice_->clip() == clip && voice_->isPlaying();
}

void AudioSource::setClip(std::shared_ptr<AudioClip> c) {
    clip = std::move(c);
    voice().setClip(clip);
}

void AudioSource::setLoop(bool on) {
    loop = on;
    voice().setLoop(on);
}

void AudioSource::setMute(bool on) {
    mute = on;
    voice().setMute(on);
}

void AudioSource::setVolume(float gain) {
    // Keeps the field itself in range: 1.5 is stored as 1. A value written straight to the field
    // is limited by the voice instead.
    volume = gain < 0 ? 0 : gain > 1 ? 1 : gain;
    voice().setVolume(volume);
}

double AudioSource::time() const {
    return voice_ ? voice_->time() : 0;
}

void AudioSource::onCreate() {
    sync();
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    stop();
}

void AudioSource::onDestroy() {
    voice_.reset();
}

}  // namespace qelt
