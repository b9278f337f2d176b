// NSDateSPXAdditions: the app's date helpers. One shared Gregorian calendar and one shared
// formatter for the server's time stamps, dates as text in Japan time, the end-of-day
// arithmetic behind the expiry of downloaded sections and fonts, and the app's own
// description of every date ("MMM d, yyyy h:mm:ss a" in the user's language), which "%@"
// prints once this file is linked in.
// The shared objects are made once, under a guard, on whichever thread asks first, with the
// time zone and locale in force then.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"

namespace platform::foundation {
struct Notification;
}

namespace NSDateSPXAdditions {

using platform::foundation::Calendar;
using platform::foundation::Date;
using platform::foundation::DateFormatter;

// Gregorian, the system's time zone; the same object for every caller.
std::shared_ptr<Calendar> sharedCalendar();
// Gregorian, locale "en_US_POSIX", format "yyyy-MM-dd'T'HH:mm:ssZ", the system's time zone.
std::shared_ptr<DateFormatter> sharedDateFormatter();
// Forgets the shared calendar and formatters (the description's included); the next use makes
// them again with the time zone and locale in force then. Objects handed out stay valid.
void resetForTesting();

// 23:59:59 of the date's day in the Gregorian calendar and the system's time zone.
Date tomorrowMidnight(Date date);

// The date as text in the format, for the current locale, always in the "Asia/Tokyo" zone.
std::string stringWithFormat(Date date, std::string_view format);
std::string stringWithFormat_localeIdentifier(Date date, std::string_view format, std::string_view localeIdentifier);

// 23:59:59 of the day that lies `days` days (may be negative) after the date's day.
Date addDaysMidnight(Date date, long days);

// "MMM d, yyyy h:mm:ss a" with the current locale, calendar and time zone.
std::string description(Date date);

// Reads the form "MMM d, yyyy h:mm:ss a" in the locale "en_US"; nullopt when it does not match.
std::optional<Date> dateWithDateString(std::string_view text);
// Whether both dates fall on the same day of the shared calendar.
bool isEqualDayToDate(Date date, Date other);

// Posted on the main run loop's next turn after a significant time change forgot the kept start
// of today (midnight passed, the clock or the time zone was changed).
inline constexpr const char* kSPXTodayDidChangeNotification = "SPXTodayDidChangeNotification";
// 00:00:00 of today in the Gregorian calendar and the system's time zone. Kept once asked for,
// until the application announces a significant time change; the first call starts listening.
Date todayMidnight();
// Forgets the kept start of today and posts kSPXTodayDidChangeNotification on the main run
// loop's next turn. Called for the application's significant-time-change notification.
void significantTimeChange(const platform::foundation::Notification& notification);

// Not built: titleDateString, timeString, dateTimeString, relativeDateString,
// relativeDateStringNP2, japaneseDateString, japaneseDateExludeYearString and
// dateTimeStringNPListHeader. Nothing in the app calls them, and nothing says which text each
// writes (their formats, locales and relative wording are known by name only), so any form
// given here would be a guess a caller could not rely on.

}  // namespace NSDateSPXAdditions
