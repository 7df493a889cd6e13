// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Foo::flow(int n) {           // parameters by value: they live in the coroutine frame
//       co_await Wait::seconds(1.0f);    // game time: stalls while the time scale is 0
//       co_await Wait::realSeconds(2);   // real time: runs on while paused
//       co_await Wait::until([this] { return ready_; });  // tested once a frame
//       co_await Wait::frame();          // one frame
//   }
//   handle = startRoutine(flow(3));
//
// Rules: starting runs the body at once up to its first wait; on an object that is not active in
// the hierarchy it does nothing and returns an empty handle. Waiting 0 s resumes next frame.
// Routines resume after the frame's update steps. A routine ends when it returns, is stopped (by
// handle or all of a component's), or when its component's object is deactivated or removed
// (its frame is destroyed, so locals' destructors run: a guard object can undo what it changed).
// Disabling only the component does not stop it. A routine holding another object keeps a Ref and
// re-checks it after every wait. Main thread only.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's standard library still keeps coroutines under std::experimental.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <functional>

namespace sw {

enum class WaitKind { None, Frame, GameSeconds, RealSeconds, Until, Routine };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double amount = 0;  // seconds for the timed waits
    double target = 0;  // filled by the scheduler when the wait starts
    std::function<bool()> condition;
    uint64_t routineId = 0;
    bool armed = false;       // target computed
    int64_t armedFrame = -1;  // no wait ends in the frame it began
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    Handle h_ = nullptr;
};

// Identifies a started routine; empty (id 0) when it could not start.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

struct WaitAwaiter {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().wait = std::move(state);
        h.promise().wait.armed = false;
    }
    void await_resume() const noexcept {}
};

namespace Wait {
inline WaitAwaiter seconds(double s) { return {WaitState{WaitKind::GameSeconds, s, 0, {}, 0, false}}; }
inline WaitAwaiter realSeconds(double s) { return {WaitState{WaitKind::RealSeconds, s, 0, {}, 0, false}}; }
inline WaitAwaiter until(std::function<bool()> c) { return {WaitState{WaitKind::Until, 0, 0, std::move(c), 0, false}}; }
inline WaitAwaiter whileTrue(std::function<bool()> c) {
    return until([c = std::move(c)] { return !c(); });
}
inline WaitAwaiter frame() { return {WaitState{WaitKind::Frame, 0, 0, {}, 0, false}}; }
// Waits until another routine has ended (returned or been stopped).
inline WaitAwaiter routine(RoutineHandle r) { return {WaitState{WaitKind::Routine, 0, 0, {}, r.id, false}}; }
}  // namespace Wait

}  // namespace sw
