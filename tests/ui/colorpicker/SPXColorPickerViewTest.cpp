// The colour picker panel: its layout per mode, the colour histories kept in the user defaults,
// swatch taps, the hue wheel and the sliders driven by injected touches on the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ColorPickerTestSupport.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorColorSpaces.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "support/TestSupport.h"
#include "ui/SPXColorPickerView.h"
#include "ui/SPXHueWheelView.h"
#include "ui/SPXPinPopupView.h"
#include "ui/SPXPinSlider.h"

using colorpickertest::ColorPickerUITest;
using colorpickertest::RecordingDelegate;
using platform::foundation::Array;
using platform::foundation::Dictionary;
using platform::foundation::UserDefaults;
using platform::foundation::Value;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::EventInjector;

namespace spx_color_picker_view_test {

// Where the panels sit in the window.
constexpr float kPanelY = 100;

// Looked up afresh on each call instead of kept in a variable, because storedHistory() resets the
// shared instance in the middle of a test.
UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

// The history stored under a key, as the next launch would read it from disk.
std::optional<Array> storedHistory(const std::string& key) {
    // The reset has to come before the read. Otherwise the value could come from memory, and a
    // picker that changed its history without synchronising it would still pass. A key with no
    // array gives an empty optional, which the mode switch test relies on.
    UserDefaults::resetForTesting();
    return defaults().arrayForKey(key);
}

// Builds one stored swatch in the form the picker writes: a dictionary with four numbers. The
// value -1 in all four marks an empty slot, so a real colour, whose components lie between 0 and
// 1, cannot equal it.
Value entryValue(double h, double s, double b, double a) {
    return Value(Dictionary{{"hue", Value(h)}, {"saturation", Value(s)}, {"brightness", Value(b)}, {"transparency", Value(a)}});
}

// Compares with a tolerance, since colours that went through HSB conversion, storage or a slider
// can come back with small rounding differences that an exact comparison would reject.
bool sameColor(const Color& a, const Color& b) { return UIColorColorSpaces::isEqualToColor(a, b); }

// Eight colours that differ in hue, the first recorded first.
std::vector<Color> eightColors() {
    // The hues run from 0 to 0.7 in steps of 0.1. They stay below 1, where hue would wrap round to
    // red, and lie far enough apart not to count as the same colour. Eight of them fill the
    // history exactly.
    std::vector<Color> colors;
    for (int i = 0; i < 8; ++i) colors.push_back(Color::hsb(0.1f * i, 0.8f, 0.9f, 1));
    return colors;
}

// The base fixture removes the history keys before each test, so a panel starts with empty slots
// unless the test stores something first. Tests create panels with makePicker() and aim their
// touches with the helpers below, which turn view positions into window points.
class SPXColorPickerViewTest : public ColorPickerUITest {
protected:
    // Puts a ready panel in the window. Each panel gets the same frame and the same delegate, so a
    // second one lies over the first and the records of both add up; remove the earlier panel
    // before injecting touches meant for the later one.
    std::shared_ptr<SPXColorPickerView> makePicker(int mode) {
        auto picker = std::make_shared<SPXColorPickerView>(Rect(0, kPanelY, 320, 160), mode);
        picker->init();
        // Set after init(), so the records hold nothing from the panel's own set-up.
        picker->setDelegate(delegate);
        window->addSubview(picker);
        // Tests compare frames straight after this helper returns, so the layout is forced here
        // and the manual clock is moved on a little.
        picker->layoutIfNeeded();
        run(0.01);
        return picker;
    }

    // A point of the panel's space in the window.
    static Point inWindow(const SPXColorPickerView& picker, Point point) {
        // The null target stands for the window's space. With the panel at y 100, the panel point
        // (10, 20) becomes (10, 120).
        return picker.convertPoint_toView(point, nullptr);
    }

    // Touches on the wheel are given as offsets from this point. The wheel's radius is 60 points,
    // so an offset of 30 points means saturation 0.5.
    static Point wheelCenterInWindow(const SPXColorPickerView& picker) {
        auto wheel = picker.colorWheelView();
        Rect b = wheel->bounds();
        return wheel->convertPoint_toView({b.midX(), b.midY()}, nullptr);
    }

    // The thumb moves with the slider's value, so ask for this point right before the drag that
    // starts there; a point taken before the value changed would miss the thumb.
    static Point thumbCenterInWindow(const SPXPinSlider& slider) {
        Rect thumb = slider.thumbRect();
        return slider.convertPoint_toView({thumb.midX(), thumb.midY()}, nullptr);
    }

    // Indexes run from 0 to 7, left to right and then down. The point follows the button's current
    // frame, so it stays right after a mode switch has moved the rows. The button is used without
    // a null check.
    static Point buttonCenterInWindow(SPXColorPickerView& picker, std::size_t index) {
        auto button = picker.colorButtonAtIndex(index);
        Rect b = button->bounds();
        return button->convertPoint_toView({b.midX(), b.midY()}, nullptr);
    }

