// The date and clock panels: built hidden at their rest frame, their wheels by kind, the slide
// with touches off and the delegate told once after an animated hide, and Done handing the chosen
// date or time to the owner, whose composed stamp matches the composer's for that date or time.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "catalogue/SPXDecoClock.h"
#include "decorations/SPXClockPickerWrapperView.h"
#include "decorations/SPXDateClockStampMaker.h"
#include "decorations/SPXDatePickerWrapperView.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"

using platform::foundation::Calendar;
using platform::foundation::CalendarUnit;
using platform::foundation::Date;
using platform::foundation::DateComponents;
using platform::graphics::BitmapContext;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::ui::DatePicker;
using platform::ui::DatePickerMode;
using Kind = platform::ui::DatePicker::WheelKind;

using platform::graphics::Rect;

namespace {

// Serves as delegate of both panels but counts them apart, so a hide reported through the wrong
// panel's method would show.
class HideRecorder : public SPXDatePickerWrapperViewDelegate, public SPXClockPickerWrapperViewDelegate {
public:
    int dateHides = 0;
    int clockHides = 0;
    void didFinishHide(SPXDatePickerWrapperView*) override { ++dateHides; }
    void didFinishClockHide(SPXClockPickerWrapperView*) override { ++clockHides; }
};

// Draws a row of equal cells, each in its own colour, so that a pixel comparison can tell which
// cell the composer took. Cell n is filled with n * 0x131313: cell 2 is 0x262626. From cell 14 on
// the product exceeds 24 bits and is masked, but the factor is odd, so the colours still differ.
std::shared_ptr<Image> strip(int cells, int cellWidth, int height) {
    auto context = BitmapContext::createImageContext(
        {static_cast<float>(cells * cellWidth), static_cast<float>(height)}, false, 1);
    for (int n = 0; n < cells; ++n) {
        context->setFillColor(Color::rgbHex(static_cast<unsigned>(n * 0x131313) & 0xFFFFFF));
        context->fillRect(Rect(static_cast<float>(n * cellWidth), 0, static_cast<float>(cellWidth), static_cast<float>(height)));
    }
    return Image::imageWithCGImage(context->makeImage(), 1);
}

// Height is the same for all test glyphs and the angle keeps its default, so glyphs differ only in
// format, index, map and position.
std::shared_ptr<SPXGlyphModel> glyph(std::int32_t format, std::int32_t index, const char* map, float x, float y) {
    auto g = std::make_shared<SPXGlyphModel>();
    g->format = format;
    g->imageMapIndex = index;
    g->fontName = map;
    g->height = 20;
    g->x = x;
    g->y = y;
    return g;
}

// A missing image equals nothing, not even another missing one, so two failed compositions cannot
// pass as a match. Comparing sizes first also keeps the pixel reads inside both images. Sizes
// serve as pixel counts here because the test images are made at scale 1.
bool samePixels(const std::shared_ptr<Image>& a, const std::shared_ptr<Image>& b) {
    if (!a || !b || a->size().width != b->size().width || a->size().height != b->size().height) return false;
    for (int y = 0; y < static_cast<int>(a->size().height); ++y)
        for (int x = 0; x < static_cast<int>(a->size().width); ++x)
            if (a->CGImage()->pixelAt(x, y) != b->CGImage()->pixelAt(x, y)) return false;
    return true;
}

class SPXDateClockPanelTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        // Pinned before the calendar is made and the clock set, because at() turns its parts into
        // an instant through that calendar.
        platform::foundation::TimeZone::setSystemTimeZoneForTesting("Asia/Tokyo");
        calendar = std::make_shared<Calendar>("gregorian");
        // 7 March 2014, 09:05, is the value the panels open on. The tests choose other values, so
        // a result that merely repeats the opening one is noticed.
        SPXDecoClock::setNowForTesting(at(2014, 3, 7, 9, 5));
    }
    void TearDown() override {
        SPXDecoClock::setNowForTesting(std::nullopt);
        platform::foundation::TimeZone::setSystemTimeZoneForTesting(std::nullopt);
        UITest::TearDown();
    }

    // Seconds are set to zero so that dates made here can be compared for exact equality.
    Date at(int year, int month, int day, int hour, int minute) const {
        DateComponents c;
        c.year = year, c.month = month, c.day = day, c.hour = hour, c.minute = minute, c.second = 0;
        return *calendar->dateFromComponents(c);
    }
    // The owner's Done: reads the wheel's date when the button is tapped.
    void wireDone(platform::ui::Button& done, const std::shared_ptr<DatePicker>& picker) {
        // The action holds the picker itself and asks for its date only when it runs, so wheels
        // turned after the wiring still count.
        done.addTarget_action_forControlEvents(
            {}, "tapOK:", [this, picker](platform::ui::Control&, platform::ui::Event*) { chosen = picker->date(); },
            platform::ui::kControlEventTouchUpInside);
    }
    // Sends the touch to the button's centre in window coordinates instead of calling its action,
    // so the panel must be in the window and visible. The short run afterwards gives the action
    // time to happen.
    void tapButton(const std::shared_ptr<platform::ui::Button>& button) {
        const auto frame = button->convertRect_toView(button->bounds(), nullptr);
        platform::ui::EventInjector::tap({frame.midX(), frame.midY()});
        run(0.1);
    }

    std::shared_ptr<Calendar> calendar;
    std::shared_ptr<HideRecorder> recorder = std::make_shared<HideRecorder>();
    // Stays absent until Done is tapped, which lets a test detect a tap that missed.
    std::optional<Date> chosen;
};

