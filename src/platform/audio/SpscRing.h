#pragma once
// A fixed-capacity queue with one producer and one consumer that never blocks or allocates after
// construction; the audio thread uses it to take commands from, and hand garbage back to, the main
// thread.
#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace qelt {

template <typename T, size_t Capacity>
class SpscRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

  public:
    // Producer side. False when full (the value is left untouched).
    bool push(T&& value) {
        size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == Capacity) return false;
        slots_[head & (Capacity - 1)] = std::move(value);
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when empty.
    bool pop(T& out) {
        size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        out = std::move(slots_[tail & (Capacity - 1)]);
        slots_[tail & (Capacity - 1)] = T{};
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Producer side: true when push() would fail.
    bool full() const {
        return head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire) == Capacity;
    }

    bool empty() const {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }

  private:
    std::array<T, Capacity> slots_{};
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace qelt
