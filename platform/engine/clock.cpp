#include "platform/engine/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <date/date.h>
#include <date/tz.h>

#include "platform/engine/log.h"

namespace sw {

namespace {

constexpr int64_t kUnixEpochDays = 719'162;  // 0001-01-01 .. 1970-01-01
constexpr const char* kZoneDir = "/usr/share/zoneinfo/";

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool isLeap(int64_t y) { return date::year(static_cast<int>(y)).is_leap(); }

int daysInMonth(int64_t y, int m) {
    return static_cast<int>(
        static_cast<unsigned>(date::year_month_day_last(date::year(static_cast<int>(y)),
                                                        date::month_day_last(date::month(static_cast<unsigned>(m))))
                                  .day()));
}

// ---- POSIX TZ rule: the footer of a zoneinfo file, which governs instants after its last listed
// transition (fat files list them until 2037, slim ones stop much earlier). The date library reads
// the listed transitions but, built on the system's zone files, ends there: the last offset would
// hold for ever. Its own rule reader cannot take the negative rule times some zones use
// (America/Nuuk: "M3.5.0/-1"), so the footer is read here.

struct RuleDate {
    char kind = 'M';  // 'J': 1..365 without Feb 29, 'D': 0..365 zero-based, 'M': month.week.weekday
    int n = 0, month = 0, week = 0, weekday = 0;
    int64_t time = 7200;  // seconds after local midnight; may be negative or past 24 h
};

struct PosixRule {
    int64_t stdOffset = 0;  // seconds east of UTC
    int64_t dstOffset = 0;
    bool hasDst = false;
    RuleDate start, end;

    // Unix seconds of local midnight (in local days) of a rule date in year y, as a local day count.
    static int64_t dayOf(const RuleDate& d, int64_t y) {
        const int64_t jan1 = daysFromCivil(y, 1, 1);
        if (d.kind == 'J') return jan1 + d.n - 1 + ((isLeap(y) && d.n >= 60) ? 1 : 0);
        if (d.kind == 'D') return jan1 + d.n;
        const int64_t first = daysFromCivil(y, d.month, 1);
        const int firstDow = static_cast<int>((first + 1) % 7);  // day 0 was a Monday
        int64_t day = first + (d.weekday - firstDow + 7) % 7 + int64_t(d.week - 1) * 7;
        while (day - first >= daysInMonth(y, d.month)) day -= 7;
        return day;
    }

    int64_t offsetAt(int64_t unixSec) const {
        if (!hasDst) return stdOffset;
        int64_t y = 0;
        int m = 0, dd = 0;
        civilFromDays(floorDiv(unixSec + stdOffset, 86400) + kUnixEpochDays, y, m, dd);
        auto utcOf = [](int64_t localDay, int64_t secs, int64_t offset) {
            return (localDay - kUnixEpochDays) * 86400 + secs - offset;
        };
        // The change into daylight time is given in standard time, the change out in daylight time.
        const int64_t s = utcOf(dayOf(start, y), start.time, stdOffset);
        const int64_t e = utcOf(dayOf(end, y), end.time, dstOffset);
        const bool dst = s < e ? (unixSec >= s && unixSec < e) : !(unixSec >= e && unixSec < s);
        return dst ? dstOffset : stdOffset;
    }
};

struct RuleParser {
    std::string_view t;
    size_t i = 0;
    bool done() const { return i >= t.size(); }
    char peek() const { return done() ? '\0' : t[i]; }

