/*
 * Holds decoded stereo sound in memory and tells waiting threads how far decoding has come. One
 * writer, either the caller of a whole load or the clip's own thread, appends frames and publishes
 * their count; readers copy below that count without a lock. State flags change under a mutex so
 * that timed waits miss no wake-up, yet can be polled without it. Decoding ends in finish, which
 * settles the length, or in headDone, after which a voice's stream reports the end through noteEnd
 * or a loss through noteLost.
 */
#include "platform/audio/AudioClip.h"

#include <sys/stat.h>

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

// Which file stands under a path: another file renamed onto the name, or the file written over,
// gives another stamp.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// An unset stamp (size -1) when nothing can be read there.
FileStamp stampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // Seconds and nanoseconds are joined into one number, so two writes within the same second can
    // still give different stamps.
    return {st.st_dev, st.st_ino, st.st_size,
            int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

struct AudioClip::Impl {
    // Sized once to all its slots, so the table never reallocates under a reader. A slot stays
    // null until append reaches it, so a short song costs little more than the pointers.
    std::vector<std::unique_ptr<float[]>> chunks = std::vector<std::unique_ptr<float[]>>(kMaxChunks);
    std::atomic<int64_t> frames{0};  // in memory
    std::atomic<int64_t> expected{0};
    std::atomic<int64_t> length{0};  // valid once complete
    std::atomic<bool> ready{false};
    std::atomic<bool> complete{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> pastHead{false};
    mutable std::mutex waitMutex;
    mutable std::condition_variable changed;
    bool truncated = false;
    FileStamp file;     // of the file decoded into memory; written before `ready`
    std::string error;  // why it failed; under waitMutex
    std::jthread thread;

    // Writer only (the decoding thread, or the caller of a whole load).
    void append(const float* data, int64_t count) {
        // Relaxed is enough here, since the writer reads back a count that it alone changes.
        int64_t at = frames.load(std::memory_order_relaxed);
        while (count > 0) {
            size_t chunk = size_t(at / kChunkFrames);
            if (chunk >= kMaxChunks) {
                truncated = true;
                return;
            }
            if (!chunks[chunk])
                chunks[chunk] = std::make_unique_for_overwrite<float[]>(kChunkFrames * kChannels);
            // With at = 65,000 and count = 1,000, the first pass copies 536 frames to fill chunk 0
            // and the second puts the other 464 at the start of chunk 1.
            int64_t within = at % kChunkFrames;
            int64_t n = std::min(count, kChunkFrames - within);
            std::memcpy(chunks[chunk].get() + within * kChannels, data,
                        size_t(n) * kChannels * sizeof(float));
            data += n * kChannels;
            count -= n;
            at += n;
            // Stored after the copy: the release pairs with the acquire in readFrames, so a reader
            // that sees the new count also sees the chunk pointer and its samples.
            frames.store(at, std::memory_order_release);
        }
    }

    // Publishes a state change to the waiters.
    template <class F>
    void publish(F&& change) {
        {
            // A waiter tests its flag under this mutex. Without the lock, a change between that
            // test and the sleep would go unnoticed until the timeout.
            std::lock_guard lock(waitMutex);
            change();
        }
        changed.notify_all();
    }

    // Settles the clip for good. A failure sets the length to 0 but leaves the chunks and their
    // count alone, so a reader in the middle of a copy is not disturbed. The length is stored
    // before `complete`, because lengthFrames trusts it as soon as it sees that flag.
    void finish(bool didFail, std::string why = {}) {
        publish([&] {
            error = std::move(why);
            length.store(didFail ? 0 : frames.load(), std::memory_order_relaxed);
            expected.store(length.load(), std::memory_order_relaxed);
            failed.store(didFail, std::memory_order_release);
            complete.store(true, std::memory_order_release);
            ready.store(true, std::memory_order_release);
        });
    }

    // The head is in memory and the file goes on.
    void headDone() {
        // Set before `ready`, so whoever sees the clip ready gets the right answer from
        // streamsPastHead. `complete` stays false, as the song's end is still unknown.
        publish([&] {
            pastHead.store(true, std::memory_order_release);
            ready.store(true, std::memory_order_release);
        });
    }

    // Returns at once when the flag is already set; on a timeout the result is the flag's state at
    // that moment.
    bool waitFor(const std::atomic<bool>& flag, double timeoutSeconds) const {
        std::unique_lock lock(waitMutex);
        return changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                [&] { return flag.load(std::memory_order_acquire); });
    }
};

AudioClip::AudioClip(Token, std::string name, std::string path)
    : name_(std::move(name)), path_(std::move(path)), impl_(std::make_unique<Impl>()) {}

// The decoding thread of a streamed clip uses this object, so it has to end before the members go.
// The stop request comes first, to keep the join from waiting for the whole head to be decoded.
AudioClip::~AudioClip() {
    if (impl_->thread.joinable()) {
        impl_->thread.request_stop();
        impl_->thread.join();
    }
}

AudioClip::Probe AudioClip::probe(const std::string& path, int64_t maxFrames) {
    Probe p;
    AudioDecoder decoder(path);
    if (!decoder.open()) {
        p.error = decoder.error();
        return p;
    }
    auto count = [&p](const float*, int frames) { p.frames += frames; };
    while (p.frames < maxFrames)
        if (!decoder.decodeNext(count)) {
            p.ended = true;
            break;
        }
    // The last decoded block may overshoot: with maxFrames 1,000 and blocks of 600 frames, the
    // count reaches 1,200 and is reported as 1,000.
    p.frames = std::min(p.frames, maxFrames);
    if (p.frames == 0) p.error = "no sound in the file";
    return p;
}

void AudioClip::decode(int64_t limit, const std::stop_token& stop) {
    // Taken before the decoder opens the file, so a file put in its place from here on differs
    // from the stamp and fileReplaced can tell.
    impl_->file = stampOf(path_);
    AudioDecoder decoder(path_, stop);
    if (!decoder.open()) {
        if (!stop.stop_requested()) Log::error("cannot read song: " + decoder.error() + ": " + path_);
        impl_->finish(true, decoder.error());
        return;
    }
    impl_->expected.store(decoder.estimatedFrames(), std::memory_order_relaxed);
    // Frames past the limit are not kept: the voices' streams read them again.
    int64_t beyond = 0;
    auto sink = [this, limit, &beyond](const float* data, int frames) {
        // Keeps what still fits below the limit. With a limit of 262,144, 261,900 frames held and
        // a block of 1,024, it keeps 244 and counts 780 as beyond. lengthFrames gives the count in
        // memory here, since `complete` is not yet set.
        int64_t keep = std::clamp<int64_t>(limit - lengthFrames(), 0, frames);
        impl_->append(data, keep);
        beyond += frames - keep;
    };
    bool ended = false;
    // One frame past the limit is enough to show that the file goes on. A song of exactly `limit`
    // frames leaves `beyond` at 0, so the loop runs to the file's end and the clip becomes
    // complete.
    while (!ended && beyond == 0 && !stop.stop_requested() && !impl_->truncated)
        ended = !decoder.decodeNext(sink);
    // A stopped decode keeps the frames it has and counts as failed when there are none.
    if (stop.stop_requested()) return impl_->finish(lengthFrames() == 0);
    if (impl_->truncated) Log::warning("song cut at its first three hours: " + path_);
    if (lengthFrames() == 0) {
        Log::error("cannot read song: no sound in the file: " + path_);
        return impl_->finish(true, "no sound in the file");
    }
    if (beyond == 0) return impl_->finish(false);
    impl_->headDone();
}

std::shared_ptr<AudioClip> AudioClip::loadWhole(const std::string& path) {
    auto clip = std::make_shared<AudioClip>(Token{}, stemOf(path), path);
    // No block can pass a limit of INT64_MAX, so a whole load ends in finish and not in headDone.
    clip->decode(INT64_MAX, std::stop_token{});
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::openStreamed(const std::string& path) {
    auto clip = std::make_shared<AudioClip>(Token{}, stemOf(path), path);
    // The thread is owned by the clip and joined by its destructor, so a raw pointer is safe here.
    AudioClip* self = clip.get();
    clip->impl_->thread = std::jthread([self](std::stop_token stop) { self->decode(kHeadFrames, stop); });
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, const std::vector<float>& interleaved,
                                                  int channels) {
    auto clip = std::make_shared<AudioClip>(Token{}, std::move(name), std::string());
    if (channels == 2) {
        // The division drops half a frame at the end: 7 samples give 3 frames.
        clip->impl_->append(interleaved.data(), int64_t(interleaved.size() / 2));
    } else if (channels == 1) {
        std::vector<float> stereo(interleaved.size() * 2);
        for (size_t i = 0; i < interleaved.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = interleaved[i];
        clip->impl_->append(stereo.data(), int64_t(interleaved.size()));
    } else {
        Log::error("cannot make clip " + clip->name() + ": " + std::to_string(channels) +
                   " channels (1 or 2 are supported)");
    }
    clip->impl_->finish(false);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::empty(std::string name, std::string reason) {
    auto clip = std::make_shared<AudioClip>(Token{}, std::move(name), std::string());
    clip->impl_->finish(true, std::move(reason));
    return clip;
}

int64_t AudioClip::lengthFrames() const {
    // The acquire makes the length stored before `complete` visible. For a song streamed to its
    // end this can be far more than framesInMemory, which counts the head.
    if (impl_->complete.load(std::memory_order_acquire)) return impl_->length.load(std::memory_order_relaxed);
    return impl_->frames.load(std::memory_order_acquire);
}

int64_t AudioClip::expectedFrames() const {
    return impl_->expected.load(std::memory_order_relaxed);
}

bool AudioClip::isComplete() const {
    return impl_->complete.load(std::memory_order_acquire);
}

bool AudioClip::isReady() const {
    return impl_->ready.load(std::memory_order_acquire);
}

bool AudioClip::failed() const {
    return impl_->failed.load(std::memory_order_acquire);
}

std::string AudioClip::error() const {
    if (!failed()) return {};
    // The text is a plain string that finish replaces under this mutex, so it must be copied out
    // under it too.
    std::lock_guard lock(impl_->waitMutex);
    return impl_->error;
}

bool AudioClip::waitUntilReady(double timeoutSeconds) const {
    return impl_->waitFor(impl_->ready, timeoutSeconds);
}

bool AudioClip::waitUntilComplete(double timeoutSeconds) const {
    return impl_->waitFor(impl_->complete, timeoutSeconds);
}

int64_t AudioClip::framesInMemory() const {
    return impl_->frames.load(std::memory_order_acquire);
}

bool AudioClip::streamsPastHead() const {
    return impl_->pastHead.load(std::memory_order_acquire);
}

bool AudioClip::fileReplaced() const {
    // The isReady test must come before the stamp is read: the decoding thread writes the stamp,
    // and `ready` is what publishes it. A negative size means there was no file to compare with
    // when decoding began.
    if (path_.empty() || !isReady() || impl_->file.size < 0) return false;
    const FileStamp now = stampOf(path_);
    return now.size >= 0 && now != impl_->file;
}

void AudioClip::noteEnd(int64_t frames) {
    // The first known end stands: a clip that is already complete, or has failed, keeps its
    // length.
    if (isComplete()) return;
    impl_->publish([&] {
        impl_->length.store(frames, std::memory_order_relaxed);
        impl_->expected.store(frames, std::memory_order_relaxed);
        impl_->complete.store(true, std::memory_order_release);
    });
}

void AudioClip::noteLost(std::string reason) {
    // Takes effect even on a complete clip: its length drops to 0, while the head's samples stay
    // in memory for readers still copying them.
    impl_->finish(true, std::move(reason));
}

int64_t AudioClip::readFrames(int64_t offset, int64_t count, float* out) const {
    // Loaded once, so the whole copy works against one count even while the writer goes on; frames
    // below it no longer change.
    int64_t available = impl_->frames.load(std::memory_order_acquire);
    if (offset < 0 || offset >= available || count <= 0) return 0;
    // A read across the end is cut short: with 100 frames available, offset 90 and count 20 give
    // 10. The rest of `out` is left untouched for the caller to deal with.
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
