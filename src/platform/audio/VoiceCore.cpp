#include "platform/audio/VoiceCore.h"

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstring>

namespace qelt {

void VoiceCore::swapClip(std::shared_ptr<AudioClip>& clip) {
    clip_.swap(clip);
    pos_ = 0;
    playing_ = false;
    playing.store(false, std::memory_order_release);
    position.store(0, std::memory_order_release);
}

void VoiceCore::play(uint32_t serial) {
    pos_ = 0;
    playing_ = clip_ != nullptr;
    position.store(0, std::memory_order_release);
    playing.store(playing_, std::memory_order_release);
    appliedSerial.store(serial, std::memory_order_release);
}

void VoiceCore::stop(uint32_t serial) {
    playing_ = false;
    pos_ = 0;
    position.store(0, std::memory_order_release);
    playing.store(false, std::memory_order_release);
    appliedSerial.store(serial, std::memory_order_release);
}

void VoiceCore::seek(int64_t frame, uint32_t serial) {
    pos_ = std::max<int64_t>(0, frame);
    position.store(pos_, std::memory_order_release);
    appliedSerial.store(serial, std::memory_order_release);
}

void VoiceCore::awaitDecoded(int frames) const {
    if (!playing_ || !clip_) return;
    while (!clip_->isComplete() && !clip_->failed() && clip_->lengthFrames() < pos_ + frames)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void VoiceCore::render(float* out, int frames) {
    int done = 0;
    if (playing_ && clip_) {
        bool looping = loop.load(std::memory_order_relaxed);
        while (done < frames) {
            int64_t got = clip_->readFrames(pos_, frames - done, out + 2 * done);
            done += int(got);
            pos_ += got;
            if (done == frames) break;
            // A streamed clip still decoding: play silence and wait for it at the same place.
            if (!clip_->isComplete()) break;
            int64_t length = clip_->lengthFrames();
            if (pos_ < length) continue;
            if (looping && length > 0) {
                pos_ = 0;
                continue;
            }
            playing_ = false;
            pos_ = 0;
            break;
        }
        playing.store(playing_, std::memory_order_release);
        position.store(pos_, std::memory_order_release);
    }
    std::memset(out + 2 * done, 0, sizeof(float) * 2 * size_t(frames - done));
    float v = std::clamp(volume.load(std::memory_order_relaxed), 0.0f, 1.0f);
    if (v != 1.0f)
        for (int i = 0; i < 2 * done; ++i) out[i] *= v;
    ring.write(out, frames);
    taps.call(out, frames, 2);
}

}  // namespace qelt
