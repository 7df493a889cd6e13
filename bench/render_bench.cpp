// Frame rate of the windowed game as a player sees it, drawn offscreen (Mesa's software renderer
// stands in for the weakest phones we serve: run it with LP_NUM_THREADS=2 pinned to two cores).
// For each window size and quality level it measures the main menu (its main page, and each page
// or panel of kMenuPages open: the daily bonus due on a first day, the mode and level pages, the
// garage, the profile and the avatar chooser) and every level the
// "Game_Play" scene holds, in play: objective confirmed, the gas held with the wheel turned, so the
// machine drives circles on the site instead of off its edge (a case whose machine falls below the
// ground anyway fails the run). Each case runs warm-up frames, then
// times every frame (game code, physics, drawing, finished on the GPU) and prints fps and the 99th
// percentile frame time, and the CPU time all its threads spent per frame (the rasteriser's
// threads included) and of the main thread alone: on a shared machine those columns move less
// than the frame rate does.
//
//   sw_render_bench [--window WxH]... [--quality Q]... [--frames N] [--warmup N]
//                   [--only menu|menu:PAGE|MODE:LEVEL]... [--csv] [--shots DIR] [--frame-log FILE]
//                   [--we-scale] [--as-window] [--gl-scale]
//
// --shots saves the last frame of each case as DIR/WxH_qQ_CASE.png, to look at what was measured;
// keeping frames readable costs a copy per frame, so figures taken with it run a little slower.
// Frames are drawn at the render size and the scaling up to the window is left to the display, as
// on a phone (DesktopOptions::displayScales); --we-scale copies and scales them into the window
// ourselves, as a desktop window needs. --as-window draws exactly as the desktop game's own window
// does: the game scales (on the CPU, or with --gl-scale by a GL blit), and the rasteriser's
// threads are left to the scheduler as the game leaves them (run it under taskset on two cores).
// --frame-log appends every timed frame (window, quality, case, frame number, ms, main-thread CPU
// ms) to FILE, to see
// which frames make the 99th percentile.
// Defaults: 1280x720 and 1920x1080, qualities 0, 1 and 2, 300 timed frames after 60 warm-up ones.
// The device's memory is set to a phone that gets the quality level (1.5, 3 and 4 GB), so the
// scenes set themselves up as they would there; the level used is the one the menu's own rule
// gives that memory (a case stops the run if the two ever disagree).
#ifdef SW_HAVE_DESKTOP
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/core/game_constants.h"
#include "game/menu/main_menu_handler.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/scenes.h"
#include "platform/desktop/desktop.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"
#include "platform/engine/ui.h"

namespace {

using sw::game::GameConstants;

struct Size {
    int w, h;
};
struct Case {
    bool menu = false;
    std::string page;  // of the menu: "" its main page, else one of kMenuPages
    int mode = 0, level = 0;
    std::string label() const {
        if (menu) return page.empty() ? std::string("menu") : "menu " + page;
        return "mode " + std::to_string(mode) + " level " + std::to_string(level);
    }
    std::string key() const {
        if (menu) return page.empty() ? std::string("menu") : "menu:" + page;
        return std::to_string(mode) + ":" + std::to_string(level);
    }
};
// The menu's other pages and panels, each measured open over the main page.
const char* const kMenuPages[] = {"bonus", "modes", "levels", "garage", "profile", "avatar"};
struct Result {
    double fps = 0, meanMs = 0, p99Ms = 0, worstMs = 0;
    double cpuMs = 0;                 // CPU time of every thread of the process per frame, rasteriser included
    double mainMs = 0;                // of that, the main thread's: game code, physics and handing the GL its work
    float lowest = 0;                 // the machine's lowest height while measured (a level's ground is at 0)
    std::vector<double> frameMs;      // in the order drawn
    std::vector<double> frameMainMs;  // the main thread's CPU time in each
};

double mainThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

constexpr int kMemoryForQuality[3] = {1536, 3072, 4096};

struct Options {
    std::vector<Size> sizes;
    std::vector<int> qualities;
    std::vector<std::string> only;
    std::string shots, frameLog;
    int frames = 300, warmup = 60;
    bool csv = false, weScale = false, asWindow = false, glScale = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--window") {
            Size s{};
            if (!sw::parseWindowSize(value(), s.w, s.h)) return false;
            o.sizes.push_back(s);
        } else if (a == "--quality") {
            std::string v = value();
            if (v != "0" && v != "1" && v != "2") return false;
            o.qualities.push_back(v[0] - '0');
        } else if (a == "--frames") {
            o.frames = std::atoi(value().c_str());
            if (o.frames < 10) return false;
        } else if (a == "--warmup") {
            o.warmup = std::atoi(value().c_str());
            if (o.warmup < 0) return false;
        } else if (a == "--only") {
            o.only.push_back(value());
        } else if (a == "--shots") {
            o.shots = value();
            if (o.shots.empty()) return false;
        } else if (a == "--frame-log") {
            o.frameLog = value();
            if (o.frameLog.empty()) return false;
        } else if (a == "--we-scale") {
            o.weScale = true;
        } else if (a == "--as-window") {
            o.asWindow = true;
        } else if (a == "--gl-scale") {
            o.glScale = true;
        } else if (a == "--csv") {
            o.csv = true;
        } else {
            return false;
        }
    }
    if (o.sizes.empty()) o.sizes = {{1280, 720}, {1920, 1080}};
    if (o.qualities.empty()) o.qualities = {0, 1, 2};
    return true;
}

