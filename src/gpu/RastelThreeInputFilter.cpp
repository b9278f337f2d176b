/*
 * Adds a third texture to the two-input filter and holds the draw back until the set of frames is
 * complete. Framebuffers and rotations for indexes 0 and 1 go to the base class, and any other
 * index means the third input. A framebuffer is locked when it is set, the frame notice that
 * follows raises a receipt flag, and the notice that completes the set draws, informs the targets
 * and clears the flags. Attribute and uniform locations are looked up in init, which therefore has
 * to run before the first draw.
 */
#include "gpu/RastelThreeInputFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

// The attribute names must match those registered in initializeAttributes and looked up in init.
// The third coordinate is supplied as two floats per vertex; GL fills in the rest of the vec4 and
// only xy is used.
const char* const kRastelThreeInputTextureVertexShaderString = R"(
attribute vec4 position;
attribute vec4 inputTextureCoordinate;
attribute vec4 inputTextureCoordinate2;
attribute vec4 inputTextureCoordinate3;

varying vec2 textureCoordinate;
varying vec2 textureCoordinate2;
varying vec2 textureCoordinate3;

void main()
{
    gl_Position = position;
    textureCoordinate = inputTextureCoordinate.xy;
    textureCoordinate2 = inputTextureCoordinate2.xy;
    textureCoordinate3 = inputTextureCoordinate3.xy;
}
)";

namespace {

// Four x, y corners in clip space: bottom left, bottom right, top left, top right. The texture
// coordinates passed along with them have to follow the same corner order.
const GLfloat kFullFrameVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

RastelThreeInputFilter::RastelThreeInputFilter(std::string fragmentShaderString)
    : RastelThreeInputFilter(kRastelThreeInputTextureVertexShaderString, std::move(fragmentShaderString)) {}

RastelThreeInputFilter::RastelThreeInputFilter(std::string vertexShaderString, std::string fragmentShaderString)
    : RastelTwoInputFilter(std::move(vertexShaderString), std::move(fragmentShaderString)) {}

// Gives back the lock of a third frame that arrived but was never drawn.
RastelThreeInputFilter::~RastelThreeInputFilter() { unlockThirdInputFramebuffer(); }

void RastelThreeInputFilter::init() {
    RastelTwoInputFilter::init();
    RastelRunOnProcessingQueueSync([this] {
        // Without a program there is nothing to look up, and both locations stay 0.
        if (!filterProgram) return;
        RastelContext::useImageProcessingContext();
        filterThirdTextureCoordinateAttribute =
            static_cast<GLint>(filterProgram->attributeIndex("inputTextureCoordinate3"));
        filterInputTextureUniform3 = static_cast<GLint>(filterProgram->uniformIndex("inputImageTexture3"));
        glEnableVertexAttribArray(static_cast<GLuint>(filterThirdTextureCoordinateAttribute));
    });
}

void RastelThreeInputFilter::initializeAttributes() {
    RastelTwoInputFilter::initializeAttributes();
    filterProgram->addAttribute("inputTextureCoordinate3");
}

void RastelThreeInputFilter::disableThirdFrameCheck() { thirdFrameCheckDisabled = true; }

// ---- Inputs ----

int RastelThreeInputFilter::nextAvailableTextureIndex() {
    // Tested from the highest slot down, so the answer moves from 0 to 1 to 2 as inputs are set.
    // Once the second is set the answer stays 2, even if a third producer is already attached.
    if (hasSetSecondTexture) return 2;
    if (hasSetFirstTexture) return 1;
    return 0;
}

void RastelThreeInputFilter::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer,
                                                         int textureIndex) {
    if (textureIndex == 0 || textureIndex == 1) {
        RastelTwoInputFilter::setInputFramebuffer_atIndex(std::move(newInputFramebuffer), textureIndex);
        if (textureIndex == 1) hasSetSecondTexture = true;
        return;
    }
    // As for the other inputs: the same framebuffer keeps its one lock; one replaced undrawn is
    // released; a framebuffer that counts no locks is not noted as locked.
    if (newInputFramebuffer == thirdInputFramebuffer && thirdInputFramebufferLocked) return;
    // The old lock has to go back before the pointer is overwritten, since nothing else remembers
    // that framebuffer here.
    unlockThirdInputFramebuffer();
    thirdInputFramebuffer = std::move(newInputFramebuffer);
    if (thirdInputFramebuffer) {
        thirdInputFramebuffer->lock();
        thirdInputFramebufferLocked = !thirdInputFramebuffer->isReferenceCountingDisabled();
    }
}

