// Debug log: plain lines, error lines marked as such, readable by tests and the driver.
// Rules: main thread or any thread (guarded by a mutex). Lines are never formatted from
// player text; callers build the string themselves. Lines also go to stderr unless muted.
// Only the latest lines are kept for take() and peek() (a long session must not grow the log).
//
// Strict mode: a player's game logs a wiring mistake (a missing reference, a bad index) and skips
// the step. The tests and the driver's CI runs turn strict mode on, in which every error line that
// no expectation matches is unexpected: the strict handler hears it (the tests fail the running
// test there) and it is counted for unexpected(). A test that provokes an error line on purpose
// declares it first with a Log::Expected for the length of the provocation.
#pragma once
#include <functional>
#include <initializer_list>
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

void setStrict(bool on);
bool strict();
// Hears each unexpected error line in strict mode, on the thread that logged it, after the line
// is kept; it may log itself. Empty: the lines are only counted.
void setUnexpectedHandler(std::function<void(const std::string& line)> handler);
// The unexpected error lines since the last clear(), in order.
std::vector<std::string> unexpected();
// Error lines containing any of the needles are expected while this lives.
class Expected {
public:
    Expected(std::initializer_list<std::string> needles);
    explicit Expected(std::string needle) : Expected({std::move(needle)}) {}
    ~Expected();
    Expected(const Expected&) = delete;
    Expected& operator=(const Expected&) = delete;

private:
    std::vector<std::string> needles_;
};
// Every expectation dropped (between tests).
void clearExpected();
}  // namespace Log

}  // namespace sw