    bool name() {
        if (peek() == '<') {
            const size_t close = t.find('>', i);
            if (close == std::string_view::npos || close - i < 2) return false;
            i = close + 1;
            return true;
        }
        const size_t from = i;
        while (!done() && ((peek() >= 'A' && peek() <= 'Z') || (peek() >= 'a' && peek() <= 'z'))) ++i;
        return i - from >= 3;
    }
    bool number(int64_t& v, int maxDigits = 3) {
        if (peek() < '0' || peek() > '9') return false;
        v = 0;
        for (int d = 0; d < maxDigits && peek() >= '0' && peek() <= '9'; ++d) v = v * 10 + (t[i++] - '0');
        return true;
    }
    // [+-]hh[:mm[:ss]] in seconds.
    bool hms(int64_t& secs) {
        int64_t sign = 1;
        if (peek() == '+' || peek() == '-') sign = t[i++] == '-' ? -1 : 1;
        int64_t h = 0, m = 0, s = 0;
        if (!number(h) || h > 167) return false;
        if (peek() == ':') {
            ++i;
            if (!number(m, 2) || m > 59) return false;
            if (peek() == ':') {
                ++i;
                if (!number(s, 2) || s > 59) return false;
            }
        }
        secs = sign * (h * 3600 + m * 60 + s);
        return true;
    }
    bool date(RuleDate& d) {
        int64_t a = 0, b = 0, c = 0;
        if (peek() == 'J') {
            ++i;
            if (!number(a) || a < 1 || a > 365) return false;
            d.kind = 'J';
            d.n = static_cast<int>(a);
        } else if (peek() == 'M') {
            ++i;
            if (!number(a, 2) || a < 1 || a > 12 || peek() != '.') return false;
            ++i;
            if (!number(b, 1) || b < 1 || b > 5 || peek() != '.') return false;
            ++i;
            if (!number(c, 1) || c > 6) return false;
            d.kind = 'M';
            d.month = static_cast<int>(a);
            d.week = static_cast<int>(b);
            d.weekday = static_cast<int>(c);
        } else {
            if (!number(a) || a > 365) return false;
            d.kind = 'D';
            d.n = static_cast<int>(a);
        }
        d.time = 7200;
        if (peek() == '/') {
            ++i;
            if (!hms(d.time)) return false;
        }
        return true;
    }
};

std::optional<PosixRule> parsePosixRule(std::string_view text) {
    RuleParser p{text};
    PosixRule r;
    int64_t west = 0;
    if (!p.name() || !p.hms(west)) return std::nullopt;
    r.stdOffset = -west;
    if (p.done()) return r;
    if (!p.name()) return std::nullopt;
    r.hasDst = true;
    r.dstOffset = r.stdOffset + 3600;
    if (p.peek() != ',' && !p.done()) {
        if (!p.hms(west)) return std::nullopt;
        r.dstOffset = -west;
    }
    if (p.done()) {
        // No dates given: the long-standing default of the rule format (US rules).
        r.start = RuleDate{'M', 0, 3, 2, 0, 7200};
        r.end = RuleDate{'M', 0, 11, 1, 0, 7200};
        return r;
    }
    if (p.peek() != ',') return std::nullopt;
    ++p.i;
    if (!p.date(r.start) || p.peek() != ',') return std::nullopt;
    ++p.i;
    if (!p.date(r.end) || !p.done()) return std::nullopt;
    return r;
}

}  // namespace

// ---- Zone rules: the date library's view of the system zoneinfo, plus the footer rule.

class TimeZone {
public:
    std::string name;
    const date::time_zone* zone = nullptr;  // null: UTC
    std::optional<PosixRule> rule;          // past the zone file's last listed transition

    static std::unique_ptr<TimeZone> utc() {
        auto z = std::make_unique<TimeZone>();
        z->name = "UTC";
        return z;
    }

    int64_t offsetAt(int64_t unixSec) const {
        if (!zone) return 0;
        const date::sys_info i = zone->get_info(date::sys_seconds{std::chrono::seconds{unixSec}});
        // The last listed transition's period is open-ended; the footer governs from there on.
        static const date::sys_seconds kOpenEnd{date::sys_days{date::year::max() / date::December / date::last}};
        if (rule && i.end >= kOpenEnd) return rule->offsetAt(unixSec);
        return i.offset.count();
    }
};

bool isPlausibleZoneName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '/') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '+' || c == '-' || c == '/';
        if (!ok) return false;
    }
    return true;
}

