/*
 * Moves a date to the last whole second of its own day: 3 May 09:15:30 becomes 3 May 23:59:59.
 */
#include "store/NSDateStampDownload.h"

#include "platform/foundation/Calendar.h"

namespace NSDateStampDownload {

using platform::foundation::Calendar;
using platform::foundation::CalendarUnit;
using platform::foundation::Date;

Date calculateTomorrowMidnight(std::optional<Date> date) {
    if (!date) return Date::distantPast();
    const Calendar calendar("gregorian");
    auto day = calendar.components(CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day, *date);
    day.hour = 23;
    day.minute = 59;
    day.second = 59;
    // If the calendar cannot build a date from the fields, the given date comes back unchanged.
    return calendar.dateFromComponents(day).value_or(*date);
}

}  // namespace NSDateStampDownload
