// The date picker: wheels by mode and locale, the date they show and set (month ends, the
// 12-hour clock's halves, count-down), value-changed only for the user's changes, and wheels
// turned by injected drags and taps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ViewTestSupport.h"

using platform::foundation::Calendar;
using platform::foundation::CalendarUnit;
using platform::foundation::Date;
using platform::foundation::DateComponents;
using platform::foundation::Locale;
using platform::foundation::TimeZone;
using platform::ui::DatePicker;
using platform::ui::DatePickerMode;
using Kind = platform::ui::DatePicker::WheelKind;

using platform::graphics::Rect;

namespace {

// Calendar, time zone and locale are all fixed, so the results do not depend on the settings of
// the machine. The counter rises with each value-changed event and lets the tests tell a user's
// turn from a date set in code.
class DatePickerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        calendar = std::make_shared<Calendar>("gregorian");
        calendar->setTimeZone(TimeZone::UTC());
        picker = std::make_shared<DatePicker>(Rect(0, 100, 320, 216));
        picker->setCalendar(calendar);
        picker->setLocale(Locale("en_US"));
        picker->addTarget_action_forControlEvents({}, "changed:", [this](platform::ui::Control&, platform::ui::Event*) {
            ++changes;
        }, platform::ui::kControlEventValueChanged);
        window->addSubview(picker);
    }

    // Builds a date in the picker's own calendar, with months counted from 1 and seconds at zero.
    // The result is dereferenced unchecked, so pass only fields that form a real date.
    Date at(int year, int month, int day, int hour = 0, int minute = 0) const {
        DateComponents c;
        c.year = year, c.month = month, c.day = day, c.hour = hour, c.minute = minute, c.second = 0;
        return *calendar->dateFromComponents(c);
    }
    // Reads the picker's date back as fields, so that a test can show that turning one wheel left
    // the others alone.
    DateComponents parts() const {
        return calendar->components(CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day | CalendarUnit::Hour |
                                        CalendarUnit::Minute,
                                    picker->date());
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (int i = 0; i < picker->numberOfWheels(); ++i) out.push_back(picker->kindOfWheel(i));
        return out;
    }
    std::string shown(Kind kind) const {
        // The wheel is looked up on every call because its position depends on mode and locale.
        // Ask only for a kind that the current mode shows.
        const int wheel = picker->wheelOfKind(kind);
        return picker->titleForRow_inWheel(picker->selectedRowInWheel(wheel), wheel);
    }

    std::shared_ptr<Calendar> calendar;
    std::shared_ptr<DatePicker> picker;
    int changes = 0;
};

TEST_F(DatePickerTest, WheelsFollowTheModeAndTheLocale) {
    struct Row {
        const char* note;
        DatePickerMode mode;
        const char* locale;
        std::vector<Kind> wheels;
        // Zero marks a mode without an hour wheel, and the row count is then not checked.
        int hourRows;
    };
    const Row rows[] = {
        {"US dates: month first", DatePickerMode::Date, "en_US", {Kind::Month, Kind::Day, Kind::Year}, 0},
        {"Japanese dates: year first", DatePickerMode::Date, "ja_JP", {Kind::Year, Kind::Month, Kind::Day}, 0},
        {"US time: 12 hours and the marker", DatePickerMode::Time, "en-US", {Kind::Hour, Kind::Minute, Kind::Marker}, 12},
        {"Korean time: the marker first", DatePickerMode::Time, "ko_KR", {Kind::Marker, Kind::Hour, Kind::Minute}, 12},
        {"French time: 24 hours", DatePickerMode::Time, "fr_FR", {Kind::Hour, Kind::Minute}, 24},
        {"count-down never has a marker", DatePickerMode::CountDownTimer, "en-US", {Kind::Hour, Kind::Minute}, 24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The same picker goes through all rows, so each step also checks that the wheels of the
        // row before are replaced. Locale names are given with both an underscore and a hyphen.
        picker->setDatePickerMode(row.mode);
        picker->setLocale(Locale(row.locale));
        EXPECT_EQ(kinds(), row.wheels);
        if (row.hourRows) { EXPECT_EQ(picker->numberOfRowsInWheel(picker->wheelOfKind(Kind::Hour)), row.hourRows); }
    }
}

// All modes show the same stored date. 00:05 reads 12, 05, AM; 13:00 reads 1, PM; and in
// count-down the same hour reads 13 and gives a duration of 13 * 3600 = 46800 seconds.
TEST_F(DatePickerTest, WheelsShowTheDateInTheLocaleLanguage) {
    picker->setDate(at(2015, 3, 7, 0, 5));
    EXPECT_EQ(shown(Kind::Month), "Mar");
    EXPECT_EQ(shown(Kind::Day), "7");
    EXPECT_EQ(shown(Kind::Year), "2015");

    picker->setDatePickerMode(DatePickerMode::Time);
    EXPECT_EQ(shown(Kind::Hour), "12") << "midnight on a 12-hour clock";
    EXPECT_EQ(shown(Kind::Minute), "05");
    EXPECT_EQ(shown(Kind::Marker), "AM");
    picker->setDate(at(2015, 3, 7, 13, 0));
    EXPECT_EQ(shown(Kind::Hour), "1");
    EXPECT_EQ(shown(Kind::Marker), "PM");

    picker->setDatePickerMode(DatePickerMode::CountDownTimer);
    EXPECT_EQ(shown(Kind::Hour), "13");
    EXPECT_DOUBLE_EQ(picker->countDownDuration(), 13 * 3600.0);
    EXPECT_EQ(changes, 0) << "setting the date is not a user's change";
}

TEST_F(DatePickerTest, TurningAWheelChangesOneFieldAndTellsTargets) {
    picker->setDate(at(2016, 1, 31, 9, 30));
    // Rows count from 0, so row 1 of the month wheel is February.
    picker->selectRow_inWheel(1, picker->wheelOfKind(Kind::Month));
    EXPECT_EQ(parts().month, 2);
    EXPECT_EQ(parts().day, 29) << "January 31 turned to February ends on its last day (leap year)";
    EXPECT_EQ(parts().hour, 9);
    EXPECT_EQ(changes, 1);

    picker->selectRow_inWheel(1, picker->wheelOfKind(Kind::Month));
    EXPECT_EQ(changes, 1) << "the same row again changes nothing";

    picker->setDatePickerMode(DatePickerMode::Time);
    const int marker = picker->wheelOfKind(Kind::Marker);
    const int hour = picker->wheelOfKind(Kind::Hour);
    // Row 1 of the marker wheel is PM: 9:30 becomes 21:30, with the hour moved by 12 and the
    // minutes left alone.
    picker->selectRow_inWheel(1, marker);
    EXPECT_EQ(parts().hour, 21);
    // The row showing "12" must count as zero within its half of the day: 0 + 12 gives noon, not
    // 24, and turning the marker back gives hour 0 of the same day.
    picker->selectRow_inWheel(11, hour);  // "12" in the afternoon is noon
    EXPECT_EQ(parts().hour, 12);
    picker->selectRow_inWheel(0, marker);
    EXPECT_EQ(parts().hour, 0);
    EXPECT_EQ(parts().day, 29);
    // One change from the month wheel and three from the time wheels; the repeated row added none.
    EXPECT_EQ(changes, 4);

    picker->setDatePickerMode(DatePickerMode::CountDownTimer);
    picker->selectRow_inWheel(99, picker->wheelOfKind(Kind::Hour));
    EXPECT_EQ(parts().hour, 23) << "rows past the end are clamped";
    // 8159 seconds in all. The wheels hold whole minutes, so the last 59 seconds do not round 2:15
    // up to 2:16.
    picker->setCountDownDuration(2 * 3600 + 15 * 60 + 59);
    EXPECT_EQ(parts().hour, 2);
    EXPECT_EQ(parts().minute, 15);
}

TEST_F(DatePickerTest, DragsAndTapsTurnTheWheelUnderTheFinger) {
    picker->setDatePickerMode(DatePickerMode::CountDownTimer);
    picker->setDate(at(2015, 6, 1, 4, 10));
    const Rect minutes = picker->rectOfWheel(picker->wheelOfKind(Kind::Minute));
    // The wheel's rectangle is in the picker's coordinates. Its x works as a window x because the
    // picker starts at x 0; the vertical middle needs the picker's top added.
    const float centreX = minutes.midX();
    const float middle = picker->frame().minY() + picker->wheelsMiddle();  // window space

    // Dragging up by two rows brings the next two minutes into the middle.
    platform::ui::EventInjector::drag({centreX, middle + 40}, {centreX, middle + 40 - 2 * DatePicker::kRowHeight});
    run(0.1);
    EXPECT_EQ(parts().minute, 12);
    // The drag from minute 10 to 12 passes 11 on the way but reports one change, not one per row.
    EXPECT_EQ(changes, 1);

    // A tap on the row just above the middle picks it.
    platform::ui::EventInjector::tap({centreX, middle - DatePicker::kRowHeight});
    run(0.1);
    EXPECT_EQ(parts().minute, 11);
    // Only the wheel under the finger may turn, so the hour keeps the 4 it was given.
    EXPECT_EQ(parts().hour, 4);
    EXPECT_EQ(changes, 2);

    // A tap on the middle row changes nothing.
    platform::ui::EventInjector::tap({centreX, middle});
    run(0.1);
    EXPECT_EQ(changes, 2);

    // A taller frame keeps the wheels in the top 216 points: below them nothing turns.
    picker->setFrame(Rect(0, 100, 320, 348));
    // Half of 216, not half of the new height of 348, so the extra space lies below the wheels.
    EXPECT_EQ(picker->wheelsMiddle(), 108);
    // 300 points below the picker's top: inside its frame of 348, but under the 216 points that
    // the wheels take.
    platform::ui::EventInjector::tap({centreX, 100 + 300});
    run(0.1);
    EXPECT_EQ(changes, 2);
}

}  // namespace
