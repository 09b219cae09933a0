#pragma once
// Routines are C++20 coroutines owned by a component and resumed by the engine on the main thread:
//   Routine StartLight() { co_await Seconds(delayStart); ... co_await NextFrame(); }
// Awaitables: NextFrame, Seconds (scaled time), EndOfFrame, Until(predicate).
// An awaitable that owns anything (Until's predicate and what it captures) is awaited by name:
//   Until loaded([request] { return request->isDone(); });
//   co_await loaded;
// g++ 12 can destroy a temporary awaited in place twice (a captured shared_ptr's count goes to
// -1), so the promise refuses to await a temporary that is not trivially destructible.
#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace qelt {

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Until };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    unsigned long long afterFrame = 0;  // NextFrame: resume once the frame count passes this
    double untilTime = 0;               // Seconds: resume once scaled time reaches this
    std::function<bool()> predicate;    // Until
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        template <class Awaitable>
        Awaitable& await_transform(Awaitable& named) noexcept {
            return named;
        }
        template <class Awaitable>
        requires(!std::is_lvalue_reference_v<Awaitable> &&
                 std::is_trivially_destructible_v<Awaitable>) Awaitable &&
            await_transform(Awaitable&& temporary)
        noexcept { return std::move(temporary); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Time values the awaitables read; maintained by the engine.
unsigned long long routineFrameCount();
double routineScaledTime();

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = {WaitKind::NextFrame, routineFrameCount(), 0, {}};
    }
    void await_resume() const noexcept {}
};

struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = {WaitKind::Seconds, 0, routineScaledTime() + seconds, {}};
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().wait = {WaitKind::EndOfFrame, 0, 0, {}}; }
    void await_resume() const noexcept {}
};

struct Until {
    std::function<bool()> predicate;
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = {WaitKind::Until, 0, 0, std::move(predicate)};
    }
    void await_resume() const noexcept {}
};

}  // namespace qelt
