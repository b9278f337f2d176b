/*
 * Checks the end of a date's day in the device's time zone, the answer for a missing date, and the
 * limit from which a date counts as unlimited. Expected times are built from wall-clock parts with
 * a calendar separate from the code under test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/Calendar.h"
#include "foundation/NSDateStampDownload.h"

using platform::foundation::Calendar;
using platform::foundation::Date;

namespace {

// Makes a new calendar on each call, so it follows the zone the loop has just set.
Date wallClock(int day, int hour, int minute, int second) {
    return *Calendar("gregorian").dateFromComponents({.year = 2015, .month = 3, .day = day, .hour = hour, .minute = minute, .second = second});
}

}  // namespace

TEST(NSDateStampDownloadTest, AnswersTheLastSecondOfTheDatesDayInTheDevicesZone) {
    // One zone lies ahead of UTC and one behind. The last second of 4 March is 14:59:59 UTC that
    // day for Tokyo, but 09:59:59 UTC on the 5th for Honolulu, so code that took the day in UTC
    // would fail for both.
    for (const char* zone : {"Asia/Tokyo", "Pacific/Honolulu"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        const Date lastSecond = wallClock(4, 23, 59, 59);
        EXPECT_EQ(NSDateStampDownload::calculateTomorrowMidnight(wallClock(4, 0, 0, 0)), lastSecond);
        EXPECT_EQ(NSDateStampDownload::calculateTomorrowMidnight(lastSecond), lastSecond);
        EXPECT_EQ(NSDateStampDownload::calculateTomorrowMidnight(wallClock(4, 13, 14, 15)), lastSecond);
    }
}

TEST(NSDateStampDownloadTest, AMissingDateAnswersTheDistantPast) {
    EXPECT_EQ(NSDateStampDownload::calculateTomorrowMidnight(std::nullopt), Date::distantPast());
}

TEST(NSDateStampDownloadTest, TheUnlimitedDateStartsAtItsInstant) {
    EXPECT_EQ(NSDateStampDownload::unlimitedDate().timeIntervalSince1970(), 4102412400.0);
    // The limit itself is included: this instant is unlimited, and one second earlier is not. A
    // missing date is not unlimited either.
    EXPECT_TRUE(NSDateStampDownload::isUnlimitedDate(Date::withTimeIntervalSince1970(4102412400.0)));
    EXPECT_TRUE(NSDateStampDownload::isUnlimitedDate(Date::distantFuture()));
    EXPECT_FALSE(NSDateStampDownload::isUnlimitedDate(Date::withTimeIntervalSince1970(4102412399.0)));
    EXPECT_FALSE(NSDateStampDownload::isUnlimitedDate(std::nullopt));
}
