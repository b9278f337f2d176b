#pragma once

#include <compare>

namespace platform::foundation {

// A point in time: seconds since the reference date 2001-01-01 00:00:00 UTC, as the phone's
// date class keeps it. Calendars, time zones and formatters live in their own classes.
class Date {
public:
    static constexpr double kReferenceToUnix = 978307200.0;  // 2001-01-01 in Unix seconds

    constexpr Date() = default;
    static constexpr Date withTimeIntervalSinceReferenceDate(double seconds) { return Date(seconds); }
    static constexpr Date withTimeIntervalSince1970(double seconds) { return Date(seconds - kReferenceToUnix); }
    // The current wall-clock time (the system clock, not the run loop's injectable clock).
    static Date now();
    static constexpr Date distantPast() { return Date(-63114076800.0); }   // 0001-01-01
    static constexpr Date distantFuture() { return Date(63113904000.0); }  // 4001-01-01

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double timeIntervalSince1970() const { return seconds_ + kReferenceToUnix; }
    constexpr double timeIntervalSinceDate(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

}  // namespace platform::foundation