    // The fixture owns the delegate. The last test drops this reference to play an owner that is
    // gone.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

}  // namespace spx_color_picker_view_test
using namespace spx_color_picker_view_test;

// ---- Layout and modes ----

TEST_F(SPXColorPickerViewTest, FirstCreationInMode4WritesEmptyHistoryAndShowsInertSwatches) {
    auto picker = makePicker(4);

    // Nothing has been recorded yet and the fixture removed the key, so an array found here can
    // only come from creating the panel.
    auto stored = storedHistory("ColFreeBGHistoryColor");
    ASSERT_TRUE(stored) << "the empty history is written and synchronised at creation";
    ASSERT_EQ(stored->size(), 8u);
    for (const auto& entry : *stored) EXPECT_EQ(entry, entryValue(-1, -1, -1, -1));

    EXPECT_EQ(picker->transparencySlider(), nullptr);
    // The gradient starts 2 points right of the slider's left edge and ends 3 points before its
    // right edge: 159 + 146 = 305 against 157 + 151 = 308.
    EXPECT_EQ(picker->brightnessGradientView()->frame(), Rect(159, 26, 146, 20));
    EXPECT_EQ(picker->brightnessSlider()->frame(), Rect(157, 26, 151, 26));
    // The range is symmetric, so the middle of the slider, 0, means brightness (0 + 100) / 200 =
    // 0.5.
    EXPECT_FLOAT_EQ(picker->brightnessSlider()->minimumValue(), -100);
    EXPECT_FLOAT_EQ(picker->brightnessSlider()->maximumValue(), 100);

    const auto slotColor = SPXSkinManager::colorFromColorKey(30);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Two rows of four, 39 points apart: 34 for the button and 5 for the gap. Swatch 6 is in
        // column 2, so x is 157 + 78 = 235 and y is 100. The last column ends at 308, level with
        // the slider's right edge.
        const float x = 157 + 39 * (i % 4);
        const float y = i < 4 ? 70 : 100;
        auto button = picker->colorButtonAtIndex(i);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame(), Rect(x, y, 34, 26));
        EXPECT_FALSE(button->isUserInteractionEnabled()) << "an empty slot does not react";
        // The colour sample lies 1 point inside the button on each side.
        EXPECT_EQ(picker->colorViewAtIndex(i)->frame(), Rect(x + 1, y + 1, 32, 24));
        EXPECT_EQ(picker->colorViewAtIndex(i)->backgroundColor(), slotColor);
        // Three series of tags address the parts of swatch i: 100 + i is the button, 200 + i this
        // view and 300 + i the frame. This view is inset by 1.5 points at the top and bottom,
        // which leaves 23 of the button's 26 points.
        EXPECT_EQ(picker->viewWithTag(200 + i)->frame(), Rect(x + 1, y + 1.5f, 32, 23));
        EXPECT_TRUE(picker->viewWithTag(300 + i)->isHidden()) << "no frame around filled swatches";
    }

    // Swatches do not react: tapping one reports nothing.
    EventInjector::tap(buttonCenterInWindow(*picker, 0));
    EXPECT_TRUE(delegate->applied.empty());
}

// Creates a panel in each mode and checks what the mode decides: the history key, the fill or
// outline style, whether there is a transparency slider, and where the rows stand.
TEST_F(SPXColorPickerViewTest, EachModeHasItsKeyStyleAndRows) {
    // The rowTop field is the y of the first swatch row; the second row is 30 points lower.
    struct Row {
        int mode;
        const char* key;
        bool fill;
        bool transparency;
        float rowTop;
    };
    // The row position does not follow from the transparency column: modes 0 and 2 have no
    // transparency slider, yet their rows start at 79 and not at 70. Modes that share a key share
    // one history, such as 0 and 1, or 9 and 10.
    const Row rows[] = {
        {0, "HistoryColor", true, false, 79},
        {1, "HistoryColor", true, true, 79},
        {2, "HistoryTextStrokeColor", false, false, 79},
        {3, "HistoryTextStrokeColor", false, true, 79},
        {4, "ColFreeBGHistoryColor", true, false, 70},
        {5, "ColFreeBorderHistoryColor", false, true, 79},
        {6, "ColFreeShadowHistoryColor", true, false, 70},
        {7, "ColGridBorderHistoryColor", true, false, 70},
        {8, "ColGridImageBorderHistoryColor", false, true, 79},
        {9, "ShareBGColorHistory", true, true, 79},
        {10, "ShareBGColorHistory", true, false, 70},
        {11, "HistoryTextStrokeColor", false, true, 79},  // any other mode
        {-1, "HistoryTextStrokeColor", false, true, 79},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        // A new panel for each row, not one panel switched through the modes, because the two ways
        // differ: mode 5 has a transparency slider when created but not after changeColorMode(5).
        auto picker = makePicker(row.mode);
        EXPECT_EQ(picker->getColorHistoryKey(), row.key);
        EXPECT_EQ(picker->isFillMode(), row.fill);
        EXPECT_EQ(picker->viewWithTag(300)->isHidden(), row.fill);
        // Button 5 is in the second row, so this expects 109 or 100.
        EXPECT_EQ(picker->colorButtonAtIndex(5)->frame().origin.y, row.rowTop + 30);
        // With two sliders, brightness moves up to 10 to make room for transparency at 40; alone
        // it stands at 26.
        EXPECT_EQ(picker->brightnessSlider()->frame().origin.y, row.transparency ? 10 : 26);
        ASSERT_EQ(picker->transparencySlider() != nullptr, row.transparency);
        if (row.transparency) {
            EXPECT_EQ(picker->transparencySlider()->frame(), Rect(157, 40, 151, 26));
            EXPECT_EQ(picker->transBackgroundView()->frame(), Rect(159, 40, 146, 26));
            EXPECT_EQ(picker->transparencyGradientView()->frame(), Rect(159, 40, 146, 20));
        }
        picker->removeFromSuperview();
    }
}

