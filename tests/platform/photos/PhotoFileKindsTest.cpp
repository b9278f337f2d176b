// Library photos of the kinds that people's cameras, scanners and editors write, opened as the
// gallery and the editor open a photo (a synchronous image request for the asset) and compared
// pixel for pixel with libpng's or libjpeg's own decode of the same file. The files are written
// here with those libraries: grey PNGs of every depth, grey with alpha, 16-bit colour, palettes
// with transparency and interlaced files; grey, CMYK and YCCK JPEGs, with Adobe's inverted inks
// or without, under EXIF turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "PhotoFixtures.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageSource.h"
#include "platform/photos/Asset.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"

namespace {
namespace photo_file_kinds {

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::graphics::Bitmap;
using platform::photos::Asset;
using platform::photos::ImageContentMode;
using platform::photos::ImageManager;
using platform::photos::ImageRequestOptions;
using platform::photos::PhotoLibrary;
using snapora::testing::photos::EmptyPhotoLibrary;
using snapora::testing::photos::writeBytes;

// BGRA pixels row after row, straight (as the readers answer them) or premultiplied.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;

    Pixels() = default;
    Pixels(int w, int h) : width(w), height(h), bgra(static_cast<std::size_t>(w) * h * 4) {}
    std::uint8_t* at(int x, int y) { return &bgra[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &bgra[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Pixels premultiplied(Pixels p) {
    for (std::size_t i = 0; i < p.bgra.size(); i += 4) {
        const unsigned a = p.bgra[i + 3];
        for (int c = 0; c < 3; ++c) p.bgra[i + c] = static_cast<std::uint8_t>((p.bgra[i + c] * a + 127) / 255);
    }
    return p;
}

// The stored picture as it is shown under an EXIF orientation (1 to 8).
Pixels turned(const Pixels& stored, int exif) {
    const bool quarter = exif >= 5;
    Pixels shown(quarter ? stored.height : stored.width, quarter ? stored.width : stored.height);
    const int sw = stored.width, sh = stored.height;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            int sx = x, sy = y;
            switch (exif) {
            case 2: sx = sw - 1 - x; break;
            case 3: sx = sw - 1 - x; sy = sh - 1 - y; break;
            case 4: sy = sh - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = sh - 1 - x; break;
            case 7: sx = sw - 1 - y; sy = sh - 1 - x; break;
            case 8: sx = sw - 1 - y; sy = x; break;
            default: break;
            }
            std::memcpy(shown.at(x, y), stored.at(sx, sy), 4);
        }
    }
    return shown;
}

Pixels pixelsOf(const Bitmap& bitmap) {
    Pixels p(bitmap.width(), bitmap.height());
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(p.at(0, y), bitmap.data() + bitmap.bytesPerRow() * y, static_cast<std::size_t>(p.width) * 4);
    }
    return p;
}

// Every channel of every pixel within `tolerance` of the expected premultiplied pixels.
::testing::AssertionResult samePixels(const std::shared_ptr<const Bitmap>& shown, const Pixels& expected,
                                      int tolerance = 0) {
    if (!shown) return ::testing::AssertionFailure() << "no picture";
    if (shown->format() != Bitmap::Format::ARGB32) return ::testing::AssertionFailure() << "not a colour picture";
    if (shown->width() != expected.width || shown->height() != expected.height) {
        return ::testing::AssertionFailure() << shown->width() << " x " << shown->height() << " pixels, not "
                                             << expected.width << " x " << expected.height;
    }
    const Pixels got = pixelsOf(*shown);
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                if (std::abs(got.at(x, y)[c] - expected.at(x, y)[c]) > tolerance) {
                    if (differing++ == 0) firstX = x, firstY = y;
                    break;
                }
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    const auto bgra = [](const std::uint8_t* p) {
        return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
               std::to_string(p[3]);
    };
    return ::testing::AssertionFailure() << differing << " of " << got.width * got.height
                                         << " pixels differ; the first at (" << firstX << ", " << firstY
                                         << ") is BGRA " << bgra(got.at(firstX, firstY)) << ", not "
                                         << bgra(expected.at(firstX, firstY));
}

// The photo as the gallery and the editor are given it: a synchronous request for the asset at
// a target size, its orientation applied as the screens show it.
std::shared_ptr<const Bitmap> shownPhoto(const Asset& asset, platform::graphics::Size target) {
    ImageRequestOptions options;
    options.synchronous = true;
    std::shared_ptr<platform::graphics::Image> image;
    ImageManager::defaultManager().requestImageForAsset_targetSize_contentMode_options_resultHandler(
        asset, target, ImageContentMode::AspectFit, options,
        [&](std::shared_ptr<platform::graphics::Image> result, const Dictionary&) { image = std::move(result); });
    return image ? image->uprightBitmap() : nullptr;
}

// The 8-bit value meant for channel c of pixel (x, y): a few hundred pixels hold every value.
std::uint8_t meantValue(int x, int y, int c) {
    return static_cast<std::uint8_t>(x * 29 + y * 71 + c * 97 + (x * y) % 11 * 23);
}

// Clear, opaque and in-between, all common.
std::uint8_t meantAlpha(int x, int y) {
    static constexpr std::uint8_t kLevels[] = {255, 0, 128, 37, 255, 201, 1, 254, 90};
    return kLevels[(x + 2 * y) % 9];
}

// ---- PNG ----------------------------------------------------------------------------------

struct PngKind {
    const char* name;
    int colorType;
    int depth;
    bool interlaced = false;
    bool transparentGrey = false;  // a tRNS chunk naming one grey as clear
};

// Samples of `depth` bits packed into a PNG row, the first in the high bits. A 16-bit sample's
// high byte is the meant value and its low byte another one near it, so a reader that drops the
// low byte and one that rounds both end at the meant value, and one that takes the wrong byte
// does not.
class RowWriter {
public:
    RowWriter(int width, int samplesPerPixel, int depth)
        : depth_(depth), bytes_((static_cast<std::size_t>(width) * samplesPerPixel * depth + 7) / 8, 0) {}
    void put(unsigned meant8) {
        if (depth_ == 16) {
            bytes_[index_ * 2] = static_cast<std::uint8_t>(meant8);
            bytes_[index_ * 2 + 1] = static_cast<std::uint8_t>(meant8 ^ 0x55);
        } else if (depth_ == 8) {
            bytes_[index_] = static_cast<std::uint8_t>(meant8);
        } else {
            const std::size_t bit = index_ * static_cast<std::size_t>(depth_);
            const unsigned sample = meant8 >> (8 - depth_);
            bytes_[bit / 8] = static_cast<std::uint8_t>(bytes_[bit / 8] | sample << (8 - depth_ - bit % 8));
        }
        ++index_;
    }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    int depth_;
    std::size_t index_ = 0;
    std::vector<std::uint8_t> bytes_;
};

int samplesPerPixel(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // grey, palette index
    }
}

// A width x height PNG of the kind, written with libpng: grey or colour samples from
// meantValue, alpha from meantAlpha; a palette's entries varied colours, its first ones clear to
// half-clear (tRNS) and the rest opaque.
Data writePng(const PngKind& kind, int width, int height) {
    const int paletteSize = kind.colorType == PNG_COLOR_TYPE_PALETTE ? std::min(1 << kind.depth, 200) : 0;
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < height; ++y) {
        RowWriter row(width, samplesPerPixel(kind.colorType), kind.depth);
        for (int x = 0; x < width; ++x) {
            switch (kind.colorType) {
            case PNG_COLOR_TYPE_PALETTE:
                // The index in the high bits, where the row writer takes a sample from.
                row.put(static_cast<unsigned>((x * 7 + y * 3) % paletteSize) << (8 - std::min(8, kind.depth)));
                break;
            case PNG_COLOR_TYPE_GRAY:
                row.put(meantValue(x, y, 0));
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                row.put(meantValue(x, y, 0));
                row.put(meantAlpha(x, y));
                break;
            default:
                for (int c = 0; c < 3; ++c) row.put(meantValue(x, y, c));
                if (kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA) row.put(meantAlpha(x, y));
                break;
            }
        }
        rows.push_back(std::move(row.bytes()));
    }
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    for (int i = 0; i < paletteSize; ++i) {
        palette.push_back({static_cast<png_byte>(i * 53 + 17), static_cast<png_byte>(i * 101 + 5),
                           static_cast<png_byte>(255 - i * 31)});
        if (i < std::min(paletteSize - 1, 12)) paletteAlpha.push_back(meantAlpha(i, 0));
    }

