/*
 * Exercises the image helpers for resizing, turning, cropping, tinting, pixel analysis, generated
 * pictures and scaled copies of bundle images. A test builds a small bitmap with flat areas of
 * known colour, runs one helper and compares pixel sizes and a few pixels well inside those areas,
 * because resampling blurs the edges. Helpers that depend on the device or its screen scale need
 * useDevice to be called first. Bad input is expected to give a null image and one log line, and
 * some helpers must hand back the very same image when there is nothing to do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "foundation/SPXUtility.h"
#include "foundation/UIImageSPXAdditions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

using namespace UIImageSPXAdditions;
using platform::foundation::DeviceProfile;
using platform::graphics::ImageOrientation;
using snapora::testing::LogCapture;
namespace fs = std::filesystem;

namespace {

// Colours are 0xAARRGGBB words with premultiplied channels, the form in which the bitmaps store
// them.
constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u;
constexpr std::uint32_t kMagenta = 0xFFFF00FFu, kCyan = 0xFF00FFFFu, kClear = 0;

// Replaces the whole device profile, then resets SPXUtility so that it answers for the new device.
// The order matters: a reset before the override could pick up the old profile again. Nothing here
// undoes the override, so a test that depends on the screen sets its own.
void useDevice(const std::string& model, float screenScale) {
    DeviceProfile profile;
    profile.hardwareModel = model;
    profile.screenScale = screenScale;
    DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();
}

// An image whose pixel (x, y), counted in the stored bitmap, has the premultiplied colour
// pixel(x, y).
ImagePtr makeImage(int width, int height, const std::function<std::uint32_t(int, int)>& pixel, CGFloat scale = 1,
                   ImageOrientation orientation = ImageOrientation::Up) {
    std::vector<std::uint8_t> bytes;
    // The cast comes first so that the product is computed in size_t and not in int.
    bytes.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = pixel(x, y);
            // Lowest byte first, so each pixel lies in memory as blue, green, red, alpha: an ARGB
            // word in little-endian order.
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                       static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)});
        }
    }
    return Image::imageWithCGImage(Bitmap::create(width, height, Bitmap::Format::ARGB32, std::move(bytes)), scale,
                                   orientation);
}

ImagePtr solid(int width, int height, std::uint32_t argb, CGFloat scale = 1) {
    return Image::imageWithCGImage(Bitmap::createFilled(width, height, argb), scale);
}

// Left half red, right half blue.
ImagePtr halves(int width, int height, CGFloat scale = 1) {
    return makeImage(width, height, [width](int x, int) { return x < width / 2 ? kRed : kBlue; }, scale);
}

// Counts stored bitmap pixels from the top left, ignoring the image's scale and orientation. The
// word returned is premultiplied.
std::uint32_t pixel(const ImagePtr& image, int x, int y) { return image->CGImage()->pixelAt(x, y); }

int pixelWidth(const ImagePtr& image) { return image->CGImage()->width(); }
int pixelHeight(const ImagePtr& image) { return image->CGImage()->height(); }

// Channel by channel within tolerance (resampling blurs edges, so tests sample inside flat areas).
::testing::AssertionResult near(std::uint32_t got, std::uint32_t want, int tolerance = 3) {
    // Blue, green, red and alpha in turn. The first channel out of range ends the comparison, and
    // the message shows both whole words in hex.
    for (int shift : {0, 8, 16, 24}) {
        const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
        if (std::abs(a - b) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// A picture of 2 x 3 cells of distinct colours, each kCell pixels square, as it should look.
constexpr int kCell = 8;
// Indexed by row first, then column. Six different colours in a 2 x 3 grid make every turn and
// mirroring distinguishable.
constexpr std::uint32_t kGrid[3][2] = {{kRed, kGreen}, {kBlue, kYellow}, {kMagenta, kCyan}};

// The bitmap a camera stores for that picture under an EXIF orientation, from the EXIF
// definition: which side of the picture the first stored row and column show.
ImagePtr storedGrid(int exif) {
    // Both tables are indexed by the EXIF value 1 to 8; entry 0 is only padding.
    enum Side { Top, Bottom, Left, Right };
    static constexpr Side kRow0[9] = {Top, Top, Top, Bottom, Bottom, Left, Right, Right, Left};
    static constexpr Side kCol0[9] = {Left, Left, Right, Right, Left, Top, Top, Bottom, Bottom};
    const int W = 2 * kCell, H = 3 * kCell;
    // When the first stored row shows the picture's left or right side, the picture is stored on
    // its side and the bitmap is 24 x 16 instead of 16 x 24.
    const bool rowsAcross = kRow0[exif] == Top || kRow0[exif] == Bottom;
    return makeImage(
        rowsAcross ? W : H, rowsAcross ? H : W,
        [&](int u, int v) {
            // Finds the picture pixel (x, y) that the stored pixel (u, v) shows. For EXIF 6 the
            // first row is the right side and the first column the top, so x = 15 - v and y = u:
            // the stored top-left pixel is the picture's top-right one, which is green.
            int x = 0, y = 0;
            if (rowsAcross) {
                y = kRow0[exif] == Top ? v : H - 1 - v;
                x = kCol0[exif] == Left ? u : W - 1 - u;
            } else {
                x = kRow0[exif] == Left ? v : W - 1 - v;
                y = kCol0[exif] == Top ? u : H - 1 - u;
            }
            return kGrid[y / kCell][x / kCell];
        },
        1, platform::graphics::imageOrientationFromExif(exif));
}

// Reads the centre of each 8-pixel cell, four pixels from its edges, where resampling leaves the
// colour alone. The size is asserted first, so that no pixel is read outside a bitmap of the wrong
// shape.
void expectUprightGrid(const ImagePtr& image) {
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageOrientation(), ImageOrientation::Up);
    ASSERT_EQ(pixelWidth(image), 2 * kCell);
    ASSERT_EQ(pixelHeight(image), 3 * kCell);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 2; ++col) {
            EXPECT_TRUE(near(pixel(image, col * kCell + kCell / 2, row * kCell + kCell / 2), kGrid[row][col]))
                << "cell " << col << "," << row;
        }
    }
}

}  // namespace

// ---- Capping and fitting ----

TEST(UIImageSPXAdditionsTest, CapsTheLongerSideTo2560Or1280) {
    struct Row {
        const char* note;
        const char* model;  // iPhone4,1 may not crop at 2560; iPhone7,2 may
        int width, height;
        CGFloat scale;
        // In pixels, not points. 4000 x 3000 capped to 1280 shrinks by 0.32 to 1280 x 960, and the
        // row at scale 2 gets the same pixels although it measures only 2000 x 1500 points.
        Size expectedPixels;
    } rows[] = {
        {"landscape, limited", "iPhone4,1", 4000, 3000, 1, {1280, 960}},
        {"portrait, limited", "iPhone4,1", 3000, 4000, 1, {960, 1280}},
        {"square, limited", "iPhone4,1", 3000, 3000, 1, {1280, 1280}},
        {"landscape, allowed", "iPhone7,2", 4000, 3000, 1, {2560, 1920}},
        {"within the cap", "iPhone7,2", 2560, 1000, 1, {2560, 1000}},
        {"scale 2, limited", "iPhone4,1", 4000, 3000, 2, {1280, 960}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The model decides between the two caps, so it has to be in place before the resize.
        useDevice(row.model, 2);
        ImagePtr image = halves(row.width, row.height, row.scale);
        ImagePtr capped = resizeImageMaximum2560(image);
        ASSERT_TRUE(capped);
        EXPECT_NE(capped, image) << "always redrawn upright";
        EXPECT_EQ(capped->scale(), row.scale);
        EXPECT_EQ(pixelWidth(capped), row.expectedPixels.width);
        EXPECT_EQ(pixelHeight(capped), row.expectedPixels.height);
        // Not mirrored or distorted: red on the left, blue on the right.
        EXPECT_TRUE(near(pixel(capped, 10, 10), kRed));
        EXPECT_TRUE(near(pixel(capped, pixelWidth(capped) - 10, 10), kBlue));
    }
}

TEST(UIImageSPXAdditionsTest, CappingTurnsAQuarterTurnedPhotoUpright) {
    useDevice("iPhone4,1", 2);
    // Stored 3000 x 4000 with orientation right: shown 4000 x 3000.
    ImagePtr photo = makeImage(3000, 4000, [](int, int v) { return v < 2000 ? kRed : kBlue; }, 1,
                               ImageOrientation::Right);
    ImagePtr capped = resizeImageMaximum2560(photo);
    ASSERT_TRUE(capped);
    // The turn must now be in the pixels. An orientation left on the result would make it turn a
    // second time when shown.
    EXPECT_EQ(capped->imageOrientation(), ImageOrientation::Up);
    EXPECT_EQ(pixelWidth(capped), 1280);
    EXPECT_EQ(pixelHeight(capped), 960);
    // Orientation right shows the stored top on the right.
    EXPECT_TRUE(near(pixel(capped, 1270, 480), kRed));
    EXPECT_TRUE(near(pixel(capped, 10, 480), kBlue));
}

TEST(UIImageSPXAdditionsTest, ResizesToAMaximumLength) {
    ImagePtr large = halves(4000, 3000);
    ImagePtr small = halves(100, 50);
    // Compares the pointers: no redrawing happens when the longer side, 100, is already below 400.
    EXPECT_EQ(resizeWithMaxLength(small, 400), small) << "already short enough: the very same image";
    ImagePtr reduced = resizeWithMaxLength(large, 1000);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(pixelWidth(reduced), 1000);
    EXPECT_EQ(pixelHeight(reduced), 750);
    // The forced variant also enlarges: 400 / 100 = 4, so 100 x 50 becomes 400 x 200.
    ImagePtr enlarged = forceResizeWithMaxLength(small, 400);
    ASSERT_TRUE(enlarged);
    EXPECT_EQ(pixelWidth(enlarged), 400);
    EXPECT_EQ(pixelHeight(enlarged), 200);
    // Lengths count pixels: 200 x 100 pixels at scale 2 capped to 100 is 100 x 50 pixels.
    ImagePtr retina = resizeWithMaxLength(halves(200, 100, 2), 100);
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->scale(), 2);
    EXPECT_EQ(pixelWidth(retina), 100);
    EXPECT_EQ(pixelHeight(retina), 50);
}

TEST(UIImageSPXAdditionsTest, FitsTheEditorBetween640And1280Pixels) {
    useDevice("iPhone7,2", 2);
    ImagePtr middle = halves(1000, 800);
    // The longer side, 1000, lies between the two limits, so the same image object comes back.
    EXPECT_EQ(resizeImageFitInEditView(middle), middle);

    // The longer side is brought to the nearer limit: 300 grows to 640, making 200 into 426.7, and
    // 3000 shrinks to 1280, making 2000 into 853.3. The tolerance of one pixel below takes in the
    // rounding of such sizes at scale 2.
    struct Row {
        int width, height;
        int expectedWidth, expectedHeight;
    } rows[] = {{300, 200, 640, 427}, {3000, 2000, 1280, 854}, {2000, 3000, 854, 1280}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        ImagePtr fitted = resizeImageFitInEditView(halves(row.width, row.height));
        ASSERT_TRUE(fitted);
        EXPECT_EQ(fitted->scale(), 2) << "drawn at the screen's scale";
        EXPECT_NEAR(pixelWidth(fitted), row.expectedWidth, 1);
        EXPECT_NEAR(pixelHeight(fitted), row.expectedHeight, 1);
    }
}

// ---- Orientation ----

TEST(UIImageSPXAdditionsTest, AllEightOrientationsComeOutUpright) {
    // Values 1 to 8 are all that EXIF defines: four turns, each with and without mirroring.
    for (int exif = 1; exif <= 8; ++exif) {
        SCOPED_TRACE("EXIF orientation " + std::to_string(exif));
        ImagePtr stored = storedGrid(exif);
        ImagePtr fixed = fixOrientation(stored);
        if (exif == 1) { EXPECT_EQ(fixed, stored) << "an upright image is answered as it is"; }
        expectUprightGrid(fixed);
        // The orientation-aware resize (used by the square thumbnails) turns it the same way.
        expectUprightGrid(resizedImage_interpolationQuality(stored, {2 * kCell, 3 * kCell}, InterpolationQuality::High));
    }
}

TEST(UIImageSPXAdditionsTest, RotationEnlargesTheCanvasToHoldTheImage) {
    // A 100 x 50 image with a green top-left corner.
    ImagePtr image = makeImage(100, 50, [](int x, int y) { return x < 10 && y < 10 ? kGreen : kRed; });
    constexpr CGFloat kPi = 3.14159265f;

    ImagePtr quarter = rotate(image, kPi / 2);
    ASSERT_TRUE(quarter);
    // A quarter turn swaps the sides. The green square, at columns and rows 0 to 9 before, ends at
    // columns 40 to 49 and rows 0 to 9, where (45, 5) is read.
    EXPECT_EQ(pixelWidth(quarter), 50);
    EXPECT_EQ(pixelHeight(quarter), 100);
    // Clockwise on screen: the top-left corner goes to the top right.
    EXPECT_TRUE(near(pixel(quarter, 45, 5), kGreen));
    EXPECT_TRUE(near(pixel(quarter, 5, 5), kRed));

    ImagePtr eighth = rotate(image, kPi / 4);
    ASSERT_TRUE(eighth);
    // At 45 degrees both sides of the bounding box are (100 + 50) x 0.7071 = 106.07.
    EXPECT_NEAR(pixelWidth(eighth), 106, 1);
    EXPECT_NEAR(pixelHeight(eighth), 106, 1);
    EXPECT_EQ(pixel(eighth, 2, 2), kClear) << "the canvas corners stay transparent";

    // The canvas counts pixels and the result keeps the scale.
    ImagePtr retina = rotate(solid(100, 50, kRed, 2), kPi / 2);
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->scale(), 2);
    EXPECT_EQ(pixelWidth(retina), 50);
    EXPECT_EQ(pixelHeight(retina), 100);
}

TEST(UIImageSPXAdditionsTest, FlipsMirrorTheImage) {
    // Three areas show both axes at once: red at the upper left, green at the lower left, blue on
    // the right. Mirrored sideways, (5, 5) shows the old (34, 5), blue; mirrored top to bottom, it
    // shows the old (5, 14), green.
    ImagePtr image = makeImage(40, 20, [](int x, int y) { return x < 20 ? (y < 10 ? kRed : kGreen) : kBlue; });
    ImagePtr horizontal = flipHorizontal(image);
    ASSERT_TRUE(horizontal);
    EXPECT_TRUE(near(pixel(horizontal, 5, 5), kBlue));
    EXPECT_TRUE(near(pixel(horizontal, 35, 5), kRed));
    ImagePtr vertical = flipVertical(image);
    ASSERT_TRUE(vertical);
    EXPECT_TRUE(near(pixel(vertical, 5, 5), kGreen));
    EXPECT_TRUE(near(pixel(vertical, 5, 15), kRed));
}

// ---- Cropping ----

TEST(UIImageSPXAdditionsTest, CropsToARatioAroundTheCentre) {
    // Columns and rows numbered by colour bands of 50 pixels, to see where a crop starts.
    auto banded = [](int w, int h) {
        // Red counts the column band and blue the row band in steps of 40, so a pixel tells which
        // band it came from: (50, 0) has red 40 and (0, 50) has blue 40.
        return makeImage(w, h, [](int x, int y) { return 0xFF000000u | (x / 50 * 40u) << 16 | (y / 50 * 40u); });
    };
    ImagePtr wide = banded(400, 300);
    ImagePtr square = cropWithRatio(wide, 1);
    ASSERT_TRUE(square);
    EXPECT_EQ(pixelWidth(square), 300);
    EXPECT_EQ(pixelHeight(square), 300);
    EXPECT_EQ(pixel(square, 0, 0), pixel(wide, 50, 0)) << "centred: 50 columns cut on each side";

    ImagePtr tall = banded(301, 400);
    ImagePtr cut = cropWithRatio(tall, 1);
    ASSERT_TRUE(cut);
    EXPECT_EQ(pixelHeight(cut), 301);
    // Row 49 is the last of the first band. Rounding 49.5 up to 50 would start in the next band
    // with another blue, so this pixel tells the two roundings apart.
    EXPECT_EQ(pixel(cut, 0, 0), pixel(tall, 0, 49)) << "offset (400 - 301) / 2 rounded down";

    // The ratio is height over width: 300 / 400 = 0.75. Nothing has to be cut, and the same image
    // object comes back.
    EXPECT_EQ(cropWithRatio(wide, 0.75f), wide) << "width / height is already 1 / 0.75";

    // A scale and orientation other than the defaults, so that a crop which forgets to carry them
    // over is noticed.
    ImagePtr oriented = Image::imageWithCGImage(wide->CGImage(), 2, ImageOrientation::Left);
    ImagePtr kept = cropWithRatio(oriented, 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->scale(), 2);
    EXPECT_EQ(kept->imageOrientation(), ImageOrientation::Left);
}

TEST(UIImageSPXAdditionsTest, CropsToRectanglesInPoints) {
    ImagePtr image = halves(40, 20, 2);  // 20 x 10 points
    // The rectangle is in points: x from 10 to 20 at scale 2 is pixel columns 20 to 39, the blue
    // half.
    ImagePtr right = cropWithRect(image, Rect(10, 0, 10, 10));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->scale(), 2);
    EXPECT_EQ(pixelWidth(right), 20);
    EXPECT_TRUE(near(pixel(right, 10, 10), kBlue));

    ImagePtr framed = cropWithRect_withGap(image, Rect(0, 0, 10, 10), 2);
    ASSERT_TRUE(framed);
    // The gap is added on both sides: (10 + 2 + 2) points x 2 = 28 pixels. The margin takes the
    // outer four pixels, so (1, 14) is clear and (14, 14) lies in the picture.
    EXPECT_EQ(pixelWidth(framed), 28);
    EXPECT_EQ(pixel(framed, 1, 14), kClear) << "a transparent margin of 2 points";
    EXPECT_TRUE(near(pixel(framed, 14, 14), kRed));

    // The two calls below fail for different reasons, an empty rectangle and one that misses the
    // bitmap, and each writes one line.
    LogCapture log;
    EXPECT_EQ(cropWithRect(image, Rect::zero()), nullptr);
    EXPECT_EQ(croppedImage(image, Rect(100, 100, 5, 5)), nullptr) << "outside the bitmap";
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(UIImageSPXAdditionsTest, ZoomedCropsMirrorOrKeepTheImage) {
    ImagePtr image = halves(400, 300);  // ratio 4:3, not quarter-turned
    // Ratio 1 on an image that is not quarter-turned: a 300 x 300 canvas cut from the centre.
    ImagePtr plain = cropOrientationUpWithRatio_zoomScale_destSize_destScale(image, 1, 1, {400, 300}, 1);
    // Same arguments as the plain crop, so the swapped colours can only come from the mirroring.
    // The canvas shows source columns 50 to 349, which puts the colour edge at column 150.
    ImagePtr mirrored = cropAndFlipWithRatio_zoomScale_destSize_destScale(image, 1, 1, {400, 300}, 1);
    ASSERT_TRUE(plain);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(pixelWidth(plain), 300);
    EXPECT_EQ(pixelHeight(plain), 300);
    EXPECT_TRUE(near(pixel(plain, 10, 150), kRed));
    EXPECT_TRUE(near(pixel(plain, 290, 150), kBlue));
    EXPECT_TRUE(near(pixel(mirrored, 10, 150), kBlue));
    EXPECT_TRUE(near(pixel(mirrored, 290, 150), kRed));
    // Zoom 2 at destination scale 2 shows the middle only, at twice the pixels.
    ImagePtr zoomed = cropOrientationUpWithRatio_zoomScale_destSize_destScale(image, 1, 2, {400, 300}, 2);
    ASSERT_TRUE(zoomed);
    // Destination scale 2 doubles the canvas from 300 to 600 pixels, and the colour edge stays in
    // the middle at column 300. With zoom 2 on top, one source pixel covers four canvas pixels, so
    // the samples at 290 and 310 lie 2.5 source pixels from the edge.
    EXPECT_EQ(pixelWidth(zoomed), 600);
    EXPECT_TRUE(near(pixel(zoomed, 290, 300), kRed));
    EXPECT_TRUE(near(pixel(zoomed, 310, 300), kBlue));

    EXPECT_EQ(cropOrientationUpWithRatio(image, 0.75f), image) << "the ratios already agree";
}

TEST(UIImageSPXAdditionsTest, SquareThumbnailHasABorderAndRoundCorners) {
    // To fill a square of 40, the 200 x 100 image shrinks to 80 x 40 and its middle 40 columns are
    // kept. The colour edge then falls on column 20, or 22 with the border of 2.
    ImagePtr image = halves(200, 100);
    ImagePtr thumbnail =
        thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(image, 40, 2, 6, InterpolationQuality::High);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->scale(), 1);
    EXPECT_EQ(pixelWidth(thumbnail), 44) << "40 plus a border of 2 on each side";
    EXPECT_EQ(pixelHeight(thumbnail), 44);
    // The centre of the aspect-filled image: red on the left, blue on the right.
    EXPECT_TRUE(near(pixel(thumbnail, 10, 22), kRed));
    EXPECT_TRUE(near(pixel(thumbnail, 34, 22), kBlue));
    // The border is transparent, and so are the corners outside the radius.
    EXPECT_EQ(pixel(thumbnail, 0, 22), kClear);
    EXPECT_EQ(pixel(thumbnail, 22, 43), kClear);
    // The picture proper covers pixels 2 to 41, so this and the next sample are two of its own
    // corners, cut by the radius of 6 and not by the border.
    EXPECT_EQ(pixel(thumbnail, 2, 2), kClear);
    EXPECT_EQ(pixel(thumbnail, 41, 41), kClear);
    // The straight part of the top edge starts at 2 + 6 = 8, so this pixel must be fully covered.
    EXPECT_TRUE(near(pixel(thumbnail, 8, 3), kRed)) << "straight edge next to the corner";

    ImagePtr plain = thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(image, 40, 0, 0,
                                                                                        InterpolationQuality::High);
    ASSERT_TRUE(plain);
    EXPECT_EQ(pixelWidth(plain), 40);
    EXPECT_TRUE(near(pixel(plain, 0, 0), kRed)) << "no border, no rounding";
}

TEST(UIImageSPXAdditionsTest, ThumbnailOnABackgroundFitsAndCentres) {
    ImagePtr image = solid(100, 50, kRed);
    ImagePtr thumbnail = thumbnailWithSize_backgroundColor(image, {60, 60}, Color::whiteColor());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(pixelWidth(thumbnail), 60);
    // The image is scaled by 60 / 100 to 60 x 30 and centred, which puts it on rows 15 to 44. Row
    // 5 lies above it and row 30 inside it.
    EXPECT_TRUE(near(pixel(thumbnail, 30, 5), 0xFFFFFFFFu)) << "background above the fitted 60 x 30";
    EXPECT_TRUE(near(pixel(thumbnail, 30, 30), kRed));
    // Without a background colour the same spot stays transparent.
    EXPECT_EQ(pixel(thumbnailWithSize_backgroundColor(image, {60, 60}, std::nullopt), 30, 5), kClear);

    LogCapture log;
    EXPECT_EQ(thumbnailWithSize_backgroundColor(image, {0, 60}, std::nullopt), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"could not scale image"});
}

TEST(UIImageSPXAdditionsTest, UnknownContentModeRaises) {
    try {
        resizedImageWithContentMode_bounds_interpolationQuality(solid(4, 4, kRed), 0, {2, 2},
                                                                InterpolationQuality::High);
        // Reached only when the call returns normally instead of throwing.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unsupported content mode: 0");
    }
    // Fitting uses the smaller of the two factors, 10 / 40 and 10 / 20, so 40 x 20 becomes 10 x 5.
    ImagePtr fit = resizedImageWithContentMode_bounds_interpolationQuality(solid(40, 20, kRed), ContentModeScaleAspectFit,
                                                                           {10, 10}, InterpolationQuality::High);
    ASSERT_TRUE(fit);
    EXPECT_EQ(pixelWidth(fit), 10);
    EXPECT_EQ(pixelHeight(fit), 5);
}

TEST(UIImageSPXAdditionsTest, RatioCodes) {
    // The screen ratio is one of the codes, so the answers depend on the device set here.
    useDevice("iPhone7,2", 2);  // 320 x 568 screen
    // The last row has no height, so its ratio cannot be formed. It has to end as ImageRatioOther
    // like any unknown shape.
    struct Row {
        Size size;
        int code;
    } rows[] = {{{4, 3}, ImageRatio4x3}, {{3, 4}, ImageRatio3x4},      {{320, 568}, ImageRatioScreen},
                {{1, 1}, ImageRatioSquare}, {{123, 100}, ImageRatioNearly1_23}, {{2, 1}, ImageRatioOther},
                {{1, 0}, ImageRatioOther}};
    for (const Row& row : rows) {
        SCOPED_TRACE(platform::graphics::toString(row.size));
        EXPECT_EQ(calculateImageRatio(row.size), row.code);
    }
}

// ---- Bad input ----

TEST(UIImageSPXAdditionsTest, BadInputAnswersNilWithOneLogLine) {
    const ImagePtr none;
    const ImagePtr image = solid(10, 10, kRed);
    struct Row {
        const char* note;
        // Kept as a function so that the call runs inside the loop, while that row's log capture
        // is alive, and not when the table is built.
        std::function<ImagePtr()> call;
    } rows[] = {
        {"nil resize", [&] { return resize(none, {10, 10}); }},
        {"nil cap", [&] { return resizeImageMaximum2560(none); }},
        {"nil fix", [&] { return fixOrientation(none); }},
        {"nil rotate", [&] { return rotate(none, 1); }},
        {"nil thumbnail",
         [&] { return thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(none, 10, 1, 1, {}); }},
        {"nil overlay", [&] { return imageWithOverlayColor(none, Color::rgbHex(0xFF0000)); }},
        {"zero size", [&] { return resize(image, {0, 10}); }},
        {"huge size", [&] { return resize(image, {1e6f, 1e6f}); }},
        {"not-a-number angle", [&] { return rotate(image, NAN); }},
        {"empty thumbnail", [&] { return thumbnailImage_transparentBorder_cornerRadius_interpolationQuality(image, 0, 1, 1, {}); }},
        {"no overlay colour", [&] { return imageWithOverlayColor(image, std::nullopt); }},
        {"zero ratio", [&] { return cropWithRatio(image, 0); }},
        {"thin cap", [&] { return resizeWithMaxLength(solid(10000, 1, kRed), 100); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // A fresh capture for each row, so one line means exactly one line from this call. In the
        // last row 10000 x 1 capped to 100 would be 0.01 pixel high, which counts as a failure
        // like the others.
        LogCapture log;
        EXPECT_EQ(row.call(), nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    LogCapture log;
    // These two return plain values and not pointers, so an empty rectangle and the clear colour
    // stand for no answer. Both still log one line.
    EXPECT_EQ(opaqueRect(none), Rect::zero());
    EXPECT_EQ(mostColor(none), Color::clear());
    EXPECT_EQ(log.lines().size(), 2u);
}

// ---- Tint, fade and masks ----

TEST(UIImageSPXAdditionsTest, OverlayColourKeepsTheAlpha) {
    // Opaque, half-transparent and transparent columns of different colours.
    ImagePtr image = makeImage(30, 10, [](int x, int) {
        // 0x80000080 is full blue at alpha 128, with the blue channel premultiplied to 128. The
        // tint replaces the colour and keeps the alpha, so it must come out as 0x80800000.
        return x < 10 ? kGreen : x < 20 ? 0x80000080u : kClear;
    }, 2);
    ImagePtr tinted = imageWithOverlayColor(image, Color::rgbHex(0xFF0000));
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->scale(), 2);
    EXPECT_EQ(pixelWidth(tinted), 30);
    EXPECT_TRUE(near(pixel(tinted, 5, 5), kRed));
    EXPECT_TRUE(near(pixel(tinted, 15, 5), 0x80800000u)) << "half alpha stays half, premultiplied red";
    EXPECT_EQ(pixel(tinted, 25, 5), kClear);
    // Upright: a shape at the top stays at the top.
    ImagePtr top = makeImage(10, 10, [](int, int y) { return y < 3 ? kGreen : kClear; });
    ImagePtr topTinted = imageWithOverlayColor(top, Color::rgbHex(0x0000FF));
    // Row 1 is inside the three-row strip at the top and row 8 below it. A picture drawn upside
    // down would swap the two answers.
    EXPECT_TRUE(near(pixel(topTinted, 5, 1), kBlue));
    EXPECT_EQ(pixel(topTinted, 5, 8), kClear);
}

TEST(UIImageSPXAdditionsTest, ApplyingAlphaFadesEveryPixel) {
    useDevice("iPhone7,2", 2);
    // The 10 x 10 image at scale 1 is redrawn at the screen's scale, giving 20 x 20 pixels with
    // the colour edge at row 10. Row 2 is therefore red and row 16 blue. Half of 255 rounds to
    // 0x80, in the alpha and in the premultiplied channel alike.
    ImagePtr faded = imageByApplyingAlpha(makeImage(10, 10, [](int, int y) { return y < 5 ? kRed : kBlue; }), 0.5f);
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->scale(), 2) << "drawn at the screen's scale";
    EXPECT_TRUE(near(pixel(faded, 4, 2), 0x80800000u));
    EXPECT_TRUE(near(pixel(faded, 4, 16), 0x80000080u)) << "upright";
}

TEST(UIImageSPXAdditionsTest, ClipPathsCutTheImage) {
    // Two colours, one above the other, show whether the picture is still upright inside the path
    // as well as where it was cut.
    ImagePtr image = makeImage(40, 40, [](int, int y) { return y < 20 ? kRed : kBlue; });
    ImagePtr circle = cropWithMaskClipPath(image, Path::withOvalInRect(Rect(0, 0, 40, 40)));
    ASSERT_TRUE(circle);
    EXPECT_EQ(pixel(circle, 1, 1), kClear);
    EXPECT_TRUE(near(pixel(circle, 20, 5), kRed)) << "upright inside the path";
    EXPECT_TRUE(near(pixel(circle, 20, 35), kBlue));

    // The paths are joined and not intersected. The point (35, 5) lies inside the box around both
    // squares but in neither of them, so it would be visible if only the common bounds were used.
    ImagePtr two = cropWithMaskClipPaths(image, {Path::withRect(Rect(0, 0, 10, 10)), Path::withRect(Rect(30, 30, 10, 10))});
    ASSERT_TRUE(two);
    EXPECT_TRUE(near(pixel(two, 5, 5), kRed));
    EXPECT_TRUE(near(pixel(two, 35, 35), kBlue));
    EXPECT_EQ(pixel(two, 20, 20), kClear);
    EXPECT_EQ(pixel(two, 35, 5), kClear);
}

// ---- Pixel analysis ----

TEST(UIImageSPXAdditionsTest, OpaqueRectBoundsTheVisiblePixels) {
    struct Row {
        const char* note;
        int width, height;
        CGFloat scale;
        std::function<bool(int, int)> visible;
        // In points. The origin is the first visible column and row less 1, and the size is last -
        // first + 2: columns 2 to 5 give x = 1 and width 5. At scale 2 the bounds are halved
        // first, so columns 4 to 10 become 2 to 5 and give the same x and width.
        Rect expected;
    } rows[] = {
        {"nothing visible", 10, 10, 1, [](int, int) { return false; }, Rect::zero()},
        {"one pixel at the origin", 10, 10, 1, [](int x, int y) { return x == 0 && y == 0; }, Rect(-1, -1, 2, 2)},
        {"columns 2-5, rows 3-4", 10, 10, 1, [](int x, int y) { return x >= 2 && x <= 5 && y >= 3 && y <= 4; },
         Rect(1, 2, 5, 3)},
        {"one pixel elsewhere", 10, 10, 1, [](int x, int y) { return x == 9 && y == 4; }, Rect(8, 3, 2, 2)},
        {"scale 2", 20, 20, 2, [](int x, int y) { return x >= 4 && x <= 10 && y == 6; }, Rect(1, 2, 5, 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // A visible pixel with a single non-zero byte still counts.
        ImagePtr image = makeImage(row.width, row.height,
                                   [&](int x, int y) { return row.visible(x, y) ? 0x00000001u : kClear; }, row.scale);
        // Both variants must agree on each row, including the zero rectangle for an image with
        // nothing visible.
        EXPECT_EQ(opaqueRect(image), row.expected);
        EXPECT_EQ(fastOpaqueRect(image), row.expected);
    }
}

TEST(UIImageSPXAdditionsTest, MostColorAveragesTheFullestBucket) {
    // Large images are reduced to 50 points first; the first quarter of its columns is read.
    ImagePtr large = makeImage(400, 200, [](int x, int y) { return y < 150 && x < 100 ? 0xFF10E020u : kBlue; });
    // Blue covers about 81 percent of the whole picture, but in the first quarter of the columns
    // the other colour fills three rows out of four. Getting that colour shows that only this
    // quarter is counted. The tolerance allows for the blur of the reduction.
    Color large_ = mostColor(large);
    EXPECT_NEAR(large_.red(), 0x10 / 255.0, 0.02);
    EXPECT_NEAR(large_.green(), 0xE0 / 255.0, 0.02);
    EXPECT_NEAR(large_.blue(), 0x20 / 255.0, 0.02);
    EXPECT_EQ(large_.alpha(), 1);

    // Small images are read at their own size, never past their bitmap.
    Color small = mostColor(solid(8, 8, 0xFF804020u));
    EXPECT_NEAR(small.red(), 0x80 / 255.0, 1e-4);
    EXPECT_NEAR(small.green(), 0x40 / 255.0, 1e-4);
    EXPECT_NEAR(small.blue(), 0x20 / 255.0, 1e-4);
    // A quarter of 3 columns is 0 in whole numbers, so there is no pixel to average.
    EXPECT_EQ(mostColor(solid(3, 3, kRed)), Color::clear()) << "no column in the first quarter";
    // 1000 x 1 brought down to 50 wide would be 0.05 high.
    EXPECT_EQ(mostColor(solid(1000, 1, kRed)), Color::clear()) << "reduced to no row";

    // Averages within the winning bucket: 0x41 and 0x7F share the bucket 2.
    Color mixed = mostColor(makeImage(8, 8, [](int, int y) { return y % 2 ? 0xFF410000u : 0xFF7F0000u; }));
    // The two reds alternate by row and so are equally frequent. The average is (65 + 127) / 2 =
    // 96, which neither of them would give alone.
    EXPECT_NEAR(mixed.red(), (0x41 + 0x7F) / 2.0 / 255.0, 1e-4);
}

// ---- Generated images ----

TEST(UIImageSPXAdditionsTest, GeneratedImagesAtTheScreenScale) {
    useDevice("iPhone7,2", 2);
    ImagePtr square = colorSquareImage(Color::rgbHex(0x00FF00));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->scale(), 2);
    // One point square, which is 2 pixels at scale 2.
    EXPECT_EQ(pixelWidth(square), 2);
    EXPECT_EQ(pixel(square, 1, 1), kGreen);

    ImagePtr dot = colorImage(Color::rgbHex(0x0000FF));
    ASSERT_TRUE(dot);
    // 11 points at scale 2. The corner is clear and the middle filled, as in a round dot.
    EXPECT_EQ(pixelWidth(dot), 22);
    EXPECT_EQ(pixel(dot, 0, 0), kClear);
    EXPECT_EQ(pixel(dot, 11, 11), kBlue);

    ImagePtr board = createImageWith_backgroundColor_drawRect_drawColor({10, 10}, Color::whiteColor(),
                                                                       Rect(5, 0, 5, 10), Color::rgbHex(0xFF0000));
    // The rectangle starts at 5 points, pixel column 10, so column 2 still shows the background
    // and column 15 the drawn colour.
    EXPECT_EQ(pixel(board, 2, 10), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(board, 15, 10), kRed);

    ImagePtr badge = homeShopStampBackgroundColorImage(Color::rgbHex(0xFF0000));
    ASSERT_TRUE(badge);
    EXPECT_EQ(pixelWidth(badge), 200);
    EXPECT_EQ(pixel(badge, 100, 100), kRed);
    EXPECT_EQ(pixel(badge, 30, 30), kClear) << "cut corner of the octagon at (15, 15) points";
    // At (50, 13) points, the middle of the top side, the shape is filled at a height where its
    // corners are already cut.
    EXPECT_EQ(pixel(badge, 100, 26), kRed);

    ImagePtr rounded = roundedRectImageWithSize_cornerRadius_color({40, 20}, 8, Color::rgbHex(0x0000FF));
    ASSERT_TRUE(rounded);
    // The screen scale is 2 here, so a result at scale 1 shows that the size is not multiplied by
    // it.
    EXPECT_EQ(rounded->scale(), 1) << "the size is taken as pixels";
    EXPECT_EQ(pixelWidth(rounded), 40);
    EXPECT_EQ(pixel(rounded, 0, 0), kClear);
    EXPECT_EQ(pixel(rounded, 39, 19), kClear);
    EXPECT_EQ(pixel(rounded, 20, 10), kBlue);
    EXPECT_EQ(pixel(rounded, 20, 0), kBlue);
}

TEST(UIImageSPXAdditionsTest, GradientImageRunsBetweenItsPoints) {
    // Screen scale 1 makes points and pixels the same, so the sample columns can be read straight
    // from the gradient's points.
    useDevice("iPhone7,2", 1);
    ImagePtr gradient = graidentImageWithStartColor_endColor_startPoint_endPoint_imageSize_opaque(
        Color::rgbHex(0xFF0000), Color::rgbHex(0x0000FF), {25, 0}, {75, 0}, {100, 10}, true);
    ASSERT_TRUE(gradient);
    // The colour runs over 50 columns from 25 to 75. At column 30 it has gone 5 / 50, a tenth, so
    // red is about 230 (0xE6) and blue about 26 (0x1A). The tolerance takes in sampling at the
    // pixel's centre.
    EXPECT_TRUE(near(pixel(gradient, 30, 5), 0xFFE6001Au, 8));
    EXPECT_TRUE(near(pixel(gradient, 50, 5), 0xFF800080u, 8));
    // Not extended beyond the points: the opaque image is black there.
    EXPECT_EQ(pixel(gradient, 5, 5), 0xFF000000u);
    EXPECT_EQ(pixel(gradient, 95, 5), 0xFF000000u);
}

// ---- Scaled bundle images ----

class UIImageScaleCopyTest : public ::testing::Test {
protected:
    // Writes only double-resolution files, with the same file name in two folders and one picture
    // that exists as JPEG alone. The environment variable is set before the bundle is reset, so
    // that the bundle is opened again on the new folder. The named image cache is cleared because
    // each test reuses the same names.
    void SetUp() override {
        resources_ = snapora::testing::makeTempDir("resources");
        writePng("skin/button@2x.png", kRed);
        writePng("other/button@2x.png", kBlue);
        writeJpeg("skin/photo@2x.jpg");
        setenv("SNAPORA_RESOURCES", resources_.c_str(), 1);
        platform::foundation::Bundle::resetForTesting();
        Image::clearNamedImageCache();
    }

    void writePng(const std::string& name, std::uint32_t argb) {
        fs::create_directories((resources_ / name).parent_path());
        auto png = platform::graphics::PngCodec::encode(*Bitmap::createFilled(20, 10, argb));
        snapora::testing::writeFile(resources_ / name, std::string(png->begin(), png->end()));
    }

    void writeJpeg(const std::string& name) {
        auto jpeg = platform::graphics::imageJPEGRepresentation(*solid(20, 10, kGreen), 1);
        snapora::testing::writeFile(resources_ / name, std::string(jpeg->begin(), jpeg->end()));
    }

    // Where the half-size copies are expected, under the sandbox's caches. Tests look here to see
    // whether a copy was written.
    static fs::path copies() { return fs::path(platform::foundation::Sandbox::current().caches()) / "Snapora3GSImages"; }

    fs::path resources_;
};

TEST_F(UIImageScaleCopyTest, ScaleOneScreensGetHalfSizeCopiesKeyedByTheWholeName) {
    useDevice("iPhone7,2", 1);
    ImagePtr jpegOnly = imageWithRetinaNamedForCamera("skin/photo");
    ASSERT_TRUE(jpegOnly);
    EXPECT_EQ(jpegOnly->scale(), 1);
    // The source is 20 x 10 pixels at double resolution, so a screen of scale 1 gets 10 x 5.
    EXPECT_EQ(pixelWidth(jpegOnly), 10) << "half the double-resolution pixels";
    EXPECT_TRUE(near(pixel(jpegOnly, 5, 2), kGreen, 6));
    // The copy is a PNG although the source is a JPEG, and it keeps the folder part of the name.
    EXPECT_TRUE(fs::exists(copies() / "skin/photo.png"));

    // Same file name in two folders: two copies, each with its own picture.
    ImagePtr red = imageWithRetinaNamedForCamera("skin/button.png");
    ImagePtr blue = imageWithRetinaNamedForCamera("other/button.png");
    ASSERT_TRUE(red);
    ASSERT_TRUE(blue);
    // A copy keyed by the file name alone would be shared, and one of these two would show the
    // other's colour.
    EXPECT_EQ(pixel(red, 5, 2), kRed);
    EXPECT_EQ(pixel(blue, 5, 2), kBlue);

    // The file variant reads the copy once it exists, even when the source has gone.
    ASSERT_TRUE(imageWithRetinaFileForCamera("skin/button.png"));
    // With the source gone, the next call can only succeed by reading the copy that the call above
    // has made sure of.
    fs::remove(resources_ / "skin/button@2x.png");
    ImagePtr fromCopy = imageWithRetinaFileForCamera("skin/button.png");
    ASSERT_TRUE(fromCopy);
    EXPECT_EQ(pixel(fromCopy, 5, 2), kRed);

    removeScaleImagesForCamera();
    EXPECT_FALSE(fs::exists(copies()));
    // The second half of the same rule: once the copies are deleted as well, nothing is left to
    // read or to build from.
    EXPECT_EQ(imageFileWithScaleForCamera_isBundleImage("skin/button.png", true), nullptr) << "no copy, no source";
}

TEST_F(UIImageScaleCopyTest, HighResolutionScreensUseTheBundleDirectly) {
    useDevice("iPhone7,2", 2);
    ImagePtr named = imageWithRetinaNamedForCamera("skin/button");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->scale(), 2);
    ImagePtr file = imageWithRetinaFileForCamera("skin/button");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->scale(), 2);
    EXPECT_FALSE(fs::exists(copies()));

    // The folder is made by hand because nothing above creates it. Without it the check below
    // could not tell a skipped deletion from one that found nothing.
    fs::create_directories(copies());
    removeScaleImagesForCamera();
    EXPECT_TRUE(fs::exists(copies())) << "nothing deleted on a high-resolution screen";
}

TEST_F(UIImageScaleCopyTest, NamesThatLeaveTheCopyFolderAreRefused) {
    useDevice("iPhone7,2", 1);
    LogCapture log;
    // The name would climb out of the copy folder. This call and the next, whose picture does not
    // exist, each give null and one log line, and neither may leave the folder behind.
    EXPECT_EQ(imageNamedWithScaleForCamera_isBundleImage("../skin/button", true), nullptr);
    EXPECT_EQ(imageNamedWithScaleForCamera_isBundleImage("missing", true), nullptr);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_FALSE(fs::exists(copies()));
}

// ---- Flattening ----

// Each pixel is blended over the background by its alpha, the stored rows as they are: a
// transparent pixel becomes the background, half-transparent green becomes the green halfway to
// the background, an opaque one stays; the scale and orientation stay with it.
TEST(UIImageSPXAdditionsTest, FlatteningBlendsEachPixelOverTheBackground) {
    constexpr std::uint32_t kHalfGreen = 0x80008000u;  // premultiplied: green 255 at alpha 128
    // Scale 2 and a turned orientation are set so that losing either one shows. The columns are
    // checked as stored, without applying the turn.
    const ImagePtr image = makeImage(
        3, 2, [](int x, int) { return x == 0 ? kClear : x == 1 ? kHalfGreen : kRed; }, 2, ImageOrientation::Right);
    const struct {
        const char* name;
        Color background;
        // The expected words for the transparent and the half-transparent column. Over white,
        // green 128 leaves room for 255 x 127 / 255 = 127 of the background, so red and blue
        // become 0x7F and green 128 + 127 = 0xFF. Over black nothing is added and green stays
        // 0x80.
        std::uint32_t clear, half;
    } rows[] = {
        {"white", Color::whiteColor(), 0xFFFFFFFFu, 0xFF7FFF7Fu},
        {"black", Color::black(), 0xFF000000u, 0xFF008000u},
        {"half-transparent white counts as white", Color::white(1, 0.5f), 0xFFFFFFFFu, 0xFF7FFF7Fu},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ImagePtr flat = imageFlattenedOntoColor(image, row.background);
        ASSERT_TRUE(flat && flat->CGImage());
        EXPECT_TRUE(flat->CGImage()->isOpaque());
        EXPECT_EQ(flat->scale(), 2);
        EXPECT_EQ(flat->imageOrientation(), ImageOrientation::Right);
        for (int y = 0; y < 2; ++y) {
            EXPECT_TRUE(near(pixel(flat, 0, y), row.clear, 1));
            EXPECT_TRUE(near(pixel(flat, 1, y), row.half, 1));
            // No tolerance here: an opaque pixel must pass through unchanged, whatever the
            // background.
            EXPECT_TRUE(near(pixel(flat, 2, y), kRed, 0));
        }
    }
    // An opaque image needs nothing: the very image comes back.
    const ImagePtr opaque = halves(4, 2);
    // Compares pointers, so a redrawn copy with the same pixels would fail.
    EXPECT_EQ(imageFlattenedOntoColor(opaque, Color::whiteColor()), opaque);
    EXPECT_EQ(imageFlattenedOntoColor(nullptr, Color::whiteColor()), nullptr);
}
