/*
 * Checks that DateFormatter turns dates into text and back for a set of fixed patterns, and that
 * parsing refuses whatever doesn't match exactly. Locale, time zone, calendar and pattern together
 * decide the result, and any of them may change between two uses of the same formatter. Most tests
 * get a formatter from one helper that fixes the locale, so the results don't depend on the host's
 * language.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"

using namespace platform::foundation;

namespace {

// 2015-03-04 21:05:09 in Tokyo (12:05:09 UTC).
const Date kSample = Date::withTimeIntervalSince1970(1425470709);

// The zone must be a known name, because the lookup is dereferenced unchecked.
std::unique_ptr<DateFormatter> posixFormatter(std::string_view format, const char* zone = "Asia/Tokyo") {
    auto formatter = std::make_unique<DateFormatter>();
    formatter->setLocale(Locale("en_US_POSIX"));
    formatter->setTimeZone(*TimeZone::timeZoneWithName(zone));
    formatter->setDateFormat(format);
    return formatter;
}

}  // namespace

TEST(DateFormatterTest, ThePhonesPatternsFormatAndParseBack) {
    struct Row {
        const char* format;
        const char* text;
    };
    const Row rows[] = {
        {"yyyy-MM-dd'T'HH:mm:ssZ", "2015-03-04T21:05:09+0900"},
        {"MMM d, yyyy h:mm:ss a", "Mar 4, 2015 9:05:09 PM"},
        {"yyyyMMddHHmmss", "20150304210509"},
        {"yyyy:MM:dd' 'HH:mm:ss", "2015:03:04 21:05:09"},
        {"yy-MM-dd HH:mm:ss", "15-03-04 21:05:09"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        const auto formatter = posixFormatter(row.format);
        EXPECT_EQ(formatter->stringFromDate(kSample), row.text);
        // Each pattern holds the date and the time down to the second, so parsing gives back the
        // very same instant.
        EXPECT_EQ(formatter->dateFromString(row.text), kSample);
    }
    const auto day = posixFormatter("yyyy-MM-dd");
    EXPECT_EQ(day->stringFromDate(kSample), "2015-03-04");
    // Fields that the pattern lacks start at zero in the formatter's zone, not in UTC.
    EXPECT_EQ(day->dateFromString("2015-03-04"), Date::withTimeIntervalSince1970(1425394800));  // Tokyo midnight
}

TEST(DateFormatterTest, ParsingIsStrict) {
    const auto formatter = posixFormatter("yyyy-MM-dd");
    // 30 February is refused and not rolled over to 2 March, and text left over after a full match
    // is an error too.
    for (const char* bad : {"2015-03-04 trailing", "2015/03/04", "", "2015-02-30", "March"}) {
        EXPECT_FALSE(formatter->dateFromString(bad).has_value()) << bad;
    }
    DateFormatter empty;
    EXPECT_EQ(empty.stringFromDate(kSample), "");
    EXPECT_FALSE(empty.dateFromString("2015").has_value());
}

TEST(DateFormatterTest, TwoDigitYearsFallInTheCenturyFrom1950) {
    const auto formatter = posixFormatter("yy-MM-dd", "UTC");
    const auto year = [&](const char* text) {
        auto calendar = Calendar::calendarWithIdentifier("gregorian");
        calendar->setTimeZone(TimeZone::UTC());
        return calendar->components(CalendarUnit::Year, *formatter->dateFromString(text)).year;
    };
    // Two digits cover the hundred years from 1950 to 2049, so 49 and 50 lie at opposite ends of
    // the range.
    EXPECT_EQ(year("49-12-31"), 2049);
    EXPECT_EQ(year("50-01-01"), 1950);
}

TEST(DateFormatterTest, SettingsTakeEffectAfterTheFormatterWasUsed) {
    const auto formatter = posixFormatter("HH:mm MMM", "UTC");
    // This first use matters: anything the formatter prepared here has to be renewed by the
    // setters that follow.
    EXPECT_EQ(formatter->stringFromDate(kSample), "12:05 Mar");
    formatter->setTimeZone(*TimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(formatter->stringFromDate(kSample), "21:05 Mar");
    formatter->setLocale(Locale("ja_JP"));
    EXPECT_EQ(formatter->stringFromDate(kSample), "21:05 3\xE6\x9C\x88");  // "3月"
    formatter->setDateFormat("y");
    formatter->setCalendar(*Calendar::calendarWithIdentifier("japanese"));
    EXPECT_EQ(formatter->stringFromDate(kSample), "27");
    formatter->setCalendarIdentifier("gregorian");
    EXPECT_EQ(formatter->stringFromDate(kSample), "2015");
}

TEST(DateFormatterTest, FractionsOfASecondAreTruncated) {
    const auto formatter = posixFormatter("HH:mm:ss", "UTC");
    EXPECT_EQ(formatter->stringFromDate(kSample.addingTimeInterval(0.999)), "12:05:09");
    // Truncation goes towards the earlier second: a millisecond before 12:05:09 reads as 12:05:08.
    EXPECT_EQ(formatter->stringFromDate(kSample.addingTimeInterval(-0.001)), "12:05:08");
}