namespace {

// The text line after the last newline but one of a version 2+ zone file, where the rule for
// instants past its transitions is kept; empty when there is none.
std::string zoneFooter(const std::string& name) {
    std::ifstream in(kZoneDir + name, std::ios::binary);
    char head[5] = {};
    if (!in.read(head, sizeof head) || std::string_view(head, 4) != "TZif" || head[4] < '2') return {};
    constexpr std::streamoff kTail = 256;  // real footers are a few dozen bytes
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= kTail) return {};
    in.seekg(size - kTail);
    std::string tail(static_cast<size_t>(kTail), '\0');
    if (!in.read(tail.data(), kTail) || tail.back() != '\n') return {};
    const size_t open = tail.rfind('\n', tail.size() - 2);
    if (open == std::string::npos) return {};
    return tail.substr(open + 1, tail.size() - open - 2);
}

std::unique_ptr<TimeZone> loadZone(const std::string& name) {
    if (name == "UTC") return TimeZone::utc();
    if (!isPlausibleZoneName(name)) return nullptr;
    auto z = std::make_unique<TimeZone>();
    try {
        z->zone = date::locate_zone(name);
    } catch (const std::exception&) {
        return nullptr;  // not a zone of the system's database
    }
    const std::string footer = zoneFooter(name);
    if (!footer.empty()) z->rule = parsePosixRule(footer);
    z->name = name;
    return z;
}

int64_t systemNowTicks() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const int64_t hundredNs = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return std::clamp<int64_t>(kUnixEpochTicks + hundredNs, 0, kMaxDateTicks);
}

int64_t unixSeconds(int64_t ticks) { return floorDiv(ticks - kUnixEpochTicks, kTicksPerSecond); }

}  // namespace

// ---- Calendar arithmetic, on the date library's civil calendar; days count from 0001-01-01 so
// every date of the years 1..9999 stays a small positive number.

int64_t daysFromCivil(int64_t year, int month, int day) {
    const date::year_month_day ymd{date::year(static_cast<int>(year)), date::month(static_cast<unsigned>(month)),
                                   date::day(static_cast<unsigned>(day))};
    return date::sys_days(ymd).time_since_epoch().count() + kUnixEpochDays;
}

void civilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    const date::year_month_day ymd{date::sys_days{date::days{days - kUnixEpochDays}}};
    year = static_cast<int>(ymd.year());
    month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

CivilDateTime civilFromTicks(int64_t ticks) {
    ticks = std::clamp<int64_t>(ticks, 0, kMaxDateTicks);
    CivilDateTime c;
    c.dayNumber = ticks / kTicksPerDay;
    int64_t y = 0;
    civilFromDays(c.dayNumber, y, c.month, c.day);
    c.year = static_cast<int>(y);
    const int64_t inDay = ticks % kTicksPerDay;
    c.hour = static_cast<int>(inDay / kTicksPerHour);
    c.minute = static_cast<int>(inDay / kTicksPerMinute % 60);
    c.second = static_cast<int>(inDay / kTicksPerSecond % 60);
    c.subTicks = inDay % kTicksPerSecond;
    c.dayOfWeek = static_cast<int>(
        date::weekday{date::sys_days{date::days{c.dayNumber - kUnixEpochDays}}}.c_encoding());
    return c;
}

std::optional<int64_t> ticksFromCivil(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        !date::year_month_day(date::year(year), date::month(static_cast<unsigned>(month)),
                              date::day(static_cast<unsigned>(day)))
             .ok())
        return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    return daysFromCivil(year, month, day) * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute +
           second * kTicksPerSecond;
}

std::optional<int64_t> parseDateTime(std::string_view t) {
    // Fixed layout YYYY-MM-DDTHH:MM:SS, digits where digits belong.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    if (t.size() != kShape.size()) return std::nullopt;
    for (size_t k = 0; k < t.size(); ++k) {
        const bool digit = t[k] >= '0' && t[k] <= '9';
        if (kShape[k] == 'd' ? !digit : t[k] != kShape[k]) return std::nullopt;
    }
    auto num = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t k = from; k < from + n; ++k) v = v * 10 + (t[k] - '0');
        return v;
    };
    return ticksFromCivil(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2));
}

