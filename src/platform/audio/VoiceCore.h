#pragma once
// The part of a voice the mixer works on. Settings are atomics written by the owner's thread;
// clip, play and stop arrive as commands through the engine, so the mixing thread never waits on
// the main thread. Not for use outside platform/audio.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/audio/ClipStream.h"
#include "platform/audio/SampleRing.h"
#include "platform/audio/TapList.h"

namespace qelt {

class VoiceCore {
  public:
    // Settings (any thread writes, the mixer reads).
    std::atomic<float> volume{1.0f};
    std::atomic<bool> mute{false};
    std::atomic<bool> loop{false};
    std::atomic<bool> bypassEffects{false};
    std::atomic<bool> bypassListenerEffects{false};

    // State published by the mixer after each buffer.
    std::atomic<bool> playing{false};
    std::atomic<int64_t> position{0};
    // Serial of the last play/stop/seek command the mixer applied.
    std::atomic<uint32_t> appliedSerial{0};

    // Post-volume, pre-mute output.
    SampleRing ring;
    TapList taps;

    // Mixer only. The previous stream is handed back through `stream` so it is released elsewhere.
    void swapStream(std::shared_ptr<ClipStream>& stream);
    void play(uint32_t serial);
    void stop(uint32_t serial);
    void seek(int64_t frame, uint32_t serial);

    // Mixer only: renders `frames` (at most SampleRing::kMaxWriteFrames) interleaved stereo frames
    // into `out` with the volume applied, keeps them in the ring and hands them to the taps.
    void render(float* out, int frames);
    // Mixer only, fixed-step clock: waits until a streamed clip has decoded the next `frames`, so a
    // run hears the same song on the same frame every time instead of an underrun's silence. A
    // decoder that gives nothing for AudioClip::kDecoderWaitSeconds is logged once and not waited
    // for again.
    void awaitDecoded(int frames);

  private:
    std::shared_ptr<ClipStream> stream_;
    int64_t pos_ = 0;
    bool playing_ = false;
    bool gaveUpWaiting_ = false;
};

}  // namespace qelt
