// The filter bundles and the filter test resources made at build time: every file the looks read,
// in the formats they read, and the recipes' drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "Bundles.h"
#include "Drawing.h"
#include "RecipeTable.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace snapora::testing;
using platform::graphics::Bitmap;
using platform::graphics::JpegCodec;
using platform::graphics::PngCodec;

namespace {

// The file passes through a std::string; converting each char to uint8_t is modulo 256, so binary
// bytes above 127 arrive unchanged.
std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    const std::string text = readFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A failed decode comes back as an empty pointer, which the broken-root test relies on.
std::shared_ptr<Bitmap> decodeJpeg(const fs::path& path) {
    const auto bytes = bytesOf(path);
    return JpegCodec::decode(bytes.data(), bytes.size());
}

// A lookup file: the bytes reversed, then a PNG.
std::shared_ptr<Bitmap> decodeLookup(const fs::path& path) {
    auto bytes = bytesOf(path);
    std::reverse(bytes.begin(), bytes.end());
    return PngCodec::decode(bytes.data(), bytes.size());
}

// The colour of the identity lookup at a pixel: red along the tile's x, green along its y, blue
// the tile number.
std::array<int, 3> identityAt(int x, int y) {
    // Tiles are 64 pixels wide, eight to a row, counted left to right and then down. Pixel (340,
    // 168) lies in tile 2 * 8 + 5 = 21 at offset (20, 40), which gives red 81, green 162 and blue
    // 85. Dividing by 63 makes the last texel of a tile, and the last tile, reach exactly 255.
    const int tile = (y / 64) * 8 + x / 64;
    return {int(std::lround((x % 64) * 255.0 / 63)), int(std::lround((y % 64) * 255.0 / 63)), int(std::lround(tile * 255.0 / 63))};
}

// The packed pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest eight. The
// top byte is dropped, so comparisons built on this say nothing about it.
std::array<int, 3> rgbAt(const Bitmap& bitmap, int x, int y) {
    const std::uint32_t p = bitmap.pixelAt(x, y);
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

// Builds a recipe in memory, with no table row to parse. The radial check computes its pixel
// offsets for a width of 64, so changing the default size means changing those offsets too.
filterres::ImageRecipe recipe(std::string kind, std::string options, int size = 64) {
    return {1, "images/test.jpg", size, std::move(kind), filterres::parseOptions(options)};
}

const fs::path kData = FILTER_RESOURCES_DATA;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failure the
// list is empty and loops over it run zero times, so a caller that must not pass vacuously has to
// check for that itself.
std::vector<filterres::ImageRecipe> imageRecipes() {
    std::string error;
    auto text = filterres::readTextFile(kData / "images.tsv", &error);
    // The table is parsed only if the text was read; either step leaves its reason in the same
    // error string.
    auto recipes = text ? filterres::readImageTable(*text, &error) : std::nullopt;
    EXPECT_TRUE(recipes) << error;
    return recipes.value_or(std::vector<filterres::ImageRecipe>{});
}

// Shared by the real, flat and broken bundle tests, so a name added here needs a .dat file in all
// of those roots. "original" is special: it is expected to be the identity.
const std::vector<std::string> kLookupNames = {"original", "fairy_tale", "baby", "daylight", "aqua", "natural", "fluffy",
                                               "lazy",     "ice",        "dry",  "vintage",  "apple1", "apple2", "apple3",
                                               "sepia",    "grey",       "red",  "broken",   "mono",   "sakura"};

}  // namespace

TEST(FilterBundles, EveryImageTheLooksNameIsAnRgbJpegOfAtMost1024) {
    const fs::path bundle = buildResourcesPath() / "FilterFioro.bundle";
    std::set<std::string> paths;
    for (const auto& r : imageRecipes()) paths.insert(r.path);
    // Names the looks read that the table must hold.
    for (const char* required :
         {"images/blend/toy/07_mask1.jpg", "images/blend/toy/07_mask3.jpg", "images/blend/bluevintage/03_mask1.jpg",
          "images/blend/warm/warm_layer.jpg", "images/blend/sketch/sketch.jpg", "images/blend/delicious/delicious_mask_2.jpg",
          "images/blend/healthy/healthy_mask_1.jpg", "images/blend/party/14_layer1.jpg", "images/blend/lovely/15_layer3.jpg",
          "images/blend/vomo_bokeh/bokeh_vomo_img1.jpg", "images/blend/bw/monochrome3.jpg", "images/blend/party/14_layer5_3.jpg",
          "images/blend/lovely/15_layer2_3.jpg", "images/blend/flower/flower_layer2_3.jpg", "images/blend/vomo_bokeh/vomo_layer_4.jpg",
          "images/blend/snow/snow_pattern4.jpg", "images/blend/grunge/08_screen2.jpg", "images/blend/paper/paper_layer3.jpg",
          "images/blend/blend9.jpg", "images/blend/blend12.jpg", "images/blend/sunset/sunset_mask2.jpg",
          "images/blend/amaro/amaro_mask2.jpg", "images/blend/calm/02_mask2.jpg", "images/blend/sweet/sweet_mask.jpg",
          "images/mask/mask_face.jpg", "images/mask/mask_body.jpg"})
        EXPECT_TRUE(paths.count(required)) << required;
    for (int i = 1; i <= 12; ++i) EXPECT_TRUE(paths.count("images/vignette/vignette" + std::to_string(i) + ".jpg")) << i;
    // Counts distinct paths. The 26 names above and the 12 vignettes make 38, so the other 25 are
    // held only by this total, and adding or removing an image in the table means changing it.
    EXPECT_EQ(paths.size(), 63u);

    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto bytes = bytesOf(bundle / path);
        auto info = JpegCodec::readInfo(bytes.data(), bytes.size());
        // Must be an ASSERT, because info is dereferenced next. It ends the whole test at the
        // first unreadable image, and the trace names that path.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->components, 3);
        EXPECT_LE(std::max(info->width, info->height), 1024);
        // A full decode on top of the info check, so the picture data is covered as well as the
        // dimensions.
        EXPECT_TRUE(JpegCodec::decode(bytes.data(), bytes.size()));
    }
}

