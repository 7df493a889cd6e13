// The software renderer's threads, once spread, sit on a core each.
#include <gtest/gtest.h>

#ifdef __linux__
#include <dirent.h>
#include <sched.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/rasteriser_threads.h"
#include "platform/engine/engine.h"

namespace sw {
namespace {

TEST(RasteriserThreads, EachGetsACoreOfItsOwn) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Two cores of whatever this test may use, as a benchmark's taskset would give.
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
        if (CPU_ISSET(c, &mine)) CPU_SET(c, &two), ++taken;
    if (taken < 2) GTEST_SKIP() << "one core only";
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);

    Engine engine(EngineConfig{"", 1, false});
    DesktopOptions o;
    o.width = 320;
    o.height = 180;
    o.rememberGeometry = false;
    o.audio = false;
    o.spreadRasteriser = true;
    std::string why;
    auto session = DesktopSession::open(engine, o, &why);
    if (!session) GTEST_SKIP() << "no GL context here: " << why;

    std::set<int> cores;
    int threads = 0;
    DIR* dir = opendir("/proc/self/task");
    ASSERT_NE(dir, nullptr);
    while (const dirent* e = readdir(dir)) {
        std::string name;
        std::ifstream(std::string("/proc/self/task/") + e->d_name + "/comm") >> name;
        if (name.rfind("llvmpipe-", 0) != 0) continue;
        ++threads;
        cpu_set_t s;
        CPU_ZERO(&s);
        ASSERT_EQ(sched_getaffinity(std::atoi(e->d_name), sizeof s, &s), 0);
        ASSERT_EQ(CPU_COUNT(&s), 1) << name;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &s)) cores.insert(c);
    }
    closedir(dir);
    sched_setaffinity(0, sizeof mine, &mine);
    if (threads == 0) GTEST_SKIP() << "not a software renderer";
    // Two threads or more over the two cores: both cores in use.
    EXPECT_EQ(cores.size(), threads >= 2 ? 2u : 1u);
}

}  // namespace
}  // namespace sw
#endif
