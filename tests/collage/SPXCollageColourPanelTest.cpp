// The collage colour panel and its parts: the swatch row's palette, selection and photo swatch;
// the shadow wheel's reach and rim, the shadow swatches and their reports; the panel's reports
// per mode, the blur slider's radius, the outline that keeps its width without a colour, and
// the close button's cross and tick. Also the background files the panels read.
#include <gtest/gtest.h>

#include <filesystem>

#include "collage/SPXCollageDetailColorMenuView.h"
#include "collage/SPXCollageDetailColorSelView.h"
#include "collage/SPXCollageShadowColorView.h"
#include "collage/SPXShadowWheelView.h"
#include "collage/SPXUtility+Collage.h"
#include "collage/model/SPXCollagePropertyManager.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "skin/SPXSkinManager.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "ui/SPXColorPickerView.h"
#include "ui/SPXPinSlider.h"

namespace spx_collage_colour_panel_test {

using platform::graphics::Color;
using platform::graphics::Size;
namespace fs = std::filesystem;

// Scale 1 makes points and pixels the same, so a side of 240 reads back as a size of 240 in the
// file test below.
std::shared_ptr<platform::graphics::Image> flatImage(unsigned rgb, float side = 300) {
    const auto context = platform::graphics::BitmapContext::createImageContext({side, side}, true, 1);
    context->setFillColor(Color::rgbHex(rgb));
    context->fillRect({0, 0, side, side});
    return platform::graphics::Image::imageWithCGImage(context->makeImage());
}

// Notes what a swatch row asks of its owner. Colours are kept with their index and in order,
// because the two travel together; album, picker and photo requests carry nothing the tests need,
// so they are counted.
struct RowRecorder : SPXColorMenuViewCommonDelegate {
    std::vector<std::pair<std::optional<Color>, int>> applied;
    int albums = 0, pickers = 0, photos = 0;
    void showColorSelView(bool) override {}
    void showColorPickerView(bool) override { ++pickers; }
    void applySelectedColor_withIndex(const Color& color, int index) override { applied.push_back({color, index}); }
    void showImagePickerView() override { ++albums; }
    void applyPhotoImage() override { ++photos; }
};

// The mode pairs used below are 7 with 0 for the grid colour, 8 with 1 for the outline and 4 with
// 2 for the free background. init has to run before the swatches are read.
std::shared_ptr<SPXCollageDetailColorSelView> makeRow(std::int32_t colorMode, std::int32_t menuMode) {
    auto row = std::make_shared<SPXCollageDetailColorSelView>(colorMode, menuMode);
    row->init();
    return row;
}

// Collects all selected buttons rather than the first, so a swatch that was not cleared shows up
// as an extra entry. The photo button is added last, under its own index, far above the palette's.
std::vector<int> selectedSwatches(const SPXCollageDetailColorSelView& row) {
    std::vector<int> selected;
    for (int i = 0; i < SPXCollageDetailColorSelView::kPaletteCount; ++i)
        if (row.swatchButton(i)->isSelected()) selected.push_back(i);
    if (row.photoButton()->isSelected()) selected.push_back(SPXCollageDetailColorSelView::kPhotoIndex);
    return selected;
}

TEST(SPXCollageDetailColorSelViewTest, IndexesSelectTheirSwatchesAndColoursTheirPaletteEntry) {
    auto row = makeRow(7, 0);
    // The values sit at the borders of the index ranges. Plain colours run from 1 to 27; 28 to 59
    // can be selected but have no plain colour; 60 and 9999 belong to no swatch and clear the
    // selection; from 10000 on the photo swatch is meant, whatever the exact number. One row
    // serves all cases, so a later case also shows that the selection before it was dropped.
    const struct {
        int index;
        bool rgb;
        std::vector<int> selected;
    } cases[] = {{0, false, {0}},        {1, true, {1}},         {4, true, {4}},        {27, true, {27}},
                 {28, false, {28}},      {59, false, {59}},      {60, false, {}},       {9999, false, {}},
                 {10000, false, {10000}}, {10001, false, {10000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(SPXCollageDetailColorSelView::isRGBColorIndex(c.index), c.rgb);
        row->selectColorButtonWithIndex(c.index);
        EXPECT_EQ(selectedSwatches(*row), c.selected);
    }
    // Black is swatch 4 only (not the patterns, nor swatches 0 and 1); a colour of no swatch is
    // the picker's.
    row->selectColorButtonWithIndex(60);
    row->selectColorButton(UIColorSPXAdditions::colorWithRGB_WithAlpha(0x000000, 1));
    EXPECT_EQ(selectedSwatches(*row), std::vector<int>{4});
    row->selectColorButton(Color::rgbHex(0x123456));
    EXPECT_EQ(selectedSwatches(*row), std::vector<int>{1});
    // A picker colour equal to a palette colour selects the palette swatch.
    row->selectColorButton(Color::rgbHex(0xE72E44));
    EXPECT_EQ(selectedSwatches(*row), std::vector<int>{7});
    // The 60 swatches need nine rows of seven, and at 41 points a row that makes 369. A photo
    // swatch would make 61, which still fits.
    EXPECT_EQ(row->getMaxHeight(), 369) << "9 rows of 7 on a 320-point screen";
}

// One recorder serves both rows, so the single entry in applied after the outline row's tap also
// shows that the fill row applied no colour.
TEST(SPXCollageDetailColorSelViewTest, SwatchZeroIsTheAlbumInFillModesAndNoColourOtherwise) {
    const auto recorder = std::make_shared<RowRecorder>();
    auto fill = makeRow(7, 0);
    fill->setDelegate(recorder);
    fill->handleSwatch(0);
    EXPECT_EQ(recorder->albums, 1);
    EXPECT_TRUE(recorder->applied.empty());
    auto outline = makeRow(8, 1);
    outline->setDelegate(recorder);
    outline->handleSwatch(0);
    // Index 0 is still reported through applySelectedColor here; the receiver tells "no colour" by
    // the index.
    ASSERT_EQ(recorder->applied.size(), 1u);
    EXPECT_EQ(recorder->applied[0].second, 0);
    outline->handleSwatch(1);
    EXPECT_EQ(recorder->pickers, 1);
    // A palette swatch hands over its colour along with its index, so the receiver needs no lookup
    // of its own.
    outline->handleSwatch(12);
    EXPECT_EQ(recorder->applied.back().second, 12);
    EXPECT_EQ(recorder->applied.back().first, Color::rgbHex(0x7820B9));
}

TEST(SPXCollageDetailColorSelViewTest, AStoredBackgroundPhotoTakesSlotOneAndShiftsTheSwatches) {
    auto plain = makeRow(7, 0);
    EXPECT_FALSE(plain->isPhotoButtonShown());
    // Slots are 42 points wide and 41 high, seven to a row. Without a photo a swatch's slot is its
    // index: 59 is 8 * 7 + 3, hence the ninth row.
    EXPECT_EQ(plain->swatchButton(1)->frame().origin.x, 42);
    EXPECT_EQ(plain->swatchButton(59)->frame().origin.y, 8 * 41) << "slot 59 is in the ninth row";

    // The file is stored before the second row is built, which finds it while being set up.
    SPXUtility::createCollageBackgroundImage_isFreeType(flatImage(0x336699), false);
    auto withPhoto = makeRow(7, 0);
    EXPECT_TRUE(withPhoto->isPhotoButtonShown());
    EXPECT_EQ(withPhoto->photoButton()->frame().origin.x, 42);
    // Swatch 0 keeps its place and the others move one slot on. Swatch 6 takes slot 7, the start
    // of the second row, and swatch 59 takes slot 60, which is 8 * 7 + 4.
    EXPECT_EQ(withPhoto->swatchButton(1)->frame().origin.x, 84);
    EXPECT_EQ(withPhoto->swatchButton(6)->frame().origin, (platform::graphics::Point{0, 41})) << "wraps to the next row";
    EXPECT_EQ(withPhoto->swatchButton(59)->frame().origin, (platform::graphics::Point{4 * 42, 8 * 41})) << "slot 60";
    // The free background panel reads its own file: there is none.
    EXPECT_FALSE(makeRow(4, 2)->isPhotoButtonShown());
    // The outline mode hides the photo swatch; the colour mode brings it back.
    withPhoto->changeColorMode(8);
    EXPECT_FALSE(withPhoto->isPhotoButtonShown());
    // Hiding the photo swatch also closes its gap: swatch 1 moves from 84 back to 42, so a change
    // of mode lays the row out again.
    EXPECT_EQ(withPhoto->swatchButton(1)->frame().origin.x, 42);
    withPhoto->changeColorMode(7);
    EXPECT_TRUE(withPhoto->isPhotoButtonShown());
}

// Keeps the latest values and the order of the reports, since one tap can cause several. Offset
// and opacity start at -1, which no test expects, so a report that does not come fails the check
// instead of matching by chance.
struct ShadowRecorder : SPXCollageShadowColorViewDelegate {
    std::vector<std::string> events;
    std::optional<Color> colour;
    Size offset{-1, -1};
    float opacity = -1;
    void collageShadowColorView_didTapColorPickerButton(SPXCollageShadowColorView&, bool) override {
        events.push_back("picker");
    }
    void collageShadowColorView_didChangeShadowOffset(SPXCollageShadowColorView&, Size value) override {
        offset = value;
        events.push_back("offset");
    }
    void collageShadowColorView_didChangeShadowOpacity(SPXCollageShadowColorView&, float value) override {
        opacity = value;
        events.push_back("opacity");
    }
    void collageShadowColorView_didChangeShadowColor(SPXCollageShadowColorView&, const std::optional<Color>& value) override {
        colour = value;
        events.push_back("colour");
    }
    void collageShadowColorViewDidEndShadowOffset(SPXCollageShadowColorView&) override { events.push_back("end"); }
};

// The recorder is attached after init, so reports made while the view is being built would not be
// in its list.
std::shared_ptr<SPXCollageShadowColorView> makeShadowView(const std::shared_ptr<ShadowRecorder>& recorder) {
    auto view = std::make_shared<SPXCollageShadowColorView>(platform::graphics::Rect{0, 0, 320, 153});
    view->init();
    view->setDelegate(recorder);
    return view;
}

TEST(SPXShadowWheelViewTest, TouchesReachFifteenPointsPastTheRimAndThePointerStaysInside) {
    auto view = makeShadowView(std::make_shared<ShadowRecorder>());
    const auto& wheel = view->wheelView();
    // The wheel's centre is (62, 62) and its radius 62, so touches count up to 77 points from the
    // centre: 70 is accepted and 80 is not. The pointer itself stops at the rim, so the touch at
    // 70 gives an offset of 62.
    EXPECT_TRUE(wheel->pointInside_withEvent({62 + 70, 62}, nullptr));
    EXPECT_FALSE(wheel->pointInside_withEvent({62 + 80, 62}, nullptr));
    wheel->moveToPoint({62 + 70, 62});
    EXPECT_NEAR(wheel->prevOffset().width, 62, 1e-3);
    EXPECT_NEAR(wheel->prevOffset().height, 0, 1e-3);
    wheel->moveToPoint({62 - 100, 62 + 100});  // far outside, down-left: on the rim
    EXPECT_NEAR(std::hypot(wheel->prevOffset().width, wheel->prevOffset().height), 62, 1e-3);
    // The point is pulled in along its own direction. (-100, 100) is about 141.4 long and is
    // shortened to 62, which leaves about -43.8 for the width; cutting each axis on its own would
    // give -62.
    EXPECT_NEAR(wheel->prevOffset().width, -62 / std::sqrt(2.0f), 1e-3);
    wheel->moveToPoint({62 + 10, 62 - 20});  // inside: exactly where the finger is
    EXPECT_NEAR(wheel->prevOffset().width, 10, 1e-3);
    EXPECT_NEAR(wheel->prevOffset().height, -20, 1e-3);
    // The preview square's shadow takes the offset at 28 / 90.
    EXPECT_NEAR(wheel->centerRectView()->layer()->shadowOffset().width, 10 * 28.0f / 90, 1e-3);
}

TEST(SPXCollageShadowColorViewTest, SwatchesReportAndNoShadowKeepsTheOffsetForLater) {
    const auto recorder = std::make_shared<ShadowRecorder>();
    auto view = makeShadowView(recorder);
    // This offset is what the view has to remember through the "no shadow" choice that follows.
    view->setShadowOffset({20, 10});
    view->handleSwatch(0);
    // No shadow is reported as opacity 0, no colour and a zero offset, and the pointer goes back
    // to the centre. The 20 by 10 set before is kept inside the view and not reported.
    EXPECT_EQ(recorder->opacity, 0);
    EXPECT_FALSE(recorder->colour);
    EXPECT_EQ(recorder->offset, (Size{0, 0}));
    EXPECT_EQ(view->wheelView()->pointerCenter(), view->wheelView()->wheelCenter());
    // A black swatch after no shadow brings the offset back.
    view->handleSwatch(3);
    EXPECT_EQ(recorder->offset, (Size{20, 10}));
    EXPECT_EQ(recorder->opacity, 1);
    EXPECT_EQ(recorder->colour, UIColorSPXAdditions::colorWithRGB_WithAlpha(0, 0.7f));
    // Swatch 7 reports opacity 1, then asks for the picker.
    recorder->events.clear();
    // The order matters to the receiver: the shadow is made visible before the picker opens. No
    // colour is reported yet, because none has been picked.
    view->handleSwatch(7);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"opacity", "picker"}));