TEST(FilterBundles, MasksAndVignettesAreLightWhereTheyShouldBe) {
    const fs::path images = buildResourcesPath() / "FilterFioro.bundle" / "images";
    struct Case {
        const char* path;
        bool lightCentre;
    };
    for (const Case& c : {Case{"vignette/vignette1.jpg", true}, Case{"vignette/vignette7.jpg", true},
                          Case{"blend/toy/07_mask3.jpg", true}, Case{"blend/bluevintage/03_mask1.jpg", false},
                          Case{"mask/mask_face.jpg", true}}) {
        auto bitmap = decodeJpeg(images / c.path);
        ASSERT_TRUE(bitmap) << c.path;
        // Only the red channel is compared, which is enough to tell light from dark in these
        // masks.
        const int centre = rgbAt(*bitmap, bitmap->width() / 2, bitmap->height() / 2)[0];
        const int corner = rgbAt(*bitmap, 2, 2)[0];
        // The centre counts as light only when it is more than 100 levels above the corner. A
        // false case therefore means "not clearly lighter", not "darker": centre 150 against
        // corner 100 would satisfy it.
        EXPECT_EQ(centre > corner + 100, c.lightCentre) << c.path << " centre " << centre << " corner " << corner;
    }
    // The layers the looks divide by stay light: no channel near zero.
    for (const char* divisor : {"blend/party/14_layer1.jpg", "blend/vomo_bokeh/bokeh_vomo_img1.jpg", "blend/lovely/15_layer1.jpg"}) {
        auto bitmap = decodeJpeg(images / divisor);
        ASSERT_TRUE(bitmap) << divisor;
        // Samples every 37th pixel both ways, at most 28 by 28 points for a 1024 pixel image, to
        // keep the test quick. The ASSERT stops at the first dark channel instead of reporting
        // hundreds.
        for (int y = 0; y < bitmap->height(); y += 37)
            for (int x = 0; x < bitmap->width(); x += 37)
                for (int channel : rgbAt(*bitmap, x, y)) ASSERT_GT(channel, 150) << divisor << " at " << x << "," << y;
    }
}

