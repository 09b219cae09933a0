#pragma once
// An audio player on a scene node: a clip and its settings, played through a voice of its own.
//   { "type": "AudioSource", "clip": "${QELT_GENERATED_DIR}/demo_song.wav", "playOnAwake": true,
//     "loop": false, "mute": false, "volume": 1, "bypassEffects": false, "bypassListenerEffects": false }
// Enabling it plays the clip when playOnAwake is set; disabling it stops playback; destroying it
// releases the voice. The fields may be written directly: play() takes them over.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioVoice.h"
#include "platform/engine/Component.h"

namespace qelt {

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    bool playOnAwake = true;
    bool loop = false;
    bool mute = false;
    float volume = 1;  // linear gain, 0 to 1
    bool bypassEffects = false;
    bool bypassListenerEffects = false;

    // Plays the clip from its start (restarts it when it is already playing).
    void play();
    void stop();
    // False once a non-looping clip has ended, and with no clip.
    bool isPlaying() const;
    // Sets the clip and stops playback.
    void setClip(std::shared_ptr<AudioClip> c);
    const std::shared_ptr<AudioClip>& getClip() const { return clip; }
    void setLoop(bool on);
    void setMute(bool on);
    void setVolume(float gain);
    // Playback position in seconds.
    double time() const;

    // The voice that plays this source (made on first use), for read-outs and recorder taps.
    AudioVoice& voice();
    // The voice if it exists, else nullptr.
    AudioVoice* voiceIfAny() const { return voice_.get(); }

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    // Hands the fields to the voice.
    void sync();
    std::shared_ptr<AudioVoice> voice_;
};

}  // namespace qelt
