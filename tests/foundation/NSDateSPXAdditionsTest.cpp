/*
 * Checks end-of-day arithmetic, formatting and parsing, the shared calendar and formatters, and
 * the kept value of today's midnight. Times are built as New York wall-clock times through the
 * shared calendar, then compared as instants or as text. The process-wide time zone and locale are
 * shared state, so the fixture sets them before each test and gives them back afterwards. Two
 * zones are in play: formatted text comes out in Japan time, while day boundaries and descriptions
 * follow the device.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/NSDateSPXAdditions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/TimeZone.h"
#include "support/Waits.h"

using namespace platform::foundation;

namespace ns_date_spx_additions_test {

// Every test runs in New York time, so Japan time differs from the device's. The shared
// calendar and formatters are made afresh in that zone (an earlier test in the process may
// have made them in another) and again after the zone is given back.
class NSDateSPXAdditionsTest : public ::testing::Test {
protected:
    // The old zone is copied into a string because the pointer from getenv may not survive the
    // setenv that follows. The reset comes last, so that what is made afresh sees the new zone and
    // locale.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) savedTZ_ = tz;
        setenv("TZ", "America/New_York", 1);
        Locale::setCurrentLocaleForTesting("en_US");
        NSDateSPXAdditions::resetForTesting();
    }
    // Undoes SetUp in the same order, with the reset last again, so that later tests do not get
    // objects made for New York.
    void TearDown() override {
        if (savedTZ_) {
            setenv("TZ", savedTZ_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        Locale::setCurrentLocaleForTesting(std::nullopt);
        NSDateSPXAdditions::resetForTesting();
    }

    // Empty when TZ was not set at all. TearDown then removes the variable, since an empty TZ is
    // not the same as none.
    std::optional<std::string> savedTZ_;

    // A New York wall-clock time.
    static Date newYork(int year, int month, int day, int hour, int minute, int second) {
        // Goes through the shared calendar, so it gives New York times only after SetUp has reset
        // that calendar. The result is dereferenced at once, so the parts must form a real date.
        return *NSDateSPXAdditions::sharedCalendar()->dateFromComponents(
            {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second});
    }
};

}  // namespace ns_date_spx_additions_test
using namespace ns_date_spx_additions_test;

TEST_F(NSDateSPXAdditionsTest, EndOfDayIsTheLastSecondOfTheSameDay) {
    const Date lastSecond = newYork(2015, 3, 4, 23, 59, 59);
    // Midnight belongs to the day it begins, so the answer lies nearly 24 hours later. The last
    // second of a day answers itself, and a fraction of a second is dropped.
    EXPECT_EQ(NSDateSPXAdditions::tomorrowMidnight(newYork(2015, 3, 4, 0, 0, 0)), lastSecond);
    EXPECT_EQ(NSDateSPXAdditions::tomorrowMidnight(lastSecond), lastSecond);
    EXPECT_EQ(NSDateSPXAdditions::tomorrowMidnight(newYork(2015, 3, 4, 12, 30, 0).addingTimeInterval(0.5)), lastSecond);
}

TEST_F(NSDateSPXAdditionsTest, AddDaysMidnightCountsWholeDays) {
    const Date noon = newYork(2015, 3, 4, 12, 0, 0);
    struct Row {
        long days;
        Date expected;
    };
    // Days are counted on the calendar, not as 86400 seconds each. Seven such days after 23:59:59
    // on 4 March would be 00:59:59 on 12 March, because the clocks go forward on the 8th. Zero
    // days answers the end of the same day.
    const Row rows[] = {
        {0, newYork(2015, 3, 4, 23, 59, 59)},
        {-1, newYork(2015, 3, 3, 23, 59, 59)},
        {7, newYork(2015, 3, 11, 23, 59, 59)},  // across the change to summer time on 8 March
        {28, newYork(2015, 4, 1, 23, 59, 59)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NSDateSPXAdditions::addDaysMidnight(noon, row.days), row.expected) << row.days;
    }
}

TEST_F(NSDateSPXAdditionsTest, FormattedTextIsInJapanTime) {
    const Date date = newYork(2015, 3, 4, 7, 5, 9);  // 21:05:09 in Tokyo
    EXPECT_EQ(NSDateSPXAdditions::stringWithFormat(date, "HH:mm"), "21:05");
    // The locale changes the words and not the zone: the month gets its Japanese sign, while the
    // hour is still 21 in Tokyo.
    EXPECT_EQ(NSDateSPXAdditions::stringWithFormat_localeIdentifier(date, "MMM d H", "ja_JP"), "3\xE6\x9C\x88 4 21");
}

TEST_F(NSDateSPXAdditionsTest, EveryDateDescribesItselfInTheAppsForm) {
    const Date date = newYork(2015, 3, 4, 21, 5, 9);
    // Unlike the formatted text above, the description keeps the device's zone: 21:05:09 in New
    // York reads as 9:05:09 PM.
    EXPECT_EQ(NSDateSPXAdditions::description(date), "Mar 4, 2015 9:05:09 PM");
    // This is the platform's own formatting function, so the app's form must also reach dates
    // printed through %@.
    EXPECT_EQ(stringWithFormat("saved at %@", date), "saved at Mar 4, 2015 9:05:09 PM");
    EXPECT_EQ(NSDateSPXAdditions::dateWithDateString("Mar 4, 2015 9:05:09 PM"), date);
    // A text in another form answers no date.
    EXPECT_FALSE(NSDateSPXAdditions::dateWithDateString("2015-03-04"));
}

TEST_F(NSDateSPXAdditionsTest, SharedObjectsAreMadeOnceForAllThreads) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so nothing is reallocated, and each thread writes only its
    // own slot. That is why no lock is needed.
    std::vector<const void*> calendars(8);
    std::vector<const void*> formatters(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            calendars[i] = NSDateSPXAdditions::sharedCalendar().get();
            formatters[i] = NSDateSPXAdditions::sharedDateFormatter().get();
        });
    }
    for (auto& thread : threads) thread.join();
    // Eight addresses collapse to one in a set only if all the threads were given the same object.
    EXPECT_EQ(std::set<const void*>(calendars.begin(), calendars.end()).size(), 1u);
    EXPECT_EQ(std::set<const void*>(formatters.begin(), formatters.end()).size(), 1u);
    EXPECT_EQ(NSDateSPXAdditions::sharedCalendar()->calendarIdentifier(), "gregorian");
}

TEST_F(NSDateSPXAdditionsTest, ServerTimeStampsRoundTripWhateverTheUsersLanguage) {
    Locale::setCurrentLocaleForTesting("ar_EG");  // a language with its own digits
    const auto formatter = NSDateSPXAdditions::sharedDateFormatter();
    const Date date = newYork(2015, 3, 4, 7, 5, 9);
    EXPECT_EQ(formatter->stringFromDate(date), "2015-03-04T07:05:09-0500");
    // 21:05:09 at +0900 and 07:05:09 at -0500 are both 12:05:09 UTC, so the offset in the text is
    // what counts, not the device's zone.
    EXPECT_EQ(formatter->dateFromString("2015-03-04T21:05:09+0900"), date);
}

TEST_F(NSDateSPXAdditionsTest, TodayMidnightIsKeptUntilASignificantTimeChange) {
    // Takes the date apart with a calendar of its own in the named zone, so the check does not
    // lean on the shared calendar under test.
    auto midnightIn = [](const char* zone, Date date) {
        Calendar calendar("gregorian");
        calendar.setTimeZone(*TimeZone::timeZoneWithName(zone));
        return calendar.components(CalendarUnit::Hour | CalendarUnit::Minute | CalendarUnit::Second, date);
    };
    // Within this test the name hides the fixture's newYork function.
    const Date newYork = NSDateSPXAdditions::todayMidnight();
    const auto parts = midnightIn("America/New_York", newYork);
    EXPECT_EQ(std::tie(parts.hour, parts.minute, parts.second), std::make_tuple(0, 0, 0));
    EXPECT_LE(newYork, Date::now());
    EXPECT_GT(newYork.addingTimeInterval(86400), Date::now());

    // The zone changes; the kept value stays until the application announces the change.
    TimeZone::setSystemTimeZoneForTesting(std::string("Asia/Tokyo"));
    EXPECT_EQ(NSDateSPXAdditions::todayMidnight(), newYork);
    bool told = false;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        NSDateSPXAdditions::kSPXTodayDidChangeNotification, nullptr, [&](const Notification&) { told = true; });
    NotificationCenter::defaultCenter().post("UIApplicationSignificantTimeChangeNotification");
    EXPECT_FALSE(told);  // on the next turn of the run loop
    // The wait ends as soon as the observer has been told, and the limit keeps a lost notification
    // from hanging the run.
    EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return told; }, snapora::testing::kHangLimit));
    const Date tokyo = NSDateSPXAdditions::todayMidnight();
    // The two zones are 13 or 14 hours apart, never a whole day, so their midnights cannot be the
    // same instant.
    EXPECT_NE(tokyo, newYork);
    const auto tokyoParts = midnightIn("Asia/Tokyo", tokyo);
    EXPECT_EQ(std::tie(tokyoParts.hour, tokyoParts.minute, tokyoParts.second), std::make_tuple(0, 0, 0));
    // TearDown gives back TZ and the locale; the override of the system zone is dropped here.
    TimeZone::setSystemTimeZoneForTesting(std::nullopt);
}
