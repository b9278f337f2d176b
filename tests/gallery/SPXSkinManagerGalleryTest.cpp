// The gallery's skin bindings against a fixture skin of plain grey shapes: which colour key,
// state, alpha and destination each element asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "foundation/SPXLocalizedString.h"
#include "gallery/SPXGalleryAlbumCell.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "support/TestSupport.h"

using namespace snapora::testing;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;

namespace spx_skin_manager_gallery_test {

// Checks the gallery's skin bindings against plain grey squares, so the tint laid over a shape can
// be read back from a single pixel. The fixture builds a temporary resource folder, points the
// environment at it and then drops whatever was cached from the real one. The tests call a binding
// on a button, label or view and compare what it left there with a colour key of the current skin.
// The environment variable and the caches outlive a test, so TearDown has to restore them before
// other suites run.
constexpr unsigned kNormal = 0, kHighlighted = 1, kSelected = 4;

// The side is in pixels. The function returns void because ASSERT_TRUE needs that, and a failed
// assertion leaves only this helper, not the SetUp that called it.
void writeGreyPng(const std::filesystem::path& path, int side) {
    // Opaque mid grey: a shape passed on untinted would read 128 in red, green and blue and fail
    // against a key of another colour.
    auto bitmap = platform::graphics::Bitmap::createFilled(side, side, 0xFF808080u);
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    ASSERT_TRUE(data);
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, std::string(data->begin(), data->end()));
}

// Whether the centre pixel (premultiplied) is the colour of the key at the alpha.
::testing::AssertionResult tintedWith(const std::shared_ptr<Image>& image, std::uint32_t key, float alpha) {
    // A binding that set nothing for the state ends here with a message instead of a null
    // dereference.
    if (!image) return ::testing::AssertionFailure() << "no image";
    const auto bitmap = image->uprightBitmap();
    const std::uint32_t argb = bitmap->pixelAt(bitmap->width() / 2, bitmap->height() / 2);
    // The result is dereferenced unchecked, so the key must be one that the current skin defines.
    const Color color = *SPXSkinManager::colorFromColorKey(key);
    // Colour channels are multiplied by alpha to match the premultiplied pixel: a white channel at
    // alpha 0.5 is expected at 127.5, not 255. The order is alpha, red, green, blue, as in the
    // array below.
    const double wanted[4] = {alpha * 255.0, color.red() * alpha * 255, color.green() * alpha * 255, color.blue() * alpha * 255};
    const int got[4] = {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                        static_cast<int>(argb & 0xFF)};
    // The tolerance absorbs 8-bit rounding. An expected 127.5 has no exact byte, and values from
    // 125 to 130 pass.
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - wanted[i]) > 2.5)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << argb << " is not key " << std::dec << key;
    return ::testing::AssertionSuccess();
}

// Gives each test its own resource tree, a screen scale of 2 and skin 0, independent of what an
// earlier test selected.
class SPXSkinManagerGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        // Read before the variable is redirected below, since TearDown writes this value back.
        saved_ = resourcesPath();
        auto root = makeTempDir("resources");
        auto skin = root / "skin.bundle";
        std::filesystem::create_directories(skin);
        // The colours come from the build's own palettes. The existence check matters because
        // copy_file throws when its source is missing.
        auto palettes = buildResourcesPath() / "skin.bundle" / "skin_palettes.json";
        if (std::filesystem::exists(palettes)) std::filesystem::copy_file(palettes, skin / "skin_palettes.json");
        for (const char* name : {"icon_info", "end_checkbox", "camera_album_btn", "album_fast_scroll_layer00_skin_flat",
                                 "imglist_icon", "edit_icon_preview_trash"})
            writeGreyPng(skin / (std::string(name) + "@2x.png"), 60);
        // The ticked box is built from two layer files, apart from the plain end_checkbox above,
        // so both must exist for its selected image.
        for (const char* name : {"end_checkbox_checked_layer00", "end_checkbox_checked_layer01"})
            writeGreyPng(skin / (std::string(name) + "@2x.png"), 60);
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        // The resets follow setenv so that later lookups go to the fixture. An image cached
        // earlier under the same name could otherwise be returned in place of the grey one.
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
        // Chosen last, once the palettes are in place and the manager has been reset.
        SPXSkinManager::changeSkin(0);
    }
    // Same order as SetUp: the path goes back first, then the caches are dropped, so nothing from
    // the temporary folder is served afterwards.
    void TearDown() override {
        setenv("SNAPORA_RESOURCES", saved_.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
    }
    std::filesystem::path saved_;
};

}  // namespace spx_skin_manager_gallery_test
using namespace spx_skin_manager_gallery_test;

