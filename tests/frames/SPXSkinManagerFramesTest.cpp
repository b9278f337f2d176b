// The strip's pack fold button and its arrows against a fixture skin of plain grey shapes: the
// colour key, state and alpha of each look.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "foundation/SPXLocalizedString.h"
#include "frames/SPXPostFrameCell.h"
#include "frames/SPXSkinManager+Frames.h"
#include "platform/ui/ImageView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"

namespace spx_skin_manager_frames_test {

// Writes an opaque mid-grey PNG, w and h being pixels because the image is made at scale 1. The
// grey matters: a look that was left untinted stays grey and fails the colour check. A failed
// ASSERT here leaves only this helper, not the SetUp that called it.
void writeGreyFramePng(const std::filesystem::path& path, int w, int h) {
    auto bitmap = platform::graphics::Bitmap::createFilled(w, h, 0xFF808080u);
    auto data = platform::graphics::imagePNGRepresentation(*platform::graphics::Image::imageWithCGImage(bitmap, 1));
    ASSERT_TRUE(data);
    std::filesystem::create_directories(path.parent_path());
    snapora::testing::writeFile(path, std::string(data->begin(), data->end()));
}

// Whether the centre pixel (premultiplied) is the colour of the key at the alpha.
::testing::AssertionResult frameLookTintedWith(const std::shared_ptr<platform::graphics::Image>& image, std::uint32_t key,
                                               float alpha) {
    if (!image) return ::testing::AssertionFailure() << "no image";
    const auto bitmap = image->uprightBitmap();
    // The centre is sampled to stay clear of edges and corners.
    const std::uint32_t argb = bitmap->pixelAt(bitmap->width() / 2, bitmap->height() / 2);
    const auto color = *SPXSkinManager::colorFromColorKey(key);
    // Ordered alpha, red, green, blue to match the unpacking below. Colour channels are multiplied
    // by alpha as well: at alpha 0.5 a full red channel is expected as 127.5, not 255.
    const double wanted[4] = {alpha * 255.0, color.red() * alpha * 255, color.green() * alpha * 255, color.blue() * alpha * 255};
    const int got[4] = {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                        static_cast<int>(argb & 0xFF)};
    // The 2.5 margin absorbs rounding in tinting and blending; a wanted 127.5 accepts 125 to 130.
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - wanted[i]) > 2.5)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << argb << " is not key " << std::dec << key;
    return ::testing::AssertionSuccess();
}

// Gives each test its own resource directory with a small skin in it. The screen profile, resource
// path, bundle, strings, image cache and skin manager are process-wide, so TearDown has to put
// back or reset what SetUp touched, or later tests would see the grey shapes.
class SPXSkinManagerFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        // Scale 2 goes with the @2x files below, whose pixel sizes are therefore twice their size
        // in points.
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        // Read before the environment variable is replaced, so that TearDown can restore the
        // earlier path.
        saved_ = snapora::testing::resourcesPath();
        auto root = snapora::testing::makeTempDir("resources");
        auto skin = root / "skin.bundle";
        std::filesystem::create_directories(skin);
        // The colours come from the built skin's own palette; only the images are replaced by grey
        // shapes.
        auto palettes = snapora::testing::buildResourcesPath() / "skin.bundle" / "skin_palettes.json";
        if (std::filesystem::exists(palettes)) std::filesystem::copy_file(palettes, skin / "skin_palettes.json");
        // 138 x 40 pixels are 69 x 20 points, the size the fold button is given in its test.
        writeGreyFramePng(skin / "frame_section_btn@2x.png", 138, 40);
        writeGreyFramePng(skin / "frame_arrow_open@2x.png", 20, 20);
        writeGreyFramePng(skin / "frame_arrow_close@2x.png", 20, 20);
        writeGreyFramePng(skin / "frame_more_icon01@2x.png", 20, 20);
        writeGreyFramePng(skin / "frame_shopicon@2x.png", 20, 20);
        // Both badge layers are 44 pixels square, hence the 22-point badge expected in the last
        // test.
        writeGreyFramePng(skin / "frame_shopicon_bg_layer00@2x.png", 44, 44);
        writeGreyFramePng(skin / "frame_shopicon_bg_layer01@2x.png", 44, 44);
        // The path changes first and the resets follow, so that whatever is loaded next comes from
        // the new directory and not from something cached earlier. The skin is chosen last, once
        // the old manager state is gone.
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        platform::graphics::Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
        SPXSkinManager::changeSkin(0);
    }
    void TearDown() override {
        // Same order as in SetUp: path first, then the caches that may still hold fixture images.
        setenv("SNAPORA_RESOURCES", saved_.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        platform::graphics::Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }
    std::filesystem::path saved_;
};

}  // namespace spx_skin_manager_frames_test
using namespace spx_skin_manager_frames_test;

