// Debug log: plain lines, error lines marked as such, readable by tests and the driver.
// Rules: main thread or any thread (guarded by a mutex). Lines are never formatted from
// player text; callers build the string themselves. Lines also go to stderr unless muted.
// Only the latest lines are kept for take() and peek() (a long session must not grow the log).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sw {

struct LogLine {
    bool error = false;
    std::string text;
};

namespace Log {
inline constexpr size_t kKept = 2000;
void info(std::string_view line);
void error(std::string_view line);
// Every line since the last take, in order (the driver's `log`), at most the latest kKept.
std::vector<LogLine> take();
// Every line kept so far, without consuming them (tests).
std::vector<LogLine> peek();
void clear();
// Echo lines to stderr (on by default; the headless driver keeps stdout for JSON only).
void setEcho(bool on);
// Tests: count of lines containing `needle` since the last clear.
int count(std::string_view needle, bool errorsOnly = false);
}  // namespace Log

}  // namespace sw