    // Dragging with no shadow chosen picks the half-black swatch with the dragged offset.
    view->handleSwatch(0);
    view->wheelView()->moveToPoint({62 + 30, 62});
    // Swatch buttons are numbered from 1000, so 1005 is swatch 5, black at half strength. A drag
    // from "no shadow" uses the new offset of 30, not the remembered 20.
    EXPECT_EQ(view->prevSelectedIndex(), 1005);
    EXPECT_EQ(recorder->colour, UIColorSPXAdditions::colorWithRGB_WithAlpha(0, 0.5f));
    EXPECT_EQ(recorder->opacity, 1);
    EXPECT_NEAR(recorder->offset.width, 30, 1e-3);
}

TEST(SPXCollageShadowColorViewTest, AStoredColourRingsItsSwatch) {
    auto view = makeShadowView(std::make_shared<ShadowRecorder>());
    // Colours are matched with their alpha: black at 0.6 is swatch 4, while full black is swatch
    // 1. No colour rings swatch 0, and a colour that fits no swatch is taken as the picker's and
    // rings swatch 7.
    const struct {
        std::optional<Color> colour;
        int ringed;
        bool picker;
    } cases[] = {{std::nullopt, 0, false},
                 {UIColorSPXAdditions::colorWithRGB_WithAlpha(0, 0.6f), 4, false},
                 {UIColorSPXAdditions::colorWithRGB(0), 1, false},
                 {Color::rgbHex(0x884422), 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ringed);
        view->setShadowColor(c.colour);
        EXPECT_EQ(view->prevSelectedIndex(), 1000 + c.ringed);
        // One cover view is moved over the chosen swatch, so its frame tells which swatch is
        // ringed.
        EXPECT_EQ(view->selectedCoverView()->frame(), view->swatchButton(c.ringed)->frame());
        EXPECT_EQ(view->isPickerButtonSelected(), c.picker);
        // A fixed swatch shows its choice by the ring alone; the button's selected state is left
        // for the picker swatch.
        EXPECT_FALSE(view->swatchButton(c.ringed)->isSelected() && !c.picker);
    }
}

