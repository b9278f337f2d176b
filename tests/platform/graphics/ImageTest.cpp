#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageDestination.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/NamedImageCache.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

using namespace platform::graphics;
namespace fs = std::filesystem;

namespace {

// A 2 x 3 grid of distinct colours, each cell kCell pixels square, as it should be seen.
constexpr int kCell = 16;
constexpr std::uint32_t kGrid[3][2] = {
    {0xFFFF0000u, 0xFF00FF00u},
    {0xFF0000FFu, 0xFFFFFF00u},
    {0xFFFF00FFu, 0xFF00FFFFu},
};

std::uint32_t shownAt(int x, int y) { return kGrid[y / kCell][x / kCell]; }

std::vector<std::uint8_t> bgra(std::uint32_t argb) {
    return {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)};
}

// The bitmap a camera stores for an upright picture under an EXIF orientation, built from
// the EXIF definition: which side of the picture the stored first row and first column show.
std::shared_ptr<Bitmap> storedFor(int exif) {
    const int W = 2 * kCell, H = 3 * kCell;
    enum Side { Top, Bottom, Left, Right };
    struct Layout {
        Side row0, col0;
    };
    static constexpr Layout kLayouts[9] = {{},           {Top, Left},  {Top, Right}, {Bottom, Right}, {Bottom, Left},
                                           {Left, Top},  {Right, Top}, {Right, Bottom}, {Left, Bottom}};
    Layout l = kLayouts[exif];
    bool rowsAcross = l.row0 == Top || l.row0 == Bottom;
    int w = rowsAcross ? W : H, h = rowsAcross ? H : W;
    std::vector<std::uint8_t> pixels;
    for (int v = 0; v < h; ++v) {
        for (int u = 0; u < w; ++u) {
            int x, y;
            if (rowsAcross) {
                y = l.row0 == Top ? v : H - 1 - v;
                x = l.col0 == Left ? u : W - 1 - u;
            } else {
                x = l.row0 == Left ? v : W - 1 - v;
                y = l.col0 == Top ? u : H - 1 - u;
            }
            auto p = bgra(shownAt(x, y));
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    }
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(pixels));
}

void expectGridNear(const Bitmap& bitmap, int tolerance, int cell = kCell) {
    ASSERT_EQ(bitmap.width(), 2 * cell);
    ASSERT_EQ(bitmap.height(), 3 * cell);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 2; ++col) {
            std::uint32_t got = bitmap.pixelAt(col * cell + cell / 2, row * cell + cell / 2);
            std::uint32_t want = kGrid[row][col];
            for (int shift : {0, 8, 16, 24}) {
                int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
                EXPECT_NEAR(a, b, tolerance) << "cell " << col << "," << row << " channel shift " << shift;
            }
        }
    }
}

std::shared_ptr<Image> drawnUpright(const Image& image) {
    ImageContextScope scope(image.size(), false, 1);
    image.drawInRect(Rect(Point{}, image.size()));
    return scope.image();
}

}  // namespace

TEST(ImageTest, EveryExifOrientationShowsUpright) {
    for (int exif = 1; exif <= 8; ++exif) {
        SCOPED_TRACE("EXIF orientation " + std::to_string(exif));
        ImageOrientation orientation = imageOrientationFromExif(exif);
        EXPECT_EQ(exifOrientationFromImageOrientation(orientation), exif);
        auto image = Image::imageWithCGImage(storedFor(exif), 1, orientation);
        EXPECT_EQ(image->size(), (Size{2 * kCell, 3 * kCell}));

        // Turned by pixel copying, and drawn through the context's matrix.
        expectGridNear(*image->uprightBitmap(), 0);
        expectGridNear(*drawnUpright(*image)->CGImage(), 1);

        // Encoded as a JPEG carrying the orientation, decoded as the phone decodes it.
        auto destination = ImageDestination::createWithData(kUTTypeJPEG);
        destination->addImage(image->CGImage(), {{"Orientation", exif}, {kImageDestinationLossyCompressionQuality, 1.0}});
        ASSERT_TRUE(destination->finalize());
        auto decoded = Image::imageWithData(destination->data());
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->imageOrientation(), orientation);
        expectGridNear(*drawnUpright(*decoded)->CGImage(), 8);

        // A thumbnail with the transform applied is upright too.
        auto source = ImageSource::createWithData(destination->data());
        auto thumbnail = source->createThumbnail(0, {3 * kCell / 2, true});
        ASSERT_NE(thumbnail, nullptr);
        expectGridNear(*thumbnail, 12, kCell / 2);
    }
    // The phone's numbering, 0..7 -> EXIF 1, 3, 8, 6, 2, 4, 5, 7.
    const int exifForOrientation[] = {1, 3, 8, 6, 2, 4, 5, 7};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(exifOrientationFromImageOrientation(static_cast<ImageOrientation>(i)), exifForOrientation[i]);
    }
    EXPECT_EQ(imageOrientationFromExif(0), ImageOrientation::Up);
    EXPECT_EQ(imageOrientationFromExif(9), ImageOrientation::Up);
}

