// Sections: the SDK's main-thread state (answers, loads, showing, banners, state); subscription;
//   full-screen ad handle; banner handle; the module.
#include "platform/adnet/adnet.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/engine/threads.h"
#include "platform/engine/ui.h"

namespace sw {

namespace {
// Runner real time is a sum of frame times; a due time computed as start + delay must not miss
// its frame by a rounding step.
constexpr double kTimeSlack = 1e-9;

// The answers on their way, and the worker that hands them to the main thread when due. The
// worker sees nothing else: the work it posts looks the SDK up again on the main thread.
struct AnswerQueue {
    // Guards now, stop, nextSeq and pending, which the main thread and the worker both use.
    std::mutex mutex;
    std::condition_variable wake;    // the worker waits for a due answer or the stop
    std::condition_variable handed;  // the main thread waits for due answers to be posted
    double now = 0;                  // runner real time, as of the last Input phase
    bool stop = false;
    // Breaks ties between answers due at the same moment, so they keep the order they were asked
    // for. It also makes each map key unique; with the time alone as key, a second answer due at
    // the same instant would be dropped by emplace.
    uint64_t nextSeq = 1;
    // Ordered by due time, then by when they were asked for. Work marked onWorker runs on the
    // worker itself (the earned reward, as real SDKs report it); the rest is posted.
    struct Work {
        std::function<void()> fn;
        bool onWorker = false;
    };
    std::map<std::pair<double, uint64_t>, Work> pending;

    // Pending is sorted by due time, so looking at the front entry is enough. The slack covers
    // cases such as an answer asked for at 0.1 with a delay of 0.2: its due time sums to
    // 0.30000000000000004, which a clock reading exactly 0.3 would otherwise miss. The caller must
    // hold the mutex.
    bool frontDue() const { return !pending.empty() && pending.begin()->first.first <= now + kTimeSlack; }
};

// Hands over every answer now due, in order: posted to the main thread, or run right here when
// marked onWorker, with the lock let go meanwhile (what falls due after it is still pending, and
// the work may queue more).
void handDue(AnswerQueue& q, std::unique_lock<std::mutex>& lock, Engine& eng) {
    while (q.frontDue()) {
        // The node is taken out of the map before anything runs, so the work stays owned here
        // while the lock is released and other threads change pending.
        auto node = q.pending.extract(q.pending.begin());
        if (!node.mapped().onWorker) {
            eng.post(std::move(node.mapped().fn));
            continue;
        }
        // Running the work under the queue's lock would deadlock as soon as it queued something,
        // because enqueue() takes the same mutex.
        lock.unlock();
        node.mapped().fn();
        lock.lock();
    }
}

// LoadDone answers AdNetwork::load() and is sent after Loaded or FailedToLoad for the same
// request. Reward marks a handler whose callback sits in the ad's RewardChannel, so it is not sent
// through dispatch().
enum class Kind { Init, LoadDone, Loaded, FailedToLoad, Opened, Closed, FailedToShow, Impression, Paid, Reward };

// One struct serves every Kind, so a handler reads just the fields that its Kind fills: error for
// the two failures, value for Paid, init for Init.
struct Payload {
    bool ok = true;
    AdError error;
    AdReward reward;
    AdValue value;
    InitializationStatus init;
};

// Decides whether finishing an ad pays out: endShow() queues a reward for these two formats alone.
bool rewardedKind(AdFormat f) { return f == AdFormat::Rewarded || f == AdFormat::RewardedInterstitial; }

// The earned-reward callbacks of one ad. The worker calls them holding the mutex, so ending a
// subscription (which takes it too) waits out a callback already running.
struct RewardChannel {
    std::mutex mutex;
    std::map<uint64_t, std::function<void(const AdReward&)>> fns;
};

const char* formatTitle(AdFormat f) {
    switch (f) {
    case AdFormat::Interstitial: return "Test ad: interstitial";
    case AdFormat::Rewarded: return "Test ad: rewarded";
    case AdFormat::RewardedInterstitial: return "Test ad: rewarded interstitial";
    case AdFormat::AppOpen: return "Test ad: app open";
    case AdFormat::Banner: return "Test banner";
    }
    return "Test ad";
}
}  // namespace

const char* adFormatName(AdFormat f) {
    switch (f) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::RewardedInterstitial: return "rewarded_interstitial";
    case AdFormat::AppOpen: return "app_open";
    case AdFormat::Banner: return "banner";
    }
    return "interstitial";
}

const char* bannerSizeName(BannerSize s) { return s == BannerSize::MediumRectangle ? "medium_rectangle" : "smart"; }

// ---- the SDK's main-thread state ------------------------------------------------------------
class AdNetworkCore : public std::enable_shared_from_this<AdNetworkCore> {
public:
    // An ad goes from Idle to Loading, then to Loaded or Failed; a Loaded ad goes to Showing and
    // then Used. Idle, Failed and Loaded ads may be loaded again, while Used is final, so another
    // show needs a new ad.
    enum class Status { Idle, Loading, Loaded, Failed, Showing, Used };

