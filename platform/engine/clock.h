// Wall clock: universal and local date-time for the game, injectable so tests and the driver can set
// it, move it and change its time zone.
// Rules: a date is a signed 64-bit count of 100 ns ticks since 0001-01-01T00:00:00 (proleptic
// Gregorian), universal or local by context; dates of the years 1..9999 never pass through a narrower
// type. Universal "now" is the start instant plus the real time the engine reports each frame, so it
// does not move between two reads within a frame. The zone is an IANA name read from the system
// zoneinfo files; the offset of every instant follows that zone's own rules, daylight saving included.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sw {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// 9999-12-31T23:59:59.9999999, the last representable tick.
constexpr int64_t kMaxDateTicks = 3'155'378'975'999'999'999;
// 1970-01-01T00:00:00, where the system clock and the zoneinfo files count from.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

struct CivilDateTime {
    int year = 1;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int64_t subTicks = 0;   // ticks below one second
    int64_t dayNumber = 0;  // whole days since 0001-01-01
    int dayOfWeek = 1;      // 0 = Sunday; 0001-01-01 was a Monday
};

// Days since 0001-01-01 of a proleptic Gregorian date and back (years -32767..32767, unchecked).
int64_t daysFromCivil(int64_t year, int month, int day);
void civilFromDays(int64_t days, int64_t& year, int& month, int& day);

// Civil fields of a tick count; ticks outside 0..kMaxDateTicks are clamped into it.
CivilDateTime civilFromTicks(int64_t ticks);
// Ticks of a civil date-time; empty when a field is out of range (year 1..9999, real day of month).
std::optional<int64_t> ticksFromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// "YYYY-MM-DDTHH:MM:SS" exactly (no zone suffix, no fraction); empty when malformed or out of range.
std::optional<int64_t> parseDateTime(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS" of a tick count (fraction of a second dropped).
std::string formatDateTime(int64_t ticks);

class TimeZone;

class Clock {
public:
    // Real system time now; zone from $TZ, else UTC.
    Clock();
    // A fixed start instant and zone (tests); an unknown zone leaves UTC with one error line.
    explicit Clock(int64_t utcTicks, const std::string& zone = "UTC");
    ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    int64_t utcNowTicks() const { return utcNow_; }
    int64_t localNowTicks() const { return toLocal(utcNow_); }
    // Offset of local time from universal time at the universal instant `utcTicks`.
    int64_t localOffsetTicks(int64_t utcTicks) const;
    int64_t toLocal(int64_t utcTicks) const;
    // A local time that a daylight-saving change skipped is read with the offset before the change
    // (02:30 on a spring-forward night becomes 03:30); one that occurs twice is its first occurrence.
    int64_t toUtc(int64_t localTicks) const;

    // The engine, once per frame, with the real frame time.
    void advanceReal(double seconds);
    // Tests and the driver: jump the clock (negative moves it back).
    void advance(double seconds);
    void setUtc(int64_t utcTicks);
    void setLocalTicks(int64_t localTicks);
    // "YYYY-MM-DDTHH:MM:SS" as local time in the current zone; false (clock unchanged) when malformed.
    bool setLocal(std::string_view text);
    // IANA name such as "Europe/Berlin"; false with one error line (zone unchanged) when unknown.
    bool setZone(const std::string& name);
    const std::string& zoneName() const;

private:
    void addSeconds(double seconds);
    int64_t utcNow_ = 0;
    int64_t base_ = 0;    // the instant of the last set
    double elapsed_ = 0;  // seconds moved on since then
    std::unique_ptr<TimeZone> zone_;
};

// True when `name` could be a zoneinfo name: [A-Za-z0-9_+-/] only, no "..", not absolute.
bool isPlausibleZoneName(std::string_view name);

}  // namespace sw