TEST(FilterBundles, ColourTablesAndTheCurveFileHaveTheirFormats) {
    const fs::path bundle = buildResourcesPath() / "FilterFioro.bundle";
    for (const char* table : {"tbl/star.tbl", "tbl/rose.tbl", "tbl/rose_second.tbl"}) {
        const auto bytes = bytesOf(bundle / table);
        // 256 entries of three interleaved bytes. The size has to be asserted first, since the
        // loop below indexes up to 255 * 3 + 2 = 767.
        ASSERT_EQ(bytes.size(), 768u) << table;
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 1; i < 256; ++i) EXPECT_GE(bytes[i * 3 + channel], bytes[(i - 1) * 3 + channel]) << table << " " << i;
    }
    // Curve file: big-endian version, count 4, then per curve n and n (output, input) pairs.
    const auto acv = bytesOf(bundle / "acv/blend03_curve.acv");
    // High byte first, so the bytes 1, 4 read as 260. The at() calls are bounds checked: a
    // truncated file throws and fails the test instead of reading past the end.
    auto word = [&](std::size_t at) { return acv.at(at) << 8 | acv.at(at + 1); };
    ASSERT_GE(acv.size(), 4u);
    EXPECT_EQ(word(2), 4);
    std::size_t at = 4;
    std::vector<std::vector<std::pair<int, int>>> curves;
    // Walks the curves one after another, because each one's start depends on the point counts
    // before it. A curve of five points takes 2 + 5 * 4 = 22 bytes.
    for (int curve = 0; curve < 4; ++curve) {
        const int n = word(at);
        at += 2;
        curves.emplace_back();
        // The file stores output before input; the pair is swapped here so that the expected lists
        // below read as input to output.
        for (int i = 0; i < n; ++i, at += 4) curves.back().push_back({word(at + 2), word(at)});  // (input, output)
    }
    // The fourth curve must end exactly at the end of the file, which catches both wrong point
    // counts and trailing bytes.
    EXPECT_EQ(at, acv.size());
    EXPECT_EQ(curves[0], (std::vector<std::pair<int, int>>{{0, 18}, {64, 84}, {128, 150}, {192, 212}, {255, 250}}));
    EXPECT_EQ(curves[2], (std::vector<std::pair<int, int>>{{0, 0}, {128, 128}, {255, 255}}));
}

TEST(FilterBundles, LookupsAreReversedPngsInTheTiledLayout) {
    const fs::path lut = buildResourcesPath() / "ObfuscateImages.bundle" / "lut";
    for (const auto& name : kLookupNames) {
        SCOPED_TRACE(name);
        auto bitmap = decodeLookup(lut / (name + ".dat"));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), 512);
        EXPECT_EQ(bitmap->height(), 512);
        // Counts channels, not pixels, that differ from the identity by more than 6 levels. The
        // grid has 23 rows of 27 points, so 1863 channel samples. Its steps of 23 and 19 share no
        // factor with 64, so the samples fall at varying places inside the tiles.
        int changed = 0;
        for (int y = 5; y < 512; y += 23)
            for (int x = 3; x < 512; x += 19) {
                const auto got = rgbAt(*bitmap, x, y), want = identityAt(x, y);
                for (int c = 0; c < 3; ++c) changed += std::abs(got[c] - want[c]) > 6;
            }
        // The lower bound for the other names catches a lookup that was written as a plain
        // identity by mistake.
        if (name == "original") EXPECT_EQ(changed, 0);
        else EXPECT_GT(changed, 50);
    }
    // "grey" keeps no colour; "sepia" keeps the tile's brightness order.
    auto grey = decodeLookup(lut / "grey.dat");
    ASSERT_TRUE(grey);
    // Pixel (255, 10) is the last column of tile 3, where the identity holds (255, 40, 12). Such a
    // strong red comes out with equal channels only if the colour was really removed.
    const auto g = rgbAt(*grey, 63 * 1 + 64 * 3, 10);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
}

