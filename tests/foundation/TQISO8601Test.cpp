/*
 * Checks ISO 8601 date text in both directions: parsing text into an instant or an error text,
 * formatting an instant, and reading formatted text back. The larger tests are tables of rows run
 * in a loop, with a trace per row so that a failure names its input. Instants are written as Unix
 * seconds, many of them as offsets from one shared constant. Where a zone matters it is passed in
 * explicitly, except in the last test, which sets the system's zone because the date helpers it
 * calls take none.
 */
#include <gtest/gtest.h>

#include "foundation/NSDateTQAdditions.h"
#include "foundation/TQISO8601Formatter.h"
#include "foundation/TQISO8601Parser.h"
#include "platform/foundation/TimeZone.h"

using platform::foundation::Date;
using platform::foundation::TimeZone;
using namespace TQISO8601Parser;

namespace {

constexpr double k20251206T10Z = 1765015200;  // 2025-12-06T10:00:00Z, a Saturday

// The lookup's result is dereferenced at once, so the name has to be one that timeZoneWithName
// knows.
TimeZone zone(const char* name) { return *TimeZone::timeZoneWithName(name); }

// Restores the system's time zone after a test that sets it.
struct SystemTimeZone {
    explicit SystemTimeZone(const char* name) { TimeZone::setSystemTimeZoneForTesting(std::string(name)); }
    // Clearing the override in the destructor covers a test that a failed ASSERT leaves early;
    // otherwise the tests after it would run in this zone.
    ~SystemTimeZone() { TimeZone::setSystemTimeZoneForTesting(std::nullopt); }
};

}  // namespace

