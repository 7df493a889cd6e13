// Device facts and notices: system memory, display and render (screen) size, full screen, target
// frame rate, quality level, and the low-memory / background / foreground notices.
// Rules: notices may be posted from any thread; they are queued and delivered on the main thread when
// the engine calls deliverPending() once per frame, to the subscribers of that kind in subscription
// order. A Subscription unsubscribes when destroyed (hold it in the component that listens), and may
// safely outlive the Device. A subscriber added during a delivery is first called at the next
// delivery; one removed during a delivery is not called again. Everything else: main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace sw {

enum class DeviceNotice { LowMemory, Background, Foreground };

class NoticeHub;

class Subscription {
public:
    Subscription() = default;
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Unsubscribes now (idempotent).
    void reset();
    // True while subscribed to a Device that still exists.
    bool active() const;

private:
    friend class Device;
    Subscription(std::weak_ptr<NoticeHub> hub, std::uint64_t id) : hub_(std::move(hub)), id_(id) {}
    std::weak_ptr<NoticeHub> hub_;
    std::uint64_t id_ = 0;
};

class Device {
public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Physical memory as the system reports it, unless overridden.
    int systemMemoryMB() const { return memoryMB_; }
    int systemMemorySize() const { return memoryMB_; }
    void setSystemMemoryMB(int mb);

    // The display's own resolution (fixed: 1920x1080 headless).
    int displayWidth() const { return displayW_; }
    int displayHeight() const { return displayH_; }
    // Set once by the platform when it knows the real screen (the browser does); a render size
    // still at the old display resolution follows it. Sizes outside 1..16384 are ignored.
    void setDisplaySize(int width, int height);
    // The render size, as last set; starts at the display resolution.
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    bool fullScreen() const { return fullScreen_; }
    void setFullScreen(bool on) { fullScreen_ = on; }
    // Sizes outside 1..16384 are refused with one error line.
    void setResolution(int width, int height, bool fullScreen);

    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    // 0 (low) .. 2 (high); other values are clamped.
    int qualityLevel() const { return quality_; }
    void setQualityLevel(int level);

    // A short buzz of the phone or the gamepad in use. Counted always (the driver's `device` shows
    // the count and the last length); felt only where the platform installed a vibrator.
    void vibrate(int milliseconds);
    void setVibrator(std::function<void(int)> fn) { vibrator_ = std::move(fn); }
    int vibrations() const { return vibrations_; }
    int lastVibrationMs() const { return lastVibrationMs_; }

    Subscription subscribe(DeviceNotice kind, std::function<void()> fn);
    void post(DeviceNotice kind);
    void deliverPending();
    std::size_t subscriberCount(DeviceNotice kind) const;

private:
    std::shared_ptr<NoticeHub> hub_;
    int memoryMB_ = 0;
    int displayW_ = 1920, displayH_ = 1080;
    int screenW_ = 1920, screenH_ = 1080;
    bool fullScreen_ = false;
    int targetFrameRate_ = 60;
    int quality_ = 2;
    std::function<void(int)> vibrator_;
    int vibrations_ = 0;
    int lastVibrationMs_ = 0;
};

// MemTotal of /proc/meminfo in MB, else the physical page count; 0 when neither can be read.
int readSystemMemoryMB();

}  // namespace sw