bool wanted(const Options& o, const Case& c) {
    if (o.only.empty()) return true;
    return std::find(o.only.begin(), o.only.end(), c.key()) != o.only.end();
}

struct Bench {
    sw::Engine engine{sw::EngineConfig{"", 1, false}};
    std::unique_ptr<sw::DesktopSession> session;

    void frame(double dt = 1.0 / 60.0) {
        session->pumpEvents();
        engine.frame(dt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Long frames (the engine runs up to three physics steps in each) so the opening cutscene
    // and the typing pass quickly before the measurement.
    sw::GameObject* waitActive(const char* name, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (sw::GameObject* g = engine.find(name); g && g->activeInHierarchy()) return g;
            frame(0.1);
        }
        return nullptr;
    }
    void click(sw::GameObject* g) {
        auto& ui = engine.module<sw::Ui>();
        if (!g || !ui.click(g)) return;
        for (int i = 0; i < 10 && ui.busy(); ++i) frame();
    }
    void hold(const char* path) {
        int finger = 0;
        if (sw::GameObject* g = engine.resolvePath(path)) engine.module<sw::Ui>().press(g, &finger);
        frame();
    }

    // The scene as a player reaches it: false when it never got there.
    bool enter(const Case& c) {
        sw::Store& s = engine.store();
        if (c.menu) {
            s.setInt("ConsentAccepted", 1);
            s.setInt("Avatar", 1);
            s.setString("name", "Dana");
            engine.loadScene("Main_Menu");
            frames(120);
            sw::GameObject* bonus = engine.find("dailyBonusUIObject");
            if (c.page == "bonus") return bonus && bonus->activeInHierarchy();  // a first day's bonus is due
            if (bonus && bonus->activeInHierarchy()) click(engine.find("CloseBonus"));
            frames(30);
            auto* menu = sw::game::MainMenuHandler::instance.get();
            if (!menu) return false;
            if (c.page == "modes" || c.page == "levels" || c.page == "garage") menu->PlayButton();
            if (c.page == "levels" || c.page == "garage") menu->ModeSelection(0);
            if (c.page == "garage") menu->LevelSelected(0);
            if (c.page == "profile") menu->UserProfile();
            if (c.page == "avatar") {
                sw::GameObject* avatars = menu->avatarPanel.get();
                if (!avatars) return false;
                avatars->setActive(true);
            }
            frames(30);
            return true;
        }
        s.setInt(GameConstants::modeId, c.mode);
        s.setInt(GameConstants::levelNoKey(c.mode), c.level);
        engine.loadScene("Game_Play");
        frame();
        sw::GameObject* ok = waitActive("ok_dialogue_btn", 600);
        if (!ok) return false;
        click(ok);
        hold("driving_controls/gas");
        hold("driving_controls/left");
        return true;
    }

    Result measure(int warmup, int n) {
        frames(warmup);
        session->finish();
        std::vector<double> ms;
        ms.reserve(static_cast<size_t>(n));
        double cpu0 = cpuSeconds(), main0 = mainThreadSeconds();
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        float lowest = 1e9f;
        std::vector<double> mainMs;
        mainMs.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            double m0 = mainThreadSeconds();
            frame();
            session->finish();
            if (auto gpc = sw::game::GamePlayController::instance.get())
                if (sw::GameObject* v = gpc->current_vehicle.get()) lowest = std::min(lowest, v->position().y);
            auto now = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            mainMs.push_back((mainThreadSeconds() - m0) * 1000.0);
            last = now;
        }
        double total = std::chrono::duration<double>(last - start).count();
        Result r;
        r.frameMs = ms;
        r.frameMainMs = mainMs;
        r.lowest = lowest;
        r.cpuMs = (cpuSeconds() - cpu0) * 1000.0 / static_cast<double>(n);
        r.mainMs = (mainThreadSeconds() - main0) * 1000.0 / static_cast<double>(n);
        r.fps = static_cast<double>(n) / total;
        r.meanMs = total * 1000.0 / static_cast<double>(n);
        std::sort(ms.begin(), ms.end());
        r.p99Ms = ms[std::min(ms.size() - 1, static_cast<size_t>(static_cast<double>(ms.size()) * 0.99))];
        r.worstMs = ms.back();
        return r;
    }
};

