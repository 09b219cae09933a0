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
    // Orders the last count before the overwrites below: a reader that copied an overwritten
    // sample and then fences sees at least that count, so its lap check holds off x86 too.
    std::atomic_thread_fence(std::memory_order_release);
    float* l = data_[0].get();
    float* r = data_[1].get();
    // Relaxed atomic stores and loads compile to plain moves, and make the overlap a reader may
    // see (and then discards) well defined.
    for (int i = 0; i < frames; ++i) {
        size_t p = (w + i) & (kCapacity - 1);
        std::atomic_ref(l[p]).store(interleaved[2 * i], std::memory_order_relaxed);
        std::atomic_ref(r[p]).store(interleaved[2 * i + 1], std::memory_order_relaxed);
    }
    written_.store(w + frames, std::memory_order_release);
}

void SampleRing::writeSilence(int frames) {
    uint64_t w = written_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (auto& d : data_) {
        for (int i = 0; i < frames; ++i)
            std::atomic_ref(d[(w + i) & (kCapacity - 1)]).store(0.0f, std::memory_order_relaxed);
    }
    written_.store(w + frames, std::memory_order_release);
}

template <typename Copy>
void SampleRing::readWith(int channel, int count, float* out, Copy copy) const {
    float* src = data_[channel].get();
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

bool SampleRing::readAt(int channel, uint64_t start, int count, float* out) const {
    float* src = data_[channel].get();
    for (int i = 0; i < count; ++i)
        out[i] = std::atomic_ref(src[(start + i) & (kCapacity - 1)]).load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    uint64_t now = written_.load(std::memory_order_relaxed);
    return now + kMaxWriteFrames <= start + kCapacity;
}

void SampleRing::read(int channel, int count, float* out) const {
    readWith(channel, count, out, [](float* dst, float* src, int n, int) {
        for (int i = 0; i < n; ++i) dst[i] = std::atomic_ref(src[i]).load(std::memory_order_relaxed);
    });
}

void SampleRing::readWindowed(int channel, int count, const float* window, float* out) const {
    int missing = 0;
    readWith(channel, count, out, [&](float* dst, float* src, int n, int offset) {
        missing = int(dst - out) - offset;
        const float* w = window + missing + offset;
        for (int i = 0; i < n; ++i) dst[i] = std::atomic_ref(src[i]).load(std::memory_order_relaxed) * w[i];
    });
}

}  // namespace qelt