    struct AdRec {
        AdFormat format = AdFormat::Interstitial;
        std::string unit;
        Status status = Status::Idle;
        // Shared because endShow() gives the worker its own pointer to the channel. An ad
        // destroyed between its finish and the hand-over still has a live mutex and callback map
        // for that work to use.
        std::shared_ptr<RewardChannel> rewards = std::make_shared<RewardChannel>();
    };
    // The view should exist exactly while hasAd is true and hidden is false. Code that changes
    // either flag calls placeBanner() afterwards to bring the view in line.
    struct BannerRec {
        std::string unit;
        BannerSize size = BannerSize::Smart;
        BannerPosition position = BannerPosition::Top;
        bool loading = false;
        bool hasAd = false;
        bool hidden = false;
        Ref<GameObject> view;
    };
    struct Handler {
        uint64_t target = 0;  // an ad, a banner, or the handler itself for a one-time answer
        Kind kind = Kind::Init;
        // A one-time handler is erased just before its callback runs, so the callback already sees
        // its own subscription as inactive.
        bool once = false;
        std::function<void(const Payload&)> fn;
        std::shared_ptr<RewardChannel> channel;  // earned-reward handlers live there instead
    };

    explicit AdNetworkCore(Engine& e) : engine(e), queue(std::make_shared<AnswerQueue>()) {
        adapters = {{"SimulatedNetwork", AdapterStatus::kReady, "Ready"},
                    {"SimulatedPartnerNetwork", AdapterStatus::kReady, "Ready"}};
        // Starts the queue's clock at the current time instead of 0; from then on run() moves it
        // forward each Input phase.
        queue->now = e.time().realtime;
        if (!kThreadsAvailable) return;  // run() hands the answers over itself
        // The thread gets its own share of the queue and a reference to the engine, not a pointer
        // to this object. The engine must therefore outlive the worker, which shutdown() joins.
        worker = std::thread([q = queue, &eng = engine] {
            std::unique_lock lock(q->mutex);
            for (;;) {
                q->wake.wait(lock, [&] { return q->stop || q->frontDue(); });
                // Stop is tested before anything is handed over, so answers still pending at
                // shutdown are dropped even when they are due.
                if (q->stop) return;
                handDue(*q, lock, eng);
                // Tells run(), which may be blocking the main thread, that the due answers are
                // out.
                q->handed.notify_all();
            }
        });
    }

    void shutdown() {
        {
            // The flag is set under the mutex so that it cannot slip in between the worker's test
            // of its wait condition and its going to sleep. The worker would then miss the notify,
            // and the join below would hang.
            std::lock_guard lock(queue->mutex);
            queue->stop = true;
        }
        queue->wake.notify_all();
        queue->handed.notify_all();
        // The join must come before the clearing below: once the worker has ended, pending can be
        // emptied without the lock.
        if (worker.joinable()) worker.join();
        // Work already posted to the engine checks this flag and does nothing once it is false.
        alive = false;
        // The answers and callbacks die here, on the main thread.
        queue->pending.clear();
        for (auto& [id, ad] : ads) {
            std::lock_guard lock(ad.rewards->mutex);
            ad.rewards->fns.clear();
        }
        handlers.clear();
    }

    // ---- answers --------------------------------------------------------------------------
    void schedule(double delay, std::function<void(AdNetworkCore&)> work) {
        // Queued work holds the core weakly, so a pending answer does not keep it alive. When the
        // work runs on the main thread, it is skipped if the core is gone or shut down.
        std::weak_ptr<AdNetworkCore> weak = weak_from_this();
        auto fn = [weak, w = std::move(work)] {
            auto core = weak.lock();
            if (core && core->alive) w(*core);
        };
        enqueue(delay, std::move(fn), false);
    }

    // Runs on the worker thread: `work` must touch nothing of the main thread's.
    void scheduleOnWorker(double delay, std::function<void()> work) { enqueue(delay, std::move(work), true); }

    void enqueue(double delay, std::function<void()> fn, bool onWorker) {
        std::lock_guard lock(queue->mutex);
        // Once shutdown has begun, new work is dropped without notice, because nothing would hand
        // it over.
        if (queue->stop) return;
        // The worker is not woken here; the next Input phase does that when it moves the clock.
        // Work queued with delay 0 during a frame therefore normally waits for the next Input
        // phase, and callbacks do not run inside the call that caused them.
        queue->pending.emplace(std::make_pair(engine.time().realtime + delay, queue->nextSeq++),
                               AnswerQueue::Work{std::move(fn), onWorker});
    }

    void unsubscribe(uint64_t id) {
        auto it = handlers.find(id);
        // An unknown id is normal here: a one-time handler that was answered has already removed
        // itself.
        if (it == handlers.end()) return;
        // The handler keeps its own pointer to the channel, so this works even after the ad's
        // record has been destroyed.
        if (auto ch = it->second.channel) {
            std::lock_guard lock(ch->mutex);
            ch->fns.erase(id);
        }
        handlers.erase(it);
    }

