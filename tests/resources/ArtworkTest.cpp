// The artwork drawn at build time (tools/skin-art) and the assembled resources folder: every
// table row produced its files under the names the skin manager looks up, the files are real
// drawings of the right size, layered images have every layer, and lookups through the skin
// manager find them in the folder the tests run against.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArtTable.h"
#include "foundation/SPXLocalizedString.h"
#include "home/SPXHomeBackgroundImageModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace snapora::testing;
using platform::graphics::Bitmap;
using platform::graphics::Image;

namespace {

const std::vector<skinart::Row>& tableRows() {
    static const std::vector<skinart::Row> rows = [] {
        std::string error;
        auto read = skinart::readTableFile(SKIN_ART_TABLE, &error);
        EXPECT_TRUE(read) << error;
        return read ? *read : std::vector<skinart::Row>{};
    }();
    return rows;
}

std::shared_ptr<const Bitmap> bitmapAt(const fs::path& path) {
    auto image = Image::imageWithContentsOfFile(path.string());
    return image ? image->uprightBitmap() : nullptr;
}

std::uint32_t alphaOf(std::uint32_t pixel) { return pixel >> 24; }

struct Coverage {
    int visible = 0;      // alpha above 0
    int clear = 0;        // alpha 0
    int offWhite = 0;     // visible pixels whose colour is not white (premultiplied: r = g = b = a)
};

Coverage coverageOf(const Bitmap& bitmap) {
    Coverage coverage;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t pixel = bitmap.pixelAt(x, y);
            const std::uint32_t a = alphaOf(pixel), r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
            if (a > 0) ++coverage.visible;
            if (a == 0) ++coverage.clear;
            if (a > 0 && (r + 2 < a || g + 2 < a || b + 2 < a)) ++coverage.offWhite;
        }
    }
    return coverage;
}

void useScreenWidth(float width) {
    auto profile = platform::foundation::DeviceProfile::current();
    profile.screenWidth = width;
    profile.screenHeight = width == 375 ? 667 : 568;
    profile.screenScale = 2;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
}

}  // namespace

// ---- The table and its file names -------------------------------------------------------------