// Follows one panel from mode 5 to 8 and back, then a second one that was created without
// transparency, to show that the outcome of a switch depends on the new mode and not on how the
// panel began.
TEST_F(SPXColorPickerViewTest, SwitchingModesShowsTransparencyOnlyForModes3And8) {
    auto picker = makePicker(5);  // created with a transparency slider
    ASSERT_TRUE(picker->transparencySlider());
    // A value other than 0 is left in the slider on purpose: if the hidden slider were still read
    // later, the applied alpha would be 0.5 and not 1.
    picker->transparencySlider()->setValue(50);
    EXPECT_FLOAT_EQ(picker->getTransparencyFromSliderValue(), 0.5f);

    // Were this call to lay the panel out again, mode 5 would hide the slider, as it does further
    // down.
    picker->changeColorMode(5);  // the same mode: nothing at all
    EXPECT_FALSE(picker->transparencySlider()->isHidden());

    picker->changeColorMode(8);
    EXPECT_FALSE(picker->transparencySlider()->isHidden());
    EXPECT_EQ(picker->brightnessSlider()->frame().origin.y, 10);
    // Swatch 4 opens the second row: 79 + 30 = 109.
    EXPECT_EQ(picker->colorButtonAtIndex(4)->frame().origin.y, 109);

    // Mode 5 after a switch has no transparency, unlike a panel created in mode 5.
    picker->changeColorMode(5);
    EXPECT_TRUE(picker->transparencySlider()->isHidden());
    EXPECT_TRUE(picker->transBackgroundView()->isHidden());
    EXPECT_TRUE(picker->transparencyGradientView()->isHidden());
    EXPECT_EQ(picker->brightnessSlider()->frame().origin.y, 26);
    EXPECT_EQ(picker->brightnessGradientView()->frame().origin.y, 26);
    // Every part of a swatch has to move with its button. A part left behind would stand 9 points
    // too low, the difference between the two row positions.
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const float y = i < 4 ? 70 : 100;
        EXPECT_EQ(picker->colorButtonAtIndex(i)->frame().origin.y, y);
        EXPECT_EQ(picker->viewWithTag(300 + i)->frame().origin.y, y);
        EXPECT_EQ(picker->viewWithTag(200 + i)->frame().origin.y, y + 1.5f);
        EXPECT_EQ(picker->colorViewAtIndex(i)->frame().origin.y, y + 1);
        EXPECT_EQ(picker->colorButtonAtIndex(i)->frame().origin.x, 157 + 39 * (i % 4)) << "x is kept";
    }
    // The hidden slider's old value no longer makes colours translucent.
    EXPECT_FLOAT_EQ(picker->getTransparencyFromSliderValue(), 1);
    // Called directly, this reports the composed colour to the delegate without any touch.
    picker->changeBrightness();
    ASSERT_FALSE(delegate->applied.empty());
    EXPECT_FLOAT_EQ(delegate->applied.back().color.alpha(), 1);

    // A panel created without transparency builds the widgets when mode 3 first needs them.
    auto plain = makePicker(4);
    // Unlike creation, which stores eight empty entries, the switch must leave the key of mode 6
    // absent.
    plain->changeColorMode(6);
    // A switch reads the new mode's history but writes nothing when there is none.
    EXPECT_FALSE(storedHistory("ColFreeShadowHistoryColor"));
    // Mode 5 after a switch needs no transparency slider, so none may be built yet; the next
    // switch, to mode 3, is the first that needs one.
    plain->changeColorMode(5);
    EXPECT_EQ(plain->transparencySlider(), nullptr);
    plain->changeColorMode(3);
    ASSERT_TRUE(plain->transparencySlider());
    EXPECT_FALSE(plain->transparencySlider()->isHidden());
    EXPECT_FALSE(plain->isFillMode());
    EXPECT_FALSE(plain->viewWithTag(300)->isHidden()) << "outlined swatches show their frame";

}

// ---- Histories ----

TEST_F(SPXColorPickerViewTest, HistorySurvivesARestartAndIsSharedByModesWithOneKey) {
    const Color red = Color::rgb(1, 0, 0);
    const Color teal = Color::hsb(0.5f, 0.6f, 0.7f, 0.8f);
    {
        // The block ends the first panel's life, so the second one cannot take its colours from
        // it.
        auto picker = makePicker(0);
        picker->updateRGBColors(red);
        // The newest colour goes to the front: teal is now in slot 0 and red in slot 1.
        picker->updateRGBColors(teal);
        picker->removeFromSuperview();
    }

    auto stored = storedHistory("HistoryColor");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 8u);
    const Value& front = stored->front();
    // The components went through float and an RGB conversion, so they are compared with a margin
    // and not exactly.
    EXPECT_NEAR(front["hue"].doubleValue(), 0.5, 1e-4);
    EXPECT_NEAR(front["saturation"].doubleValue(), 0.6, 1e-4);
    EXPECT_NEAR(front["brightness"].doubleValue(), 0.7, 1e-4);
    EXPECT_NEAR(front["transparency"].doubleValue(), 0.8, 1e-4);
    // Slots without a colour are stored too, as empty entries, which keeps the array at eight.
    EXPECT_EQ(stored->at(2), entryValue(-1, -1, -1, -1));

    // A new panel after the restart, in the other mode of the same key.
    auto picker = makePicker(1);
    // storedHistory() has reset the defaults above, so this panel loads its colours from what was
    // really saved.
    ASSERT_EQ(picker->rgbColors().size(), 8u);
    EXPECT_TRUE(sameColor(picker->rgbColors()[0].color(), teal));
    EXPECT_TRUE(sameColor(picker->rgbColors()[1].color(), red));
    EXPECT_TRUE(picker->rgbColors()[2].isEmpty());
    EXPECT_TRUE(sameColor(*picker->colorViewAtIndex(0)->backgroundColor(), teal));
    EXPECT_TRUE(sameColor(*picker->colorViewAtIndex(1)->backgroundColor(), red));
    EXPECT_TRUE(picker->colorButtonAtIndex(1)->isUserInteractionEnabled());
    EXPECT_FALSE(picker->colorButtonAtIndex(2)->isUserInteractionEnabled());
}

