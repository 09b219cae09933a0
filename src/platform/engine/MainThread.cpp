/*
 * Queues tasks from other threads under a mutex and runs them in posting order on the thread that
 * calls drain.
 */
#include "platform/engine/MainThread.h"

#include <mutex>
#include <vector>

namespace qelt {
namespace {
std::mutex queueMutex;
std::vector<std::function<void()>> queue;
}  // namespace

void MainThread::post(std::function<void()> task) {
    std::lock_guard lock(queueMutex);
    queue.push_back(std::move(task));
}

void MainThread::drain() {
    std::vector<std::function<void()>> tasks;
    {
        // Tasks run after unlocking, so one may post another, which waits for the next drain.
        std::lock_guard lock(queueMutex);
        tasks.swap(queue);
    }
    for (auto& t : tasks) t();
}

size_t MainThread::pending() {
    std::lock_guard lock(queueMutex);
    return queue.size();
}

}  // namespace qelt
