#include "platform/render/BandPool.h"

#include "platform/engine/Cores.h"

namespace qelt {

BandPool::BandPool(int threads) {
    start(threads);
}

BandPool::~BandPool() {
    stop();
}

void BandPool::setThreadCount(int threads) {
    int wanted = threads <= 0 ? usableCores() : threads;
    if (wanted == threadCount()) return;
    stop();
    start(threads);
}

void BandPool::start(int threads) {
    int n = threads <= 0 ? usableCores() : threads;
    quit_ = false;
    for (int i = 1; i < n; ++i) workers_.emplace_back([this] { work(); });
}

void BandPool::stop() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

void BandPool::drain(uint32_t round, int count, void (*job)(void*, int), void* context) {
    for (int i; (i = claims_.claim(round, count)) >= 0;) {
        job(context, i);
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

// Each thread that starts on a round wakes up to two more workers: on a virtual machine a wake costs
// the waker tens of microseconds or more, and the caller alone waking fourteen held up every frame's
// drawing by milliseconds on a busy machine.
void BandPool::wakeMore() {
    for (int k = 0; k < 2; ++k) {
        if (toWake_.fetch_sub(1, std::memory_order_acq_rel) <= 0) return;
        wake_.notify_one();
    }
}

void BandPool::work() {
    uint32_t seen = 0;
    for (;;) {
        void (*job)(void*, int);
        void* context;
        int count;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            job = job_;
            context = context_;
            count = count_;
        }
        wakeMore();
        drain(seen, count, job, context);
    }
}

void BandPool::run(int count, void (*job)(void*, int), void* context) {
    if (count <= 0) return;
    // One job runs here: waking the workers would cost more than it, and on a busy machine waiting for
    // them all to have looked costs far more.
    if (workers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i) job(context, i);
        return;
    }
    uint32_t round;
    {
        std::lock_guard lock(mutex_);
        job_ = job;
        context_ = context;
        count_ = count;
        round = ++generation_;
        finished_.store(0, std::memory_order_relaxed);
        // As many workers as there are jobs besides this thread's first.
        toWake_.store(std::min(count - 1, int(workers_.size())), std::memory_order_relaxed);
        claims_.open(round);
    }
    wakeMore();
    drain(round, count, job, context);
    // Every job is taken once drain returns; wait for the workers still finishing theirs.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == count; });
}

}  // namespace qelt
