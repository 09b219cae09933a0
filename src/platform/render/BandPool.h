#pragma once
// A small persistent pool that runs the bands of a frame: the calling thread works too, so a pool of
// n threads starts n - 1 workers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/RoundClaims.h"

namespace qelt {

class BandPool {
  public:
    // threads <= 0: every hardware thread.
    explicit BandPool(int threads = 0);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    void setThreadCount(int threads);
    int threadCount() const { return static_cast<int>(workers_.size()) + 1; }

    // job(context, i) for every i in [0, count); returns when all have run.
    void run(int count, void (*job)(void*, int), void* context);
    template <class F>
    void run(int count, F& f) {
        run(
            count, [](void* c, int i) { (*static_cast<F*>(c))(i); }, &f);
    }

  private:
    void start(int threads);
    void stop();
    void work();
    void drain(uint32_t round, int count, void (*job)(void*, int), void* context);
    void wakeMore();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    uint32_t generation_ = 0;
    bool quit_ = false;
    void (*job_)(void*, int) = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    // A worker that wakes after its round ended must not take a job of the next one (it would run
    // twice, two threads on one band).
    RoundClaims claims_;
    // Jobs of the current round done; a worker still looking for one after the last does not touch the
    // caller's job any more, so the caller may return.
    std::atomic<int> finished_{0};
    // Workers still to wake for the current round.
    std::atomic<int> toWake_{0};
};

}  // namespace qelt