TEST(ImageTest, SizeIsInPointsAndSwapsForQuarterTurns) {
    auto bitmap = Bitmap::createFilled(200, 100, 0xFF000000u);
    EXPECT_EQ(Image::imageWithCGImage(bitmap, 2)->size(), (Size{100, 50}));
    EXPECT_EQ(Image::imageWithCGImage(bitmap, 2, ImageOrientation::Right)->size(), (Size{50, 100}));
    EXPECT_EQ(Image::imageWithCGImage(bitmap, 0)->scale(), 1);
    EXPECT_EQ(Image::imageWithCGImage(nullptr), nullptr);
}

TEST(ImageTest, NamedImagesPreferTheScreenScaleAndAreCached) {
    fs::path dir = snapora::testing::makeTempDir("named");
    auto writePng = [&](const std::string& name, int side, std::uint32_t argb) {
        auto png = PngCodec::encode(*Bitmap::createFilled(side, side, argb));
        snapora::testing::writeFile(dir / name, std::string(png->begin(), png->end()));
    };
    writePng("icon.png", 10, 0xFFFF0000u);
    writePng("icon@2x.png", 20, 0xFF00FF00u);
    writePng("only@3x.png", 30, 0xFF0000FFu);
    writePng("photo.jpg", 4, 0xFF000000u);  // a PNG under a .jpg name still decodes

    platform::foundation::DeviceProfile profile;
    profile.screenScale = 2;
    platform::foundation::DeviceProfile::overrideForTesting(profile);

    auto icon = Image::imageNamed((dir / "icon").string());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->scale(), 2);
    EXPECT_EQ(icon->size(), (Size{10, 10}));
    EXPECT_EQ(icon->CGImage()->pixelAt(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Image::imageNamed((dir / "icon").string()), icon) << "the cache answers the same image";

    auto only = Image::imageNamed((dir / "only.png").string());
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->scale(), 3);
    EXPECT_NE(Image::imageNamed((dir / "photo").string()), nullptr);
    EXPECT_EQ(Image::imageNamed((dir / "missing").string()), nullptr);

    // Files are read without the cache; the scale comes from the name.
    auto file = Image::imageWithContentsOfFile((dir / "icon@2x.png").string());
    EXPECT_EQ(file->scale(), 2);
    EXPECT_NE(file, Image::imageWithContentsOfFile((dir / "icon@2x.png").string()));
}

// The cache keeps what is held by identity and, of what nobody holds, the most recent pictures
// within its byte budget: naming ever more pictures does not grow it without limit.
TEST(ImageTest, TheNamedImageCacheStaysWithinItsBudget) {
    fs::path dir = snapora::testing::makeTempDir("named-budget");
    auto png = PngCodec::encode(*Bitmap::createFilled(10, 10, 0xFF336699u));  // 400 bytes decoded
    for (int i = 0; i < 12; ++i) snapora::testing::writeFile(dir / ("p" + std::to_string(i) + ".png"), std::string(png->begin(), png->end()));
    auto named = [&](int i) { return Image::imageNamed((dir / ("p" + std::to_string(i) + ".png")).string()); };
    Image::clearNamedImageCache();
    NamedImageCache::setLimitForTesting(1000);  // two of them

    auto held = named(0);  // held by the caller throughout
    std::weak_ptr<Image> released;
    for (int i = 1; i < 12; ++i) {
        auto image = named(i);
        if (i == 11) released = image;
    }
    EXPECT_LE(NamedImageCache::keptBytes(), 1000u);
    EXPECT_EQ(named(0), held) << "a picture still in use is answered again, not decoded twice";
    EXPECT_FALSE(released.expired()) << "the most recent picture nobody holds is kept";
    EXPECT_EQ(named(11), released.lock());
    EXPECT_LE(NamedImageCache::keptBytes(), 1000u);

    // A picture over the whole budget is answered, never kept.
    NamedImageCache::setLimitForTesting(100);
    std::weak_ptr<Image> large = named(5);
    EXPECT_TRUE(large.expired());
    EXPECT_EQ(NamedImageCache::keptBytes(), 0u);
    NamedImageCache::setLimitForTesting(0);
    Image::clearNamedImageCache();
}