TEST_F(SPXSkinManagerGalleryTest, ButtonsAskForTheirKeyStateAndAlpha) {
    using Binding = void (*)(const SPXSkinManager::ButtonPtr&);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the bindings are static members with the same
        // signature.
        Binding binding;
        unsigned state;
        // Chooses which getter is read: true for the background image, false for the foreground
        // image.
        bool background;
        std::uint32_t key;
        float alpha;
    } cases[] = {
        {"info", SPXSkinManager::setGalleryEndBottomMenuInfo, kNormal, false, 57, 1},
        {"info", SPXSkinManager::setGalleryEndBottomMenuInfo, kHighlighted, false, 57, 0.5f},
        {"trash", SPXSkinManager::setGalleryEndBottomMenuTrash, kHighlighted, false, 57, 0.5f},
        {"back", SPXSkinManager::setGalleryEndBottomMenuBack, kNormal, false, 57, 1},
        {"check box", SPXSkinManager::setGalleryEndTopCheckBox, kNormal, false, 66, 1},
        {"select", SPXSkinManager::setGalleryEndBottomMenuSelectBackground, kNormal, true, 10, 1},
        {"select", SPXSkinManager::setGalleryEndBottomMenuSelectBackground, kHighlighted, true, 10, 0.5f},
        {"attach", SPXSkinManager::setGalleryCollageBottomMenuButtonApply, kHighlighted, true, 10, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(c.state));
        // A new button for each row, so an image left by the previous binding cannot satisfy this
        // one.
        auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        c.binding(button);
        EXPECT_TRUE(tintedWith(c.background ? button->backgroundImageForState(c.state) : button->imageForState(c.state), c.key,
                               c.alpha));
    }
    // The ticked box is layered: the selected state has an image of its own.
    auto box = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    SPXSkinManager::setGalleryEndTopCheckBox(box);
    EXPECT_NE(box->imageForState(kSelected), nullptr);
    // The null check alone would prove little: a getter that falls back to the normal state's
    // image, as UIKit's does, would pass it. Different pointers show that the selected state was
    // set separately.
    EXPECT_NE(box->imageForState(kSelected), box->imageForState(kNormal));
    // The attach and select titles are white (key 30).
    auto attach = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    SPXSkinManager::setGalleryCollageBottomMenuButtonApply(attach);
    EXPECT_EQ(attach->titleColorForState(kNormal), SPXSkinManager::colorFromColorKey(30));
    EXPECT_EQ(attach->backgroundImageForState(kNormal)->capInsets(), (platform::graphics::EdgeInsets{15, 5, 15, 5}));
}

TEST_F(SPXSkinManagerGalleryTest, ImagesLabelsAndBackgrounds) {
    // The fast-scroll knob follows its argument; its icon ignores it.
    EXPECT_TRUE(tintedWith(SPXSkinManager::imageOfSliderThumbBackground(true), 10, 1));
    EXPECT_TRUE(tintedWith(SPXSkinManager::imageOfSliderThumbBackground(false), 34, 1));

    // Font key 0 colours the text and keeps the label's own font.
    auto title = std::make_shared<platform::ui::Label>(Rect(0, 0, 100, 20));
    // Set before the binding runs, so a binding that replaced the font would be caught by the
    // comparison below.
    auto own = platform::graphics::Font::systemFontOfSize(11);
    title->setFont(own);
    SPXSkinManager::setGalleryAlbumsListAlbumTitle(title);
    EXPECT_EQ(title->font(), own);
    EXPECT_EQ(title->textColor(), SPXSkinManager::colorFromColorKey(57));

    // The empty bindings change nothing; the bar backgrounds add a hairline on every call.
    auto view = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 51));
    // The three empty bindings run before the bar background touches the view, otherwise its
    // colour and subviews would hide whether they did anything.
    SPXSkinManager::setGalleryCollageBottomMenuAlbumFrame(view);
    SPXSkinManager::setGalleryEndBottomMenuSelectImageAttach(view);
    SPXSkinManager::setGalleryEndBottomMenuSelectImageSelect(view);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_FALSE(view->backgroundColor());
    SPXSkinManager::setGalleryEndBottomMenuBackground(view);
    // The second call is deliberate: it adds a second hairline instead of reusing the first, so
    // code that rebinds the same view collects one per call.
    SPXSkinManager::setGalleryEndBottomMenuBackground(view);
    EXPECT_EQ(view->backgroundColor(), SPXSkinManager::colorFromColorKey(31));
    ASSERT_EQ(view->subviews().size(), 2u);
    // Half a point is one pixel at the scale of 2 set in SetUp.
    EXPECT_EQ(view->subviews()[0]->frame().size.height, 0.5);
    EXPECT_EQ(view->subviews()[0]->backgroundColor(), SPXSkinManager::colorFromColorKey(40));
}

// The gallery's counts on the darkest skin: each label takes its skin colour, none stays at a
// built-in dark default on the dark background.
TEST_F(SPXSkinManagerGalleryTest, CountsTakeTheDarkSkinsColours) {
    // The skin changes before the views are created, and no binding is called by hand afterwards,
    // so the colours checked are those the views take while being built.
    SPXSkinManager::changeSkin(36);
    auto header = SPXGalleryAssetsSectionHeaderView::create(Rect(0, 0, 320, 40));
    auto footer = SPXGalleryAssetsSectionFooterView::create(Rect(0, 0, 320, 50));
    auto album = SPXGalleryAlbumCell::create(platform::ui::TableViewCellStyle::Default, "album");
    const struct {
        const char* name;
        std::shared_ptr<platform::ui::Label> label;
        std::uint32_t key;
    } rows[] = {{"header count", header->countLabel(), 60},
                {"header date", header->dateLabel(), 60},
                {"album count", album->assetsCountLabel(), 60},
                {"album title", album->albumTitleLabel(), 57},
                {"footer count", footer->label(), 57}};
    for (const auto& row : rows) {
        ASSERT_TRUE(row.label) << row.name;
        // The expected colour is looked up under the same skin, so this checks which key a label
        // uses and not a fixed colour value.
        EXPECT_EQ(row.label->textColor(), SPXSkinManager::colorFromColorKey(row.key)) << row.name;
    }
}
