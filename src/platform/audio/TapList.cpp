/*
 * Keeps callbacks by id in a vector behind one mutex, with an atomic copy of its size so the
 * mixing thread can leave early when there are none.
 */
#include "platform/audio/TapList.h"

#include <algorithm>

namespace qelt {

int TapList::add(Tap tap) {
    std::lock_guard lock(mutex_);
    int id = nextId_++;
    taps_.emplace_back(id, std::move(tap));
    count_.store(int(taps_.size()), std::memory_order_release);
    return id;
}

void TapList::remove(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(taps_, [id](const auto& t) { return t.first == id; });
    count_.store(int(taps_.size()), std::memory_order_release);
}

void TapList::call(const float* interleaved, int frames, int channels) {
    // Voices without taps (nearly all of them) skip the lock.
    if (count_.load(std::memory_order_acquire) == 0) return;
    // A tap must not add to or remove from this list, since the mutex held here is not recursive.
    std::lock_guard lock(mutex_);
    for (auto& [id, tap] : taps_) tap(interleaved, frames, channels);
}

}  // namespace qelt
