/*
 * Gives the far-off date that means no limit and the closing second of a day; the variant without
 * a calendar passes a new Gregorian one to the other.
 */
#include "foundation/NSDateStampDownload.h"

#include "platform/foundation/Calendar.h"

namespace NSDateStampDownload {

using platform::foundation::Calendar;
using platform::foundation::CalendarUnit;
using platform::foundation::Date;

Date unlimitedDate() { return Date::withTimeIntervalSince1970(kUnlimitedDateSeconds); }

bool isUnlimitedDate(const std::optional<Date>& date) {
    return date && date->timeIntervalSince1970() >= kUnlimitedDateSeconds;
}

Date calculateTomorrowMidnight(std::optional<Date> date) {
    return calculateTomorrowMidnight_date(Calendar("gregorian"), date);
}

Date calculateTomorrowMidnight_date(const Calendar& calendar, std::optional<Date> date) {
    // A missing date gives the distant past, so a period without an end date compares as already
    // over.
    if (!date) return Date::distantPast();
    auto day = calendar.components(CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day, *date);
    day.hour = 23;
    day.minute = 59;
    day.second = 59;
    return calendar.dateFromComponents(day).value_or(*date);
}

}  // namespace NSDateStampDownload
