// NSDateStampDownload: the item store's date helpers: the unlimited date that stands for "no time
// limit", and the last second of a day, which ends use and download periods.
#pragma once

#include <optional>

#include "platform/foundation/Date.h"

namespace platform::foundation {
class Calendar;
}

namespace NSDateStampDownload {

// 4102412400 seconds after 1970-01-01 00:00 UTC.
inline constexpr double kUnlimitedDateSeconds = 4102412400.0;
platform::foundation::Date unlimitedDate();
// YES at or after the unlimited date; NO before it and for no date.
bool isUnlimitedDate(const std::optional<platform::foundation::Date>& date);
// 23:59:59 of the date's own day in the calendar (and the calendar's time zone); the distant past
// for a missing date.
platform::foundation::Date calculateTomorrowMidnight_date(const platform::foundation::Calendar& calendar,
                                                          std::optional<platform::foundation::Date> date);

// 23:59:59 of the date's own day (year, month and day kept) in the Gregorian calendar and the
// device's time zone; the distant past for a missing date. Keeps no state and cannot fail.
platform::foundation::Date calculateTomorrowMidnight(std::optional<platform::foundation::Date> date);

}  // namespace NSDateStampDownload
