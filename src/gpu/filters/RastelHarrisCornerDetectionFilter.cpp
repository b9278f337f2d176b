/*
 * Finds corners by chaining four filters: derivatives, blur, corner response and thresholded
 * non-maximum suppression. When the last one finishes a frame, its completion block calls
 * extractCornerLocationsFromImageAtFrameTime, which reads the pixels back, turns the lit ones into
 * coordinates and calls cornersDetectedBlock. Pixel buffer and corner list are members reused from
 * frame to frame. The stages exist only after init, and the tuning methods forward to them, so
 * init has to come first.
 */
#include "gpu/filters/RastelHarrisCornerDetectionFilter.h"

#include <GLES2/gl2.h>

#include <chrono>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebuffer.h"
#include "gpu/RastelGaussianBlurFilter.h"
#include "gpu/filters/RastelThresholdedNonMaximumSuppressionFilter.h"
#include "gpu/filters/RastelXYDerivativeFilter.h"
#include "platform/foundation/Log.h"
#include "platform/gl/PixelTransfer.h"

namespace {

// Computes x * y - z * z - 0.04 * (x + y)^2, with z unpacked from 0-1 to the range -1 to 1.
// Strength in both directions, x = y = 0.5 and z = 0, gives 0.21, or 1.05 at sensitivity 5.
// Strength in one direction only, x = 0.5 and y = 0, gives -0.01, so a plain edge does not count
// as a corner.
const char* const kHarrisCornerDetectionFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform lowp float sensitivity;
const mediump float harrisConstant = 0.04;

void main()
{
    mediump vec3 derivativeElements = texture2D(inputImageTexture, textureCoordinate).rgb;
    mediump float derivativeSum = derivativeElements.x + derivativeElements.y;
    mediump float zElement = (derivativeElements.z * 2.0) - 1.0;
    mediump float cornerness = derivativeElements.x * derivativeElements.y - (zElement * zElement) - harrisConstant * derivativeSum * derivativeSum;
    gl_FragColor = vec4(vec3(cornerness * sensitivity), 1.0);
}
)";

// 511 pairs take 1022 floats and have to fit the 1024 allocated for cornersArray; raise both
// together.
constexpr unsigned kMaximumCorners = 511;

}  // namespace

RastelHarrisCornerDetectionFilter::RastelHarrisCornerDetectionFilter()
    : RastelHarrisCornerDetectionFilter(kHarrisCornerDetectionFragmentShaderString) {}

// Keeps the shader text until init builds the stages, so a subclass can change the response alone.
// Its shader should declare the sensitivity uniform, which init sets.
RastelHarrisCornerDetectionFilter::RastelHarrisCornerDetectionFilter(std::string cornerDetectionFragmentShader)
    : cornerDetectionFragmentShader_(std::move(cornerDetectionFragmentShader)) {}

void RastelHarrisCornerDetectionFilter::init() {
    RastelFilterGroup::init();
    derivativeFilter = RastelMake<RastelXYDerivativeFilter>();
    addFilter(derivativeFilter);
    blurFilter = RastelMake<RastelGaussianBlurFilter>();
    addFilter(blurFilter);
    harrisCornerDetectionFilter = RastelMake<RastelFilter>(cornerDetectionFragmentShader_);
    addFilter(harrisCornerDetectionFilter);
    nonMaximumSuppressionFilter = RastelMake<RastelThresholdedNonMaximumSuppressionFilter>();
    addFilter(nonMaximumSuppressionFilter);
    // The group owns the filter and the filter owns the block, so a strong pointer here would form
    // a cycle and the group would never be freed. shared_from_this also requires that a shared_ptr
    // already owns the object, which rules out calling init from a constructor.
    std::weak_ptr<RastelHarrisCornerDetectionFilter> weakSelf =
        std::static_pointer_cast<RastelHarrisCornerDetectionFilter>(shared_from_this());
    nonMaximumSuppressionFilter->setFrameProcessingCompletionBlock([weakSelf](const std::shared_ptr<RastelOutput>&, MediaTime frameTime) {
        if (auto self = weakSelf.lock()) self->extractCornerLocationsFromImageAtFrameTime(frameTime);
    });
    derivativeFilter->addTarget(blurFilter);
    blurFilter->addTarget(harrisCornerDetectionFilter);
    harrisCornerDetectionFilter->addTarget(nonMaximumSuppressionFilter);
    setInitialFilters({derivativeFilter});
    setTerminalFilter(nonMaximumSuppressionFilter);
    // The defaults come last because these setters dereference the stages created above.
    setBlurRadiusInPixels(2.0f);
    setSensitivity(5.0f);
    setThreshold(0.2f);
}

