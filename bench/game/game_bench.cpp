// The game measured frame by frame, for scripts/bench's table.
//
//   sw_game_bench levels     plays every level with the autoplay player, as --autoplay does, and
//                            times each frame's logic and physics in main-thread CPU time
//   sw_game_bench traffic N  N traffic cars driving their lanes on an otherwise empty site
//
// Output is one "key=value ..." line per figure:
//   level mode=M level=L frames=N mean_ms=… median_ms=… p99_ms=… worst_ms=… worst_at=I
//                                   (frames in the level's scene, its completion included; I is the
//                                   worst frame's index among them, 0 the first after the load)
//   kind mode=M frames=N mean_ms=… median_ms=… p99_ms=… worst_ms=…   (every level of the mode)
//   load scene=NAME count=N median_ms=… worst_ms=…                   (request to landing, summed)
//   autoplay game_s=… wall_s=… speed=…                               (game seconds per wall second,
//                                                                    of a second run left untimed)
//   traffic cars=N frames=F us_per_frame=… us_per_car=…
// Frames that load a scene are counted as loads only. A frame is 1/60 s of game time.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/autoplay/autoplay_run.h"
#include "game/core/game_constants.h"
#include "game/play/game_play_controller.h"
#include "game/scenes/scenes.h"
#include "game/worksite/traffic.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/physics.h"
#include "platform/engine/store.h"
#include "platform/paths/path_follower.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Summary {
    double mean = 0, median = 0, p99 = 0, worst = 0;
    size_t worstAt = 0;  // the worst frame's index, in the order the frames came
};

Summary summarise(std::vector<double> v) {
    Summary s;
    if (v.empty()) return s;
    s.worstAt = static_cast<size_t>(std::max_element(v.begin(), v.end()) - v.begin());
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / static_cast<double>(v.size());
    auto at = [&](double q) {
        size_t i = static_cast<size_t>(q * static_cast<double>(v.size()));
        return v[std::min(i, v.size() - 1)];
    };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.worst = v.back();
    return s;
}

