// Device facts and notices: resolution read-back, clamps, and the subscriber list under change.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/engine/device.h"
#include "platform/engine/log.h"

using namespace sw;

namespace {
// Each test starts with a fresh device and an emptied log, so the refusals counted in one test
// cannot include lines left by an earlier one.
struct DeviceTest : ::testing::Test {
    DeviceTest() {
        Log::setEcho(false);
        Log::clear();
    }
    Device d;
    std::vector<std::string> calls;
    // Returns a callback that appends its name to calls, so the vector's order is the order of
    // delivery. The name is captured by value because the callback runs long after this call has
    // returned, while the fixture is held by pointer.
    std::function<void()> rec(std::string name) {
        return [this, name] { calls.push_back(name); };
    }
};
}  // namespace

// The browser tells the real screen after start: an untouched render size follows it, one the game
// already chose stays, and nonsense is ignored.
TEST_F(DeviceTest, DisplaySizeFromThePlatform) {
    d.setDisplaySize(2532, 1170);
    EXPECT_EQ(d.displayWidth(), 2532);
    EXPECT_EQ(d.screenWidth(), 2532);
    EXPECT_EQ(d.screenHeight(), 1170);
    d.setResolution(1266, 585, false);
    // The render size was chosen on the line above, so this change may move the display height to
    // 1080 but must leave the screen height at 585.
    d.setDisplaySize(1920, 1080);
    EXPECT_EQ(d.displayHeight(), 1080);
    EXPECT_EQ(d.screenHeight(), 585);
    // One bad side is enough to refuse the pair. Had either call been half applied, the width
    // would now read 0 or the height 20000.
    d.setDisplaySize(0, 1080);
    d.setDisplaySize(1920, 20000);
    EXPECT_EQ(d.displayWidth(), 1920);
    EXPECT_EQ(d.displayHeight(), 1080);
}

TEST_F(DeviceTest, FactsAndSetters) {
    // The four messages match the four sizes refused by the loop below, each with its numbers in
    // the text.
    const Log::Expected provoked({"device: resolution -5x10 refused", "device: resolution 0x100 refused",
                                  "device: resolution 100x0 refused", "device: resolution 20000x10 refused"});
    EXPECT_GT(d.systemMemoryMB(), 0);
    // Before a setter is used, the device reports the same figure as the free function that reads
    // it.
    EXPECT_EQ(d.systemMemoryMB(), readSystemMemoryMB());
    d.setSystemMemoryMB(512);
    EXPECT_EQ(d.systemMemorySize(), 512);

    EXPECT_EQ(d.displayWidth(), 1920);
    EXPECT_EQ(d.displayHeight(), 1080);
    EXPECT_EQ(d.screenWidth(), 1920);
    EXPECT_EQ(d.screenHeight(), 1080);
    d.setResolution(1536, 864, false);
    EXPECT_EQ(d.screenWidth(), 1536);
    EXPECT_EQ(d.screenHeight(), 864);
    EXPECT_FALSE(d.fullScreen());
    EXPECT_EQ(d.displayWidth(), 1920);  // the display itself does not change
    d.setResolution(1920, 1080, true);
    EXPECT_TRUE(d.fullScreen());
    // Each pair has one bad side, too small or too large. The calls also pass false for full
    // screen, so the flag staying true shows that a refusal leaves the mode alone as well as the
    // size.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 100}, {100, 0}, {-5, 10}, {20000, 10}}) {
        d.setResolution(w, h, false);
        EXPECT_EQ(d.screenWidth(), 1920);
        EXPECT_EQ(d.screenHeight(), 1080);
        EXPECT_TRUE(d.fullScreen());
    }
    EXPECT_EQ(Log::count("", true), 4);

    EXPECT_EQ(d.targetFrameRate(), 60);
    d.setTargetFrameRate(30);
    EXPECT_EQ(d.targetFrameRate(), 30);
    // Quality levels are clamped into 0 to 2 and not refused: 3 and 99 become 2, and -1 becomes 0.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 0}, {99, 2}}) {
        d.setQualityLevel(in);
        EXPECT_EQ(d.qualityLevel(), out) << in;
    }
}

TEST_F(DeviceTest, NoticesAreQueuedAndDeliveredInSubscriptionOrderPerKind) {
    auto a = d.subscribe(DeviceNotice::LowMemory, rec("a"));
    auto b = d.subscribe(DeviceNotice::Background, rec("b"));
    auto c = d.subscribe(DeviceNotice::LowMemory, rec("c"));
    d.post(DeviceNotice::LowMemory);
    d.post(DeviceNotice::Background);
    EXPECT_TRUE(calls.empty());  // nothing until the frame's delivery point
    d.deliverPending();
    // Order follows the posts first and the subscriptions second. LowMemory was posted first, so a
    // and c both run before b, although b subscribed earlier than c.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "b"}));
    calls.clear();
    d.deliverPending();
    EXPECT_TRUE(calls.empty());  // delivered once
    // A notice whose kind has no subscriber goes nowhere, and the LowMemory and Background
    // holders, still alive here, must not hear it.
    d.post(DeviceNotice::Foreground);
    d.deliverPending();
    EXPECT_TRUE(calls.empty());
}

