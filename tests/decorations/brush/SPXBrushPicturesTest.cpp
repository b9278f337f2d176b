// The brush picker's pictures: drawn by the engine (the maker the build-time tool runs) and, as
// built, one file for every catalogue brush and roller icon that the picker rows load.
#include <gtest/gtest.h>

#include "BrushTestSupport.h"
#include "catalogue/SPXCamBrush.h"
#include "decorations/brush/SPXBrushPictureMaker.h"
#include "decorations/brush/SPXBrushSizeMenuView.h"
#include "decorations/brush/SPXCamBrushSection.h"
#include "decorations/brush/SPXPostBrushCell.h"
#include "decorations/brush/SPXPostBrushList.h"
#include "decorations/brush/SPXTextButton.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

namespace {

// Pixels of the picture more opaque than `alpha`.
int opaquePixels(const platform::graphics::Image& image, unsigned alpha = 200) {
    auto bitmap = image.CGImage();
    int count = 0;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) count += brushtest::alphaOf(bitmap->pixelAt(x, y)) > alpha;
    return count;
}

bool samePixels(const platform::graphics::Image& a, const platform::graphics::Image& b) {
    auto p = a.CGImage(), q = b.CGImage();
    if (p->width() != q->width() || p->height() != q->height()) return false;
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x)
            if (p->pixelAt(x, y) != q->pixelAt(x, y)) return false;
    return true;
}

}  // namespace

TEST(SPXBrushPicturesTest, TheMakerDrawsBrushesOnTheSampleStroke) {
    // Normal 12 (1011) is black: its picture is a dark stroke on a clear square.
    auto black = SPXBrushPictureMaker::pictureOfBrush(1011, {55, 55}, 2);
    ASSERT_TRUE(black);
    EXPECT_EQ(black->CGImage()->width(), 110);
    auto bitmap = black->CGImage();
    int dark = 0;
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x) {
            const auto p = bitmap->pixelAt(x, y);
            dark += brushtest::alphaOf(p) > 250 && brushtest::redOf(p) < 40 && brushtest::greenOf(p) < 40;
        }
    EXPECT_GT(dark, 300) << "the stroke is drawn in the brush's colour";
    EXPECT_EQ(brushtest::alphaOf(bitmap->pixelAt(0, 0)), 0u) << "the picture's corner stays clear";
    // A brush of each solid, glowing, image and animal band draws a visible stroke.
    for (int id : {1000, 2015, 3000, 4000, 4060}) {
        auto picture = SPXBrushPictureMaker::pictureOfBrush(id, {55, 55}, 2);
        ASSERT_TRUE(picture) << id;
        EXPECT_GT(opaquePixels(*picture), 200) << id;
    }
    // Ids of no brush give no picture; only rollers have a list icon.
    EXPECT_FALSE(SPXBrushPictureMaker::pictureOfBrush(-1, {55, 55}, 2));
    EXPECT_FALSE(SPXBrushPictureMaker::pictureOfBrush(1048, {55, 55}, 2));
    EXPECT_FALSE(SPXBrushPictureMaker::rollerIconOfBrush(1000, 147, 2));
}

TEST(SPXBrushPicturesTest, RollerPicturesPlaceFramesAndRepeatFromBuildToBuild) {
    for (int id : {5000, 5012, 5024, 5036, 5048, 5059}) {
        auto row = SPXBrushPictureMaker::pictureOfBrush(id, {127, 55}, 2);
        auto icon = SPXBrushPictureMaker::rollerIconOfBrush(id, 147, 2);
        ASSERT_TRUE(row) << id;
        ASSERT_TRUE(icon) << id;
        EXPECT_EQ(row->CGImage()->width(), 254);
        EXPECT_EQ(icon->CGImage()->width(), 294);
        EXPECT_GT(opaquePixels(*row), 100) << id;
        EXPECT_GT(opaquePixels(*icon), 200) << id;
        // Random placing draws from a fixed seed: a second drawing is the same picture.
        EXPECT_TRUE(samePixels(*row, *SPXBrushPictureMaker::pictureOfBrush(id, {127, 55}, 2))) << id;
        EXPECT_TRUE(samePixels(*icon, *SPXBrushPictureMaker::rollerIconOfBrush(id, 147, 2))) << id;
    }
}

TEST(SPXBrushPicturesTest, EveryCatalogueBrushHasItsBuiltPicture) {
    const auto& tabs = SPXPostBrushList::sharedInstance()->categories();
    int pictures = 0, icons = 0;
    for (std::size_t tab = 0; tab < tabs.size(); ++tab)
        for (const auto& section : tabs[tab])
            for (const auto& brush : section->brushList()) {
                auto picture = SPXPostBrushCell::pictureOfBrush(*brush);
                ASSERT_TRUE(picture) << brush->displayImageName();
                EXPECT_NEAR(picture->size().width, tab == 4 ? 127 : 55, 0.5) << brush->displayImageName();
                EXPECT_NEAR(picture->size().height, 55, 0.5) << brush->displayImageName();
                // See-through brushes are faint, but no picture is empty.
                EXPECT_GT(opaquePixels(*picture, 0), 100) << brush->displayImageName();
                ++pictures;
                if (tab != 4) continue;
                auto icon = platform::graphics::Image::imageNamed(brush->iconImageName());
                ASSERT_TRUE(icon) << brush->iconImageName();
                EXPECT_NEAR(icon->size().width, 147, 0.5);
                ++icons;
            }
    EXPECT_EQ(pictures, 264);
    EXPECT_EQ(icons, 60);
}

// The skin artwork around the pictures: the size menu's fill box shows a box of its own when
// checked, and a brush too close to the table's colour stands on its pale plate.
TEST(SPXBrushPicturesTest, TheCheckedFillBoxAndThePlateUnderPaleBrushesHaveTheirArtwork) {
    auto menu = SPXBrushSizeMenuView::create({0, 0, 320, 120});
    auto box = menu->brushFillButton();
    ASSERT_TRUE(box);
    auto off = box->imageForState(platform::ui::kControlStateNormal);
    auto on = box->imageForState(platform::ui::kControlStateSelected);
    ASSERT_TRUE(off);
    ASSERT_TRUE(on);
    EXPECT_FALSE(samePixels(*off, *on));

    auto row = SPXPostBrushCell::create(platform::ui::TableViewCellStyle::Default, "row");
    ASSERT_FALSE(row->buttonArray().empty());
    const auto& button = row->buttonArray().front();
    int pale = 0;
    for (const auto& tab : SPXPostBrushList::sharedInstance()->categories())
        for (const auto& section : tab)
            for (const auto& brush : section->brushList()) {
                row->updateCellWithBrushArray({brush});
                auto plate = button->backgroundImageForState(platform::ui::kControlStateNormal);
                if (!SPXPostBrushCell::isBackgroundColorIsSimilar(*brush)) {
                    EXPECT_FALSE(plate) << brush->displayImageName();
                    continue;
                }
                ++pale;
                ASSERT_TRUE(plate) << brush->displayImageName();
                EXPECT_GT(opaquePixels(*plate, 0), 0);
            }
    EXPECT_GT(pale, 0) << "the catalogue holds brushes close to the table's colour";
}