// Every level child of the scene's mode containers, as the controller addresses them.
std::vector<Case> levelsOf(Bench& b) {
    b.engine.loadScene("Game_Play");
    b.frame();
    std::vector<Case> out;
    if (auto gpc = sw::game::GamePlayController::instance.get()) {
        for (size_t m = 0; m < gpc->Modes.size(); ++m)
            if (sw::GameObject* box = gpc->Modes[m].get())
                for (int l = 0; l < box->childCount(); ++l) out.push_back({false, "", static_cast<int>(m), l});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(
            stderr,
            "usage: sw_render_bench [--window WxH]... [--quality 0|1|2]... [--frames N] [--warmup N] "
            "[--only menu|menu:PAGE|MODE:LEVEL]... [--csv] [--shots DIR] [--frame-log FILE] [--we-scale] [--as-window] "
            "[--gl-scale]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    sw::Log::setEcho(false);
    if (o.csv) std::printf("width,height,quality,case,fps,mean_ms,p99_ms,worst_ms,cpu_ms,main_ms\n");
    else
        std::printf("%-11s %-3s %-18s %8s %8s %8s %8s %8s %8s\n", "window", "q", "case", "fps", "mean ms", "p99 ms",
                    "worst ms", "cpu ms", "main ms");
    int failed = 0;
    for (const Size& size : o.sizes) {
        for (int q : o.qualities) {
            // A fresh game per size and quality: the menu sets the quality from the memory at its
            // start, and the level sets itself up for the memory when it opens.
            Bench b;
            b.engine.device().setSystemMemoryMB(kMemoryForQuality[q]);
            if (sw::game::MainMenuHandler::qualityForMemory(kMemoryForQuality[q]) != q) {
                std::fprintf(stderr, "sw_render_bench: a %d MB phone no longer gets quality %d\n", kMemoryForQuality[q],
                             q);
                return 1;
            }
            sw::DesktopOptions d;
            d.width = size.w;
            d.height = size.h;
            d.rememberGeometry = false;
            d.audio = false;
            d.pace = false;
            d.readBack = !o.shots.empty();  // as a player's game runs, unless frames are to be saved
            // As a phone: its display scales the game's surface, and the benchmark owns its cores.
            // As the desktop game's own window: the game scales, its threads left to the scheduler.
            d.displayScales = !o.weScale && !o.asWindow;
            d.spreadRasteriser = !o.asWindow;
            d.scaleOnCpu = !o.glScale;
            std::string why;
            b.session = sw::DesktopSession::open(b.engine, d, &why);
            if (!b.session) {
                std::fprintf(stderr, "sw_render_bench: no GL window: %s\n", why.c_str());
                return 1;
            }
            b.engine.device().setQualityLevel(q);
            sw::registerGameScenes(b.engine);
            std::vector<Case> cases{Case{true, ""}};
            for (const char* page : kMenuPages) cases.push_back(Case{true, page});
            for (const Case& c : levelsOf(b)) cases.push_back(c);
            for (const Case& c : cases) {
                if (!wanted(o, c)) continue;
                if (!b.enter(c)) {
                    std::fprintf(stderr, "sw_render_bench: %s never reached play\n", c.label().c_str());
                    ++failed;
                    continue;
                }
                b.engine.device().setQualityLevel(q);
                Result r = b.measure(o.warmup, o.frames);
                std::string win = std::to_string(size.w) + "x" + std::to_string(size.h);
                if (o.csv)
                    std::printf("%d,%d,%d,%s,%.1f,%.2f,%.2f,%.2f,%.2f,%.2f\n", size.w, size.h, q, c.label().c_str(),
                                r.fps, r.meanMs, r.p99Ms, r.worstMs, r.cpuMs, r.mainMs);
                else
                    std::printf("%-11s %-3d %-18s %8.1f %8.2f %8.2f %8.2f %8.2f %8.2f\n", win.c_str(), q,
                                c.label().c_str(), r.fps, r.meanMs, r.p99Ms, r.worstMs, r.cpuMs, r.mainMs);
                std::fflush(stdout);
                if (!o.frameLog.empty()) {
                    if (FILE* f = std::fopen(o.frameLog.c_str(), "a")) {
                        for (size_t i = 0; i < r.frameMs.size(); ++i)
                            std::fprintf(f, "%s,%d,%s,%zu,%.3f,%.3f\n", win.c_str(), q, c.label().c_str(), i,
                                         r.frameMs[i], r.frameMainMs[i]);
                        std::fclose(f);
                    }
                }
                // A machine that drove off its site measured an empty view, not the level.
                if (!c.menu && r.lowest < -1.0f) {
                    std::fprintf(stderr, "sw_render_bench: %s: the machine left the ground (down to y %.1f)\n",
                                 c.label().c_str(), r.lowest);
                    ++failed;
                }
                if (!o.shots.empty()) {
                    std::string key = c.key();
                    std::replace(key.begin(), key.end(), ':', '-');
                    std::string file = o.shots + "/" + win + "_q" + std::to_string(q) + "_" + key + ".png";
                    if (!sw::desktopScreenshot(b.engine, file, &why))
                        std::fprintf(stderr, "sw_render_bench: %s\n", why.c_str());
                }
            }
            b.session.reset();
        }
    }
    return failed ? 1 : 0;
}
#else
#include <cstdio>
int main() {
    std::fprintf(stderr, "sw_render_bench: built without the desktop backend\n");
    return 1;
}
#endif