TEST_F(DeviceTest, SubscriptionEndsWithItsHolder) {
    {
        auto a = d.subscribe(DeviceNotice::LowMemory, rec("a"));
        EXPECT_TRUE(a.active());
        EXPECT_EQ(d.subscriberCount(DeviceNotice::LowMemory), 1u);
        // Moving hands over the one registration: the count stays at 1, and only the new holder
        // can end it.
        Subscription moved = std::move(a);
        EXPECT_FALSE(a.active());
        EXPECT_TRUE(moved.active());
        a.reset();  // the moved-from one owns nothing
        EXPECT_EQ(d.subscriberCount(DeviceNotice::LowMemory), 1u);
    }
    EXPECT_EQ(d.subscriberCount(DeviceNotice::LowMemory), 0u);
    d.post(DeviceNotice::LowMemory);
    d.deliverPending();
    EXPECT_TRUE(calls.empty());

    // Move-assigning over a live subscription ends the old one.
    auto x = d.subscribe(DeviceNotice::LowMemory, rec("x"));
    // The right side runs first, so x and y are both subscribed for a moment. The assignment must
    // then drop the old entry and keep the new one.
    x = d.subscribe(DeviceNotice::LowMemory, rec("y"));
    d.post(DeviceNotice::LowMemory);
    d.deliverPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"y"}));
}

TEST_F(DeviceTest, ChangesDuringDeliveryDoNotBreakTheWalk) {
    // These holders are declared before the callbacks that capture them by reference, so they
    // exist when the callbacks run and are destroyed after first, last and bg.
    Subscription second, added, self;
    std::vector<Subscription> many;
    auto first = d.subscribe(DeviceNotice::LowMemory, [&] {
        calls.push_back("first");
        second.reset();  // removed before its turn: skipped
        added = d.subscribe(DeviceNotice::LowMemory, rec("added"));
        // Enough new subscribers to make the list grow while it is walked.
        for (int i = 0; i < 64; ++i) many.push_back(d.subscribe(DeviceNotice::LowMemory, [] {}));
        d.post(DeviceNotice::Background);  // posted now, delivered next time
    });
    second = d.subscribe(DeviceNotice::LowMemory, rec("second"));
    self = d.subscribe(DeviceNotice::LowMemory, [&] {
        calls.push_back("self");
        self.reset();  // unsubscribing itself while it runs
    });
    auto last = d.subscribe(DeviceNotice::LowMemory, rec("last"));
    auto bg = d.subscribe(DeviceNotice::Background, rec("bg"));

    d.post(DeviceNotice::LowMemory);
    d.deliverPending();
    // Subscribers added during the walk wait for the next notice: neither "added" nor the 64 empty
    // callbacks belong to this round.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "last"}));
    EXPECT_FALSE(self.active());

    calls.clear();
    // Without this the first callback would run again and subscribe another 64.
    first.reset();
    d.post(DeviceNotice::LowMemory);
    d.deliverPending();
    // The Background notice was queued during the previous delivery, so it comes before the
    // LowMemory posted just now. "added" follows "last" because it subscribed later.
    EXPECT_EQ(calls, (std::vector<std::string>{"bg", "last", "added"}));
    // The two are last and added. With the 64 in many that makes 66, so the ended subscriptions no
    // longer count.
    EXPECT_EQ(d.subscriberCount(DeviceNotice::LowMemory), 2u + many.size());
}

TEST(DeviceLifetime, SubscriptionMayOutliveTheDevice) {
    Subscription s;
    {
        Device d;
        s = d.subscribe(DeviceNotice::Foreground, [] {});
        EXPECT_TRUE(s.active());
    }
    // The holder has to learn that the device is gone without asking the device itself.
    EXPECT_FALSE(s.active());
    s.reset();  // no access to the destroyed device
}

TEST(DeviceThreads, PostsFromOtherThreadsAreAllDelivered) {
    Device d;
    int count = 0;
    // A plain int is enough, because the callback runs inside deliverPending, which only this
    // thread calls.
    auto s = d.subscribe(DeviceNotice::Background, [&] { ++count; });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) d.post(DeviceNotice::Background);
        });
    // These deliveries overlap with the posting, so notices are taken from the queue while others
    // are being added.
    for (int frame = 0; frame < 50; ++frame) d.deliverPending();
    for (auto& w : workers) w.join();
    // After the joins no more posts can arrive, so this call drains the rest. Four threads with
    // 250 posts each make 1000, with none lost or delivered twice.
    d.deliverPending();
    EXPECT_EQ(count, 1000);
}