TEST(ImageTest, ResizableImagesKeepCornersAndStretchOrTileTheRest) {
    // 4 x 1 pixels: A | B C | D with one-pixel caps left and right.
    const std::uint32_t A = 0xFFFF0000u, B = 0xFF00FF00u, C = 0xFF0000FFu, D = 0xFFFFFFFFu;
    std::vector<std::uint8_t> px;
    for (std::uint32_t c : {A, B, C, D}) {
        auto p = bgra(c);
        px.insert(px.end(), p.begin(), p.end());
    }
    auto strip = Image::imageWithCGImage(Bitmap::create(4, 1, Bitmap::Format::ARGB32, px), 1);
    EdgeInsets caps{0, 1, 0, 1};

    auto draw = [&](ImageResizingMode mode) {
        ImageContextScope scope(Size{10, 1}, false, 1);
        scope.context()->setInterpolationQuality(InterpolationQuality::None);
        strip->resizableImageWithCapInsets(caps, mode)->drawInRect(Rect(0, 0, 10, 1));
        return scope.image()->CGImage();
    };
    auto tiled = draw(ImageResizingMode::Tile);
    const std::uint32_t expectedTiles[10] = {A, B, C, B, C, B, C, B, C, D};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(tiled->pixelAt(x, 0), expectedTiles[x]) << "x = " << x;

    auto stretched = draw(ImageResizingMode::Stretch);
    EXPECT_EQ(stretched->pixelAt(0, 0), A);
    EXPECT_EQ(stretched->pixelAt(2, 0), B);
    EXPECT_EQ(stretched->pixelAt(7, 0), C);
    EXPECT_EQ(stretched->pixelAt(9, 0), D);
}

TEST(ImageTest, CapsCoveringTheWholeImageStretchTheSeamPixel) {
    // A one-point square at scale 2 with half-point caps (a bar colour, as the skin bindings make
    // it): the middle is the seam pixel, stretched, so the whole rectangle is filled.
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 4; ++i) {
        auto p = bgra(0xFFFBFBFBu);
        px.insert(px.end(), p.begin(), p.end());
    }
    auto square = Image::imageWithCGImage(Bitmap::create(2, 2, Bitmap::Format::ARGB32, px), 2)
                      ->resizableImageWithCapInsets(EdgeInsets{0.5f, 0.5f, 0.5f, 0.5f}, ImageResizingMode::Stretch);
    ImageContextScope scope(Size{20, 8}, false, 1);
    square->drawInRect(Rect(0, 0, 20, 8));
    auto drawn = scope.image()->CGImage();
    int unfilled = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 20; ++x)
            if (drawn->pixelAt(x, y) != 0xFFFBFBFBu) ++unfilled;
    EXPECT_EQ(unfilled, 0);
}

TEST(ImageTest, StretchedImageAtAFractionalPlaceHasNoSeeThroughSeams) {
    // An opaque 9 x 9 image with 4-point caps, drawn at fractional places on a scale-2 context:
    // every pixel inside the drawn box (away from its outer edges) stays opaque.
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 81; ++i) {
        auto p = bgra(0xFF336699u);
        px.insert(px.end(), p.begin(), p.end());
    }
    auto square = Image::imageWithCGImage(Bitmap::create(9, 9, Bitmap::Format::ARGB32, px), 1)
                      ->resizableImageWithCapInsets(EdgeInsets{4, 4, 4, 4}, ImageResizingMode::Stretch);
    for (const Rect& box : {Rect(1.3f, 2.7f, 30.45f, 20.8f), Rect(0.25f, 0.75f, 17.1f, 11.35f)}) {
        ImageContextScope scope(Size{40, 30}, false, 2);
        square->drawInRect(box);
        auto drawn = scope.image()->CGImage();
        const int x0 = static_cast<int>(std::ceil(box.minX() * 2)), x1 = static_cast<int>(std::floor(box.maxX() * 2));
        const int y0 = static_cast<int>(std::ceil(box.minY() * 2)), y1 = static_cast<int>(std::floor(box.maxY() * 2));
        int seeThrough = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((drawn->pixelAt(x, y) >> 24) != 0xFF) ++seeThrough;
        EXPECT_EQ(seeThrough, 0) << "box at " << box.minX() << ", " << box.minY();
    }
}

TEST(ImageTest, RepresentationsRoundTrip) {
    auto image = Image::imageWithCGImage(storedFor(6), 2, ImageOrientation::Right);
    auto png = imagePNGRepresentation(*image);
    ASSERT_TRUE(png);
    auto fromPng = Image::imageWithData(*png);
    EXPECT_EQ(fromPng->imageOrientation(), ImageOrientation::Up);
    expectGridNear(*fromPng->CGImage(), 0);  // written upright

    auto jpeg = imageJPEGRepresentation(*image, 1);
    ASSERT_TRUE(jpeg);
    auto fromJpeg = Image::imageWithData(*jpeg, 2);
    EXPECT_EQ(fromJpeg->imageOrientation(), ImageOrientation::Right);  // kept as EXIF
    EXPECT_EQ(fromJpeg->size(), image->size());
}