TEST_F(SPXDateClockPanelTest, PanelsAreBuiltHiddenAtRestWithTheirWheels) {
    const Rect screen = window->bounds();
    auto date = SPXDatePickerWrapperView::initWithFrame(screen);
    // The border view is 392 high but starts 260 above the bottom edge, so its lowest 132 lie off
    // the screen. The picker fills what is left under a 44 high bar: 44 + 348 = 392. The button
    // sits in that bar with a margin of 7 on the right, above and below: 70 + 7 = 77 and 7 + 30 +
    // 7 = 44.
    EXPECT_EQ(date->datePickeBorderView()->frame(), Rect(0, screen.height() - 260, screen.width(), 392));
    EXPECT_TRUE(date->datePickeBorderView()->isHidden());
    EXPECT_EQ(date->datePicker()->frame(), Rect(0, 44, screen.width(), 348));
    EXPECT_EQ(date->doneButton()->frame(), Rect(screen.width() - 77, 7, 70, 30));
    EXPECT_EQ(date->datePicker()->datePickerMode(), DatePickerMode::Date);
    EXPECT_EQ(date->datePicker()->calendar()->calendarIdentifier(), "gregorian");
    EXPECT_EQ(date->datePicker()->date().timeIntervalSinceReferenceDate(), SPXDecoClock::now().timeIntervalSinceReferenceDate())
        << "opens on the current date";
    EXPECT_EQ(date->dateStamp(), nullptr);

    struct Row {
        bool showAMPM;
        DatePickerMode mode;
        int hours;
        bool marker;
    };
    // The flag selects the picker's mode, and the wheels follow from it: the 24-hour panel uses
    // the countdown mode, whose hour wheel has 24 rows and no AM/PM marker beside it.
    for (const Row row : {Row{true, DatePickerMode::Time, 12, true}, Row{false, DatePickerMode::CountDownTimer, 24, false}}) {
        SCOPED_TRACE(row.showAMPM);
        auto clock = SPXClockPickerWrapperView::initWithFrame_showAMPM(screen, row.showAMPM);
        const auto& picker = clock->clockPicker();
        EXPECT_EQ(picker->datePickerMode(), row.mode);
        EXPECT_EQ(picker->numberOfRowsInWheel(picker->wheelOfKind(Kind::Hour)), row.hours);
        EXPECT_EQ(picker->showsMarkerWheel(), row.marker);
        EXPECT_TRUE(clock->clockPickeBorderView()->isHidden());
    }
}

