/*
 * Runs a shader pass over two textures and decides when a pair of frames is ready to draw. Index 0
 * goes mostly to the base class, while the second framebuffer, its lock and its rotation are kept
 * here. Arriving frames set a flag and a time per input; when the pair is complete, or one side is
 * a still image, the base render runs and calls back into bindInputsForDrawing and
 * unlockInputFramebuffers. The lock flag has to match the lock really held, because several paths
 * release it.
 */
#include "gpu/RastelTwoInputFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

// Each input has its own coordinate attribute, so the two can be rotated differently without any
// change to the shader.
const char* const kRastelTwoInputTextureVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
attribute vec4 inputTextureCoordinate2;

varying vec2 textureCoordinate;
varying vec2 textureCoordinate2;

void main()
{
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
    textureCoordinate2 = inputTextureCoordinate2.xy;
}
)";

RastelTwoInputFilter::RastelTwoInputFilter(std::string fragmentShaderString)
    : RastelTwoInputFilter(kRastelTwoInputTextureVertexShaderString, std::move(fragmentShaderString)) {}

RastelTwoInputFilter::RastelTwoInputFilter(std::string vertexShaderString, std::string fragmentShaderString)
    : RastelFilter(std::move(vertexShaderString), std::move(fragmentShaderString)) {}

// Gives back the lock on a second input that was set but never drawn.
RastelTwoInputFilter::~RastelTwoInputFilter() { unlockSecondInputFramebuffer(); }

void RastelTwoInputFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        if (!filterProgram) return;
        // The attribute and uniform calls below need the image processing context to be current.
        RastelContext::useImageProcessingContext();
        filterSecondTextureCoordinateAttribute =
            static_cast<GLint>(filterProgram->attributeIndex("inputTextureCoordinate2"));
        filterInputTextureUniform2 = static_cast<GLint>(filterProgram->uniformIndex("inputImageTexture2"));
        glEnableVertexAttribArray(static_cast<GLuint>(filterSecondTextureCoordinateAttribute));
    });
}

// filterProgram must already be set here, since it is used without a check.
void RastelTwoInputFilter::initializeAttributes() {
    RastelFilter::initializeAttributes();
    filterProgram->addAttribute("inputTextureCoordinate2");
}

// From then on a frame on the second input alone completes the pair. Only the waiting is dropped:
// drawing still needs a framebuffer from each input.
void RastelTwoInputFilter::disableFirstFrameCheck() { firstFrameCheckDisabled = true; }

void RastelTwoInputFilter::disableSecondFrameCheck() { secondFrameCheckDisabled = true; }

// ---- Inputs ----

int RastelTwoInputFilter::nextAvailableTextureIndex() { return hasSetFirstTexture ? 1 : 0; }

void RastelTwoInputFilter::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer,
                                                       int textureIndex) {
    if (textureIndex == 0) {
        RastelFilter::setInputFramebuffer_atIndex(std::move(newInputFramebuffer), 0);
        hasSetFirstTexture = true;
        return;
    }
    // The same framebuffer again keeps the one lock held on it; one replaced undrawn is released.
    if (newInputFramebuffer == secondInputFramebuffer && secondInputFramebufferLocked) return;
    // Has to come before the assignment, because the unlock acts on whatever
    // secondInputFramebuffer points to.
    unlockSecondInputFramebuffer();
    secondInputFramebuffer = std::move(newInputFramebuffer);
    if (secondInputFramebuffer) {
        secondInputFramebuffer->lock();
        // A still image's framebuffer counts no locks; one noted here would be given back to it
        // later, after its owner re-enabled counting, and take a lock that belongs to someone else.
        secondInputFramebufferLocked = !secondInputFramebuffer->isReferenceCountingDisabled();
    }
}

// Clearing the flag makes repeated calls harmless. The pointer stays, so setting the same
// framebuffer again later finds the flag down and takes a new lock.
void RastelTwoInputFilter::unlockSecondInputFramebuffer() {
    if (secondInputFramebuffer && secondInputFramebufferLocked) secondInputFramebuffer->unlock();
    secondInputFramebufferLocked = false;
}