// Turns reports into short texts so that their order can be compared in one go. Widths are cut to
// whole numbers for this, while the exact value stays in width. Radius and closes are kept apart
// because their order is not tested.
struct PanelRecorder : SPXCollageDetailColorMenuViewDelegate {
    std::vector<std::string> events;
    float width = -1, radius = -1;
    int closes = 0;
    void detailColorMenuView_didTapCloseButton(Panel&) override { ++closes; }
    void detailColorMenuView_didChangeGridImageBorderWidth(Panel&, float value) override {
        width = value;
        events.push_back("width " + std::to_string(static_cast<int>(value)));
    }
    void detailColorMenuView_didChangeGridImageBorderColor_withIndex(Panel&, const std::optional<Color>& c, int i) override {
        events.push_back(std::string(c ? "outline " : "no outline ") + std::to_string(i));
    }
    void detailColorMenuView_didChangeGridBorderColor_withIndex(Panel&, const Color&, int i) override {
        events.push_back("grid " + std::to_string(i));
    }
    void detailColorMenuView_didChangedFreeShadowRadius(Panel&, float value) override { radius = value; }
};

// The live record plays the part of the collage's current style. A test fills it before calling
// makePanel, because the panel's point of comparison is copied from it there.
struct PanelFixture : ::testing::Test {
    std::shared_ptr<SPXCollagePropertyManager> live = std::make_shared<SPXCollagePropertyManager>();
    std::shared_ptr<PanelRecorder> recorder = std::make_shared<PanelRecorder>();
    std::shared_ptr<SPXCollageDetailColorMenuView> makePanel(std::int32_t mode) {
        auto panel = std::make_shared<SPXCollageDetailColorMenuView>(mode, nullptr);
        panel->setFrame({0, 568, 320, 303});
        panel->init();
        panel->setDelegate(recorder);
        // The original is a copy and the current property is the shared object itself. Later
        // writes to live change one and not the other, and the close button's tick rests on that
        // difference. Sharing one object for both would hide all changes.
        panel->setOriginalProperty(live->copyCommonProperty());
        panel->setCurrentProperty(live);
        return panel;
    }
};