// Checks the two ways a full history changes: a known colour moves from its place to the front,
// and a new one pushes the last entry out.
TEST_F(SPXColorPickerViewTest, RecordingMovesAKnownColourToTheFrontAndDropsTheOldestForANewOne) {
    auto picker = makePicker(9);
    const auto colors = eightColors();
    for (const auto& c : colors) picker->updateRGBColors(c);  // colors[7] first

    // Compares the recorded colours as well as the samples on screen, since updateRGBColors() has
    // to keep both in step. The assertion in here leaves just the lambda, so the test itself goes
    // on after a wrong size.
    auto expectOrder = [&](const std::vector<Color>& expected) {
        ASSERT_EQ(picker->rgbColors().size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(sameColor(picker->rgbColors()[i].color(), expected[i]));
            EXPECT_TRUE(sameColor(*picker->colorViewAtIndex(i)->backgroundColor(), expected[i]));
        }
    };

    // Equal to three decimals counts as the same colour: it moves, nothing drops out.
    Color nearly = Color::hsb(0.3f + 0.0001f, 0.8f, 0.9f, 1);
    // The order was 7, 6, 5, 4, 3, 2, 1, 0. Colour 3 leaves place 4 for the front, the four before
    // it move back by one, and 2, 1 and 0 stay where they are.
    picker->updateRGBColors(nearly);
    expectOrder({colors[3], colors[7], colors[6], colors[5], colors[4], colors[2], colors[1], colors[0]});

    const Color fresh = Color::rgb(0.2f, 0.4f, 0.6f);
    // All eight slots are taken, so the new colour pushes out colors[0], which was last.
    picker->updateRGBColors(fresh);
    expectOrder({fresh, colors[3], colors[7], colors[6], colors[5], colors[4], colors[2], colors[1]});

    auto stored = storedHistory("ShareBGColorHistory");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 8u);
    // The last stored entry is colors[1], which shows that the dropped colour has left the saved
    // array too.
    EXPECT_TRUE(sameColor(SPXColorHistoryEntry::fromValue(stored->at(7)).color(), colors[1]));
}

// A colour with alpha 0 enters the panel's own list but is not saved. The list becomes transparent
// red, blue, red, while the stored array keeps blue, red and then empty slots.
TEST_F(SPXColorPickerViewTest, FullyTransparentColourReordersOnlyInMemory) {
    auto picker = makePicker(9);
    const Color red = Color::rgb(1, 0, 0);
    const Color blue = Color::rgb(0, 0, 1);
    picker->updateRGBColors(red);
    picker->updateRGBColors(blue);

    picker->updateRGBColors(red.withAlpha(0));  // a new colour (the alpha differs)
    EXPECT_FLOAT_EQ(picker->rgbColors()[0].color().alpha(), 0);
    EXPECT_TRUE(sameColor(picker->rgbColors()[1].color(), blue));

    auto stored = storedHistory("ShareBGColorHistory");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(sameColor(SPXColorHistoryEntry::fromValue(stored->at(0)).color(), blue));
    EXPECT_TRUE(sameColor(SPXColorHistoryEntry::fromValue(stored->at(1)).color(), red));
    EXPECT_TRUE(SPXColorHistoryEntry::fromValue(stored->at(2)).isEmpty());
}

TEST_F(SPXColorPickerViewTest, ColoursWithoutHueAndEmptySlotsAreNeverConfused) {
    auto picker = makePicker(4);
    // A pattern colour has no hue to keep; recording it would bring back black.
    picker->updateRGBColors(Color::patternWithImage(platform::graphics::Image::imageWithCGImage(
        platform::graphics::Bitmap::createFilled(2, 2, 0xFF102030u))));
    // The pattern colour was ignored altogether, so the first slot is still empty.
    EXPECT_TRUE(picker->rgbColors()[0].isEmpty());

    // Transparent black is a colour of its own, not an empty slot moved to the front.
    picker->updateRGBColors(Color::clear());
    // Transparent black has components of 0, while an empty slot has -1. Code that compared the
    // colours made from them, and not the entries, could take one for the other.
    EXPECT_FALSE(picker->rgbColors()[0].isEmpty());
    // The other seven slots must stay empty: the new colour takes slot 0 without being written
    // anywhere else.
    for (std::size_t i = 1; i < 8; ++i) EXPECT_TRUE(picker->rgbColors()[i].isEmpty()) << i;

    // Showing the skin's slot colour selects no empty swatch.
    if (auto slotColor = SPXSkinManager::colorFromColorKey(30)) {
        picker->selectPickerColor(*slotColor);
        // Empty swatches show the slot colour as their background, so a search that compared
        // backgrounds alone would select all of them.
        for (std::size_t i = 0; i < 8; ++i) EXPECT_FALSE(picker->colorButtonAtIndex(i)->isSelected()) << i;
    }
}

// The panel must accept whatever the defaults hold. Too many entries are cut to eight, while
// missing or unreadable ones become empty slots.
TEST_F(SPXColorPickerViewTest, DamagedStoredHistoryStillGivesEightSwatches) {
    Array tooLong;
    for (int i = 0; i < 20; ++i) tooLong.push_back(entryValue(0.05 * (i % 10), 1, 1, 1));
    // Stored before the panels are created, because creation is when they read their history.
    defaults().setObject(Value(tooLong), "ColFreeShadowHistoryColor");
    // One good entry, one that is not a dictionary, and one with a hue but no other component.
    defaults().setObject(Value(Array{entryValue(0.5, 1, 1, 1), Value("junk"), Value(Dictionary{{"hue", Value(0.2)}})}),
                         "HistoryColor");

    auto longPicker = makePicker(6);
    EXPECT_EQ(longPicker->rgbColors().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::dynamic_pointer_cast<Button>(longPicker->viewWithTag(100 + i))) << "tags never collide";
        EXPECT_TRUE(longPicker->colorButtonAtIndex(i)->isUserInteractionEnabled());
    }

    auto shortPicker = makePicker(0);
    ASSERT_EQ(shortPicker->rgbColors().size(), 8u);
    EXPECT_FALSE(shortPicker->rgbColors()[0].isEmpty());
    // Slot 1 held the text and slot 2 the incomplete dictionary; slots 3 to 7 had no entry at all.
    // The incomplete one is not completed with default values.
    for (std::size_t i = 1; i < 8; ++i) {
        EXPECT_TRUE(shortPicker->rgbColors()[i].isEmpty()) << i;
        EXPECT_FALSE(shortPicker->colorButtonAtIndex(i)->isUserInteractionEnabled()) << i;
    }
}

