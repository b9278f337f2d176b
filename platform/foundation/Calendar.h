#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/TimeZone.h"

namespace platform::foundation {

// The calendar units a caller asks for; combine them with |.
enum class CalendarUnit : unsigned {
    Era = 1u << 1,
    Year = 1u << 2,
    Month = 1u << 3,
    Day = 1u << 4,
    Hour = 1u << 5,
    Minute = 1u << 6,
    Second = 1u << 7,
    Weekday = 1u << 9,
};
constexpr CalendarUnit operator|(CalendarUnit a, CalendarUnit b) {
    return static_cast<CalendarUnit>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(CalendarUnit set, CalendarUnit unit) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(unit)) != 0;
}

// Calendar fields of a date; a field not asked for or not set is nullopt (the phone's
// "undefined component"). Weekday runs from 1 (Sunday) to 7 (Saturday); months from 1.
struct DateComponents {
    std::optional<int> era = std::nullopt;
    std::optional<int> year = std::nullopt;
    std::optional<int> month = std::nullopt;
    std::optional<int> day = std::nullopt;
    std::optional<int> hour = std::nullopt;
    std::optional<int> minute = std::nullopt;
    std::optional<int> second = std::nullopt;
    std::optional<int> weekday = std::nullopt;

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// platform::foundation::Calendar: stands in for the phone's calendar class, on ICU.
// Reproduced: calendars by identifier ("gregorian", and the others ICU knows: "japanese",
// "buddhist", ...), a settable time zone (the system's by default), splitting a date into
// components, a date from components (missing fields read as the phone's: year 1, month 1,
// day 1, zero time; out-of-range fields roll over, so day 0 is the last day of the month
// before), adding components, and the start of a day.
// Held by shared_ptr, as the phone's calendars are shared objects; every member is
// thread-safe (one ICU calendar is kept and cloned under a lock).
// Tests: tests/platform/foundation/CalendarTest.cpp
class Calendar {
public:
    // nullptr for an identifier ICU does not know.
    static std::shared_ptr<Calendar> calendarWithIdentifier(std::string_view identifier);
    // The user's calendar: the current locale's "calendar" keyword, else Gregorian; the
    // system time zone. A new object on each call, as the phone makes it.
    static std::shared_ptr<Calendar> currentCalendar();

    explicit Calendar(std::string_view identifier = "gregorian");
    ~Calendar();
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    const std::string& calendarIdentifier() const { return identifier_; }
    TimeZone timeZone() const;
    void setTimeZone(TimeZone zone);

    DateComponents components(CalendarUnit units, Date date) const;
    // nullopt when the components name no representable date.
    std::optional<Date> dateFromComponents(const DateComponents& components) const;
    // Adds each set field (larger units first); nullopt on overflow.
    std::optional<Date> dateByAddingComponents(const DateComponents& components, Date date) const;
    std::optional<Date> dateByAddingUnit(CalendarUnit unit, int value, Date date) const;
    // 00:00:00 of the date's day in the calendar's time zone.
    Date startOfDayForDate(Date date) const;
    bool isDateInSameDayAsDate(Date a, Date b) const;

private:
    struct Impl;
    std::string identifier_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::foundation
