#pragma once
// The last output frames of one voice or of the listener, per channel. One writer (the mixing
// thread); any number of readers, lock-free: a reader copies and then checks that the writer did not
// lap it meanwhile, retrying if it did.
#include <atomic>
#include <cstdint>
#include <memory>

namespace qelt {

class SampleRing {
  public:
    // Frames a reader may ask for.
    static constexpr int kHistoryFrames = 16384;
    // Largest block the writer adds at once.
    static constexpr int kMaxWriteFrames = 4096;

    SampleRing();

    // Writer: append `frames` interleaved stereo frames.
    void write(const float* interleaved, int frames);
    // Writer: append silence.
    void writeSilence(int frames);

    // Reader: the last `count` samples (count <= kHistoryFrames) of `channel` (0 or 1), oldest first;
    // frames from before the first write read as 0.
    void read(int channel, int count, float* out) const;
    // Reader: the last `count` samples of `channel` multiplied by `window`.
    void readWindowed(int channel, int count, const float* window, float* out) const;

    // Reader: `count` samples of `channel` from frame `start` on (frames counted since construction),
    // start + count <= written(). False, with `out` undefined, once the history no longer holds them.
    bool readAt(int channel, uint64_t start, int count, float* out) const;

    // Frames written since construction.
    uint64_t written() const { return written_.load(std::memory_order_acquire); }

  private:
    // Twice the history plus a write block, so a reader copying the history is only lapped when
    // the writer gets more than ~12 000 frames ahead during one copy.
    static constexpr int kCapacity = 32768;
    template <typename Copy>
    void readWith(int channel, int count, float* out, Copy copy) const;

    std::unique_ptr<float[]> data_[2];
    std::atomic<uint64_t> written_{0};
};

}  // namespace qelt
