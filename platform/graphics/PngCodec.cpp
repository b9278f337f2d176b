#include "platform/graphics/PngCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <png.h>

#include "platform/foundation/Log.h"
#include "platform/graphics/AreaResampler.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/PixelMemory.h"

namespace platform::graphics {

namespace {

// libpng allocates an ancillary chunk (text, profile) at the length the file claims before it
// reads it, whatever its own chunk limit says: a damaged length asks for up to 2 GB. No block a
// sound file needs comes near this size (a row of the widest image allowed is 8 MB), so a larger
// request is refused: the chunk is skipped, or the read fails.
constexpr png_alloc_size_t kMaxAllocationBytes = 64u << 20;

png_voidp boundedMalloc(png_structp, png_alloc_size_t size) {
    return size > kMaxAllocationBytes ? nullptr : std::malloc(size);
}

void freeMemory(png_structp, png_voidp block) { std::free(block); }

// Everything the codec changes after setjmp lives here, outside the jumping frame.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t* input = nullptr;
    std::size_t inputSize = 0;
    std::size_t offset = 0;
    std::string message;
    // A shrinking decode: rows go one by one through the resampler into the target.
    int targetWidth = 0;
    int targetHeight = 0;
    PixelMemory target;
    std::unique_ptr<AreaResampler> resampler;
    bool interlaced = false;
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> output;
    int width = 0;
    int height = 0;
    bool refusedSize = false;
    bool hasAlpha = false;
    // A large interlaced picture shrunk pass by pass: the target cell of each column and row of
    // the whole picture and how many columns and rows each cell takes.
    std::vector<int> cellOfColumn;
    std::vector<int> cellOfRow;
    std::vector<std::uint32_t> columnsInCell;
    std::vector<std::uint32_t> rowsInCell;
    int sumsWidth = 0;
    int sumsHeight = 0;
    bool cellsRead = false;  // target then holds the cells' sums
};

void onError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngState*>(png_get_error_ptr(png));
    if (s && s->message.empty()) s->message = message ? message : "unknown error";
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (s->offset + length > s->inputSize) png_error(png, "file is truncated");
    std::memcpy(out, s->input + s->offset, length);
    s->offset += length;
}

void writeToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    s->output.insert(s->output.end(), data, data + length);
}

void flushMemory(png_structp) {}

// Reads the header and sets the transformations that give 8-bit BGRA rows.
void readHeader(PngState& s) {
    png_set_read_fn(s.png, &s, readFromMemory);
    png_read_info(s.png, s.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    s.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(s.png, s.info, PNG_INFO_tRNS);
    s.interlaced = interlace != PNG_INTERLACE_NONE;
}

void premultiplyRow(std::uint8_t* row, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 4) {
        const std::uint8_t a = row[i + 3];
        if (a == 255) continue;
        row[i] = premultiply(row[i], a);
        row[i + 1] = premultiply(row[i + 1], a);
        row[i + 2] = premultiply(row[i + 2], a);
    }
}

// Each pixel of the whole picture is in exactly one Adam7 pass, so adding every pass row's
// pixels to the cell they fall in gives each cell the sum of its pixels, whatever the order.
// Cells are at most kMaxCellSide pixels a side, so four 16-bit sums a cell cannot overflow
// (256 x 255); the caller shrinks the cells' picture further when the target needs larger cells.
constexpr int kMaxCellSide = 16;