// With two colours given, the panel records one in its current mode, changes to the other grid
// mode and records the second there. The mode number and the history change at once, but the
// widgets wait for the next changeColorMode().
TEST_F(SPXColorPickerViewTest, GridColoursGoToTheirOwnHistoriesAndTheNextSwitchLaysOutThatMode) {
    const Color red = Color::rgb(1, 0, 0);
    const Color blue = Color::rgb(0, 0, 1);
    auto picker = makePicker(7);
    // In mode 7 red goes to the border history first; then the mode becomes 8 and blue goes to the
    // photo-border history.
    picker->updateRGBColorsWithBorderColor_imageBorderColor(red, blue);
    EXPECT_EQ(picker->colorMode(), 8);
    EXPECT_TRUE(sameColor(picker->rgbColors()[0].color(), blue));
    // No relayout yet: the rows are still those of mode 7.
    EXPECT_EQ(picker->transparencySlider(), nullptr);
    EXPECT_EQ(picker->colorButtonAtIndex(0)->frame().origin.y, 70);

    // The owner shows the photo-border colours: the panel now lays out mode 8.
    picker->changeColorMode(8);
    // The mode number was already 8 before this call, so the panel must not treat it as a repeated
    // switch: the layout was still due.
    ASSERT_TRUE(picker->transparencySlider());
    EXPECT_FALSE(picker->transparencySlider()->isHidden());
    EXPECT_EQ(picker->colorButtonAtIndex(0)->frame().origin.y, 79);
    EXPECT_TRUE(sameColor(*picker->colorViewAtIndex(0)->backgroundColor(), blue));
    picker->changeColorMode(8);  // and a second call does nothing

    // From mode 8 the photo-border colour is recorded first, then the panel moves to mode 7.
    const Color green = Color::rgb(0, 1, 0);
    const Color yellow = Color::rgb(1, 1, 0);
    picker->updateRGBColorsWithBorderColor_imageBorderColor(green, yellow);
    EXPECT_EQ(picker->colorMode(), 7);
    // Only one colour given: no switch.
    picker->updateRGBColorsWithBorderColor_imageBorderColor(red, std::nullopt);
    EXPECT_EQ(picker->colorMode(), 7);

    auto border = storedHistory("ColGridBorderHistoryColor");
    auto photoBorder = storedHistory("ColGridImageBorderHistoryColor");
    ASSERT_TRUE(border && photoBorder);
    EXPECT_TRUE(sameColor(SPXColorHistoryEntry::fromValue(border->at(0)).color(), red));
    EXPECT_TRUE(sameColor(SPXColorHistoryEntry::fromValue(border->at(1)).color(), green));
    EXPECT_TRUE(SPXColorHistoryEntry::fromValue(border->at(2)).isEmpty()) << "red moved to the front, not added twice";
    // Blue came with the first call and yellow with the second, so yellow is in front.
    EXPECT_TRUE(sameColor(SPXColorHistoryEntry::fromValue(photoBorder->at(0)).color(), yellow));
    EXPECT_TRUE(sameColor(SPXColorHistoryEntry::fromValue(photoBorder->at(1)).color(), blue));

    // Other modes ignore the grid colours.
    auto other = makePicker(4);
    other->updateRGBColorsWithBorderColor_imageBorderColor(red, blue);
    EXPECT_EQ(other->colorMode(), 4);
    EXPECT_TRUE(other->rgbColors()[0].isEmpty());
}

// ---- Swatches ----

TEST_F(SPXColorPickerViewTest, TappingASwatchShowsAndAppliesItsColour) {
    auto picker = makePicker(2);
    const Color first = Color::hsb(0.7f, 0.5f, 0.4f, 1);
    const Color second = Color::hsb(0.2f, 0.9f, 0.8f, 1);
    // Recorded first, so the next call pushes it to slot 1, the swatch that gets the tap.
    picker->updateRGBColors(first);
    picker->updateRGBColors(second);  // swatch 0: second, swatch 1: first
    // Selects the other swatch beforehand, so the check below also shows that a tap takes the old
    // selection away.
    picker->colorButtonAtIndex(0)->setSelected(true);

    EventInjector::tap(buttonCenterInWindow(*picker, 1));
    run(0.5);

    ASSERT_EQ(delegate->applied.size(), 1u);
    EXPECT_TRUE(sameColor(delegate->applied[0].color, first));
    // Touches on the wheel report index 1 as well, so this number alone does not show that it is
    // the swatch's position.
    EXPECT_EQ(delegate->applied[0].index, 1);
    ASSERT_EQ(delegate->transparencySet.size(), 1u);
    EXPECT_TRUE(sameColor(delegate->transparencySet[0], first));
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(picker->colorButtonAtIndex(i)->isSelected(), i == 1) << i;
    EXPECT_NEAR(picker->colorWheelView()->hue(), 0.7f, 1e-3);
    EXPECT_NEAR(picker->colorWheelView()->saturation(), 0.5f, 1e-3);
    // The inverse of the brightness formula: 200 * 0.4 - 100 = -20.
    EXPECT_NEAR(picker->brightnessSlider()->value(), 200 * 0.4f - 100, 0.05f);
    // The wheel's pointer stands at hue 0.7, saturation 0.5: 30 points from the centre.
    Point pointer = picker->colorWheelView()->pointer()->center();
    // Hue 0.7 is an angle of 252 degrees, so the pointer is expected near (50.7, 88.5). The sine
    // is subtracted because y grows downwards on the screen while hue turns anticlockwise.
    EXPECT_NEAR(pointer.x, 60 + 30 * std::cos(2 * M_PI * 0.7), 0.05);
    EXPECT_NEAR(pointer.y, 60 - 30 * std::sin(2 * M_PI * 0.7), 0.05);
    EXPECT_EQ(pickerClicks(), std::vector<std::string>{"history"});

    // An empty slot does nothing, even when called directly.
    picker->handleColorButton(*picker->colorButtonAtIndex(4));
    EventInjector::tap(buttonCenterInWindow(*picker, 4));
    EXPECT_EQ(delegate->applied.size(), 1u);
    EXPECT_TRUE(picker->colorButtonAtIndex(1)->isSelected());
}