TEST_F(SPXDateClockPanelTest, AnimatedHideTellsTheDelegateOnceAfterTheSlide) {
    auto panel = SPXDatePickerWrapperView::initWithFrame(window->bounds());
    panel->setDelegate(recorder);
    window->addSubview(panel);
    auto& application = platform::ui::Application::sharedApplication();
    // Kept to show that each slide, in or out, ends with the view at this same frame.
    const Rect rest = panel->datePickeBorderView()->frame();

    panel->showDatePicker_withAnimation(true, true);
    EXPECT_TRUE(application.isIgnoringInteractionEvents()) << "no touches while it slides";
    // Long enough for the slide to end. Touches are switched off for the whole application, so
    // they must be back on by now or nothing would respond.
    run(0.4);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());
    EXPECT_FALSE(panel->datePickeBorderView()->isHidden());
    EXPECT_EQ(panel->datePickeBorderView()->frame(), rest);

    // At 0.1 seconds the view is still moving and the count must be 0; at 0.5 it is 1. By then the
    // view is hidden and already back at its rest frame, ready for the next show.
    panel->showDatePicker_withAnimation(false, true);
    run(0.1);
    EXPECT_EQ(recorder->dateHides, 0) << "not before the slide has ended";
    run(0.4);
    EXPECT_EQ(recorder->dateHides, 1);
    EXPECT_TRUE(panel->datePickeBorderView()->isHidden());
    EXPECT_EQ(panel->datePickeBorderView()->frame(), rest);
    EXPECT_FALSE(application.isIgnoringInteractionEvents());

    panel->showDatePicker_withAnimation(true, false);
    panel->showDatePicker_withAnimation(false, false);
    // The wait leaves time for a late call, so the unchanged count means that none was made.
    run(0.5);
    EXPECT_EQ(recorder->dateHides, 1) << "a hide without animation is not told";

    // This panel is not added to the window, yet its animated hide still reaches the delegate.
    auto clock = SPXClockPickerWrapperView::initWithFrame_showAMPM(window->bounds(), false);
    clock->setDelegate(recorder);
    clock->showClockPicker_withAnimation(true, false);
    clock->showClockPicker_withAnimation(false, true);
    run(0.4);
    EXPECT_EQ(recorder->clockHides, 1);
}

TEST_F(SPXDateClockPanelTest, DoneHandsTheChosenDateAndItsStampMatchesTheComposer) {
    auto panel = SPXDatePickerWrapperView::initWithFrame(window->bounds());
    window->addSubview(panel);
    wireDone(*panel->doneButton(), panel->datePicker());
    // Shown without animation, because touches are off during a slide and the tap on Done would be
    // lost.
    panel->showDatePicker_withAnimation(true, false);
    const auto& picker = panel->datePicker();
    const int year = picker->wheelOfKind(Kind::Year);
    // Moves by one row from the current selection, so the test need not know which row stands for
    // 2014. The other wheels stay put, which is why 7 March and 09:05 return in the expected date.
    picker->selectRow_inWheel(picker->selectedRowInWheel(year) + 1, year);  // the user turns 2014 to 2015
    tapButton(panel->doneButton());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->timeIntervalSinceReferenceDate(), at(2015, 3, 7, 9, 5).timeIntervalSinceReferenceDate());

    SPXCamStampV2 stamp;
    stamp.type = SPXCamStampV2::Date;
    stamp.glyphList.emplace();
    // 2014 and 2015 differ in their last digit only, so year glyphs are laid out for all four
    // indexes, at x 20, 60, 100 and 140.
    for (int i = 0; i < 4; ++i) stamp.glyphList->push_back(glyph(SPXGlyphFormatYear, i, "digits", 20.0f + 40 * i, 20));
    stamp.glyphList->push_back(glyph(SPXGlyphFormatMonthName, 0, "months", 20, 50));
    stamp.glyphList->push_back(glyph(SPXGlyphFormatDay, 1, "digits", 60, 50));
    const auto digits = strip(13, 10, 10);
    const auto months = strip(36, 10, 10);
    // Holds the strips by reference, so they must live as long as the source is used. An unknown
    // map name gives null.
    const SPXDateClockStampMaker::GlyphMapSource maps = [&](const std::string& name) {
        return name == "digits" ? digits : name == "months" ? months : nullptr;
    };
    auto context = BitmapContext::createImageContext({170, 70}, false, 1);
    context->setFillColor(Color::whiteColor());
    context->fillRect(Rect(0, 0, 170, 70));
    const auto original = Image::imageWithCGImage(context->makeImage(), 1);

    // The chosen date carries 09:05 and the one compared with it midnight, so a match also shows
    // that the time of day leaves a date stamp unchanged. The comparison with 2014 proves that the
    // pixels do depend on the year.
    const auto made = SPXDateClockStampMaker::composeDateStamp(stamp, original, maps, *chosen);
    EXPECT_TRUE(samePixels(made, SPXDateClockStampMaker::composeDateStamp(stamp, original, maps, at(2015, 3, 7, 0, 0))));
    EXPECT_FALSE(samePixels(made, SPXDateClockStampMaker::composeDateStamp(stamp, original, maps, at(2014, 3, 7, 0, 0))))
        << "the year shown differs from the panel's opening date";
}

