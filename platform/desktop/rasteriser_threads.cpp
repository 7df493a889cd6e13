/*
 * Finds llvmpipe's drawing threads by their names under /proc/self/task and ties each to one
 * allowed CPU, sharing CPUs when there are more threads than CPUs.
 */
#include "platform/desktop/rasteriser_threads.h"

#ifdef __linux__
#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#endif

namespace sw {

#ifdef __linux__
int spreadRasteriserThreads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    if (cpus.size() < 2) return 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return 0;
    static const std::string kPrefix = "llvmpipe-";
    int pinned = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::string name;
        // A thread that ended after being listed leaves the name empty and is skipped below.
        std::ifstream(std::string("/proc/self/task/") + e->d_name + "/comm") >> name;
        if (name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        // The number in the name picks the CPU: with 2, 3 and 5 allowed, thread 4 takes index 1,
        // CPU 3.
        size_t k = std::strtoul(name.c_str() + kPrefix.size(), nullptr, 10);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpus[k % cpus.size()], &one);
        if (sched_setaffinity(static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10)), sizeof one, &one) == 0) ++pinned;
    }
    closedir(dir);
    return pinned;
}
#else
int spreadRasteriserThreads() { return 0; }
#endif

}  // namespace sw