TEST(FilterBundles, LookupImageLayoutTilesBlueAndRunsRedAndGreenAcross) {
    // A default recipe has to leave the lookup as the identity. This test checks the generated
    // pixels directly, with no PNG or byte reversal in between.
    const auto identity = filterres::lookupImage(filterres::LookupRecipe{});
    ASSERT_EQ(identity.width, 512);
    // The generated image stores four bytes per pixel with blue first, so the indices are turned
    // round to give red, green, blue.
    auto at = [&](int x, int y) {
        const std::uint8_t* p = &identity.pixels[(std::size_t(y) * 512 + x) * 4];
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    // Black at the first texel of tile 0, white at the last of tile 63.
    EXPECT_EQ(at(0, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(at(511, 511), (std::array<int, 3>{255, 255, 255}));
    // Each point isolates part of the layout: (63, 0) is pure red, (0, 63) pure green, (448, 0) is
    // the start of tile 7 with blue 28, and (340, 168) mixes all three.
    for (auto [x, y] : {std::pair{63, 0}, {0, 63}, {64 * 5 + 20, 64 * 2 + 40}, {448, 0}})
        EXPECT_EQ(at(x, y), identityAt(x, y)) << x << "," << y;

    std::string error;
    auto recipes = filterres::readLookupTable("grey\tsaturation 0\nred\tkeep 0 40\n", &error);
    ASSERT_TRUE(recipes) << error;
    const auto grey = filterres::lookupImage((*recipes)[0]);
    // Pixel (300, 100) is in tile 12, where the identity holds (178, 146, 49), so equal channels
    // here show that the saturation step ran.
    const std::uint8_t* p = &grey.pixels[(std::size_t(100) * 512 + 300) * 4];
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    // Pure red survives "keep 0 40", pure green turns grey.
    const auto red = filterres::lookupImage((*recipes)[1]);
    const std::uint8_t* redPixel = &red.pixels[(std::size_t(0) * 512 + 63) * 4];     // r 1, g 0, b 0
    const std::uint8_t* greenPixel = &red.pixels[(std::size_t(63) * 512 + 0) * 4];   // r 0, g 1, b 0
    EXPECT_EQ((std::array<int, 3>{redPixel[2], redPixel[1], redPixel[0]}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(greenPixel[0], greenPixel[1]);
    EXPECT_EQ(greenPixel[1], greenPixel[2]);
}

TEST(FilterBundles, DrawingIsRepeatableAndRejectsWhatItCannotDraw) {
    std::string error;
    for (const auto& r : {recipe("lights", "count=30 colors=ffffff|ff8080"), recipe("texture", "amp=20 fibres=10"),
                          recipe("flowers", "count=5"), recipe("beams", "count=3")}) {
        // Draws the same recipe twice and compares whole buffers, so any dependence on time or on
        // leftover random state would show. The emptiness check comes first because two failed
        // draws would also compare equal.
        const auto first = filterres::drawImage(r, &error), second = filterres::drawImage(r, &error);
        ASSERT_FALSE(first.pixels.empty()) << r.kind << ": " << error;
        EXPECT_EQ(first.pixels, second.pixels) << r.kind;
    }
    // Differs from the first recipe only in its seed; equal pixels would mean the option is
    // ignored.
    auto other = recipe("lights", "count=30 colors=ffffff|ff8080 seed=9");
    EXPECT_NE(filterres::drawImage(recipe("lights", "count=30 colors=ffffff|ff8080"), &error).pixels, filterres::drawImage(other, &error).pixels);

    // A radial mask: the centre colour in the middle, the edge colour beyond the radius.
    const auto radial = filterres::drawImage(recipe("radial", "centre=200 edge=10,20,30 rx=0.25 ry=0.25 inner=0.5"), &error);
    // Row 32, column 32 of the 64 pixel image; the + 2 picks red. The single number in
    // "centre=200" is accepted as a colour, while the edge is given as three numbers whose order
    // is checked at the top left pixel.
    EXPECT_EQ(radial.pixels[(32 * 64 + 32) * 4 + 2], 200);
    EXPECT_EQ(radial.pixels[2], 10);
    EXPECT_EQ(radial.pixels[0], 30);

    struct Bad {
        filterres::ImageRecipe recipe;
        const char* reason;
    };
    for (const Bad& bad : {Bad{recipe("spiral", ""), "unknown kind"}, Bad{recipe("radial", "centre=red"), "centre=red is not a colour"},
                           Bad{recipe("lights", "colors=fff"), "not a list of hex colours"}, Bad{recipe("linear", "angle=x"), "angle=x is not a number"}}) {
        // Cleared for each case, so a message left by the previous one cannot satisfy the search
        // below. Failure itself is reported by empty pixels.
        error.clear();
        EXPECT_TRUE(filterres::drawImage(bad.recipe, &error).pixels.empty()) << bad.reason;
        EXPECT_NE(error.find(bad.reason), std::string::npos) << error;
    }
}

TEST(FilterBundles, RecipeTablesRejectBadRows) {
    std::string error;
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each row is meant to break one rule: too few channels, an unknown channel letter, a point
    // out of form, a path of the wrong type. The point 300:255 has the right shape but is still
    // refused under the input:output message.
    for (const Case& c : {Case{"tbl/a.tbl\tr\t0 32 64 96 128 160 192 224 255\n", "tbl/a.tbl has 1 channels, not 3"},
                          Case{"tbl/a.tbl\ta\t0 32 64 96 128 160 192 224 255\n", "channel \"a\""},
                          Case{"acv/a.acv\trgb\t0:0 300:255\n", "\"300:255\" is not input:output"},
                          Case{"lut/a.png\tr\t0 255\n", "is neither"}}) {
        EXPECT_FALSE(filterres::readChannelTable(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The last case has rows with names alone, and is refused for the repeated "a", not for
    // lacking operations.
    for (const Case& c : {Case{"a\tblur 3\n", "unknown operation \"blur\""}, Case{"a\ttint 1 2 3\n", "tint takes 4"},
                          Case{"a\tcurve x 0 255\n", "names its channel"}, Case{"a\nb\na\n", "repeated name"}}) {
        EXPECT_FALSE(filterres::readLookupTable(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    for (const Case& c : {Case{"images/a.png\t64\tradial\n", "is not images/*.jpg"}, Case{"images/a.jpg\t2048\tradial\n", "is not 16-1024"},
                          Case{"images/a.jpg\t64\tradial\nimages/a.jpg\t64\tradial\n", "appears twice"}}) {
        EXPECT_FALSE(filterres::readImageTable(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(FilterTestResources, FlatRootsHoldExactLevelsIdentityLookupsAndTheStepTable) {
    const auto recipes = imageRecipes();
    // Without this, an unreadable table would let the image loops below pass with nothing checked.
    ASSERT_FALSE(recipes.empty());
    for (const auto& [root, level] : {std::pair{"black", 0}, {"white", 255}, {"grey", 128}}) {
        SCOPED_TRACE(root);
        const fs::path bundle = filterTestResourcesPath(root) / "FilterFioro.bundle";
        for (const auto& r : recipes) {
            auto bitmap = decodeJpeg(bundle / r.path);
            ASSERT_TRUE(bitmap) << r.path;
            // The point (63, 63) requires each flat image to be at least 64 pixels both ways. The
            // levels must match exactly even after JPEG coding, so tests using these roots can
            // count on precise inputs.
            for (auto [x, y] : {std::pair{0, 0}, {31, 17}, {63, 63}})
                ASSERT_EQ(rgbAt(*bitmap, x, y), (std::array<int, 3>{level, level, level})) << r.path;
        }
        EXPECT_EQ(bytesOf(bundle / "tbl/star.tbl"), filterres::stepTableBytes());
        const auto rose = bytesOf(bundle / "tbl/rose.tbl");
        ASSERT_EQ(rose.size(), 768u);
        // Every level maps to itself in all three channels: the bytes run 0, 0, 0, 1, 1, 1 and so
        // on up to 255.
        for (int i = 0; i < 768; ++i) ASSERT_EQ(rose[i], i / 3);
        for (const auto& name : kLookupNames) {
            auto lookup = decodeLookup(filterTestResourcesPath(root) / "ObfuscateImages.bundle" / "lut" / (name + ".dat"));
            ASSERT_TRUE(lookup) << name;
            // Exact equality, unlike the 6 level tolerance used for the real bundle. At (200,
            // 300), in tile 35, the expected colour is (32, 178, 142).
            for (auto [x, y] : {std::pair{0, 0}, {511, 511}, {200, 300}}) EXPECT_EQ(rgbAt(*lookup, x, y), identityAt(x, y)) << name;
        }
    }
    const auto step = filterres::stepTableBytes();
    // The table breaks between entries 127 and 128: red jumps from 0 to 255, green from 85 to 170,
    // and blue falls from 128 to 127. An index that is off by one at the middle therefore gives a
    // plainly different colour.
    EXPECT_EQ((std::array<int, 3>{step[127 * 3], step[127 * 3 + 1], step[127 * 3 + 2]}), (std::array<int, 3>{0, 85, 128}));
    EXPECT_EQ((std::array<int, 3>{step[128 * 3], step[128 * 3 + 1], step[128 * 3 + 2]}), (std::array<int, 3>{255, 170, 127}));
}

TEST(FilterTestResources, BrokenRootHoldsDamagedFilesUnderTheRealNames) {
    const fs::path root = filterTestResourcesPath("broken");
    for (const auto& r : imageRecipes()) {
        const auto bytes = bytesOf(root / "FilterFioro.bundle" / r.path);
        // The file must hold bytes, so that the failed decode below comes from damaged content and
        // not from an empty file.
        ASSERT_FALSE(bytes.empty()) << r.path;
        EXPECT_FALSE(JpegCodec::decode(bytes.data(), bytes.size())) << r.path;
    }
    // 68 bytes short of the full 768, and not a multiple of three, so the last entry is cut as
    // well.
    for (const char* table : {"tbl/star.tbl", "tbl/rose.tbl", "tbl/rose_second.tbl"})
        EXPECT_EQ(bytesOf(root / "FilterFioro.bundle" / table).size(), 700u) << table;
    // Existence is checked separately from emptiness, because this case is a curve file that is
    // present but has no content.
    EXPECT_TRUE(fs::exists(root / "FilterFioro.bundle/acv/blend03_curve.acv"));
    EXPECT_TRUE(bytesOf(root / "FilterFioro.bundle/acv/blend03_curve.acv").empty());
    for (const auto& name : kLookupNames) {
        const fs::path path = root / "ObfuscateImages.bundle" / "lut" / (name + ".dat");
        EXPECT_FALSE(bytesOf(path).empty()) << name;
        EXPECT_FALSE(decodeLookup(path)) << name;
    }
    // These are loose files outside any bundle folder, good and damaged side by side. The lookups
    // are byte-reversed like the bundled ones, since they go through the same decoder.
    const fs::path parts = filterTestResourcesPath("parts");
    EXPECT_EQ(bytesOf(parts / "short.tbl").size(), 700u);
    EXPECT_EQ(bytesOf(parts / "step.tbl"), filterres::stepTableBytes());
    EXPECT_TRUE(decodeLookup(parts / "identity.dat"));
    EXPECT_FALSE(decodeLookup(parts / "corrupt.dat"));
    EXPECT_TRUE(bytesOf(parts / "empty.jpg").empty());
    EXPECT_EQ(rgbAt(*decodeJpeg(parts / "grey.jpg"), 10, 10), (std::array<int, 3>{128, 128, 128}));
}
