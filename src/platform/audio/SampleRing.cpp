#include "platform/audio/SampleRing.h"

#include <algorithm>
#include <cstring>

namespace qelt {

static_assert(SampleRing::kHistoryFrames + SampleRing::kMaxWriteFrames < 32768);

SampleRing::SampleRing() {
    for (auto& d : data_) d = std::make_unique<float[]>(kCapacity);
}

void SampleRing::write(const float* interleaved, int frames) {
    uint64_t w = written_.load(std::memory_order_relaxed);
    float* l = data_[0].get();
    float* r = data_[1].get();
    for (int i = 0; i < frames; ++i) {
        size_t p = (w + i) & (kCapacity - 1);
        l[p] = interleaved[2 * i];
        r[p] = interleaved[2 * i + 1];
    }
    written_.store(w + frames, std::memory_order_release);
}

void SampleRing::writeSilence(int frames) {
    uint64_t w = written_.load(std::memory_order_relaxed);
    for (auto& d : data_) {
        size_t p = w & (kCapacity - 1);
        size_t first = std::min<size_t>(frames, kCapacity - p);
        std::memset(d.get() + p, 0, first * sizeof(float));
        std::memset(d.get(), 0, (frames - first) * sizeof(float));
    }
    written_.store(w + frames, std::memory_order_release);
}

template <typename Copy>
void SampleRing::readWith(int channel, int count, float* out, Copy copy) const {
    const float* src = data_[channel].get();
    for (;;) {
        uint64_t end = written_.load(std::memory_order_acquire);
        int missing = end < uint64_t(count) ? int(count - end) : 0;
        uint64_t start = end - (count - missing);
        for (int i = 0; i < missing; ++i) out[i] = 0.0f;
        size_t p = start & (kCapacity - 1);
        int n = count - missing;
        int first = std::min<int>(n, kCapacity - int(p));
        copy(out + missing, src + p, first, 0);
        copy(out + missing + first, src, n - first, first);
        std::atomic_thread_fence(std::memory_order_acquire);
        uint64_t now = written_.load(std::memory_order_relaxed);
        // The writer may be filling up to kMaxWriteFrames past `now`; none of that may reach
        // the frames just copied.
        if (now + kMaxWriteFrames <= start + kCapacity) return;
    }
}

void SampleRing::read(int channel, int count, float* out) const {
    readWith(channel, count, out, [](float* dst, const float* src, int n, int) {
        if (n > 0) std::memcpy(dst, src, n * sizeof(float));
    });
}

void SampleRing::readWindowed(int channel, int count, const float* window, float* out) const {
    int missing = 0;
    readWith(channel, count, out, [&](float* dst, const float* src, int n, int offset) {
        missing = int(dst - out) - offset;
        const float* w = window + missing + offset;
        for (int i = 0; i < n; ++i) dst[i] = src[i] * w[i];
    });
}

}  // namespace qelt
