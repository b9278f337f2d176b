#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>

#include <jpeglib.h>
#include <png.h>

#include "platform/graphics/AreaResampler.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDestination.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace platform::graphics;
using platform::foundation::Data;
using platform::foundation::Dictionary;

namespace {

// Smooth colours with every alpha level, premultiplied as the layout requires.
std::shared_ptr<Bitmap> translucentRamp(int w, int h) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t a = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
            px.push_back(premultiply(static_cast<std::uint8_t>(x * 255 / w), a));
            px.push_back(premultiply(static_cast<std::uint8_t>(y * 255 / h), a));
            px.push_back(premultiply(200, a));
            px.push_back(a);
        }
    }
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(px));
}

std::shared_ptr<Bitmap> halves(int w, int h) {
    auto ctx = BitmapContext::create(w, h);
    ctx->setFillColor(Color::rgb(1, 0, 0));
    ctx->fillRect(Rect(0, 0, w / 2.0f, static_cast<CGFloat>(h)));
    ctx->setFillColor(Color::rgb(0, 0, 1));
    ctx->fillRect(Rect(w / 2.0f, 0, w / 2.0f, static_cast<CGFloat>(h)));
    return ctx->makeImage();
}

// A PNG written row by row with libpng itself (so the test never holds the picture): 8-bit RGBA,
// each row given by `row(y, bytes)`, interlaced (Adam7) or not.
Data pngWrittenByRows(int w, int h, bool interlaced, const std::function<void(int, std::uint8_t*)>& row) {
    struct Out {
        Data bytes;
    } out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<Out*>(png_get_io_ptr(p))->bytes.insert(static_cast<Out*>(png_get_io_ptr(p))->bytes.end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * 4);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            row(y, line.data());
            png_write_row(png, line.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

long peakResidentKilobytes() {
    struct rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int maxChannelDifference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            std::uint32_t p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            for (int s : {0, 8, 16, 24}) worst = std::max(worst, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
        }
    }
    return worst;
}

}  // namespace

TEST(ImageFileTest, PngRoundTripIsExactWithAlpha) {
    auto ramp = translucentRamp(64, 16);
    auto png = PngCodec::encode(*ramp);
    ASSERT_TRUE(png);
    auto back = PngCodec::decode(png->data(), png->size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->copyData(), ramp->copyData());
    auto info = PngCodec::readInfo(png->data(), png->size());
    EXPECT_TRUE(info->hasAlpha);

    // An opaque image is written without alpha and still reads back the same.
    auto opaque = halves(8, 4);
    auto rgb = PngCodec::encode(*opaque);
    EXPECT_FALSE(PngCodec::readInfo(rgb->data(), rgb->size())->hasAlpha);
    EXPECT_EQ(PngCodec::decode(rgb->data(), rgb->size())->copyData(), opaque->copyData());
}

TEST(ImageFileTest, APngTextChunkIsNeverAllocatedAtADamagedLength) {
    // A text chunk after the header claims `claimed` bytes and holds `held`; its checksum is left
    // zero, so a chunk that reads whole is dropped as damaged and the pixels still decode.
    struct Case {
        std::uint32_t claimed;
        std::uint32_t held;
        bool decodes;
    } cases[] = {{0x6C626C65u, 8, false}, {9u << 20, 9u << 20, true}};
    const auto opaque = halves(8, 4);
    const auto png = *PngCodec::encode(*opaque);
    for (const auto& c : cases) {
        Data file(png.begin(), png.begin() + 33);  // the signature and the header chunk
        for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(c.claimed >> shift));
        file.insert(file.end(), {'t', 'E', 'X', 't'});
        file.insert(file.end(), c.held, 'a');
        if (c.held == c.claimed) file.insert(file.end(), 4, 0);
        file.insert(file.end(), png.begin() + 33, png.end());
        const auto decoded = PngCodec::decode(file.data(), file.size());
        EXPECT_EQ(decoded != nullptr, c.decodes) << c.claimed;
        if (decoded) { EXPECT_EQ(decoded->copyData(), opaque->copyData()); }
    }
}

