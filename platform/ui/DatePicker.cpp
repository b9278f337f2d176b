/*
 * Shows a date or time as columns of rows and lets a drag or tap change it. rebuildWheels derives
 * the columns from mode and locale; a wheel's first value and row count translate between rows and
 * calendar values. No selected row is stored: date_ is the single source, and fields() splits it
 * again whenever a row is needed. A touch is recorded at its start, classed as drag or tap while
 * it moves, and applied when it lifts through selectRow_inWheel, which builds a new date and hands
 * it to changeDate.
 */
#include "platform/ui/DatePicker.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

namespace {

using foundation::CalendarUnit;

// A finger that moves this far turns the wheel instead of tapping a row.
constexpr CGFloat kDragDistance = 6;
// Rows drawn above and below the chosen one.
constexpr int kVisibleNeighbours = 3;
// Row 0 of the year wheel is year 1, so 2024 stands in row 2023.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

icu::Locale icuLocale(const foundation::Locale& locale) {
    // ICU separates the parts of a locale name with underscores, so "en-US" is passed on as
    // "en_US".
    std::string id = locale.localeIdentifier();
    std::replace(id.begin(), id.end(), '-', '_');
    return icu::Locale::createCanonical(id.c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The locale's best pattern for a skeleton ("yMMMd", "jm"); "" when ICU has none.
std::string bestPattern(const foundation::Locale& locale, const char* skeleton) {
    // ICU calls return at once when the status already holds a failure, so it has to start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !generator) return {};
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    return utf8(pattern);
}

// Where the first of the letters stands in a pattern, quoted text skipped; npos when absent.
std::size_t findField(const std::string& pattern, const char* letters) {
    // Each apostrophe flips the flag; a doubled one flips it twice and changes nothing. In "d 'de'
    // MMM 'de' y" the month is found at 7 and the year at 16, and the letters inside the quotes
    // are passed over.
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\'') quoted = !quoted;
        else if (!quoted && std::string_view(letters).find(pattern[i]) != std::string_view::npos) return i;
    }
    return std::string::npos;
}

// Relative widths, not points: rectOfWheel divides by their sum, so changing one weight moves the
// other columns too.
double columnWeight(DatePicker::WheelKind kind) {
    switch (kind) {
        case DatePicker::WheelKind::Month: return 1.4;
        case DatePicker::WheelKind::Day: return 0.8;
        case DatePicker::WheelKind::Year: return 1.2;
        default: return 1.0;
    }
}

}  // namespace

DatePicker::DatePicker() : DatePicker(Rect()) {}

DatePicker::DatePicker(const Rect& frame)
    : Control(frame), calendar_(foundation::Calendar::currentCalendar()), date_(foundation::Date::now()) {
    rebuildWheels();
}

DatePicker::~DatePicker() = default;

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    rebuildWheels();
}

void DatePicker::setCalendar(std::shared_ptr<foundation::Calendar> calendar) {
    // Falling back here keeps calendar_ from becoming null through this setter; the date methods
    // dereference it without a check.
    calendar_ = calendar ? std::move(calendar) : foundation::Calendar::currentCalendar();
    // The wheels depend on mode and locale, not on the calendar; the call matters here for the
    // redraw it asks for.
    rebuildWheels();
}

// Without a locale of its own the picker looks up the current one on each call, but the order of
// the wheels changes only when they are rebuilt.
foundation::Locale DatePicker::locale() const { return locale_.value_or(foundation::Locale::currentLocale()); }

void DatePicker::setLocale(std::optional<foundation::Locale> locale) {
    locale_ = std::move(locale);
    rebuildWheels();
}

void DatePicker::setDate(foundation::Date date) { changeDate(date, false); }

void DatePicker::setDate_animated(foundation::Date date, bool animated) {
    (void)animated;
    // The change is applied at once whatever animated says, and as it comes from code it sends no
    // value changed event.
    changeDate(date, false);
}

