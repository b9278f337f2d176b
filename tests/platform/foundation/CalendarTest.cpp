/*
 * Checks time zone lookup and calendar arithmetic against known instants, mostly one sample moment
 * seen from different zones. TimeZone supplies the offset from GMT, and Calendar uses its zone to
 * split a Date into components, to build one from components and to move it by calendar units.
 * Components that are not asked for stay unset, so whole DateComponents values can be compared.
 * Some tests change the TZ variable or the system zone override, which the whole process shares.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/TimeZone.h"

using namespace platform::foundation;

namespace {

// 2015-03-04 12:34:56 UTC, a Wednesday.
const Date kSample = Date::withTimeIntervalSince1970(1425472496);

// The zone name must be a known one, because the lookup result is dereferenced without a check.
std::shared_ptr<Calendar> gregorianIn(const char* zone) {
    auto calendar = Calendar::calendarWithIdentifier("gregorian");
    calendar->setTimeZone(*TimeZone::timeZoneWithName(zone));
    return calendar;
}

}  // namespace

TEST(TimeZoneTest, NamedAndFixedZones) {
    ASSERT_TRUE(TimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(TimeZone::timeZoneWithName("Asia/Tokyo")->secondsFromGMTForDate(kSample), 9 * 3600);
    EXPECT_FALSE(TimeZone::timeZoneWithName("Mars/Olympus_Mons"));
    EXPECT_FALSE(TimeZone::timeZoneWithName(""));

    // Daylight saving: New York is 5 hours behind in winter, 4 in summer.
    const auto newYork = TimeZone::timeZoneWithName("America/New_York");
    // The two instants are midnight UTC on 1 January and on 1 July 2015.
    EXPECT_EQ(newYork->secondsFromGMTForDate(Date::withTimeIntervalSince1970(1420070400)), -5 * 3600);  // January
    EXPECT_EQ(newYork->secondsFromGMTForDate(Date::withTimeIntervalSince1970(1435708800)), -4 * 3600);  // July

    // An offset that is no whole hour must survive, here 3 hours 30 minutes behind GMT, or -12600
    // seconds.
    EXPECT_EQ(TimeZone::timeZoneForSecondsFromGMT(-(3 * 3600 + 1800)).secondsFromGMTForDate(kSample), -(3 * 3600 + 1800));
    EXPECT_EQ(TimeZone::UTC().secondsFromGMTForDate(kSample), 0);
}

TEST(TimeZoneTest, SystemZoneFollowsTZInItsSpellings) {
    struct Row {
        const char* tz;
        int offset;
    };
    // POSIX rules count the offset westwards, so JST-9 lies 9 hours east of GMT and <+0545>-5:45
    // lies 5 hours 45 minutes east.
    const Row rows[] = {
        {"Asia/Tokyo", 9 * 3600},
        {":Asia/Tokyo", 9 * 3600},
        {"/usr/share/zoneinfo/Asia/Kolkata", 5 * 3600 + 1800},
        {"JST-9", 9 * 3600},
        {"<+0545>-5:45", 5 * 3600 + 45 * 60},
        {"UTC", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tz);
        // Nothing is reset between the rows, so systemTimeZone has to notice the new TZ value by
        // itself.
        setenv("TZ", row.tz, 1);
        EXPECT_EQ(TimeZone::systemTimeZone().secondsFromGMTForDate(kSample), row.offset);
    }
    // The override wins over TZ. Clearing it brings TZ back, which still holds "UTC" from the last
    // row above; the final expectation depends on that row staying last.
    TimeZone::setSystemTimeZoneForTesting("America/Sao_Paulo");
    EXPECT_EQ(TimeZone::systemTimeZone().name(), "America/Sao_Paulo");
    TimeZone::setSystemTimeZoneForTesting(std::nullopt);
    EXPECT_EQ(TimeZone::systemTimeZone().name(), "UTC");
}

TEST(CalendarTest, ComponentsAreTakenInTheCalendarsZone) {
    const auto all = CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day | CalendarUnit::Hour |
                     CalendarUnit::Minute | CalendarUnit::Second | CalendarUnit::Weekday;
    const DateComponents tokyo = gregorianIn("Asia/Tokyo")->components(all, kSample);
    // 12:34:56 UTC plus 9 hours is 21:34:56. Weekdays count from Sunday as 1, so Wednesday is 4.
    EXPECT_EQ(tokyo, (DateComponents{.year = 2015, .month = 3, .day = 4, .hour = 21, .minute = 34, .second = 56, .weekday = 4}));

    // Honolulu is 10 hours behind UTC, so 12:34 becomes 02:34 on the same day.
    const DateComponents honolulu = gregorianIn("Pacific/Honolulu")->components(CalendarUnit::Day | CalendarUnit::Hour, kSample);
    EXPECT_EQ(honolulu.day, 4);
    EXPECT_EQ(honolulu.hour, 2);
    EXPECT_FALSE(honolulu.year.has_value());  // not asked for
}

TEST(CalendarTest, DatesFromComponentsRollOverAndRoundTrip) {
    const auto calendar = gregorianIn("Asia/Tokyo");
    const auto units = CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day | CalendarUnit::Hour |
                       CalendarUnit::Minute | CalendarUnit::Second;
    EXPECT_EQ(calendar->dateFromComponents(calendar->components(units, kSample)), kSample);

    // Day 0 is the last day of the month before; month 13 is January of the next year.
    const auto march0 = calendar->dateFromComponents({.year = 2016, .month = 3, .day = 0});
    // 2016 is a leap year, so the day before 1 March is the 29th.
    EXPECT_EQ(calendar->components(CalendarUnit::Month | CalendarUnit::Day, *march0), (DateComponents{.month = 2, .day = 29}));
    const auto month13 = calendar->dateFromComponents({.year = 2015, .month = 13, .day = 1});
    EXPECT_EQ(calendar->components(CalendarUnit::Year | CalendarUnit::Month, *month13), (DateComponents{.year = 2016, .month = 1}));
}

TEST(CalendarTest, AddingKeepsTheCalendarRules) {
    const auto calendar = gregorianIn("Asia/Tokyo");
    const auto leapDay = *calendar->dateFromComponents({.year = 2016, .month = 2, .day = 29, .hour = 10});
    // 29 February doesn't exist in 2017, so the result is held at the 28th and doesn't spill into
    // March.
    const auto nextYear = calendar->dateByAddingUnit(CalendarUnit::Year, 1, leapDay);
    EXPECT_EQ(calendar->components(CalendarUnit::Month | CalendarUnit::Day, *nextYear), (DateComponents{.month = 2, .day = 28}));
    EXPECT_EQ(calendar->dateByAddingUnit(CalendarUnit::Day, -1, leapDay)->timeIntervalSinceDate(leapDay), -86400);

    // Across a daylight-saving change a day is 23 hours, not 24 (New York, 2015-03-08).
    const auto newYork = gregorianIn("America/New_York");
    // Noon on 7 March is 17:00 UTC, and noon on 8 March, after the clocks went forward, is 16:00
    // UTC. The clock time is kept and the elapsed time shrinks to 23 hours.
    const auto before = *newYork->dateFromComponents({.year = 2015, .month = 3, .day = 7, .hour = 12});
    EXPECT_EQ(newYork->dateByAddingComponents({.day = 1}, before)->timeIntervalSinceDate(before), 23 * 3600);

    // Calendar arithmetic works in whole units, but the quarter second of the start date must not
    // get lost on the way.
    const Date fractional = kSample.addingTimeInterval(0.25);
    EXPECT_DOUBLE_EQ(calendar->dateByAddingUnit(CalendarUnit::Minute, 1, fractional)->timeIntervalSinceDate(fractional), 60.0);
}

TEST(CalendarTest, StartOfDayAndSameDay) {
    const auto calendar = gregorianIn("Asia/Tokyo");
    // Midnight in Tokyo is 15:00 UTC on 3 March. Start and sample therefore share a day in Tokyo
    // but not in UTC, which shows that the calendar's zone decides.
    const Date start = calendar->startOfDayForDate(kSample);
    EXPECT_EQ(calendar->components(CalendarUnit::Day | CalendarUnit::Hour | CalendarUnit::Minute, start),
              (DateComponents{.day = 4, .hour = 0, .minute = 0}));
    EXPECT_TRUE(calendar->isDateInSameDayAsDate(start, kSample));
    EXPECT_FALSE(calendar->isDateInSameDayAsDate(start.addingTimeInterval(-1), kSample));
}

TEST(CalendarTest, UnknownIdentifiersAndOtherCalendars) {
    EXPECT_EQ(Calendar::calendarWithIdentifier("klingon"), nullptr);
    auto japanese = Calendar::calendarWithIdentifier("japanese");
    ASSERT_NE(japanese, nullptr);
    japanese->setTimeZone(TimeZone::UTC());
    // Heisei 1 is 1989, so 2015 - 1988 = 27.
    EXPECT_EQ(japanese->components(CalendarUnit::Year, kSample).year, 27);  // Heisei 27
}

// Every thread calls components on the same calendar with a date of its own. If the calls mixed up
// their working state, a thread could get another's day; t = 7 must give 11.
TEST(CalendarTest, SharedCalendarIsSafeAcrossThreads) {
    const auto calendar = gregorianIn("Asia/Tokyo");
    std::vector<std::thread> threads;
    // Sized before the threads start, so that each one writes only its own element and the vector
    // never reallocates.
    std::vector<int> days(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const Date date = kSample.addingTimeInterval(86400.0 * t);
                days[t] = *calendar->components(CalendarUnit::Day, date).day;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(days[t], 4 + t);
}
