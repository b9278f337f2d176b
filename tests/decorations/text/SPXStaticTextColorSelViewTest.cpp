// The colour palette grid: its lists by mode and screen, matching a colour to a button, and taps
// reported to the owner.
#include "decorations/text/SPXStaticTextColorSelView.h"

#include <gtest/gtest.h>

#include "decorations/text/SPXTextStampMaker.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXColorMenuViewCommonDelegate.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// The code carries only red, green and blue, so opacity is given separately and is full unless a
// test asks otherwise.
Color rgb(std::uint32_t value, float alpha = 1) { return UIColorSPXAdditions::colorWithRGB(value).withAlpha(alpha); }

// Stands in for the palette's owner and records what the grid reports, so that the tests can check
// the order, count and content of the calls.
struct Owner : SPXColorMenuViewCommonDelegate {
    // Left empty, the owner has no opacity to report; a test sets 0 to stand for a fully
    // transparent colour.
    std::optional<float> transparency;
    std::vector<std::pair<std::uint32_t, int>> applied;
    std::vector<float> restoredAlpha;
    int pickerShown = 0;
    void showColorSelView(bool) override {}
    // Counts only requests to show the picker; requests to hide it leave the count alone.
    void showColorPickerView(bool show) override { pickerShown += show ? 1 : 0; }
    void applySelectedColor_withIndex(const Color& color, int index) override {
        // The code leaves out alpha, so the pairs compare by red, green, blue and index alone.
        applied.emplace_back(UIColorSPXAdditions::colorCode(color), index);
    }
    std::optional<float> transparencyValue() override { return transparency; }
    void setTransparencyValue(const Color& color) override { restoredAlpha.push_back(color.alpha()); }
};

TEST(SPXStaticTextColorSelViewTest, MatchingMarksTheEntryOrThePickerButton) {
    auto grid = SPXStaticTextColorSelView::create(Rect(0, 0, 294, 123), 0);
    ASSERT_EQ(grid->rgbColors().size(), 21u);
    struct Row {
        const char* note;
        Color color;
        bool rgbOnly;
        int expected;
    } rows[] = {
        {"an entry", rgb(0xE72E44), false, 1},
        {"half transparent red", rgb(0xE72E44, 0.5f), false, 20},
        {"half transparent red, colour only", rgb(0xE72E44, 0.5f), true, 1},
        {"no colour", SPXTextStampMaker::defaultTextStrokeColor(), false, 0},
        {"transparent red is not no colour", rgb(0xE72E44, 0), false, 20},
        {"transparent white is not no colour", rgb(0xFFFFFF, 0), false, 20},
        {"the picker's own colour", rgb(0xC6B6B1), false, 20},
        {"a colour not listed", rgb(0x123456), false, 20},
    };
    // The rows share one grid, so each call has to replace the selection left by the row before.
    // Index 20, the last of 21, is the picker button and takes whatever matches no other entry.
    // Alpha counts unless the RGB-only call is used: red at 0.5 gives 20 in one and 1 in the
    // other.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        if (row.rgbOnly)
            grid->selectColorButtonRGBOnly(row.color);
        else
            grid->selectColorButton(row.color);
        EXPECT_EQ(grid->selectedIndex(), row.expected);
    }
    // The picker's own colour is part of the list, while 0x123456 is not, although selecting
    // either one marks button 20.
    EXPECT_TRUE(grid->isContainColor(rgb(0xC6B6B1)));
    EXPECT_FALSE(grid->isContainColor(rgb(0x123456)));
    // The grid is 7 columns, 42 and 41 points apart.
    EXPECT_EQ(grid->buttonAtIndex(9)->frame(), Rect(2 * 42, 41, 37, 36));
}

