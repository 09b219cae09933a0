#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

// Samples live in fixed chunks that never move once written, so readers on the audio thread need
// no lock: they look only at chunks below the published frame count.
constexpr int64_t kChunkFrames = 1 << 16;
// About 3 h 6 min of sound; a longer file is cut there.
constexpr size_t kMaxChunks = 8192;

std::string stemOf(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

}  // namespace

struct AudioClip::Impl {
    std::vector<std::unique_ptr<float[]>> chunks = std::vector<std::unique_ptr<float[]>>(kMaxChunks);
    std::atomic<int64_t> frames{0};
    std::atomic<int64_t> expected{0};
    std::atomic<bool> complete{false};
    std::atomic<bool> failed{false};
    mutable std::mutex waitMutex;
    mutable std::condition_variable done;
    bool truncated = false;
    std::jthread thread;

    // Writer only (the decoding thread, or the caller of a whole load).
    void append(const float* data, int64_t count) {
        int64_t at = frames.load(std::memory_order_relaxed);
        while (count > 0) {
            size_t chunk = size_t(at / kChunkFrames);
            if (chunk >= kMaxChunks) {
                truncated = true;
                return;
            }
            if (!chunks[chunk])
                chunks[chunk] = std::make_unique_for_overwrite<float[]>(kChunkFrames * kChannels);
            int64_t within = at % kChunkFrames;
            int64_t n = std::min(count, kChunkFrames - within);
            std::memcpy(chunks[chunk].get() + within * kChannels, data,
                        size_t(n) * kChannels * sizeof(float));
            data += n * kChannels;
            count -= n;
            at += n;
            frames.store(at, std::memory_order_release);
        }
    }

    void finish(bool didFail) {
        {
            std::lock_guard lock(waitMutex);
            failed.store(didFail, std::memory_order_release);
            complete.store(true, std::memory_order_release);
        }
        done.notify_all();
    }
};

AudioClip::AudioClip(Token, std::string name) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {}

AudioClip::~AudioClip() {
    if (impl_->thread.joinable()) {
        impl_->thread.request_stop();
        impl_->thread.join();
    }
}

void AudioClip::decode(const std::string& path, const std::stop_token* stop) {
    AudioDecoder decoder(path);
    if (!decoder.open()) {
        Log::error("cannot read song: " + decoder.error() + ": " + path);
        impl_->finish(true);
        return;
    }
    impl_->expected.store(decoder.estimatedFrames(), std::memory_order_relaxed);
    auto sink = [this](const float* data, int frames) { impl_->append(data, frames); };
    while (decoder.decodeNext(sink)) {
        if (stop && stop->stop_requested()) break;
        if (impl_->truncated) break;
    }
    if (impl_->truncated) Log::warning("song cut at its first three hours: " + path);
    if (lengthFrames() == 0 && !(stop && stop->stop_requested())) {
        Log::error("cannot read song: no sound in the file: " + path);
        impl_->finish(true);
        return;
    }
    impl_->expected.store(lengthFrames(), std::memory_order_relaxed);
    impl_->finish(false);
}

std::shared_ptr<AudioClip> AudioClip::loadWhole(const std::string& path) {
    auto clip = std::make_shared<AudioClip>(Token{}, stemOf(path));
    clip->decode(path, nullptr);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::openStreamed(const std::string& path) {
    auto clip = std::make_shared<AudioClip>(Token{}, stemOf(path));
    // The thread is owned by the clip and joined by its destructor, so a raw pointer is safe here.
    AudioClip* self = clip.get();
    clip->impl_->thread = std::jthread([self, path](std::stop_token stop) { self->decode(path, &stop); });
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, const std::vector<float>& interleaved,
                                                  int channels) {
    auto clip = std::make_shared<AudioClip>(Token{}, std::move(name));
    if (channels == 2) {
        clip->impl_->append(interleaved.data(), int64_t(interleaved.size() / 2));
    } else if (channels == 1) {
        std::vector<float> stereo(interleaved.size() * 2);
        for (size_t i = 0; i < interleaved.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = interleaved[i];
        clip->impl_->append(stereo.data(), int64_t(interleaved.size()));
    } else {
        Log::error("cannot make clip " + clip->name() + ": " + std::to_string(channels) +
                   " channels (1 or 2 are supported)");
    }
    clip->impl_->expected.store(clip->lengthFrames());
    clip->impl_->finish(false);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::empty(std::string name) {
    auto clip = std::make_shared<AudioClip>(Token{}, std::move(name));
    clip->impl_->finish(true);
    return clip;
}

int64_t AudioClip::lengthFrames() const {
    return impl_->frames.load(std::memory_order_acquire);
}

int64_t AudioClip::expectedFrames() const {
    return impl_->expected.load(std::memory_order_relaxed);
}

bool AudioClip::isComplete() const {
    return impl_->complete.load(std::memory_order_acquire);
}

bool AudioClip::failed() const {
    return impl_->failed.load(std::memory_order_acquire);
}

bool AudioClip::waitUntilComplete(double timeoutSeconds) const {
    std::unique_lock lock(impl_->waitMutex);
    return impl_->done.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                [this] { return isComplete(); });
}

int64_t AudioClip::readFrames(int64_t offset, int64_t count, float* out) const {
    int64_t available = impl_->frames.load(std::memory_order_acquire);
    if (offset < 0 || offset >= available || count <= 0) return 0;
    int64_t n = std::min(count, available - offset);
    int64_t done = 0;
    while (done < n) {
        int64_t at = offset + done;
        const float* chunk = impl_->chunks[size_t(at / kChunkFrames)].get();
        int64_t within = at % kChunkFrames;
        int64_t take = std::min(n - done, kChunkFrames - within);
        std::memcpy(out + done * kChannels, chunk + within * kChannels,
                    size_t(take) * kChannels * sizeof(float));
        done += take;
    }
    return n;
}

}  // namespace qelt
