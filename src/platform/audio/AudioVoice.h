#pragma once
// One audio source's sound: a clip, its play state and its settings. Made by
// AudioEngine::createVoice(); control calls return at once and take effect at the next mixed buffer.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/TapList.h"

namespace qelt {

class AudioEngine;
class VoiceCore;

class AudioVoice {
    struct Token {};

  public:
    using Tap = TapList::Tap;

    AudioVoice(Token, AudioEngine& engine);
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // --- Clip and playback
    // Sets the clip (nullptr for none) and stops playback.
    void setClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // Plays the clip from its start.
    void play();
    void stop();
    // False after a non-looping clip ended, and for a voice with no clip or an empty one.
    bool isPlaying() const;
    // Playback position in frames (48 kHz) and in seconds.
    int64_t positionFrames() const;
    double time() const { return double(positionFrames()) / AudioClip::kSampleRate; }
    void setPositionFrames(int64_t frame);
    void setTime(double seconds) { setPositionFrames(int64_t(seconds * AudioClip::kSampleRate)); }

    // --- Settings
    void setLoop(bool loop);
    bool loop() const;
    // A muted voice is still mixed (its read-outs and taps go on) but is not heard.
    void setMute(bool mute);
    bool mute() const;
    // Linear gain, 0 to 1.
    void setVolume(float volume);
    float volume() const;
    // Kept for the app's settings; there are no effects to bypass.
    void setBypassEffects(bool bypass);
    bool bypassEffects() const;
    void setBypassListenerEffects(bool bypass);
    bool bypassListenerEffects() const;

    // --- Taps
    // `tap` gets every buffer this voice plays (silence while stopped), after the volume and before
    // the mute flag, on the mixing thread. Returns an id for removeTap().
    int addTap(Tap tap);
    // Once this returns the tap is not running and will not run again.
    void removeTap(int id);

  private:
    friend class AudioEngine;
    AudioEngine& engine_;
    std::shared_ptr<VoiceCore> core_;
    std::shared_ptr<AudioClip> clip_;
    // Play/stop/seek requests not yet applied by the mixer answer from here.
    uint32_t serial_ = 0;
    bool wantPlaying_ = false;
    int64_t wantPosition_ = 0;
};

}  // namespace qelt
