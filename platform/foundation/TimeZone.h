#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace platform::foundation {

// platform::foundation::TimeZone: stands in for the phone's time-zone class.
// A time zone is a value holding a zone name that ICU knows: an Olson name ("Asia/Tokyo",
// "America/New_York"), "UTC", or a fixed offset ("GMT+09:00").
//
// Reproduced: zones by name (unknown names answer nullopt), zones for a fixed offset, the
// system's zone, offsets from GMT at a date (daylight saving included).
// The system zone comes from TZ (an Olson name, with or without a leading ':', a path into a
// zoneinfo folder, or a POSIX rule such as "JST-9", of which the standard offset is used), then
// /etc/timezone, then the /etc/localtime link, else UTC. It is read on each call.
// Tests: tests/platform/foundation/CalendarTest.cpp
class TimeZone {
public:
    // nullopt when ICU does not know the name.
    static std::optional<TimeZone> timeZoneWithName(std::string_view name);
    // A fixed offset; the name is "GMT" for 0, otherwise "GMT+0900" style.
    static TimeZone timeZoneForSecondsFromGMT(int seconds);
    static TimeZone UTC() { return timeZoneForSecondsFromGMT(0); }
    static TimeZone systemTimeZone();
    // The zone systemTimeZone() answers while set (a name ICU knows); nullopt returns to the
    // environment.
    static void setSystemTimeZoneForTesting(std::optional<std::string> name);

    const std::string& name() const { return name_; }
    // Seconds east of GMT at the date, daylight saving included.
    int secondsFromGMTForDate(Date date) const;

    friend bool operator==(const TimeZone& a, const TimeZone& b) { return a.name_ == b.name_; }

private:
    explicit TimeZone(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace platform::foundation