double DatePicker::countDownDuration() const {
    const Fields f = fields();
    // The duration is the time of day of date_ in whole minutes: 01:30 answers 5400, and any
    // seconds are ignored.
    return f.hour * 3600.0 + f.minute * 60.0;
}

void DatePicker::setCountDownDuration(double seconds) {
    // Part minutes are cut off and the result is held within one day: 5430 seconds become 90
    // minutes, shown as 1:30, and the largest value is 1439 minutes, 23:59.
    const int minutes = std::clamp(static_cast<int>(seconds / 60), 0, 23 * 60 + 59);
    Fields f = fields();
    foundation::DateComponents c;
    c.year = f.year, c.month = f.month, c.day = f.day;
    c.hour = minutes / 60, c.minute = minutes % 60, c.second = 0;
    // If the calendar cannot build the date, the old one stays.
    if (auto date = calendar_->dateFromComponents(c)) changeDate(*date, false);
}

bool DatePicker::uses12HourClock() const {
    // The skeleton "j" asks ICU for the hour style the locale prefers; h and K are the pattern
    // letters of 12-hour clocks. An empty pattern finds neither and so means 24 hours.
    const std::string pattern = bestPattern(locale(), "j");
    return findField(pattern, "hK") != std::string::npos;
}

void DatePicker::rebuildWheels() {
    wheels_.clear();
    const Wheel minute{WheelKind::Minute, 0, 60};
    if (mode_ == DatePickerMode::Date) {
        // The locale's order of year, month and day.
        const std::string pattern = bestPattern(locale(), "yMMMd");
        std::vector<std::pair<std::size_t, Wheel>> order = {
            {findField(pattern, "ML"), Wheel{WheelKind::Month, 1, 12}},
            {findField(pattern, "d"), Wheel{WheelKind::Day, 1, 31}},
            {findField(pattern, "y"), Wheel{WheelKind::Year, kFirstYear, kLastYear - kFirstYear + 1}},
        };
        // An absent field has position npos, the largest value, and sorts last. If the pattern is
        // empty, the three positions are equal and the stable sort keeps month, day, year.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : order) wheels_.push_back(entry.second);
    } else if (mode_ == DatePickerMode::Time && uses12HourClock()) {
        const std::string pattern = bestPattern(locale(), "jm");
        const Wheel hour{WheelKind::Hour, 1, 12};
        const Wheel marker{WheelKind::Marker, 0, 2};
        const std::size_t a = findField(pattern, "a");
        // In "ah:mm" the marker is at 0 and the hour at 1, so the marker wheel leads; in "h:mm a"
        // it is at 5 and goes last. A pattern without a marker also puts it last.
        const bool markerFirst = a != std::string::npos && a < findField(pattern, "hK");
        if (markerFirst) wheels_ = {marker, hour, minute};
        else wheels_ = {hour, minute, marker};
    } else {
        // Modes other than date and time get the 24-hour wheel even where the locale uses a
        // 12-hour clock, since a duration has no halves of the day.
        wheels_ = {Wheel{WheelKind::Hour, 0, 24}, minute};
    }
    setNeedsDisplay();
}

DatePicker::Fields DatePicker::fields() const {
    const auto c = calendar_->components(CalendarUnit::Year | CalendarUnit::Month | CalendarUnit::Day |
                                             CalendarUnit::Hour | CalendarUnit::Minute | CalendarUnit::Second,
                                         date_);
    Fields f;
    // A component the calendar leaves out falls back to the lowest valid value: 1 for year, month
    // and day, 0 for the time.
    f.year = c.year.value_or(1), f.month = c.month.value_or(1), f.day = c.day.value_or(1);
    f.hour = c.hour.value_or(0), f.minute = c.minute.value_or(0), f.second = c.second.value_or(0);
    return f;
}