TEST_F(PanelFixture, TheBlurSliderReportsRadiiUpToFifteen) {
    auto panel = makePanel(SPXCollageColorMenuModeFreeShadow);
    EXPECT_FALSE(panel->colorSelView()) << "the shadow panel has no swatch row";
    ASSERT_TRUE(panel->shadowColorView());
    // The slider's 0 to 100 is mapped evenly onto a radius of 0 to 15, so 50 gives 7.5.
    // handleSlider is called by hand to pass on each new value.
    for (const auto& [value, radius] : {std::pair{100.0f, 15.0f}, {50.0f, 7.5f}, {0.0f, 0.0f}}) {
        panel->freeShadowSlider()->setValue(value);
        panel->handleSlider(*panel->freeShadowSlider());
        EXPECT_FLOAT_EQ(recorder->radius, radius);
    }
}

TEST_F(PanelFixture, NoOutlineColourReportsWidthZeroButKeepsTheSliderWidth) {
    live->setGridImageBorderColor(Color::rgbHex(0xFFFFFF));
    live->setGridImageBorderColorIndex(2);
    live->setGridImageBorderWidth(12);
    auto panel = makePanel(SPXCollageColorMenuModeGridColor);
    // Moves from the colour tab to the outline tab, which is when the outline slider is filled
    // from the record. A stored width of 12 shows as 30 on the slider, so the two use different
    // scales.
    panel->handleBorderButton();
    ASSERT_EQ(panel->colorMenuMode(), SPXCollageColorMenuModeGridImageBorder);
    EXPECT_FLOAT_EQ(panel->gridImageBorderSlider()->value(), 30);
    recorder->events.clear();
    panel->handleBorderButton();  // the selected tab again: nothing
    EXPECT_TRUE(recorder->events.empty());

    // Width 0 is reported before the empty colour. The slider is switched off but keeps its 30,
    // and that is what allows the width to come back below.
    panel->applySelectedColor_withIndex(Color::clear(), 0);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"width 0", "no outline 0"}));
    EXPECT_FALSE(panel->gridImageBorderSlider()->isUserInteractionEnabled()) << "the slider is off";
    // The recorder does not write to the record, so a changed value here could only have come from
    // the panel.
    EXPECT_FLOAT_EQ(live->gridImageBorderWidth(), 12) << "the record keeps the slider's width";
    recorder->events.clear();
    panel->applySelectedColor_withIndex(Color::rgbHex(0xFF6C00), 8);
    // The width reported again is the slider's own 30, not the record's 12 and not the 0 that was
    // sent last.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"width 30", "outline 8"}));
    EXPECT_TRUE(panel->gridImageBorderSlider()->isUserInteractionEnabled());
}