TEST(ArtworkTable, RowsNameTheFilesTheSkinLookupReads) {
    std::istringstream table(
        "end_close\tskin\t24x24\tclose\n"
        "tooltip_body\tskin\t36x40\trounded-rect\toutline,fill\tinsets=18,18,19,16\n"
        "take_top_more_grid\tskin\t30x30\tgrid\t-\tw375=34x34\n"
        "list_new02\tskin\t8x8\tbadge\t-\tplain;colour=#ff3b30\n"
        "success.png\tclassic\t60x60\tsuccess\n"
        "beauty/anim_%02lu.png\tclassic\t10x10\tfail-face\t-\tseq=9-10\n"
        "notice_btn_close_normal\tnotice\t40x40\tclose\t-\tcolour=#5f6670\n"
        "map_02\tgallery\t30x44\tpointer\t-\tcolour=#000000b3\n"
        "take_bottom_stickershop\tskin\t40x40\tlayers\tbase,front\tsingle\n"
        "beauty/info_%lu.png\tclassic\t10x10\tfail-face\t-\tseq=9-10\n");
    std::string error;
    auto rows = skinart::readTable(table, &error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), 10u);

    auto paths = [](const skinart::Row& row) {
        std::vector<std::string> names;
        for (const auto& file : skinart::outputsOf(row, "flat")) names.push_back(file.path);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(paths((*rows)[0]), (Names{"skin.bundle/end_close_skin_flat@2x.png", "skin.bundle/end_close_skin_flat@3x.png"}));
    EXPECT_EQ(paths((*rows)[1]), (Names{"skin.bundle/tooltip_body_layer00_skin_flat@2x.png",
                                        "skin.bundle/tooltip_body_layer00_skin_flat@3x.png",
                                        "skin.bundle/tooltip_body_layer01_skin_flat@2x.png",
                                        "skin.bundle/tooltip_body_layer01_skin_flat@3x.png"}));
    EXPECT_EQ(paths((*rows)[2]), (Names{"skin.bundle/take_top_more_grid_skin_flat@2x.png",
                                        "skin.bundle/take_top_more_grid_skin_flat@3x.png",
                                        "skin.bundle/take_top_more_grid_skin_flat-w375@2x.png"}));
    EXPECT_EQ(paths((*rows)[3]), (Names{"skin.bundle/list_new02@2x.png", "skin.bundle/list_new02@3x.png"}));
    EXPECT_EQ(paths((*rows)[4]), (Names{"classic.bundle/success@2x.png", "classic.bundle/success@3x.png"}));
    EXPECT_EQ(paths((*rows)[5]), (Names{"classic.bundle/beauty/anim_09@2x.png", "classic.bundle/beauty/anim_09@3x.png",
                                        "classic.bundle/beauty/anim_10@2x.png", "classic.bundle/beauty/anim_10@3x.png"}));
    // "%lu" numbers without padding.
    EXPECT_EQ(paths((*rows)[9]), (Names{"classic.bundle/beauty/info_9@2x.png", "classic.bundle/beauty/info_9@3x.png",
                                        "classic.bundle/beauty/info_10@2x.png", "classic.bundle/beauty/info_10@3x.png"}));
    EXPECT_EQ(paths((*rows)[6]), (Names{"QBNotice.bundle/notice_btn_close_normal@2x.png",
                                        "QBNotice.bundle/notice_btn_close_normal@3x.png"}));
    // The picker's two skin bundles get the same images.
    EXPECT_EQ(paths((*rows)[7]), (Names{"VomoGallery_CameraSkin.bundle/map_02@2x.png",
                                        "VomoGallery_CameraSkin.bundle/map_02@3x.png",
                                        "VomoGallery_VOMOSkin.bundle/map_02@2x.png",
                                        "VomoGallery_VOMOSkin.bundle/map_02@3x.png"}));
    // Both forms: the single image for screens that tint it whole, and the layers to compose.
    EXPECT_EQ(paths((*rows)[8]), (Names{"skin.bundle/take_bottom_stickershop_skin_flat@2x.png",
                                        "skin.bundle/take_bottom_stickershop_skin_flat@3x.png",
                                        "skin.bundle/take_bottom_stickershop_layer00_skin_flat@2x.png",
                                        "skin.bundle/take_bottom_stickershop_layer00_skin_flat@3x.png",
                                        "skin.bundle/take_bottom_stickershop_layer01_skin_flat@2x.png",
                                        "skin.bundle/take_bottom_stickershop_layer01_skin_flat@3x.png"}));
    // The wide variant has its own size.
    EXPECT_EQ(skinart::outputsOf((*rows)[2], "flat")[2].size.width, 34);
}

// The welcome page shows the logo and, under it, a line of description: the app's name is drawn
// by the logo only, not a second time as the description.
TEST(ArtworkTable, TheWelcomePageDrawsTheAppsNameOnce) {
    std::vector<std::string> named;
    for (const auto& row : tableRows()) {
        if (row.name.starts_with("welcome_") && row.glyph == "welcome-phone" && row.argument == "logo") named.push_back(row.name);
    }
    EXPECT_EQ(named, (std::vector<std::string>{"welcome_img_logo02"}));
}