// Tells the two button styles apart by whether an image is found, so the test needs no access to
// the style names. It swaps the resources folder for the whole process and has to put it back at
// the end.
TEST_F(SPXColorPickerViewTest, WhiteSwatchesTakeTheWhiteVariantOfTheirBinding) {
    // Only the outline images exist, so a button styled by a white variant has a normal image
    // and one styled by the ordinary binding has none.
    auto root = snapora::testing::makeTempDir("resources");
    std::filesystem::create_directories(root / "skin.bundle");
    // The palettes are copied along so that the skin's colours can still be found in the new
    // folder.
    auto palettes = snapora::testing::resourcesPath() / "skin.bundle" / "skin_palettes.json";
    if (std::filesystem::exists(palettes)) std::filesystem::copy_file(palettes, root / "skin.bundle" / "skin_palettes.json");
    for (const char* name : {"text_color_history_effect_outline@2x.png", "text_color_history_effect2_outline@2x.png"}) {
        platform::graphics::ImageContextScope scope({6, 6}, false, 2);
        scope.context()->setFillColor(Color::rgb(0, 0, 0));
        scope.context()->fillRect(Rect(0, 0, 6, 6));
        auto png = platform::graphics::imagePNGRepresentation(*scope.image());
        ASSERT_TRUE(png);
        snapora::testing::writeFile(root / "skin.bundle" / name, std::string(png->begin(), png->end()));
    }
    // The variable is set first; then everything that may still hold results from the old folder
    // is reset, so that later lookups go to the new one.
    auto useResources = [](const std::string& path) {
        setenv("SNAPORA_RESOURCES", path.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        platform::graphics::Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
    };
    // Copied into a string before the first setenv(), since the pointer that getenv() returns may
    // not outlive a change to the variable.
    const std::string previous = std::getenv("SNAPORA_RESOURCES") ? std::getenv("SNAPORA_RESOURCES") : "";
    useResources(root.string());
    // The destructor puts the folder back on every way out, including a failed assertion that
    // leaves the test early. It uses the lambda and the saved path by reference, so it must be
    // declared after both.
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] { useResources(previous); }};

    auto whiteStyled = Button::buttonWithType(platform::ui::ButtonType::Custom);
    SPXSkinManager::setCommonColorPickerButtonFillHistoryColorWhite(whiteStyled);
    auto plainStyled = Button::buttonWithType(platform::ui::ButtonType::Custom);
    SPXSkinManager::setCommonColorPickerButtonFillHistoryColor(plainStyled);
    // Checks the fixture first: if both variants found an image, or neither did, the checks on the
    // swatches would prove nothing.
    ASSERT_TRUE(whiteStyled->imageForState(0)) << "the fixture tells the two variants apart";
    ASSERT_FALSE(plainStyled->imageForState(0));

    for (int mode : {0, 2}) {  // the fill and the outline style
        SCOPED_TRACE("mode " + std::to_string(mode));
        auto picker = makePicker(mode);
        // The last colour recorded comes first, so this light grey ends up in slot 2, the yellow
        // in slot 1 and pure white in slot 0.
        picker->updateRGBColors(Color::rgb(0.95f, 0.95f, 0.95f));  // white: every channel above 0.9
        picker->updateRGBColors(Color::rgb(1, 1, 0.85f));          // blue too low: not white
        picker->updateRGBColors(Color::rgb(1, 1, 1));
        EXPECT_TRUE(picker->colorButtonAtIndex(0)->imageForState(0));
        EXPECT_FALSE(picker->colorButtonAtIndex(1)->imageForState(0));
        EXPECT_TRUE(picker->colorButtonAtIndex(2)->imageForState(0));
        picker->removeFromSuperview();
    }
}

// Showing a colour must be reversible: the wheel and sliders are set from it, and composing their
// values again has to give the same colour.
TEST_F(SPXColorPickerViewTest, SelectPickerColorMovesWheelAndSlidersAndSelectsTheSwatch) {
    auto picker = makePicker(9);
    const Color color = Color::hsb(0.25f, 1, 0.5f, 0.75f);
    picker->updateRGBColors(Color::rgb(0, 0, 1));
    picker->updateRGBColors(color);
    picker->selectPickerColor(color);

    // The colour was recorded last, so it is in slot 0, and blue is in slot 1.
    EXPECT_TRUE(picker->colorButtonAtIndex(0)->isSelected());
    EXPECT_FALSE(picker->colorButtonAtIndex(1)->isSelected());
    EXPECT_NEAR(picker->colorWheelView()->hue(), 0.25f, 1e-3);
    // The pointer straight above the centre, on the rim.
    EXPECT_NEAR(picker->colorWheelView()->pointer()->center().x, 60, 0.01);
    EXPECT_NEAR(picker->colorWheelView()->pointer()->center().y, 0, 0.01);
    EXPECT_NEAR(picker->brightnessSlider()->value(), 0, 0.05);
    // The slider measures transparency, not alpha: 100 * (1 - 0.75) = 25.
    EXPECT_NEAR(picker->transparencySlider()->value(), 25, 0.05);
    EXPECT_NEAR(picker->getTransparencyFromSliderValue(), 0.75, 1e-4);
    EXPECT_TRUE(sameColor(picker->composedColor(), color));
    // Just selectPickerColor() told the owner about the transparency; the two recordings before it
    // did not.
    ASSERT_EQ(delegate->transparencySet.size(), 1u);
}

