/*
 * Turns dates into the gallery's texts. The moment and day methods share one State (Gregorian
 * calendar, locale, start of the year), built on first use and guarded by stateMutex. A moment
 * header first gets its pattern by comparing the date with the start of the year, then is written
 * by a formatter made for that call. The photo information texts use none of this state and take
 * no lock.
 */
#include "gallery/SPXGalleryDateUtil.h"

#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"

using platform::foundation::Calendar;
using platform::foundation::CalendarUnit;
using platform::foundation::Date;
using platform::foundation::DateFormatter;
using platform::foundation::Locale;

namespace {

constexpr const char* kShortFormat = "MM. dd";
constexpr const char* kLongFormat = "yyyy. MM. dd";

struct State {
    Calendar calendar{"gregorian"};
    Locale locale = Locale::currentLocale();
    Date startOfYear;
    State() {
        auto now = calendar.components(CalendarUnit::Year, Date::now());
        platform::foundation::DateComponents start;
        start.year = now.year;
        start.month = 1;
        start.day = 1;
        startOfYear = calendar.dateFromComponents(start).value_or(Date());
    }
};

std::mutex stateMutex;
std::unique_ptr<State> state;

// Call with stateMutex held: the first call builds the State, and resetForTesting destroys it, so
// the reference is good only under the lock.
State& shared() {
    if (!state) state = std::make_unique<State>();
    return *state;
}

}  // namespace

std::string SPXGalleryDateUtil::dateFormatWithDate(Date date) {
    std::lock_guard lock(stateMutex);
    return date.timeIntervalSinceDate(shared().startOfYear) < 0 ? kLongFormat : kShortFormat;
}

std::string SPXGalleryDateUtil::stringWithMomentDate(Date date) {
    // dateFormatWithDate and locale() each take and release stateMutex themselves; holding it here
    // would lock a std::mutex twice on one thread.
    const std::string format = dateFormatWithDate(date);
    DateFormatter formatter;
    formatter.setCalendarIdentifier("gregorian");
    formatter.setLocale(locale());
    formatter.setDateFormat(format);
    return formatter.stringFromDate(date);
}

int SPXGalleryDateUtil::dayFromDate(Date date) {
    std::lock_guard lock(stateMutex);
    return shared().calendar.components(CalendarUnit::Day, date).day.value_or(0);
}

std::string SPXGalleryDateUtil::stringWithPhotoInfoDate(Date date) {
    DateFormatter formatter;
    formatter.setLocale(Locale("en_US_POSIX"));
    formatter.setDateFormat("yyyy/MM/dd HH:mm:ss");
    return formatter.stringFromDate(date);
}

std::optional<std::string> SPXGalleryDateUtil::stringWithExifDateTimeOriginal(std::string_view exif) {
    // "2015:03:04 10:20:30" splits into two parts, and only the date's colons become slashes:
    // "2015/03/04 10:20:30". A text without a space gives one part and a doubled space gives an
    // empty extra one; both end in nullopt.
    std::vector<std::string> parts;
    std::string part;
    for (char c : exif) {
        if (c == ' ') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    if (parts.size() != 2) return std::nullopt;
    for (char& c : parts[0])
        if (c == ':') c = '/';
    return parts[0] + " " + parts[1];
}

void SPXGalleryDateUtil::changeLocale(const Locale& locale) {
    std::lock_guard lock(stateMutex);
    shared().locale = locale;
}

Locale SPXGalleryDateUtil::locale() {
    std::lock_guard lock(stateMutex);
    return shared().locale;
}

void SPXGalleryDateUtil::resetForTesting() {
    std::lock_guard lock(stateMutex);
    state.reset();
}