TEST_F(PanelFixture, TheCloseButtonShowsATickOnlyWhileTheStyleDiffers) {
    live->setGridBorderColor(Color::rgbHex(0xFFFFFF));
    live->setGridBorderColorIndex(2);
    // White with index 2 becomes the original style at this point, so the panel starts without a
    // difference.
    auto panel = makePanel(SPXCollageColorMenuModeGridColor);
    panel->updateCloseButton();
    EXPECT_FALSE(panel->isCloseButtonShowingChange());
    // The receiver writes the record, as the collage controller does, then the panel refreshes.
    live->setGridBorderColor(Color::rgbHex(0x7820B9));
    live->setGridBorderColorIndex(12);
    // The record is already changed when this call refreshes the close button. Called the other
    // way round, the panel would still compare the old style and show no tick.
    panel->applySelectedColor_withIndex(Color::rgbHex(0x7820B9), 12);
    EXPECT_EQ(recorder->events.back(), "grid 12");
    EXPECT_TRUE(panel->isCloseButtonShowingChange());
    live->setGridBorderColor(Color::rgbHex(0xFFFFFF));
    live->setGridBorderColorIndex(2);
    // Going back to the first style removes the tick: styles are compared as they stand, not by
    // whether something was touched.
    panel->applySelectedColor_withIndex(Color::rgbHex(0xFFFFFF), 2);
    EXPECT_FALSE(panel->isCloseButtonShowingChange());
    panel->handleCloseButton();
    EXPECT_EQ(recorder->closes, 1);
    // The picker's colour for a job: plain colours only.
    EXPECT_TRUE(panel->getCurrentRGBColorForColorMenuMode(0));
    // Index 30 lies past 27, the last plain colour. The record still holds white, but the index
    // decides, so there is no colour to start the picker with.
    live->setGridBorderColorIndex(30);
    EXPECT_FALSE(panel->getCurrentRGBColorForColorMenuMode(0));
}

