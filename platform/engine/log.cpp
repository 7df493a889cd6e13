#include "platform/engine/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace sw {
namespace {
std::mutex g_mutex;
std::vector<LogLine> g_pending;  // since the last take()
std::vector<LogLine> g_all;      // since the last clear()
bool g_echo = true;
constexpr size_t kMaxKept = 100000;  // a runaway loop must not eat the machine's memory

void push(bool error, std::string_view line) {
    std::lock_guard lock(g_mutex);
    LogLine l{error, std::string(line)};
    if (g_echo) std::fprintf(stderr, "%s%s\n", error ? "[error] " : "", l.text.c_str());
    if (g_pending.size() < kMaxKept) g_pending.push_back(l);
    if (g_all.size() < kMaxKept) g_all.push_back(std::move(l));
}
}  // namespace

namespace Log {
void info(std::string_view line) { push(false, line); }
void error(std::string_view line) { push(true, line); }
std::vector<LogLine> take() {
    std::lock_guard lock(g_mutex);
    std::vector<LogLine> out;
    out.swap(g_pending);
    return out;
}
std::vector<LogLine> peek() {
    std::lock_guard lock(g_mutex);
    return g_all;
}
void clear() {
    std::lock_guard lock(g_mutex);
    g_pending.clear();
    g_all.clear();
}
void setEcho(bool on) {
    std::lock_guard lock(g_mutex);
    g_echo = on;
}
int count(std::string_view needle, bool errorsOnly) {
    std::lock_guard lock(g_mutex);
    int n = 0;
    for (auto& l : g_all)
        if ((!errorsOnly || l.error) && l.text.find(needle) != std::string::npos) ++n;
    return n;
}
}  // namespace Log
}  // namespace sw