// ---- The wheel ----

TEST_F(SPXColorPickerViewTest, WheelTouchesGiveTheHueOfTheirDirectionAndTheSaturationOfTheirDistance) {
    auto picker = makePicker(0);
    const Point center = wheelCenterInWindow(*picker);
    struct Case {
        const char* name;
        float dx, dy;  // from the centre, screen directions
        float hue, saturation;
    };
    // Hue counts turns anticlockwise from the right, and saturation is the distance divided by 60,
    // at most 1. For "up and right" both offsets are 30 / sqrt(2), so the distance is 30 and the
    // angle 45 degrees, an eighth of a turn. In the last case the distance is 72, which gives
    // saturation 1.
    const Case cases[] = {
        {"straight above", 0, -30, 0.25f, 0.5f},
        {"straight below", 0, 30, 0.75f, 0.5f},
        {"straight left, on the rim", -60, 0, 0.5f, 1},
        {"up and right", 21.2132f, -21.2132f, 0.125f, 0.5f},
        {"10 points beyond the rim", 0, -70, 0.25f, 1},
        {"12 points beyond the rim, down-left", -50.91169f, 50.91169f, 0.625f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the last report below cannot be left over from the case
        // before.
        delegate->applied.clear();
        EventInjector::tap({center.x + c.dx, center.y + c.dy});
        auto wheel = picker->colorWheelView();
        EXPECT_NEAR(wheel->hue(), c.hue, 1e-3);
        EXPECT_NEAR(wheel->saturation(), c.saturation, 1e-3);
        // The pointer sits at the touch, or on the rim in the touch's direction.
        const double turn = 2 * M_PI * c.hue;
        EXPECT_NEAR(wheel->pointer()->center().x, 60 + 60 * c.saturation * std::cos(turn), 0.05);
        EXPECT_NEAR(wheel->pointer()->center().y, 60 - 60 * c.saturation * std::sin(turn), 0.05);
        // The owner gets the wheel colour at the slider's brightness (slider at 0: 0.5), opaque.
        ASSERT_FALSE(delegate->applied.empty());
        // The brightness slider has not been touched and mode 0 has no transparency slider, which
        // is why 0.5 and 1 are the same in every case.
        EXPECT_TRUE(sameColor(delegate->applied.back().color, Color::hsb(c.hue, c.saturation, 0.5f, 1)));
        EXPECT_EQ(delegate->applied.back().index, 1);
    }
    EXPECT_EQ(pickerClicks().size(), std::size(cases)) << "each lifted touch is counted as \"picker\"";
    EXPECT_EQ(pickerClicks().back(), "picker");

    // The brightness gradient follows the wheel: its right end is the last hue at brightness 1.
    auto gradient = picker->brightnessGradientView()->image();
    ASSERT_TRUE(gradient);
    auto bitmap = gradient->uprightBitmap();
    const std::uint32_t right = bitmap->pixelAt(bitmap->width() - 1, bitmap->height() / 2);
    // The hue of the last case in the table; change both together.
    const Color end = Color::hsb(0.625f, 1, 1);
    // 8-bit channels of a gradient sampled half a pixel from its end: within 4 levels.
    EXPECT_NEAR((right >> 16) & 0xFF, end.red() * 255, 4);
    EXPECT_NEAR((right >> 8) & 0xFF, end.green() * 255, 4);
    EXPECT_NEAR(right & 0xFF, end.blue() * 255, 4);
}

TEST_F(SPXColorPickerViewTest, TouchesMoreThan15PointsOutsideTheRimAreNotTheWheels) {
    auto picker = makePicker(0);
    auto wheel = picker->colorWheelView();
    EXPECT_TRUE(wheel->pointInside_withEvent({60, -15}, nullptr));
    EXPECT_FALSE(wheel->pointInside_withEvent({60, -16}, nullptr));
    // The reach is a circle of radius 75, not a square: 53 * sqrt(2) is 74.95 and inside, while 54
    // * sqrt(2) is 76.37 and outside. Straight up, 75 itself still counts.
    EXPECT_TRUE(wheel->pointInside_withEvent({60 + 53, 60 + 53}, nullptr));  // 74.95 from the centre
    EXPECT_FALSE(wheel->pointInside_withEvent({60 + 54, 60 + 54}, nullptr));

    const Point before = wheel->pointer()->center();
    const Point center = wheelCenterInWindow(*picker);
    EventInjector::tap({center.x, center.y + 76});  // below the wheel, on the bare panel
    EXPECT_EQ(wheel->pointer()->center(), before);
    EXPECT_TRUE(delegate->applied.empty());
}

TEST_F(SPXColorPickerViewTest, DraggingOnTheWheelFollowsTheFinger) {
    auto picker = makePicker(0);
    const Point center = wheelCenterInWindow(*picker);
    // Ends 45 points straight above the centre: hue 0.25 and saturation 45 / 60 = 0.75.
    EventInjector::drag({center.x + 30, center.y}, {center.x, center.y - 45}, 0.2);
    EXPECT_NEAR(picker->colorWheelView()->hue(), 0.25f, 1e-3);
    EXPECT_NEAR(picker->colorWheelView()->saturation(), 0.75f, 1e-3);
    EXPECT_GT(delegate->applied.size(), 3u) << "every move reports";
}

// A wheel touch would show no change while brightness or alpha is 0, so the panel raises both to
// full. Values that already show something are left alone.
TEST_F(SPXColorPickerViewTest, WheelBringsABlackOrInvisibleChoiceIntoView) {
    auto picker = makePicker(9);
    // What the owner answers when the panel asks for its transparency; 0 stands for an invisible
    // colour.
    delegate->ownTransparency = 0;
    picker->brightnessSlider()->setValue(-100);
    picker->transparencySlider()->setValue(100);
    ASSERT_FLOAT_EQ(picker->getBrightneesFromSliderValue(), 0);
    ASSERT_FLOAT_EQ(picker->getTransparencyFromSliderValue(), 0);

    const Point center = wheelCenterInWindow(*picker);
    EventInjector::tap({center.x - 60, center.y});  // hue 0.5 on the rim
    run(0.5);

    EXPECT_FLOAT_EQ(picker->brightnessSlider()->value(), 100) << "a wheel colour has brightness 1";
    EXPECT_FLOAT_EQ(picker->transparencySlider()->value(), 0);
    ASSERT_EQ(delegate->transparencySet.size(), 1u);
    EXPECT_FLOAT_EQ(delegate->transparencySet[0].alpha(), 1);
    ASSERT_FALSE(delegate->applied.empty());
    EXPECT_TRUE(sameColor(delegate->applied.back().color, Color::hsb(0.5f, 1, 1, 1)));

    // A later touch leaves sliders that show something where they are.
    picker->brightnessSlider()->setValue(-50);
    delegate->ownTransparency = 0.4f;
    EventInjector::tap({center.x, center.y - 30});
    // Brightness (-50 + 100) / 200 = 0.25 is visible, so the slider keeps its place.
    EXPECT_FLOAT_EQ(picker->brightnessSlider()->value(), -50);
    EXPECT_EQ(delegate->transparencySet.size(), 1u);
    // Alpha comes from the panel's transparency slider, which stands at 0, and not from the 0.4
    // that the owner answers.
    EXPECT_TRUE(sameColor(delegate->applied.back().color, Color::hsb(0.25f, 0.5f, 0.25f, 1)));
}

// ---- Sliders ----

TEST_F(SPXColorPickerViewTest, DraggingTheSlidersAppliesTheComposedColour) {
    auto picker = makePicker(9);
    const Point center = wheelCenterInWindow(*picker);
    EventInjector::tap({center.x, center.y + 60});  // hue 0.75, saturation 1
    // Drops the report of the wheel tap, so that the count below covers the drag alone.
    delegate->applied.clear();

    // Brightness: from the middle towards the right.
    auto brightness = picker->brightnessSlider();
    Point thumb = thumbCenterInWindow(*brightness);
    EventInjector::drag(thumb, {thumb.x + 40, thumb.y}, 0.2);
    // The value reached is read back from the slider and not predicted, so the expected colours do
    // not depend on how the drag maps points to values.
    const float brightnessValue = brightness->value();
    EXPECT_GT(brightnessValue, 20);
    ASSERT_GT(delegate->applied.size(), 2u);
    EXPECT_TRUE(sameColor(delegate->applied.back().color, Color::hsb(0.75f, 1, (brightnessValue + 100) / 200, 1)));
    EXPECT_EQ(pickerClicks().back(), "brightness");

    // Transparency: dragged right, the colour fades; the pin shows the value truncated.
    auto transparency = picker->transparencySlider();
    thumb = thumbCenterInWindow(*transparency);
    EventInjector::drag(thumb, {thumb.x + 35, thumb.y}, 0.2);
    const float transparencyValue = transparency->value();
    EXPECT_GT(transparencyValue, 10);
    // The brightness from the first drag must still be part of the colour: each report combines
    // the wheel and both sliders.
    EXPECT_TRUE(sameColor(delegate->applied.back().color,
                          Color::hsb(0.75f, 1, (brightnessValue + 100) / 200, 1 - transparencyValue / 100)));
    EXPECT_EQ(pickerClicks().back(), "transparency");
    EXPECT_EQ(transparency->valuePopupView()->textLabel()->text(),
              std::to_string(static_cast<int>(std::trunc(transparencyValue))));
}

// Pins down the conversions used by the other tests: brightness is (value + 100) / 200, and alpha
// is 1 - value / 100.
TEST_F(SPXColorPickerViewTest, SliderValuesMapToBrightnessAndAlpha) {
    auto picker = makePicker(9);
    picker->brightnessSlider()->setValue(0);
    EXPECT_FLOAT_EQ(picker->getBrightneesFromSliderValue(), 0.5f);
    picker->transparencySlider()->setValue(25);
    EXPECT_FLOAT_EQ(picker->getTransparencyFromSliderValue(), 0.75f);
    EXPECT_EQ(picker->pinTextWithValueTrackingSlider(*picker->transparencySlider()), "25");
    picker->transparencySlider()->setValue(99.9f);
    EXPECT_EQ(picker->pinTextWithValueTrackingSlider(*picker->transparencySlider()), "99") << "truncated, not rounded";

    // Without a transparency slider every applied colour is opaque.
    auto opaque = makePicker(0);
    EXPECT_FLOAT_EQ(opaque->getTransparencyFromSliderValue(), 1);
    opaque->brightnessSlider()->setValue(60);
    opaque->changeBrightness();
    ASSERT_FALSE(delegate->applied.empty());
    EXPECT_FLOAT_EQ(delegate->applied.back().color.alpha(), 1);
    // The slider at 60 gives (60 + 100) / 200 = 0.8.
    EXPECT_NEAR(UIColorColorSpaces::hw_brightnessComponent(delegate->applied.back().color), 0.8f, 1e-4);
}

TEST_F(SPXColorPickerViewTest, BackButtonAsksForThePalette) {
    auto picker = makePicker(0);
    // The frame is taken in the panel's space, so its middle goes through inWindow() before the
    // tap.
    Rect b = picker->backToColorSelectButton()->frame();
    EventInjector::tap(inWindow(*picker, {b.midX(), b.midY()}));
    EXPECT_EQ(delegate->shownPalette, std::vector<bool>{true});

    // A panel whose owner is gone reports to nobody and does not crash.
    delegate.reset();
    // With the delegate gone, both ways of reporting are tried: the request for the palette by a
    // tap, and the colour report by a direct call.
    EventInjector::tap(inWindow(*picker, {b.midX(), b.midY()}));
    picker->changeBrightness();
}