TEST(TQISO8601Test, ValidTextsGiveTheirInstant) {
    struct Row {
        const char* text;
        double unix;
        // Rows that give no zone use UTC. It matters only for texts without an offset of their
        // own: "2025" and the last two rows.
        const char* defaultZone = "UTC";
    };
    // Most rows spell the same instant differently, so they share one expected number. An offset
    // is subtracted to reach UTC: 19:00+09:00 and 05-05 both mean 10:00Z. A fraction belongs to
    // the last unit written, so 10.5 is 10:30, 1800 seconds later. A week without a day means its
    // Monday: W49-6 is Saturday 6 December, so W49 alone is five days earlier.
    const Row rows[] = {
        {"2025-12-06T10:00:00Z", k20251206T10Z},
        {"20251206T100000Z", k20251206T10Z},
        {"2025-12-06T19:00:00+09:00", k20251206T10Z},
        {"2025-12-06T19:00+0900", k20251206T10Z},
        {"2025-12-06T05-05", k20251206T10Z},
        {"2025-12-06T10:00:00.25Z", k20251206T10Z + 0.25},
        {"2025-12-06T10:00:00,5Z", k20251206T10Z + 0.5},
        {"2025-12-06T10.5Z", k20251206T10Z + 1800},  // a fraction of the hour
        {"2025-12-06T1000Z", k20251206T10Z},
        {"2025-340T10:00:00Z", k20251206T10Z},      // ordinal
        {"2025340T10Z", k20251206T10Z},
        {"2025-W49-6T10:00:00Z", k20251206T10Z},    // week
        {"2025W496T100000Z", k20251206T10Z},
        {"2025-W49T10Z", k20251206T10Z - 5 * 86400},  // the week's Monday
        {"2025-12-06T24:00:00Z", 1765065600},       // the end of the day is the next one's start
        {"2016-12-31T23:59:60Z", 1483228800},       // a leap second
        {"2020-W53-7T00:00Z", 1609632000},          // 2020 has 53 weeks
        {"2024-366T00:00Z", 1735603200},            // a leap year's last day
        {"2025", 1735689600},
        {"2025-12-06T19:00", k20251206T10Z, "Asia/Tokyo"},  // no zone: the default zone's wall clock
        {"2025-12-06T05:00", k20251206T10Z, "America/New_York"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const Result result = ISO8601ParseDateString(row.text, zone(row.defaultZone));
        // The streamed message is evaluated only when the expectation fails, so the error is
        // dereferenced only when there is one.
        EXPECT_FALSE(result.error) << *result.error;
        // ASSERT rather than EXPECT, because the next line dereferences the date. A failure here
        // ends the whole test, and the remaining rows are not run.
        ASSERT_TRUE(result.date);
        // The comparison allows four units in the last place, about a microsecond at this
        // magnitude. The fractions .25 and .5 are exact in binary, so they add no rounding of
        // their own.
        EXPECT_DOUBLE_EQ(result.date->timeIntervalSince1970(), row.unix);
    }
}

TEST(TQISO8601Test, EachRefusalHasItsErrorText) {
    struct Row {
        // Optional, so that a missing text and an empty one can be separate rows: they are refused
        // with different errors.
        std::optional<std::string_view> text;
        const char* error;
    };
    // The rows separate text that stops too soon, text with a wrong character, and well-formed
    // text whose number is out of range. The limits depend on the year: day 366 and 29 February
    // are refused for 2025, which is no leap year. Hour 24 is accepted only as the exact end of a
    // day, so 24:00:01 fails although 24:00:00 parses in the test above. Mixing the two styles, as
    // in 2025-1206, is a character error.
    const Row rows[] = {
        {std::nullopt, kNullStringError},
        {"", kUnexpectedEndError},
        {"202", kUnexpectedEndError},
        {"2025-12-0", kUnexpectedEndError},
        {"202512", kUnexpectedEndError},
        {"2025-12-06T10:", kUnexpectedEndError},
        {"2025-12-06T10:00:00.", kUnexpectedEndError},
        {"2025-12-06T10:00:00+09:", kUnexpectedEndError},
        {"2025-1a-06", kUnexpectedCharacterError},
        {"2025-12-06X10:00", kUnexpectedCharacterError},
        {"2025-12-06 10:00:00", kUnexpectedCharacterError},
        {"2025-12-06T10:00:00Zjunk", kUnexpectedCharacterError},
        {"2025-1206", kUnexpectedCharacterError},
        {"2025-000", kInvalidOrdinalDateError},
        {"2025-366", kInvalidOrdinalDateError},
        {"2025-13-01", kInvalidGregorianUnitError},
        {"2025-02-29", kInvalidGregorianUnitError},
        {"2025-00-10", kInvalidGregorianUnitError},
        {"2025-W53-1", kInvalidGregorianUnitError},  // 2025 has 52 weeks
        {"2025-W01-8", kInvalidGregorianUnitError},
        {"2025-12-06T25:00Z", kInvalidGregorianUnitError},
        {"2025-12-06T24:00:01Z", kInvalidGregorianUnitError},
        {"2025-12-06T10:60Z", kInvalidGregorianUnitError},
        {"2025-12-06T10:00+24:00", kInvalidGregorianUnitError},
        {"P1D", kUnsupportedFormError},
        {"R5/2025-01-01T00:00Z/P1D", kUnsupportedFormError},
        {"2025-01-01/2025-02-01", kUnsupportedFormError},
    };
    for (const auto& row : rows) {
        // The first row has no text, so the trace needs a substitute before the optional may be
        // dereferenced.
        SCOPED_TRACE(row.text ? std::string(*row.text) : "(no text)");
        const Result result = ISO8601ParseDateString(row.text);
        EXPECT_FALSE(result.date);
        // The exact text is compared, not just its presence, so changing which check comes first
        // in the parser can fail a row even though the input is still refused.
        EXPECT_EQ(result.error, row.error);
    }
}

TEST(TQISO8601Test, FormatterWritesEachFormZoneAndFraction) {
    // The extra 15.75 seconds make the cut visible: without fraction digits the text ends in 15,
    // with two digits in 15,75.
    const Date date = Date::withTimeIntervalSince1970(k20251206T10Z + 15.75);
    struct Row {
        const char* note;
        TQISO8601Formatter formatter;
        const char* expected;
    };
    // Starts from the formatter's defaults and pins UTC before applying the change, so a row that
    // sets its own zone wins and the others don't depend on the machine's zone.
    auto make = [](auto change) {
        TQISO8601Formatter formatter;
        formatter.timeZone = TimeZone::UTC();
        change(formatter);
        return formatter;
    };
    const Row rows[] = {
        {"calendar in UTC", make([](auto&) {}), "2025-12-06T10:00:15Z"},
        {"another zone's wall clock", make([](auto& f) { f.timeZone = zone("Asia/Tokyo"); }), "2025-12-06T19:00:15+09:00"},
        {"west of UTC", make([](auto& f) { f.timeZone = zone("America/New_York"); }), "2025-12-06T05:00:15-05:00"},
        {"basic", make([](auto& f) {
             f.timeZone = zone("Asia/Tokyo");
             // Date and time separators and the colon in the offset are separate settings; a fully
             // basic text such as 20251206T190015+0900 is asked for with both.
             f.useExtendedFormat = false;
             f.timeZoneStyle = TQISO8601Formatter::TimeZoneStyle::Basic;
         }),
         "20251206T190015+0900"},
        {"ordinal", make([](auto& f) { f.format = TQISO8601Formatter::Format::Ordinal; }), "2025-340T10:00:15Z"},
        {"week", make([](auto& f) { f.format = TQISO8601Formatter::Format::Week; }), "2025-W49-6T10:00:15Z"},
        {"fraction after a comma", make([](auto& f) {
             f.fractionDigits = 2;
             f.fractionSeparator = ',';
         }),
         "2025-12-06T10:00:15,75Z"},
        {"date only", make([](auto& f) { f.includeTime = false; }), "2025-12-06"},
        {"no zone", make([](auto& f) { f.timeZoneStyle = TQISO8601Formatter::TimeZoneStyle::None; }), "2025-12-06T10:00:15"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(row.formatter.stringFromDate(date), row.expected);
    }

    // Fractions are cut, never carried into the next second.
    TQISO8601Formatter cut = make([](auto& f) { f.fractionDigits = 3; });
    // Rounding 59.9999 to three digits would give 60.000 and force a carry into the minute;
    // cutting gives 59.999.
    EXPECT_EQ(cut.stringFromDate(Date::withTimeIntervalSince1970(k20251206T10Z + 59.9999)), "2025-12-06T10:00:59.999Z");
    // The week-numbering year differs from the calendar year near its ends.
    TQISO8601Formatter week = make([](auto& f) {
        f.format = TQISO8601Formatter::Format::Week;
        f.includeTime = false;
    });
    // An ISO week belongs to the year that holds its Thursday. Friday 2021-01-01 follows Thursday
    // 31 December, so it is still in 2020's week 53; Monday 2024-12-30 precedes Thursday 2
    // January, so it already opens 2025.
    EXPECT_EQ(week.stringFromDate(Date::withTimeIntervalSince1970(1609459200)), "2020-W53-5");  // 2021-01-01
    EXPECT_EQ(week.stringFromDate(Date::withTimeIntervalSince1970(1735516800)), "2025-W01-1");  // 2024-12-30
}

TEST(TQISO8601Test, EveryFormReadsBackWhatItWrote) {
    // Whole seconds only, because the formatter's default writes no fraction and the comparison
    // below is exact. The second date is 2021-01-01T01:01:01Z, whose week form carries the year
    // 2020; the third is a leap day.
    const Date dates[] = {Date::withTimeIntervalSince1970(k20251206T10Z), Date::withTimeIntervalSince1970(1609459200 + 3661),
                          Date::withTimeIntervalSince1970(951782400)};  // 2000-02-29
    for (auto format : {TQISO8601Formatter::Format::Calendar, TQISO8601Formatter::Format::Ordinal,
                        TQISO8601Formatter::Format::Week}) {
        for (bool extended : {true, false}) {
            TQISO8601Formatter formatter;
            formatter.format = format;
            formatter.useExtendedFormat = extended;
            // An offset of five and a half hours makes the minutes of the offset count; a zone on
            // the full hour would hide their loss.
            formatter.timeZone = zone("Asia/Kolkata");
            for (const Date date : dates) {
                const std::string text = formatter.stringFromDate(date);
                SCOPED_TRACE(text);
                EXPECT_EQ(formatter.dateFromString(text), date);
            }
        }
    }
}

TEST(TQISO8601Test, DateCategoryReadsWritesAndCompactsOffsets) {
    // Has to stand before the calls below: text without a zone is read as Tokyo time, and the
    // written string takes its +09:00 from here.
    SystemTimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(NSDateTQAdditions::dateFromISO8601("2025-12-06T10:00:00Z"), Date::withTimeIntervalSince1970(k20251206T10Z));
    EXPECT_EQ(NSDateTQAdditions::dateFromISO8601("2025-12-06T19:00:00"), Date::withTimeIntervalSince1970(k20251206T10Z));
    EXPECT_FALSE(NSDateTQAdditions::dateFromISO8601(std::nullopt));
    EXPECT_FALSE(NSDateTQAdditions::dateFromISO8601("2025-13-01"));
    EXPECT_EQ(NSDateTQAdditions::ISO8601String(Date::withTimeIntervalSince1970(k20251206T10Z)), "2025-12-06T19:00:00+09:00");

    struct Row {
        const char* text;
        const char* expected;
    };
    // Only the colon inside a trailing offset of the form +hh:mm or -hh:mm goes away. Colons of
    // the time stay, as do texts without such an offset: Z, a bare time, or a one-digit hour like
    // +9:00.
    const Row rows[] = {
        {"2025-12-06T19:00:00+09:00", "2025-12-06T19:00:00+0900"},
        {"2025-12-06T04:30:00-05:30", "2025-12-06T04:30:00-0530"},
        {"2025-12-06T10:00:00Z", "2025-12-06T10:00:00Z"},
        {"10:00:00", "10:00:00"},
        {"+9:00", "+9:00"},
    };
    for (const auto& row : rows) EXPECT_EQ(NSDateTQAdditions::converFormatWithISO8601TZDFormat(row.text), row.expected);
}
