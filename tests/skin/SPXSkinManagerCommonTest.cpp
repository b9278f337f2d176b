/*
 * Checks the skin bindings by their visible results: each test applies bindings to new views, then
 * reads back pixels, cap insets, line frames and title colours. The fixture writes small grey PNGs
 * as a skin bundle in a temporary folder, points SNAPORA_RESOURCES at it and selects skin 0, so
 * any palette colour found in a pixel must come from tinting. Expected colours are taken from the
 * manager's current skin, or through paletteColor from a named skin's style model. The variable,
 * the screen profile and the cached strings, images and skin belong to the whole process, so the
 * resets have to follow each change of the variable, and TearDown repeats them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/SPXLocalizedString.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/UINavigationSPXAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinStyleModel.h"
#include "support/TestSupport.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

using namespace snapora::testing;
using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace spx_skin_manager_common_test {

// The values are bits and can be combined: the state 5 used in the tests below is kHighlighted |
// kSelected, 1 + 4.
constexpr unsigned kNormal = 0, kHighlighted = 1, kDisabled = 2, kSelected = 4;

// A PNG of w x h pixels: transparent, with the pixel rectangle [x0, x1) x [y0, y1) opaque grey.
void writePng(const std::filesystem::path& path, int w, int h, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    // A negative end stands for the image's own edge, so a call that gives only w and h fills the
    // whole picture.
    if (x1 < 0) x1 = w;
    if (y1 < 0) y1 = h;
    // Zero is a fully transparent pixel, so whatever the loops below do not reach keeps alpha 0.
    // The cast widens w before the multiplication, so the product is computed in size_t.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels[static_cast<std::size_t>(y) * w + x] = 0xFF808080u;
    // The last argument is the row length in bytes, four for each 32-bit pixel: 240 for a row of
    // 60.
    auto bitmap = Bitmap::createWithPixels(w, h, Bitmap::Format::ARGB32, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                           static_cast<std::size_t>(w) * 4);
    // A failed ASSERT returns from this helper only, which is why the helper has to return void.
    // The caller carries on, with the failure recorded.
    ASSERT_TRUE(bitmap);
    // Scale 1 writes the pixels one to one. The @2x in the file name is what later turns them into
    // points: 12 pixels load as 6 points.
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    ASSERT_TRUE(data);
    std::filesystem::create_directories(path.parent_path());
    writeFile(path, std::string(data->begin(), data->end()));
}

// Starts from the current profile and replaces only the three screen fields. The width of 320
// matters to the section header test, whose hairlines are as wide as the screen and not as the
// button.
void useScreen(float scale) {
    auto profile = platform::foundation::DeviceProfile::current();
    profile.screenWidth = 320;
    profile.screenHeight = 568;
    profile.screenScale = scale;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
}

// Reads the skin's style model directly, so an expected colour does not depend on which skin the
// manager has selected. A key the skin does not hold makes at() throw, which fails the test.
Color paletteColor(std::uint32_t skin, std::uint32_t key) {
    return SPXSkinStyleModel::skinStyleModelWithSkinType(skin)->colorDictionary().at(key);
}

// Coordinates are pixels, not points: at scale 2 the point (15, 15) is the pixel (30, 30). The
// result is laid out as 0xAARRGGBB. The image must not be null.
std::uint32_t pixel(const std::shared_ptr<Image>& image, int x, int y) { return image->uprightBitmap()->pixelAt(x, y); }

// Compares an opaque pixel with a colour, within 2 of 255 per channel.
::testing::AssertionResult pixelIs(std::uint32_t argb, const Color& color) {
    // The pixel is compared as it is stored, with nothing divided out, so for a translucent pixel
    // the caller has to pass a colour already multiplied by its alpha.
    const int channels[4] = {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF),
                             static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
    const double wanted[4] = {color.alpha() * 255, color.red() * 255, color.green() * 255, color.blue() * 255};
    // The margin of 2.5 absorbs rounding to whole steps and in blending: a wanted channel of 0.5
    // is 127.5, and stored values from 125 to 130 pass.
    for (int i = 0; i < 4; ++i)
        if (std::abs(channels[i] - wanted[i]) > 2.5)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << argb << " is not rgba(" << color.red() << ", "
                                                 << color.green() << ", " << color.blue() << ", " << color.alpha() << ")";
    return ::testing::AssertionSuccess();
}

// Counts the view itself and everything below it, so a view with two childless subviews gives 3
// and the result is never 0.
int countViews(const std::shared_ptr<View>& view) {
    int count = 1;
    for (const auto& sub : view->subviews()) count += countViews(sub);
    return count;
}

// The default frame has a real size because a binding may draw an image as large as the button.
// The category button test passes an empty frame to get the other case.
std::shared_ptr<Button> makeButton(const Rect& frame = Rect(0, 0, 60, 30)) {
    auto button = Button::buttonWithType(platform::ui::ButtonType::Custom);
    button->setFrame(frame);
    return button;
}

// The views a button's subviews hold besides its own image and title views: the bindings' lines.
std::vector<std::shared_ptr<View>> linesOf(const std::shared_ptr<View>& view) {
    // Looks at direct subviews only and keeps their order. The tests rely on that order: for a
    // section header, entry 0 is the top line and entry 1 the bottom one.
    std::vector<std::shared_ptr<View>> lines;
    for (const auto& sub : view->subviews())
        if (sub->className() == "SPXSkinHairlineView") lines.push_back(sub);
    return lines;
}

// Gives each test the same start: a 320 x 568 screen at scale 2, the fixture's artwork and skin 0.
// Tests may change the skin or the scale freely, since TearDown drops the skin state and sets the
// scale again.
class SPXSkinManagerCommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        useScreen(2);
        // Has to be read before useFixtureArtwork changes the variable. Read afterwards, it would
        // name the temporary folder, and TearDown would hand that folder to the next test.
        saved_ = resourcesPath();
        useFixtureArtwork();
        // Comes after the artwork is in place, so that what the manager loads from here on is read
        // from the fixture's bundle. Skin 0 is then chosen explicitly, as the tests compare with
        // the current skin's colours.
        SPXSkinManager::resetForTesting();
        SPXSkinManager::changeSkin(0);
    }

    // Later tests in the same process find the resources they started with.
    void TearDown() override {
        // The section header test finishes at scale 1, which would otherwise stay in force after
        // it.
        useScreen(2);
        // The variable goes first and the resets follow, so that anything loaded after them is
        // read from the restored folder. The final 1 lets setenv overwrite the fixture's value.
        setenv("SNAPORA_RESOURCES", saved_.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        SPXSkinManager::resetForTesting();
    }

    // The resources folder in force before the test, written in SetUp and put back in TearDown.
    std::filesystem::path saved_;

    // A skin bundle of plain, untinted shapes under the names the bindings ask for. Layered images
    // have a full first layer and a second layer covering only the middle, so a pixel at the
    // edge shows layer 0 and one at the centre layer 1.
    void useFixtureArtwork() {
        auto root = makeTempDir("resources");
        auto skin = root / "skin.bundle";
        std::filesystem::create_directories(skin);
        // The built palette table, whatever folder an earlier test left the resources in.
        auto palettes = buildResourcesPath() / "skin.bundle" / "skin_palettes.json";
        // copy_file throws when its source does not exist, so the check lets the fixture continue
        // without the built table.
        if (std::filesystem::exists(palettes)) std::filesystem::copy_file(palettes, skin / "skin_palettes.json");
        for (const char* name : {"filter_manual_btn", "filter_manual_thumb", "filter_manual_slider_pin",
                                 "filter_manual_slider_pin_02", "filter_manual_bg00"}) {
            // Layer 0 fills all 60 x 60 pixels and layer 1 only pixels 20 to 39 in both
            // directions. A sample at (2, 2) therefore reads layer 0 and one at (30, 30) reads
            // layer 1.
            writePng(skin / (std::string(name) + "_layer00@2x.png"), 60, 60);
            writePng(skin / (std::string(name) + "_layer01@2x.png"), 60, 60, 20, 20, 40, 40);
        }
        // Not square like the images above: layer 1 covers x 30 to 49 and y 30 to 39, so (30, 30)
        // is its first corner pixel.
        writePng(skin / "filter_manual_slider_pin_01_layer00@2x.png", 84, 72);
        writePng(skin / "filter_manual_slider_pin_01_layer01@2x.png", 84, 72, 30, 30, 50, 40);
        // The two arrows differ in size on purpose: the fold icon test tells them apart by their
        // size in points.
        writePng(skin / "list_section_icon_unfold@2x.png", 12, 12);  // 6 points
        writePng(skin / "list_section_icon_fold@2x.png", 20, 20);    // 10 points
        writePng(skin / "alert_icon_check@2x.png", 40, 40);
        // Every picture in this list is a full square. That includes both layers of
        // draw_popup_close, so there layer 1 lies over layer 0 at every pixel, unlike the layered
        // images above.
        for (const char* name : {"titlebar_tabbtn_left_normal", "titlebar_tabbtn_left_select", "camera_album_btn", "end_close",
                                 "stamp_icon_line_change", "text_color_effect_normal", "text_color_effect_outline",
                                 "text_color_effect_pressed", "text_color_effect_selected", "text_color_effect2_normal",
                                 "text_color_effect2_outline", "text_color_effect2_pressed", "text_color_effect2_selected",
                                 "text_color_history_effect2_normal", "text_color_history_effect2_outline",
                                 "text_color_history_effect2_pressed", "text_color_history_effect2_selected",
                                 "text_color_history_effect_none", "filter_manual_icon_ok", "draw_popup_close_layer00",
                                 "draw_popup_close_layer01"})
            writePng(skin / (std::string(name) + "@2x.png"), 60, 60);
        // With 20 pixels a side and layer 1 on pixels 5 to 14, the sample at (1, 1) reads layer 0
        // and the one at (10, 10) layer 1.
        writePng(skin / "list_icon_down_layer00@2x.png", 20, 20);
        writePng(skin / "list_icon_down_layer01@2x.png", 20, 20, 5, 5, 15, 15);
        // Done once all files are written. Bundle, strings and named images are each reset,
        // because each may still hold what was loaded from the previous folder.
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
    }
};

}  // namespace spx_skin_manager_common_test
using namespace spx_skin_manager_common_test;

// Covers the range the alpha is held to, 0 to 0.9, in the normal and highlighted backgrounds, and
// then the form without an alpha.
TEST_F(SPXSkinManagerCommonTest, OutsideButtonLayerZeroNeverExceedsNinetyPerCent) {
    struct Case {
        float given;
        float layerAlpha;
    };
    // One case for each way through the limits: 0.95 and 1.0 come down to 0.9, 0.3 and 0.9 pass
    // unchanged, and -1 rises to 0. NaN makes ordered comparisons false, so it can slip through a
    // plain minimum or maximum; it has to end at 0.9.
    const Case cases[] = {
        {0.95f, 0.9f}, {0.3f, 0.3f}, {0.9f, 0.9f}, {1.0f, 0.9f}, {std::numeric_limits<float>::quiet_NaN(), 0.9f}, {-1.0f, 0.0f},
    };
    const Color background = *SPXSkinManager::colorFromColorKey(30);
    for (const auto& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.given));
        auto button = makeButton();
        SPXSkinManager::setCommonBottomPopupOutsideButtonBackground_alpha(button, c.given);
        for (unsigned state : {kNormal, kHighlighted}) {
            auto image = button->backgroundImageForState(state);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->capInsets(), (platform::graphics::EdgeInsets{3, 12, 3, 12}));
            // The edge shows layer 0 alone: colour 30 at the bounded alpha (premultiplied).
            const std::uint32_t edge = pixel(image, 2, 2);
            EXPECT_NEAR(static_cast<double>(edge >> 24), c.layerAlpha * 255, 2.5);
            // Dividing by the alpha undoes the premultiplication, which is impossible at alpha 0.
            // At 0.3 the divisor is 76.5, so one step of the stored red is about 0.013, and the
            // margin of 0.02 allows a little more than one step.
            if (c.layerAlpha > 0) {
                EXPECT_NEAR(((edge >> 16) & 0xFF) / (c.layerAlpha * 255), background.red(), 0.02);
            }
            // The centre shows layer 1: colour 40, opaque.
            EXPECT_TRUE(pixelIs(pixel(image, 30, 30), *SPXSkinManager::colorFromColorKey(40)));
        }
    }

    // The one-argument form passes 0.9; the title colours follow the states.
    auto button = makeButton();
    SPXSkinManager::setCommonBottomPopupOutsideButtonBackground(button);
    EXPECT_NEAR(static_cast<double>(pixel(button->backgroundImageForState(kNormal), 2, 2) >> 24), 0.9 * 255, 2.5);
    EXPECT_EQ(button->titleColorForState(kNormal), SPXSkinManager::colorFromColorKey(57));
    EXPECT_EQ(button->titleColorForState(kHighlighted), SPXSkinManager::colorFromColorKey(57)->withAlpha(0.5f));
    EXPECT_EQ(button->titleColorForState(kSelected), SPXSkinManager::colorFromColorKey(10));
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), SPXSkinManager::fontFromFontKey(11)->pointSize());
}

// The looks of the per-state button bindings: each state and destination takes its own tint and
// alpha, and the colour popups clear their backgrounds first.
TEST_F(SPXSkinManagerCommonTest, ButtonBindingsGiveEachStateItsOwnLook) {
    using Binding = void (*)(const SPXSkinManager::ButtonPtr&);
    // Names for the table's fourth column: bg looks at the button's background image for the
    // state, img at its foreground image.
    constexpr bool bg = true, img = false;
    // One expected look: after binding has run on a new button, the chosen image for state shows
    // colour key at alpha in its centre. The binding is a plain function pointer, so only bindings
    // that take nothing but the button fit here.
    struct Case {
        const char* name;
        Binding binding;
        unsigned state;
        bool background;
        std::uint32_t key;
        float alpha;
    };
    // The rows are samples, not a full list of each binding's states. Several outline rows swap
    // keys 30 and 33 between background and image when the state changes, so a binding that mixed
    // up the two destinations would fail.
    const Case cases[] = {
        {"stamp tab", SPXSkinManager::setShopStampButtonFrame, kNormal, bg, 34, 1},
        {"stamp tab", SPXSkinManager::setShopStampButtonFrame, kSelected, bg, 57, 1},
        {"picker done", SPXSkinManager::setShopStampPickerViewButtonDone, kNormal, bg, 10, 1},
        {"picker done", SPXSkinManager::setShopStampPickerViewButtonDone, kHighlighted, bg, 10, 0.5f},
        {"picker done", SPXSkinManager::setShopStampPickerViewButtonDone, kDisabled, bg, 14, 1},
        {"picker cancel", SPXSkinManager::setShopStampPickerViewButtonCancel, kHighlighted, bg, 57, 0.5f},
        {"close X", SPXSkinManager::setCommonNavigationButtonCloseX, kNormal, img, 57, 1},
        {"close X", SPXSkinManager::setCommonNavigationButtonCloseX, kHighlighted, img, 57, 0.5f},
        {"close X", SPXSkinManager::setCommonNavigationButtonCloseX, kDisabled, img, 66, 1},
        {"list edit", SPXSkinManager::setShopButtonListEdit, kDisabled, img, 66, 1},
        {"fill outline", SPXSkinManager::setCommonColorPopupButtonFillColorOutline, kNormal, bg, 30, 1},
        {"fill outline", SPXSkinManager::setCommonColorPopupButtonFillColorOutline, kHighlighted, bg, 33, 1},
        {"fill outline", SPXSkinManager::setCommonColorPopupButtonFillColorOutline, 5, bg, 33, 1},
        {"fill outline", SPXSkinManager::setCommonColorPopupButtonFillColorOutline, kNormal, img, 33, 1},
        {"fill outline", SPXSkinManager::setCommonColorPopupButtonFillColorOutline, kHighlighted, img, 30, 1},
        {"fill outline", SPXSkinManager::setCommonColorPopupButtonFillColorOutline, kSelected, img, 57, 1},
        {"stroke", SPXSkinManager::setCommonColorPopupButtonStrokeColor, kSelected, bg, 30, 1},
        {"stroke outline", SPXSkinManager::setCommonColorPopupButtonStrokeColorOutline, kSelected, bg, 33, 1},
        {"stroke outline", SPXSkinManager::setCommonColorPopupButtonStrokeColorOutline, kHighlighted, img, 33, 1},
        {"stroke history white", SPXSkinManager::setCommonColorPickerButtonStrokeHistoryColorWhite, kHighlighted, bg, 30, 1},
        {"stroke history white", SPXSkinManager::setCommonColorPickerButtonStrokeHistoryColorWhite, kSelected, bg, 33, 1},
        {"stroke history white", SPXSkinManager::setCommonColorPickerButtonStrokeHistoryColorWhite, kHighlighted, img, 33, 1},
        {"fill history none", SPXSkinManager::setCommonColorPickerButtonFillHistoryNone, kDisabled, img, 33, 1},
        {"confirm icon", SPXSkinManager::setCommonBottomPopupBGCloseIconChanged, kHighlighted, img, 10, 1},
        {"tooltip close", SPXSkinManager::setCommonTooltipSmartClose, kNormal, bg, 57, 1},
        {"tooltip close", SPXSkinManager::setCommonTooltipSmartClose, kNormal, img, 30, 1},
        {"tooltip close", SPXSkinManager::setCommonTooltipSmartClose, kHighlighted, img, 30, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(c.state) + (c.background ? " background" : " image"));
        // Each row gets its own button, so an image set for an earlier row cannot satisfy a later
        // one.
        auto button = makeButton();
        c.binding(button);
        auto image = c.background ? button->backgroundImageForState(c.state) : button->imageForState(c.state);
        // ASSERT leaves the whole test, so a missing image stops the remaining rows, while a wrong
        // colour below is only recorded and the table goes on.
        ASSERT_TRUE(image);
        // With a red of 0.8 and an alpha of 0.5, for example, the expected stored red is 0.4, or
        // 102 of 255, next to an alpha of 127.5.
        const Color color = *SPXSkinManager::colorFromColorKey(c.key);
        // Pixels are premultiplied.
        EXPECT_TRUE(pixelIs(pixel(image, 30, 30), Color::rgb(color.red() * c.alpha, color.green() * c.alpha,
                                                              color.blue() * c.alpha, c.alpha)));
    }

    // The plain fill toggle clears the backgrounds an earlier look left.
    auto toggle = makeButton();
    // The outline look has to come first. The table shows that it sets backgrounds for the normal,
    // highlighted and 5 states, so finding none afterwards proves that the plain binding removed
    // them.
    SPXSkinManager::setCommonColorPopupButtonFillColorOutline(toggle);
    SPXSkinManager::setCommonColorPopupButtonFillColor(toggle);
    for (unsigned state : {kNormal, kHighlighted, 5u, kSelected}) EXPECT_EQ(toggle->backgroundImageForState(state), nullptr);
    EXPECT_TRUE(pixelIs(pixel(toggle->imageForState(kSelected), 30, 30), *SPXSkinManager::colorFromColorKey(57)));

    // Tab titles: font 16 in colour 57, 31 when selected.
    auto tab = makeButton();
    SPXSkinManager::setShopStampButtonFrame(tab);
    EXPECT_EQ(tab->titleColorForState(kNormal), SPXSkinManager::colorFromColorKey(57));
    EXPECT_EQ(tab->titleColorForState(kSelected), SPXSkinManager::colorFromColorKey(31));
    EXPECT_EQ(tab->backgroundImageForState(kNormal)->capInsets(), (platform::graphics::EdgeInsets{5, 10, 5, 10}));
}

TEST_F(SPXSkinManagerCommonTest, OtherBottomPopupsUseTheGivenAlphaUnchanged) {
    auto button = makeButton();
    // 0.95 is above the 0.9 at which the outside button stops, so the same limit applied here
    // would show in the blend.
    SPXSkinManager::setCommonBottomPopupBGClose_alpha(button, 0.95f);
    // Layer 1 (colour 30) sits over an opaque layer 0 (colour 40): the blend shows 95 % of colour 30.
    const Color line = *SPXSkinManager::colorFromColorKey(40);
    const Color body = *SPXSkinManager::colorFromColorKey(30);
    // Ordinary blending over an opaque colour: body times 0.95 plus line times 0.05. Where a
    // channel is 1 in the body and 0 in the line this gives 0.95, and a limit of 0.9 would miss it
    // by 12.75 steps, far outside the margin of pixelIs.
    const Color blended = Color::rgb(body.red() * 0.95f + line.red() * 0.05f, body.green() * 0.95f + line.green() * 0.05f,
                                     body.blue() * 0.95f + line.blue() * 0.05f);
    EXPECT_TRUE(pixelIs(pixel(button->backgroundImageForState(kNormal), 30, 30), blended));
    EXPECT_EQ(button->imageForState(kNormal), nullptr) << "the close tab is a background";
}

TEST_F(SPXSkinManagerCommonTest, SliderThumbTakesTheLightForegroundOnDarkSkins) {
    // Find one skin whose colour 30 is dark and one where it is light.
    std::optional<std::uint32_t> dark, light;
    // The skins are searched instead of named, so the test holds when palettes change, as long as
    // both kinds exist. The first of each kind is kept, and a brightness of exactly 0.5 counts as
    // light.
    for (std::uint32_t skin = 0; skin < SPXSkinTypeCount; ++skin) {
        const float b = UIColorSPXAdditions::brightness(paletteColor(skin, 30));
        if (b < 0.5f && !dark) dark = skin;
        if (b >= 0.5f && !light) light = skin;
    }
    // Both optionals are dereferenced in the loop below, so the test has to stop here if either is
    // empty.
    ASSERT_TRUE(dark && light) << "the built-in skins hold both dark and light backgrounds";

    // On the dark skin the centre of the thumb is expected in colour 57, on the light one in
    // colour 30, the background colour itself.
    for (auto [skin, key] : {std::pair{*dark, 57u}, std::pair{*light, 30u}}) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        SPXSkinManager::changeSkin(skin);
        auto slider = std::make_shared<platform::ui::Slider>(Rect(0, 0, 200, 30));
        SPXSkinManager::setSliderThumbOnlyWithSlider(slider);
        auto thumb = slider->thumbImageForState(kNormal);
        ASSERT_TRUE(thumb);
        // Compares pointers: both states hold the same image object, so the pixel checks below
        // cover the highlighted state too.
        EXPECT_EQ(slider->thumbImageForState(kHighlighted), thumb);
        EXPECT_TRUE(pixelIs(pixel(thumb, 30, 30), paletteColor(skin, key)));
        // Layer 0 is colour 56 at 20 %.
        EXPECT_NEAR(static_cast<double>(pixel(thumb, 2, 2) >> 24), 0.2 * 255, 2.5);
    }
}

TEST_F(SPXSkinManagerCommonTest, PinSlidersGetThePinImagesAndPlainSlidersOnlyTheThumb) {
    auto pin = SPXPinSlider::create(Rect(0, 0, 200, 30));
    // The same binding takes both kinds of slider. For a pin slider it also fills the popup that
    // shows the value, which a plain slider, tested at the end, does not have.
    SPXSkinManager::setSliderThumbWithSlider(pin);
    ASSERT_TRUE(pin->thumbImageForState(kNormal));
    auto popup = pin->valuePopupView();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->pinImage());
    ASSERT_TRUE(popup->pinResizableImage());
    ASSERT_TRUE(popup->pinCenterImage());
    EXPECT_EQ(popup->pinResizableImage()->capInsets(), (platform::graphics::EdgeInsets{17.5f, 20.5f, 17.5f, 20.5f}));
    // The centre is layer 1 in colour 30 and the edge layer 0 in colour 40.
    EXPECT_TRUE(pixelIs(pixel(popup->pinImage(), 30, 30), *SPXSkinManager::colorFromColorKey(30)));
    EXPECT_TRUE(pixelIs(pixel(popup->pinImage(), 2, 2), *SPXSkinManager::colorFromColorKey(40)));
    EXPECT_EQ(popup->pinShadowColor(), Color::clear());

    auto plain = std::make_shared<platform::ui::Slider>(Rect(0, 0, 200, 30));
    SPXSkinManager::setSliderThumbWithSlider(plain);
    EXPECT_TRUE(plain->thumbImageForState(kNormal));
}

TEST_F(SPXSkinManagerCommonTest, SectionHeaderHairlinesFollowTheScaleAndAreReplacedOnEveryCall) {
    for (float scale : {2.0f, 1.0f}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        useScreen(scale);
        // The y of 100 must not show up in the line frames, which are in the button's own
        // coordinates, and the width of 120 must not either, since the lines span the screen.
        auto button = makeButton(Rect(0, 100, 120, 40));
        SPXSkinManager::setCommonButtonSectionHeaderBackground(button);
        // Taken after the first call, so it includes the two lines and whatever views the button
        // itself created. Later calls must leave this number as it is.
        const auto after = button->subviews().size();
        auto lines = linesOf(button);
        ASSERT_EQ(lines.size(), 2u);
        // The thickness is one device pixel: half a point at scale 2 and a whole point at scale 1.
        const float h = scale == 1.0f ? 1.0f : 0.5f;
        // The top line lies just outside the button and the bottom line just inside it: at scale 2
        // they cover -0.5 to 0 and 39.5 to 40.
        EXPECT_EQ(lines[0]->frame(), Rect(0, -h, 320, h));
        EXPECT_EQ(lines[1]->frame(), Rect(0, 40 - h, 320, h));
        for (const auto& line : lines) EXPECT_EQ(line->backgroundColor(), SPXSkinManager::colorFromColorKey(52));

        // The same skin again, then another skin and a taller button: the same two lines, moved
        // and recoloured.
        SPXSkinManager::setCommonButtonSectionHeaderBackground(button);
        EXPECT_EQ(button->subviews().size(), after);
        SPXSkinManager::changeSkin(3);
        button->setFrame(Rect(0, 100, 120, 50));
        SPXSkinManager::setCommonButtonSectionHeaderBackground(button);
        EXPECT_EQ(button->subviews().size(), after);
        // Compares the pointers in order, so the lines must be the very same views and not new
        // ones that look alike.
        EXPECT_EQ(linesOf(button), lines);
        // The bottom line follows the new height: 49.5 at scale 2 and 49 at scale 1.
        EXPECT_EQ(lines[1]->frame().origin.y, 50 - h);
        EXPECT_EQ(lines[0]->backgroundColor(), paletteColor(3, 52));
        EXPECT_TRUE(pixelIs(pixel(button->imageForState(kNormal), 0, 0), paletteColor(3, 50)));
        EXPECT_TRUE(pixelIs(pixel(button->imageForState(kHighlighted), 0, 0), paletteColor(3, 51)));
        EXPECT_EQ(button->backgroundImageForState(kNormal), nullptr) << "the squares are the button's image";
        // Without this the second round would begin on skin 3, and its change to skin 3 would no
        // longer test recolouring.
        SPXSkinManager::changeSkin(0);
    }
}

TEST_F(SPXSkinManagerCommonTest, EditTableLinesAreAddedOnce) {
    auto header = std::make_shared<View>(Rect(0, 0, 320, 45));
    auto cell = std::make_shared<View>(Rect(0, 0, 320, 66));
    // The second call has to find the lines of the first one. If it added its own, the counts
    // below would be 4 and 2 instead of 2 and 1.
    for (int call = 0; call < 2; ++call) {
        SPXSkinManager::setCommonEditTableLineViewHeader(header);
        SPXSkinManager::setCommonEditTableLineViewCell(cell);
    }
    auto headerLines = linesOf(header);
    ASSERT_EQ(header->subviews().size(), 2u);
    ASSERT_EQ(headerLines.size(), 2u);
    EXPECT_EQ(headerLines[0]->frame(), Rect(0, 0, 320, 0.5f));
    // The lower line starts a whole point above the end, not its own half point: 45 - 1 = 44,
    // drawn down to 44.5. The cell follows the same rule with 66 - 1 = 65.
    EXPECT_EQ(headerLines[1]->frame(), Rect(0, 44, 320, 0.5f));
    ASSERT_EQ(cell->subviews().size(), 1u);
    EXPECT_EQ(cell->subviews()[0]->frame(), Rect(0, 65, 320, 0.5f));
    EXPECT_EQ(cell->subviews()[0]->backgroundColor(), SPXSkinManager::colorFromColorKey(40));
}

TEST_F(SPXSkinManagerCommonTest, FoldIconShowsTheUnfoldArrowWhileFolded) {
    auto icon = std::make_shared<ImageView>();
    SPXSkinManager::setCommonSectionFoldIcon_isFolded(icon, true);
    ASSERT_TRUE(icon->image());
    // The size tells which artwork was used: 12 pixels at 2x are 6 points, the unfold arrow. The
    // 10 points checked further down are the 20 pixels of the fold arrow.
    EXPECT_EQ(icon->image()->size(), (Size{6, 6}));
    EXPECT_TRUE(pixelIs(pixel(icon->image(), 3, 3), *SPXSkinManager::colorFromColorKey(71)));
    SPXSkinManager::setCommonSectionFoldIcon_isFolded(icon, false);
    ASSERT_TRUE(icon->image());
    EXPECT_EQ(icon->image()->size(), (Size{10, 10}));
}

TEST_F(SPXSkinManagerCommonTest, TextButtonTitlesPerState) {
    const Color accent = *SPXSkinManager::colorFromColorKey(10);
    auto done = makeButton();
    SPXSkinManager::setCommonNavigationStringButtonHighlight(done);
    // Title colours are compared as colour values and not through drawn pixels, so the match is
    // exact and the alpha is not multiplied in.
    EXPECT_EQ(done->titleColorForState(kNormal), accent);
    EXPECT_EQ(done->titleColorForState(kHighlighted), accent.withAlpha(0.5f));
    EXPECT_EQ(done->titleColorForState(kDisabled), accent.withAlpha(0.2f));
    EXPECT_EQ(done->titleLabel()->font()->pointSize(), SPXSkinManager::fontFromFontKey(22)->pointSize());

    auto close = makeButton();
    SPXSkinManager::setCommonNavigationStringButtonNormal(close);
    EXPECT_EQ(close->titleColorForState(kNormal), SPXSkinManager::colorFromColorKey(57));
    EXPECT_EQ(close->titleColorForState(kHighlighted), SPXSkinManager::colorFromColorKey(57)->withAlpha(0.5f));
}

TEST_F(SPXSkinManagerCommonTest, NavigationBarAndTitle) {
    const Color bar = *SPXSkinManager::colorFromColorKey(31);
    const Color line = *SPXSkinManager::colorFromColorKey(40);
    auto navigationBar = std::make_shared<SPXNavigationBar>(Rect(0, 0, 320, 44));
    // Set to true beforehand, so that the false found below can only come from the binding.
    navigationBar->setTranslucent(true);
    SPXSkinManager::setCommonNavigationTitleBar(navigationBar);
    EXPECT_FALSE(navigationBar->isTranslucent());
    auto background = UINavigationBarSPXAdditions::image(*navigationBar);
    ASSERT_TRUE(background);
    EXPECT_TRUE(pixelIs(pixel(background, 0, 0), bar));
    // The shadow is one point: its upper half the bar's colour, its lower half the line.
    auto shadow = navigationBar->shadowImage();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->size(), (Size{1, 1}));
    // One point at scale 2 is two pixels high, so row 0 is the upper half and row 1 the lower.
    EXPECT_TRUE(pixelIs(pixel(shadow, 0, 0), bar));
    EXPECT_TRUE(pixelIs(pixel(shadow, 0, 1), line));
    EXPECT_EQ(SPXSkinManager::getCommonNavigationTitleBarBackgroundColor(), bar);

    auto custom = std::make_shared<ImageView>();
    SPXSkinManager::setCommonNavigationCustomImageTitleBar(custom);
    ASSERT_TRUE(custom->image());
    EXPECT_EQ(custom->image()->size(), (Size{1, 44}));
    // 44 points at scale 2 are 88 rows, numbered 0 to 87. Only the last row is the line, and row
    // 86 still has the bar's colour.
    EXPECT_TRUE(pixelIs(pixel(custom->image(), 0, 86), bar));
    EXPECT_TRUE(pixelIs(pixel(custom->image(), 0, 87), line));

    auto title = std::make_shared<Label>();
    // An opaque red to start from shows that the binding clears the background and does not merely
    // leave it unset.
    title->setBackgroundColor(Color::rgb(1, 0, 0));
    SPXSkinManager::setCommonNavigationTitleLabel(title);
    EXPECT_EQ(title->textAlignment(), platform::graphics::TextAlignment::Center);
    EXPECT_EQ(title->backgroundColor(), Color::clear());
    EXPECT_EQ(title->textColor(), SPXSkinManager::colorFromColorKey(57));
    SPXSkinManager::setCommonNavigationTitleLabel_color(title, 10);
    EXPECT_EQ(title->textColor(), SPXSkinManager::colorFromColorKey(10));
}

TEST_F(SPXSkinManagerCommonTest, CategoryButtonMarksTheSelectedTabWithABottomBar) {
    auto button = makeButton(Rect(10, 10, 60, 30));
    SPXSkinManager::setCommonTableViewCategoryButton_imageName(button, std::string("alert_icon_check"));
    EXPECT_TRUE(pixelIs(pixel(button->imageForState(kNormal), 10, 10), *SPXSkinManager::colorFromColorKey(66)));
    EXPECT_TRUE(pixelIs(pixel(button->imageForState(kSelected), 10, 10), *SPXSkinManager::colorFromColorKey(57)));
    auto bar = button->backgroundImageForState(kSelected);
    ASSERT_TRUE(bar);
    // The image is as large as the button, 60 x 30 points or 120 x 60 pixels, which puts its
    // bottom edge at row 59.
    EXPECT_EQ(bar->size(), (Size{60, 30}));
    EXPECT_TRUE(pixelIs(pixel(bar, 30, 59), *SPXSkinManager::colorFromColorKey(58)));
    // Three points are six rows, 54 to 59. Row 54 is the first one drawn, and row 53 above it must
    // be fully transparent.
    EXPECT_TRUE(pixelIs(pixel(bar, 30, 54), *SPXSkinManager::colorFromColorKey(58)));
    EXPECT_EQ(pixel(bar, 30, 53) >> 24, 0u) << "only the last 3 points are drawn";
    EXPECT_EQ(button->backgroundImageForState(kNormal), nullptr);

    // A button without a size yet gets no bar (nothing to draw into) and no error.
    auto unsized = makeButton(Rect());
    SPXSkinManager::setCommonTableViewCategoryButton_imageName(unsized, std::string("alert_icon_check"));
    EXPECT_EQ(unsized->backgroundImageForState(kSelected), nullptr);
}

TEST_F(SPXSkinManagerCommonTest, OutlineIsForColoursLikeTheBackground) {
    const Color background = *SPXSkinManager::colorFromColorKey(30);
    EXPECT_TRUE(SPXSkinManager::shouldApplyOutlineForColor(background));
    // Every channel half a turn away: no two channels stay close.
    const Color opposite = Color::rgb(std::fmod(background.red() + 0.5f, 1.0f), std::fmod(background.green() + 0.5f, 1.0f),
                                      std::fmod(background.blue() + 0.5f, 1.0f));
    EXPECT_FALSE(SPXSkinManager::shouldApplyOutlineForColor(opposite));
    // With no colour there is nothing to compare, and the answer is no outline.
    EXPECT_FALSE(SPXSkinManager::shouldApplyOutlineForColor(std::nullopt));
}

TEST_F(SPXSkinManagerCommonTest, DownloadButtonFadesTheWholeCompositionWhenHighlighted) {
    auto button = makeButton();
    SPXSkinManager::setShopButtonDownload(button);
    auto normal = button->imageForState(kNormal);
    auto highlighted = button->imageForState(kHighlighted);
    ASSERT_TRUE(normal && highlighted);
    // The exact grey written by writePng: layer 0 is neither tinted nor faded in the normal state.
    EXPECT_EQ(pixel(normal, 1, 1), 0xFF808080u) << "layer 0 is drawn as stored";
    EXPECT_TRUE(pixelIs(pixel(normal, 10, 10), *SPXSkinManager::colorFromColorKey(71)));
    // Both samples have to fall to half alpha, 127.5 give or take 2.5. Fading layer 1 alone would
    // leave the edge at (1, 1) opaque.
    EXPECT_NEAR(static_cast<double>(pixel(highlighted, 1, 1) >> 24), 0.5 * 255, 2.5);
    EXPECT_NEAR(static_cast<double>(pixel(highlighted, 10, 10) >> 24), 0.5 * 255, 2.5);
}

TEST_F(SPXSkinManagerCommonTest, NilElementsAndMissingArtworkChangeNothingAndDoNotCrash) {
    // One entry for each kind of element the bindings accept: buttons, views, sliders, labels,
    // image views and the navigation bar. There is nothing to inspect afterwards, so the check is
    // that each call returns.
    const std::vector<std::function<void()>> calls = {
        [] { SPXSkinManager::setShopStampButtonFrame(nullptr); },
        [] { SPXSkinManager::setShopStampPickerMenuBackground(nullptr); },
        [] { SPXSkinManager::setCommonColorPopupButtonFillColor(nullptr); },
        [] { SPXSkinManager::setCommonColorPickerSlider(nullptr); },
        [] { SPXSkinManager::setSliderThumbWithSlider(nullptr); },
        [] { SPXSkinManager::setSliderTrackImage(nullptr); },
        [] { SPXSkinManager::setCommonNavigationTitleBar(nullptr); },
        [] { SPXSkinManager::setCommonNavigationTitleLabel(nullptr); },
        [] { SPXSkinManager::setCommonNavigationCustomImageTitleBar(nullptr); },
        [] { SPXSkinManager::setCommonBottomPopupOutsideButtonBackground(nullptr); },
        [] { SPXSkinManager::setCommonBottomPopupBGBody(nullptr); },
        [] { SPXSkinManager::setCommonTableViewCategoryButton_imageName(nullptr, std::nullopt); },
        [] { SPXSkinManager::setCommonButtonSectionHeaderBackground(nullptr); },
        [] { SPXSkinManager::setCommonEditTableLineViewHeader(nullptr); },
        [] { SPXSkinManager::setCommonEditTableLineViewCell(nullptr); },
        [] { SPXSkinManager::setCommonSectionFoldIcon_isFolded(nullptr, true); },
        [] { SPXSkinManager::setCommonAlertLabel(nullptr); },
    };
    for (const auto& call : calls) call();

    // Artwork the bundle lacks leaves the state without an image; the colours still apply.
    auto button = makeButton();
    // The fixture writes no artwork for the back button or the banner, so both lookups come back
    // empty and the bindings have to cope with that.
    SPXSkinManager::setCommonNavigationButtonBack(button);
    EXPECT_EQ(button->imageForState(kNormal), nullptr);
    EXPECT_EQ(SPXSkinManager::getBannerBackgroundImage(), nullptr);
    // Without an image name the foreground stays empty, but the selected bar is still made,
    // because it is drawn at the button's size and needs no artwork.
    SPXSkinManager::setCommonTableViewCategoryButton_imageName(button, std::nullopt);
    EXPECT_EQ(button->imageForState(kNormal), nullptr);
    EXPECT_TRUE(button->backgroundImageForState(kSelected));
}

// A small screen of commonly styled views, rendered: the sampled pixels are the palette colours
// of the keys the bindings name, in each skin, and restyling after a skin change adds no views.
TEST_F(SPXSkinManagerCommonTest, RenderedKitFollowsTheSkinAndRestylingAddsNoViews) {
    auto root = std::make_shared<View>(Rect(0, 0, 320, 200));
    // Magenta serves as a marker: wherever it shows in the rendered picture, no styled view has
    // drawn anything.
    root->setBackgroundColor(Color::rgb(1, 0, 1));
    auto table = std::make_shared<View>(Rect(0, 0, 320, 60));
    auto category = std::make_shared<View>(Rect(0, 60, 320, 20));
    auto header = makeButton(Rect(0, 90, 320, 30));
    auto editHeader = std::make_shared<View>(Rect(0, 130, 320, 45));
    auto icon = std::make_shared<ImageView>(Rect(250, 10, 20, 20));
    // The views are stacked with gaps, the header button from 90 to 120 and the edit header from
    // 130. The gap above the button is needed because its top hairline lies outside its frame, at
    // 89.5.
    for (const auto& view : std::vector<std::shared_ptr<View>>{table, category, header, editHeader}) root->addSubview(view);
    table->addSubview(icon);

    auto bind = [&] {
        SPXSkinManager::setCommonTableViewBackground(table);
        SPXSkinManager::setCommonTableViewCategoryBackground(category);
        SPXSkinManager::setCommonButtonSectionHeaderBackground(header);
        SPXSkinManager::setCommonEditTableLineViewHeader(editHeader);
        SPXSkinManager::setCommonAlertIconCheck(icon);
        // Lays out the header button after its image was set and before the layer is rendered, so
        // the picture shows its subviews in their places.
        header->layoutIfNeeded();
    };

    int views = 0;
    std::optional<Color> previous;
    for (std::uint32_t skin : {0u, 3u, 24u}) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        SPXSkinManager::changeSkin(skin);
        bind();
        // Counted after the first binding, when the lines already exist. Zero means not counted
        // yet, which is unambiguous because countViews includes the root. The later rounds must
        // match this number.
        if (views == 0) views = countViews(root);
        EXPECT_EQ(countViews(root), views);

        auto shot = platform::ui::Screenshot::imageOfLayer(*root->layer());
        ASSERT_TRUE(shot);
        // Turns points into pixels at scale 2 and cuts off the fraction. The quarter points used
        // below aim at the middle of a hairline: 119.75 becomes 239.5 and then row 239, the single
        // row of the line from 119.5 to 120.
        auto at = [&](float x, float y) { return pixel(shot, static_cast<int>(x * 2), static_cast<int>(y * 2)); };
        EXPECT_TRUE(pixelIs(at(100, 30), paletteColor(skin, 53)));   // table background
        EXPECT_TRUE(pixelIs(at(260, 20), paletteColor(skin, 10)));   // alert icon tinted
        EXPECT_TRUE(pixelIs(at(100, 70), paletteColor(skin, 31)));   // category bar
        EXPECT_TRUE(pixelIs(at(100, 119.75f), paletteColor(skin, 52)));  // its bottom hairline
        EXPECT_TRUE(pixelIs(at(100, 89.75f), paletteColor(skin, 52)));   // its top hairline
        EXPECT_TRUE(pixelIs(at(100, 130.25f), paletteColor(skin, 40)));  // edit-table line at 0
        EXPECT_TRUE(pixelIs(at(100, 174.25f), paletteColor(skin, 40)));  // and at 44
        // Halfway between the two lines the edit header has no fill of its own, so the root's
        // magenta shows through.
        EXPECT_TRUE(pixelIs(at(100, 150), Color::rgb(1, 0, 1)));        // nothing between them

        // Skipped in the first round, which has nothing to compare with. Afterwards it makes sure
        // the skins really differ in this colour, as the pixel checks would also pass if two skins
        // in a row shared it.
        if (previous) {
            EXPECT_NE(category->backgroundColor(), previous);
        }
        previous = category->backgroundColor();
    }
}
