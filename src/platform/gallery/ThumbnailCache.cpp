/*
 * Decodes picture previews on a small pool of worker threads and keeps the results by path.
 * request adds an entry and queues its path, a worker takes the path and decodes it with the lock
 * released, and get reads the finished entry. One mutex guards the entries, queue, counters and
 * stop flag. Two conditions signal new work to the workers and an empty, finished queue to
 * waitIdle.
 */
#include "platform/gallery/ThumbnailCache.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/render/Texture.h"

namespace qelt {

namespace {

struct Stamp {
    int64_t modified = 0;
    uintmax_t bytes = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    Stamp s;
    // With an error code these calls do not throw but return fixed values, so a missing file gets
    // the same stamp each time and is not queued again and again.
    s.modified = fs::last_write_time(path, ec).time_since_epoch().count();
    s.bytes = fs::file_size(path, ec);
    return s;
}

// A picker of camera photos is many big decodes the user waits for; a few at once, but never so many
// that the app's own drawing and audio starve.
unsigned workerCount() {
    // The core count may be reported as 0, which the clamp turns into 1 worker; 6 gives 3, and 16
    // gives 4.
    return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
}

}  // namespace

struct ThumbnailCache::Impl {
    struct Entry {
        Stamp stamp;
        // Done with a null texture means the decode failed; not done means queued or being
        // decoded.
        bool done = false;
        std::shared_ptr<Texture> texture;
    };

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::unordered_map<std::string, Entry> entries;
    std::deque<std::string> queue;
    // Counts paths taken off the queue but not finished, since an empty queue alone does not mean
    // the work is over.
    unsigned busy = 0;
    bool stopping = false;
    uint64_t decodes = 0;
    std::vector<std::thread> workers;

    Impl() {
        for (unsigned i = 0; i < workerCount(); ++i) workers.emplace_back([this] { run(); });
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            // Stopping wins over queued work, so paths still waiting are abandoned at shutdown.
            if (stopping) return;
            std::string path = std::move(queue.front());
            queue.pop_front();
            ++busy;
            // Decoding is slow, and holding the lock would block get and request on the calling
            // thread as well as the other workers.
            lock.unlock();
            auto texture = Texture::previewFromFile(path, kSize);
            lock.lock();
            --busy;
            ++decodes;
            // Looked up only now, because the map may have changed while the lock was released.
            Entry& e = entries[path];
            e.texture = std::move(texture);
            e.done = true;
            if (queue.empty() && busy == 0) idle.notify_all();
        }
    }
};

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache cache;
    return cache;
}

ThumbnailCache::ThumbnailCache() : impl_(std::make_unique<Impl>()) {}

ThumbnailCache::~ThumbnailCache() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the lock so that a worker about to sleep cannot miss the change; the joins
        // below then wait for decodes already running.
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    for (std::thread& w : impl_->workers) w.join();
}

void ThumbnailCache::request(const std::string& path) {
    // Reads the disk before locking, so slow storage does not hold up the workers.
    const Stamp stamp = stampOf(path);
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->entries.find(path);
    // An equal stamp covers queued, finished and failed entries alike, so a failed file is tried
    // again only once its time or size changes.
    if (it != impl_->entries.end() && it->second.stamp == stamp) return;
    Impl::Entry& e = impl_->entries[path];
    e = Impl::Entry{stamp, false, nullptr};
    impl_->queue.push_back(path);
    impl_->wake.notify_one();
}

std::shared_ptr<Texture> ThumbnailCache::get(const std::string& path, bool* failed) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->entries.find(path);
    const bool done = it != impl_->entries.end() && it->second.done;
    if (failed) *failed = done && !it->second.texture;
    return done ? it->second.texture : nullptr;
}

void ThumbnailCache::waitIdle() {
    std::unique_lock lock(impl_->mutex);
    impl_->idle.wait(lock, [&] { return impl_->queue.empty() && impl_->busy == 0; });
}

void ThumbnailCache::dropQueued() {
    std::lock_guard lock(impl_->mutex);
    // The entries must go with the queue: a leftover one would match its stamp in request and
    // never be decoded.
    for (const std::string& path : impl_->queue) impl_->entries.erase(path);
    impl_->queue.clear();
    // With no worker busy, nobody else would wake a waitIdle caller; otherwise the last worker to
    // finish does it.
    if (impl_->busy == 0) impl_->idle.notify_all();
}

uint64_t ThumbnailCache::decodeCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->decodes;
}

}  // namespace qelt
