// TQISO8601Parser: the common library's reader of ISO 8601 date and time texts.
//
// Read: a date in calendar ("2025-12-01", "20251201", "2025-12", "2025"), ordinal ("2025-335",
// "2025335") or week form ("2025-W49-1", "2025W491", "2025-W49"), optionally followed by "T"
// and a time ("09", "09:30", "0930", "09:30:15", "093015"; the last part may carry a fraction
// after "." or ","; "24:00" is the end of the day; second 60 is a leap second, counted as the
// next minute's first), optionally followed by a zone ("Z", "+09:00", "+0900", "+09", "-05").
// Missing parts are the first of their kind (month and day 1, time 00:00:00). A text without a
// zone is wall-clock time in the given default zone (the system's when none is given).
//
// Refused, with the error text: no text at all ("Null string."), a text that stops where more
// is needed ("Unexpected end of string."), a character that cannot stand where it is
// ("Unexpected character."), a day of the year beyond the year's ("Invalid ordinal date."), a
// month, day, week, weekday, hour, minute, second or zone offset out of its range ("Invalid
// gregorian calendar unit."). Time intervals ("a/b"), durations ("P1D") and recurring intervals
// ("R5/...") are ISO 8601 forms that are not dates: they are refused as not supported
// ("Unsupported form."). Stateless; any thread.
// Tests: tests/foundation/TQISO8601Test.cpp
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/TimeZone.h"

namespace TQISO8601Parser {

inline constexpr const char* kNullStringError = "Null string.";
inline constexpr const char* kUnexpectedEndError = "Unexpected end of string.";
inline constexpr const char* kUnexpectedCharacterError = "Unexpected character.";
inline constexpr const char* kInvalidOrdinalDateError = "Invalid ordinal date.";
inline constexpr const char* kInvalidGregorianUnitError = "Invalid gregorian calendar unit.";
inline constexpr const char* kUnsupportedFormError = "Unsupported form.";

// Either a date or the error text.
struct Result {
    std::optional<platform::foundation::Date> date;
    std::optional<std::string> error;
};

Result ISO8601ParseDateString(std::optional<std::string_view> text,
                              std::optional<platform::foundation::TimeZone> defaultTimeZone = std::nullopt);

// ---- Calendar arithmetic shared with the formatter (proleptic Gregorian) ----
// Days from 1970-01-01 to the given day.
long long daysFromCivil(long long year, unsigned month, unsigned day);
struct CivilDay {
    long long year;
    unsigned month, day;
};
CivilDay civilFromDays(long long days);
// 1 Monday ... 7 Sunday.
unsigned isoWeekday(long long days);
// The first day (a Monday) of ISO week 1 of the week-numbering year.
long long firstDayOfWeekYear(long long year);
bool isLeapYear(long long year);

}  // namespace TQISO8601Parser
