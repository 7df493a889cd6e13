/*
 * Queues device notices from any thread and hands them to their subscribers, and holds the screen,
 * memory, quality and vibration values with their range checks. A mutex-guarded hub owns the
 * subscriber entries and the queue of posted kinds; the device holds it strongly and each
 * subscription weakly. Posting only appends to the queue, and a later delivery takes the whole
 * queue and calls the matching entries without the lock. Unsubscribing in the middle of a delivery
 * marks the entry, and the sweep at the end erases it.
 */
#include "platform/engine/device.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/log.h"

namespace sw {

// Shared between the Device and its Subscriptions, so a Subscription can still find out that its
// Device is gone (the weak pointer expires) instead of reaching into freed memory.
class NoticeHub {
public:
    struct Entry {
        std::uint64_t id;
        DeviceNotice kind;
        std::function<void()> fn;
        bool removed = false;
    };

    // Ids start at 1 and are not reused, which leaves 0 free to mean "not subscribed" in a
    // Subscription.
    std::uint64_t add(DeviceNotice kind, std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = ++lastId_;
        entries_.push_back(std::make_shared<Entry>(Entry{id, kind, std::move(fn)}));
        return id;
    }

    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id != id) continue;
            (*it)->removed = true;
            // During a delivery the walk holds indices into the list; it is compacted afterwards.
            if (delivering_ == 0) entries_.erase(it);
            return;
        }
    }

    void post(DeviceNotice kind) {
        std::lock_guard lock(mutex_);
        pending_.push_back(kind);
    }

    // The queue is swapped out under the lock, so a notice posted by a subscriber waits for the
    // next delivery instead of extending this one.
    void deliver() {
        std::vector<DeviceNotice> notices;
        std::uint64_t lastAtStart = 0;
        {
            std::lock_guard lock(mutex_);
            if (delivering_ > 0) return;  // a subscriber asked for a delivery: the next frame does it
            notices.swap(pending_);
            lastAtStart = lastId_;
            ++delivering_;
        }
        for (DeviceNotice kind : notices) {
            // Walks by index because a subscriber may append to entries_ and reallocate it.
            // Nothing is erased while delivering_ is above 0, so index i keeps naming the same
            // entry.
            for (size_t i = 0;; ++i) {
                std::shared_ptr<Entry> e;
                {
                    std::lock_guard lock(mutex_);
                    if (i >= entries_.size()) break;
                    e = entries_[i];
                    // With lastId_ at 5 when the delivery began, an entry added by a callback gets
                    // id 6 and is passed over for all the notices of this round.
                    if (e->removed || e->kind != kind || e->id > lastAtStart) continue;
                }
                // Called unlocked so the subscriber may subscribe, unsubscribe or post; the shared
                // pointer keeps its function alive even if it unsubscribes itself.
                if (e->fn) e->fn();
            }
        }
        std::lock_guard lock(mutex_);
        --delivering_;
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed; });
    }

    size_t count(DeviceNotice kind) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                 [&](const auto& e) { return !e->removed && e->kind == kind; }));
    }

    bool contains(std::uint64_t id) const {
        std::lock_guard lock(mutex_);
        return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e->id == id && !e->removed; });
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;  // subscription order
    std::vector<DeviceNotice> pending_;
    std::uint64_t lastId_ = 0;
    int delivering_ = 0;
};

Subscription::~Subscription() { reset(); }

// The source's id becomes 0, so its destructor does not unsubscribe the entry that now belongs to
// the new object.
Subscription::Subscription(Subscription&& other) noexcept
    : hub_(std::move(other.hub_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        hub_ = std::move(other.hub_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Subscription::reset() {
    if (id_ != 0) {
        if (auto hub = hub_.lock()) hub->remove(id_);
    }
    hub_.reset();
    id_ = 0;
}

bool Subscription::active() const {
    if (id_ == 0) return false;
    auto hub = hub_.lock();
    return hub && hub->contains(id_);
}

int readSystemMemoryMB() {
    std::ifstream in("/proc/meminfo");
    std::string label;
    long long kb = 0;
    std::string unit;
    // Reads label, number and unit as one group: "MemTotal: 16384000 kB" gives 16384000 / 1024 =
    // 16000 MB.
    while (in >> label >> kb >> unit) {
        if (label == "MemTotal:") return static_cast<int>(std::min<long long>(kb / 1024, INT32_MAX));
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        return static_cast<int>(std::min<long long>((long long)pages * pageSize / (1024 * 1024), INT32_MAX));
    return 0;
}

Device::Device() : hub_(std::make_shared<NoticeHub>()), memoryMB_(readSystemMemoryMB()) {}

Device::~Device() = default;

void Device::setSystemMemoryMB(int mb) { memoryMB_ = std::max(0, mb); }

void Device::setResolution(int width, int height, bool fullScreen) {
    constexpr int kMaxSide = 16384;
    // A refused size changes nothing, the full-screen flag included.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        Log::error("device: resolution " + std::to_string(width) + "x" + std::to_string(height) + " refused; keeping " +
                   std::to_string(screenW_) + "x" + std::to_string(screenH_));
        return;
    }
    screenW_ = width;
    screenH_ = height;
    fullScreen_ = fullScreen;
}

void Device::setDisplaySize(int width, int height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return;
    // Must be compared before displayW_ and displayH_ change. With both at 1920x1080, a new
    // display of 2560x1440 takes the render size along; a render size set to 1280x720 stays.
    if (screenW_ == displayW_ && screenH_ == displayH_) {
        screenW_ = width;
        screenH_ = height;
    }
    displayW_ = width;
    displayH_ = height;
}

void Device::setQualityLevel(int level) { quality_ = std::clamp(level, 0, 2); }

void Device::vibrate(int milliseconds) {
    // Zero and negative lengths become 1 ms, so each call counts and reaches the vibrator with a
    // positive length.
    milliseconds = std::clamp(milliseconds, 1, 1000);
    ++vibrations_;
    lastVibrationMs_ = milliseconds;
    if (vibrator_) vibrator_(milliseconds);
}

Subscription Device::subscribe(DeviceNotice kind, std::function<void()> fn) {
    return Subscription(hub_, hub_->add(kind, std::move(fn)));
}

void Device::post(DeviceNotice kind) { hub_->post(kind); }

void Device::deliverPending() { hub_->deliver(); }

std::size_t Device::subscriberCount(DeviceNotice kind) const { return hub_->count(kind); }

}  // namespace sw
