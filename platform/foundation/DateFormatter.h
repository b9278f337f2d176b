#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace platform::foundation {

class Calendar;

// platform::foundation::DateFormatter: stands in for the phone's date formatter, on ICU's
// pattern formatter (the phone's formatter uses the same pattern language).
// Reproduced: a date format pattern ("yyyy-MM-dd'T'HH:mm:ssZ", "MMM d, yyyy h:mm:ss a",
// "yyyyMMddHHmmss", "yyyy:MM:dd' 'HH:mm:ss", "yy-MM-dd HH:mm:ss", ...), a locale ("en_US_POSIX"
// for fixed formats), a time zone and a calendar, each settable; formatting and parsing.
// Defaults: the current locale, the system time zone, the Gregorian calendar, an empty format
// (which formats as "" and parses nothing). Parsing is strict and must consume the whole text;
// two-digit years fall in the hundred years from 1950.
// Building the ICU formatter is costly, so it is kept and rebuilt only after a setting changes.
// Thread-safe: the kept formatter is used under a lock.
// Tests: tests/platform/foundation/DateFormatterTest.cpp
class DateFormatter {
public:
    DateFormatter();
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    std::string dateFormat() const;
    void setDateFormat(std::string_view format);
    Locale locale() const;
    void setLocale(const Locale& locale);
    TimeZone timeZone() const;
    void setTimeZone(const TimeZone& zone);
    // The calendar's identifier is what counts; its time zone is not used (the formatter's is).
    std::string calendarIdentifier() const;
    void setCalendar(const Calendar& calendar);
    void setCalendarIdentifier(std::string_view identifier);

    std::string stringFromDate(Date date) const;
    // nullopt when the text does not match the format in full.
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::foundation
