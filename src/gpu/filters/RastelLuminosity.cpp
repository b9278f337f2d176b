/*
 * Measures the average luminance of a frame and hands it to a callback. The shader replaces the
 * base class's averaging shader, and extractAverageColorAtFrameTime reads the resulting channel
 * means and reports one number with the frame's time.
 */
#include "gpu/filters/RastelLuminosity.h"

#include "gpu/RastelContext.h"

namespace {

// Each output pixel is the mean luminance of four samples. The weights sum to 1, so running the
// shader again over its own grey output keeps the luminance.
const char* const kLuminosityFragmentShaderString = R"(
precision highp float;
uniform sampler2D inputImageTexture;
varying highp vec2 upperLeftInputTextureCoordinate;
varying highp vec2 upperRightInputTextureCoordinate;
varying highp vec2 lowerLeftInputTextureCoordinate;
varying highp vec2 lowerRightInputTextureCoordinate;
const highp vec3 W = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    highp float upperLeftLuminance = dot(texture2D(inputImageTexture, upperLeftInputTextureCoordinate).rgb, W);
    highp float upperRightLuminance = dot(texture2D(inputImageTexture, upperRightInputTextureCoordinate).rgb, W);
    highp float lowerLeftLuminance = dot(texture2D(inputImageTexture, lowerLeftInputTextureCoordinate).rgb, W);
    highp float lowerRightLuminance = dot(texture2D(inputImageTexture, lowerRightInputTextureCoordinate).rgb, W);
    highp float luminosity = 0.25 * (upperLeftLuminance + upperRightLuminance + lowerLeftLuminance + lowerRightLuminance);
    gl_FragColor = vec4(luminosity, luminosity, luminosity, 1.0);
}
)";

}  // namespace

RastelLuminosity::RastelLuminosity() : RastelAverageColor(kLuminosityFragmentShaderString) {}

void RastelLuminosity::setLuminosityProcessingFinishedBlock(LuminosityProcessingFinishedBlock block) {
    luminosityProcessingFinishedBlock = std::move(block);
}

// After a drawn stage the channels are equal greys, so the first mean is enough. Otherwise means
// of 0.4, 0.6 and 0.2 are weighed into 0.085 + 0.429 + 0.014, about 0.529. The callback runs
// inside the processing queue's block, so a slow one holds up that queue.
void RastelLuminosity::extractAverageColorAtFrameTime(MediaTime frameTime) {
    RastelRunOnProcessingQueueSync([&] {
        auto means = channelMeans();
        // An input too small to reduce was averaged as colours: its luminance is theirs.
        if (!stageDrawn_) means[0] = 0.2125f * means[0] + 0.7154f * means[1] + 0.0721f * means[2];
        if (luminosityProcessingFinishedBlock) luminosityProcessingFinishedBlock(means[0], frameTime);
    });
}
