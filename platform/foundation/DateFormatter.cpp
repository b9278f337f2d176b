/*
 * Formats and parses dates with an ICU formatter that is built lazily from four stored settings.
 * Each setter stores its value and drops the kept formatter, and the next stringFromDate or
 * dateFromString builds a new one through icuFormatter. One mutex covers the settings and the
 * formatter together, so a change can't slip in between building and use.
 */
#include "platform/foundation/DateFormatter.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <mutex>

#include "platform/foundation/Calendar.h"

namespace platform::foundation {

namespace {

// 1950-01-01 00:00:00 UTC in ICU milliseconds: the start of the hundred years that two-digit
// years are read into.
constexpr double kTwoDigitStartMillis = -631152000000.0;

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

struct DateFormatter::Impl {
    // Guards each field below. It is mutable, like the formatter, because const methods lock it
    // and may have to build.
    mutable std::mutex mutex;
    std::string format;
    Locale locale = Locale::currentLocale();
    TimeZone zone = TimeZone::systemTimeZone();
    std::string calendar = "gregorian";
    // Built on first use after a change; nullptr while stale.
    mutable std::unique_ptr<icu::SimpleDateFormat> formatter;

    // The kept ICU formatter, built anew when a setting changed. Called under the lock.
    icu::SimpleDateFormat* icuFormatter() const {
        if (formatter) return formatter.get();
        // The calendar travels as a locale keyword, replacing any calendar of the locale.
        std::string name = locale.localeIdentifier();
        // Everything from '@' on is cut, so other keywords go too: "de_DE@calendar=buddhist"
        // becomes "de_DE@calendar=gregorian". Without an '@', find gives npos and substr keeps the
        // whole name.
        name = name.substr(0, name.find('@')) + "@calendar=" + calendar;
        const icu::Locale icuLocale(name.c_str());
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(unicode(format), icuLocale, status);
        if (U_FAILURE(status)) {
            // A pattern ICU refuses formats as nothing and parses nothing.
            status = U_ZERO_ERROR;
            made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), icuLocale, status);
            // The kept formatter stays empty here, so the next call tries to build again.
            if (U_FAILURE(status)) return nullptr;
        }
        // The formatter takes ownership of the raw pointer createTimeZone returns, so nothing here
        // deletes it.
        made->adoptTimeZone(icu::TimeZone::createTimeZone(unicode(zone.name())));
        // Out-of-range fields, such as month 13, are refused instead of rolling over into the next
        // year.
        made->setLenient(false);
        status = U_ZERO_ERROR;
        // In UTC a "yy" of 50 reads as 1950 and 49 as 2049.
        made->set2DigitYearStart(kTwoDigitStartMillis, status);
        formatter = std::move(made);
        return formatter.get();
    }
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can destroy Impl only where the type is complete.
DateFormatter::~DateFormatter() = default;

std::string DateFormatter::dateFormat() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->format;
}

void DateFormatter::setDateFormat(std::string_view format) {
    std::lock_guard lock(impl_->mutex);
    impl_->format = format;
    impl_->formatter.reset();
}

Locale DateFormatter::locale() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->locale;
}

void DateFormatter::setLocale(const Locale& locale) {
    std::lock_guard lock(impl_->mutex);
    impl_->locale = locale;
    impl_->formatter.reset();
}

TimeZone DateFormatter::timeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone;
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
    std::lock_guard lock(impl_->mutex);
    impl_->zone = zone;
    impl_->formatter.reset();
}

std::string DateFormatter::calendarIdentifier() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->calendar;
}

// Takes no lock itself: setCalendarIdentifier does, and std::mutex must not be locked twice by one
// thread.
void DateFormatter::setCalendar(const Calendar& calendar) { setCalendarIdentifier(calendar.calendarIdentifier()); }

void DateFormatter::setCalendarIdentifier(std::string_view identifier) {
    std::lock_guard lock(impl_->mutex);
    impl_->calendar = identifier;
    impl_->formatter.reset();
}

// Flooring goes towards the past on both sides of 1970: -0.0005 s is -0.5 ms and becomes -1 ms,
// where a plain cast would give 0.
std::string DateFormatter::stringFromDate(Date date) const {
    std::lock_guard lock(impl_->mutex);
    auto* formatter = impl_->icuFormatter();
    if (!formatter) return {};
    icu::UnicodeString text;
    // Seconds are shown truncated, not rounded: 12:00:00.9 is still 12:00:00.
    formatter->format(std::floor(date.timeIntervalSince1970() * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    // An empty pattern could otherwise count as matching empty text, as zero characters read
    // equals zero length.
    if (impl_->format.empty()) return std::nullopt;
    auto* formatter = impl_->icuFormatter();
    if (!formatter) return std::nullopt;
    const icu::UnicodeString input = unicode(text);
    icu::ParsePosition position(0);
    const UDate millis = formatter->parse(input, position);
    // ICU stops quietly at the first character the pattern doesn't cover: "2020-01-02x" under
    // "yyyy-MM-dd" ends at index 10 of 11 and is refused. Both numbers count UTF-16 units, so the
    // UTF-8 size of `text` would not do.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return Date::withTimeIntervalSince1970(millis / 1000.0);
}

}  // namespace platform::foundation