int DatePicker::valueOfKind(const Fields& f, WheelKind kind) const {
    switch (kind) {
        case WheelKind::Month: return f.month;
        case WheelKind::Day: return f.day;
        case WheelKind::Year: return f.year;
        case WheelKind::Minute: return f.minute;
        case WheelKind::Marker: return f.hour >= 12 ? 1 : 0;
        case WheelKind::Hour: {
            const int wheel = wheelOfKind(WheelKind::Hour);
            // A first value of 1 is what marks the 12-hour wheel. There hour 0 shows as 12, 12 as
            // 12 and 13 as 1.
            if (wheel >= 0 && wheels_[static_cast<std::size_t>(wheel)].first == 1) {
                const int h = f.hour % 12;
                return h == 0 ? 12 : h;
            }
            return f.hour;
        }
    }
    return 0;
}

void DatePicker::changeDate(foundation::Date date, bool sendValueChanged) {
    const bool changed = date.timeIntervalSinceReferenceDate() != date_.timeIntervalSinceReferenceDate();
    // Stored before the event goes out, so actions that read the date get the new one. An equal
    // date sends nothing, even when the caller asked for the event.
    date_ = date;
    if (!changed) return;
    setNeedsDisplay();
    if (sendValueChanged) sendActionsForControlEvents(kControlEventValueChanged);
}

DatePicker::WheelKind DatePicker::kindOfWheel(int wheel) const {
    // Day is also the answer for an index out of range, so callers have to check the index
    // themselves.
    if (wheel < 0 || wheel >= numberOfWheels()) return WheelKind::Day;
    return wheels_[static_cast<std::size_t>(wheel)].kind;
}

int DatePicker::numberOfRowsInWheel(int wheel) const {
    if (wheel < 0 || wheel >= numberOfWheels()) return 0;
    return wheels_[static_cast<std::size_t>(wheel)].count;
}

int DatePicker::selectedRowInWheel(int wheel) const {
    if (wheel < 0 || wheel >= numberOfWheels()) return -1;
    const Wheel& w = wheels_[static_cast<std::size_t>(wheel)];
    // Rows count from 0 and values from w.first: March is value 3 and row 2 on a wheel that starts
    // at 1.
    return valueOfKind(fields(), w.kind) - w.first;
}

int DatePicker::wheelOfKind(WheelKind kind) const {
    for (std::size_t i = 0; i < wheels_.size(); ++i)
        if (wheels_[i].kind == kind) return static_cast<int>(i);
    return -1;
}

std::string DatePicker::titleForRow_inWheel(int row, int wheel) const {
    // A wheel index out of range has 0 rows, so this test covers it too and the access below stays
    // within the vector.
    if (row < 0 || row >= numberOfRowsInWheel(wheel)) return {};
    const Wheel& w = wheels_[static_cast<std::size_t>(wheel)];
    const int value = w.first + row;
    UErrorCode status = U_ZERO_ERROR;
    switch (w.kind) {
        case WheelKind::Month: {
            icu::DateFormatSymbols symbols(icuLocale(locale()), status);
            if (U_FAILURE(status)) return std::to_string(value);
            int32_t count = 0;
            // The array belongs to symbols, so the name is copied out as UTF-8 before that object
            // goes. A month beyond the array shows as its number.
            const icu::UnicodeString* names = symbols.getShortMonths(count);
            return value - 1 < count ? utf8(names[value - 1]) : std::to_string(value);
        }
        case WheelKind::Marker: {
            icu::DateFormatSymbols symbols(icuLocale(locale()), status);
            if (U_FAILURE(status)) return value == 0 ? "AM" : "PM";
            int32_t count = 0;
            const icu::UnicodeString* markers = symbols.getAmPmStrings(count);
            return value < count ? utf8(markers[value]) : (value == 0 ? "AM" : "PM");
        }
        case WheelKind::Minute: {
            char text[4];
            // Minute 5 reads "05"; values end at 59, so two digits and the terminator fit the
            // buffer.
            std::snprintf(text, sizeof text, "%02d", value);
            return text;
        }
        default: return std::to_string(value);
    }
}