// For a frame 4 wide and 2 high, pixel 6 is column 2 of row 1 and becomes (0.5, 0.5). Positions
// refer to the pixel's corner nearest the origin, so they never reach 1. The caller provides room
// for 1022 floats; once the limit is hit, later pixels in the buffer are ignored. A zero width or
// height returns 0 without dividing.
unsigned RastelHarrisCornerDetectionFilter::cornersFromPixels(const std::uint8_t* pixels, int width, int height,
                                                              GLfloat* corners) {
    unsigned count = 0;
    for (int i = 0; i < width * height && count < kMaximumCorners; ++i) {
        if (pixels[i * 4] == 0) continue;
        corners[count * 2] = static_cast<GLfloat>(i % width) / static_cast<GLfloat>(width);
        corners[count * 2 + 1] = static_cast<GLfloat>(i / width) / static_cast<GLfloat>(height);
        ++count;
    }
    return count;
}

void RastelHarrisCornerDetectionFilter::extractCornerLocationsFromImageAtFrameTime(MediaTime frameTime) {
    const auto size = nonMaximumSuppressionFilter->outputFrameSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    if (cornersArray.empty()) cornersArray.assign(1024, 0.0f);
    // Follows the frame's size, so a larger frame never reads past the buffer.
    const std::size_t bytes = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4;
    if (rawImagePixels.size() != bytes) rawImagePixels.assign(bytes, 0);
    unsigned count = 0;
    // The call waits for the queue, which keeps the captured locals valid. setCornersDetectedBlock
    // replaces the block on this queue too.
    RastelRunOnProcessingQueueSync([&] {
        // glReadPixels reads from whichever framebuffer is bound, so the last stage's output is
        // bound first.
        if (auto framebuffer = nonMaximumSuppressionFilter->framebufferForOutput()) framebuffer->activateFramebuffer();
        if (bytes) platform::gl::readPixels(0, 0, width, height, GL_RGBA, rawImagePixels.data());
        const auto start = std::chrono::steady_clock::now();
        if (bytes) count = cornersFromPixels(rawImagePixels.data(), width, height, cornersArray.data());
        const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        platform::foundation::log("Processing time : " + std::to_string(elapsed) + " ms");
        // Called for frames without corners as well, with a count of 0, so a receiver can clear
        // earlier results.
        if (cornersDetectedBlock) cornersDetectedBlock(cornersArray.data(), count, frameTime);
    });
}

float RastelHarrisCornerDetectionFilter::blurRadiusInPixels() const { return blurFilter->blurRadiusInPixels(); }
void RastelHarrisCornerDetectionFilter::setBlurRadiusInPixels(float newValue) { blurFilter->setBlurRadiusInPixels(newValue); }

// Sensitivity is kept here for its getter, while radius and threshold are read back from the
// filters that hold them.
void RastelHarrisCornerDetectionFilter::setSensitivity(float newValue) {
    sensitivity_ = newValue;
    harrisCornerDetectionFilter->setFloat_forUniformName(newValue, "sensitivity");
}

float RastelHarrisCornerDetectionFilter::threshold() const { return nonMaximumSuppressionFilter->threshold(); }
void RastelHarrisCornerDetectionFilter::setThreshold(float newValue) { nonMaximumSuppressionFilter->setThreshold(newValue); }

void RastelHarrisCornerDetectionFilter::setCornersDetectedBlock(CornersDetectedBlock block) {
    RastelRunOnProcessingQueueSync([&] { cornersDetectedBlock = std::move(block); });
}
