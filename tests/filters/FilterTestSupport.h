// Fixtures for the filter engine's tests: a resources folder of the test's own (images written
// as PNG under the names the engine reads), rendering a stage over a bitmap, and the CPU side of
// the formulas (colours in 0-1, curve sampling as the GPU's linear filter does it).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../gpu/GpuTestSupport.h"
#include "gpu/RastelOutput.h"

namespace filtertest {

using gputest::Bitmap;

struct RGB {
    double r = 0, g = 0, b = 0;
};

// A resources folder for one test: SNAPORA_RESOURCES points at it while the object lives.
class ResourceFolder {
public:
    ResourceFolder();
    ~ResourceFolder();
    // Writes a grey or colour image (PNG bytes) at the relative path, optionally byte-reversed.
    void writeImage(const std::string& relative, const Bitmap& bitmap, bool reversed = false);
    void writeBytes(const std::string& relative, const std::vector<std::uint8_t>& bytes);
    std::filesystem::path root() const { return root_; }

private:
    std::filesystem::path root_;
    std::string previous_;
};

std::shared_ptr<Bitmap> solid(int w, int h, RGB c);
// A horizontal ramp: x from 0 to 255 in red, green = 255 - red, blue fixed.
std::shared_ptr<Bitmap> ramp(int w, int h, int blue = 64);
// A grey image of one level.
std::shared_ptr<Bitmap> grey(int w, int h, int level);
// An identity 512 x 512 lookup image.
std::shared_ptr<Bitmap> identityLookup();

// Feeds bitmap once through stage (its input) and reads back what output renders.
std::shared_ptr<const Bitmap> renderThrough(const std::shared_ptr<RastelOutput>& stage,
                                            const std::shared_ptr<RastelOutput>& output, std::shared_ptr<Bitmap> bitmap);

// The largest channel difference (0-255) between output and model over every pixel; the model
// gets the input colour and the pixel's texture coordinate.
int worstAgainst(const Bitmap& input, const Bitmap& output, const std::function<RGB(RGB, double s, double t)>& model);

}  // namespace filtertest
