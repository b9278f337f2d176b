#include "platform/graphics/BmpCodec.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/foundation/Log.h"

namespace platform::graphics {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

std::int32_t readInt32(const std::uint8_t* p) {
    std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    std::int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

std::shared_ptr<Bitmap> refuse(const std::string& why) {
    foundation::log("BmpCodec: " + why);
    return nullptr;
}

// OpenCV's image codecs bring some 70 libraries of their own (GDAL, DICOM, HDF and more) whose
// loading and symbol binding cost every start of the process about 90 ms before main; BMP
// documents are rare, so the library is opened on the first one instead of linked.
using DecodeFunction = cv::Mat (*)(cv::InputArray, int);
// cv::imdecode(InputArray, int) under the C++ ABI's name; the check below fails the build if the
// header no longer declares that overload.
constexpr const char* kDecodeSymbol = "_ZN2cv8imdecodeERKNS_11_InputArrayEi";
static_assert(std::is_same_v<decltype(static_cast<DecodeFunction>(&cv::imdecode)), DecodeFunction>);

// nullptr (one log line, once) when the library or the function cannot be found.
DecodeFunction decodeFunction() {
    static const DecodeFunction function = []() -> DecodeFunction {
        void* library = ::dlopen(SNAPORA_OPENCV_IMGCODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            foundation::log(std::string("BmpCodec: OpenCV's image codecs cannot be loaded: ") + (why ? why : "unknown"));
            return nullptr;
        }
        auto* found = reinterpret_cast<DecodeFunction>(::dlsym(library, kDecodeSymbol));
        if (!found) foundation::log("BmpCodec: OpenCV's image codecs have no imdecode");
        return found;
    }();
    return function;
}

}  // namespace

bool BmpCodec::looksLikeBmp(const std::uint8_t* data, std::size_t size) {
    return data && size >= 2 && data[0] == 'B' && data[1] == 'M';
}

std::optional<BmpCodec::Info> BmpCodec::readInfo(const std::uint8_t* data, std::size_t size) {
    if (!looksLikeBmp(data, size) || size < kFileHeaderSize + 12) return std::nullopt;
    // 12-byte core headers keep 16-bit sides.
    const std::int32_t headerSize = readInt32(data + kFileHeaderSize);
    if (headerSize == 12) return Info{data[18] | data[19] << 8, data[20] | data[21] << 8};
    if (headerSize >= 40) return Info{readInt32(data + 18), std::llabs(static_cast<long long>(readInt32(data + 22)))};
    return std::nullopt;
}

std::shared_ptr<Bitmap> BmpCodec::decode(const std::uint8_t* data, std::size_t size) {
    if (!looksLikeBmp(data, size) || size < kFileHeaderSize + 12) return refuse("not a BMP document");
    // The size from the info header before anything is allocated.
    const auto info = readInfo(data, size);
    if (!info) return refuse("unknown BMP header");
    const long long width = info->width;
    const long long height = info->height;
    if (!Bitmap::isAcceptableSize(width, height))
        return refuse("a " + std::to_string(width) + " x " + std::to_string(height) + " BMP is refused");

    const DecodeFunction imdecode = decodeFunction();
    if (!imdecode) return refuse("no decoder for BMP documents");
    cv::Mat decoded;
    try {
        const cv::Mat bytes(1, static_cast<int>(size), CV_8UC1, const_cast<std::uint8_t*>(data));
        decoded = imdecode(bytes, cv::IMREAD_UNCHANGED);
    } catch (const std::exception& e) {
        return refuse(std::string("decoding failed: ") + e.what());
    }
    if (decoded.empty() || decoded.depth() != CV_8U) return refuse("the BMP document cannot be read");
    const int channels = decoded.channels();
    if (channels != 1 && channels != 3 && channels != 4) return refuse("unexpected BMP channel count");

    const int w = decoded.cols;
    const int h = decoded.rows;
    const std::size_t stride = Bitmap::strideForWidth(w, Bitmap::Format::ARGB32);
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = decoded.ptr<std::uint8_t>(y);
        auto* out = reinterpret_cast<std::uint32_t*>(pixels.data() + stride * static_cast<std::size_t>(y));
        for (int x = 0; x < w; ++x, in += channels) {
            std::uint8_t b = in[0], g = in[0], r = in[0], a = 255;
            if (channels >= 3) {
                g = in[1];
                r = in[2];
            }
            if (channels == 4) a = in[3];
            out[x] = std::uint32_t(a) << 24 | std::uint32_t(premultiply(r, a)) << 16 |
                     std::uint32_t(premultiply(g, a)) << 8 | premultiply(b, a);
        }
    }
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(pixels));
}

}  // namespace platform::graphics
