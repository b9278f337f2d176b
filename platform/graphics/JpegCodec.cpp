#include "platform/graphics/JpegCodec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/foundation/Log.h"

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
};

unsigned pickScaleNumerator(int longSide, int minLongSide) {
    if (minLongSide <= 0 || longSide <= 0) return 8;
    for (unsigned num = 1; num <= 8; ++num) {
        long scaled = (static_cast<long>(longSide) * num + 7) / 8;
        if (scaled >= minLongSide) return num;
    }
    return 8;
}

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
    if (!Bitmap::isAcceptableSize(cinfo.image_width, cinfo.image_height)) {
        s.refusedSize = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Colour and grey files decode straight into the bitmap's layout (opaque, so premultiplied
    // as they stand): no conversion pass afterwards. CMYK needs one, row by row.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo.scale_num = pickScaleNumerator(std::max<int>(cinfo.image_width, cinfo.image_height), minLongSide);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    s.width = static_cast<int>(cinfo.output_width);
    s.height = static_cast<int>(cinfo.output_height);
    std::size_t stride = static_cast<std::size_t>(s.width) * 4;
    // Every row is written by the decoder, so the memory is not cleared first.
    s.pixels = Bitmap::allocatePixels(s.width, s.height, Bitmap::Format::ARGB32);
    if (!s.pixels) {
        s.outOfMemory = true;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cmyk) s.row.resize(stride);
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* target = s.pixels.data() + stride * cinfo.output_scanline;
        JSAMPROW rowPointer = cmyk ? s.row.data() : target;
        if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1) break;
        if (cmyk) cmykRowToBGRA(s.row.data(), target, s.width, cinfo.saw_Adobe_marker);
        if (s.err.damaged) break;
    }
    if (!s.err.damaged && cinfo.output_scanline == cinfo.output_height) {
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return !s.err.damaged && !s.pixels.empty();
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

std::shared_ptr<Bitmap> JpegCodec::decode(const std::uint8_t* data, std::size_t size, int minLongSide) {
    if (!looksLikeJpeg(data, size)) {
        foundation::log("JPEG decode: not a JPEG file");
        return nullptr;
    }
    auto s = std::make_unique<DecodeState>();
    if (!runDecode(*s, data, size, minLongSide)) {
        if (s->refusedSize) {
            foundation::log("JPEG decode: image too large (" + std::to_string(s->cinfo.image_width) + " x " +
                            std::to_string(s->cinfo.image_height) + " pixels)");
        } else if (s->outOfMemory) {
            // The bitmap's allocation said why in its own line.
        } else {
            foundation::log(std::string("JPEG decode failed: ") + s->err.message);
        }
        return nullptr;
    }
    return Bitmap::createWithMemory(s->width, s->height, Bitmap::Format::ARGB32, std::move(s->pixels));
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
