// The analytics SDK stand-in: an asynchronous readiness check and an event sink.
//
// The readiness check answers from the SDK's worker thread once the runner's real time has moved
// kReadinessDelay seconds past the call, and the answer reaches the caller's callback on the main
// thread, through the engine's queue, at the queue's point of the frame. Because the worker waits
// for a time the main thread hands it each frame (and the frame waits for the hand-over), the
// frame in which an answer arrives is the same on every run.
//
// Rules of use:
//  - One SDK per engine: engine.module<TelemetrySdk>(). Calls are made on the main thread.
//  - initialize() returns a subscription; dropping or resetting it means the callback never runs,
//    even when its answer is already on its way. Reset it on the main thread.
//  - failNextCheck(): the next check to answer (pending or not yet asked) reports a failure.
//  - logEvent() stores the name with the runner's real time in a local SQLite database
//    (telemetry.db in the engine's data dir, in memory without one); the worker thread writes it,
//    so the frame does not wait for the file (without threads, logEvent writes it). events() gives
//    this run's events in the order they were logged, those not yet written included. Names are
//    bound parameters, never SQL text.
//  - The event file recovers as the preferences do: a damaged file, one of another shape or a
//    folder in its place is moved aside (telemetry.db.corrupt-<n>, kept) with one error line and a
//    new log starts; only a folder that cannot hold the file leaves the events in memory.
//  - The worker thread touches only its own state, the event file and the engine's queue; it is
//    joined when the engine drops its modules, and what it had not written yet is written then.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

class TelemetrySdk : public EngineModule {
public:
    static constexpr double kReadinessDelay = 0.5;  // seconds of runner real time
    // The status name a failed check reports (the only other status is success).
    static constexpr const char* kUnavailable = "UnavailableOther";

    using ReadyCallback = std::function<void(bool ok, std::string error)>;

    struct State;

    // Ends the callback of one check. Moving keeps it; destroying or reset() ends it.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& o) noexcept = default;
        Subscription& operator=(Subscription&& o) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset();
        // True until reset, and until the callback has run.
        bool active() const;

    private:
        friend class TelemetrySdk;
        std::weak_ptr<State> state_;
        uint64_t id_ = 0;
    };

    explicit TelemetrySdk(Engine& engine);
    ~TelemetrySdk() override;

    [[nodiscard]] Subscription initialize(ReadyCallback callback);
    void failNextCheck();
    // Checks asked but not yet handed to the main thread.
    int pendingChecks() const;

    void logEvent(const std::string& name);
    std::vector<std::string> events() const;

    void run(Phase phase, const Time& time) override;

private:
    static void insertEvent(State& s, double time, const std::string& name);
    static void storeQueued(State& s);

    Engine& engine_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace sw