TEST(SPXUtilityCollageTest, BackgroundFilesRoundTripAndTheTempFolderGoesToTheTrash) {
    EXPECT_FALSE(SPXUtility::getCollageBackgroundImageForFreeType(true));
    // A null image is accepted and leaves no file behind, so a later read still finds nothing.
    SPXUtility::createCollageBackgroundImage_isFreeType(nullptr, true);
    EXPECT_FALSE(SPXUtility::getCollageBackgroundImageForFreeType(true)) << "no image writes nothing";
    SPXUtility::createCollageBackgroundImage_isFreeType(flatImage(0x20a040, 240), true);
    const auto read = SPXUtility::getCollageBackgroundImageForFreeType(true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), (Size{240, 240}));
    // The free and the grid collage have separate background files; writing one leaves the other
    // absent.
    EXPECT_FALSE(SPXUtility::getCollageBackgroundImageForFreeType(false));

    // The index becomes part of the file name, so images of different indexes lie side by side in
    // the one temporary folder.
    EXPECT_TRUE(SPXUtility::collageBackgroundImageFullPath(10001).ends_with("/collageTemp/collageTempImage10001.dat"));
    SPXUtility::createCollageBackgroundImage_index(flatImage(0x102030), 10001);
    EXPECT_TRUE(SPXUtility::getCollageBackgroundTempImageWithIndex(10001));
    // The neighbouring index has no file and gives null, so the lookup does not fall back to
    // another image.
    EXPECT_FALSE(SPXUtility::getCollageBackgroundTempImageWithIndex(10000));

    const fs::path documents = platform::foundation::Sandbox::current().documents();
    const fs::path trash = fs::path(platform::foundation::Sandbox::current().caches()) / "tempTrash";
    // The folder is moved as a whole out of the documents into the caches, which clears its old
    // place in one step and keeps the files under a new name.
    SPXUtility::moveTempCollageBackgroundImageToTrash();
    EXPECT_FALSE(fs::exists(documents / "collageTemp"));
    ASSERT_TRUE(fs::exists(trash));
    // An entry counts when its name has the trash prefix and the image is still inside; the two
    // tests together add 0 or 1. This shows that the contents moved along with the folder.
    int moved = 0;
    for (const auto& entry : fs::directory_iterator(trash))
        moved += entry.path().filename().string().starts_with("collageTrash") &&
                 fs::exists(entry.path() / "collageTempImage10001.dat");
    EXPECT_EQ(moved, 1);
    // A second screen's folder takes a name no move has taken, within the same second.
    SPXUtility::createCollageBackgroundImage_index(flatImage(0x102030), 10002);
    SPXUtility::moveTempCollageBackgroundImageToTrash();
    EXPECT_FALSE(fs::exists(documents / "collageTemp"));
    // Two entries mean the second move made a folder of its own and neither replaced nor merged
    // with the first.
    EXPECT_EQ(std::distance(fs::directory_iterator(trash), fs::directory_iterator()), 2);
}

}  // namespace spx_collage_colour_panel_test
using namespace spx_collage_colour_panel_test;