TEST(ArtworkTable, MalformedRowsAreRefusedWithTheirLine) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"a\tskin\t24\tclose\n", "line 1: size"},
        {"# c\n\na\tpaint\t4x4\tclose\n", "line 3: kind"},
        {"a\tskin\t4x4\n", "line 1: expected 4 to 6"},
        {"a\tskin\t4x4\tclose\na\tskin\t4x4\tcheck\n", "line 2: \"a\" is already on line 1"},
        {"a\tgallery\t4x4\tclose\na\tgallery\t4x4\tcheck\n", "line 2: \"a\" is already on line 1"},
        {"a_%02lu\tclassic\t4x4\tsuccess\n", "line 1: a numbered name needs seq"},
        {"a_%02lu\tclassic\t4x4\tsuccess\t-\tseq=5-2\n", "line 1: a numbered name needs seq"},
        {"a\tclassic\t4x4\tsuccess\toutline,fill\n", "line 1: classic images have no layers"},
        {"a\tskin\t4x4\tclose\t-\tw375=big\n", "line 1: w375"},
        {"a\tskin\t0x4\tclose\n", "line 1: size"},
        {"a\tskin\t4x4\tclose\t-\tsingle\n", "line 1: single needs layer roles"},
    };
    for (const auto& c : cases) {
        std::istringstream table(c.text);
        std::string error;
        EXPECT_FALSE(skinart::readTable(table, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(ArtworkTool, RefusesRowsItCannotDrawAndLeavesNoRecordOfSuccess) {
    const struct {
        const char* row;
        const char* reason;
    } cases[] = {
        {"a\tskin\t24x24\tsquiggle", "unknown glyph \"squiggle\""},
        {"a\tskin\t24x24\tchevron:sideways", "chevron needs"},
        {"a\tskin\t24x24\tclose\toutline,fill", "icons take the roles disc and mark"},
        {"a\tskin\t24x24\tpalette\tbase,handle", "roles disc and mark, or base, thumb, wells, not \"handle\""},
        {"a\tskin\t4x4\trounded-rect\toutline,fill\tborder=2", "border must be"},  // no fill would be left
        {"a\tskin\t4x40\tgradient:down\t-\tcolour=#ffffff00", "came out blank"},
        {"a\tskin\t24x24\tbadge\t-\tcolour=red", "colour must be"},
    };
    for (const auto& c : cases) {
        const fs::path folder = makeTempDir("art");
        writeFile(folder / "table.tsv", std::string("ok\tskin\t8x8\tdot\n") + c.row + "\n");
        writeFile(folder / "out" / "manifest.tsv", "ok@2x.png\tok\n");  // from an earlier, good run
        const auto result = runCommand(std::string(SKIN_ART_TOOL) + " generate " + (folder / "table.tsv").string() + " " +
                                       (folder / "out").string() + " flat 2>&1");
        EXPECT_NE(result.status, 0) << c.row;
        EXPECT_NE(result.output.find("line 2 (a): "), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(c.reason), std::string::npos) << result.output;
        // Without the manifest the build draws again next time instead of keeping half a set.
        EXPECT_FALSE(fs::exists(folder / "out" / "manifest.tsv")) << c.row;
    }
}

// ---- The drawn files in the assembled folder -------------------------------------------------

TEST(ArtworkFiles, EveryRowHasEveryFileAtItsSizeAndNothingElseWasDrawn) {
    const fs::path root = resourcesPath();
    std::set<std::string> fromTable;
    for (const auto& row : tableRows()) {
        for (const auto& file : skinart::outputsOf(row, "flat")) {
            fromTable.insert(file.path);
            auto bitmap = bitmapAt(root / file.path);
            ASSERT_TRUE(bitmap) << file.path << " (row " << row.name << ") is missing from " << root;
            EXPECT_EQ(bitmap->width(), static_cast<int>(std::lround(file.size.width * file.scale))) << file.path;
            EXPECT_EQ(bitmap->height(), static_cast<int>(std::lround(file.size.height * file.scale))) << file.path;
        }
    }
    // The generator's record matches the table: no stray files from rows since removed.
    std::set<std::string> drawn;
    std::istringstream manifest(readFile(fs::path(SKIN_ART_OUTPUT) / "manifest.tsv"));
    for (std::string line; std::getline(manifest, line);) drawn.insert(line.substr(0, line.find('\t')));
    EXPECT_EQ(drawn, fromTable);
    for (const char* bundle : {"skin.bundle", "classic.bundle", "QBNotice.bundle", "VomoGallery_CameraSkin.bundle",
                               "VomoGallery_VOMOSkin.bundle"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(SKIN_ART_OUTPUT) / bundle)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_TRUE(fromTable.count(entry.path().lexically_relative(SKIN_ART_OUTPUT).generic_string())) << entry.path();
        }
    }
}

TEST(ArtworkFiles, SkinImagesAreWhiteShapesOnClearAndClassicImagesAreNotBlank) {
    // Glyphs that fill their whole canvas on purpose (a stretchable plain rectangle, the
    // transparency checkerboard, a fade) have no clear pixel.
    const std::set<std::string> fillsCanvas = {"rect", "checker", "gradient"};
    for (const auto& row : tableRows()) {
        for (const auto& file : skinart::outputsOf(row, "flat")) {
            if (file.scale != 2) continue;
            auto bitmap = bitmapAt(resourcesPath() / file.path);
            ASSERT_TRUE(bitmap) << file.path;
            ASSERT_TRUE(bitmap->hasAlpha()) << file.path;
            const Coverage coverage = coverageOf(*bitmap);
            EXPECT_GT(coverage.visible, bitmap->width() * bitmap->height() / 50) << file.path << " is (nearly) blank";
            if (row.kind == skinart::Kind::Classic) continue;
            if (!fillsCanvas.count(row.glyph)) {
                EXPECT_GT(coverage.clear, 0) << file.path << " is a filled square";
            }
            // Tinting keeps only the alpha; untinted skin images (new marks) carry a colour option.
            const bool coloured = row.hasOption("colour") || row.hasOption("colour" + std::to_string(file.layer)) ||
                                  row.glyph == "checker";
            if (!coloured) {
                EXPECT_EQ(coverage.offWhite, 0) << file.path << " is not white";
            }
        }
    }
}

// A new mark's letters sit inside its coloured shape: none is cut by the image's edge or drawn
// on the clear outside ("NEW" in an 18 x 17 disc was cut to "EV").
TEST(ArtworkFiles, BadgeLettersStayInsideTheirShape) {
    int checked = 0;
    for (const auto& row : tableRows()) {
        if (row.glyph != "badge" || row.argument.empty()) continue;
        for (const auto& file : skinart::outputsOf(row, "flat")) {
            auto bitmap = bitmapAt(resourcesPath() / file.path);
            ASSERT_TRUE(bitmap) << file.path;
            const int w = bitmap->width(), h = bitmap->height();
            // Letters are white over the red or orange mark (premultiplied: green close to alpha).
            auto letter = [&](int x, int y) {
                const std::uint32_t pixel = bitmap->pixelAt(x, y);
                const std::uint32_t a = alphaOf(pixel), g = (pixel >> 8) & 255;
                return a > 64 && g * 5 > a * 4;
            };
            const int margin = file.scale;  // one point of the shape around every letter
            int strays = 0, letters = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!letter(x, y)) continue;
                    ++letters;
                    for (const auto& [dx, dy] : {std::pair{-margin, 0}, std::pair{margin, 0}, std::pair{0, -margin}, std::pair{0, margin}}) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || alphaOf(bitmap->pixelAt(nx, ny)) < 128) {
                            ++strays;
                            break;
                        }
                    }
                }
            EXPECT_GT(letters, 0) << file.path << " shows no letters";
            EXPECT_EQ(strays, 0) << file.path << ": letters reach the edge of the mark";
            ++checked;
        }
    }
    EXPECT_GT(checked, 3);
}

