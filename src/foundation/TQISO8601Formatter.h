// TQISO8601Formatter: the common library's writer (and reader) of ISO 8601 texts.
// A date is written in its calendar ("2025-12-01"), ordinal ("2025-335") or week form
// ("2025-W49-1", in the week-numbering year, which may differ from the calendar year at its
// ends), then, with the time, "T09:30:15" with the chosen number of fraction digits (cut, never
// rounded up to the next second) after the chosen separator, then the zone: "Z" for UTC,
// otherwise "+09:00" (extended) or "+0900" (basic), or nothing. The basic format drops the "-"
// and ":" between the parts. The date is written as the wall clock of the formatter's zone.
// Reading goes through TQISO8601Parser with the formatter's zone for texts that name none.
// A value type; any thread. Tests: tests/foundation/TQISO8601Test.cpp
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/TimeZone.h"

class TQISO8601Formatter {
public:
    enum class Format { Calendar, Ordinal, Week };
    enum class TimeZoneStyle { None, Extended, Basic };

    Format format = Format::Calendar;
    bool includeTime = true;
    bool useExtendedFormat = true;
    char fractionSeparator = '.';
    int fractionDigits = 0;
    TimeZoneStyle timeZoneStyle = TimeZoneStyle::Extended;
    // The zone whose wall clock is written (and assumed for texts without one).
    platform::foundation::TimeZone timeZone = platform::foundation::TimeZone::systemTimeZone();

    std::string stringFromDate(platform::foundation::Date date) const;
    // The date of the text, or nullopt when it does not parse.
    std::optional<platform::foundation::Date> dateFromString(std::optional<std::string_view> text) const;
};