namespace spx_collage_colour_panel_test {

// The colour of an icon: its most opaque pixel (0 for no image).
std::uint32_t inkOf(const std::shared_ptr<platform::graphics::Image>& image) {
    if (!image || !image->CGImage()) return 0;
    const auto& bitmap = *image->CGImage();
    // Starting from zero alpha with a strict comparison means a fully transparent image also gives
    // 0, just like no image. The blank icon check below relies on this. Among equally opaque
    // pixels the first one found is kept.
    std::uint32_t ink = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((bitmap.pixelAt(x, y) >> 24) > (ink >> 24)) ink = bitmap.pixelAt(x, y);
    return ink;
}

}  // namespace spx_collage_colour_panel_test

TEST_F(PanelFixture, SliderStripsShowTheirIconsAndTheOutlineIconsDimWithTheSlider) {
    // mode -> icons beside its sliders
    for (const auto& [mode, icons] : {std::pair{SPXCollageColorMenuModeGridColor, 2u},
                                      {SPXCollageColorMenuModeFreeBorder, 2u}, {SPXCollageColorMenuModeFreeShadow, 2u}}) {
        // A fresh panel for each mode, since the slider strip is part of what the mode decides.
        auto panel = makePanel(mode);
        ASSERT_EQ(panel->sliderIcons().size(), icons) << mode;
        for (const auto& icon : panel->sliderIcons()) EXPECT_NE(inkOf(icon->image()), 0u) << mode << " has a blank icon";
        ASSERT_TRUE(panel->sliderLineView()) << mode;
        EXPECT_EQ(panel->sliderLineView()->backgroundColor(), SPXSkinManager::colorFromColorKey(40)) << mode;
    }

    // The grid tabs: a plate for each state; the selected tab's label in key 57, the other's in 65.
    auto panel = makePanel(SPXCollageColorMenuModeGridColor);
    // Both states need their own plate, or a tab would lose its background when it is selected or
    // left.
    for (const auto& tab : {panel->colorButton(), panel->borderButton()}) {
        EXPECT_TRUE(tab->backgroundImageForState(platform::ui::kControlStateNormal));
        EXPECT_TRUE(tab->backgroundImageForState(platform::ui::kControlStateSelected));
    }
    // The tab's text is a label among its subviews, not the button's own title, so the first label
    // found is taken; a tab without one gives null.
    const auto labelOf = [](const std::shared_ptr<platform::ui::Button>& tab) {
        for (const auto& view : tab->subviews())
            if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(view)) return label;
        return std::shared_ptr<platform::ui::Label>();
    };
    EXPECT_EQ(labelOf(panel->colorButton())->textColor(), SPXSkinManager::colorFromColorKey(57));
    EXPECT_EQ(labelOf(panel->borderButton())->textColor(), SPXSkinManager::colorFromColorKey(65));

    // No outline colour dims the outline slider's icons; a colour lights them again.
    panel->handleBorderButton();
    EXPECT_EQ(labelOf(panel->borderButton())->textColor(), SPXSkinManager::colorFromColorKey(57));
    // A colour is applied first, because the record starts without an outline colour set by this
    // test and the lit icons are needed as a reference.
    panel->applySelectedColor_withIndex(Color::rgbHex(0xFF6C00), 8);
    const std::uint32_t lit = inkOf(panel->sliderIcons()[0]->image()), litRight = inkOf(panel->sliderIcons()[1]->image());
    panel->applySelectedColor_withIndex(Color::clear(), 0);
    // Dimming is seen as a change of the icon's strongest pixel. The check for non-zero further
    // down makes sure that the icon is fainter or recoloured and not gone.
    EXPECT_NE(inkOf(panel->sliderIcons()[0]->image()), lit);
    EXPECT_NE(inkOf(panel->sliderIcons()[1]->image()), litRight);
    EXPECT_NE(inkOf(panel->sliderIcons()[1]->image()), 0u);
    panel->applySelectedColor_withIndex(Color::rgbHex(0xFF6C00), 8);
    // The same ink as before shows that dimming starts from the original icon; repeated switching
    // does not wear the colour down.
    EXPECT_EQ(inkOf(panel->sliderIcons()[0]->image()), lit);

    // Holding the close button lifts the header over the slider cover; letting go outside while
    // the picker shows puts the cover back and the picker in front.
    ASSERT_FALSE(panel->sliderCoverView()->isHidden());
    // Control events are sent directly, so press and release can be checked apart. The last
    // subview is drawn in front, which is why back() is compared with the header here and with the
    // picker later.
    panel->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchDown);
    EXPECT_TRUE(panel->sliderCoverView()->isHidden());
    EXPECT_EQ(panel->subviews().back(), panel->topMenuView());
    panel->showColorPickerView(false);
    // The picker was opened while the button was held, so on release it has to be the front view
    // again, above the cover that returns.
    panel->closeButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpOutside);
    EXPECT_FALSE(panel->sliderCoverView()->isHidden());
    EXPECT_EQ(panel->subviews().back(), panel->colorPickerView());
    // A release outside the button cancels the tap, so no close may be reported.
    EXPECT_EQ(recorder->closes, 0);
}

