#include "platform/audio/ClipStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Log.h"

namespace qelt {
namespace {

constexpr int64_t kHead = AudioClip::kHeadFrames;
constexpr int kChannels = AudioClip::kChannels;

// The decoder thread's reading of the file: decoded frames not yet in the ring, and where they are.
struct FileCursor {
    std::unique_ptr<AudioDecoder> decoder;
    std::vector<float> pending;  // interleaved frames decoded past `next - pendingFrames()`
    size_t pendingAt = 0;        // frames of `pending` already used
    int64_t next = 0;            // the frame the decoder gives next
    bool ended = false;

    int64_t pendingFrames() const { return int64_t(pending.size() / kChannels) - int64_t(pendingAt); }
    int64_t pendingFrom() const { return next - pendingFrames(); }
    const float* pendingData() const { return pending.data() + pendingAt * kChannels; }
    void use(int64_t frames) {
        pendingAt += size_t(frames);
        if (pendingFrames() == 0) {
            pending.clear();
            pendingAt = 0;
        }
    }

    // Decodes the next packet into `pending`; false at the end of the file.
    bool decodeMore() {
        if (ended) return false;
        auto sink = [this](const float* data, int frames) {
            pending.insert(pending.end(), data, data + size_t(frames) * kChannels);
            next += frames;
        };
        ended = !decoder->decodeNext(sink);
        return !ended;
    }

    // Leaves the cursor with `frame` as its first pending frame (or at the end before it). From the
    // top again when `frame` lies behind: decoding from the start gives exactly the same samples.
    bool seek(const AudioClip& clip, const std::stop_token& stop, int64_t frame, std::string& error) {
        if (!decoder || frame < pendingFrom()) {
            decoder = std::make_unique<AudioDecoder>(clip.path(), stop);
            pending.clear();
            pendingAt = 0;
            next = 0;
            ended = false;
            // Another file under the name would join another song's sound onto this one's start.
            if (clip.fileReplaced()) error = AudioClip::kReplacedReason;
            if (!error.empty() || !decoder->open()) {
                if (error.empty()) error = decoder->error();
                ended = true;
                return false;
            }
        }
        while (next <= frame && !stop.stop_requested() && decodeMore()) {
            if (next <= frame) use(pendingFrames());
        }
        if (pendingFrom() < frame) use(std::min(pendingFrames(), frame - pendingFrom()));
        return true;
    }
};

}  // namespace

ClipStream::ClipStream(std::shared_ptr<AudioClip> clip) : clip_(std::move(clip)) {
    // Whole and generated clips are complete when made: they are read from memory alone. A streamed
    // song a voice has played to its end is complete too, yet holds only its head.
    if (clip_ && (!clip_->isComplete() || clip_->streamsPastHead()))
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

ClipStream::~ClipStream() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    { std::lock_guard lock(wakeMutex_); }
    wake_.notify_all();
    thread_.join();
}

void ClipStream::idle() {
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(2));
}

void ClipStream::run(const std::stop_token& stop) {
    while (!clip_->waitUntilReady(0.05))
        if (stop.stop_requested()) return;
    if (!clip_->streamsPastHead()) return;
    ring_ = std::make_unique<float[]>(size_t(kAheadFrames) * kChannels);
    FileCursor file;
    uint64_t serial = 0;
    bool told = false;
    while (!stop.stop_requested()) {
        const uint64_t want = wantSerial_.load(std::memory_order_acquire);
        if (want != serial) {
            const int64_t from = wantFrom_.load(std::memory_order_relaxed);
            std::string error;
            if (!file.seek(*clip_, stop, from, error) && !told && !stop.stop_requested()) {
                told = true;
                Log::error("cannot read song: " + error + ": " + clip_->path());
                clip_->noteLost(error);
            }
            ringFrom_.store(from, std::memory_order_relaxed);
            ringEnd_.store(from, std::memory_order_relaxed);
            serial = want;
            haveSerial_.store(serial, std::memory_order_release);
            continue;
        }
        if (file.pendingFrames() == 0 && !file.decodeMore() && file.pendingFrames() == 0) {
            // Every voice now knows the clip's length (a file that could not be opened again has
            // failed the clip already).
            clip_->noteEnd(std::max(file.next, clip_->framesInMemory()));
            idle();
            continue;
        }
        const int64_t end = ringEnd_.load(std::memory_order_relaxed);
        const int64_t room = readFrom_.load(std::memory_order_acquire) + kAheadFrames - end;
        if (room <= 0) {
            idle();
            continue;
        }
        const int64_t slot = end % kAheadFrames;
        const int64_t n = std::min({room, file.pendingFrames(), kAheadFrames - slot});
        std::memcpy(ring_.get() + slot * kChannels, file.pendingData(),
                    size_t(n) * kChannels * sizeof(float));
        file.use(n);
        ringEnd_.store(end + n, std::memory_order_release);
    }
}

void ClipStream::requestFrom(int64_t frame) {
    wantFrom_.store(frame, std::memory_order_relaxed);
    readFrom_.store(frame, std::memory_order_relaxed);
    wantSerial_.store(++serial_, std::memory_order_release);
}

void ClipStream::reposition(int64_t frame) {
    if (!thread_.joinable()) return;
    const int64_t target = std::max(frame, kHead);
    const bool moving = haveSerial_.load(std::memory_order_acquire) != serial_;
    // Already going there: nothing read past the ring's start yet.
    if (target == readFrom_.load(std::memory_order_relaxed) &&
        (moving || ringFrom_.load(std::memory_order_relaxed) == target))
        return;
    requestFrom(target);
}

int64_t ClipStream::takeFromRing(int64_t frame, int64_t count, float* out) {
    if (haveSerial_.load(std::memory_order_acquire) != serial_) return 0;
    const int64_t end = ringEnd_.load(std::memory_order_acquire);
    const int64_t from = readFrom_.load(std::memory_order_relaxed);
    if (frame < from || frame > end) {
        requestFrom(frame);
        return 0;
    }
    const int64_t n = std::min(count, end - frame);
    if (!out) return n;
    int64_t done = 0;
    while (done < n) {
        const int64_t slot = (frame + done) % kAheadFrames;
        const int64_t part = std::min(n - done, kAheadFrames - slot);
        std::memcpy(out + done * kChannels, ring_.get() + slot * kChannels,
                    size_t(part) * kChannels * sizeof(float));
        done += part;
    }
    readFrom_.store(frame + n, std::memory_order_release);
    return n;
}

int64_t ClipStream::take(int64_t frame, int64_t count, float* out) {
    if (!clip_ || count <= 0) return 0;
    int64_t done = 0;
    const int64_t inMemory = clip_->framesInMemory();
    if (frame < inMemory) {
        done = std::min(count, inMemory - frame);
        if (out) clip_->readFrames(frame, done, out);
        frame += done;
    }
    if (done == count || frame < kHead || !thread_.joinable() || !clip_->streamsPastHead()) return done;
    return done + takeFromRing(frame, count - done, out ? out + done * kChannels : nullptr);
}

int64_t ClipStream::read(int64_t frame, int64_t count, float* out) {
    return take(frame, count, out);
}

bool ClipStream::atEnd(int64_t frame) const {
    return !clip_ || (clip_->isComplete() && frame >= clip_->lengthFrames());
}

bool ClipStream::waitFor(int64_t frame, int64_t count, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        const int64_t ready = take(frame, count, nullptr);
        if (ready >= count || atEnd(frame + ready)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        wake_.notify_all();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace qelt
