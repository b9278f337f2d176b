/*
 * Turns one ISO 8601 date, with optional time and zone, into an instant. A forward-only Reader
 * passes over the text once: readDay yields a day number, readTime seconds within the day, and
 * readZone an offset if one is written. These combine into a wall-clock count that is then shifted
 * to UTC. The helpers report errors by throwing Failure, which the entry function turns into the
 * error text of its result. The calendar functions count days from 1970-01-01 and serve the
 * formatter as well.
 */
#include "foundation/TQISO8601Parser.h"

#include <cmath>

namespace TQISO8601Parser {

using platform::foundation::Date;
using platform::foundation::TimeZone;

// MARK: - Calendar arithmetic

bool isLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Counts years from March, so the leap day falls at the end of a year, and groups them into
// 400-year eras of 146097 days. 1970-01-01 is day 306 of March-based year 1969: era 4 gives 584388
// days, the rest 135080, and subtracting 719468 leaves 0.
long long daysFromCivil(long long year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

CivilDay civilFromDays(long long days) {
    days += 719468;
    // Division truncates towards zero, so negative counts are first moved down to make this a
    // floor; dayOfEra then stays within 0 to 146096.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
    return {static_cast<long long>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

unsigned isoWeekday(long long days) {
    // 1970-01-01 was a Thursday (4).
    const long long weekday = ((days % 7) + 7 + 3) % 7;  // 0 Monday
    return static_cast<unsigned>(weekday) + 1;
}

// January 4 lies in week 1 by definition, so stepping back to its Monday gives the start. January
// 4 2025 is a Saturday, 6, which leads back 5 days to 2024-12-30.
long long firstDayOfWeekYear(long long year) {
    const long long january4 = daysFromCivil(year, 1, 4);
    return january4 - (isoWeekday(january4) - 1);
}

namespace {

// The month indexes the table and must be 1 to 12; callers test that earlier in the same && chain.
unsigned daysInMonth(long long year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Both ends are Mondays, so the difference is 364 or 371 days, giving 52 or 53.
unsigned weeksInYear(long long year) { return static_cast<unsigned>((firstDayOfWeekYear(year + 1) - firstDayOfWeekYear(year)) / 7); }

// MARK: - Reading

struct Failure {
    // Only the pointer travels, on into the returned result, so it must name text that outlives
    // the parse.
    const char* text;
};

// A cursor over text it does not own. A failed take or peek leaves the position alone, so a caller
// can try one form after another.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[at_]; }
    bool peekDigit() const { return !atEnd() && isDigit(text_[at_]); }
    bool take(char c) {
        // The atEnd test is needed because peek gives '\0' at the end, which would otherwise match
        // a '\0' asked for.
        if (peek() != c || atEnd()) return false;
        ++at_;
        return true;
    }
    // The number of digits in the run that starts here.
    std::size_t digitRun() const {
        std::size_t n = 0;
        while (at_ + n < text_.size() && isDigit(text_[at_ + n])) ++n;
        return n;
    }
    // Exactly `count` digits: too few is an early end or a wrong character.
    unsigned digits(std::size_t count) {
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (atEnd()) throw Failure{kUnexpectedEndError};
            if (!isDigit(text_[at_])) throw Failure{kUnexpectedCharacterError};
            value = value * 10 + static_cast<unsigned>(text_[at_++] - '0');
        }
        return value;
    }
    // A fraction after "." or ",", as a part of one; 0 when there is none.
    double fraction() {
        if (peek() != '.' && peek() != ',') return 0;
        ++at_;
        if (atEnd()) throw Failure{kUnexpectedEndError};
        if (!peekDigit()) throw Failure{kUnexpectedCharacterError};
        double value = 0, scale = 0.1;
        while (peekDigit()) {
            value += scale * (text_[at_++] - '0');
            scale /= 10;
        }
        return value;
    }
    void expectEnd() const {
        if (!atEnd()) throw Failure{kUnexpectedCharacterError};
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    std::string_view text_;
    std::size_t at_ = 0;
};

void check(bool valid, const char* error = kInvalidGregorianUnitError) {
    if (!valid) throw Failure{error};
}

// The day of the date part, as days from 1970-01-01.
long long readDay(Reader& in) {
    const long long year = in.digits(4);
    if (in.atEnd()) return daysFromCivil(year, 1, 1);
    const bool extended = in.take('-');
    if (!extended && !in.peekDigit() && in.peek() != 'W') {
        if (in.peek() == 'T') return daysFromCivil(year, 1, 1);
        throw Failure{kUnexpectedCharacterError};
    }

    if (in.take('W')) {
        const unsigned week = in.digits(2);
        // A week without a weekday means its Monday.
        unsigned weekday = 1;
        if (extended ? in.take('-') : in.peekDigit()) weekday = in.digits(1);
        check(week >= 1 && week <= weeksInYear(year) && weekday >= 1 && weekday <= 7);
        return firstDayOfWeekYear(year) + (week - 1) * 7 + (weekday - 1);
    }

    // The length of the run picks the form before anything is consumed: three digits are an
    // ordinal day, two after a dash a month, four without a dash month and day.
    const std::size_t run = in.digitRun();
    if (run == 3) {
        const unsigned ordinal = in.digits(3);
        check(ordinal >= 1 && ordinal <= (isLeapYear(year) ? 366u : 365u), kInvalidOrdinalDateError);
        return daysFromCivil(year, 1, 1) + ordinal - 1;
    }
    if (extended && run >= 2) {
        const unsigned month = in.digits(2);
        unsigned day = 1;
        if (in.take('-')) day = in.digits(2);
        else if (in.peekDigit()) throw Failure{kUnexpectedCharacterError};
        check(month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month));
        return daysFromCivil(year, month, day);
    }
    if (!extended && run == 4) {
        const unsigned month = in.digits(2);
        const unsigned day = in.digits(2);
        check(month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month));
        return daysFromCivil(year, month, day);
    }
    // A run of another length: where it stops is the fault.
    in.digits(run);
    // "202512" comes here: a basic month without its day ends too early.
    if (in.atEnd()) throw Failure{kUnexpectedEndError};
    throw Failure{kUnexpectedCharacterError};
}

// Seconds since the start of the day.
double readTime(Reader& in) {
    const unsigned hour = in.digits(2);
    double seconds = hour * 3600.0;
    double unit = 3600;
    unsigned minute = 0;
    double second = 0;
    const bool extended = in.take(':');
    if (extended || in.peekDigit()) {
        minute = in.digits(2);
        unit = 60;
        if (extended ? in.take(':') : in.peekDigit()) {
            second = in.digits(2);
            unit = 1;
        }
    }
    // The fraction belongs to the smallest unit written: "09:30,5" adds 0.5 x 60 = 30 seconds,
    // "09.5" adds 1800.
    const double fraction = in.fraction();
    // Second 60 is let through for leap seconds; 23:59:60 gives 86400, the start of the next day.
    check(hour <= 24 && minute <= 59 && second <= 60);
    // Hour 24 is accepted only as midnight at the end of the day.
    check(hour < 24 || (minute == 0 && second == 0 && fraction == 0));
    return seconds + minute * 60.0 + second + fraction * unit;
}

// The zone's offset from UTC in seconds, or nullopt when the text names none.
std::optional<int> readZone(Reader& in) {
    if (in.atEnd()) return std::nullopt;
    if (in.take('Z')) return 0;
    const char sign = in.peek();
    if (sign != '+' && sign != '-') throw Failure{kUnexpectedCharacterError};
    in.take(sign);
    const unsigned hours = in.digits(2);
    unsigned minutes = 0;
    if (in.take(':') || in.peekDigit()) minutes = in.digits(2);
    check(hours <= 23 && minutes <= 59);
    const int offset = static_cast<int>(hours * 3600 + minutes * 60);
    return sign == '-' ? -offset : offset;
}

// The instant of a wall-clock time (seconds since 1970 as if it were UTC) in the zone.
double wallClockToUnix(double wall, const TimeZone& zone) {
    const auto offsetAt = [&zone](double unix) { return zone.secondsFromGMTForDate(Date::withTimeIntervalSince1970(unix)); };
    // The offset depends on the instant being sought, so a first guess finds a nearby one and the
    // offset is asked again there. For 04:00 in New York on 2025-03-09, the first offset is -5
    // hours, the guess 09:00 UTC falls after the clock change, and -4 hours gives 08:00 UTC.
    const double guess = wall - offsetAt(wall);
    return wall - offsetAt(guess);
}

}  // namespace

Result ISO8601ParseDateString(std::optional<std::string_view> text, std::optional<TimeZone> defaultTimeZone) {
    if (!text) return {std::nullopt, kNullStringError};
    // Forms that are not a single date: recurring intervals, durations, intervals.
    if (text->starts_with('R') || text->starts_with('P') || text->find('/') != std::string_view::npos)
        return {std::nullopt, kUnsupportedFormError};
    try {
        Reader in(*text);
        const long long day = readDay(in);
        double time = 0;
        if (in.take('T')) time = readTime(in);
        const auto offset = readZone(in);
        in.expectEnd();
        const double wall = static_cast<double>(day) * 86400.0 + time;
        // A written offset wins over the default zone: 09:30 with +09:00 is 00:30 UTC.
        const double unix = offset ? wall - *offset : wallClockToUnix(wall, defaultTimeZone.value_or(TimeZone::systemTimeZone()));
        return {Date::withTimeIntervalSince1970(unix), std::nullopt};
    } catch (const Failure& failure) {
        return {std::nullopt, failure.text};
    }
}

}  // namespace TQISO8601Parser