// Text buttons (47 x 59) show their title from 39 points below the top over the image: the
// picture keeps to the part above it, so no title is drawn over an icon.
TEST(ArtworkFiles, TextButtonPicturesLeaveTheTitleAreaClear) {
    int checked = 0;
    for (const auto& row : tableRows()) {
        if (row.size.width != 47 || row.size.height != 59) continue;
        for (const auto& file : skinart::outputsOf(row, "flat")) {
            if (file.scale != 2) continue;
            auto bitmap = bitmapAt(resourcesPath() / file.path);
            ASSERT_TRUE(bitmap) << file.path;
            int covered = 0;
            for (int y = 40 * 2; y < bitmap->height(); ++y)
                for (int x = 0; x < bitmap->width(); ++x) covered += alphaOf(bitmap->pixelAt(x, y)) > 0;
            EXPECT_EQ(covered, 0) << file.path << " draws where the button's title stands";
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

TEST(ArtworkFiles, StretchableImagesAreLargerThanTheirCapInsets) {
    int checked = 0;
    for (const auto& row : tableRows()) {
        if (!row.hasOption("insets")) continue;
        double top = 0, left = 0, bottom = 0, right = 0;
        ASSERT_EQ(std::sscanf(row.option("insets").c_str(), "%lf,%lf,%lf,%lf", &top, &left, &bottom, &right), 4) << row.name;
        EXPECT_GE(row.size.width, left + right + 1) << row.name;
        EXPECT_GE(row.size.height, top + bottom + 1) << row.name;
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

TEST(ArtworkFiles, LayeredShapesDrawTheFillInsideTheOutline) {
    int layered = 0;
    for (const auto& row : tableRows()) {
        if (row.layers.size() != 2 || row.layers[0] != "outline" || row.layers[1] != "fill") continue;
        const fs::path skin = resourcesPath() / "skin.bundle";
        auto outline = bitmapAt(skin / (row.name + "_layer00_skin_flat@2x.png"));
        auto fill = bitmapAt(skin / (row.name + "_layer01_skin_flat@2x.png"));
        ASSERT_TRUE(outline && fill) << row.name;
        EXPECT_FALSE(fs::exists(skin / (row.name + "_layer02_skin_flat@2x.png"))) << row.name;
        ASSERT_EQ(outline->width(), fill->width());
        int fillOutside = 0;
        int borderOnly = 0;
        for (int y = 0; y < fill->height(); ++y) {
            for (int x = 0; x < fill->width(); ++x) {
                const std::uint32_t under = alphaOf(outline->pixelAt(x, y)), over = alphaOf(fill->pixelAt(x, y));
                if (over > under + 8) ++fillOutside;
                if (under > 200 && over == 0) ++borderOnly;
            }
        }
        EXPECT_EQ(fillOutside, 0) << row.name << ": the fill spills past the outline";
        EXPECT_GT(borderOnly, 0) << row.name << ": no border shows around the fill";
        ++layered;
    }
    EXPECT_GE(layered, 10);
}

// ---- Lookups through the skin manager ---------------------------------------------------------

class ArtworkLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder the test main points at: the build's assembled resources.
        setenv("SNAPORA_RESOURCES", snapora::testing::buildResourcesPath().c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        SPXLocalizedStringResetForTesting();
        Image::clearNamedImageCache();
        useScreenWidth(320);
        SPXSkinManager::resetForTesting();
    }
};

TEST_F(ArtworkLookup, SkinAndClassicNamesResolveInTheAssembledFolder) {
    const struct {
        const char* name;
        float screenWidth;
        float width, height;
    } cases[] = {
        {"end_close", 320, 24, 24},
        {"titlebar_icon_back.png", 320, 24, 24},
        {"take_top_more_grid", 320, 30, 30},
        {"take_top_more_grid", 375, 34, 34},        // the -w375 variant
        {"tooltip_picker_top_layer01", 320, 15, 10},
        {"list_new01", 375, 16, 16},                // plain name only: the last step of the lookup
        // Layered rows that screens also ask for whole (home design boxes, the gallery's badge),
        // and the shape crop's "no border" cell
        {"setting_box01", 320, 22, 22},
        {"checked_badge", 320, 25, 25},
        {"crop_border00", 320, 64, 64},
        {"frame_shopicon", 320, 22, 22},            // the SHOP cell's badge: its icon and plate
        {"frame_shopicon_bg_layer00", 320, 22, 22},
        {"frame_shopicon_bg_layer01", 320, 22, 22},
    };
    for (const auto& c : cases) {
        useScreenWidth(c.screenWidth);
        Image::clearNamedImageCache();
        auto image = SPXSkinManager::imgForSkinWithName(std::string(c.name));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->size().width, c.width) << c.name << " at " << c.screenWidth;
        EXPECT_EQ(image->size().height, c.height) << c.name << " at " << c.screenWidth;
        EXPECT_EQ(image->scale(), 2) << c.name;
    }
    {
        // A name no file answers is logged with the name, for the artwork to be drawn.
        snapora::testing::LogCapture log;
        EXPECT_FALSE(SPXSkinManager::imgForSkinWithName(std::string("no_such_artwork")));
        EXPECT_FALSE(SPXSkinManager::classicImageWithName(std::string("no_such_picture.png")));
        EXPECT_TRUE(log.contains("SPXSkinManager: no image named no_such_artwork"));
        EXPECT_TRUE(log.contains("SPXSkinManager: no image named no_such_picture.png"));
        EXPECT_TRUE(SPXSkinManager::imgForSkinWithName(std::string("end_close")));
        EXPECT_FALSE(log.contains("no image named end_close")) << "a name that was found";
    }

    auto success = SPXSkinManager::classicImageWithName(std::string("success.png"));
    ASSERT_TRUE(success);
    EXPECT_EQ(success->size().width, 60);
    EXPECT_TRUE(SPXSkinManager::classicImageWithName(std::string("beauty/beauty_fail_mode_animation_03.png")));
    EXPECT_TRUE(SPXSkinManager::noCacheClassicImageWithName(std::string("text_color_picker.png")));
    // Every home background thumbnail, the simple picture and the cut pictures are drawn.
    for (const auto& model : SPXHomeBackgroundImageModel::modelList())
        EXPECT_TRUE(SPXSkinManager::noCacheClassicImageWithName(model->imagePath)) << model->imagePath;
    const platform::graphics::Size background{320, 548};
    EXPECT_TRUE(SPXHomeBackgroundImageModel::backgroundOriginalImageForSimple(background));
    for (std::int64_t cut : {18, 22, 52, 53}) {
        auto picture = SPXHomeBackgroundImageModel::backgroundOriginalImageWithImageId(cut, background);
        ASSERT_TRUE(picture) << cut;
        EXPECT_EQ(picture->size(), background) << cut;
    }
    // The source resources stay reachable beside the drawings.
    EXPECT_TRUE(fs::exists(resourcesPath() / "skin.bundle" / "skin_palettes.json"));
    EXPECT_TRUE(fs::exists(resourcesPath() / "Info.plist"));
}

TEST_F(ArtworkLookup, LayeredRequestComposesEveryLayerTinted) {
    // Layer 0 in colour 67 (red in every skin), layer 1 in colour 8 (white): a red frame around
    // a white body, the size of the layer files.
    auto model = SPXSkinModel::skinModelWithImageName(std::string("smarttooltip_body"))
                     ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(67),
                                                                 SPXSkinModel::skinModelWithColorKey(8)});
    auto image = SPXSkinManager::getImageWithSkinModel(model);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 36);
    EXPECT_EQ(image->size().height, 36);
    auto bitmap = image->uprightBitmap();
    const int middle = bitmap->height() / 2;
    EXPECT_EQ(bitmap->pixelAt(bitmap->width() / 2, middle), 0xFFFFFFFFu);  // the fill, white
    EXPECT_EQ(bitmap->pixelAt(0, middle), 0xFFFF0000u);                    // the border, red
}

