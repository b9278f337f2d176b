/*
 * Compares each frame with a running low-pass of earlier frames and reports where the differences
 * lie. The frame enters both the low-pass filter and the comparison filter; the latter marks
 * moving pixels with their own coordinates, and the average of that picture holds all that the
 * callback needs. init builds this chain and must run before the strength accessors, which use the
 * filter it creates.
 */
#include "gpu/filters/RastelMotionDetector.h"

#include "gpu/RastelTwoInputFilter.h"
#include "gpu/filters/RastelAverageColor.h"
#include "gpu/filters/RastelLowPassFilter.h"

namespace {

// A moving pixel writes (x, y, 1, 1) and a still one writes zeros. After averaging, alpha is the
// moving fraction and red / alpha the mean x: if 4 of 100 pixels move at x = 0.5, red is 0.02,
// alpha 0.04 and the centroid 0.5.
const char* const kMotionComparisonFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
varying highp vec2 textureCoordinate2;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform highp float intensity;

void main()
{
    lowp vec3 currentImageColor = texture2D(inputImageTexture, textureCoordinate).rgb;
    lowp vec3 lowPassImageColor = texture2D(inputImageTexture2, textureCoordinate2).rgb;
    mediump float colorDistance = distance(currentImageColor, lowPassImageColor);
    lowp float movementThreshold = step(0.2, colorDistance);
    gl_FragColor = movementThreshold * vec4(textureCoordinate2.x, textureCoordinate2.y, 1.0, 1.0);
}
)";

}  // namespace

void RastelMotionDetector::init() {
    RastelFilterGroup::init();
    lowPassFilter = RastelMake<RastelLowPassFilter>();
    addFilter(lowPassFilter);
    frameComparisonFilter = RastelMake<RastelTwoInputFilter>(kMotionComparisonFragmentShaderString);
    addFilter(frameComparisonFilter);
    // Location 1 is the low-pass, which leaves location 0 for the unfiltered frame.
    lowPassFilter->addTarget_atTextureLocation(frameComparisonFilter, 1);
    averageColor = RastelMake<RastelAverageColor>();
    frameComparisonFilter->addTarget(averageColor);
    // averageColor belongs to this object and stores the callback, so a strong pointer captured
    // there would form a cycle and neither would be freed.
    std::weak_ptr<RastelMotionDetector> weakSelf = std::static_pointer_cast<RastelMotionDetector>(shared_from_this());
    averageColor->setColorAverageProcessingFinishedBlock(
        [weakSelf](float red, float green, float, float alpha, MediaTime frameTime) {
            auto self = weakSelf.lock();
            if (!self) return;
            MotionDetectionBlock block;
            {
                // The block is copied under the lock but called outside it, so it may call
                // setMotionDetectionBlock itself without deadlocking.
                std::lock_guard lock(self->blockMutex_);
                block = self->motionDetectionBlock;
            }
            if (!block) return;
            // Nothing moving: no centroid to divide out.
            const platform::graphics::Point centroid =
                alpha > 0 ? platform::graphics::Point{red / alpha, green / alpha} : platform::graphics::Point{0, 0};
            block(centroid, alpha, frameTime);
        });
    setInitialFilters({lowPassFilter, frameComparisonFilter});
    // The group's output is the picture of marked pixels; the averaging is a side branch.
    setTerminalFilter(frameComparisonFilter);
    setLowPassFilterStrength(0.5f);
}

float RastelMotionDetector::lowPassFilterStrength() const { return lowPassFilter->filterStrength(); }

void RastelMotionDetector::setLowPassFilterStrength(float newValue) { lowPassFilter->setFilterStrength(newValue); }

void RastelMotionDetector::setMotionDetectionBlock(MotionDetectionBlock block) {
    std::lock_guard lock(blockMutex_);
    motionDetectionBlock = std::move(block);
}