void DatePicker::selectRow_inWheel(int row, int wheel) {
    const int rows = numberOfRowsInWheel(wheel);
    if (rows == 0) return;
    const Wheel& w = wheels_[static_cast<std::size_t>(wheel)];
    // Wheels stop at their ends and do not wrap: five rows on from minute 58 gives 59, and the
    // hour does not change.
    const int value = w.first + std::clamp(row, 0, rows - 1);
    Fields f = fields();
    switch (w.kind) {
        case WheelKind::Month: f.month = value; break;
        case WheelKind::Day: f.day = value; break;
        case WheelKind::Year: f.year = value; break;
        case WheelKind::Minute: f.minute = value; break;
        // Moves the hour to the other half of the day: 15 becomes 3 for the first row, 3 becomes
        // 15 for the second, and 12 becomes 0 for the first.
        case WheelKind::Marker: f.hour = f.hour % 12 + (value == 1 ? 12 : 0); break;
        // On the 12-hour wheel the row 12 counts as 0 before the half is added, so it means hour
        // 12 with the afternoon marker and hour 0 with the morning one.
        case WheelKind::Hour:
            // A 12-hour wheel keeps the half of the day the marker shows.
            f.hour = w.first == 1 ? value % 12 + (f.hour >= 12 ? 12 : 0) : value;
            break;
    }
    // A day past the end of the month falls back to the month's last day.
    foundation::DateComponents firstOfMonth;
    // The month's length comes from the calendar, as the day before the first of the next month.
    // Turning 31 January 2024 to February goes from 1 February to 1 March and back to the 29th, so
    // the day becomes 29. The earlier 31 is not remembered: turning on to March stays at 29.
    firstOfMonth.year = f.year, firstOfMonth.month = f.month, firstOfMonth.day = 1;
    if (auto first = calendar_->dateFromComponents(firstOfMonth)) {
        if (auto next = calendar_->dateByAddingUnit(CalendarUnit::Month, 1, *first)) {
            if (auto last = calendar_->dateByAddingUnit(CalendarUnit::Day, -1, *next)) {
                const int days = calendar_->components(CalendarUnit::Day, *last).day.value_or(31);
                f.day = std::min(f.day, days);
            }
        }
    }
    foundation::DateComponents c;
    // The seconds are carried over although no wheel shows them; a fraction of a second is not.
    c.year = f.year, c.month = f.month, c.day = f.day, c.hour = f.hour, c.minute = f.minute, c.second = f.second;
    // Passing true makes this path send value changed, also when code calls it and not a finger.
    if (auto date = calendar_->dateFromComponents(c)) changeDate(*date, true);
}

Rect DatePicker::rectOfWheel(int wheel) const {
    if (wheel < 0 || wheel >= numberOfWheels()) return Rect();
    const Rect b = bounds();
    double total = 0, before = 0;
    for (std::size_t i = 0; i < wheels_.size(); ++i) {
        const double weight = columnWeight(wheels_[i].kind);
        if (static_cast<int>(i) < wheel) before += weight;
        total += weight;
    }
    // A date picker 340 wide has weights 1.4 + 0.8 + 1.2 = 3.4, so one unit is 100 points. With
    // the month first, the day column starts at 140 and is 80 wide.
    const double unit = b.width() / total;
    return Rect(b.minX() + static_cast<CGFloat>(before * unit), b.minY(),
                static_cast<CGFloat>(columnWeight(wheels_[static_cast<std::size_t>(wheel)].kind) * unit),
                std::min(b.height(), kWheelsHeight));
}

// Uses the same height limit as rectOfWheel. Drawing and tap handling both measure from this line,
// so they have to agree on it.
CGFloat DatePicker::wheelsMiddle() const { return bounds().minY() + std::min(bounds().height(), kWheelsHeight) / 2; }

void DatePicker::layoutSubviews() {
    Control::layoutSubviews();
    // The columns are worked out from the bounds while drawing, so a new size needs a redraw.
    setNeedsDisplay();
}

