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

void BandPool::drain() {
    for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) job_(context_, i);
}

void BandPool::work() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            ++busy_;
        }
        drain();
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

void BandPool::run(int count, void (*job)(void*, int), void* context) {
    if (count <= 0) return;
    if (workers_.empty()) {
        for (int i = 0; i < count; ++i) job(context, i);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = job;
        context_ = context;
        count_ = count;
        next_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    drain();
    std::unique_lock lock(mutex_);
    // Every job is taken once next_ passes count_; wait for the workers still finishing theirs.
    done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace qelt
