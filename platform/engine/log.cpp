#include "platform/engine/log.h"

#include <algorithm>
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
bool g_strict = false;
std::vector<std::string> g_expected;    // needles, one entry per live Log::Expected needle
std::vector<std::string> g_unexpected;  // since the last clear(), at most kMaxKept
std::function<void(const std::string&)>& unexpectedHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}
// Nobody takes or clears the lines in a player's session, so only the latest are kept: the log
// must not grow with the length of a session.
constexpr size_t kMaxKept = Log::kKept;

void keep(std::deque<LogLine>& lines, const LogLine& l) {
    if (lines.size() >= kMaxKept) lines.pop_front();
    lines.push_back(l);
}

bool expectedLocked(std::string_view line) {
    for (const auto& needle : g_expected)
        if (line.find(needle) != std::string_view::npos) return true;
    return false;
}

void push(bool error, std::string_view line) {
    std::function<void(const std::string&)> tell;
    LogLine l{error, std::string(line)};
    {
        std::lock_guard lock(g_mutex);
        if (g_echo) std::fprintf(stderr, "%s%s\n", error ? "[error] " : "", l.text.c_str());
        keep(g_pending, l);
        keep(g_all, l);
        if (!error || !g_strict || expectedLocked(line)) return;
        if (g_unexpected.size() < kMaxKept) g_unexpected.push_back(l.text);
        tell = unexpectedHandler();
    }
    // Outside the lock: the handler may log (a test failure's own report).
    if (tell) tell(l.text);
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
    g_unexpected.clear();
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
void setStrict(bool on) {
    std::lock_guard lock(g_mutex);
    g_strict = on;
}
bool strict() {
    std::lock_guard lock(g_mutex);
    return g_strict;
}
void setUnexpectedHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(g_mutex);
    unexpectedHandler() = std::move(handler);
}
std::vector<std::string> unexpected() {
    std::lock_guard lock(g_mutex);
    return g_unexpected;
}
Expected::Expected(std::initializer_list<std::string> needles) : needles_(needles) {
    std::lock_guard lock(g_mutex);
    g_expected.insert(g_expected.end(), needles_.begin(), needles_.end());
}
Expected::~Expected() {
    std::lock_guard lock(g_mutex);
    // One entry per needle of this expectation; equal needles of another one stay.
    for (const auto& n : needles_)
        if (auto it = std::find(g_expected.begin(), g_expected.end(), n); it != g_expected.end()) g_expected.erase(it);
}
void clearExpected() {
    std::lock_guard lock(g_mutex);
    g_expected.clear();
}
}  // namespace Log
}  // namespace sw