TEST(ImageFileTest, JpegRoundTripStaysCloseAndQualityTradesSize) {
    auto ctx = BitmapContext::create(64, 64);
    auto gradient = Gradient::create({Color::rgb(1, 0.5f, 0), Color::rgb(0, 0.3f, 1)});
    ctx->drawLinearGradient(*gradient, {0, 0}, {64, 64}, 3);
    auto original = ctx->makeImage();
    auto best = JpegCodec::encode(*original, 1);
    auto poor = JpegCodec::encode(*original, 0.1f);
    ASSERT_TRUE(best && poor);
    EXPECT_LT(poor->size(), best->size());
    auto decoded = JpegCodec::decode(best->data(), best->size());
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->isOpaque());
    EXPECT_LE(maxChannelDifference(*decoded, *original), 4);  // quality 1 keeps full chroma
    auto rough = JpegCodec::decode(poor->data(), poor->size());
    EXPECT_GT(maxChannelDifference(*rough, *original), 4);

    // A grey file decodes to opaque greys.
    std::vector<std::uint8_t> levels(16 * 16, 90);
    auto grey = JpegCodec::encode(*Bitmap::create(16, 16, Bitmap::Format::Gray8, levels), 1);
    ASSERT_TRUE(grey);
    EXPECT_EQ(JpegCodec::readInfo(grey->data(), grey->size())->components, 1);
    auto greyDecoded = JpegCodec::decode(grey->data(), grey->size());
    ASSERT_NE(greyDecoded, nullptr);
    EXPECT_NEAR(static_cast<int>(greyDecoded->pixelAt(8, 8) & 0xFF), 90, 1);
    EXPECT_EQ(greyDecoded->pixelAt(8, 8) >> 24, 0xFFu);
}

TEST(ImageFileTest, ThumbnailsDecodeAtAReducedScaleAndMeetTheLimit) {
    auto big = JpegCodec::encode(*halves(2000, 1000), 0.9f);
    ASSERT_TRUE(big);
    // The codec's own scaling stops at the smallest eighth still at least the limit.
    auto reduced = JpegCodec::decode(big->data(), big->size(), 300);
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->width(), 500);
    EXPECT_EQ(reduced->height(), 250);

    auto source = ImageSource::createWithData(*big);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->type(), kUTTypeJPEG);
    auto thumbnail = source->createThumbnail(0, {300, true});
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->width(), 300);
    EXPECT_EQ(thumbnail->height(), 150);
    EXPECT_EQ(thumbnail->pixelAt(40, 75) & 0xFFF0F0F0u, 0xFFF00000u);   // red, within JPEG noise
    EXPECT_EQ(thumbnail->pixelAt(260, 75) & 0xFFF0F0F0u, 0xFF0000F0u);  // blue
    // A limit above the size never enlarges.
    auto full = source->createThumbnail(0, {5000, false});
    EXPECT_EQ(full->width(), 2000);
}

// A PNG thumbnail is shrunk row by row as the file is read: the same pixels as a full decode
// area-resampled, translucent or not, interlaced or not.
TEST(ImageFileTest, PngThumbnailsShrinkAsTheyReadAndMatchAFullDecode) {
    const auto ramp = [](int y, std::uint8_t* line) {
        for (int x = 0; x < 1200; ++x) {
            line[x * 4] = static_cast<std::uint8_t>(x * 255 / 1200);
            line[x * 4 + 1] = static_cast<std::uint8_t>(y * 255 / 700);
            line[x * 4 + 2] = 200;
            line[x * 4 + 3] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
        }
    };
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive rows");
        const Data png = pngWrittenByRows(1200, 700, interlaced, ramp);
        const auto full = PngCodec::decode(png.data(), png.size());
        ASSERT_NE(full, nullptr);
        const auto thumbnail = ImageSource::createWithData(png)->createThumbnail(0, {300, false});
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->width(), 300);
        EXPECT_EQ(thumbnail->height(), 175);
        EXPECT_LE(maxChannelDifference(*thumbnail, *areaResampleBitmap(*full, 300, 175)), 1);
    }
}

