/*
 * Wraps an ICU calendar to split dates into fields, build dates from fields and do date arithmetic
 * in one time zone. One prototype per object holds the calendar system and zone; the date methods
 * clone it under a lock and then work on the clone without the lock. Dates cross into ICU as
 * milliseconds since 1970 and come back as seconds. A table ties the component members to ICU
 * fields and unit flags, and its order is also the order in which sums are applied. ICU failures
 * surface as nullopt, as unset fields or as the unchanged date.
 */
#include "platform/foundation/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <mutex>

#include "platform/foundation/Locale.h"

namespace platform::foundation {

namespace {

// The Gregorian fields in the order a sum is applied: larger units first, as the phone does.
struct FieldMap {
    std::optional<int> DateComponents::*member;
    UCalendarDateFields field;
    CalendarUnit unit;
};
// The row order matters to dateByAddingComponents, which adds amounts from top to bottom; moving
// day above month would change results at month ends.
constexpr FieldMap kFields[] = {
    {&DateComponents::era, UCAL_ERA, CalendarUnit::Era},
    {&DateComponents::year, UCAL_YEAR, CalendarUnit::Year},
    {&DateComponents::month, UCAL_MONTH, CalendarUnit::Month},
    {&DateComponents::day, UCAL_DATE, CalendarUnit::Day},
    {&DateComponents::hour, UCAL_HOUR_OF_DAY, CalendarUnit::Hour},
    {&DateComponents::minute, UCAL_MINUTE, CalendarUnit::Minute},
    {&DateComponents::second, UCAL_SECOND, CalendarUnit::Second},
    {&DateComponents::weekday, UCAL_DAY_OF_WEEK, CalendarUnit::Weekday},
};

// ICU months run from 0; the phone's from 1.
int toICU(UCalendarDateFields field, int value) { return field == UCAL_MONTH ? value - 1 : value; }
int fromICU(UCalendarDateFields field, int value) { return field == UCAL_MONTH ? value + 1 : value; }

UDate toUDate(Date date) { return date.timeIntervalSince1970() * 1000.0; }
Date fromUDate(UDate millis) { return Date::withTimeIntervalSince1970(millis / 1000.0); }

// The calendar keyword in the locale name selects the calendar system. createInstance takes
// ownership of the new time zone, so it is not deleted here. Answers nullptr when ICU reports an
// error.
std::unique_ptr<icu::Calendar> makeICUCalendar(const std::string& identifier, const TimeZone& zone) {
    const std::string localeName = "en_US_POSIX@calendar=" + identifier;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.name())), icu::Locale(localeName.c_str()), status));
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

bool isKnownCalendar(std::string_view identifier) {
    if (identifier.empty()) return false;
    auto calendar = makeICUCalendar(std::string(identifier), TimeZone::UTC());
    // ICU falls back to Gregorian for a keyword it does not know.
    return calendar && (identifier == "gregorian" || std::string_view(calendar->getType()) == identifier);
}

}  // namespace

struct Calendar::Impl {
    mutable std::mutex mutex;
    TimeZone zone = TimeZone::systemTimeZone();
    // Null when ICU could not make the calendar; the date methods test the clone for that. The
    // mutex guards both this and the zone.
    std::unique_ptr<icu::Calendar> prototype;

    // A private copy to work on, so callers on several threads never share ICU state.
    std::unique_ptr<icu::Calendar> working() const {
        // The lock must cover the clone, since setTimeZone changes the prototype in place.
        std::lock_guard lock(mutex);
        return std::unique_ptr<icu::Calendar>(prototype ? prototype->clone() : nullptr);
    }
};

std::shared_ptr<Calendar> Calendar::calendarWithIdentifier(std::string_view identifier) {
    if (!isKnownCalendar(identifier)) return nullptr;
    return std::make_shared<Calendar>(identifier);
}

std::shared_ptr<Calendar> Calendar::currentCalendar() {
    const std::string identifier = Locale::currentLocale().localeIdentifier();
    std::string calendar = "gregorian";
    if (auto at = identifier.find("calendar="); at != std::string::npos) {
        // Skips the 9 characters of "calendar=" and stops at the next keyword:
        // "en_US@calendar=japanese;currency=JPY" gives "japanese". With no semicolon, find answers
        // npos and the whole rest is kept.
        std::string keyword = identifier.substr(at + 9);
        keyword = keyword.substr(0, keyword.find(';'));
        if (isKnownCalendar(keyword)) calendar = keyword;
    }
    return std::make_shared<Calendar>(calendar);
}

