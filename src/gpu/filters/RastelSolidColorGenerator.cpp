/*
 * Produces frames of a single colour by clearing a framebuffer, without drawing any input. A new
 * colour, a forced size or a new target starts a frame through newFrameReadyAtTime_atIndex.
 * Rendering needs a size that is positive both ways, so until one is forced the frame requests
 * produce no picture. The colour is kept in color_, which the render step reads when it runs on
 * the processing queue.
 */
#include "gpu/filters/RastelSolidColorGenerator.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

namespace {

const char* const kSolidColorFragmentShaderString = R"(
precision lowp float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform vec4 color;
uniform float useExistingAlpha;

void main()
{
    lowp vec4 textureColor = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(color.rgb, max(textureColor.a, 1.0 - useExistingAlpha));
}
)";

// One side at or below zero is enough to count as empty, so 640 x 0 is refused just like 0 x 0.
bool isZeroSize(RastelFilter::CGSize size) { return size.width <= 0 || size.height <= 0; }

}  // namespace

RastelSolidColorGenerator::RastelSolidColorGenerator() : RastelFilter(kSolidColorFragmentShaderString) {}

// The uniform locations are looked up first because the setters pass them on; without a program
// they stay at -1.
void RastelSolidColorGenerator::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        colorUniform = static_cast<GLint>(filterProgram->uniformIndex("color"));
        useExistingAlphaUniform = static_cast<GLint>(filterProgram->uniformIndex("useExistingAlpha"));
    });
    // The field is written directly, since going through setColorRed_green_blue_alpha would also
    // queue a frame.
    color_ = {0.0f, 0.0f, 0.5f, 1.0f};
    setUseExistingAlpha(false);
}

void RastelSolidColorGenerator::setColor(GPUVector4 newValue) {
    setColorRed_green_blue_alpha(newValue.one, newValue.two, newValue.three, newValue.four);
}

void RastelSolidColorGenerator::setColorRed_green_blue_alpha(GLfloat redComponent, GLfloat greenComponent,
                                                             GLfloat blueComponent, GLfloat alphaComponent) {
    color_ = {redComponent, greenComponent, blueComponent, alphaComponent};
    setVec4_forUniform_program(color_, colorUniform, filterProgram);
    // The queued block holds only a weak pointer, so a waiting frame does not keep the generator
    // alive and does nothing once it is gone. shared_from_this() requires the object to be owned
    // by a shared_ptr already.
    std::weak_ptr<RastelSolidColorGenerator> weakSelf =
        std::static_pointer_cast<RastelSolidColorGenerator>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weakSelf] {
        if (auto self = weakSelf.lock()) self->newFrameReadyAtTime_atIndex(MediaTime::indefinite(), 0);
    });
}

void RastelSolidColorGenerator::setUseExistingAlpha(bool newValue) {
    useExistingAlpha_ = newValue;
    setInteger_forUniform_program(newValue ? 1 : 0, useExistingAlphaUniform, filterProgram);
}

// The vertices and texture coordinates are ignored because glClear fills the target without any
// geometry.
void RastelSolidColorGenerator::renderToTextureWithVertices_textureCoordinates(const GLfloat*, const GLfloat*) {
    if (preventRendering()) return;
    RastelRunOnProcessingQueueSync([this] {
        RastelContext::setActiveShaderProgram(filterProgram);
        // Leaving here avoids asking the cache for an empty framebuffer, and endRender is then not
        // reached either.
        if (isZeroSize(sizeOfFBO())) return;
        outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
            sizeOfFBO(), outputTextureOptions_, false);
        outputFramebuffer->activateFramebuffer();
        if (usingNextFrameForImageCapture) outputFramebuffer->lock();
        glClearColor(color_.one, color_.two, color_.three, color_.four);
        glClear(GL_COLOR_BUFFER_BIT);
        // No input is drawn: a frame that reached the generator is let go at once.
        endRender();
    });
}

void RastelSolidColorGenerator::forceProcessingAtSize(CGSize frameSize) {
    RastelFilter::forceProcessingAtSize(frameSize);
    // The size is tested after the base class has handled the new one, so forcing an empty size
    // starts no frame.
    if (!isZeroSize(sizeOfFBO())) {
        RastelRunOnProcessingQueueSync([this] { newFrameReadyAtTime_atIndex(MediaTime::indefinite(), 0); });
    }
}

void RastelSolidColorGenerator::addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget,
                                                            int textureLocation) {
    RastelFilter::addTarget_atTextureLocation(newTarget, textureLocation);
    const CGSize size = sizeOfFBO();
    if (isZeroSize(size) || !newTarget) return;
    // Only the new target is notified, and it gets the size before the frame so that it can
    // prepare for it. Capturing by reference relies on the synchronous call finishing before the
    // locals go away.
    RastelRunOnProcessingQueueSync([&] {
        newTarget->setInputSize_atIndex(size, textureLocation);
        newTarget->newFrameReadyAtTime_atIndex(MediaTime::indefinite(), textureLocation);
    });
}