void readPassesIntoSums(PngState& s) {
    const auto cells = [](int whole, int target, std::vector<int>& cellOf, std::vector<std::uint32_t>& inCell) {
        cellOf.resize(static_cast<std::size_t>(whole));
        inCell.assign(static_cast<std::size_t>(target), 0);
        for (int i = 0; i < whole; ++i) {
            cellOf[i] = static_cast<int>(static_cast<long long>(i) * target / whole);
            ++inCell[cellOf[i]];
        }
    };
    cells(s.width, s.sumsWidth, s.cellOfColumn, s.columnsInCell);
    cells(s.height, s.sumsHeight, s.cellOfRow, s.rowsInCell);
    // Eight bytes a cell, turned into the four of its pixel in place afterwards.
    const std::size_t cellsCount = static_cast<std::size_t>(s.sumsWidth) * s.sumsHeight;
    if (!Bitmap::isAcceptableSize(s.sumsWidth, s.sumsHeight)) png_error(s.png, "too many cells");
    s.target = PixelMemory::allocate(cellsCount * 8);
    if (!s.target) png_error(s.png, "no memory for the cells");
    std::memset(s.target.data(), 0, cellsCount * 8);
    auto* sums = reinterpret_cast<std::uint16_t*>(s.target.data());
    s.pixels.resize(static_cast<std::size_t>(s.width) * 4);
    for (int pass = 0; pass < 7; ++pass) {
        const int columns = static_cast<int>(PNG_PASS_COLS(static_cast<png_uint_32>(s.width), pass));
        const int rows = static_cast<int>(PNG_PASS_ROWS(static_cast<png_uint_32>(s.height), pass));
        if (columns == 0 || rows == 0) continue;  // libpng skips an empty pass
        for (int py = 0; py < rows; ++py) {
            png_read_row(s.png, s.pixels.data(), nullptr);
            if (s.hasAlpha) premultiplyRow(s.pixels.data(), static_cast<std::size_t>(columns) * 4);
            const int y = static_cast<int>(PNG_ROW_FROM_PASS_ROW(static_cast<png_uint_32>(py), pass));
            std::uint16_t* line = sums + static_cast<std::size_t>(s.cellOfRow[y]) * s.sumsWidth * 4;
            const std::uint8_t* in = s.pixels.data();
            for (int px = 0; px < columns; ++px, in += 4) {
                const int x = static_cast<int>(PNG_COL_FROM_PASS_COL(static_cast<png_uint_32>(px), pass));
                std::uint16_t* cell = line + static_cast<std::size_t>(s.cellOfColumn[x]) * 4;
                cell[0] = static_cast<std::uint16_t>(cell[0] + in[0]);
                cell[1] = static_cast<std::uint16_t>(cell[1] + in[1]);
                cell[2] = static_cast<std::uint16_t>(cell[2] + in[2]);
                cell[3] = static_cast<std::uint16_t>(cell[3] + in[3]);
            }
        }
    }
    s.cellsRead = true;
}

// The cells' means, written over their sums from the front (pixel i's four bytes lie at or
// before its own sums, and past every earlier pixel's): s.target then holds the cells' picture.
void writeCellMeans(PngState& s) {
    const auto* sums = reinterpret_cast<const std::uint16_t*>(s.target.data());
    std::uint8_t* out = s.target.data();
    for (int ty = 0; ty < s.sumsHeight; ++ty) {
        for (int tx = 0; tx < s.sumsWidth; ++tx, sums += 4, out += 4) {
            const std::uint32_t n = s.columnsInCell[tx] * s.rowsInCell[ty];
            const std::uint32_t b = sums[0], g = sums[1], r = sums[2], a = sums[3];
            out[0] = static_cast<std::uint8_t>((b + n / 2) / n);
            out[1] = static_cast<std::uint8_t>((g + n / 2) / n);
            out[2] = static_cast<std::uint8_t>((r + n / 2) / n);
            out[3] = static_cast<std::uint8_t>((a + n / 2) / n);
        }
    }
}

