#include "platform/graphics/JpegCodec.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/foundation/Log.h"
#include "platform/graphics/AreaResampler.h"
#include "platform/graphics/ImageSource.h"

namespace platform::graphics {

namespace {

// libjpeg's default error handler ends the process; this one jumps back to the caller instead
// and remembers the message. Warnings that mean the data is damaged or cut short are turned
// into failures too, because the library would otherwise hand out a half-grey picture.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool damaged = false;
    char message[JMSG_LENGTH_MAX] = {0};
};

void onFatalError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        if (!err->damaged) {
            err->damaged = true;
            (*cinfo->err->format_message)(cinfo, err->message);
        }
        break;
    default:
        break;
    }
}

void installErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.base);
    err.base.error_exit = onFatalError;
    err.base.emit_message = onMessage;
}

// Everything the decoder changes after setjmp lives here, outside the jumping frame.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    PixelMemory pixels;
    std::vector<std::uint8_t> row;
    int width = 0;
    int height = 0;
    bool refusedSize = false;
    bool outOfMemory = false;
    std::uint64_t refusedCoefficientBytes = 0;  // a file of several scans refused for its coefficients
    // When set, the decoder writes row y where rowFor(y) says (the picture then never exists
    // whole; nullptr stops the decode) and reports the rows decoded so far to onRows, every few
    // rows and once at the end: a resampler beside it takes them as they come.
    std::function<std::uint8_t*(int)> rowFor;
    std::function<void(int)> onRows;
    int expectedWidth = 0;  // the output size rowFor's rows are made for
    int expectedHeight = 0;
};

// Only the scales whose inverse DCT libjpeg-turbo runs in SIMD code: the others (3/8, 5/8, 6/8,
// 7/8) use its plain C transforms, and measured on a 12-megapixel photo a 6/8 decode takes
// 50-55 ms against 28 ms for the full one, so a larger decode followed by the area resample
// that follows anyway is the cheaper road.
unsigned pickScaleNumerator(int longSide, int minLongSide) {
    if (minLongSide <= 0 || longSide <= 0) return 8;
    for (unsigned num : {1u, 2u, 4u}) {
        long scaled = (static_cast<long>(longSide) * num + 7) / 8;
        if (scaled >= minLongSide) return num;
    }
    return 8;
}

// Area resampling of a decoded picture on a thread of its own, row by row as the decoder writes
// the rows: each target row is written as soon as the source rows under it have arrived, so the
// resample ends a few rows after the decode. The decoder writes into a ring of rows that the
// resampler frees as it goes: the picture at its decoded size is never held whole (46 MB for
// 12 megapixels), and its rows are read back while still in the processor's cache.
class RowResampler {
public:
    static constexpr int kRingRows = 256;

    // Worth a thread: a picture of a few megapixels (smaller ones are resampled after the decode).
    static bool worthwhile(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
        return static_cast<long>(sourceWidth) * sourceHeight >= 2'000'000 &&
               AreaResampler::canResample(sourceWidth, sourceHeight, targetWidth, targetHeight);
    }

    RowResampler(int sourceWidth, int sourceHeight, std::uint8_t* target, int targetWidth, int targetHeight,
                 std::size_t targetStride)
        : sourceStride_(static_cast<std::size_t>(sourceWidth) * 4),
          sourceHeight_(sourceHeight),
          ring_(PixelMemory::allocate(sourceStride_ * kRingRows)),
          resampler_(sourceWidth, sourceHeight, targetWidth, targetHeight, target, targetStride) {
        worker_ = std::thread([this] { run(); });
    }
    RowResampler(const RowResampler&) = delete;
    RowResampler& operator=(const RowResampler&) = delete;
    ~RowResampler() { finish(false); }

    // Where the decoder writes source row y, once the row it replaces has been taken.
    std::uint8_t* rowFor(int y) {
        if (!ring_) return nullptr;  // no memory for the ring: the decode stops and fails
        if (taken_.load(std::memory_order_acquire) <= y - kRingRows) {
            std::unique_lock lock(mutex_);
            roomMade_.wait(lock, [&] { return abandoned_ || taken_.load(std::memory_order_acquire) > y - kRingRows; });
            if (abandoned_) return nullptr;
        }
        return ring_.data() + sourceStride_ * static_cast<std::size_t>(y % kRingRows);
    }