// A data dir of its own, removed afterwards: the run starts as a fresh install.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "sw-game-bench-XXXXXX").string();
        if (!mkdtemp(t.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = t;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

int levels() {
    TempDir dir;
    sw::Engine e(sw::EngineConfig{dir.path.string(), 1, false});
    sw::registerGameScenes(e);
    std::map<std::pair<int, int>, std::vector<double>> perLevel;
    std::map<std::string, std::vector<double>> loads;
    int mode = -1, level = -1;
    double loading = 0;  // CPU time of the load in progress, over its frames
    auto runFrame = [&] {
        const bool pendingBefore = e.sceneLoadPending();
        const int loadsBefore = e.sceneLoadCount();
        const double t0 = cpuMs();
        e.frame(kFrame);
        const double ms = cpuMs() - t0;
        const bool landed = e.sceneLoadCount() != loadsBefore;
        if (pendingBefore || landed || e.sceneLoadPending()) {
            loading += ms;
            if (landed && !e.sceneLoadPending()) {
                loads[e.currentScene()].push_back(loading);
                loading = 0;
                // The menu stores the choice before it loads the level's scene.
                mode = sw::game::GameConstants::storedModeId(e.store(), false);
                level = e.store().getInt(sw::game::GameConstants::levelNoKey(mode), 0);
            }
            return;
        }
        if (e.currentScene() == "Game_Play") perLevel[{mode, level}].push_back(ms);
    };
    // The first scene comes in as the runner brings it in.
    e.loadScene(e.firstSceneName());
    for (int i = 0; i < 600 && (e.sceneLoadCount() == 0 || e.sceneLoadPending()); ++i) runFrame();
    std::ostringstream played, err;
    const int rc = sw::game::autoplayRun(e, "", "", runFrame, played, err);
    std::fputs(played.str().c_str(), stderr);
    std::fputs(err.str().c_str(), stderr);

    std::map<int, std::vector<double>> perKind;
    for (auto& [key, frames] : perLevel) {
        Summary s = summarise(frames);
        std::printf(
            "level mode=%d level=%d frames=%zu mean_ms=%.5f median_ms=%.5f p99_ms=%.5f worst_ms=%.5f worst_at=%zu\n",
            key.first, key.second, frames.size(), s.mean, s.median, s.p99, s.worst, s.worstAt);
        auto& k = perKind[key.first];
        k.insert(k.end(), frames.begin(), frames.end());
    }
    for (auto& [m, frames] : perKind) {
        Summary s = summarise(frames);
        std::printf("kind mode=%d frames=%zu mean_ms=%.5f median_ms=%.5f p99_ms=%.5f worst_ms=%.5f\n", m, frames.size(),
                    s.mean, s.median, s.p99, s.worst);
    }
    for (auto& [scene, times] : loads) {
        Summary s = summarise(times);
        std::printf("load scene=%s count=%zu median_ms=%.4f worst_ms=%.4f\n", scene.c_str(), times.size(), s.median,
                    s.worst);
    }
    // Speed of the whole run as --autoplay plays it (menus, routes and results included), from a
    // second run in a fresh engine with nothing timed per frame: the thread clock read around
    // every frame above is a system call, a few per cent of the run.
    double game2 = 0, wall2 = 0;
    {
        TempDir dir2;
        sw::Engine e2(sw::EngineConfig{dir2.path.string(), 1, false});
        sw::registerGameScenes(e2);
        e2.loadScene(e2.firstSceneName());
        for (int i = 0; i < 600 && (e2.sceneLoadCount() == 0 || e2.sceneLoadPending()); ++i) e2.frame(kFrame);
        std::ostringstream played2, err2;
        const double start = e2.time().time;
        const auto w0 = std::chrono::steady_clock::now();
        sw::game::autoplayRun(
            e2, "", "", [&] { e2.frame(kFrame); }, played2, err2);
        wall2 = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        game2 = e2.time().time - start;
    }
    std::printf("autoplay game_s=%.2f wall_s=%.4f speed=%.1f\n", game2, wall2, wall2 > 0 ? game2 / wall2 : 0.0);
    return rc;
}

// Lanes 8 m apart, cars 30 m apart along them at one speed, so none holds another: every car
// pays its path, its wheels, its kinematic body and its probe, as on a level's road.
int traffic(int cars) {
    sw::Engine e(sw::EngineConfig{"", 1, false});
    const int lanes = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(cars)))));
    // The watch waits for a level's controller; an idle one stands in for it.
    sw::GameObject* holder = e.createObject("GamePlayController");
    holder->setActive(false);
    sw::game::GamePlayController::instance = sw::Ref<sw::game::GamePlayController>(
        holder->addComponent<sw::game::GamePlayController>());
    sw::GameObject* ground = e.createObject("ground");
    ground->setPosition({0, -0.5f, 0});
    ground->addComponent<sw::BoxCollider>(sw::Vec3{static_cast<float>(lanes) * 8 + 20, 1, 4000});
    for (int i = 0; i < cars; ++i) {
        const float x = static_cast<float>(i % lanes) * 8 - static_cast<float>(lanes) * 4;
        const float z = static_cast<float>(i / lanes) * 30 - 1500;
        sw::GameObject* c = e.createObject("car" + std::to_string(i));
        c->setPosition({x, 0.6f, z});
        c->addComponent<sw::Rigidbody>(500.0f, true);
        c->addComponent<sw::BoxCollider>(sw::Vec3{1.8f, 1.6f, 4.0f}, sw::Vec3{0, 0.6f, 0});
        auto* follower = c->addComponent<sw::PathFollower>();
        follower->waypoints = {{x, 0.6f, z}, {x, 0.6f, z + 2000}};
        follower->endMode = sw::PathEnd::Once;
        follower->speed = 5.0f;
        auto* ai = c->addComponent<sw::game::TrafficAI>();
        for (int w = 0; w < 4; ++w) ai->wheels.emplace_back(e.createObject("wheel", c));
    }
    for (int i = 0; i < 60; ++i) e.frame(kFrame);
    const int frames = 600;
    const double t0 = cpuMs();
    for (int i = 0; i < frames; ++i) e.frame(kFrame);
    const double us = (cpuMs() - t0) * 1e3 / frames;
    std::printf("traffic cars=%d frames=%d us_per_frame=%.3f us_per_car=%.4f\n", cars, frames, us,
                us / std::max(1, cars));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    sw::Log::setEcho(false);
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "levels" && argc == 2) return levels();
    if (what == "traffic" && argc == 3) {
        const int n = std::atoi(argv[2]);
        if (n > 0) return traffic(n);
    }
    std::fprintf(stderr, "usage: sw_game_bench levels | sw_game_bench traffic N\n");
    return 2;
}