void RastelThreeInputFilter::unlockThirdInputFramebuffer() {
    // Only the lock is given up. The pointer stays, so a framebuffer set again after a draw is
    // recognised as unlocked and gets a fresh lock.
    if (thirdInputFramebuffer && thirdInputFramebufferLocked) thirdInputFramebuffer->unlock();
    thirdInputFramebufferLocked = false;
}

void RastelThreeInputFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    // Only the first input passes its size on. A zero size on the second marks that slot as free
    // again for nextAvailableTextureIndex; sizes for the third input have no effect.
    if (textureIndex == 0) {
        RastelTwoInputFilter::setInputSize_atIndex(newSize, 0);
    } else if (textureIndex == 1 && newSize == CGSize::zero()) {
        hasSetSecondTexture = false;
    }
}

void RastelThreeInputFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    if (textureIndex == 0 || textureIndex == 1) {
        RastelTwoInputFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    } else {
        inputRotation3 = newInputRotation;
    }
}

RastelThreeInputFilter::CGSize RastelThreeInputFilter::rotatedSize_forIndex(CGSize sizeToRotate, int textureIndex) {
    if (textureIndex == 0 || textureIndex == 1) return RastelTwoInputFilter::rotatedSize_forIndex(sizeToRotate, textureIndex);
    // With a rotation that swaps the sides, 640 x 480 becomes 480 x 640.
    if (RastelRotationSwapsWidthAndHeight(inputRotation3)) return {sizeToRotate.height, sizeToRotate.width};
    return sizeToRotate;
}

// ---- Frame synchronisation ----

void RastelThreeInputFilter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    // All three flags are set only while this filter draws (or before the draw clears them).
    if (hasReceivedFirstFrame && hasReceivedSecondFrame && hasReceivedThirdFrame) return;

    MediaTime referenceTime;
    if (textureIndex == 0) {
        hasReceivedFirstFrame = true;
        firstFrameTime = frameTime;
        // An input whose check is disabled counts as received with every arrival on another input,
        // so it never holds up the draw.
        if (secondFrameCheckDisabled) hasReceivedSecondFrame = true;
        if (thirdFrameCheckDisabled) hasReceivedThirdFrame = true;
        referenceTime = secondFrameTime;
    } else if (textureIndex == 1) {
        hasReceivedSecondFrame = true;
        secondFrameTime = frameTime;
        if (firstFrameCheckDisabled) hasReceivedFirstFrame = true;
        if (thirdFrameCheckDisabled) hasReceivedThirdFrame = true;
        referenceTime = firstFrameTime;
    } else {
        hasReceivedThirdFrame = true;
        thirdFrameTime = frameTime;
        if (firstFrameCheckDisabled) hasReceivedFirstFrame = true;
        if (secondFrameCheckDisabled) hasReceivedSecondFrame = true;
        referenceTime = firstFrameTime;
    }
    // For example, a frame at 2 s on the first input, while the second last reported an indefinite
    // time, draws at once even if the third flag is still unset.
    const bool videoFrameOppositeStillImage = !frameTime.isIndefinite() && referenceTime.isIndefinite();
    if (!(hasReceivedFirstFrame && hasReceivedSecondFrame && hasReceivedThirdFrame) && !videoFrameOppositeStillImage) {
        return;
    }

    // All flags stay set through the draw, so frames fed back meanwhile are dropped.
    hasReceivedFirstFrame = hasReceivedSecondFrame = hasReceivedThirdFrame = true;
    renderToTextureWithVertices_textureCoordinates(kFullFrameVertices, textureCoordinatesForRotation(inputRotation));
    informTargetsAboutNewFrameAtTime(frameTime);
    // Flags of inputs with a disabled check are cleared too; the next arrival raises them again.
    hasReceivedFirstFrame = hasReceivedSecondFrame = hasReceivedThirdFrame = false;
}

// ---- Rendering ----

bool RastelThreeInputFilter::bindInputsForDrawing(const GLfloat* vertices, const GLfloat* textureCoordinates) {
    // The third input is tested first, so a missing one ends the attempt before the base class
    // binds anything.
    if (!thirdInputFramebuffer || !RastelTwoInputFilter::bindInputsForDrawing(vertices, textureCoordinates)) return false;
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, thirdInputFramebuffer->texture());
    glUniform1i(filterInputTextureUniform3, 4);
    // The third input's rotation is applied purely through its own texture coordinates; the
    // vertices are shared by all inputs.
    glVertexAttribPointer(static_cast<GLuint>(filterThirdTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                          textureCoordinatesForRotation(inputRotation3));
    return true;
}

void RastelThreeInputFilter::unlockInputFramebuffers() {
    RastelTwoInputFilter::unlockInputFramebuffers();
    unlockThirdInputFramebuffer();
}