    // A reward subscription is kept in two places under one id. The entry in handlers has an empty
    // function and makes active() and unsubscribe() work; the real callback goes into the ad's
    // channel, where the worker can reach it without touching main-thread state.
    AdSubscription subscribeReward(uint64_t adId, std::function<void(const AdReward&)> fn) {
        auto it = ads.find(adId);
        if (it == ads.end()) return {};
        AdSubscription sub = subscribe(adId, Kind::Reward, {});
        auto ch = it->second.rewards;
        handlers.at(sub.id_).channel = ch;
        std::lock_guard lock(ch->mutex);
        ch->fns.emplace(sub.id_, std::move(fn));
        return sub;
    }

    // The matching ids are gathered first because a callback may add or end subscriptions, which
    // would upset a loop running over the map itself. If handlers 4, 7 and 9 match and the
    // callback of 4 ends 7, then 7 is skipped and 9 still runs. A handler added during the
    // dispatch is not called until the next one.
    void dispatch(uint64_t target, Kind kind, const Payload& p) {
        std::vector<uint64_t> ids;
        for (auto& [id, h] : handlers)
            if (h.target == target && h.kind == kind) ids.push_back(id);
        for (uint64_t id : ids) {
            auto it = handlers.find(id);
            if (it == handlers.end()) continue;  // ended by an earlier callback
            auto fn = it->second.fn;             // a callback may end its own subscription
            if (it->second.once) handlers.erase(it);
            if (fn) fn(p);
        }
    }

    // A target of 0 makes the new id its own target, so a one-time answer such as initialize()
    // reaches this handler and no other. The returned subscription refers to the core weakly.
    AdSubscription subscribe(uint64_t target, Kind kind, std::function<void(const Payload&)> fn, bool once = false) {
        AdSubscription sub;
        uint64_t id = nextId++;
        handlers.emplace(id, Handler{target == 0 ? id : target, kind, once, std::move(fn), nullptr});
        sub.core_ = weak_from_this();
        sub.id_ = id;
        return sub;
    }

    // ---- loads ----------------------------------------------------------------------------
    // Settles the fill now, so the outcome does not depend on when the answer is posted.
    bool takeFill(const std::string& unit, AdError* err) {
        // An empty unit is refused before the failFirst count is touched, so a malformed request
        // does not use up one of the planned failures.
        if (unit.empty()) {
            *err = {AdError::kInvalidRequest, "Invalid request: empty ad unit identifier."};
            return false;
        }
        bool ok = fill == AdFill::All;
        // The count goes down whatever the fill setting is. With failFirst at 2 and fill at All,
        // the first two requests get kNoFill and the third is filled.
        if (failFirst > 0) {
            --failFirst;
            ok = false;
        }
        if (!ok) *err = {AdError::kNoFill, "No fill."};
        return ok;
    }

    // Called before the fill is settled, so failed requests are listed too. A choice made on the
    // request itself wins over the one in the request configuration.
    void record(AdFormat f, const std::string& unit, const AdRequest& req) {
        requests.push_back({f, unit, req.personalized.value_or(config.personalized)});
    }

    void loadAd(uint64_t id, const AdRequest& req) {
        auto it = ads.find(id);
        if (it == ads.end()) return;
        AdRec& ad = it->second;
        // A Loaded ad may be loaded again. The refused states return before record(), so a refused
        // call leaves no trace in the request list and sends no failure callback; it is logged
        // only.
        if (ad.status == Status::Loading || ad.status == Status::Showing || ad.status == Status::Used) {
            Log::error(std::string("ad network: ") + adFormatName(ad.format) + " ad " + ad.unit +
                       " cannot load while it is loading, showing or used");
            return;
        }
        record(ad.format, ad.unit, req);
        Payload p;
        p.ok = takeFill(ad.unit, &p.error);
        ad.status = Status::Loading;
        // The work captures the id, not the record, because the ad may be destroyed before the
        // answer arrives.
        schedule(answerDelay, [id, p](AdNetworkCore& c) { c.answerLoad(id, p); });
    }

    void answerLoad(uint64_t id, const Payload& p) {
        auto it = ads.find(id);
        if (it == ads.end() || it->second.status != Status::Loading) return;  // destroyed meanwhile
        // The status changes before the callbacks run, so an onLoaded callback already finds
        // isLoaded() true and can show the ad at once. After this line only the id is used, since
        // a callback may destroy the ad and leave the iterator dangling.
        it->second.status = p.ok ? Status::Loaded : Status::Failed;
        dispatch(id, p.ok ? Kind::Loaded : Kind::FailedToLoad, p);
        dispatch(id, Kind::LoadDone, p);
    }

    uint64_t newAd(AdFormat f, std::string unit) {
        uint64_t id = nextId++;
        ads.emplace(id, AdRec{f, std::move(unit), Status::Idle});
        return id;
    }

    FullScreenAd handle(uint64_t id) { return FullScreenAd(weak_from_this(), id); }