std::string formatDateTime(int64_t ticks) {
    const CivilDateTime c = civilFromTicks(ticks);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
    return buf;
}

// ---- Clock

Clock::Clock() : utcNow_(systemNowTicks()), zone_(TimeZone::utc()) {
    base_ = utcNow_;
    const char* env = std::getenv("TZ");
    std::string name = env ? env : "";
    if (!name.empty() && name.front() == ':') name.erase(0, 1);
    if (name.rfind(kZoneDir, 0) == 0) name.erase(0, std::char_traits<char>::length(kZoneDir));
    if (!name.empty()) setZone(name);
}

Clock::Clock(int64_t utcTicks, const std::string& zone)
    : utcNow_(std::clamp<int64_t>(utcTicks, 0, kMaxDateTicks)), zone_(TimeZone::utc()) {
    base_ = utcNow_;
    setZone(zone);
}

Clock::~Clock() = default;

int64_t Clock::localOffsetTicks(int64_t utcTicks) const {
    return zone_->offsetAt(unixSeconds(utcTicks)) * kTicksPerSecond;
}

int64_t Clock::toLocal(int64_t utcTicks) const { return utcTicks + localOffsetTicks(utcTicks); }

int64_t Clock::toUtc(int64_t localTicks) const {
    // No zone changes its offset twice within two days, so the offsets a day either side are the
    // only candidates.
    const int64_t before = localOffsetTicks(localTicks - kTicksPerDay);
    const int64_t after = localOffsetTicks(localTicks + kTicksPerDay);
    const bool beforeFits = localOffsetTicks(localTicks - before) == before;
    const bool afterFits = localOffsetTicks(localTicks - after) == after;
    if (beforeFits && afterFits) return localTicks - std::max(before, after);  // the earlier instant
    if (afterFits) return localTicks - after;
    return localTicks - before;  // fits, or skipped by a spring-forward change
}

void Clock::addSeconds(double seconds) {
    if (!std::isfinite(seconds)) return;
    // Time since the last set is summed in seconds and rounded once, so sixty frames of 1/60 s
    // make exactly one second and an hour of frames does not drift by a tick.
    elapsed_ += seconds;
    const double limit = double(kMaxDateTicks);
    auto ticksOf = [&](double secs) {
        return static_cast<int64_t>(std::llround(std::clamp(secs * double(kTicksPerSecond), -limit, limit)));
    };
    if (std::fabs(elapsed_) > 86400.0) {  // fold long runs into the base to keep the sum precise
        base_ = std::clamp<int64_t>(base_ + ticksOf(elapsed_), 0, kMaxDateTicks);
        elapsed_ = 0;
    }
    utcNow_ = std::clamp<int64_t>(base_ + ticksOf(elapsed_), 0, kMaxDateTicks);
}

void Clock::advanceReal(double seconds) {
    if (seconds > 0) addSeconds(seconds);  // real time never runs backwards
}

void Clock::advance(double seconds) { addSeconds(seconds); }

void Clock::setUtc(int64_t utcTicks) {
    utcNow_ = std::clamp<int64_t>(utcTicks, 0, kMaxDateTicks);
    base_ = utcNow_;
    elapsed_ = 0;
}

void Clock::setLocalTicks(int64_t localTicks) { setUtc(toUtc(localTicks)); }

bool Clock::setLocal(std::string_view text) {
    const auto local = parseDateTime(text);
    if (!local) return false;
    setLocalTicks(*local);
    return true;
}

bool Clock::setZone(const std::string& name) {
    auto z = loadZone(name);
    if (!z) {
        // The name is shown only when it is plain zone text; anything else could be control bytes.
        Log::error(isPlausibleZoneName(name) ? "clock: unknown time zone " + name + "; keeping " + zone_->name
                                             : "clock: invalid time zone name; keeping " + zone_->name);
        return false;
    }
    zone_ = std::move(z);
    return true;
}

const std::string& Clock::zoneName() const { return zone_->name; }

}  // namespace sw