TEST_F(SPXSkinManagerFramesTest, ThePacksFoldButtonAndItsArrows) {
    constexpr unsigned kNormal = platform::ui::kControlStateNormal, kHighlighted = platform::ui::kControlStateHighlighted;
    // The fixture palette tells the fold button's key apart from its neighbours.
    ASSERT_NE(SPXSkinManager::colorFromColorKey(32), SPXSkinManager::colorFromColorKey(33));
    // The arrows use key 35. If it had the same colour as 32, a binding that mixed up the two keys
    // would still pass.
    ASSERT_NE(SPXSkinManager::colorFromColorKey(32), SPXSkinManager::colorFromColorKey(35));
    using Binding = void (*)(const std::shared_ptr<platform::ui::Button>&);
    // One row per look: the binding to run, the control state to read, and whether the image sits
    // in the button's background or its foreground slot. The highlighted fold button keeps key 32
    // and differs only in its alpha of one half.
    struct Case {
        const char* name;
        Binding binding;
        unsigned state;
        bool background;
        std::uint32_t key;
        float alpha;
    } cases[] = {
        {"fold button", SPXSkinManager::setEditFrameFrameListScrollSectionButton, kNormal, true, 32, 1},
        {"fold button", SPXSkinManager::setEditFrameFrameListScrollSectionButton, kHighlighted, true, 32, 0.5f},
        {"open arrow", SPXSkinManager::setEditFrameFrameListScrollSectionArrowOpen, kNormal, false, 35, 1},
        {"close arrow", SPXSkinManager::setEditFrameFrameListScrollSectionArrowClose, kNormal, false, 35, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(c.state));
        // A new button for each case, so an image set by an earlier binding cannot satisfy a later
        // one.
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        button->setFrame({0, 0, 69, 20});
        c.binding(button);
        EXPECT_TRUE(frameLookTintedWith(c.background ? button->backgroundImageForState(c.state) : button->imageForState(c.state), c.key,
                                        c.alpha));
    }
}

TEST_F(SPXSkinManagerFramesTest, TheOtherCategorysIconAndAHeadCellsCategoryBadge) {
    auto more = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    SPXSkinManager::setEditFrameFrameListScrollButtonMore(more);
    EXPECT_TRUE(frameLookTintedWith(more->imageForState(platform::ui::kControlStateNormal), 32, 1));

    // The badge: hidden, its plate in key 50 over key 56, its icon in key 66; at a head's corner.
    auto cell = SPXPostFrameCell::create("id", {53, 53}, nullptr);
    // Stops the test here if either view is absent, since the lines below dereference both.
    ASSERT_TRUE(cell->shopCategoryImageView() && cell->shopCategoryIconImageView());
    EXPECT_TRUE(cell->shopCategoryImageView()->isHidden());
    // As a subview of the plate, the icon is hidden and moved along with it.
    EXPECT_EQ(cell->shopCategoryIconImageView()->superview(), cell->shopCategoryImageView());
    // With the upper layer opaque, the centre shows key 50 alone, so this check tells nothing
    // about the key 56 layer beneath.
    EXPECT_TRUE(frameLookTintedWith(cell->shopCategoryImageView()->image(), 50, 1));
    EXPECT_TRUE(frameLookTintedWith(cell->shopCategoryIconImageView()->image(), 66, 1));
    cell->setFrameCellType(SPXFrameCellTypeShop);
    cell->adjustFrameCell_offset({53, 53}, 10);
    // The origin is 50 - 22 = 28 on both axes, so the badge ends at 50, three points inside the
    // right and bottom edges of the 53-point cell.
    EXPECT_EQ(cell->shopCategoryImageView()->frame(), platform::graphics::Rect(50 - 22, 50 - 22, 22, 22));
}
