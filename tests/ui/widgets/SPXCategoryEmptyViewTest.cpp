/*
 * Checks the placeholder of an empty list, a picture above a message, both chosen by a list type.
 * The fixture points the resource lookup at a temporary folder with copied strings and skins and
 * two generated pictures of known size, so that picture sizes and positions can be computed
 * exactly. It clears the resource caches after the switch and again when the old path is back. The
 * tests then cover the choice by type, the split of the free height and the reuse of the two
 * subviews.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"
#include "ui/SPXCategoryEmptyView.h"

using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Size;
using viewtest::Rect;

namespace {

// An opaque PNG of w x h pixels (double scale: w / 2 x h / 2 points).
void writePng(const std::filesystem::path& path, int w, int h) {
    // An opaque grey in 32-bit pixels, which is why a row below takes w * 4 bytes.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFF808080u);
    auto bitmap = Bitmap::createWithPixels(w, h, Bitmap::Format::ARGB32,
                                           reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                           static_cast<std::size_t>(w) * 4);
    ASSERT_TRUE(bitmap);
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    ASSERT_TRUE(data);
    // The picture folder is not among the copied bundles, so it is made here; a second call finds
    // it and goes on.
    std::filesystem::create_directories(path.parent_path());
    snapora::testing::writeFile(path, std::string(data->begin(), data->end()));
}

// The placeholder pictures in a fixture bundle beside the real strings and palettes: the plain
// one 100 x 100 points, the store one 60 x 40 points.
class SPXCategoryEmptyViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        saved_ = snapora::testing::resourcesPath();
        const auto real = snapora::testing::resourcesPath();
        const auto root = snapora::testing::makeTempDir("resources");
        std::filesystem::copy(real / "snaporacore.bundle", root / "snaporacore.bundle",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(real / "skin.bundle", root / "skin.bundle", std::filesystem::copy_options::recursive);
        // The @2x suffix marks double scale, so 200 pixels count as 100 points and 120 x 80 pixels
        // as 60 x 40.
        writePng(root / "classic.bundle" / "list_empty_m@2x.png", 200, 200);
        writePng(root / "classic.bundle" / "list_shop_empty_tobo@2x.png", 120, 80);
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        // The resets come after the variable is set. Anything loaded earlier from the real folder
        // would otherwise stay cached, and the tests would measure the wrong pictures.
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
    }
    void TearDown() override {
        // Puts the path back before clearing the caches, so that later tests load the real
        // resources and not those of the temporary folder.
        setenv("SNAPORA_RESOURCES", saved_.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
        UITest::TearDown();
    }
    // The resource path as it was before the switch, kept for TearDown.
    std::filesystem::path saved_;
};

// Creating the view without a type still builds both subviews but leaves them empty, so a type can
// be applied later without adding views.
TEST_F(SPXCategoryEmptyViewTest, WithoutATypeItShowsNeitherPictureNorMessage) {
    auto view = SPXCategoryEmptyView::create(Rect{0, 0, 320, 480});
    ASSERT_TRUE(view->characterImageView());
    ASSERT_TRUE(view->messageLabel());
    EXPECT_EQ(view->characterImageView()->image(), nullptr);
    EXPECT_TRUE(view->messageLabel()->text().empty());
    EXPECT_EQ(view->subviews().size(), 2u);
    // The fixed look of the message.
    EXPECT_EQ(view->messageLabel()->numberOfLines(), 0);
    EXPECT_EQ(view->messageLabel()->textAlignment(), platform::graphics::TextAlignment::Center);
    EXPECT_EQ(view->messageLabel()->textColor(), platform::graphics::Color::rgbHex(0x999999));
    EXPECT_EQ(view->messageLabel()->font()->pointSize(), 16);
}

TEST_F(SPXCategoryEmptyViewTest, EachTypeShowsItsPictureAndMessage) {
    struct Case {
        const char* name;
        std::int64_t type;
        Size picture;
        const char* key;
    };
    // The two store types, 1 and 4, use the small store picture and the others the plain one.
    // Numbers without a list of their own, here 9, 2 and -1, fall back to the picture and message
    // of type 0.
    const Case cases[] = {
        {"stamps", 0, {100, 100}, "No available stamps"},
        {"stamps of the store", 1, {60, 40}, "category_empty_stamp_shop"},
        {"frames", 3, {100, 100}, "No available frames"},
        {"frames of the store", 4, {60, 40}, "category_empty_frame_shop"},
        {"fonts", 6, {100, 100}, "No available fonts"},
        {"unknown 9 shows the stamps' look", 9, {100, 100}, "No available stamps"},
        {"unknown 2 shows the stamps' look", 2, {100, 100}, "No available stamps"},
        {"negative shows the stamps' look", -1, {100, 100}, "No available stamps"},
    };
    std::vector<std::string> messages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = SPXCategoryEmptyView::create_withCategoryEmptyType(Rect{0, 0, 320, 480},
                                                                       static_cast<SPXCategoryEmptyType>(c.type));
        ASSERT_TRUE(view->characterImageView()->image());
        EXPECT_EQ(view->characterImageView()->image()->size(), c.picture);
        // The image view takes the size of its picture, so the layout can use its height directly.
        EXPECT_EQ(view->characterImageView()->bounds().size, c.picture);
        const std::string text = view->messageLabel()->text();
        EXPECT_EQ(text, SPXLocalizedString(c.key));
        EXPECT_FALSE(text.empty());
        messages.push_back(text);
    }
    // The five lists have five different messages.
    std::sort(messages.begin(), messages.end());
    // unique() drops only neighbouring repeats, hence the sort before it. Four of the eight cases
    // share the stamps message, which leaves 1 + 4 = 5.
    messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
    EXPECT_EQ(messages.size(), 5u);
}

TEST_F(SPXCategoryEmptyViewTest, PictureAndMessageSitWith55Of95OfTheFreeHeightAbove) {
    struct Case {
        const char* name;
        Rect frame;
        std::int64_t type;
    };
    // The second frame starts at y = 50, which must not matter, because the subviews are placed in
    // the view's own coordinates.
    const Case cases[] = {
        {"fonts in a 480-point list", {0, 0, 320, 480}, 6},
        {"store frames in a short list", {0, 50, 200, 200}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = SPXCategoryEmptyView::create_withCategoryEmptyType(c.frame, static_cast<SPXCategoryEmptyType>(c.type));
        const auto picture = view->characterImageView()->frame();
        const auto label = view->messageLabel()->frame();
        const float F = c.frame.size.height;
        const float P = picture.size.height;
        const float T = label.size.height;
        ASSERT_GT(T, 0);
        // The message wraps within three quarters of the 320-point portrait screen.
        EXPECT_FLOAT_EQ(label.size.width, 240);
        // Both centred across the placeholder.
        EXPECT_FLOAT_EQ(picture.origin.x + picture.size.width / 2, c.frame.size.width / 2);
        EXPECT_FLOAT_EQ(label.origin.x + label.size.width / 2, c.frame.size.width / 2);
        // Free height above : below = 55 : 40, and the gap of 10 between picture and text.
        const float above = picture.origin.y;
        const float below = F - (label.origin.y + T);
        EXPECT_NEAR(above, (F - (P + 10 + T)) * 55 / 95, 0.01);
        // Checks the same split as a ratio. Multiplying by 40 and 55 also enlarges rounding
        // errors, so the tolerance is wider here.
        EXPECT_NEAR(above * 40, below * 55, 0.5);
        EXPECT_NEAR(label.origin.y - (picture.origin.y + P), 10, 0.01);
    }
    // The fonts' placeholder in a 480-point list (picture 100 high, one line of text T high): the
    // picture's centre at (480 - (110 + T)) x 55 / 95 + 50, the label's 10 below the picture's
    // bottom plus half its height (252.6 and 322.6 for a line of 20).
    auto view = SPXCategoryEmptyView::create_withCategoryEmptyType(Rect{0, 0, 320, 480}, SPXCategoryEmptyTypeFont);
    const float T = view->messageLabel()->bounds().size.height;
    const auto pictureCenter = view->characterImageView()->center();
    EXPECT_NEAR(pictureCenter.x, 160, 0.01);
    EXPECT_NEAR(pictureCenter.y, (480 - (110 + T)) * 55 / 95 + 50, 0.01);
    EXPECT_NEAR(view->messageLabel()->center().y, pictureCenter.y + 50 + 10 + T / 2, 0.01);
}

TEST_F(SPXCategoryEmptyViewTest, ApplyingAnotherTypeOrSizeLaysOutAgainWithoutNewViews) {
    auto view = SPXCategoryEmptyView::create_withCategoryEmptyType(Rect{0, 0, 320, 480}, SPXCategoryEmptyTypeStamp);
    const float firstTop = view->characterImageView()->frame().origin.y;
    // The new height is set before the new type, so the layout for that type works with 300
    // points.
    view->setFrame(Rect{0, 0, 320, 300});
    view->updateViewForCategoryEmptyType(SPXCategoryEmptyTypeFrameShop);
    EXPECT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(view->characterImageView()->bounds().size, (Size{60, 40}));
    EXPECT_LT(view->characterImageView()->frame().origin.y, firstTop);
    EXPECT_EQ(view->messageLabel()->text(), SPXLocalizedString("category_empty_frame_shop"));
}

}  // namespace