TEST_F(ArtworkLookup, LayeredIconsInOneTintLookLikeTheirSingleImage) {
    // Rows drawn in both forms: the layers, all in one colour, compose to the single image in that
    // colour; each layer past an icon's base is a visible piece of the icon, not a copy of it.
    int checked = 0;
    for (const auto& row : tableRows()) {
        if (!row.hasOption("single")) continue;
        const std::string name = row.name;
        auto single = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(name)->color(57));
        std::vector<SPXSkinModelPtr> tints;
        for (std::size_t i = 0; i < row.layers.size(); ++i) tints.push_back(SPXSkinModel::skinModel()->color(57));
        auto composed = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(name)->layerModels(tints));
        ASSERT_TRUE(single && composed) << name;
        ASSERT_EQ(composed->size(), single->size()) << name;
        auto whole = single->uprightBitmap();
        auto stacked = composed->uprightBitmap();
        ASSERT_EQ(whole->width(), stacked->width()) << name;
        int spilled = 0, missing = 0;
        for (int y = 0; y < whole->height(); ++y) {
            for (int x = 0; x < whole->width(); ++x) {
                const std::uint32_t a = alphaOf(whole->pixelAt(x, y)), b = alphaOf(stacked->pixelAt(x, y));
                if (a == 0 && b > 0) ++spilled;
                if (a > 200 && b < a - 8) ++missing;
            }
        }
        EXPECT_EQ(spilled, 0) << name << ": the layers draw outside the icon";
        EXPECT_EQ(missing, 0) << name << ": the layers leave part of the icon out";
        const Coverage all = coverageOf(*bitmapAt(resourcesPath() / "skin.bundle" / (name + "_skin_flat@2x.png")));
        for (std::size_t i = 1; i < row.layers.size(); ++i) {
            char file[160];
            std::snprintf(file, sizeof file, "%s_layer%02zu_skin_flat@2x.png", name.c_str(), i);
            auto layer = bitmapAt(resourcesPath() / "skin.bundle" / file);
            ASSERT_TRUE(layer) << file;
            const Coverage part = coverageOf(*layer);
            EXPECT_GT(part.visible, 0) << file;
            // A shape's fill is most of the shape (its outline a thin frame); an icon's layers are pieces.
            if (row.layers.front() != "outline") {
                EXPECT_LT(part.visible, all.visible * 0.8) << file << " is not a piece of the icon";
            }
        }
        ++checked;
    }
    // The camera preview composes the shop and filter icons.
    EXPECT_GE(checked, 2);
}