void DatePicker::drawRect(const Rect& rect) {
    (void)rect;
    auto context = graphics::getCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    const CGFloat middle = wheelsMiddle();
    // The band of the chosen rows.
    context->setFillColor(Color::white(0.8f));
    // The two hairlines lie just outside the chosen row, leaving its full height between them.
    context->fillRect(Rect(b.minX(), middle - kRowHeight / 2 - 0.5f, b.width(), 0.5f));
    context->fillRect(Rect(b.minX(), middle + kRowHeight / 2, b.width(), 0.5f));

    graphics::TextAttributes chosen;
    chosen.font = graphics::Font::systemFontOfSize(21);
    chosen.alignment = graphics::TextAlignment::Center;
    chosen.lineBreakMode = graphics::LineBreakMode::TruncatingTail;
    for (int wheel = 0; wheel < numberOfWheels(); ++wheel) {
        const Rect column = rectOfWheel(wheel);
        const int selected = selectedRowInWheel(wheel);
        for (int offset = -kVisibleNeighbours; offset <= kVisibleNeighbours; ++offset) {
            const int row = selected + offset;
            // Rows past either end are left blank: with January chosen, nothing is drawn above it.
            if (row < 0 || row >= numberOfRowsInWheel(wheel)) continue;
            graphics::TextAttributes attributes = chosen;
            // Neighbours fade with distance: 0.75, 0.5 and 0.25 for the first, second and third.
            // The floor of 0.1 would matter from a fourth neighbour on, where the formula reaches
            // 0.
            const CGFloat fade = 1.0f - 0.25f * static_cast<CGFloat>(std::abs(offset));
            attributes.foregroundColor = offset == 0 ? Color::black() : Color::white(0.3f, std::max(0.1f, fade));
            if (offset != 0) attributes.font = graphics::Font::systemFontOfSize(18);
            // Rows are spaced by kRowHeight around the middle, the same step that turns a tap into
            // a row count when the touch ends.
            const CGFloat top = middle + static_cast<CGFloat>(offset) * kRowHeight - 12;
            graphics::StringDrawing::drawInRect(titleForRow_inWheel(row, wheel),
                                                Rect(column.minX() + 4, top, column.width() - 8, 26), attributes);
        }
    }
}

bool DatePicker::beginTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)event;
    touchStart_ = touch.locationInView(this);
    // State of an earlier touch is cleared here, which also covers one that was cancelled before
    // reaching the end hook.
    dragged_ = false;
    trackedWheel_ = -1;
    for (int wheel = 0; wheel < numberOfWheels(); ++wheel) {
        const Rect column = rectOfWheel(wheel);
        if (column.contains(touchStart_)) trackedWheel_ = wheel;
    }
    // A touch that lands in no column, for example below the wheels in a taller picker, is refused
    // and the control lets the sequence go.
    return trackedWheel_ >= 0;
}

bool DatePicker::continueTrackingWithTouch_withEvent(const Touch& touch, Event* event) {
    (void)event;
    const Point p = touch.locationInView(this);
    // Sideways movement does not count. Once set, the flag stays, so a finger that returns to its
    // start ends as a drag of 0 rows and not as a tap.
    if (std::abs(p.y - touchStart_.y) >= kDragDistance) dragged_ = true;
    return true;
}

void DatePicker::endTrackingWithTouch_withEvent(const Touch* touch, Event* event) {
    (void)event;
    const int wheel = trackedWheel_;
    // Cleared before the selection, whose value changed actions may run code that looks at the
    // picker again.
    trackedWheel_ = -1;
    if (!touch || wheel < 0) return;
    const Point p = touch->locationInView(this);
    const int selected = selectedRowInWheel(wheel);
    // A drag turns the wheel against the finger's direction of travel; a tap picks the row under it.
    const CGFloat rows = dragged_ ? (touchStart_.y - p.y) / kRowHeight : (p.y - wheelsMiddle()) / kRowHeight;
    // Rounds to the nearest row: a drag 1.6 rows upwards gives 2, towards later values, and a tap
    // 0.4 rows below the middle gives 0.
    const int turn = static_cast<int>(std::lround(rows));
    // A turn of 0 leaves the date alone and sends nothing; a turn past the end is clamped by
    // selectRow_inWheel.
    if (turn != 0) selectRow_inWheel(selected + turn, wheel);
}

}  // namespace platform::ui