    Data out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the " << kind.name << " file";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* o = static_cast<Data*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kind.depth,
                 kind.colorType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    }
    if (kind.transparentGrey) {
        png_color_16 clear{};  // (of an 8-bit kind)
        clear.gray = meantValue(5, 3, 0);
        png_set_tRNS(png, info, nullptr, 0, &clear);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libpng's simplified reader: straight 8-bit BGRA, 16-bit samples read as the sRGB values they
// are (not as linear light), transparency chunks made alpha.
std::optional<Pixels> libpngDecode(const Data& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
    image.format = PNG_FORMAT_BGRA;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Pixels p(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, p.bgra.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

// ---- JPEG ---------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// An APP1 block that holds only an EXIF orientation (big-endian TIFF, one IFD entry).
std::vector<std::uint8_t> exifOrientationBlock(int orientation) {
    return {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,  // TIFF header, IFD at 8
            0, 1,                                                   // one entry
            0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,
            0, 0, 0, 0};  // no next IFD
}

struct JpegKind {
    const char* name;
    J_COLOR_SPACE stored;  // JCS_GRAYSCALE, JCS_CMYK or JCS_YCCK
    bool adobeMarker;      // Adobe's marker: its files hold inverted inks (255 is no ink)
    int exifOrientation;
};

// Flat 16 x 16 blocks of these colours (RGB), whole MCUs at any subsampling, so that at quality
// 100 each block's middle keeps its colour.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kBlockColours[] = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {0, 255, 255},
                                 {255, 0, 255}, {255, 255, 0},   {255, 255, 255}, {0, 0, 0},
                                 {128, 128, 128}, {255, 128, 0}, {0, 100, 100}, {230, 180, 150}};
constexpr int kBlock = 16;
constexpr int kJpegWidth = 4 * kBlock;
constexpr int kJpegHeight = 3 * kBlock;

Rgb blockColour(int x, int y) { return kBlockColours[(y / kBlock) * 4 + x / kBlock]; }

// A colour's inks for a print that lets through (255 - ink) / 255 of the light of each: black
// takes what the colour lacks of its brightest channel.
std::array<int, 4> inksFor(const Rgb& c) {
    const int brightest = std::max({c.r, c.g, c.b});
    if (brightest == 0) return {0, 0, 0, 255};
    const auto ink = [&](int v) { return 255 - (v * 255 + brightest / 2) / brightest; };
    return {ink(c.r), ink(c.g), ink(c.b), 255 - brightest};
}

int greyFor(const Rgb& c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// A picture of kJpegWidth x kJpegHeight in blocks of kBlockColours, written with libjpeg.
Data writeJpeg(const JpegKind& kind) {
    const bool grey = kind.stored == JCS_GRAYSCALE;
    const int components = grey ? 1 : 4;
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < kJpegHeight; ++y) {
        for (int x = 0; x < kJpegWidth; ++x) {
            const Rgb c = blockColour(x, y);
            if (grey) {
                samples.push_back(static_cast<std::uint8_t>(greyFor(c)));
                continue;
            }
            for (int ink : inksFor(c)) samples.push_back(static_cast<std::uint8_t>(kind.adobeMarker ? 255 - ink : ink));
        }
    }
    jpeg_compress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        ADD_FAILURE() << "libjpeg could not write the " << kind.name << " file";
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kJpegWidth;
    cinfo.image_height = kJpegHeight;
    cinfo.input_components = components;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, kind.stored);
    cinfo.write_Adobe_marker = kind.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (kind.exifOrientation != 1) {
        const auto exif = exifOrientationBlock(kind.exifOrientation);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &samples[static_cast<std::size_t>(cinfo.next_scanline) * kJpegWidth * components];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Data out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// libjpeg's decode to grey or to inks, made opaque BGRA: a grey sample in every channel; an ink
// printed over white lets through (255 - ink) / 255 of the light, black over the others.
std::optional<Pixels> libjpegDecode(const Data& file) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnError;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    Pixels p(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(p.width) * cinfo.output_components);
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* out = p.at(x, y);
            out[3] = 255;
            if (grey) {
                out[0] = out[1] = out[2] = row[x];
                continue;
            }
            const std::uint8_t* inks = &row[static_cast<std::size_t>(x) * 4];
            const auto light = [&](int i) { return inverted ? inks[i] : 255 - inks[i]; };
            const double k = light(3) / 255.0;
            out[2] = static_cast<std::uint8_t>(std::lround(light(0) * k));
            out[1] = static_cast<std::uint8_t>(std::lround(light(1) * k));
            out[0] = static_cast<std::uint8_t>(std::lround(light(2) * k));
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return p;
}

// ---- The tests ----------------------------------------------------------------------------

class PhotoFileKindsTest : public ::testing::Test {
protected:
    EmptyPhotoLibrary emptyLibrary_;

    static std::filesystem::path root() { return PhotoLibrary::sharedPhotoLibrary()->store()->root(); }

    // The library's assets by their file's name.
    static std::map<std::string, std::shared_ptr<Asset>> assetsByName() {
        std::map<std::string, std::shared_ptr<Asset>> byName;
        const auto listed = Asset::fetchAssetsWithOptions(nullptr);
        for (const auto& asset : *listed) byName[asset->record().relativePath] = asset;
        return byName;
    }
};

TEST_F(PhotoFileKindsTest, PngsOfEveryDepthGreyAlphaPaletteAndInterlaceShowAsLibpngReadsThem) {
    const PngKind kinds[] = {
        {"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey, 2 bits", PNG_COLOR_TYPE_GRAY, 2},
        {"grey, 4 bits", PNG_COLOR_TYPE_GRAY, 4},
        {"grey, 8 bits, one grey clear", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grey, 16 bits", PNG_COLOR_TYPE_GRAY, 16},
        {"grey and alpha, 8 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"grey and alpha, 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"colour, 16 bits", PNG_COLOR_TYPE_RGB, 16},
        {"colour and alpha, 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette, 8 bits, with transparency", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette, 4 bits, with transparency", PNG_COLOR_TYPE_PALETTE, 4},
        {"interlaced colour and alpha, 8 bits", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"interlaced grey, 2 bits", PNG_COLOR_TYPE_GRAY, 2, true},
        {"interlaced palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, true},
        {"interlaced grey and alpha, 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true},
    };
    // Odd sides: low-bit rows end inside a byte and every interlace pass is uneven.
    constexpr int kWidth = 37, kHeight = 23;
    std::map<std::string, Data> files;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const std::string name = "kind-" + std::to_string(i) + ".png";
        files[name] = writePng(kinds[i], kWidth, kHeight);
        writeBytes(root() / name, files[name]);
    }
    const auto assets = assetsByName();
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const PngKind& kind = kinds[i];
        SCOPED_TRACE(kind.name);
        const std::string name = "kind-" + std::to_string(i) + ".png";
        // libpng 1.6's simplified reader misplaces the samples of an interlaced 16-bit grey and
        // alpha file (each pixel given a neighbour's alpha): an interlaced file is judged by the
        // same picture stored without interlacing.
        PngKind plain = kind;
        plain.interlaced = false;
        const auto reference = libpngDecode(kind.interlaced ? writePng(plain, kWidth, kHeight) : files[name]);
        ASSERT_TRUE(reference);
        const bool seeThrough = kind.colorType == PNG_COLOR_TYPE_PALETTE || kind.transparentGrey ||
                                (kind.colorType & PNG_COLOR_MASK_ALPHA);
        bool clearPixel = false;
        for (std::size_t p = 3; p < reference->bgra.size(); p += 4) clearPixel |= reference->bgra[p] == 0;
        EXPECT_EQ(clearPixel, seeThrough) << "the file does not hold what its kind says";
        const auto it = assets.find(name);
        if (it == assets.end()) {
            ADD_FAILURE() << "the library does not list the file";
            continue;
        }
        const Pixels expected = premultiplied(*reference);

        EXPECT_TRUE(samePixels(shownPhoto(*it->second, platform::photos::kImageManagerMaximumSize), expected));

        // Reduced as a screen asks for it (shrunk as it is read, or after an interlaced decode):
        // the reference area-resampled, which the decoder's own resampler meets to one level.
        auto referenceBitmap = Bitmap::create(kWidth, kHeight, Bitmap::Format::ARGB32, expected.bgra);
        auto reduced = platform::graphics::areaResampleBitmap(*referenceBitmap, 19, 12);
        ASSERT_TRUE(reduced);
        EXPECT_TRUE(samePixels(shownPhoto(*it->second, {19, 19}), pixelsOf(*reduced), 1));
    }
}

TEST_F(PhotoFileKindsTest, GreyCmykAndYcckJpegsShowUprightAsLibjpegReadsThem) {
    const JpegKind kinds[] = {
        {"CMYK with Adobe's inverted inks", JCS_CMYK, true, 1},
        {"CMYK with Adobe's inverted inks, turned right", JCS_CMYK, true, 6},
        {"YCCK with Adobe's inverted inks, upside down", JCS_YCCK, true, 3},
        {"CMYK of plain inks, no Adobe marker", JCS_CMYK, false, 1},
        {"grey", JCS_GRAYSCALE, false, 1},
        {"grey, turned left", JCS_GRAYSCALE, false, 8},
        {"grey, mirrored across its diagonal", JCS_GRAYSCALE, false, 5},
    };
    std::map<std::string, Data> files;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const std::string name = "kind-" + std::to_string(i) + ".jpg";
        files[name] = writeJpeg(kinds[i]);
        writeBytes(root() / name, files[name]);
    }
    const auto assets = assetsByName();
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const JpegKind& kind = kinds[i];
        SCOPED_TRACE(kind.name);
        const std::string name = "kind-" + std::to_string(i) + ".jpg";
        const auto reference = libjpegDecode(files[name]);
        ASSERT_TRUE(reference);
        // The reference itself shows the colours the file was made of (each block's middle), so
        // both readers cannot be wrong alike.
        for (int by = 0; by < kJpegHeight / kBlock; ++by) {
            for (int bx = 0; bx < kJpegWidth / kBlock; ++bx) {
                const int x = bx * kBlock + kBlock / 2, y = by * kBlock + kBlock / 2;
                const Rgb c = blockColour(x, y);
                const Rgb meant = kind.stored == JCS_GRAYSCALE ? Rgb{greyFor(c), greyFor(c), greyFor(c)} : c;
                const std::uint8_t* p = reference->at(x, y);
                EXPECT_NEAR(p[2], meant.r, 6) << "block " << bx << ", " << by;
                EXPECT_NEAR(p[1], meant.g, 6) << "block " << bx << ", " << by;
                EXPECT_NEAR(p[0], meant.b, 6) << "block " << bx << ", " << by;
            }
        }
        const auto it = assets.find(name);
        if (it == assets.end()) {
            ADD_FAILURE() << "the library does not list the file";
            continue;
        }
        EXPECT_TRUE(samePixels(shownPhoto(*it->second, platform::photos::kImageManagerMaximumSize),
                               turned(*reference, kind.exifOrientation)));
    }
}

}  // namespace photo_file_kinds
}  // namespace
