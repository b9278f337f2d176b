// The beauty screen's bottom-row and touch-tool bindings against a fixture skin of plain grey
// shapes: the colour key, state and alpha of each look, the tab picture drawn on a background the
// tab's size, and the dividers of Close and Done.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"

using namespace snapora::testing;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;

namespace spx_skin_manager_beauty_test {

// The states are bits that combine: selected and highlighted together are 4 | 1 = 5, a look of its
// own in the table below.
constexpr unsigned kNormal = 0, kHighlighted = 1, kSelected = 4;

// The picture is opaque, so the alpha found at a tinted centre comes from the binding and not from
// the artwork. A failed assertion here leaves only this helper; SetUp carries on.
void writeGreyPng(const std::filesystem::path& path, int side) {
    auto bitmap = platform::graphics::Bitmap::createFilled(side, side, 0xFF808080u);
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    ASSERT_TRUE(data);
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, std::string(data->begin(), data->end()));
}

// Whether the centre pixel (premultiplied) is the colour of the key at the alpha.
::testing::AssertionResult tintedWith(const std::shared_ptr<Image>& image, std::uint32_t key, float alpha) {
    if (!image) return ::testing::AssertionFailure() << "no image";
    const auto bitmap = image->uprightBitmap();
    const std::uint32_t argb = bitmap->pixelAt(bitmap->width() / 2, bitmap->height() / 2);
    // The key must exist in the loaded palette, since the result is dereferenced unchecked.
    const Color color = *SPXSkinManager::colorFromColorKey(key);
    // Colour channels are scaled by alpha to match premultiplied pixels: a full channel at alpha
    // 0.5 is expected as 127.5, and the tolerance below accepts 127 or 128.
    const double wanted[4] = {alpha * 255.0, color.red() * alpha * 255, color.green() * alpha * 255, color.blue() * alpha * 255};
    const int got[4] = {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                        static_cast<int>(argb & 0xFF)};
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - wanted[i]) > 2.5)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << argb << " is not key " << std::dec << key;
    return ::testing::AssertionSuccess();
}

// Points the process-wide resources, device profile and skin at a temporary folder for each test,
// then puts them back. Since that state is global, anything SetUp changes needs its counterpart in
// TearDown, or later tests would run against the fixture skin.
class SPXSkinManagerBeautyTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        // Scale 2 goes with the "@2x" suffix of the pictures written below.
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        // The old path is read before the variable is overwritten, as TearDown has nothing else to
        // restore it from.
        saved_ = resourcesPath();
        auto root = makeTempDir("resources");
        auto skin = root / "skin.bundle";
        std::filesystem::create_directories(skin);
        auto palettes = buildResourcesPath() / "skin.bundle" / "skin_palettes.json";
        if (std::filesystem::exists(palettes)) std::filesystem::copy_file(palettes, skin / "skin_palettes.json");
        // One picture for each of the five bindings the test calls; a new binding in the table
        // needs its picture added here.
        for (const char* name : {"beauty_gnb_btn_02face", "take_close", "take_detail_confirm", "beauty_touch_slim_01",
                                 "beauty_touch_darkcircle_05"})
            writeGreyPng(skin / (std::string(name) + "@2x.png"), 60);
        // The variable changes before the resets, so whatever is loaded afterwards is looked up in
        // the new folder. The skin is chosen last, because resetting the manager after it would
        // drop the choice.
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
        SPXSkinManager::changeSkin(0);
    }
    void TearDown() override {
        // Same order as in SetUp: path first, then the caches, so nothing is reloaded from the
        // temporary folder.
        setenv("SNAPORA_RESOURCES", saved_.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }
    std::filesystem::path saved_;
};

}  // namespace spx_skin_manager_beauty_test
using namespace spx_skin_manager_beauty_test;

