/*
 * Writes a date as ISO 8601 text by shifting the instant into the zone's wall clock, splitting
 * that into a day number and seconds of the day, and formatting each part on its own. The day
 * arithmetic comes from TQISO8601Parser, which also does all the reading.
 */
#include "foundation/TQISO8601Formatter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/TQISO8601Parser.h"

using platform::foundation::Date;

namespace {

std::string padded(long long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, value);
    return text;
}

}  // namespace

std::string TQISO8601Formatter::stringFromDate(Date date) const {
    using namespace TQISO8601Parser;
    const int offset = timeZone.secondsFromGMTForDate(date);
    // The wall clock of the zone, as seconds since 1970 of a UTC clock.
    const double wall = date.timeIntervalSince1970() + offset;
    // Floor, not a cast, keeps times before 1970 right: -1 second is day -1 at 86399, not day 0 at
    // -1.
    const long long day = static_cast<long long>(std::floor(wall / 86400.0));
    const double secondsOfDay = wall - static_cast<double>(day) * 86400.0;
    const std::string dash = useExtendedFormat ? "-" : "";
    const std::string colon = useExtendedFormat ? ":" : "";

    std::string text;
    const CivilDay civil = civilFromDays(day);
    switch (format) {
        case Format::Calendar:
            text = padded(civil.year, 4) + dash + padded(civil.month, 2) + dash + padded(civil.day, 2);
            break;
        case Format::Ordinal:
            text = padded(civil.year, 4) + dash + padded(day - daysFromCivil(civil.year, 1, 1) + 1, 3);
            break;
        case Format::Week: {
            // The week-numbering year is the one whose week 1 starts on or before the day.
            long long weekYear = civil.year + 1;
            while (firstDayOfWeekYear(weekYear) > day) --weekYear;
            // 2021-01-01 lies before week 1 of 2021, so it becomes "2020-W53-5".
            const long long week = (day - firstDayOfWeekYear(weekYear)) / 7 + 1;
            text = padded(weekYear, 4) + dash + "W" + padded(week, 2) + dash + std::to_string(isoWeekday(day));
            break;
        }
    }
    if (!includeTime) return text;

    const long long whole = static_cast<long long>(std::floor(secondsOfDay));
    text += "T" + padded(whole / 3600, 2) + colon + padded(whole / 60 % 60, 2) + colon + padded(whole % 60, 2);
    if (fractionDigits > 0) {
        const double scale = std::pow(10.0, fractionDigits);
        // The 1e-6 lifts a product such as 2.9999999 to the 3 it stands for; the minimum below
        // stops it reaching one digit too many.
        const long long fraction = static_cast<long long>(std::floor((secondsOfDay - static_cast<double>(whole)) * scale + 1e-6));
        text += fractionSeparator + padded(std::min(fraction, static_cast<long long>(scale) - 1), fractionDigits);
    }
    if (timeZoneStyle == TimeZoneStyle::None) return text;
    if (offset == 0) return text + "Z";
    // The sign is written separately, so -12600 seconds become 210 minutes and "-03:30".
    const int magnitude = std::abs(offset) / 60;
    return text + (offset < 0 ? "-" : "+") + padded(magnitude / 60, 2) +
           (timeZoneStyle == TimeZoneStyle::Extended ? ":" : "") + padded(magnitude % 60, 2);
}

std::optional<Date> TQISO8601Formatter::dateFromString(std::optional<std::string_view> text) const {
    return TQISO8601Parser::ISO8601ParseDateString(text, timeZone).date;
}
