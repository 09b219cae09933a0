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
    for (int i; (i = claims_.claim(round, count)) >= 0;) job(context, i);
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
            ++busy_;
        }
        drain(seen, count, job, context);
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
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
        claims_.open(round);
    }
    // Only as many workers as there are jobs besides this thread's first.
    if (size_t(count - 1) >= workers_.size())
        wake_.notify_all();
    else
        for (int i = 1; i < count; ++i) wake_.notify_one();
    drain(round, count, job, context);
    std::unique_lock lock(mutex_);
    // Every job is taken once drain returns; wait for the workers still finishing theirs.
    done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace qelt