// The library's newest photo a 10,000 x 10,000 PNG of a few hundred kilobytes: its thumbnail
// costs the thumbnail's memory, not the 400 MB of the whole picture (which the full decode
// would take, and which the pixel limit bounds, not the thumbnail's).
TEST(ImageFileTest, AHugePngOfFewBytesMakesItsThumbnailWithoutHoldingThePicture) {
    constexpr int kSide = 10000;
    const Data png = pngWrittenByRows(kSide, kSide, false, [](int y, std::uint8_t* line) {
        std::memset(line, 0, kSide * 4);
        if (y >= kSide / 2) {
            for (int x = 0; x < kSide; ++x) line[x * 4 + 3] = 255;  // opaque black lower half
        }
    });
    EXPECT_LT(png.size(), 2u << 20);
    const long before = peakResidentKilobytes();
    const auto thumbnail = ImageSource::createWithData(png)->createThumbnail(0, {256, true});
    const long grown = peakResidentKilobytes() - before;
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->width(), 256);
    EXPECT_EQ(thumbnail->height(), 256);
    EXPECT_EQ(thumbnail->pixelAt(10, 10), 0u);
    EXPECT_EQ(thumbnail->pixelAt(10, 250), 0xFF000000u);
    EXPECT_LT(grown, 64 * 1024) << "the thumbnail took " << grown / 1024 << " MB at its peak";

    // Over the pixel limit the whole picture is refused with a line saying so; its thumbnail,
    // which never holds it, is still made.
    const std::size_t limit = Bitmap::maxPixelCount();
    Bitmap::setMaxPixelCount(static_cast<std::size_t>(kSide) * kSide - 1);
    snapora::testing::LogCapture log;
    EXPECT_EQ(ImageSource::createWithData(png)->createImage(), nullptr);
    EXPECT_TRUE(log.contains("too large"));
    const auto past = ImageSource::createWithData(png)->createThumbnail(0, {256, true});
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(past->pixelAt(10, 250), 0xFF000000u);
    Bitmap::setMaxPixelCount(limit);
}

// An image path that names a folder, a FIFO or a (sparse) 3 GB file is refused at once, with a
// line saying why, by every reader of image files.
TEST(ImageFileTest, ImagePathsThatAreNotImageFilesAreRefusedAtOnce) {
    const auto root = snapora::testing::makeTempDir("not-files");
    std::filesystem::create_directories(root / "folder.jpg");
    snapora::testing::writeFile(root / "huge.jpg", "\xFF\xD8\xFF");
    std::filesystem::resize_file(root / "huge.jpg", 3ull << 30);
    ASSERT_EQ(::mkfifo((root / "fifo.jpg").c_str(), 0600), 0);
    for (const char* name : {"folder.jpg", "huge.jpg", "fifo.jpg"}) {
        SCOPED_TRACE(name);
        const auto path = root / name;
        snapora::testing::LogCapture log;
        auto refused = std::async(std::launch::async, [&] {
            return !ImageSource::createWithFile(path) && !Image::imageWithContentsOfFile(path.string()) &&
                   !ImageMetadata::readFile(path);
        });
        // The bound only ends a hang: a reader waiting on the FIFO is let go by a writer's close.
        if (refused.wait_for(snapora::testing::kHangTime) != std::future_status::ready) {
            ADD_FAILURE() << "the reader waited";
            for (int i = 0; i < 3; ++i) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        }
        EXPECT_TRUE(refused.get());
        EXPECT_TRUE(log.contains(std::string("cannot read ") + path.string())) << ::testing::PrintToString(log.lines());
    }
}

TEST(ImageFileTest, RowByRowAreaResampleAgreesWithTheOneShotResizeToOneLevel) {
    // Noise, so that every rounding boundary is met somewhere; ratios whole and not, one side
    // only, the same size and a single pixel.
    struct Case { int sw, sh, tw, th; };
    for (const Case c : {Case{37, 23, 20, 11}, Case{400, 300, 256, 192}, Case{90, 60, 30, 20}, Case{64, 48, 64, 48},
                         Case{50, 40, 1, 1}, Case{300, 10, 7, 10}, Case{33, 700, 33, 9}}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.tw) + "x" +
                     std::to_string(c.th));
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.sw) * c.sh * 4);
        std::uint32_t seed = 12345;
        for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
        auto source = Bitmap::create(c.sw, c.sh, Bitmap::Format::ARGB32, bytes);
        auto expected = areaResampleBitmap(*source, c.tw, c.th);
        ASSERT_NE(expected, nullptr);

        std::vector<std::uint8_t> out(expected->dataSize(), 0);
        AreaResampler resampler(c.sw, c.sh, c.tw, c.th, out.data(), expected->bytesPerRow());
        for (int y = 0; y < c.sh; ++y) {
            resampler.addRow(source->data() + source->bytesPerRow() * y);
            // A target row is out once the source rows under it are in, not later.
            EXPECT_GE(resampler.rowsWritten(), (y + 1) * c.th / c.sh - 1);
        }
        EXPECT_EQ(resampler.rowsWritten(), c.th);
        int worst = 0, off = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int difference = std::abs(int(out[i]) - int(expected->data()[i]));
            worst = std::max(worst, difference);
            off += difference != 0;
        }
        EXPECT_LE(worst, 1);
        EXPECT_LE(off, static_cast<int>(out.size() / 20));  // near a boundary only
    }
    EXPECT_FALSE(AreaResampler::canResample(10, 10, 11, 10));
    EXPECT_FALSE(AreaResampler::canResample(10, 10, 0, 5));
}