TEST_F(SPXDateClockPanelTest, DoneHandsTheChosenTimeAndItsStampMatchesTheComposer) {
    for (bool showAMPM : {true, false}) {
        SCOPED_TRACE(showAMPM);
        // Otherwise the second pass could succeed with the date left from the first.
        chosen.reset();
        auto panel = SPXClockPickerWrapperView::initWithFrame_showAMPM(window->bounds(), showAMPM);
        window->addSubview(panel);
        wireDone(*panel->doneButton(), panel->clockPicker());
        panel->showClockPicker_withAnimation(true, false);
        const auto& picker = panel->clockPicker();
        // The user sets 15:30 (3 PM on the 12-hour wheels).
        if (showAMPM) {
            // Hours on this wheel start at 1, so row 2 is 3 o'clock; marker row 1 is PM, and 3 +
            // 12 gives 15.
            picker->selectRow_inWheel(2, picker->wheelOfKind(Kind::Hour));
            picker->selectRow_inWheel(1, picker->wheelOfKind(Kind::Marker));
        } else {
            // The 24-hour wheel starts at 0, so the row number is the hour itself.
            picker->selectRow_inWheel(15, picker->wheelOfKind(Kind::Hour));
        }
        picker->selectRow_inWheel(30, picker->wheelOfKind(Kind::Minute));
        tapButton(panel->doneButton());
        ASSERT_TRUE(chosen);
        // Reads the parts back through the fixture's calendar. Both kinds of wheel must lead to
        // the same 15:30, and the day is left unchecked because a clock stamp takes only hour and
        // minute.
        const auto parts = calendar->components(CalendarUnit::Hour | CalendarUnit::Minute, *chosen);
        EXPECT_EQ(parts.hour, 15);
        EXPECT_EQ(parts.minute, 30);

        SPXCamStampV2 stamp;
        stamp.type = SPXCamStampV2::Clock;
        // Mixes two digit glyphs with a hand, so that cells picked from a strip and a picture used
        // as a hand both enter the comparison.
        stamp.glyphList = std::vector{glyph(SPXGlyphFormatHour24, 0, "digits", 20, 20),
                                      glyph(SPXGlyphFormatHour24, 1, "digits", 45, 20),
                                      glyph(SPXGlyphFormatMinuteHand, 0, "hand", 80, 40)};
        const auto digits = strip(13, 10, 10);
        const auto hand = strip(1, 6, 30);
        const SPXDateClockStampMaker::GlyphMapSource maps = [&](const std::string& name) {
            return name == "digits" ? digits : hand;
        };
        auto context = BitmapContext::createImageContext({120, 90}, false, 1);
        const auto original = Image::imageWithCGImage(context->makeImage(), 1);
        // The parts are optional values, dereferenced here after the checks above have compared
        // them with 15 and 30.
        const auto made = SPXDateClockStampMaker::composeClockStamp(stamp, original, maps, *parts.hour, *parts.minute);
        EXPECT_TRUE(samePixels(made, SPXDateClockStampMaker::composeClockStamp(stamp, original, maps, 15, 30)));
        // 9:05 is the fixed current time, so a stamp that ignored the wheels and showed the
        // opening time would fail here.
        EXPECT_FALSE(samePixels(made, SPXDateClockStampMaker::composeClockStamp(stamp, original, maps, 9, 5)));
        // Taken out so that it does not share the window with the next pass's panel, whose button
        // is tapped by position.
        panel->removeFromSuperview();
    }
}

}  // namespace