// Pulled up all the way, the swatch row settles at the top of its scroll area once the fling
// ends, without moving on screen; the shade shows only while the row moves.
TEST_F(PanelFixture, ThePulledUpRowSettlesAtTheTopWhenTheFlingEnds) {
    auto panel = makePanel(SPXCollageColorMenuModeGridColor);
    const auto scroll = panel->colorSelScrollView();
    const auto row = panel->colorSelView();
    ASSERT_TRUE(scroll && row);
    const float start = row->frame().origin.y;
    ASSERT_GT(start, 0);
    // Ten points past the row's starting position is far enough to count as fully pulled up.
    scroll->setContentOffset({0, start + 10});
    ASSERT_TRUE(panel->isMenuMaxExpand());
    // A view's place on screen is its frame minus the scroll offset, here start - (start + 10), so
    // -10. Once the row moves to 0, the offset has to become 10 in the same step or the row would
    // visibly jump.
    const float onScreen = row->frame().origin.y - scroll->contentOffset().y;
    panel->scrollViewDidEndDecelerating(*scroll);
    EXPECT_FLOAT_EQ(row->frame().origin.y, 0);
    // The space above the row is dropped from the content, so the settled area is just as large as
    // the row and cannot be scrolled back down to where it began.
    EXPECT_EQ(scroll->contentSize(), row->frame().size);
    EXPECT_FLOAT_EQ(row->frame().origin.y - scroll->contentOffset().y, onScreen);

    // Not pulled all the way: the row stays where it is.
    auto other = makePanel(SPXCollageColorMenuModeGridColor);
    // Five points stay short of the fully pulled up position, so the end of the fling leaves the
    // layout alone. The start measured on the first panel holds here too, as both are built the
    // same way.
    other->colorSelScrollView()->setContentOffset({0, 5});
    ASSERT_FALSE(other->isMenuMaxExpand());
    other->scrollViewDidEndDecelerating(*other->colorSelScrollView());
    EXPECT_FLOAT_EQ(other->colorSelView()->frame().origin.y, start);
}
