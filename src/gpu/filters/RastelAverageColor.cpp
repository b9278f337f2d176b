/*
 * Shrinks each frame through a chain of draws, each writing the mean of four samples per pixel,
 * and finishes the average on the CPU. Rendering leaves either a last stage in outputFramebuffer
 * or, for a small input, means in smallInputMeans_; stageDrawn_ tells channelMeans which one to
 * use. The completion block set in init then triggers the extraction, which reports the result to
 * the client's block. The GL work and the shared state belong to the processing queue.
 */
#include "gpu/filters/RastelAverageColor.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/gl/PixelTransfer.h"

namespace {

const char* const kColorAveragingVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
uniform float texelWidth;
uniform float texelHeight;
varying vec2 upperLeftInputTextureCoordinate;
varying vec2 upperRightInputTextureCoordinate;
varying vec2 lowerLeftInputTextureCoordinate;
varying vec2 lowerRightInputTextureCoordinate;

void main()
{
    gl_Position = position;
    upperLeftInputTextureCoordinate = inputTextureCoordinate.xy + vec2(-texelWidth, -texelHeight);
    upperRightInputTextureCoordinate = inputTextureCoordinate.xy + vec2(texelWidth, -texelHeight);
    lowerLeftInputTextureCoordinate = inputTextureCoordinate.xy + vec2(-texelWidth, texelHeight);
    lowerRightInputTextureCoordinate = inputTextureCoordinate.xy + vec2(texelWidth, texelHeight);
}
)";

const char* const kColorAveragingFragmentShaderString = R"(
precision highp float;
uniform sampler2D inputImageTexture;
varying highp vec2 upperLeftInputTextureCoordinate;
varying highp vec2 upperRightInputTextureCoordinate;
varying highp vec2 lowerLeftInputTextureCoordinate;
varying highp vec2 lowerRightInputTextureCoordinate;

void main()
{
    highp vec4 upperLeftColor = texture2D(inputImageTexture, upperLeftInputTextureCoordinate);
    highp vec4 upperRightColor = texture2D(inputImageTexture, upperRightInputTextureCoordinate);
    highp vec4 lowerLeftColor = texture2D(inputImageTexture, lowerLeftInputTextureCoordinate);
    highp vec4 lowerRightColor = texture2D(inputImageTexture, lowerRightInputTextureCoordinate);
    gl_FragColor = 0.25 * (upperLeftColor + upperRightColor + lowerLeftColor + lowerRightColor);
}
)";

}  // namespace

RastelAverageColor::RastelAverageColor() : RastelAverageColor(kColorAveragingFragmentShaderString) {}

// Lets a subclass supply its own fragment shader while keeping the vertex shader, so that shader
// must read the four corner varyings declared there.
RastelAverageColor::RastelAverageColor(std::string fragmentShaderString)
    : RastelFilter(kColorAveragingVertexShaderString, std::move(fragmentShaderString)) {}

void RastelAverageColor::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        // Without a program the locations stay -1, which GL ignores in glUniform calls.
        if (!filterProgram) return;
        texelWidthUniform = static_cast<GLint>(filterProgram->uniformIndex("texelWidth"));
        texelHeightUniform = static_cast<GLint>(filterProgram->uniformIndex("texelHeight"));
    });
    // The block is stored in this filter, so a strong pointer would keep the filter alive for
    // good. shared_from_this also needs an owning shared_ptr, which does not exist yet in the
    // constructor.
    std::weak_ptr<RastelAverageColor> weakSelf = std::static_pointer_cast<RastelAverageColor>(shared_from_this());
    setFrameProcessingCompletionBlock([weakSelf](const std::shared_ptr<RastelOutput>&, MediaTime frameTime) {
        if (auto self = weakSelf.lock()) self->extractAverageColorAtFrameTime(frameTime);
    });
}

void RastelAverageColor::setInputRotation_atIndex(RastelRotationMode, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(kRastelNoRotation, textureIndex);
}

void RastelAverageColor::setColorAverageProcessingFinishedBlock(ColorAverageProcessingFinishedBlock block) {
    colorAverageProcessingFinishedBlock = std::move(block);
}

// Needs a current GL context, since none is selected here. A failed read leaves bytes empty, just
// as a missing texture does, so callers can test for emptiness alone.
void RastelAverageColor::readTexture(GLuint texture, int width, int height, std::vector<std::uint8_t>& bytes) {
    if (!texture || width < 1 || height < 1) {
        bytes.clear();
        return;
    }
    // Four bytes a pixel: 4 x 2 pixels take 32 bytes. The cast comes first so the product is
    // computed in size_t, not int.
    bytes.resize(static_cast<std::size_t>(width) * height * 4);
    // The caller's framebuffer binding is remembered and put back below, so a read in the middle
    // of a render does not redirect later draws.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (!platform::gl::readPixels(0, 0, width, height, GL_RGBA, bytes.data())) bytes.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
}

