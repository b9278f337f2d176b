/*
 * Turns dates into text and back, finds the last second of a day, and keeps the start of today
 * until a time change is announced. The shared calendar, the shared formatters and the kept start
 * of today live in one struct behind one mutex and are filled on first use. Loading the file also
 * installs description() as the platform's date describer. A significant time change first empties
 * the kept start of today and then announces it on the main run loop, so listeners that ask again
 * get a fresh value.
 */
#include "foundation/NSDateSPXAdditions.h"

#include <mutex>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/TimeZone.h"

namespace NSDateSPXAdditions {

using platform::foundation::CalendarUnit;
using platform::foundation::DateComponents;
using platform::foundation::Locale;
using platform::foundation::TimeZone;

namespace {

constexpr const char* kServerTimeFormat = "yyyy-MM-dd'T'HH:mm:ssZ";
constexpr const char* kDescriptionFormat = "MMM d, yyyy h:mm:ss a";
constexpr const char* kDisplayTimeZone = "Asia/Tokyo";
constexpr const char* kSignificantTimeChangeNotification = "UIApplicationSignificantTimeChangeNotification";

std::shared_ptr<Calendar> newGregorianCalendar() { return std::make_shared<Calendar>("gregorian"); }

// The shared objects, made on first use under the mutex: dates are described on any thread.
// resetForTesting() empties the slots; objects handed out earlier stay valid.
struct SharedObjects {
    std::mutex mutex;
    std::shared_ptr<Calendar> calendar;
    std::shared_ptr<DateFormatter> serverFormatter;
    // Const, unlike the calendar and the server formatter, which are handed out changeable: a
    // setting altered through those changes for every holder.
    std::shared_ptr<const DateFormatter> descriptionFormatter;
    std::optional<Date> todayMidnight;
    platform::foundation::ObserverToken timeChangeObserver;
};

SharedObjects& sharedObjects() {
    // A function-local static is built on the first call, so a date described during static
    // initialization already finds it.
    static auto* objects = new SharedObjects;  // never destroyed: dates may be described at exit
    return *objects;
}

std::shared_ptr<const DateFormatter> descriptionFormatter() {
    auto& shared = sharedObjects();
    std::lock_guard lock(shared.mutex);
    if (!shared.descriptionFormatter) {
        auto made = std::make_shared<DateFormatter>();
        made->setDateFormat(kDescriptionFormat);
        made->setLocale(Locale::currentLocale());
        made->setCalendar(*Calendar::currentCalendar());
        made->setTimeZone(TimeZone::systemTimeZone());
        shared.descriptionFormatter = std::move(made);
    }
    return shared.descriptionFormatter;
}

// Replaces the platform's description of every date in the process, as the category does
// when it is loaded.
const bool kDescriptionInstalled = [] {
    platform::foundation::setDateDescriber([](Date date) { return description(date); });
    return true;
}();

}  // namespace

std::shared_ptr<Calendar> sharedCalendar() {
    auto& shared = sharedObjects();
    std::lock_guard lock(shared.mutex);
    if (!shared.calendar) shared.calendar = newGregorianCalendar();
    return shared.calendar;
}

std::shared_ptr<DateFormatter> sharedDateFormatter() {
    auto& shared = sharedObjects();
    std::lock_guard lock(shared.mutex);
    if (!shared.serverFormatter) {
        auto made = std::make_shared<DateFormatter>();
        made->setCalendarIdentifier("gregorian");
        // The POSIX locale keeps digits and hour form independent of the user's settings, as a
        // machine-read time stamp needs.
        made->setLocale(Locale("en_US_POSIX"));
        made->setDateFormat(kServerTimeFormat);
        made->setTimeZone(TimeZone::systemTimeZone());
        shared.serverFormatter = std::move(made);
    }
    return shared.serverFormatter;
}

void resetForTesting() {
    auto& shared = sharedObjects();
    std::lock_guard lock(shared.mutex);
    shared.calendar.reset();
    shared.serverFormatter.reset();
    shared.descriptionFormatter.reset();
    shared.todayMidnight.reset();
    shared.timeChangeObserver.reset();
}

Date tomorrowMidnight(Date date) {
    const auto calendar = newGregorianCalendar();
    // Only year, month and day are read, so the result stays in the date's own day: 10 March 15:20
    // gives 10 March 23:59:59.
    DateComponents day = calendar->components(CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day, date);
    day.hour = 23;
    day.minute = 59;
    day.second = 59;
    // Components of an existing date always make a date again.
    return calendar->dateFromComponents(day).value_or(date);
}

std::string stringWithFormat(Date date, std::string_view format) {
    return stringWithFormat_localeIdentifier(date, format, Locale::currentLocale().localeIdentifier());
}

std::string stringWithFormat_localeIdentifier(Date date, std::string_view format, std::string_view localeIdentifier) {
    // The formatter is made per call, so the shared mutex is not needed. With the fixed zone, 1
    // December 20:00 UTC is written as 2 December 05:00.
    DateFormatter formatter;
    formatter.setLocale(Locale(localeIdentifier));
    formatter.setDateFormat(format);
    formatter.setTimeZone(*TimeZone::timeZoneWithName(kDisplayTimeZone));
    formatter.setCalendar(*Calendar::currentCalendar());
    return formatter.stringFromDate(date);
}

Date addDaysMidnight(Date date, long days) {
    // The date goes to the end of its day first and then moves by calendar days: 10 March 15:20
    // with 2 gives 12 March 23:59:59, and with -1 it gives 9 March 23:59:59.
    const Date endOfDay = tomorrowMidnight(date);
    DateComponents offset;
    offset.day = static_cast<int>(days);
    return newGregorianCalendar()->dateByAddingComponents(offset, endOfDay).value_or(endOfDay);
}

// The lock is held only while the formatter is fetched, not while it formats.
std::string description(Date date) { return descriptionFormatter()->stringFromDate(date); }

std::optional<Date> dateWithDateString(std::string_view text) {
    DateFormatter formatter;
    // Month names and AM/PM are read in English whatever the user's language, so a text that
    // description() wrote in another language need not match.
    formatter.setLocale(Locale("en_US"));
    formatter.setDateFormat(kDescriptionFormat);
    return formatter.dateFromString(text);
}

bool isEqualDayToDate(Date date, Date other) { return sharedCalendar()->isDateInSameDayAsDate(date, other); }

Date todayMidnight() {
    auto& shared = sharedObjects();
    std::lock_guard lock(shared.mutex);
    // Listening starts before a value is kept, under the same lock, so a kept value has an
    // observer that will drop it.
    if (!shared.timeChangeObserver.isActive())
        shared.timeChangeObserver = platform::foundation::NotificationCenter::defaultCenter().addObserver(
            kSignificantTimeChangeNotification, nullptr, significantTimeChange);
    if (!shared.todayMidnight) {
        // A calendar of the time zone in force now: a zone change is a significant time change.
        const auto calendar = newGregorianCalendar();
        calendar->setTimeZone(TimeZone::systemTimeZone());
        shared.todayMidnight = calendar->startOfDayForDate(Date::now());
    }
    return *shared.todayMidnight;
}

void significantTimeChange(const platform::foundation::Notification&) {
    {
        // The inner scope frees the mutex before anything is posted, since a listener that calls
        // todayMidnight() takes the same non-recursive mutex.
        auto& shared = sharedObjects();
        std::lock_guard lock(shared.mutex);
        shared.todayMidnight.reset();
    }
    platform::dispatch::RunLoop::main().post(
        [] { platform::foundation::NotificationCenter::defaultCenter().post(kSPXTodayDidChangeNotification); });
}

}  // namespace NSDateSPXAdditions
