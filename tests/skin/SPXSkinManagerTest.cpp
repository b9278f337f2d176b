/*
 * Exercises image lookup, tinting, fading, layering, palette switching and the applying of skin
 * requests to views, by drawing small PNG files and reading pixels, sizes and view properties
 * back. A test that needs artwork writes it into a temporary resource folder, makes that folder
 * the main bundle, then sends chained request models through the manager or straight to a view.
 * The current skin, the device profile, the resource folder and the image caches are shared by the
 * whole process, so the fixture resets the manager and the screen width before each of its tests.
 * Sizes are in points and pixel positions in bitmap pixels, which differ by the file's scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/SPXSkinStyleModel.h"
#include "skin/UIView+Skin.h"
#include "support/TestSupport.h"

using namespace snapora::testing;
using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Size;

namespace {

// These three keys give the same colour in each skin, so a test can compare pixels with fixed
// values without first choosing a skin.
constexpr std::uint32_t kRedKey = 67;    // common to every skin: FF0000
constexpr std::uint32_t kWhiteKey = 8;   // common: FFFFFF
constexpr std::uint32_t kBlackKey = 1;   // common: 000000

// A PNG of w x h pixels: transparent, with the pixel rectangle [x0, x1) x [y0, y1) opaque in a
// pattern of two colours, so a tint that keeps any source colour shows.
void writePng(const std::filesystem::path& path, int w, int h, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    // A negative end means the full width or height, so writePng(path, 8, 8) makes all 64 pixels
    // opaque. The ends are exclusive: 2, 2, 8, 8 covers columns and rows 2 to 7.
    if (x1 < 0) x1 = w;
    if (y1 < 0) y1 = h;
    // Zero is a fully transparent pixel, so whatever the loop below leaves out stays clear.
    // Widening w before multiplying keeps the count in size_t arithmetic.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
    // The two colours alternate like a chessboard: (3, 3) has an even sum and gets one, its
    // neighbour (4, 3) has an odd sum and gets the other. Checking two adjacent pixels therefore
    // covers both source colours.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels[static_cast<std::size_t>(y) * w + x] = (x + y) % 2 ? 0xFF00FF00u : 0xFF0000FFu;
    auto bitmap = Bitmap::createWithPixels(w, h, Bitmap::Format::ARGB32, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                           static_cast<std::size_t>(w) * 4);
    // A failed ASSERT returns from this helper only. The calling test goes on, and then fails on
    // the image it cannot find.
    ASSERT_TRUE(bitmap);
    auto data = platform::graphics::imagePNGRepresentation(*Image::imageWithCGImage(bitmap, 1));
    ASSERT_TRUE(data);
    // Callers name files in folders that may not exist yet, such as classic.bundle/brush, so the
    // parents are made before the write.
    std::filesystem::create_directories(path.parent_path());
    // Building the string from iterators keeps the zero bytes of the PNG data, where a C string
    // would end at the first one.
    writeFile(path, std::string(data->begin(), data->end()));
}

// Starts from the current profile so that fields not set here keep their values. Exactly 375 pairs
// with a height of 667, and other widths get 568. The override lasts until the next call, so a
// test may switch widths halfway.
void useScreenWidth(float width) {
    auto profile = platform::foundation::DeviceProfile::current();
    profile.screenWidth = width;
    profile.screenHeight = width == 375 ? 667 : 568;
    profile.screenScale = 2;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
}

class SPXSkinManagerTest : public ::testing::Test {
protected:
    // Each test starts on a 320-point screen with a freshly reset manager, whatever width or skin
    // the previous test left behind. Tests that need 375 points ask for it themselves.
    void SetUp() override {
        useScreenWidth(320);
        SPXSkinManager::resetForTesting();
    }

    // Points the main bundle at a fresh folder that holds the given skin images.
    std::filesystem::path useFixtureBundle(const std::function<void(const std::filesystem::path&)>& fill) {
        // Each call makes a new folder, so a second call within one test swaps the artwork instead
        // of adding to the earlier files.
        auto root = makeTempDir("resources");
        // The built palette table keeps the skins' own colours available in the fixture bundle,
        // whatever folder SNAPORA_RESOURCES names now.
        std::filesystem::create_directories(root / "skin.bundle");
        auto palettes = buildResourcesPath() / "skin.bundle" / "skin_palettes.json";
        // The copy needs skin.bundle to exist, hence the folder is created first. A missing
        // palette table is passed over here and shows up only in tests that look up colours.
        if (std::filesystem::exists(palettes)) std::filesystem::copy_file(palettes, root / "skin.bundle" / "skin_palettes.json");
        // The test's files are written before the bundle is switched, so the first lookup in the
        // new folder already finds all of them.
        fill(root);
        // The last argument makes setenv replace an existing value, which a second call in the
        // same process depends on. The three resets after it belong to the switch: state taken
        // from the previous folder could otherwise go on answering for the new one.
        setenv("SNAPORA_RESOURCES", root.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        return root;
    }
};

// Turns a missing image into -1 x -1, a size no real image has, so a table of cases can expect "no
// image" without handling a null pointer.
Size pointSize(const std::shared_ptr<Image>& image) { return image ? image->size() : Size{-1, -1}; }

// The image must not be null, so callers assert it first. Positions count bitmap pixels, not
// points: a 10-pixel @2x file is read at 0 to 9 although its size is 5 points.
std::uint32_t pixel(const std::shared_ptr<Image>& image, int x, int y) { return image->uprightBitmap()->pixelAt(x, y); }

// Counts the view itself and then its whole subtree, so views that a control adds inside itself
// are included, not just those the test adds.
int countViews(const std::shared_ptr<platform::ui::View>& view) {
    int count = 1;
    for (const auto& sub : view->subviews()) count += countViews(sub);
    return count;
}

}  // namespace

// The point size of the answer reveals which file was chosen, since files competing for one name
// differ in size. For "wide" it is 20 / 2 = 10 points against 8 / 2 = 4, and for "triple" 18 / 3 =
// 6 against 30 / 3 = 10.
TEST_F(SPXSkinManagerTest, ImageLookupFollowsTheNamingOrderOn320And375PointScreens) {
    useFixtureBundle([](const std::filesystem::path& root) {
        auto skin = root / "skin.bundle";
        writePng(skin / "wide_skin_flat-w375@2x.png", 20, 20);  // 10 pt
        writePng(skin / "wide_skin_flat@2x.png", 8, 8);         // 4 pt
        writePng(skin / "triple_skin_flat@3x.png", 18, 18);     // 6 pt
        writePng(skin / "triple_skin_flat-w375@3x.png", 30, 30);  // never looked for
        writePng(skin / "plain@2x.png", 12, 12);                // 6 pt
        writePng(skin / "photo_skin_flat@2x.jpg", 14, 14);      // 7 pt
    });
    struct Case {
        const char* name;
        float screenWidth;
        Size expected;  // -1 x -1: no image
    };
    const Case cases[] = {
        {"wide", 320, {4, 4}},          // no -w375 on a 320-point screen
        {"wide", 375, {10, 10}},        // the -w375 double-scale file wins
        {"triple", 320, {6, 6}},        // only the triple-scale postfixed file
        {"triple", 375, {6, 6}},        // -w375 is never tried with the secondary postfix
        {"plain.png", 320, {6, 6}},     // no postfixed file: the plain name
        {"some/folder/photo.jpg", 320, {7, 7}},  // folder dropped, "jpg" existence tests
        {"photo", 320, {-1, -1}},       // "png" is assumed: the jpg is not found
        {"missing", 375, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screenWidth));
        useScreenWidth(c.screenWidth);
        // The same name is asked for at both widths and must give different files, so a picture
        // kept from the previous case must not answer this one.
        Image::clearNamedImageCache();
        EXPECT_EQ(pointSize(SPXSkinManager::imgForSkinWithName(std::string(c.name))), c.expected);
    }
    EXPECT_EQ(SPXSkinManager::imgWithName(std::nullopt), nullptr);
}

TEST_F(SPXSkinManagerTest, ClassicImagesAreAddressedUnderTheirBundle) {
    useFixtureBundle([](const std::filesystem::path& root) { writePng(root / "classic.bundle" / "brush" / "dot@2x.png", 6, 6); });
    // The folder is part of the address here, unlike in the skin lookup, where it is dropped. The
    // name without a scale finds the @2x file, 6 pixels or 3 points wide. Size{3, 3} stands in
    // parentheses because the preprocessor would otherwise split the macro argument at its comma.
    EXPECT_EQ(pointSize(SPXSkinManager::classicImageWithName("brush/dot.png")), (Size{3, 3}));
    EXPECT_EQ(pointSize(SPXSkinManager::noCacheClassicImageWithName("brush/dot.png")), (Size{3, 3}));
    // The path is the resource path joined with the name exactly as given, so this call spells out
    // the @2x that the image lookups add by themselves.
    EXPECT_EQ(SPXSkinManager::classicImagePathWithName("brush/dot@2x.png"),
              (platform::foundation::Bundle::mainBundle()->resourcePath() + "/classic.bundle/brush/dot@2x.png"));
    EXPECT_EQ(SPXSkinManager::classicImageWithName(std::nullopt), nullptr);
    EXPECT_EQ(SPXSkinManager::classicImagePathWithName(std::nullopt), std::nullopt);
    EXPECT_EQ(SPXSkinManager::classicImageWithName("brush/none.png"), nullptr);
}

TEST_F(SPXSkinManagerTest, TintFillsTheOpaqueShapeWithTheKeyColourAndKeepsTheOutsideClear) {
    useFixtureBundle([](const std::filesystem::path& root) {
        // Only pixels 2 to 7 in each direction are opaque, so (3, 3) and (4, 3) lie inside the
        // shape while (0, 0) and (9, 9) lie outside it.
        writePng(root / "skin.bundle" / "shape_skin_flat@2x.png", 10, 10, 2, 2, 8, 8);
    });
    auto tinted = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("shape")->color(kRedKey));
    ASSERT_TRUE(tinted);
    EXPECT_EQ(pixel(tinted, 3, 3), 0xFFFF0000u);
    EXPECT_EQ(pixel(tinted, 4, 3), 0xFFFF0000u);  // the source's other colour is replaced too
    // Shifting by 24 leaves the alpha byte alone, because the colour bits of a fully clear pixel
    // do not matter.
    EXPECT_EQ(pixel(tinted, 0, 0) >> 24, 0u);
    EXPECT_EQ(pixel(tinted, 9, 9) >> 24, 0u);

    // An alpha on a tinted request fades the tint; a key the skin lacks yields no image.
    auto faded = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("shape")->color(kRedKey)->alpha(0.5f));
    ASSERT_TRUE(faded);
    // Half of 255 is 127.5, and the tolerance of 2 leaves room for rounding while drawing.
    EXPECT_NEAR(static_cast<int>(pixel(faded, 3, 3) >> 24), 128, 2);
    EXPECT_EQ(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("shape")->color(9999)), nullptr);

    // A ready image comes back untouched even with a colour key.
    auto ready = SPXSkinManager::imgForSkinWithName(std::string("shape"));
    // Comparing shared pointers tests identity: the very same image object must come back, not an
    // equal copy.
    EXPECT_EQ(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImage(ready)->color(kRedKey)), ready);

    // The same artwork in the same colour is tinted once; new artwork under the same name (its
    // old picture gone) is tinted afresh, never answered with the old tint.
    EXPECT_EQ(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("shape")->color(kRedKey)), tinted);
    // So is a faded one without a colour, and a picture recoloured by a given colour.
    auto translucent = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("shape")->alpha(0.5f));
    ASSERT_TRUE(translucent);
    EXPECT_NEAR(static_cast<int>(pixel(translucent, 3, 3) >> 24), 128, 2);
    EXPECT_EQ(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("shape")->alpha(0.5f)), translucent);
    auto recoloured = SPXSkinManager::tintedImage(translucent, Color::rgb(0, 0, 1));
    ASSERT_TRUE(recoloured);
    // Pixels hold colour multiplied by alpha, so pure blue at about half alpha reads as about 128
    // in both bytes. Comparing the two bytes checks the colour and the kept fade at once.
    EXPECT_EQ(pixel(recoloured, 3, 3) & 0xFFu, pixel(recoloured, 3, 3) >> 24);  // blue, at the faded alpha
    EXPECT_EQ(SPXSkinManager::tintedImage(translucent, Color::rgb(0, 0, 1)), recoloured);
    EXPECT_NE(SPXSkinManager::tintedImage(translucent, Color::rgb(0, 1, 0)), recoloured);
    // ready is the untinted artwork and the other four were made from it. Releasing them all
    // leaves the test holding none of the old pictures when the file of the same name is replaced.
    translucent.reset();
    recoloured.reset();
    tinted.reset();
    faded.reset();
    ready.reset();
    useFixtureBundle([](const std::filesystem::path& root) {
        // The new shape covers pixels 5 to 9. Pixel (3, 3) was opaque in the old drawing and is
        // clear in this one, so it tells a fresh tint from the old one, while (7, 7) is opaque in
        // both and shows that the new picture is tinted at all.
        writePng(root / "skin.bundle" / "shape_skin_flat@2x.png", 10, 10, 5, 5, 10, 10);
    });
    auto redrawn = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("shape")->color(kRedKey));
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(pixel(redrawn, 3, 3) >> 24, 0u);
    EXPECT_EQ(pixel(redrawn, 7, 7), 0xFFFF0000u);
}

// The kept faded and tinted artwork is kept per alpha: the same artwork asked for at several
// alphas answers each with a picture at its own alpha, and asking again for the first alpha
// still answers the first picture.
TEST_F(SPXSkinManagerTest, KeptArtworkAnswersEachAlphaWithItsOwnPicture) {
    useFixtureBundle([](const std::filesystem::path& root) { writePng(root / "skin.bundle" / "shape_skin_flat@2x.png", 6, 6); });
    // Here 0 only tells the request below to leave the colour out, so the same checks run once for
    // fading alone and once for tint and fade together.
    for (const std::uint32_t colorKey : {0u, kRedKey}) {
        SCOPED_TRACE(colorKey ? "tinted" : "faded");
        // Builds a new model on each call, so getting the same picture twice must come from the
        // manager and not from a reused request.
        const auto request = [&](float alpha) {
            auto model = SPXSkinModel::skinModelWithImageName("shape")->alpha(alpha);
            return SPXSkinManager::getImageWithSkinModel(colorKey ? model->color(colorKey) : model);
        };
        // Holding all the answers keeps their pictures alive, so the identity check at the end
        // cannot match a new picture that happens to reuse a freed address.
        std::vector<std::shared_ptr<Image>> answers;
        for (const float alpha : {0.25f, 0.5f, 0.75f}) {
            SCOPED_TRACE(alpha);
            answers.push_back(request(alpha));
            ASSERT_TRUE(answers.back());
            // The cast cuts the expected values to 63, 127 and 191. They lie 64 apart, so a
            // tolerance of 2 cannot mistake one alpha for another.
            EXPECT_NEAR(static_cast<int>(pixel(answers.back(), 2, 2) >> 24), static_cast<int>(alpha * 255), 2);
        }
        auto again = request(0.25f);
        ASSERT_TRUE(again);
        EXPECT_NEAR(static_cast<int>(pixel(again, 2, 2) >> 24), 64, 2);
        EXPECT_EQ(again, answers.front()) << "kept, not faded anew";
    }
}

TEST_F(SPXSkinManagerTest, LayersAreComposedInOrderAtTheSizeOfTheFirstLayer) {
    useFixtureBundle([](const std::filesystem::path& root) {
        // A layer's file is found from the request's image name and the layer's position, so the
        // layer models below carry colours only. The first file is 12 pixels or 6 points wide; the
        // second covers just the top left quarter, pixels 0 to 5.
        writePng(root / "skin.bundle" / "stack_layer00_skin_flat@2x.png", 12, 12);
        writePng(root / "skin.bundle" / "stack_layer01_skin_flat@2x.png", 6, 6);
    });
    auto model = SPXSkinModel::skinModelWithImageName("stack")->layerModels(
        std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(kWhiteKey), SPXSkinModel::skinModelWithColorKey(kBlackKey)});
    auto image = SPXSkinManager::getImageWithSkinModel(model);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{6, 6}));
    EXPECT_EQ(pixel(image, 1, 1), 0xFF000000u);    // layer 1 over layer 0
    EXPECT_EQ(pixel(image, 10, 10), 0xFFFFFFFFu);  // layer 0 alone
    EXPECT_EQ(SPXSkinManager::getImageWithLayerSkinModel(SPXSkinModel::skinModelWithImageName("stack")->layerModels(
                  std::vector<SPXSkinModelPtr>{})),
              nullptr);
    // Without a first layer file the composition is empty: no image, and no context left open.
    EXPECT_EQ(SPXSkinManager::getImageWithLayerSkinModel(SPXSkinModel::skinModelWithImageName("none")->layerModels(
                  std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModel()})),
              nullptr);
    // A drawing context left current after the failed composition would be picked up by later
    // drawing code, so giving up early must still close it.
    EXPECT_EQ(platform::graphics::getCurrentContext(), nullptr);
}

TEST_F(SPXSkinManagerTest, ChangeSkinSwitchesThePaletteAndKeepsTheModelForTheSameSkin) {
    SPXSkinManager::changeSkin(0);
    auto first = SPXSkinManager::skinStyleModel();
    SPXSkinManager::changeSkin(0);
    // Choosing the skin that is already current must keep the same style model object, which the
    // pointer comparison shows.
    EXPECT_EQ(SPXSkinManager::skinStyleModel(), first);

    auto view = std::make_shared<platform::ui::View>();
    for (std::uint32_t skin : {0u, 3u, 24u}) {
        SCOPED_TRACE("skin " + std::to_string(skin));
        SPXSkinManager::changeSkin(skin);
        EXPECT_EQ(SPXSkinManager::skinType(), skin);
        // The expected colour is read from a style model asked for by number, independently of the
        // manager's current one. at() throws when the key is absent, so a missing palette cannot
        // pass as two empty values.
        const auto expected = SPXSkinStyleModel::skinStyleModelWithSkinType(skin)->colorDictionary().at(10);
        EXPECT_EQ(SPXSkinManager::getColorWithSkinModel(SPXSkinModel::skinModelWithColorKey(10)), expected);
        UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(10)->alpha(0.5f));
        ASSERT_TRUE(view->backgroundColor());
        EXPECT_EQ(*view->backgroundColor(), expected.withAlpha(0.5));
    }
    // A number without a skin leaves the palette keys empty; skin 0 afterwards restores them.
    SPXSkinManager::changeSkin(99);
    EXPECT_EQ(SPXSkinManager::colorFromColorKey(10), std::nullopt);
    SPXSkinManager::changeSkin(0);
    EXPECT_EQ(SPXSkinManager::colorFromColorKey(10), SPXSkinStyleModel::skinStyleModelWithSkinType(0)->colorDictionary().at(10));
    // Guards the loop above: if these two skins shared a colour under key 10, a palette that was
    // not switched between them would go unnoticed.
    EXPECT_NE(SPXSkinStyleModel::skinStyleModelWithSkinType(0)->colorDictionary().at(10),
              SPXSkinStyleModel::skinStyleModelWithSkinType(3)->colorDictionary().at(10));
}

TEST_F(SPXSkinManagerTest, FirstUseTakesTheStoredSkinAndRegistersTheSkinScope) {
    // Turned off so that the later check for true proves the reset restored the default.
    SPXSkinManager::setIsUseCache(false);
    SPXSettings::setSkinColorSetting_isSync(24, false);
    // The reset has to follow the stored setting. The skin number is read at first use, so the
    // skinType() call below is what picks up 24.
    SPXSkinManager::resetForTesting();
    EXPECT_EQ(SPXSkinManager::skinType(), 24u);
    EXPECT_EQ(SPXSkinManager::colorFromColorKey(20), SPXSkinStyleModel::skinStyleModelWithSkinType(24)->colorDictionary().at(20));
    EXPECT_TRUE(SPXSkinManager::isUseCache());
    const auto scopes = TQDiskCache::sharedDiskCache()->scopes();
    EXPECT_NE(std::find(scopes.begin(), scopes.end(), "Skin"), scopes.end());
    // The setting lives outside the manager and is not undone by its reset, so it is put back to 0
    // for the tests that run afterwards.
    SPXSettings::setSkinColorSetting_isSync(0, false);
}

TEST_F(SPXSkinManagerTest, AButtonTakesOneRequestPerControlStateAndDestination) {
    useFixtureBundle([](const std::filesystem::path& root) { writePng(root / "skin.bundle" / "btn_skin_flat@2x.png", 8, 8); });
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // All the image requests share one file and differ in colour, so the colour of a single pixel
    // tells which request reached which slot. Without a destination the picture becomes the
    // button's image; destination 1 makes it the background image.
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("btn")->color(kWhiteKey)->state(0));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("btn")->color(kRedKey)->state(1));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("btn")->color(kBlackKey)->state(4)->destination(1));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("btn")->color(kRedKey)->state(2)->destination(2));
    UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithFontKey(0)->color(kRedKey)->state(1));

    ASSERT_TRUE(button->imageForState(0));
    ASSERT_TRUE(button->imageForState(1));
    ASSERT_TRUE(button->backgroundImageForState(4));
    EXPECT_EQ(pixel(button->imageForState(0), 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(button->imageForState(1), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(button->backgroundImageForState(4), 0, 0), 0xFF000000u);
    EXPECT_EQ(button->backgroundImageForState(2), nullptr);  // destination 2 sets nothing
    // Only the font request for state 1 can have set this: the image request for the same state is
    // red too, but its colour goes into the picture and not the title.
    EXPECT_EQ(button->titleColorForState(1), Color::rgbHex(0xFF0000));
}

TEST_F(SPXSkinManagerTest, RequestsOfEachTypeReachOnlyTheirTargets) {
    auto label = std::make_shared<platform::ui::Label>();
    // Taken before any request, as the reference for the two cases below that must leave the font
    // alone.
    const auto fontBefore = label->font();
    // A colour request with a font key stays a colour request.
    UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithColorKey(kRedKey)->font(1));
    EXPECT_EQ(label->backgroundColor(), Color::rgbHex(0xFF0000));
    EXPECT_EQ(label->font(), fontBefore);
    // A font key the skin lacks keeps the font and still sets the text colour.
    UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(9999)->color(kRedKey));
    EXPECT_EQ(label->font(), fontBefore);
    EXPECT_EQ(label->textColor(), Color::rgbHex(0xFF0000));
    UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(1));
    EXPECT_EQ(label->font(), SPXSkinManager::fontFromFontKey(1));
    EXPECT_EQ(label->textColor(), Color::rgbHex(0xFF0000));
    // The request's alpha replaces the colour's own (key 81 is black at 0.2), it does not scale it.
    auto view = std::make_shared<platform::ui::View>();
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(81)->alpha(0.5f));
    ASSERT_TRUE(view->backgroundColor());
    // Scaling would have given 0.2 x 0.5 = 0.1, so 0.5 can only come from replacing the alpha.
    EXPECT_FLOAT_EQ(view->backgroundColor()->alpha(), 0.5f);
    // Bare and nil requests change nothing.
    UIViewSkin::applySkin(label, SPXSkinModel::skinModel()->color(kWhiteKey));
    UIViewSkin::applySkin(label, nullptr);
    EXPECT_EQ(label->backgroundColor(), Color::rgbHex(0xFF0000));
}

TEST_F(SPXSkinManagerTest, ReapplyingRequestsAfterASkinChangeAddsNoViews) {
    useFixtureBundle([](const std::filesystem::path& root) { writePng(root / "skin.bundle" / "btn_skin_flat@2x.png", 8, 8); });
    auto root = std::make_shared<platform::ui::View>();
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    auto label = std::make_shared<platform::ui::Label>();
    auto imageView = std::make_shared<platform::ui::ImageView>();
    root->addSubview(button);
    root->addSubview(label);
    root->addSubview(imageView);
    // Creates fresh requests on each run, the way a screen would bind its views again after a skin
    // change.
    auto bind = [&] {
        UIViewSkin::applySkin(root, SPXSkinModel::skinModelWithColorKey(10));
        UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithImageName("btn")->color(20));
        UIViewSkin::applySkin(button, SPXSkinModel::skinModelWithFontKey(1)->color(57));
        UIViewSkin::applySkin(label, SPXSkinModel::skinModelWithFontKey(1)->color(57));
        UIViewSkin::applySkin(imageView, SPXSkinModel::skinModelWithImageName("btn")->color(30));
    };
    SPXSkinManager::changeSkin(0);
    bind();
    // Layout runs before the count so that subviews the button creates only while laying out
    // belong to the baseline, and are not taken later for additions.
    button->layoutIfNeeded();
    const int views = countViews(root);
    const auto before = root->backgroundColor();
    SPXSkinManager::changeSkin(3);
    // Run twice on purpose: the first pass moves the views to the new skin, the second repeats
    // identical requests, and neither may add a view.
    bind();
    bind();
    button->layoutIfNeeded();
    EXPECT_EQ(countViews(root), views);
    EXPECT_NE(root->backgroundColor(), before);
    EXPECT_EQ(root->backgroundColor(), SPXSkinManager::colorFromColorKey(10));
}

// Uses no fixture because only request models are built, without artwork, palette or screen width.
// A fresh request is fully opaque and has zero insets, resize and draw rectangle, whichever
// factory made it, even with a null image.
TEST(SPXSkinModelTest, FreshRequestsAndKeyStrings) {
    for (const auto& model : {SPXSkinModel::skinModel(), SPXSkinModel::skinModelWithImageName("x"),
                              SPXSkinModel::skinModelWithImage(nullptr), SPXSkinModel::skinModelWithColorKey(3),
                              SPXSkinModel::skinModelWithFontKey(4)}) {
        EXPECT_EQ(model->imageAlpha(), 1.0f);
        EXPECT_EQ(model->getCapInsets(), platform::graphics::EdgeInsets{});
        EXPECT_EQ(model->imageResize(), Size{});
        EXPECT_EQ(model->imageDrawRect(), platform::graphics::Rect{});
    }
    // The factory fixes the request's type. Setting a font or a state later adds data but does not
    // turn a colour request into a font request.
    EXPECT_EQ(SPXSkinModel::skinModelWithColorKey(3)->font(2)->state(1)->skinModelType(), SPXSkinModelTypeColor);

    struct Case {
        SPXSkinModelPtr model;
        const char* key;
    };
    // The key joins the image name, C with the colour key, A with the alpha in percent, and L with
    // the index and key of each layer. The request itself leaves A out at full alpha, whereas a
    // layer writes A100. In the last case 0.175f is slightly below 0.175, but times 100 in 32-bit
    // arithmetic it becomes exactly 17.5 and rounds to 18; in double it would stay just under 17.5
    // and give 17.
    const Case cases[] = {
        {SPXSkinModel::skinModelWithImageName("btn")->color(57), "btn_C57"},
        {SPXSkinModel::skinModelWithImageName("btn")->color(57)->alpha(0.6f), "btn_C57_A60"},
        {SPXSkinModel::skinModelWithImageName("btn")->color(57)->layerModels(
             std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(30)}),
         "btn_C57_L0(C30_A100)"},
        // Percentages are worked out in the alpha's 32-bit precision: 0.175 gives 18, not 17.
        {SPXSkinModel::skinModelWithImageName("btn")->color(57)->alpha(0.175f)->layerModels(
             std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(30)->alpha(0.175f)}),
         "btn_C57_A18_L0(C30_A18)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.model->keyString(), c.key);
}

TEST_F(SPXSkinManagerTest, CompatibleImageClearsTheResizeOffThe375PointScreen) {
    useFixtureBundle([](const std::filesystem::path& root) { writePng(root / "skin.bundle" / "btn_skin_flat@2x.png", 8, 8); });
    auto model = SPXSkinModel::skinModelWithImageName("btn")->resize({10, 10})->drawRect({{0, 0}, {10, 10}});
    // On the 320-point screen the file keeps its own size, 8 pixels at @2x or 4 points, instead of
    // the requested 10.
    EXPECT_EQ(pointSize(SPXSkinManager::compatibleImageWithSkinModel(model)), (Size{4, 4}));
    // The call changes the model it is given, not a copy, so a request passed in on such a screen
    // has lost its resize afterwards.
    EXPECT_EQ(model->imageResize(), Size{});

    useScreenWidth(375);
    // A new model is needed, since the resize of the first one is already gone.
    auto wide = SPXSkinModel::skinModelWithImageName("btn")->resize({10, 10});
    EXPECT_EQ(pointSize(SPXSkinManager::compatibleImageWithSkinModel(wide)), (Size{10, 10}));
    // The plain image call honours a resize as well, and takes width and height separately: a
    // square file becomes 12 x 6 without keeping its proportions.
    EXPECT_EQ(pointSize(SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName("btn")->resize({12, 6}))),
              (Size{12, 6}));
}