    // ---- showing --------------------------------------------------------------------------
    bool showAd(uint64_t id) {
        auto it = ads.find(id);
        if (it == ads.end()) return false;
        AdRec& ad = it->second;
        AdError err;
        // The checks run in order of precedence. Calling show() again on the ad that is on screen
        // reports kAnotherAdShowing, because the first test matches before the ad's own status is
        // looked at.
        if (showing != 0) err = {AdError::kAnotherAdShowing, "Another full-screen ad is showing."};
        else if (ad.status == Status::Used) err = {AdError::kAlreadyShown, "The ad has already been shown."};
        else if (ad.status != Status::Loaded) err = {AdError::kNotReady, "The ad is not ready."};
        // A default AdError stands for no refusal here. This relies on kInternal being its default
        // code and on none of the refusals above using that code.
        if (err.code != AdError::kInternal) {
            Payload p;
            p.ok = false;
            p.error = err;
            // The refusal is reported twice: at once by the false return, and later through the
            // queue to the onFailedToShow handlers.
            schedule(0, [id, p](AdNetworkCore& c) { c.deliverIfPresent(id, Kind::FailedToShow, p); });
            return false;
        }
        ad.status = Status::Showing;
        showing = id;
        buildOverlay(ad.format);
        Payload p;
        p.value = {1000, "USD"};
        // All three have the same due time, so their sequence numbers alone put Opened before
        // Impression and Impression before Paid.
        for (Kind k : {Kind::Opened, Kind::Impression, Kind::Paid})
            schedule(0, [id, k, p](AdNetworkCore& c) { c.deliverIfPresent(id, k, p); });
        if (appNotices) engine.device().post(DeviceNotice::Background);
        return true;
    }

    // Drops an event whose ad was destroyed while the event was waiting in the queue.
    void deliverIfPresent(uint64_t id, Kind k, const Payload& p) {
        if (ads.count(id)) dispatch(id, k, p);
    }

    bool endShow(bool watched, std::string* whyNot) {
        if (showing == 0) {
            if (whyNot) *whyNot = "no full-screen ad is showing";
            return false;
        }
        uint64_t id = showing;
        // The lookup cannot fail: showing is set only for an existing record, and destroyAd()
        // resets it before erasing that record.
        AdRec& ad = ads.at(id);
        if (watched && rewardedKind(ad.format)) {
            // The reward is copied now, so a setReward() made before the hand-over does not change
            // what this viewing earned. It is queued ahead of Closed with the same delay, so the
            // reward callbacks have finished before Closed is posted.
            scheduleOnWorker(0, [ch = ad.rewards, r = reward] {
                std::lock_guard lock(ch->mutex);
                for (auto& [sid, fn] : ch->fns)
                    if (fn) fn(r);
            });
        }
        ad.status = Status::Used;
        // This resets showing at once, so another loaded ad can be shown before the Closed event
        // of this one is delivered.
        takeDown();
        schedule(0, [id](AdNetworkCore& c) { c.deliverIfPresent(id, Kind::Closed, Payload{}); });
        return true;
    }

    // The overlay goes and the game comes back to the foreground.
    void takeDown() {
        showing = 0;
        if (GameObject* o = overlay.get()) engine.destroy(o);
        overlay.reset();
        if (appNotices) engine.device().post(DeviceNotice::Foreground);
    }

    void destroyAd(uint64_t id) {
        // Destroying the ad on screen also removes its overlay and frees the slot for the next
        // one. With the record gone, no Closed event follows and no reward is queued.
        if (showing == id) takeDown();
        ads.erase(id);
    }

    static RectTransform* rect(GameObject* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }

    static void label(GameObject* o, const std::string& text, float size, Color color) {
        auto* t = o->addComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->color = color;
    }

    // The anchor doubles as the pivot, so pos is the offset between the button's matching corner
    // or edge and that of its parent. The close button, with anchor {1, 1} and pos {-32, -32},
    // sits 32 units in from the top right corner. The watched flag says whether a press counts as
    // seeing the ad to the end.
    GameObject* button(GameObject* parent, const char* name, const std::string& caption, Vec2 anchor, Vec2 pos,
                       Vec2 size, bool watched) {
        GameObject* b = engine.createObject(name, parent);
        rect(b, anchor, anchor, anchor, pos, size);
        b->addComponent<Image>()->color = Color{0.9f, 0.9f, 0.9f, 1};
        // A weak pointer, so that a button in the scene neither keeps the core alive nor acts on
        // one that has shut down.
        std::weak_ptr<AdNetworkCore> weak = weak_from_this();
        b->addComponent<Button>()->onClick.push_back([weak, watched] {
            if (auto c = weak.lock(); c && c->alive) c->endShow(watched, nullptr);
        });
        GameObject* cap = engine.createObject("label", b);
        label(cap, caption, 36, Color{0.1f, 0.1f, 0.1f, 1});
        return b;
    }

