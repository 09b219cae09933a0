/*
 * Control side of one voice: it turns calls into engine commands and answers queries before the
 * mixer has caught up. play(), stop(), setClip() and seeks note the wanted state and send a
 * command with a new serial; while core_ reports another serial, queries return the wanted state,
 * and after that the mixer's. Loop, mute, volume and the bypass flags skip the queue and go
 * straight to atomics in core_. The engine must outlive its voices, since the destructor sends to
 * it.
 */
#include "platform/audio/AudioVoice.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ClipStream.h"
#include "platform/audio/VoiceCore.h"

namespace qelt {

AudioVoice::AudioVoice(Token, AudioEngine& engine) : engine_(engine), core_(std::make_shared<VoiceCore>()) {}

AudioVoice::~AudioVoice() {
    // The queued command shares core_, so the mixer can go on using it after this object is gone.
    engine_.send(AudioEngine::CommandType::Remove, core_);
}

void AudioVoice::setClip(std::shared_ptr<AudioClip> clip) {
    clip_ = clip;
    wantPlaying_ = false;
    wantPosition_ = 0;
    // The stream is made here, on the control thread: a streamed clip's stream starts its decoder.
    auto stream = clip ? std::make_shared<ClipStream>(std::move(clip)) : nullptr;
    engine_.send(AudioEngine::CommandType::SetClip, core_, std::move(stream));
    // Stop, so isPlaying() answers false at once, as the mixer will.
    engine_.send(AudioEngine::CommandType::Stop, core_, nullptr, 0, ++serial_);
}

void AudioVoice::play() {
    // An empty clip never starts; a streamed clip still decoding does.
    wantPlaying_ = clip_ && !(clip_->isComplete() && clip_->lengthFrames() == 0);
    wantPosition_ = 0;
    // With nothing to play a Stop goes out instead, which also ends what the voice was playing
    // before.
    engine_.send(wantPlaying_ ? AudioEngine::CommandType::Play : AudioEngine::CommandType::Stop, core_,
                 nullptr, 0, ++serial_);
}

void AudioVoice::stop() {
    wantPlaying_ = false;
    wantPosition_ = 0;
    engine_.send(AudioEngine::CommandType::Stop, core_, nullptr, 0, ++serial_);
}

bool AudioVoice::isPlaying() const {
    // If play() raises serial_ from 4 to 5, this answers wantPlaying_ until the mixer reports 5.
    // From then on the mixer's flag counts, which can also show that a clip has ended.
    if (core_->appliedSerial.load(std::memory_order_acquire) != serial_) return wantPlaying_;
    return core_->playing.load(std::memory_order_acquire);
}

int64_t AudioVoice::positionFrames() const {
    if (core_->appliedSerial.load(std::memory_order_acquire) != serial_) return wantPosition_;
    return core_->position.load(std::memory_order_acquire);
}

void AudioVoice::setPositionFrames(int64_t frame) {
    // A negative frame becomes 0. wantPlaying_ stays as the last play(), stop() or setClip() left
    // it.
    wantPosition_ = frame < 0 ? 0 : frame;
    engine_.send(AudioEngine::CommandType::Seek, core_, nullptr, wantPosition_, ++serial_);
}

void AudioVoice::setLoop(bool loop) {
    core_->loop.store(loop);
}
bool AudioVoice::loop() const {
    return core_->loop.load();
}
void AudioVoice::setMute(bool mute) {
    core_->mute.store(mute);
}
bool AudioVoice::mute() const {
    return core_->mute.load();
}
void AudioVoice::setVolume(float volume) {
    core_->volume.store(volume < 0 ? 0 : volume > 1 ? 1 : volume);
}
float AudioVoice::volume() const {
    return core_->volume.load();
}
void AudioVoice::setBypassEffects(bool bypass) {
    core_->bypassEffects.store(bypass);
}
bool AudioVoice::bypassEffects() const {
    return core_->bypassEffects.load();
}
void AudioVoice::setBypassListenerEffects(bool bypass) {
    core_->bypassListenerEffects.store(bypass);
}
bool AudioVoice::bypassListenerEffects() const {
    return core_->bypassListenerEffects.load();
}

int AudioVoice::addTap(Tap tap) {
    return core_->taps.add(std::move(tap));
}

void AudioVoice::removeTap(int id) {
    core_->taps.remove(id);
}

}  // namespace qelt
