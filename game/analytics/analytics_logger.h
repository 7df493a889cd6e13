// AnalyticsLogger: the single logger through which the game reports what the player does.
//
// At creation it asks the analytics SDK for its readiness check; until the answer arrives, and for
// the whole run if the check fails, every event is dropped (not queued). Once ready, each event
// name goes to the SDK and to the debug log.
//
// Rules of use:
//  - Reach it through AnalyticsLogger::Instance (a handle: it reads empty once the logger's object
//    is removed) and skip the event when it is empty.
//  - The first logger created becomes Instance and survives scene loads; a later one removes its
//    own object at creation and does nothing else.
//  - The SDK's answer reaches the logger through a handle, so a removed logger is never called.
//  - Event names: analytics_events.h.
#pragma once
#include <string>

#include "platform/engine/engine.h"
#include "platform/telemetry/telemetry.h"

namespace sw::game {

class AnalyticsLogger : public Component {
    SW_COMPONENT(AnalyticsLogger)
public:
    static inline Ref<AnalyticsLogger> Instance;

    // The status name of the SDK's check; "UnavailableOther" until it answers.
    static constexpr const char* kAvailable = "Available";
    std::string dependencyStatus = TelemetrySdk::kUnavailable;
    bool analyticsInitialized = false;

    void LogEvent(const std::string& info);

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    void fields(FieldVisitor& f) override {
        f("dependencyStatus", dependencyStatus);
        f("analyticsInitialized", analyticsInitialized);
    }

private:
    void readinessAnswered(bool ok, const std::string& error);

    // A copy (template spawn) starts without a check of its own: it asks at its own creation.
    struct CheckSlot {
        TelemetrySdk::Subscription sub;
        CheckSlot() = default;
        CheckSlot(const CheckSlot&) {}
        CheckSlot& operator=(const CheckSlot&) = delete;
    };
    CheckSlot check_;
};

// Creates the "AnalyticsLogger" service object with its logger, as a root of the scene being built.
GameObject* buildAnalyticsLogger(Engine& engine);

}  // namespace sw::game
