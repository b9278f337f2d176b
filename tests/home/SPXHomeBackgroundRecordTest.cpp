// The stored home-background record, the darkness test and the home theme model.
#include <gtest/gtest.h>

#include "foundation/SPXSettings.h"
#include "foundation/UIColorSPXAdditions.h"
#include "home/SPXHomeThemeModel.h"
#include "home/SPXSkinSettingViewController.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"

using platform::foundation::Dictionary;
using platform::graphics::Color;

namespace {

// The most opaque pixel of an image: its alpha and its unpremultiplied red, green, blue (0..1).
struct Pixel {
    // The zero defaults are also the result for an image whose pixels are all fully transparent.
    float alpha = 0, red = 0, green = 0, blue = 0;
};
// Scans row by row. Each pixel packs alpha in the top byte, then red, green and blue, with the
// colours already multiplied by alpha.
Pixel mostOpaquePixel(const std::shared_ptr<platform::graphics::Image>& image) {
    const auto& bitmap = image->CGImage();
    std::uint32_t best = 0;
    for (int y = 0; y < static_cast<int>(bitmap->height()); ++y)
        for (int x = 0; x < static_cast<int>(bitmap->width()); ++x) {
            const std::uint32_t p = bitmap->pixelAt(x, y);
            // Compares the alpha bytes alone. Being strict, it keeps the first of several equally
            // opaque pixels and never takes a fully transparent one.
            if ((p >> 24) > (best >> 24)) best = p;
        }
    const float a = (best >> 24) / 255.0f;
    // The colours are divided by alpha below, so a zero alpha has to leave here.
    if (a == 0) return {};
    // For 0x80400000 alpha is 128/255 = 0.502 and stored red 64/255 = 0.251, which gives back a
    // red of 0.5.
    return {a, ((best >> 16) & 0xFF) / 255.0f / a, ((best >> 8) & 0xFF) / 255.0f / a, (best & 0xFF) / 255.0f / a};
}

// Filled by position, both in read() and in the table of expected values, so the field order must
// match those lists.
struct Record {
    std::int64_t index, blur, brightness, dark;
};

Record read() {
    return {SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex(),
            SPXSkinSettingViewController::getSkinSettingHomeBackgroundBlurIndex(),
            SPXSkinSettingViewController::getSkinSettingHomeBackgroundBrightnessIndex(),
            SPXSkinSettingViewController::getSkinSettingHomeBackgroundIsDark()};
}

// The dark flag has three outcomes: -1 when there is no record at all, 0 when a record lacks the
// key, otherwise the stored value. The index falls back to -3 in both cases, so a record holding
// just the dark key still reads as -3.
TEST(SPXHomeBackgroundRecordTest, MissingRecordAndKeysReadAsDefaults) {
    struct Row {
        const char* name;
        std::optional<Dictionary> record;
        Record expected;
    } rows[] = {
        {"no record", std::nullopt, {-3, 0, 0, -1}},
        {"welcome record, dark", Dictionary{{QBHomeSettingBgIsDarkKey, 1}}, {-3, 0, 0, 1}},
        {"welcome record, light", Dictionary{{QBHomeSettingBgIsDarkKey, 0}}, {-3, 0, 0, 0}},
        {"record without dark key", Dictionary{{QBHomeSettingBgIndexKey, 12}, {QBHomeSettingBgBlurKey, 40}},
         {12, 40, 0, 0}},
        {"full record",
         Dictionary{{QBHomeSettingBgIndexKey, -1},
                    {QBHomeSettingBgBlurKey, 100},
                    {QBHomeSettingBgBrightnessKey, -100},
                    {QBHomeSettingBgIsDarkKey, 1}},
         {-1, 100, -100, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row replaces the whole record, so a key left out of a row is really absent and not
        // left over from the row before.
        SPXSettings::setHomeSettingBackgroundDictionary_isSync(row.record, true);
        const Record got = read();
        EXPECT_EQ(got.index, row.expected.index);
        EXPECT_EQ(got.blur, row.expected.blur);
        EXPECT_EQ(got.brightness, row.expected.brightness);
        EXPECT_EQ(got.dark, row.expected.dark);
    }
}

// Over every built-in skin: a colour equal to the darker of keys 30 and 57 is dark, the lighter
// one is not, and the text colour is the other key's.
TEST(SPXHomeBackgroundRecordTest, DarknessAndTextColourFollowTheSkinsTwoKeys) {
    for (std::uint32_t skin = 0; skin <= 36; ++skin) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        // The skin has to change before the keys are looked up, because the same key gives another
        // colour in another skin.
        SPXSkinManager::changeSkin(skin);
        const Color c30 = *SPXSkinManager::colorFromColorKey(30);
        const Color c57 = *SPXSkinManager::colorFromColorKey(57);
        const float b30 = UIColorSPXAdditions::brightness(c30), b57 = UIColorSPXAdditions::brightness(c57);
        // With equal brightness neither key is the darker one. The rule then calls no colour dark,
        // not even black, and there is no pair left to check.
        if (b30 == b57) {
            EXPECT_FALSE(SPXSkinSettingViewController::isColorDark(Color::black()));
            EXPECT_FALSE(SPXSkinSettingViewController::isColorDark(Color::whiteColor()));
            continue;
        }
        const Color& darker = b30 < b57 ? c30 : c57;
        const Color& lighter = b30 < b57 ? c57 : c30;
        EXPECT_TRUE(SPXSkinSettingViewController::isColorDark(darker));
        EXPECT_FALSE(SPXSkinSettingViewController::isColorDark(lighter));
        // Text contrasts with its background. If key 30 has brightness 0.2 and key 57 has 0.9, a
        // dark background takes key 57's colour and a light one key 30's.
        EXPECT_EQ(SPXSkinSettingViewController::getSkinTextColorWithBackgroundDark(true), lighter);
        EXPECT_EQ(SPXSkinSettingViewController::getSkinTextColorWithBackgroundDark(false), darker);
    }
    // The chosen skin is shared state that outlives the test, so it is put back for the tests that
    // follow.
    SPXSkinManager::resetForTesting();
}

TEST(SPXHomeBackgroundRecordTest, ViewDarknessComesFromItsDominantColour) {
    SPXSkinManager::changeSkin(0);
    const Color c30 = *SPXSkinManager::colorFromColorKey(30);
    const Color c57 = *SPXSkinManager::colorFromColorKey(57);
    // Working out which key is darker keeps the test free of skin 0's actual colours. It does need
    // the two to differ in brightness, since with a tie nothing counts as dark.
    const bool thirtyDarker = UIColorSPXAdditions::brightness(c30) < UIColorSPXAdditions::brightness(c57);
    auto view = std::make_shared<platform::ui::View>(platform::graphics::Rect{0, 0, 40, 30});
    view->setBackgroundColor(thirtyDarker ? c30 : c57);
    EXPECT_TRUE(SPXSkinSettingViewController::isViewDark(view));
    // Recolouring the same view also shows that the answer follows its present colour and not an
    // earlier result.
    view->setBackgroundColor(thirtyDarker ? c57 : c30);
    EXPECT_FALSE(SPXSkinSettingViewController::isViewDark(view));
    // Without a view the answer is not dark.
    EXPECT_FALSE(SPXSkinSettingViewController::isViewDark(nullptr));
    SPXSkinManager::resetForTesting();
}

TEST(SPXHomeThemeModelTest, TileBackgroundsAreSharedUntilTheShopChanges) {
    auto model = SPXHomeThemeModel::homeThemeModel();
    ASSERT_TRUE(model->cameraButtonBackgroundNormal);
    // These compare pointers, so they hold only if the tiles share one image object; an
    // equal-looking copy would fail.
    EXPECT_EQ(model->shopButtonBackgroundNormal, model->cameraButtonBackgroundNormal);
    EXPECT_EQ(model->albumButtonBackgroundNormal, model->cameraButtonBackgroundNormal);
    EXPECT_EQ(model->paintButtonBackgroundNormal, model->cameraButtonBackgroundNormal);
    EXPECT_EQ(model->collageButtonBackgroundNormal, model->cameraButtonBackgroundNormal);
    EXPECT_TRUE(model->cameraButtonNormal && model->albumButtonNormal && model->beautyButtonNormal &&
                model->paintButtonNormal && model->collageButtonNormal);
    // Text and small buttons wait for the darkness decision.
    EXPECT_FALSE(model->textFont);
    EXPECT_FALSE(model->settingsButtonNormal);

    model->updateShopButtonBackgroundImage(false);
    // Only the shop tile gets an image of its own; the album tile still shares the camera's.
    EXPECT_NE(model->shopButtonBackgroundNormal, model->cameraButtonBackgroundNormal);
    EXPECT_EQ(model->albumButtonBackgroundNormal, model->cameraButtonBackgroundNormal);
}

TEST(SPXHomeThemeModelTest, LabelColourAndSmallButtonsFollowTheBackground) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // A fresh model for each pass, so nothing set for the dark background carries over into
        // the light one.
        auto model = SPXHomeThemeModel::homeThemeModel();
        model->updateMenuTextColorAndSubMenuWithBackgroundIsDark(dark);
        ASSERT_TRUE(model->textFont);
        EXPECT_FLOAT_EQ(model->textFont->pointSize(), 14);
        EXPECT_EQ(model->textColor, SPXSkinSettingViewController::getSkinTextColorWithBackgroundDark(dark));
        // The small buttons are drawn in the label colour: an opaque pixel of the normal image
        // has that colour; the highlighted image is half as opaque.
        ASSERT_TRUE(model->settingsButtonNormal && model->settingsButtonHighlighted);
        ASSERT_TRUE(model->directCameraButtonNormal && model->styleSettingButtonNormal);
        // Tolerance: one 8-bit step, doubled by unpremultiplying.
        const Pixel normal = mostOpaquePixel(model->settingsButtonNormal);
        const Pixel highlighted = mostOpaquePixel(model->settingsButtonHighlighted);
        // Guards the colour checks: a blank image would read as all zeros, and a faint pixel would
        // magnify rounding errors when divided by its alpha.
        ASSERT_GT(normal.alpha, 0.9f);
        EXPECT_NEAR(normal.red, model->textColor->red(), 0.01);
        EXPECT_NEAR(normal.green, model->textColor->green(), 0.01);
        EXPECT_NEAR(normal.blue, model->textColor->blue(), 0.01);
        // The ratio is to the normal image's own alpha: from 1.0, an 8-bit half of 128/255 = 0.502
        // lies well within the tolerance.
        EXPECT_NEAR(highlighted.alpha, normal.alpha * 0.5, 0.01);
    }
}

}  // namespace
