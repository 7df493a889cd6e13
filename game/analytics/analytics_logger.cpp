/*
 * Connects the logger component to the telemetry SDK's readiness check, whose answer decides
 * whether events pass. awake() settles which logger is kept and subscribes, readinessAnswered()
 * stores the outcome, and LogEvent() tests the stored flag before it forwards a name. The
 * subscription lives in check_ until onDestroy() resets it.
 */
#include "game/analytics/analytics_logger.h"

#include "platform/engine/device.h"
#include "platform/engine/log.h"

namespace sw::game {

void AnalyticsLogger::awake() {
    if (!Instance) {
        Instance = this;
        engine().dontDestroyOnLoad(&gameObject());
    } else if (Instance.get() != this) {
        // A second logger brought by a reloaded scene: the first one keeps its state and its check.
        engine().destroy(&gameObject());
        // Leaving here keeps the duplicate from subscribing to the check.
        return;
    }
    Ref<AnalyticsLogger> self(this);
    check_.sub = engine().module<TelemetrySdk>().initialize([self](bool ok, std::string error) {
        if (AnalyticsLogger* logger = self.get()) logger->readinessAnswered(ok, error);
    });
}

void AnalyticsLogger::onEnable() { engine().device().setTargetFrameRate(60); }

void AnalyticsLogger::onDestroy() { check_.sub.reset(); }

void AnalyticsLogger::readinessAnswered(bool ok, const std::string& error) {
    // A failure with no text falls back to kUnavailable, so the logged message still names a
    // status.
    dependencyStatus = ok ? kAvailable : (error.empty() ? std::string(TelemetrySdk::kUnavailable) : error);
    if (ok) {
        analyticsInitialized = true;
        return;
    }
    Log::error("Could not resolve all analytics dependencies: " + dependencyStatus);
}

void AnalyticsLogger::LogEvent(const std::string& info) {
    if (!analyticsInitialized) return;
    engine().module<TelemetrySdk>().logEvent(info);
    Log::info(info);
}

GameObject* buildAnalyticsLogger(Engine& engine) {
    GameObject* obj = engine.createObject("AnalyticsLogger");
    obj->addComponent<AnalyticsLogger>();
    return obj;
}

}  // namespace sw::game