TEST(ImageFileTest, ScaledDecodeToEachCapMatchesAFullDecodeAreaResampled) {
    // A photo-like 12-megapixel picture: a gradient sky with hard-edged shapes over it.
    auto ctx = BitmapContext::create(4000, 3000);
    auto sky = Gradient::create({Color::rgb(0.2f, 0.4f, 0.9f), Color::rgb(0.95f, 0.8f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {1333, 3000}, 3);
    for (int i = 0; i < 40; ++i) {
        ctx->setFillColor(Color::hsb((i * 37 % 100) / 100.0f, 0.7f, 0.8f, 0.8f));
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>(i * 131 % 4000), static_cast<CGFloat>(i * 97 % 3000), 300, 200));
    }
    auto jpeg = JpegCodec::encode(*ctx->makeImage(), 0.9f);
    ASSERT_TRUE(jpeg);
    auto full = JpegCodec::decode(jpeg->data(), jpeg->size());
    ASSERT_NE(full, nullptr);
    auto source = ImageSource::createWithData(*jpeg);

    // The DCT scale lands at or above each cap (the full 4000, 2000 and 1000 pixels wide), then
    // one area resample finishes. Against the full decode area-resampled to the same size,
    // channels differ by under one level on average and by at most 32 anywhere (the DCT's
    // scaling smooths hard edges a little differently). At 2560 the decode is full size and is
    // resampled row by row beside the decoder: within one level of the one-piece result.
    for (int cap : {2560, 1280, 640}) {
        SCOPED_TRACE(cap);
        auto scaled = source->createThumbnail(0, {cap, false});
        ASSERT_NE(scaled, nullptr);
        ASSERT_EQ(scaled->width(), cap);
        ASSERT_EQ(scaled->height(), cap * 3 / 4);
        auto expected = areaResampleBitmap(*full, scaled->width(), scaled->height());
        ASSERT_NE(expected, nullptr);
        double total = 0;
        int worst = 0;
        for (std::size_t i = 0; i < scaled->dataSize(); ++i) {
            const int difference = std::abs(int(scaled->data()[i]) - int(expected->data()[i]));
            total += difference;
            worst = std::max(worst, difference);
        }
        EXPECT_LT(total / static_cast<double>(scaled->dataSize()), 1.0);
        EXPECT_LE(worst, cap == 2560 ? 1 : 32);
    }

    // A file cut short fails as a whole even while bands of its top are being resampled.
    Data truncated(jpeg->begin(), jpeg->begin() + static_cast<std::ptrdiff_t>(jpeg->size() * 2 / 3));
    EXPECT_EQ(JpegCodec::decodeToSize(truncated.data(), truncated.size(), 2560, 1920), nullptr);
    // A size larger than the picture is refused rather than enlarged.
    EXPECT_EQ(JpegCodec::decodeToSize(jpeg->data(), jpeg->size(), 4001, 3000), nullptr);
}

