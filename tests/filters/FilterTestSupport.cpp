/*
 * Supplies filter tests with resource files, synthetic pictures, a one-frame render and a
 * comparison against a CPU model. A test typically fills a ResourceFolder, builds a picture, sends
 * it through renderThrough and gives input and output to worstAgainst with its formula. The folder
 * switches process-wide state, namely an environment variable, the bundle and the named image
 * cache, so it must exist before a filter loads its images, and two of them must not overlap.
 * Pictures are stored as blue, green, red, alpha bytes.
 */
#include "FilterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "gpu/RastelContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PngCodec.h"
#include "support/TestSupport.h"

namespace filtertest {

ResourceFolder::ResourceFolder() : root_(snapora::testing::makeTempDir("filter-resources")) {
    if (const char* p = std::getenv("SNAPORA_RESOURCES")) previous_ = p;
    // The variable changes before the two resets, so that whatever is looked up afterwards sees
    // the new root. Tests reuse file names with different contents, and a cached image would bring
    // back the previous test's picture.
    setenv("SNAPORA_RESOURCES", root_.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    platform::graphics::Image::clearNamedImageCache();
}

ResourceFolder::~ResourceFolder() {
    setenv("SNAPORA_RESOURCES", previous_.c_str(), 1);
    platform::foundation::Bundle::resetForTesting();
    platform::graphics::Image::clearNamedImageCache();
}

void ResourceFolder::writeBytes(const std::string& relative, const std::vector<std::uint8_t>& bytes) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ResourceFolder::writeImage(const std::string& relative, const Bitmap& bitmap, bool reversed) {
    // The bytes are PNG whatever the name's extension says; being lossless, it keeps grey levels
    // exact.
    auto bytes = platform::graphics::PngCodec::encode(bitmap).value();
    if (reversed) std::reverse(bytes.begin(), bytes.end());
    writeBytes(relative, bytes);
}

std::shared_ptr<Bitmap> solid(int w, int h, RGB c) {
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return gputest::makeSolid(w, h, byte(c.r), byte(c.g), byte(c.b));
}

std::shared_ptr<Bitmap> ramp(int w, int h, int blue) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Whole-number division: 16 pixels step by exactly 17, 32 pixels go 0, 8, 16, 24. A
            // width of 1 would divide by zero and gets red 0.
            const int red = w > 1 ? x * 255 / (w - 1) : 0;
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(255 - red),
                                       static_cast<std::uint8_t>(red), 255});
        }
    }
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, std::move(bytes));
}

std::shared_ptr<Bitmap> grey(int w, int h, int level) {
    return gputest::makeSolid(w, h, static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level),
                              static_cast<std::uint8_t>(level));
}

std::shared_ptr<Bitmap> identityLookup() {
    std::vector<std::uint8_t> bytes(512 * 512 * 4);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            // Blue picks one of 8x8 tiles, red runs across a tile and green down it. Pixel (70,
            // 130) is in tile 2 x 8 + 1 = 17, with red step 6 and green step 2.
            const int blue = (y / 64) * 8 + x / 64;
            const int red = (x % 64) * 255 / 63, green = (y % 64) * 255 / 63;
            std::uint8_t* p = &bytes[(static_cast<size_t>(y) * 512 + x) * 4];
            p[0] = static_cast<std::uint8_t>(blue * 255 / 63);
            p[1] = static_cast<std::uint8_t>(green);
            p[2] = static_cast<std::uint8_t>(red);
            p[3] = 255;
        }
    }
    return Bitmap::create(512, 512, Bitmap::Format::ARGB32, std::move(bytes));
}

std::shared_ptr<const Bitmap> renderThrough(const std::shared_ptr<RastelOutput>& stage,
                                            const std::shared_ptr<RastelOutput>& output, std::shared_ptr<Bitmap> bitmap) {
    auto source = RastelMake<gputest::TestImageSource>(std::move(bitmap));
    source->addTarget(std::dynamic_pointer_cast<RastelInput>(stage));
    // The request must come before the frame it is to keep.
    output->useNextFrameForImageCapture();
    source->processFrame();
    auto result = output->newCGImageFromCurrentlyProcessedOutput();
    // Detaches the stage, so a test can render it again from a new source.
    source->removeAllTargets();
    return result;
}

int worstAgainst(const Bitmap& input, const Bitmap& output, const std::function<RGB(RGB, double, double)>& model) {
    // Above 255, the largest real difference, so a wrong size fails any tolerance.
    if (input.width() != output.width() || input.height() != output.height()) return 999;
    int worst = 0;
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (int y = 0; y < input.height(); ++y) {
        for (int x = 0; x < input.width(); ++x) {
            const auto p = gputest::pixelOf(input, x, y), q = gputest::pixelOf(output, x, y);
            const RGB e = model({p.r / 255.0, p.g / 255.0, p.b / 255.0}, (x + 0.5) / input.width(),
                                (y + 0.5) / input.height());
            worst = std::max({worst, std::abs(byte(e.r) - q.r), std::abs(byte(e.g) - q.g), std::abs(byte(e.b) - q.b)});
        }
    }
    return worst;
}

}  // namespace filtertest