    void rowsReady(int rows) {
        {
            std::lock_guard lock(mutex_);
            ready_ = rows;
        }
        rowsArrived_.notify_one();
    }

    // Waits for the worker; `complete` false abandons the remaining rows.
    void finish(bool complete) {
        if (!worker_.joinable()) return;
        if (!complete) {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        rowsArrived_.notify_one();
        worker_.join();
    }

private:
    void run() {
        int done = 0;
        while (done < sourceHeight_) {
            int ready = 0;
            {
                std::unique_lock lock(mutex_);
                rowsArrived_.wait(lock, [&] { return abandoned_ || ready_ > done; });
                if (abandoned_) return;
                ready = ready_;
            }
            for (; done < ready; ++done) {
                resampler_.addRow(ring_.data() + sourceStride_ * static_cast<std::size_t>(done % kRingRows));
            }
            {
                std::lock_guard lock(mutex_);
                taken_.store(done, std::memory_order_release);
            }
            roomMade_.notify_one();
        }
    }

    std::size_t sourceStride_;
    int sourceHeight_;
    PixelMemory ring_;  // uninitialised: every row is written before it is read
    AreaResampler resampler_;
    std::mutex mutex_;
    std::condition_variable rowsArrived_;
    std::condition_variable roomMade_;
    int ready_ = 0;
    std::atomic<int> taken_{0};
    bool abandoned_ = false;
    std::thread worker_;
};

// Adobe CMYK files store inverted ink values; both kinds end as premultiplied opaque BGRA.
void cmykRowToBGRA(const std::uint8_t* in, std::uint8_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        int c = in[4 * x], m = in[4 * x + 1], y = in[4 * x + 2], k = in[4 * x + 3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        out[4 * x + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        out[4 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[4 * x + 0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[4 * x + 3] = 255;
    }
}

// A progressive file (or any of several scans) is held whole as coefficients before its first
// row, at any output size: one whose coefficients pass this is refused as too large, as an
// interlaced PNG is past PngCodec::kMaxInterlacedPixels. It is a 16-megapixel picture with full
// chroma (two bytes per sample), 32 megapixels with the usual halved chroma.
constexpr std::uint64_t kMaxProgressiveCoefficientBytes = 96ull << 20;

// What libjpeg allocates for a file of several scans: every component's DCT blocks, padded to
// whole MCUs, 64 coefficients of two bytes each.
std::uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
    std::uint64_t total = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        const auto roundUp = [](std::uint64_t n, std::uint64_t k) { return k ? (n + k - 1) / k * k : n; };
        total += roundUp(c.width_in_blocks, static_cast<std::uint64_t>(c.h_samp_factor)) *
                 roundUp(c.height_in_blocks, static_cast<std::uint64_t>(c.v_samp_factor)) * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

bool runDecode(DecodeState& s, const std::uint8_t* data, std::size_t size, int minLongSide) {
    jpeg_decompress_struct& cinfo = s.cinfo;
    installErrorManager(s.err);
    cinfo.err = &s.err.base;
    if (setjmp(s.err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // A progressive file (or any of several scans) is held whole as coefficients until its last
    // scan, whatever size it is decoded to: its memory is bounded before anything is allocated.
    if (jpeg_has_multiple_scans(&cinfo)) {
        if (const auto bytes = coefficientBytes(cinfo); bytes > kMaxProgressiveCoefficientBytes) {
            s.refusedCoefficientBytes = bytes;
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Colour and grey files decode straight into the bitmap's layout (opaque, so premultiplied
    // as they stand): no conversion pass afterwards. CMYK needs one, row by row.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo.scale_num = pickScaleNumerator(std::max<int>(cinfo.image_width, cinfo.image_height), minLongSide);
    cinfo.scale_denom = 8;
    // What is held is the decoded size, or only a ring of its rows when they go to a resampler:
    // a picture past the bitmap's bound is still shown reduced (a file of several scans is
    // bounded by its coefficients above).
    jpeg_calc_output_dimensions(&cinfo);
    if (!s.rowFor && !Bitmap::isAcceptableSize(cinfo.output_width, cinfo.output_height)) {
        s.refusedSize = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    s.width = static_cast<int>(cinfo.output_width);
    s.height = static_cast<int>(cinfo.output_height);
    std::size_t stride = static_cast<std::size_t>(s.width) * 4;
    if (s.rowFor) {
        if (s.width != s.expectedWidth || s.height != s.expectedHeight) {
            std::snprintf(s.err.message, sizeof s.err.message, "reduced to %d x %d, not %d x %d", s.width, s.height,
                          s.expectedWidth, s.expectedHeight);
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    } else {
        // Every row is written by the decoder, so the memory is not cleared first.
        s.pixels = Bitmap::allocatePixels(s.width, s.height, Bitmap::Format::ARGB32);
        if (!s.pixels) {
            s.outOfMemory = true;
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    if (cmyk) s.row.resize(stride);
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* target =
            s.rowFor ? s.rowFor(static_cast<int>(cinfo.output_scanline)) : s.pixels.data() + stride * cinfo.output_scanline;
        if (!target) break;
        JSAMPROW rowPointer = cmyk ? s.row.data() : target;
        if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1) break;
        if (cmyk) cmykRowToBGRA(s.row.data(), target, s.width, cinfo.saw_Adobe_marker);
        if (s.err.damaged) break;
        if (s.onRows && (cinfo.output_scanline % 16 == 0 || cinfo.output_scanline == cinfo.output_height)) {
            s.onRows(static_cast<int>(cinfo.output_scanline));
        }
    }
    const bool complete = !s.err.damaged && cinfo.output_scanline == cinfo.output_height;
    if (complete) jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return complete && !s.err.damaged && (s.rowFor || !s.pixels.empty());
}

struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long bufferSize = 0;
};

bool runEncode(EncodeState& s, const Bitmap& bitmap, int quality, bool fullChroma) {
    jpeg_compress_struct& cinfo = s.cinfo;
    installErrorManager(s.err);
    cinfo.err = &s.err.base;
    if (setjmp(s.err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &s.buffer, &s.bufferSize);
    cinfo.image_width = static_cast<JDIMENSION>(bitmap.width());
    cinfo.image_height = static_cast<JDIMENSION>(bitmap.height());
    bool grey = bitmap.format() == Bitmap::Format::Gray8;
    cinfo.input_components = grey ? 1 : 4;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (fullChroma && !grey) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bitmap.data() + bitmap.bytesPerRow() * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool JpegCodec::looksLikeJpeg(const std::uint8_t* data, std::size_t size) {
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::optional<JpegCodec::Info> JpegCodec::readInfo(const std::uint8_t* data, std::size_t size) {
    if (!looksLikeJpeg(data, size)) return std::nullopt;
    auto s = std::make_unique<DecodeState>();
    installErrorManager(s->err);
    s->cinfo.err = &s->err.base;
    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&s->cinfo);
    jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s->cinfo, TRUE);
    Info info{static_cast<int>(s->cinfo.image_width), static_cast<int>(s->cinfo.image_height),
              s->cinfo.num_components};
    jpeg_destroy_decompress(&s->cinfo);
    return info;
}

namespace {

void logDecodeFailure(const DecodeState& s) {
    if (s.refusedSize) {
        foundation::log("JPEG decode: image too large (" + std::to_string(s.cinfo.image_width) + " x " +
                        std::to_string(s.cinfo.image_height) + " pixels)");
    } else if (s.refusedCoefficientBytes) {
        foundation::log("JPEG decode: a progressive " + std::to_string(s.cinfo.image_width) + " x " +
                        std::to_string(s.cinfo.image_height) + " image needs " +
                        std::to_string(s.refusedCoefficientBytes >> 20) + " MB of coefficients, more than " +
                        std::to_string(kMaxProgressiveCoefficientBytes >> 20) + " MB");
    } else if (s.outOfMemory) {
        // The bitmap's allocation said why in its own line.
    } else {
        foundation::log(std::string("JPEG decode failed: ") + s.err.message);
    }
}

}  // namespace

std::shared_ptr<Bitmap> JpegCodec::decode(const std::uint8_t* data, std::size_t size, int minLongSide) {
    if (!looksLikeJpeg(data, size)) {
        foundation::log("JPEG decode: not a JPEG file");
        return nullptr;
    }
    auto s = std::make_unique<DecodeState>();
    if (!runDecode(*s, data, size, minLongSide)) {
        logDecodeFailure(*s);
        return nullptr;
    }
    return Bitmap::createWithMemory(s->width, s->height, Bitmap::Format::ARGB32, std::move(s->pixels));
}

std::shared_ptr<Bitmap> JpegCodec::decodeToSize(const std::uint8_t* data, std::size_t size, int width, int height) {
    if (!looksLikeJpeg(data, size)) {
        foundation::log("JPEG decode: not a JPEG file");
        return nullptr;
    }
    const auto info = readInfo(data, size);
    if (!info) return decode(data, size);  // which says why in the log
    if (width <= 0 || height <= 0 || width > info->width || height > info->height) {
        foundation::log("JPEG decode: cannot reduce " + std::to_string(info->width) + " x " +
                        std::to_string(info->height) + " to " + std::to_string(width) + " x " + std::to_string(height));
        return nullptr;
    }
    auto s = std::make_unique<DecodeState>();
    const int minLongSide = info->width >= info->height ? width : height;
    // The decoder's reduced size, as libjpeg rounds it.
    const unsigned scale = pickScaleNumerator(std::max(info->width, info->height), minLongSide);
    const int reducedWidth = static_cast<int>((static_cast<long>(info->width) * scale + 7) / 8);
    const int reducedHeight = static_cast<int>((static_cast<long>(info->height) * scale + 7) / 8);
    PixelMemory targetMemory;
    std::unique_ptr<RowResampler> resampler;
    if ((reducedWidth != width || reducedHeight != height) &&
        RowResampler::worthwhile(reducedWidth, reducedHeight, width, height)) {
        targetMemory = Bitmap::allocatePixels(width, height, Bitmap::Format::ARGB32);
        if (!targetMemory) return nullptr;  // the allocation said why in its own line
        resampler = std::make_unique<RowResampler>(reducedWidth, reducedHeight, targetMemory.data(), width, height,
                                                   Bitmap::strideForWidth(width, Bitmap::Format::ARGB32));
        s->expectedWidth = reducedWidth;
        s->expectedHeight = reducedHeight;
        s->rowFor = [&](int y) { return resampler->rowFor(y); };
        s->onRows = [&](int rows) { resampler->rowsReady(rows); };
    }
    const bool decoded = runDecode(*s, data, size, minLongSide);
    if (resampler) resampler->finish(decoded);
    if (!decoded) {
        logDecodeFailure(*s);
        return nullptr;
    }
    if (resampler) return Bitmap::createWithMemory(width, height, Bitmap::Format::ARGB32, std::move(targetMemory));
    auto reduced = Bitmap::createWithMemory(s->width, s->height, Bitmap::Format::ARGB32, std::move(s->pixels));
    if (!reduced || (reduced->width() == width && reduced->height() == height)) return reduced;
    return areaResampleBitmap(*reduced, width, height);
}

std::optional<std::vector<std::uint8_t>> JpegCodec::encode(const Bitmap& bitmap, CGFloat quality) {
    if (bitmap.width() <= 0 || bitmap.height() <= 0) return std::nullopt;
    if (!(quality >= 0)) quality = 0;  // also catches NaN
    quality = std::min<CGFloat>(quality, 1);
    int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    auto s = std::make_unique<EncodeState>();
    bool ok = runEncode(*s, bitmap, q, quality >= 0.9f);
    std::optional<std::vector<std::uint8_t>> result;
    if (ok && s->buffer && s->bufferSize > 0) {
        result.emplace(s->buffer, s->buffer + s->bufferSize);
    } else {
        foundation::log(std::string("JPEG encode failed: ") + s->err.message);
    }
    std::free(s->buffer);
    return result;
}

}  // namespace platform::graphics
