#pragma once
// The listener and mixer: 48 000 Hz stereo float. One per process. Voices mix into the listener;
// the listener and every voice keep their last 16 384 output frames per channel for read-outs.
//
// Clocks: in fixed-step runs the frame loop calls advance() with the frames of each frame's delta
// (1600 at 30 fps) before the frame's components run; in the window an output device (SDL2, or the
// null device) pulls the mixer on its own thread.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioVoice.h"
#include "platform/audio/SpectrumAnalyzer.h"
#include "platform/audio/TapList.h"

namespace qelt {

class ClipStream;

class AudioEngine {
  public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // Frames of history kept for read-outs.
    static constexpr int kHistoryFrames = SampleRing::kHistoryFrames;

    // The process-wide engine.
    static AudioEngine& instance();

    // --- Format
    int sampleRate() const { return kSampleRate; }
    // Output channel count: 2 (stereo).
    int speakerMode() const { return kChannels; }

    // --- Voices
    std::shared_ptr<AudioVoice> createVoice();
    // Voices the mixer currently runs.
    int voiceCount() const;

    // --- Clocking
    // Mixes exactly `frames` frames now, on the calling thread (fixed-step clock). A streamed clip
    // still decoding is waited for rather than underrun, so a fixed-step run is repeatable.
    void advance(int frames);
    // Mixes `frames` frames into `out` (interleaved stereo; nullptr to discard). What a device calls.
    void mix(float* out, int frames);
    // Starts an output device; returns the kind running (SDL falls back to null with one log line).
    AudioDeviceKind startDevice(AudioDeviceKind kind);
    void stopDevice();
    bool deviceRunning() const;
    // Frames mixed since start; the audio clock.
    uint64_t mixedFrames() const;

    // --- Read-outs (any thread; no allocation after the first call per bin count)
    // Spectrum of everything audible at the listener: `bins` magnitudes (power of two, 1..8192)
    // from the last 2 * bins samples of `channel`. False (and zeros) for an invalid request.
    bool spectrum(float* out, int bins, int channel, FftWindow window);
    // The same for one voice alone (its output after volume, muted or not).
    bool voiceSpectrum(const AudioVoice& voice, float* out, int bins, int channel, FftWindow window);
    // The voice's last `count` (1..16384) output samples of `channel`, oldest first.
    bool voiceOutput(const AudioVoice& voice, float* out, int count, int channel) const;
    // The listener's last `count` output samples of `channel`.
    bool output(float* out, int count, int channel) const;
    // A gapless reader of the listener's output: the frames from `cursor` (a frame count, as
    // mixedFrames()) on, up to `max` of them, both channels, oldest first. Moves the cursor past them
    // and returns how many were read. A cursor older than the history first jumps to the oldest
    // frame kept; the frames it skipped are added to `skipped`.
    int outputSince(uint64_t& cursor, float* left, float* right, int max, uint64_t& skipped) const;

    // --- Listener taps: every mixed buffer, on the mixing thread.
    int addTap(TapList::Tap tap);
    void removeTap(int id);

    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

  private:
    friend class AudioVoice;
    struct Impl;
    enum class CommandType { None, Add, Remove, SetClip, Play, Stop, Seek };
    AudioEngine();
    // Queues a change for the mixer; the only way the owner's thread reaches mixer state.
    void send(CommandType type, std::shared_ptr<VoiceCore> voice,
              std::shared_ptr<ClipStream> stream = nullptr, int64_t frame = 0, uint32_t serial = 0);
    // Releases, on the calling thread, what the mixer let go of.
    void collectGarbage();
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelt
