// platform::ui::DatePicker: stands in for the phone's date picker (UIDatePicker).
// Reproduced:
// - the modes date (month, day and year wheels in the locale's order, month names in the
//   locale's language), time (hour and minute wheels, and the morning/afternoon marker wheel
//   with the locale's texts on the side the locale puts it, when the locale reads a 12-hour
//   clock: hours 1 to 12 then, 0 to 23 otherwise) and count-down (an hour wheel of 0 to 23 and
//   a minute wheel, never a marker);
// - the date it holds, split and rebuilt with its calendar (the user's calendar by default) in
//   that calendar's time zone; in count-down mode the wheels show and set the date's hour and
//   minute, and countDownDuration is that hour and minute in seconds;
// - a wheel turned by the user changes one field of the date (a day past the month's end falls
//   back to its last day) and sends value-changed when the date changed; setDate and the mode,
//   calendar and locale setters send nothing;
// - touches: a vertical drag on a wheel turns it by the rows dragged over, a tap on a row above
//   or below the middle turns the wheel to that row; the wheel settles when the finger lifts.
// Drawn as columns of text with the chosen row in the middle between two lines; the wheels take
//   the phone's fixed height of 216 points at the top of a taller frame.
// Left out: the date-and-time mode, minimum and maximum dates, minute intervals, the spinning
//   inertia and endless wheels (no caller needs them).
// Main thread only. Tests: tests/platform/ui/DatePickerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/Control.h"

namespace platform::ui {

// The phone's picker modes (UIDatePickerMode) with their values.
enum class DatePickerMode { Time = 0, Date = 1, CountDownTimer = 3 };

class DatePicker : public Control {
public:
    // The height of a wheel row and of the wheels (points).
    static constexpr CGFloat kRowHeight = 32;
    static constexpr CGFloat kWheelsHeight = 216;

    enum class WheelKind { Month, Day, Year, Hour, Minute, Marker };

    DatePicker();
    explicit DatePicker(const Rect& frame);
    ~DatePicker() override;

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode);
    // nullptr restores the user's calendar.
    std::shared_ptr<foundation::Calendar> calendar() const { return calendar_; }
    void setCalendar(std::shared_ptr<foundation::Calendar> calendar);
    // nullopt restores the current locale.
    foundation::Locale locale() const;
    void setLocale(std::optional<foundation::Locale> locale);

    foundation::Date date() const { return date_; }
    void setDate(foundation::Date date);
    void setDate_animated(foundation::Date date, bool animated);
    // Seconds; only whole minutes of up to 23:59 count (the rest is dropped).
    double countDownDuration() const;
    void setCountDownDuration(double seconds);

    // ---- Wheels, left to right ----
    int numberOfWheels() const { return static_cast<int>(wheels_.size()); }
    // Out-of-range indexes answer Day, 0 rows, row -1 and "".
    WheelKind kindOfWheel(int wheel) const;
    int numberOfRowsInWheel(int wheel) const;
    int selectedRowInWheel(int wheel) const;
    std::string titleForRow_inWheel(int row, int wheel) const;
    // The index of the wheel of a kind, or -1 when the mode shows none.
    int wheelOfKind(WheelKind kind) const;
    bool showsMarkerWheel() const { return wheelOfKind(WheelKind::Marker) >= 0; }
    // The user turns a wheel to a row (clamped to the wheel): the date changes and value-changed
    // is sent when it changed.
    void selectRow_inWheel(int row, int wheel);
    // The column a wheel is drawn in (this view's space).
    Rect rectOfWheel(int wheel) const;
    // The y of the chosen rows' middle (this view's space).
    CGFloat wheelsMiddle() const;

    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;

    bool beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) override;
    bool continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) override;
    void endTrackingWithTouch_withEvent(const Touch* touch, Event* event) override;

private:
    struct Fields {
        int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    };
    struct Wheel {
        WheelKind kind;
        int first = 0;  // the value of row 0
        int count = 0;
    };

    void rebuildWheels();
    Fields fields() const;
    int valueOfKind(const Fields& fields, WheelKind kind) const;
    bool uses12HourClock() const;
    void changeDate(foundation::Date date, bool sendValueChanged);

    std::vector<Wheel> wheels_;
    std::shared_ptr<foundation::Calendar> calendar_;
    std::optional<foundation::Locale> locale_;
    foundation::Date date_;
    DatePickerMode mode_ = DatePickerMode::Date;
    int trackedWheel_ = -1;
    Point touchStart_;
    bool dragged_ = false;
};

}  // namespace platform::ui
