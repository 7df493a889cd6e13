#include "platform/engine/log.h"

#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>

namespace sw {
namespace {
std::mutex g_mutex;
std::deque<LogLine> g_pending;  // since the last take()
std::deque<LogLine> g_all;      // since the last clear()
bool g_echo = true;
// Nobody takes or clears the lines in a player's session, so only the latest are kept: the log
// must not grow with the length of a session.
constexpr size_t kMaxKept = Log::kKept;

void keep(std::deque<LogLine>& lines, const LogLine& l) {
    if (lines.size() >= kMaxKept) lines.pop_front();
    lines.push_back(l);
}

void push(bool error, std::string_view line) {
    std::lock_guard lock(g_mutex);
    LogLine l{error, std::string(line)};
    if (g_echo) std::fprintf(stderr, "%s%s\n", error ? "[error] " : "", l.text.c_str());
    keep(g_pending, l);
    keep(g_all, l);
}
}  // namespace

namespace Log {
void info(std::string_view line) { push(false, line); }
void error(std::string_view line) { push(true, line); }
std::vector<LogLine> take() {
    std::lock_guard lock(g_mutex);
    std::vector<LogLine> out(std::make_move_iterator(g_pending.begin()), std::make_move_iterator(g_pending.end()));
    g_pending.clear();
    return out;
}
std::vector<LogLine> peek() {
    std::lock_guard lock(g_mutex);
    return {g_all.begin(), g_all.end()};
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