Calendar::Calendar(std::string_view identifier) : identifier_(identifier), impl_(std::make_unique<Impl>()) {
    // An unknown identifier silently becomes Gregorian here; calendarWithIdentifier tests it first
    // so that its callers get nullptr instead.
    if (!isKnownCalendar(identifier_)) identifier_ = "gregorian";
    impl_->prototype = makeICUCalendar(identifier_, impl_->zone);
}

Calendar::~Calendar() = default;

TimeZone Calendar::timeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone;
}

void Calendar::setTimeZone(TimeZone zone) {
    std::lock_guard lock(impl_->mutex);
    impl_->zone = zone;
    // adoptTimeZone takes ownership of the zone. Clones already handed out keep the old zone, so a
    // calculation under way is not disturbed.
    if (impl_->prototype) impl_->prototype->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.name())));
}

DateComponents Calendar::components(CalendarUnit units, Date date) const {
    DateComponents result;
    auto calendar = impl_->working();
    if (!calendar) return result;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    for (const auto& map : kFields) {
        if (!contains(units, map.unit)) continue;
        const int32_t value = calendar->get(map.field, status);
        // The status is shared by the whole loop, so after one failure the remaining fields stay
        // unset too.
        if (U_SUCCESS(status)) result.*map.member = fromICU(map.field, value);
    }
    return result;
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& components) const {
    auto calendar = impl_->working();
    if (!calendar) return std::nullopt;
    // The clone carries a time of its own; clearing it keeps stray fields such as milliseconds out
    // of the result.
    calendar->clear();
    // Lenient mode lets out-of-range fields roll over: 31 April becomes 1 May.
    calendar->setLenient(true);
    // The phone reads a missing year, month or day as 1.
    if (components.era) calendar->set(UCAL_ERA, *components.era);
    calendar->set(UCAL_YEAR, components.year.value_or(1));
    calendar->set(UCAL_MONTH, toICU(UCAL_MONTH, components.month.value_or(1)));
    calendar->set(UCAL_DATE, components.day.value_or(1));
    calendar->set(UCAL_HOUR_OF_DAY, components.hour.value_or(0));
    calendar->set(UCAL_MINUTE, components.minute.value_or(0));
    calendar->set(UCAL_SECOND, components.second.value_or(0));
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis)) return std::nullopt;
    return fromUDate(millis);
}

std::optional<Date> Calendar::dateByAddingComponents(const DateComponents& components, Date date) const {
    auto calendar = impl_->working();
    if (!calendar) return std::nullopt;
    // ICU works in whole milliseconds; the rest of the date's fraction is added back after.
    const UDate millis = toUDate(date);
    // Rounds down rather than towards zero, so the fraction is never negative: -1.25 ms splits
    // into -2 and 0.75, and adding 0.75 at the end restores it.
    const UDate whole = std::floor(millis);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(whole, status);
    // Each add works on the result of the one before. 30 January plus one month and one day, in a
    // common year, goes to 28 February and then 1 March; adding the day first would end on 28
    // February.
    for (const auto& map : kFields) {
        const auto& value = components.*map.member;
        if (!value || *value == 0) continue;
        // A weekday amount moves by days, as the phone treats it.
        calendar->add(map.field == UCAL_DAY_OF_WEEK ? UCAL_DATE : map.field, *value, status);
    }
    const UDate sum = calendar->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(sum)) return std::nullopt;
    return fromUDate(sum + (millis - whole));
}

std::optional<Date> Calendar::dateByAddingUnit(CalendarUnit unit, int value, Date date) const {
    DateComponents components;
    // Matches one exact unit. A combination such as Year | Month equals no row, so no field is set
    // and nothing is added.
    for (const auto& map : kFields) {
        if (map.unit == unit) components.*map.member = value;
    }
    return dateByAddingComponents(components, date);
}

Date Calendar::startOfDayForDate(Date date) const {
    auto calendar = impl_->working();
    if (!calendar) return date;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate millis = calendar->getTime(status);
    return U_SUCCESS(status) ? fromUDate(millis) : date;
}

bool Calendar::isDateInSameDayAsDate(Date a, Date b) const {
    // The era is needed because years restart with it in some calendars: year 1 occurs in several
    // Japanese eras.
    const auto units = CalendarUnit::Era | CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day;
    return components(units, a) == components(units, b);
}

}  // namespace platform::foundation