TEST(ImageFileTest, DamagedOrOversizedFilesAreRefusedWithOneLogLine) {
    auto jpeg = *JpegCodec::encode(*halves(64, 64), 0.8f);
    auto png = *PngCodec::encode(*translucentRamp(32, 32));
    Data truncatedJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    Data truncatedPng(png.begin(), png.begin() + png.size() - 20);
    Data badCrcPng = png;
    badCrcPng[40] ^= 0xFF;  // inside the first data chunk
    Data zeroWidthJpeg = jpeg;
    for (std::size_t i = 2; i + 8 < zeroWidthJpeg.size(); ++i) {
        if (zeroWidthJpeg[i] == 0xFF && (zeroWidthJpeg[i + 1] == 0xC0 || zeroWidthJpeg[i + 1] == 0xC2)) {
            zeroWidthJpeg[i + 7] = 0;  // frame width
            zeroWidthJpeg[i + 8] = 0;
            break;
        }
    }
    Data noise(500);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 % 251);

    struct Row {
        const char* name;
        Data bytes;
    } rows[] = {
        {"truncated JPEG", truncatedJpeg}, {"JPEG of zero width", zeroWidthJpeg}, {"truncated PNG", truncatedPng},
        {"PNG with a bad checksum", badCrcPng}, {"noise", noise},  {"nothing", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        snapora::testing::LogCapture log;
        EXPECT_EQ(Image::imageWithData(row.bytes), nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
    }

    // Beyond the pixel limit nothing is decoded.
    const std::size_t limit = Bitmap::maxPixelCount();
    Bitmap::setMaxPixelCount(32 * 32 - 1);
    {
        snapora::testing::LogCapture log;
        EXPECT_EQ(Image::imageWithData(png), nullptr);
        EXPECT_TRUE(log.contains("too large"));
        EXPECT_EQ(ImageSource::createWithData(jpeg)->createImage(), nullptr);
    }
    Bitmap::setMaxPixelCount(limit);
    EXPECT_NE(Image::imageWithData(png), nullptr);
}

TEST(ImageFileTest, DestinationFromASourceKeepsItsMetadataUnderTheNewProperties) {
    auto first = ImageDestination::createWithData(kUTTypeJPEG);
    first->addImage(halves(40, 20), {{"{TIFF}", Dictionary{{"Make", "Maker"}, {"Model", "One"}}},
                                     {"{Exif}", Dictionary{{"DateTimeOriginal", "2015:07:01 10:00:00"}}}});
    ASSERT_TRUE(first->finalize());
    auto source = ImageSource::createWithData(first->data());

    auto second = ImageDestination::createWithData(source->type());
    second->addImageFromSource(*source, 0, {{"{TIFF}", Dictionary{{"Model", "Two"}, {"Software", "Snapora"}}}});
    ASSERT_TRUE(second->finalize());
    auto properties = ImageMetadata::read(second->data().data(), second->data().size());
    ASSERT_TRUE(properties);
    const auto& p = platform::foundation::Value(*properties);
    EXPECT_EQ(p["{TIFF}"]["Make"].stringValue(), "Maker");
    EXPECT_EQ(p["{TIFF}"]["Model"].stringValue(), "Two");
    EXPECT_EQ(p["{TIFF}"]["Software"].stringValue(), "Snapora");
    EXPECT_EQ(p["{Exif}"]["DateTimeOriginal"].stringValue(), "2015:07:01 10:00:00");
    EXPECT_EQ(p["{Exif}"]["PixelXDimension"].integerValue(), 40);
    EXPECT_EQ(p["PixelWidth"].integerValue(), 40);

    EXPECT_EQ(ImageDestination::createWithData("public.tiff"), nullptr);
    auto empty = ImageDestination::createWithData(kUTTypePNG);
    EXPECT_FALSE(empty->finalize());
}

namespace {

void putLE(Data& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A BMP document with a 40-byte info header; rows as given (24-bit rows padded to 4 bytes).
Data bmp(int width, int height, int bits, const std::vector<std::uint8_t>& rows) {
    Data out{'B', 'M'};
    putLE(out, static_cast<std::uint32_t>(54 + rows.size()), 4);
    putLE(out, 0, 4);
    putLE(out, 54, 4);
    putLE(out, 40, 4);
    putLE(out, static_cast<std::uint32_t>(width), 4);
    putLE(out, static_cast<std::uint32_t>(height), 4);  // negative: rows top-down
    putLE(out, 1, 2);
    putLE(out, static_cast<std::uint32_t>(bits), 2);
    putLE(out, 0, 4);
    putLE(out, static_cast<std::uint32_t>(rows.size()), 4);
    putLE(out, 2835, 4);
    putLE(out, 2835, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

}  // namespace

TEST(ImageFileTest, BmpDocumentsDecodeAsOtherImagesDo) {
    // 2 x 2, 24-bit, bottom-up: the first row stored is the bottom one. Pixels are B, G, R.
    const Data bottomUp = bmp(2, 2, 24, {0, 0, 255, 0, 255, 0, 0, 0,  // bottom: red, green, padding
                                         255, 0, 0, 255, 255, 255, 0, 0});  // top: blue, white
    auto image = Image::imageWithData(bottomUp);
    ASSERT_TRUE(image);
    const Bitmap& b = *image->CGImage();
    EXPECT_EQ(b.width(), 2);
    EXPECT_EQ(b.pixelAt(0, 0), 0xFF0000FFu) << "top left is blue";
    EXPECT_EQ(b.pixelAt(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.pixelAt(0, 1), 0xFFFF0000u) << "bottom left is red";
    EXPECT_EQ(b.pixelAt(1, 1), 0xFF00FF00u);

    auto source = ImageSource::createWithData(bottomUp);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), kUTTypeBMP);
    ASSERT_TRUE(source->createImage(0));
    EXPECT_EQ(source->createImage(0)->pixelAt(0, 1), 0xFFFF0000u);

    // Damaged or oversized documents are refused, with one log line each.
    snapora::testing::LogCapture log;
    Data truncated = bottomUp;
    truncated.resize(40);
    EXPECT_FALSE(Image::imageWithData(truncated));
    EXPECT_FALSE(Image::imageWithData(bmp(200000, 200000, 24, {0, 0, 0, 0})));
    EXPECT_FALSE(Image::imageWithData(Data{'B', 'M', 1, 2, 3}));
    EXPECT_EQ(log.lines().size(), 3u);
}

// Files decoded at once come back in the order of their paths, each as the one-file decode gives
// it (pixels and the scale of an "@2x" name), and a missing or damaged file is an empty place.
TEST(ImageFileTest, SeveralFilesDecodedAtOnceKeepTheirOrderAndPixels) {
    const auto dir = snapora::testing::makeTempDir("many-images");
    auto write = [&](const std::string& name, const Data& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    const std::string jpeg = write("halves.jpg", *JpegCodec::encode(*halves(96, 64), 0.9f));
    const std::string png = write("ramp@2x.png", *PngCodec::encode(*translucentRamp(40, 30)));
    const std::string damaged = write("damaged.png", Data{0x89, 'P', 'N', 'G', 1, 2, 3});
    const std::vector<std::string> paths{png, (dir / "missing.jpg").string(), jpeg, damaged, png};

    const auto images = Image::imagesWithContentsOfFiles(paths);
    ASSERT_EQ(images.size(), paths.size());
    EXPECT_EQ(images[1], nullptr);
    EXPECT_EQ(images[3], nullptr);
    for (std::size_t i : {0u, 2u, 4u}) {
        const auto alone = Image::imageWithContentsOfFile(paths[i]);
        ASSERT_NE(images[i], nullptr) << paths[i];
        EXPECT_EQ(images[i]->scale(), alone->scale()) << paths[i];
        EXPECT_EQ(maxChannelDifference(*images[i]->CGImage(), *alone->CGImage()), 0) << paths[i];
    }
    EXPECT_EQ(images[0]->scale(), 2);
    EXPECT_EQ(images[2]->size().width, 96);
    EXPECT_TRUE(Image::imagesWithContentsOfFiles({}).empty());
}

namespace {

// A JPEG of one grey written row by row with libjpeg itself (a baseline file never holds the
// picture), baseline or progressive.
Data flatJpeg(int w, int h, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3, 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Data out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The same file claiming another size in its frame header: what a decoder allocates for a file
// of several scans follows the claim, before a byte of the scans is read.
Data withFrameSize(Data jpeg, int w, int h) {
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    }
    return jpeg;
}

// An 8-bit run-length BMP of one colour: a few bytes a row, whatever the width.
Data flatRleBmp(int w, int h) {
    std::vector<std::uint8_t> runs;
    for (int y = 0; y < h; ++y) {
        for (int left = w; left > 0; left -= 255) runs.insert(runs.end(), {static_cast<std::uint8_t>(std::min(left, 255)), 0});
        runs.insert(runs.end(), {0, 0});  // end of the row
    }
    runs.insert(runs.end(), {0, 1});  // end of the picture
    Data out{'B', 'M'};
    putLE(out, static_cast<std::uint32_t>(58 + runs.size()), 4);
    putLE(out, 0, 4);
    putLE(out, 58, 4);  // one palette entry after the 54 header bytes
    putLE(out, 40, 4);
    putLE(out, static_cast<std::uint32_t>(w), 4);
    putLE(out, static_cast<std::uint32_t>(h), 4);
    putLE(out, 1, 2);
    putLE(out, 8, 2);
    putLE(out, 1, 4);  // run-length, 8 bits
    putLE(out, static_cast<std::uint32_t>(runs.size()), 4);
    putLE(out, 2835, 4);
    putLE(out, 2835, 4);
    putLE(out, 1, 4);
    putLE(out, 0, 4);
    out.insert(out.end(), {40, 80, 120, 0});
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

}  // namespace

// Another app hands over a 100-megapixel picture in a file of a few hundred kilobytes. Decoding
// it whole would take 400 MB and more: the picture is decoded to the largest size within the
// decoded-picture budget where its rows can be shrunk as they come (baseline JPEG, PNG, an
// interlaced PNG pass by pass), and refused with a line saying why where the format holds it
// whole first (progressive JPEG, BMP). Either way the memory stays far below the whole picture's.
TEST(ImageFileTest, AHundredMegapixelPictureIsDecodedWithinTheBudgetOrRefused) {
    constexpr int kSide = 10000;
    const auto flatRow = [](int, std::uint8_t* line) { std::memset(line, 0xFF, kSide * 4); };
    const struct {
        const char* kind;
        Data bytes;
        const char* refusal;  // nullptr: decoded within the budget
    } rows[] = {
        {"baseline JPEG", flatJpeg(kSide, kSide, false), nullptr},
        {"PNG", pngWrittenByRows(kSide, kSide, false, flatRow), nullptr},
        {"progressive JPEG", withFrameSize(flatJpeg(64, 64, true), kSide, kSide), "progressive"},
        {"interlaced PNG", pngWrittenByRows(kSide, kSide, true, flatRow), nullptr},
        {"run-length BMP", flatRleBmp(kSide, kSide), "held whole"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_LT(row.bytes.size(), 4u << 20);
        snapora::testing::LogCapture log;
        const long before = peakResidentKilobytes();
        const auto image = Image::imageWithData(row.bytes);
        const long grown = peakResidentKilobytes() - before;
        EXPECT_LT(grown, 160 * 1024) << "the decode took " << grown / 1024 << " MB at its peak";
        if (row.refusal) {
            EXPECT_EQ(image, nullptr);
            EXPECT_TRUE(log.contains(row.refusal)) << (log.lines().empty() ? "no line" : log.lines()[0]);
            continue;
        }
        ASSERT_NE(image, nullptr);
        const Bitmap& bitmap = *image->CGImage();
        EXPECT_LE(static_cast<long long>(bitmap.width()) * bitmap.height(), PngCodec::kMaxInterlacedPixels);
        EXPECT_EQ(bitmap.width(), bitmap.height()) << "the shape is kept";
        EXPECT_GT(bitmap.width(), 3900);
    }

    // A progressive picture within the bound decodes, whole and as a thumbnail.
    const Data progressive = flatJpeg(1200, 900, true);
    const auto whole = Image::imageWithData(progressive);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->CGImage()->width(), 1200);
    const auto thumbnail = ImageSource::createWithData(progressive)->createThumbnail(0, {120, true});
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->width(), 120);
    // Past it, the photo library's thumbnail is refused as well, before anything is allocated.
    snapora::testing::LogCapture log;
    EXPECT_EQ(ImageSource::createWithData(withFrameSize(progressive, kSide, kSide))->createThumbnail(0, {120, true}), nullptr);
    EXPECT_TRUE(log.contains("progressive"));
}

namespace {

// A baseline JPEG written row by row with libjpeg itself, each RGB row given by `row(y, bytes)`.
Data jpegWrittenByRows(int w, int h, const std::function<void(int, std::uint8_t*)>& row) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        row(static_cast<int>(cinfo.next_scanline), line.data());
        JSAMPROW pointer = line.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Data out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Quadrants as RGBA: red top left (every other column with blue at half), blue top right, green
// bottom left, white at half alpha bottom right (opaque grey in a JPEG). A pass pixel put in
// another column or row than its own shows as a wrong mean.
std::array<std::uint8_t, 4> quadrantColour(int x, int y, int w, int h) {
    const bool left = x < w / 2, top = y < h / 2;
    if (top && left) return (x % 2) ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{255, 0, 128, 255};
    if (top) return {0, 0, 255, 255};
    if (left) return {0, 255, 0, 255};
    return {255, 255, 255, 128};
}

}  // namespace

// A photo past the bitmap's pixel bound (lowered here to 4 megapixels, so that 3000 x 3000
// pictures stand for 12000 x 12000 ones), or an interlaced one past what is held whole, is shown
// reduced: its thumbnails and screen-sized images are decoded as the rows (or the passes) come,
// with the right pixels in the right places; a request for its whole size gets it reduced too.
TEST(ImageFileTest, PhotosTooLargeToDecodeWholeAreShownReduced) {
    struct Bound {
        std::size_t before = Bitmap::maxPixelCount();
        Bound() { Bitmap::setMaxPixelCount(4'000'000); }
        ~Bound() { Bitmap::setMaxPixelCount(before); }
    } bound;
    const auto rgbaRows = [](int w, int h) {
        return [w, h](int y, std::uint8_t* line) {
            for (int x = 0; x < w; ++x) {
                const auto c = quadrantColour(x, y, w, h);
                std::memcpy(line + 4 * x, c.data(), 4);
            }
        };
    };
    const auto rgbRows = [](int w, int h) {
        return [w, h](int y, std::uint8_t* line) {
            for (int x = 0; x < w; ++x) {
                const auto c = quadrantColour(x, y, w, h);
                line[3 * x] = c[3] == 255 ? c[0] : 128;
                line[3 * x + 1] = c[3] == 255 ? c[1] : 128;
                line[3 * x + 2] = c[3] == 255 ? c[2] : 128;
            }
        };
    };
    const struct {
        const char* kind;
        int side;
        Data bytes;
        bool transparent;
    } rows[] = {
        {"3000 x 3000 PNG", 3000, pngWrittenByRows(3000, 3000, false, rgbaRows(3000, 3000)), true},
        {"5000 x 5000 interlaced PNG", 5000, pngWrittenByRows(5000, 5000, true, rgbaRows(5000, 5000)), true},
        {"3000 x 3000 baseline JPEG", 3000, jpegWrittenByRows(3000, 3000, rgbRows(3000, 3000)), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        const auto source = ImageSource::createWithData(row.bytes);
        ASSERT_NE(source, nullptr);
        for (int limit : {250, 1000}) {
            SCOPED_TRACE(limit);
            const long before = peakResidentKilobytes();
            const auto shown = source->createThumbnail(0, {limit, false});
            EXPECT_LT(peakResidentKilobytes() - before, 160 * 1024) << "the picture was held whole";
            ASSERT_NE(shown, nullptr);
            ASSERT_EQ(shown->width(), limit);
            ASSERT_EQ(shown->height(), limit);
            const auto near = [&](int x, int y, std::uint32_t expected, int tolerance = 6) {
                const std::uint32_t p = shown->pixelAt(x, y);
                for (int s : {0, 8, 16, 24}) {
                    EXPECT_NEAR(int((p >> s) & 0xFF), int((expected >> s) & 0xFF), tolerance)
                        << "at " << x << ", " << y << ": " << std::hex << p << " for " << expected;
                }
            };
            const int q = limit / 4;
            // The stripes' mean: red, blue at a quarter (one or two blue columns of three where a
            // cell is three columns wide: 43 or 85).
            near(q, q, 0xFFFF0040u, 22);
            near(3 * q, q, 0xFF0000FFu);
            near(q, 3 * q, 0xFF00FF00u);
            near(3 * q, 3 * q, row.transparent ? 0x80808080u : 0xFF808080u);
        }
        // The whole size asked for, past the bitmap's bound: answered reduced within it, its
        // shape kept.
        const auto whole = source->createThumbnail(0, {row.side, false});
        ASSERT_NE(whole, nullptr);
        EXPECT_LE(static_cast<std::size_t>(whole->width()) * whole->height(), Bitmap::maxPixelCount());
        EXPECT_EQ(whole->width(), whole->height());
        EXPECT_GT(whole->width(), 1900);
    }
}