bool runDecode(PngState& s, bool headerOnly) {
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s, onError, onWarning, nullptr, boundedMalloc, freeMemory);
    if (!s.png) return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info || setjmp(png_jmpbuf(s.png))) {
        png_destroy_read_struct(&s.png, &s.info, nullptr);
        return false;
    }
    png_set_user_limits(s.png, 1u << 20, 1u << 20);
    readHeader(s);
    if (headerOnly) {
        png_destroy_read_struct(&s.png, &s.info, nullptr);
        return true;
    }
    // A shrinking decode holds the target, never the picture: only its work is bounded. A whole
    // decode holds the picture, which the bitmap's own bound limits.
    const bool acceptable = s.targetWidth > 0 ? PngCodec::canShrink(s.width, s.height, s.targetWidth, s.targetHeight)
                                              : Bitmap::isAcceptableSize(s.width, s.height);
    if (!acceptable) {
        s.refusedSize = true;
        png_destroy_read_struct(&s.png, &s.info, nullptr);
        return false;
    }
    png_set_expand(s.png);
    png_set_strip_16(s.png);
    png_set_gray_to_rgb(s.png);
    png_set_bgr(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    // An interlaced picture past the bound is read as its seven passes are stored (small
    // pictures of their own), not put together whole.
    const bool byPasses = s.targetWidth > 0 && s.interlaced &&
                          static_cast<long long>(s.width) * s.height > PngCodec::kMaxInterlacedPixels;
    if (!byPasses) png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    std::size_t stride = static_cast<std::size_t>(s.width) * 4;
    if (png_get_rowbytes(s.png, s.info) != stride) png_error(s.png, "unexpected row layout");
    if (byPasses) {
        readPassesIntoSums(s);
        png_read_end(s.png, nullptr);
        png_destroy_read_struct(&s.png, &s.info, nullptr);
        return true;
    }
    if (s.targetWidth > 0 && !s.interlaced) {
        // One row at a time: the picture is never held whole.
        const std::size_t targetStride = Bitmap::strideForWidth(s.targetWidth, Bitmap::Format::ARGB32);
        s.target = Bitmap::allocatePixels(s.targetWidth, s.targetHeight, Bitmap::Format::ARGB32);
        if (!s.target) png_error(s.png, "no memory for the target");
        s.pixels.resize(stride);
        // Kept in the state, not this frame: a libpng error jumps out of it without unwinding.
        s.resampler = std::make_unique<AreaResampler>(s.width, s.height, s.targetWidth, s.targetHeight, s.target.data(),
                                                      targetStride);
        for (int y = 0; y < s.height; ++y) {
            png_read_row(s.png, s.pixels.data(), nullptr);
            if (s.hasAlpha) premultiplyRow(s.pixels.data(), stride);
            s.resampler->addRow(s.pixels.data());
        }
        png_read_end(s.png, nullptr);
        png_destroy_read_struct(&s.png, &s.info, nullptr);
        return true;
    }
    s.pixels.resize(stride * static_cast<std::size_t>(s.height));
    s.rows.resize(static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) s.rows[y] = s.pixels.data() + stride * y;
    png_read_image(s.png, s.rows.data());
    png_read_end(s.png, nullptr);
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return true;
}

bool runEncode(PngState& s, const Bitmap& bitmap, bool withAlpha) {
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, onError, onWarning);
    if (!s.png) return false;
    s.info = png_create_info_struct(s.png);
    if (!s.info || setjmp(png_jmpbuf(s.png))) {
        png_destroy_write_struct(&s.png, &s.info);
        return false;
    }
    png_set_write_fn(s.png, &s, writeToMemory, flushMemory);
    bool grey = bitmap.format() == Bitmap::Format::Gray8;
    int colorType = grey ? PNG_COLOR_TYPE_GRAY : (withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(bitmap.width()), static_cast<png_uint_32>(bitmap.height()),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    if (!grey) {
        png_set_bgr(s.png);
        if (!withAlpha) png_set_filler(s.png, 0, PNG_FILLER_AFTER);
    }
    png_write_image(s.png, s.rows.data());
    png_write_end(s.png, nullptr);
    png_destroy_write_struct(&s.png, &s.info);
    return true;
}

}  // namespace

bool PngCodec::canShrink(int width, int height, int targetWidth, int targetHeight) {
    return AreaResampler::canResample(width, height, targetWidth, targetHeight) &&
           static_cast<long long>(width) * height <= kMaxShrunkPixels &&
           Bitmap::isAcceptableSize(targetWidth, targetHeight);
}