TEST(SPXStaticTextColorSelViewTest, ShareModeListsDependOnTheScreen) {
    auto tall = SPXStaticTextColorSelView::create(Rect(0, 0, 294, 123), 9);
    ASSERT_EQ(tall->rgbColors().size(), 21u);
    EXPECT_EQ(UIColorSPXAdditions::colorCode(tall->rgbColors()[0]), 0x000000u);
    EXPECT_EQ(UIColorSPXAdditions::colorCode(tall->rgbColors()[7]), 0x888888u);
    // Entry 0 is written with zero alpha, which its colour code of 0x000000 cannot show; entry 1
    // gets ff in front of its colour.
    EXPECT_EQ(SPXStaticTextColorSelView::documentIdForEntry(0, tall->rgbColors()[0]), "0x00000000");
    EXPECT_EQ(SPXStaticTextColorSelView::documentIdForEntry(1, tall->rgbColors()[1]), "0xffe72e44");

    // A 2:3 screen: two rows of seven, the picker button the seventh of the second.
    auto profile = platform::foundation::DeviceProfile::current();
    profile.screenWidth = 320;
    profile.screenHeight = 480;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    // The resets follow the override and precede the new grid, so that nothing kept from the
    // earlier screen shapes its list.
    SPXUtility::resetForTesting();
    SPXSettings::resetForTesting();
    auto shortGrid = SPXStaticTextColorSelView::create(Rect(0, 0, 294, 82), 9);
    // From here to the resets only EXPECT checks are used. A failed ASSERT would leave the test at
    // once, and the changed screen would stay in force for later tests.
    EXPECT_EQ(shortGrid->rgbColors().size(), 14u);
    // Index 13 is 1 * 7 + 6, the last column of the second row.
    EXPECT_EQ(shortGrid->buttonAtIndex(13)->frame(), Rect(6 * 42, 41, 37, 36));
    EXPECT_FALSE(shortGrid->buttonAtIndex(14));
    platform::foundation::DeviceProfile::resetForTesting();
    SPXUtility::resetForTesting();
    SPXSettings::resetForTesting();
}

TEST(SPXStaticTextColorSelViewTest, TapsApplyTheListColourAndRestoreOpacity) {
    auto grid = SPXStaticTextColorSelView::create(Rect(0, 0, 294, 123), 0);
    auto owner = std::make_shared<Owner>();
    grid->setDelegate(owner);
    // Button tags are 100 plus the index, so 109 is entry 9.
    grid->tapColorButton(100 + 9);
    ASSERT_EQ(owner->applied.size(), 1u);
    EXPECT_EQ(owner->applied[0], std::make_pair(0xFFEF00u, 9));
    // The owner reported no opacity, so there was nothing to restore.
    EXPECT_TRUE(owner->restoredAlpha.empty());
    EXPECT_EQ(grid->selectedIndex(), 9);

    // The owner's colour is fully transparent: it is made opaque before the colour applies.
    owner->transparency = 0;
    grid->tapColorButton(100 + 1);
    EXPECT_EQ(owner->restoredAlpha, (std::vector<float>{1}));
    EXPECT_EQ(owner->applied.back(), std::make_pair(0xE72E44u, 1));

    // The last button opens the picker and applies nothing.
    grid->tapColorButton(100 + 20);
    EXPECT_EQ(owner->pickerShown, 1);
    EXPECT_EQ(owner->applied.size(), 2u);
    // Opening the picker leaves the earlier choice, entry 1, selected.
    EXPECT_EQ(grid->selectedIndex(), 1);
    // Tag 99 would give index -1, so the tap must be ignored.
    grid->tapColorButton(99);  // not a grid button
    EXPECT_EQ(owner->applied.size(), 2u);
}

}  // namespace

// The no-colour swatch shows its image as drawn, untinted, in the fill and stroke palettes.
TEST(SPXStaticTextColorSelViewTest, TheNoColourSwatchIsDrawnUntinted) {
    const auto plain = SPXSkinManager::imgWithName(std::string("text_color_effect_none"));
    ASSERT_TRUE(plain && plain->CGImage());
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        auto grid = SPXStaticTextColorSelView::create(Rect(0, 0, 294, 123), mode);
        // The cast gives null if the tagged view is missing or is not an image view, and the next
        // check stops the test before it is used.
        auto swatch = std::dynamic_pointer_cast<platform::ui::ImageView>(grid->viewWithTag(10));
        ASSERT_TRUE(swatch && swatch->image() && swatch->image()->CGImage());
        const auto shown = swatch->image()->CGImage();
        // Equal sizes are required first, because the loop reads both bitmaps at the same
        // coordinates.
        ASSERT_EQ(shown->width(), plain->CGImage()->width());
        ASSERT_EQ(shown->height(), plain->CGImage()->height());
        // Differences are counted, so a tinted swatch gives one failure per mode and not one per
        // pixel.
        int differing = 0;
        for (int y = 0; y < shown->height(); ++y)
            for (int x = 0; x < shown->width(); ++x) differing += shown->pixelAt(x, y) != plain->CGImage()->pixelAt(x, y);
        EXPECT_EQ(differing, 0);
    }
}