// The second input's size is ignored. A zero size at index 0 still reaches the base class before
// the index is freed for a new producer.
void RastelTwoInputFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    if (textureIndex != 0) return;
    RastelFilter::setInputSize_atIndex(newSize, 0);
    if (newSize == CGSize::zero()) hasSetFirstTexture = false;
}

void RastelTwoInputFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    if (textureIndex == 0) {
        inputRotation = newInputRotation;
    } else {
        inputRotation2 = newInputRotation;
    }
}

// For a quarter turn, 640 x 480 becomes 480 x 640, judged by the rotation of the input asked
// about.
RastelTwoInputFilter::CGSize RastelTwoInputFilter::rotatedSize_forIndex(CGSize sizeToRotate, int textureIndex) {
    const RastelRotationMode rotation = textureIndex == 0 ? inputRotation : inputRotation2;
    if (RastelRotationSwapsWidthAndHeight(rotation)) return {sizeToRotate.height, sizeToRotate.width};
    return sizeToRotate;
}

// ---- Frame synchronisation ----

void RastelTwoInputFilter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    // Both flags are set only while this filter renders: a frame fed back from its own output
    // during that time is dropped.
    if (hasReceivedFirstFrame && hasReceivedSecondFrame) return;

    bool updatedMovieFrameOppositeStillImage = false;
    // If one input delivers twice before the other, its flag is already up and only its time is
    // replaced, so the pair is drawn with the newer time.
    if (textureIndex == 0) {
        hasReceivedFirstFrame = true;
        firstFrameTime = frameTime;
        if (secondFrameCheckDisabled) hasReceivedSecondFrame = true;
        // Takes effect from the second video frame on. A still at index 1 first raises its own
        // flag, and the first video frame completes the pair in the ordinary way. The render
        // clears both flags, so later video frames find only their own flag set and draw because
        // secondFrameTime is still indefinite.
        updatedMovieFrameOppositeStillImage = !frameTime.isIndefinite() && secondFrameTime.isIndefinite();
    } else {
        hasReceivedSecondFrame = true;
        secondFrameTime = frameTime;
        if (firstFrameCheckDisabled) hasReceivedFirstFrame = true;
        updatedMovieFrameOppositeStillImage = !frameTime.isIndefinite() && firstFrameTime.isIndefinite();
    }

    if ((hasReceivedFirstFrame && hasReceivedSecondFrame) || updatedMovieFrameOppositeStillImage) {
        const MediaTime passOnFrameTime = firstFrameTime.isIndefinite() ? secondFrameTime : firstFrameTime;
        // Both flags stay set through the render, so frames coming back meanwhile are dropped.
        hasReceivedFirstFrame = true;
        hasReceivedSecondFrame = true;
        RastelFilter::newFrameReadyAtTime_atIndex(passOnFrameTime, 0);
        // Lowered only after the render returns, so that the next pair starts from nothing.
        hasReceivedFirstFrame = false;
        hasReceivedSecondFrame = false;
    }
}

// ---- Rendering ----

bool RastelTwoInputFilter::bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates) {
    // The second framebuffer is tested first, so nothing is bound when it is absent.
    if (!secondInputFramebuffer || !RastelFilter::bindInputsForDrawing(vertices, textureCoordinates)) return false;
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, secondInputFramebuffer->texture());
    glUniform1i(filterInputTextureUniform2, 3);
    // Two tightly packed floats per vertex, chosen by inputRotation2, so the second input turns
    // independently of the first.
    glVertexAttribPointer(static_cast<GLuint>(filterSecondTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                          textureCoordinatesForRotation(inputRotation2));
    return true;
}

// Only the second input's lock is given up here, not its reference, which lets a still image
// delivered once be bound again for later frames.
void RastelTwoInputFilter::unlockInputFramebuffers() {
    RastelFilter::unlockInputFramebuffers();
    unlockSecondInputFramebuffer();
}