bool PngCodec::looksLikePng(const std::uint8_t* data, std::size_t size) {
    return data && size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

std::optional<PngCodec::Info> PngCodec::readInfo(const std::uint8_t* data, std::size_t size) {
    if (!looksLikePng(data, size)) return std::nullopt;
    auto s = std::make_unique<PngState>();
    s->input = data;
    s->inputSize = size;
    if (!runDecode(*s, true)) return std::nullopt;
    return Info{s->width, s->height, s->hasAlpha};
}

std::shared_ptr<Bitmap> PngCodec::decode(const std::uint8_t* data, std::size_t size) {
    if (!looksLikePng(data, size)) {
        foundation::log("PNG decode: not a PNG file");
        return nullptr;
    }
    auto s = std::make_unique<PngState>();
    s->input = data;
    s->inputSize = size;
    if (!runDecode(*s, false)) {
        if (s->refusedSize) {
            foundation::log("PNG decode: image too large (" + std::to_string(s->width) + " x " +
                            std::to_string(s->height) + " pixels)");
        } else {
            foundation::log("PNG decode failed: " + s->message);
        }
        return nullptr;
    }
    // Rows arrive as straight BGRA; the bitmap layout is premultiplied.
    if (s->hasAlpha) {
        for (std::size_t i = 0; i < s->pixels.size(); i += 4) {
            std::uint8_t a = s->pixels[i + 3];
            if (a == 255) continue;
            s->pixels[i] = premultiply(s->pixels[i], a);
            s->pixels[i + 1] = premultiply(s->pixels[i + 1], a);
            s->pixels[i + 2] = premultiply(s->pixels[i + 2], a);
        }
    }
    return Bitmap::create(s->width, s->height, Bitmap::Format::ARGB32, std::move(s->pixels));
}

std::shared_ptr<Bitmap> PngCodec::decodeToSize(const std::uint8_t* data, std::size_t size, int width, int height) {
    auto info = readInfo(data, size);
    if (!info) {
        foundation::log("PNG decode: not a readable PNG file");
        return nullptr;
    }
    if (width == info->width && height == info->height) return decode(data, size);
    if (!canShrink(info->width, info->height, width, height)) {
        foundation::log("PNG decode: cannot shrink " + std::to_string(info->width) + " x " + std::to_string(info->height) +
                        " pixels to " + std::to_string(width) + " x " + std::to_string(height));
        return nullptr;
    }
    auto s = std::make_unique<PngState>();
    s->input = data;
    s->inputSize = size;
    s->targetWidth = width;
    s->targetHeight = height;
    // Read by passes (when it comes to that), the cells are made small enough for their sums.
    const auto cellsFor = [](int whole, int target) {
        return std::max(target, static_cast<int>((static_cast<long long>(whole) + kMaxCellSide - 1) / kMaxCellSide));
    };
    s->sumsWidth = cellsFor(info->width, width);
    s->sumsHeight = cellsFor(info->height, height);
    if (!runDecode(*s, false)) {
        if (s->refusedSize) {
            foundation::log(std::string("PNG decode: ") + (s->interlaced ? "interlaced " : "") + "image too large (" +
                            std::to_string(s->width) + " x " + std::to_string(s->height) + " pixels)");
        } else {
            foundation::log("PNG decode failed: " + s->message);
        }
        return nullptr;
    }
    if (s->cellsRead) {
        writeCellMeans(*s);
        auto cells = Bitmap::createWithMemory(s->sumsWidth, s->sumsHeight, Bitmap::Format::ARGB32, std::move(s->target));
        if (!cells || (s->sumsWidth == width && s->sumsHeight == height)) return cells;
        return areaResampleBitmap(*cells, width, height);
    }
    if (s->target) return Bitmap::createWithMemory(width, height, Bitmap::Format::ARGB32, std::move(s->target));
    // An interlaced picture arrives in passes over the whole image: it was decoded whole (it is
    // small enough), and is shrunk now.
    if (s->hasAlpha) premultiplyRow(s->pixels.data(), s->pixels.size());
    auto whole = Bitmap::create(s->width, s->height, Bitmap::Format::ARGB32, std::move(s->pixels));
    return whole ? areaResampleBitmap(*whole, width, height) : nullptr;
}

std::optional<std::vector<std::uint8_t>> PngCodec::encode(const Bitmap& bitmap) {
    if (bitmap.width() <= 0 || bitmap.height() <= 0) return std::nullopt;
    auto s = std::make_unique<PngState>();
    bool withAlpha = false;
    std::size_t stride = bitmap.bytesPerRow();
    if (bitmap.format() == Bitmap::Format::ARGB32) {
        withAlpha = !bitmap.isOpaque();
        // Straight (unpremultiplied) copy of the rows.
        s->pixels.assign(bitmap.data(), bitmap.data() + bitmap.dataSize());
        if (withAlpha) {
            for (std::size_t i = 0; i < s->pixels.size(); i += 4) {
                std::uint8_t a = s->pixels[i + 3];
                if (a == 255) continue;
                s->pixels[i] = unpremultiply(s->pixels[i], a);
                s->pixels[i + 1] = unpremultiply(s->pixels[i + 1], a);
                s->pixels[i + 2] = unpremultiply(s->pixels[i + 2], a);
            }
        }
    } else {
        s->pixels.assign(bitmap.data(), bitmap.data() + bitmap.dataSize());
    }
    s->rows.resize(static_cast<std::size_t>(bitmap.height()));
    for (int y = 0; y < bitmap.height(); ++y) s->rows[y] = s->pixels.data() + stride * y;
    if (!runEncode(*s, bitmap, withAlpha)) {
        foundation::log("PNG encode failed: " + s->message);
        return std::nullopt;
    }
    return std::move(s->output);
}

}  // namespace platform::graphics