TEST_F(SPXSkinManagerBeautyTest, BottomRowAndTouchToolLooks) {
    using Binding = void (*)(const SPXSkinManager::ButtonPtr&);
    // One look to check: background selects whether the button's background image or its plain
    // image is read for that state, and key and alpha give the expected tint.
    struct Case {
        const char* name;
        Binding binding;
        unsigned state;
        bool background;
        std::uint32_t key;
        float alpha;
    } cases[] = {
        {"face tab", SPXSkinManager::setBeautyEditGNBMenuButtonFace, kNormal, true, 57, 1},
        {"face tab", SPXSkinManager::setBeautyEditGNBMenuButtonFace, kSelected, true, 10, 1},
        {"face tab", SPXSkinManager::setBeautyEditGNBMenuButtonFace, kSelected | kHighlighted, true, 57, 0.5f},
        {"close", SPXSkinManager::setBeautyEditGNBMenuButtonClose, kNormal, false, 57, 1},
        {"close", SPXSkinManager::setBeautyEditGNBMenuButtonClose, kSelected, false, 10, 1},
        {"done", SPXSkinManager::setBeautyEditGNBMenuButtonDone, kNormal, false, 10, 1},
        {"done", SPXSkinManager::setBeautyEditGNBMenuButtonDone, kSelected | kHighlighted, false, 10, 0.5f},
        {"slim tool", SPXSkinManager::setBeautyEditTouchButtonSlimming, kNormal, true, 57, 1},
        {"dark circle tool", SPXSkinManager::setBeautyEditSkinCareButtonDarkCircle, kHighlighted, true, 57, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(c.state));
        // A new button for each row keeps images set by an earlier binding from satisfying a later
        // check.
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        // The frame is set before binding, since the tab picture is drawn at the size the button
        // has at that moment.
        button->setFrame(Rect{0, 0, 52, 53});
        c.binding(button);
        EXPECT_TRUE(tintedWith(c.background ? button->backgroundImageForState(c.state) : button->imageForState(c.state), c.key,
                               c.alpha));
    }
    // A tab's background is the tab's size, the 49-point picture centred on it with clear sides.
    auto tab = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // Wider than the picture on purpose: (60 - 49) / 2 leaves 5.5 clear points on each side, so
    // the pixel at x = 2 read below lies in the margin.
    tab->setFrame(Rect{0, 0, 60, 53});
    SPXSkinManager::setBeautyEditGNBMenuButtonFace(tab);
    const auto background = tab->backgroundImageForState(kNormal);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), (platform::graphics::Size{60, 53}));
    const auto bitmap = background->uprightBitmap();
    // Shifting by 24 leaves only alpha, so the margin must be fully transparent whatever its
    // colour bits.
    EXPECT_EQ(bitmap->pixelAt(2, bitmap->height() / 2) >> 24, 0u) << "left of the picture";
    EXPECT_NE(bitmap->pixelAt(bitmap->width() / 2, bitmap->height() / 2) >> 24, 0u);
    EXPECT_EQ(tab->titleColorForState(kSelected), SPXSkinManager::colorFromColorKey(10));

    // Close's divider at its right edge, Done's at its left, 24 high and centred.
    auto close = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // With a 51 by 53 button, the divider expected below starts at x = 51 - 1 = 50 and y = (53 -
    // 24) / 2 = 14.5.
    close->setFrame(Rect{0, 0, 51, 53});
    SPXSkinManager::setBeautyEditGNBMenuButtonClose(close);
    auto done = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    done->setFrame(Rect{0, 0, 51, 53});
    SPXSkinManager::setBeautyEditGNBMenuButtonDone(done);
    // Looks for a subview with exactly this frame and lets the first match decide by its colour,
    // key 40. Exact comparison works because 14.5 has an exact float value.
    auto dividerAt = [](const std::shared_ptr<platform::ui::Button>& button, Rect frame) {
        for (const auto& view : button->subviews())
            if (view->frame() == frame) return view->backgroundColor() == SPXSkinManager::colorFromColorKey(40);
        // No subview has the frame, so a missing or misplaced divider fails just as a wrongly
        // coloured one does.
        return false;
    };
    EXPECT_TRUE(dividerAt(close, Rect{50, 14.5f, 1, 24}));
    EXPECT_TRUE(dividerAt(done, Rect{0, 14.5f, 1, 24}));
}