void RastelAverageColor::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                        const GLfloat* textureCoordinates) {
    if (preventRendering_) {
        unlockInputFramebuffers();
        return;
    }
    // Both are cleared before the early exit below, so channelMeans cannot read back a stage left
    // from an earlier frame.
    outputFramebuffer.reset();
    stageDrawn_ = false;
    if (!filterProgram || !firstInputFramebuffer) {
        endRender();
        return;
    }
    RastelContext::setActiveShaderProgram(filterProgram);
    glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(static_cast<GLuint>(filterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                          textureCoordinates);
    GLuint currentTexture = firstInputFramebuffer->texture();
    const double w = inputTextureSize.width, h = inputTextureSize.height;
    // The number of times the shorter side divides by 4, as an upper limit. For 640 x 480 it is 4,
    // giving 160 x 120, 40 x 30 and 10 x 7; the fourth would be 2 x 1, so the loop breaks and 10 x
    // 7 is the last stage.
    const int passes = static_cast<int>(std::min(std::floor(std::log(w) / std::log(4.0)), std::floor(std::log(h) / std::log(4.0))));
    for (int pass = 0; pass < passes; ++pass) {
        // Each size is taken from the full input rather than from the stage before, so the
        // rounding down does not build up.
        const double divisor = std::pow(4.0, pass + 1);
        const CGSize stageSize{static_cast<float>(std::floor(w / divisor)), static_cast<float>(std::floor(h / divisor))};
        if (stageSize.width < 2 || stageSize.height < 2) break;
        // Each earlier stage is given up as its successor is fetched, so after the loop only the
        // last one is left for channelMeans.
        if (outputFramebuffer) outputFramebuffer->unlock();
        outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
            stageSize, outputTextureOptions_, false);
        outputFramebuffer->activateFramebuffer();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, currentTexture);
        // The sampler must name the unit made active above, here 2.
        glUniform1i(filterInputTextureUniform, 2);
        glUniform1f(texelWidthUniform, 0.5f / stageSize.width);
        glUniform1f(texelHeightUniform, 0.5f / stageSize.height);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The stage just drawn becomes the source of the next pass.
        currentTexture = outputFramebuffer->texture();
        finalStageSize_ = stageSize;
        stageDrawn_ = true;
    }
    if (!stageDrawn_) {
        // Too small to reduce: the input's own pixels, averaged here.
        std::vector<std::uint8_t> bytes;
        readTexture(firstInputFramebuffer->texture(), static_cast<int>(w), static_cast<int>(h), bytes);
        // The bytes run R, G, B, A, so i % 4 picks the channel; values 64 and 191 average to
        // 127.5, reported as 0.5. A failed read gives zero pixels, and the test below then yields
        // 0 instead of dividing by zero.
        const std::size_t pixels = bytes.size() / 4;
        std::array<std::uint64_t, 4> sums{};
        for (std::size_t i = 0; i < bytes.size(); ++i) sums[i % 4] += bytes[i];
        for (int c = 0; c < 4; ++c) smallInputMeans_[c] = pixels ? static_cast<float>(sums[c]) / pixels / 255.0f : 0.0f;
    }
    if (usingNextFrameForImageCapture && outputFramebuffer) outputFramebuffer->lock();
    endRender();
}

// Sums the last stage's bytes per channel and scales the mean to 0-1; a 10 x 7 stage is 280 bytes.
// The context and the framebuffer are made current first because glReadPixels-style reads take
// whatever is bound.
std::array<float, 4> RastelAverageColor::channelMeans() {
    if (!stageDrawn_ || !outputFramebuffer) return smallInputMeans_;
    const int width = static_cast<int>(finalStageSize_.width), height = static_cast<int>(finalStageSize_.height);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Follows the stage's size, so a larger later frame never reads past the buffer.
    if (rawImagePixels.size() != pixels * 4) rawImagePixels.assign(pixels * 4, 0);
    RastelContext::useImageProcessingContext();
    outputFramebuffer->activateFramebuffer();
    platform::gl::readPixels(0, 0, width, height, GL_RGBA, rawImagePixels.data());
    std::array<std::uint64_t, 4> sums{};
    for (std::size_t i = 0; i < rawImagePixels.size(); ++i) sums[i % 4] += rawImagePixels[i];
    std::array<float, 4> means{};
    for (int c = 0; c < 4; ++c) means[c] = static_cast<float>(sums[c]) / pixels / 255.0f;
    return means;
}

void RastelAverageColor::extractAverageColorAtFrameTime(MediaTime frameTime) {
    // Runs synchronously, so the client's block has returned before this does, and a slow block
    // holds up the processing queue.
    RastelRunOnProcessingQueueSync([&] {
        const auto means = channelMeans();
        if (colorAverageProcessingFinishedBlock) {
            colorAverageProcessingFinishedBlock(means[0], means[1], means[2], means[3], frameTime);
        }
    });
}