    void buildOverlay(AdFormat f) {
        GameObject* root = engine.createObject("ad_overlay");
        // The overlay must survive a scene change. If it went with the scene, showing would stay
        // set with no button left to end it, and later ads would be refused.
        engine.dontDestroyOnLoad(root);
        root->addComponent<Canvas>()->sortOrder = AdNetwork::kOverlaySortOrder;
        GameObject* img = engine.createObject("ad_image", root);
        rect(img, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        img->addComponent<Image>()->color = Color{0.12f, 0.14f, 0.2f, 1};
        GameObject* title = engine.createObject("ad_label", root);
        rect(title, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {1200, 120});
        label(title, formatTitle(f), 72, Color{1, 1, 1, 1});
        button(root, "ad_close", "X", {1, 1}, {-32, -32}, {110, 110}, false);
        button(root, "ad_finish", "Watch to the end", {0.5f, 0}, {0, 80}, {520, 110}, true);
        overlay = Ref<GameObject>(root);
    }

    // ---- banners --------------------------------------------------------------------------
    void loadBanner(uint64_t id, const AdRequest& req) {
        auto it = banners.find(id);
        if (it == banners.end()) return;
        BannerRec& b = it->second;
        // Only a second request during a pending one is refused. A banner that already has an ad
        // may be loaded again as a refresh.
        if (b.loading) {
            Log::error("ad network: banner " + b.unit + " is already loading");
            return;
        }
        record(AdFormat::Banner, b.unit, req);
        Payload p;
        p.ok = takeFill(b.unit, &p.error);
        b.loading = true;
        schedule(answerDelay, [id, p](AdNetworkCore& c) { c.answerBanner(id, p); });
    }

    void answerBanner(uint64_t id, const Payload& p) {
        auto it = banners.find(id);
        if (it == banners.end() || !it->second.loading) return;
        it->second.loading = false;
        // A failed refresh keeps the ad the banner already shows.
        if (p.ok) it->second.hasAd = true;
        // The view is updated before the callbacks run, so they see the banner as the player does.
        // The record is not touched after the dispatch, because a callback may destroy the banner.
        placeBanner(it->second);
        dispatch(id, p.ok ? Kind::Loaded : Kind::FailedToLoad, p);
    }

    void placeBanner(BannerRec& b) {
        // Brings the view in line with the flags: builds it when wanted and absent, destroys it
        // when present and unwanted, and otherwise does nothing. Repeated calls are therefore
        // harmless, and a refresh keeps the existing view.
        bool want = b.hasAd && !b.hidden;
        GameObject* view = b.view.get();
        if (want && !view) {
            GameObject* root = engine.createObject("ad_banner");
            engine.dontDestroyOnLoad(root);
            root->addComponent<Canvas>()->sortOrder = AdNetwork::kBannerSortOrder;
            // The same point serves as anchor and pivot below, which keeps the banner inside the
            // screen at its edge or corner. The smart banner uses only the vertical part for its
            // anchors, so TopLeft and TopRight both give it the full width at the top.
            Vec2 anchor{0.5f, 0.5f};
            switch (b.position) {
            case BannerPosition::Top: anchor = {0.5f, 1}; break;
            case BannerPosition::Bottom: anchor = {0.5f, 0}; break;
            case BannerPosition::TopLeft: anchor = {0, 1}; break;
            case BannerPosition::TopRight: anchor = {1, 1}; break;
            case BannerPosition::BottomLeft: anchor = {0, 0}; break;
            case BannerPosition::BottomRight: anchor = {1, 0}; break;
            case BannerPosition::Center: anchor = {0.5f, 0.5f}; break;
            }
            GameObject* img = engine.createObject("ad_banner_image", root);
            // The smart banner spans the screen's width; the rectangle keeps its own size.
            if (b.size == BannerSize::Smart)
                rect(img, {0, anchor.y}, {1, anchor.y}, anchor, {0, 0}, {0, AdNetwork::kSmartBannerHeight});
            else rect(img, anchor, anchor, anchor, {0, 0}, {450, 375});
            auto* image = img->addComponent<Image>();
            image->color = Color{0.95f, 0.85f, 0.3f, 1};
            // A stand-in banner never takes the presses meant for the game under it.
            image->raycastTarget = false;
            label(engine.createObject("label", img), formatTitle(AdFormat::Banner), 32, Color{0.1f, 0.1f, 0.1f, 1});
            b.view = Ref<GameObject>(root);
        } else if (!want && view) {
            engine.destroy(view);
            b.view.reset();
        }
    }

    void destroyBanner(uint64_t id) {
        auto it = banners.find(id);
        if (it == banners.end()) return;
        if (GameObject* v = it->second.view.get()) engine.destroy(v);
        // An answer still on its way finds no record and is dropped by answerBanner().
        banners.erase(it);
    }

    // ---- state ----------------------------------------------------------------------------
    Engine& engine;
    std::shared_ptr<AnswerQueue> queue;
    std::thread worker;
    bool alive = true;

    RequestConfiguration config;
    bool mediationConsent = false;
    bool initialized = false;
    AdFill fill = AdFill::All;
    int failFirst = 0;
    double answerDelay = AdNetwork::kDefaultAnswerDelay;
    std::vector<AdapterStatus> adapters;
    AdReward reward{"Reward", 1};
    bool appNotices = true;

    uint64_t nextId = 1;  // ads, banners and subscriptions share it, so a target is never 0
    std::map<uint64_t, AdRec> ads;
    std::map<uint64_t, BannerRec> banners;
    std::map<uint64_t, Handler> handlers;  // in subscription order
    std::vector<AdRequestRecord> requests;
    uint64_t showing = 0;
    Ref<GameObject> overlay;

    friend class AdSubscription;
};

// ---- subscription ---------------------------------------------------------------------------
AdSubscription::AdSubscription(AdSubscription&& o) noexcept : core_(std::move(o.core_)), id_(o.id_) { o.id_ = 0; }

// Whatever this object was subscribed to is ended before it takes over the other one. The source
// is left with id 0, which matches no handler because ids start at 1.
AdSubscription& AdSubscription::operator=(AdSubscription&& o) noexcept {
    if (this != &o) {
        reset();
        core_ = std::move(o.core_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

// Can be called again without effect, since the first call lets go of the core.
void AdSubscription::reset() {
    if (auto c = core_.lock()) c->unsubscribe(id_);
    core_.reset();
    id_ = 0;
}

// Turns false for a one-time answer as soon as it is delivered, as well as after reset() or once
// the network is gone.
bool AdSubscription::active() const {
    auto c = core_.lock();
    return c && c->handlers.count(id_) != 0;
}

// ---- full-screen ad handle ------------------------------------------------------------------
namespace {
// Adapts a callback without arguments to the Payload form that handlers store, and tolerates an
// empty function.
template <class F>
std::function<void(const Payload&)> plain(F fn) {
    return [fn = std::move(fn)](const Payload&) {
        if (fn) fn();
    };
}
}  // namespace

bool FullScreenAd::valid() const {
    auto c = core_.lock();
    return c && c->alive && c->ads.count(id_);
}

// A handle whose ad or network is gone still answers, with Interstitial, so check valid() first
// when the difference matters.
AdFormat FullScreenAd::format() const {
    auto c = core_.lock();
    if (!c) return AdFormat::Interstitial;
    auto it = c->ads.find(id_);
    return it == c->ads.end() ? AdFormat::Interstitial : it->second.format;
}

std::string FullScreenAd::adUnitId() const {
    auto c = core_.lock();
    if (!c) return {};
    auto it = c->ads.find(id_);
    return it == c->ads.end() ? std::string() : it->second.unit;
}

// On a destroyed ad or a network that has shut down this does nothing, and no failure callback
// follows.
void FullScreenAd::load(const AdRequest& request) {
    if (auto c = core_.lock(); c && c->alive) c->loadAd(id_, request);
}

bool FullScreenAd::isLoaded() const {
    auto c = core_.lock();
    if (!c) return false;
    auto it = c->ads.find(id_);
    return it != c->ads.end() && it->second.status == AdNetworkCore::Status::Loaded;
}

bool FullScreenAd::show() {
    auto c = core_.lock();
    return c && c->alive && c->showAd(id_);
}

void FullScreenAd::destroy() {
    if (auto c = core_.lock(); c && c->alive) c->destroyAd(id_);
}

// Expands to a whole function body, return included, so it must be the last thing in a member that
// has core_ and id_. Subscribing on a destroyed ad yields an inactive subscription.
#define SW_AD_SUBSCRIBE(KIND, WRAP)                                     \
    auto c = core_.lock();                                              \
    if (!c || !c->alive || !c->ads.count(id_)) return AdSubscription(); \
    return c->subscribe(id_, KIND, WRAP);

AdSubscription FullScreenAd::onLoaded(std::function<void()> fn){
    SW_AD_SUBSCRIBE(Kind::Loaded,
                    plain(std::move(fn)))} AdSubscription FullScreenAd::onOpened(std::function<void()> fn){
    SW_AD_SUBSCRIBE(Kind::Opened,
                    plain(std::move(fn)))} AdSubscription FullScreenAd::onClosed(std::function<void()> fn){
    SW_AD_SUBSCRIBE(Kind::Closed,
                    plain(std::move(fn)))} AdSubscription FullScreenAd::onImpression(std::function<void()> fn){
    SW_AD_SUBSCRIBE(Kind::Impression, plain(std::move(fn)))} AdSubscription
    FullScreenAd::onFailedToLoad(std::function<void(const AdError&)> fn){
        SW_AD_SUBSCRIBE(Kind::FailedToLoad,
                        [fn = std::move(fn)](const Payload& p) {
                            if (fn) fn(p.error);
                        })} AdSubscription FullScreenAd::onFailedToShow(std::function<void(const AdError&)> fn){
        SW_AD_SUBSCRIBE(Kind::FailedToShow,
                        [fn = std::move(fn)](const Payload& p) {
                            if (fn) fn(p.error);
                        })} AdSubscription FullScreenAd::onPaid(std::function<void(const AdValue&)> fn){
        SW_AD_SUBSCRIBE(Kind::Paid, [fn = std::move(fn)](const Payload& p) {
            if (fn) fn(p.value);
        })} AdSubscription FullScreenAd::onEarnedReward(std::function<void(const AdReward&)> fn) {
    // Unlike the other events, this callback runs on the worker thread when threads are available,
    // so fn must not touch main-thread state directly. Without threads it runs on the main thread
    // inside run().
    auto c = core_.lock();
    if (!c || !c->alive) return AdSubscription();
    return c->subscribeReward(id_, std::move(fn));
}
#undef SW_AD_SUBSCRIBE

// ---- banner handle --------------------------------------------------------------------------
bool BannerView::valid() const {
    auto c = core_.lock();
    return c && c->alive && c->banners.count(id_);
}

std::string BannerView::adUnitId() const {
    auto c = core_.lock();
    if (!c) return {};
    auto it = c->banners.find(id_);
    return it == c->banners.end() ? std::string() : it->second.unit;
}

BannerSize BannerView::size() const {
    auto c = core_.lock();
    if (!c) return BannerSize::Smart;
    auto it = c->banners.find(id_);
    return it == c->banners.end() ? BannerSize::Smart : it->second.size;
}

BannerPosition BannerView::position() const {
    auto c = core_.lock();
    if (!c) return BannerPosition::Top;
    auto it = c->banners.find(id_);
    return it == c->banners.end() ? BannerPosition::Top : it->second.position;
}

void BannerView::load(const AdRequest& request) {
    if (auto c = core_.lock(); c && c->alive) c->loadBanner(id_, request);
}

// Stays true while the banner is hidden and after a failed refresh, since both leave hasAd set;
// onScreen() also takes hiding into account.
bool BannerView::isLoaded() const {
    auto c = core_.lock();
    if (!c) return false;
    auto it = c->banners.find(id_);
    return it != c->banners.end() && it->second.hasAd;
}

bool BannerView::onScreen() const {
    auto c = core_.lock();
    if (!c) return false;
    auto it = c->banners.find(id_);
    return it != c->banners.end() && it->second.hasAd && !it->second.hidden;
}

void BannerView::show() {
    auto c = core_.lock();
    if (!c || !c->alive) return;
    if (auto it = c->banners.find(id_); it != c->banners.end()) {
        // Before an ad has arrived this only clears the flag, and answerBanner() builds the view
        // later.
        it->second.hidden = false;
        c->placeBanner(it->second);
    }
}

void BannerView::hide() {
    auto c = core_.lock();
    if (!c || !c->alive) return;
    if (auto it = c->banners.find(id_); it != c->banners.end()) {
        // Hiding destroys the view but keeps hasAd, so show() can rebuild it without a new
        // request.
        it->second.hidden = true;
        c->placeBanner(it->second);
    }
}

void BannerView::destroy() {
    if (auto c = core_.lock(); c && c->alive) c->destroyBanner(id_);
}

AdSubscription BannerView::onLoaded(std::function<void()> fn) {
    auto c = core_.lock();
    if (!c || !c->alive || !c->banners.count(id_)) return AdSubscription();
    return c->subscribe(id_, Kind::Loaded, plain(std::move(fn)));
}

AdSubscription BannerView::onFailedToLoad(std::function<void(const AdError&)> fn) {
    auto c = core_.lock();
    if (!c || !c->alive || !c->banners.count(id_)) return AdSubscription();
    return c->subscribe(id_, Kind::FailedToLoad, [fn = std::move(fn)](const Payload& p) {
        if (fn) fn(p.error);
    });
}

// ---- the module -----------------------------------------------------------------------------
AdNetwork::AdNetwork(Engine& engine) : core_(std::make_shared<AdNetworkCore>(engine)) {}

// The worker has to be joined before the core is freed, because destroying a std::thread that is
// still joinable ends the program.
AdNetwork::~AdNetwork() { core_->shutdown(); }

AdSubscription AdNetwork::initialize(InitCallback done) {
    AdSubscription sub = core_->subscribe(
        0, Kind::Init,
        [done = std::move(done)](const Payload& p) {
            if (done) done(p.init);
        },
        true);
    // Each call gets its own answer, addressed to this id, so calling initialize() twice answers
    // both callers.
    uint64_t id = sub.id_;
    core_->schedule(core_->answerDelay, [id](AdNetworkCore& c) {
        c.initialized = true;
        Payload p;
        // The adapter list is read when the answer is delivered, so a setAdapters() made while it
        // is pending still shows up in it.
        p.init.adapters = c.adapters;
        c.dispatch(id, Kind::Init, p);
    });
    return sub;
}

bool AdNetwork::initialized() const { return core_->initialized; }
void AdNetwork::setRequestConfiguration(RequestConfiguration config) { core_->config = std::move(config); }
RequestConfiguration AdNetwork::requestConfiguration() const { return core_->config; }
void AdNetwork::setMediationConsent(bool granted) { core_->mediationConsent = granted; }
bool AdNetwork::mediationConsent() const { return core_->mediationConsent; }

FullScreenAd AdNetwork::createAd(AdFormat format, std::string adUnitId) {
    if (format == AdFormat::Banner) {
        Log::error("ad network: a banner is made with createBanner, not as a full-screen ad");
        return {};
    }
    return core_->handle(core_->newAd(format, std::move(adUnitId)));
}

AdSubscription AdNetwork::load(AdFormat format, std::string adUnitId, const AdRequest& request, LoadCallback done) {
    FullScreenAd ad = createAd(format, std::move(adUnitId));
    // For the Banner format createAd() returns an empty handle, so the caller gets an inactive
    // subscription and done is not called.
    if (!ad.valid()) return {};
    uint64_t id = ad.id_;
    // The callback is stored inside the core, so a strong pointer here would make the core own
    // itself and keep it from being freed.
    std::weak_ptr<AdNetworkCore> weak = core_;
    AdSubscription sub = core_->subscribe(
        id, Kind::LoadDone,
        [weak, id, done = std::move(done)](const Payload& p) {
            auto c = weak.lock();
            if (!c || !done) return;
            // Success passes a working handle and no error; failure passes an empty handle and the
            // reason.
            if (p.ok) done(c->handle(id), std::nullopt);
            else done(FullScreenAd(), p.error);
        },
        true);
    ad.load(request);
    return sub;
}

// Only creates the record. Nothing is requested or put on screen until load() is called and
// answered with an ad.
BannerView AdNetwork::createBanner(std::string adUnitId, BannerSize size, BannerPosition position) {
    uint64_t id = core_->nextId++;
    AdNetworkCore::BannerRec b;
    b.unit = std::move(adUnitId);
    b.size = size;
    b.position = position;
    core_->banners.emplace(id, std::move(b));
    return BannerView(core_, id);
}

void AdNetwork::setFill(AdFill fill) { core_->fill = fill; }
AdFill AdNetwork::fill() const { return core_->fill; }
void AdNetwork::failFirst(int count) { core_->failFirst = count < 0 ? 0 : count; }
int AdNetwork::failFirstRemaining() const { return core_->failFirst; }
// Negative delays become 0. The value is read when a request is made, so answers already on their
// way keep their old due time.
void AdNetwork::setAnswerDelay(double seconds) { core_->answerDelay = seconds < 0 ? 0 : seconds; }
double AdNetwork::answerDelay() const { return core_->answerDelay; }
void AdNetwork::setAdapters(std::vector<AdapterStatus> adapters) { core_->adapters = std::move(adapters); }
void AdNetwork::setReward(AdReward reward) { core_->reward = std::move(reward); }
void AdNetwork::setAppNotices(bool on) { core_->appNotices = on; }
// finish() and close() take the same path as the two overlay buttons, so code can end an ad just
// as a player would; finish() is the one that can earn a reward.
bool AdNetwork::finish(std::string* whyNot) { return core_->endShow(true, whyNot); }
bool AdNetwork::close(std::string* whyNot) { return core_->endShow(false, whyNot); }

AdNetworkState AdNetwork::state() const {
    AdNetworkState s;
    // As in endShow(), a nonzero showing always has a record behind it, so at() does not throw.
    if (core_->showing != 0) s.showing = core_->ads.at(core_->showing).format;
    for (auto& [id, b] : core_->banners)
        if (b.hasAd && !b.hidden) s.banners.push_back({b.position, b.size, b.unit});
    s.requests = core_->requests;
    return s;
}

Json AdNetwork::stateJson() const {
    AdNetworkState s = state();
    Json out = Json::object();
    // Null when no full-screen ad is showing, so the key is present either way.
    out["showing"] = s.showing ? Json(adFormatName(*s.showing)) : Json();
    Json banners = Json::array();
    for (auto& b : s.banners) {
        Json j = Json::object();
        j["position"] = static_cast<int>(b.position);
        j["size"] = bannerSizeName(b.size);
        banners.push_back(std::move(j));
    }
    out["banners"] = std::move(banners);
    Json requests = Json::array();
    for (auto& r : s.requests) {
        Json j = Json::object();
        j["format"] = adFormatName(r.format);
        j["id"] = r.adUnitId;
        j["personalized"] = r.personalized;
        requests.push_back(std::move(j));
    }
    out["requests"] = std::move(requests);
    return out;
}

int AdNetwork::pendingAnswers() const {
    // The worker removes entries on its own thread, so even reading the size needs the lock. Work
    // already taken out and running is not counted.
    std::lock_guard lock(core_->queue->mutex);
    return static_cast<int>(core_->queue->pending.size());
}

void AdNetwork::run(Phase phase, const Time& time) {
    // Answers are handed over once a frame, in the Input phase; the clock that decides what is due
    // moves only here.
    if (phase != Phase::Input) return;
    AnswerQueue& q = *core_->queue;
    std::unique_lock lock(q.mutex);
    q.now = time.realtime;
    if (!q.frontDue()) return;
    // With no worker thread the main thread does its job here, earned rewards included.
    if (!core_->worker.joinable()) {
        handDue(q, lock, core_->engine);
        return;
    }
    // Wait for the worker to post what is due, so the answers are drained in this very frame.
    q.wake.notify_all();
    // Waiting releases the lock, which the worker needs to do its part. The stop test keeps the
    // main thread from waiting on a worker that has been told to end.
    q.handed.wait(lock, [&] { return q.stop || !q.frontDue(); });
}

}  // namespace sw
