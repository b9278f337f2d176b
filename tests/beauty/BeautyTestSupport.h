// Shared set-up of the beauty engine tests: engine reset, the build's cascades, and the
// fixture photos as engine pixels (blue, green, red, alpha, premultiplied, rows packed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "beauty/engine/BeautyEngine.h"
#include "filters/SPXFilterHelper.h"
#include "platform/graphics/Image.h"
#include "support/TestSupport.h"

namespace beautytest {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
    std::uint8_t* at(int x, int y) { return &bytes[(std::size_t(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &bytes[(std::size_t(y) * width + x) * 4]; }
};

// Leaves the process-wide engine as at start: no image, no face, no detector, ring of 50.
inline void resetEngine() {
    BeautyEngineReleaseFaceDetect();
    BeautyEngineSetImage(nullptr, 0, 0, 0, 0, 0);
    BeautyEngineSetImage(nullptr, 0, 0, 0, 0, 0);  // the second clears the face flag
    BeautyEngineSetUndoLimit(50);
}

inline std::string cascadeDirectory() {
    return (snapora::testing::buildResourcesPath() / "cosmetic.bundle" / "harr_files").string();
}

inline Pixels loadFixture(const std::string& relative) {
    auto image = platform::graphics::Image::imageWithContentsOfFile(snapora::testing::fixturePath(relative).string());
    Pixels p;
    if (!image) return p;
    p.bytes = SPXFilterHelper::bitmapFromImage_alphaPremultiply(image, false);
    p.width = static_cast<int>(image->size().width * image->scale());
    p.height = static_cast<int>(image->size().height * image->scale());
    return p;
}

inline Pixels portrait() { return loadFixture("camera/portrait-astronaut.png"); }

// A smooth synthetic picture: gradients in each channel, opaque.
inline Pixels gradient(int width, int height) {
    Pixels p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* q = p.at(x, y);
            q[0] = static_cast<std::uint8_t>(40 + (x * 150) / width);
            q[1] = static_cast<std::uint8_t>(60 + (y * 150) / height);
            q[2] = static_cast<std::uint8_t>(120 + ((x + y) * 100) / (width + height));
            q[3] = 255;
        }
    return p;
}

inline _Operation emptyOperation() {
    _Operation op{};
    return op;
}

// Renders through the engine into a copy of `previous` (the held image when empty).
inline std::vector<std::uint8_t> render(_Operation op, const Pixels& held, int touchCached = 0,
                                        std::vector<std::uint8_t> previous = {}) {
    if (previous.empty()) previous = held.bytes;
    const int code = BeautyEngineApplyOperations(&op, previous.data(), touchCached, held.width, held.height, held.width * 4);
    if (code != 0) return {};
    return previous;
}

inline int countDifferent(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace beautytest
