#pragma once
// One voice's reading of one clip. What the clip holds in memory (a whole clip, or a streamed
// clip's head) is read from there; past a streamed clip's head the stream decodes the file on a
// thread of its own into a ring of kAheadFrames, kept full ahead of the reader, so memory does not
// grow with the song. Made and destroyed on a control thread (destruction joins the decoder); read
// by the mixer alone, without locks. Not for use outside platform/audio.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/audio/AudioClip.h"

namespace qelt {

class ClipStream {
  public:
    // The read-ahead: about 5.5 s, 2 MiB.
    static constexpr int64_t kAheadFrames = int64_t(1) << 18;

    explicit ClipStream(std::shared_ptr<AudioClip> clip);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }

    // --- Mixer only
    // The next read starts at `frame` (play, seek, loop); reads are otherwise one after the other.
    void reposition(int64_t frame);
    // Copies up to `count` frames from `frame` into `out` (interleaved stereo); returns how many
    // were ready. Fewer than asked while the decoder is behind, or at the clip's end.
    int64_t read(int64_t frame, int64_t count, float* out);
    // True when `frame` is at or past the clip's end, once the end is known.
    bool atEnd(int64_t frame) const;
    // Fixed-step clock: waits until `count` frames from `frame` are ready or the end comes first.
    // False when `timeoutSeconds` passed without them.
    bool waitFor(int64_t frame, int64_t count, double timeoutSeconds);

  private:
    // Frames ready from `frame`, copied into `out` unless it is null. A frame that is not where the
    // ring goes asks the decoder to move the ring there.
    int64_t take(int64_t frame, int64_t count, float* out);
    int64_t takeFromRing(int64_t frame, int64_t count, float* out);
    void requestFrom(int64_t frame);
    // The decoder thread.
    void run(const std::stop_token& stop);
    void idle();

    std::shared_ptr<AudioClip> clip_;
    std::unique_ptr<float[]> ring_;  // made by the decoder before it publishes its first frames

    // Reader to decoder: where the ring should start, under which serial, and how far the reader
    // has come (frames below readFrom_ may be overwritten).
    std::atomic<int64_t> wantFrom_{AudioClip::kHeadFrames};
    std::atomic<uint64_t> wantSerial_{1};
    std::atomic<int64_t> readFrom_{AudioClip::kHeadFrames};
    uint64_t serial_ = 1;  // reader's copy of wantSerial_

    // Decoder to reader: the frames [ringFrom_, ringEnd_) are in the ring for haveSerial_.
    std::atomic<uint64_t> haveSerial_{0};
    std::atomic<int64_t> ringFrom_{0};
    std::atomic<int64_t> ringEnd_{0};

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::jthread thread_;
};

}  // namespace qelt
