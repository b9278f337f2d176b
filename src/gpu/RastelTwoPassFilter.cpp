/*
 * Renders an input through two shader programs in turn, using an intermediate framebuffer between
 * them. The base class owns the first program, and init builds the second on the processing queue.
 * A render draws the input into outputFramebuffer, then draws that into secondOutputFramebuffer,
 * which is what framebufferForOutput hands on. Uniform callbacks are kept in a separate map for
 * each program and replayed before the matching pass.
 */
#include "gpu/RastelTwoPassFilter.h"

#include <GLES2/gl2.h>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/foundation/Log.h"

namespace {

// Lets a missing log be printed instead of reading an empty optional.
std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

// The first pair of shaders goes to the base class; the second pair is only stored until init
// compiles it.
RastelTwoPassFilter::RastelTwoPassFilter(std::string firstStageVertexShaderString,
                                         std::string firstStageFragmentShaderString,
                                         std::string secondStageVertexShaderString,
                                         std::string secondStageFragmentShaderString)
    : RastelFilter(std::move(firstStageVertexShaderString), std::move(firstStageFragmentShaderString)),
      secondStageVertexShaderString_(std::move(secondStageVertexShaderString)),
      secondStageFragmentShaderString_(std::move(secondStageFragmentShaderString)) {}

RastelTwoPassFilter::RastelTwoPassFilter(std::string firstStageFragmentShaderString,
                                         std::string secondStageFragmentShaderString)
    : RastelTwoPassFilter(kRastelVertexShaderString, std::move(firstStageFragmentShaderString),
                          kRastelVertexShaderString, std::move(secondStageFragmentShaderString)) {}

void RastelTwoPassFilter::init() {
    RastelFilter::init();
    RastelRunOnProcessingQueueSync(
        [this] { buildSecondProgram(secondStageVertexShaderString_, secondStageFragmentShaderString_); });
}

// Returns a program ready for use, or null when there is no GL context or the link fails.
// addAttributes is called only for a program not yet initialised, because attribute bindings take
// effect at link time.
std::shared_ptr<GLProgram> RastelTwoPassFilter::linkedProgram(const std::string& vertexShaderString,
                                                              const std::string& fragmentShaderString,
                                                              const std::function<void(const std::shared_ptr<GLProgram>&)>& addAttributes) {
    auto context = RastelContext::sharedImageProcessingContext();
    if (!context->context()) return nullptr;
    RastelContext::useImageProcessingContext();
    auto program = context->programForVertexShaderString_fragmentShaderString(vertexShaderString, fragmentShaderString);
    // The context may hand back a program that another filter has already linked; it is used as it
    // is, with no second registration or link.
    if (program->initialized()) return program;
    addAttributes(program);
    if (program->link()) return program;
    platform::foundation::log("Program link log: " + orNull(program->programLog()));
    platform::foundation::log("Fragment shader compile log: " + orNull(program->fragmentShaderLog()));
    platform::foundation::log("Vertex shader compile log: " + orNull(program->vertexShaderLog()));
    return nullptr;
}

void RastelTwoPassFilter::buildSecondProgram(const std::string& vertexShaderString,
                                             const std::string& fragmentShaderString) {
    // The hook registers on secondFilterProgram, so it is set before the link.
    secondFilterProgram = nullptr;
    // For an already linked program the callback never runs and the field is set by this
    // assignment alone. After a failed link the same assignment replaces the unlinked program with
    // null.
    secondFilterProgram = linkedProgram(vertexShaderString, fragmentShaderString, [this](const std::shared_ptr<GLProgram>& unlinked) {
        secondFilterProgram = unlinked;
        initializeSecondaryAttributes();
    });
    // With no second program the locations are left untouched, and the render skips the second
    // draw.
    if (!secondFilterProgram) return;
    secondFilterPositionAttribute = static_cast<GLint>(secondFilterProgram->attributeIndex("position"));
    secondFilterTextureCoordinateAttribute =
        static_cast<GLint>(secondFilterProgram->attributeIndex("inputTextureCoordinate"));
    secondFilterInputTextureUniform = static_cast<GLint>(secondFilterProgram->uniformIndex("inputImageTexture"));
    secondFilterInputTextureUniform2 = static_cast<GLint>(secondFilterProgram->uniformIndex("inputImageTexture2"));
    RastelContext::setActiveShaderProgram(secondFilterProgram);
    glEnableVertexAttribArray(static_cast<GLuint>(secondFilterPositionAttribute));
    glEnableVertexAttribArray(static_cast<GLuint>(secondFilterTextureCoordinateAttribute));
}

// Reached through the callback in buildSecondProgram, when secondFilterProgram is set but not yet
// linked.
void RastelTwoPassFilter::initializeSecondaryAttributes() {
    secondFilterProgram->addAttribute("position");
    secondFilterProgram->addAttribute("inputTextureCoordinate");
}

// ---- Rendering ----

void RastelTwoPassFilter::renderToTextureWithVertices_textureCoordinates(const GLfloat* vertices,
                                                                         const GLfloat* textureCoordinates) {
    // The input's lock is given back even when nothing is drawn; otherwise it would stay held for
    // a frame that is never used.
    if (preventRendering_) {
        unlockFirstInputFramebuffer();
        return;
    }
    const auto cache = RastelContext::sharedFramebufferCache();

    // First pass: the input, rotated by the caller's coordinates, into the intermediate buffer.
    RastelContext::setActiveShaderProgram(filterProgram);
    // Despite its name, outputFramebuffer holds the intermediate image in this class. It is
    // fetched anew for each render and unlocked at the end.
    outputFramebuffer = cache->fetchFramebufferForSize_textureOptions_onlyTexture(sizeOfFBO(), outputTextureOptions_, false);
    outputFramebuffer->activateFramebuffer();
    // Replayed after the program is made active, since uniform writes go to the program in use.
    if (filterProgram) setUniformsForProgramAtIndex(0);
    glClearColor(backgroundColorRed, backgroundColorGreen, backgroundColorBlue, backgroundColorAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    // Without a program or an input, the first pass leaves just the background colour, and the
    // second pass still runs on it.
    if (filterProgram && firstInputFramebuffer) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, firstInputFramebuffer->texture());
        glUniform1i(filterInputTextureUniform, 2);
        glVertexAttribPointer(static_cast<GLuint>(filterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(static_cast<GLuint>(filterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                              textureCoordinates);
        // The ordinary draw is the fallback for when drawPassWithTexelFetch returns false.
        if (!drawPassWithTexelFetch(0, filterProgram, *firstInputFramebuffer, 2, vertices, textureCoordinates)) {
            const bool nearest = sampleInputNearestForDraw(0, *firstInputFramebuffer, sizeOfFBO());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // Filtering modes belong to the texture, not to this draw, so a change left in place
            // would affect whoever samples the input next.
            if (nearest) restoreInputSampling(*firstInputFramebuffer);
        }
    }
    // The input is finished with after the first draw, so its lock and reference are dropped
    // before the second buffer is fetched.
    unlockFirstInputFramebuffer();
    firstInputFramebuffer = nullptr;

    // Second pass: the intermediate buffer, unrotated, into the output buffer.
    secondOutputFramebuffer =
        cache->fetchFramebufferForSize_textureOptions_onlyTexture(sizeOfFBO(), outputTextureOptions_, false);
    secondOutputFramebuffer->activateFramebuffer();
    RastelContext::setActiveShaderProgram(secondFilterProgram);
    // An extra lock holds the result for a pending image capture. The semaphore is signalled only
    // at the end of the method, once both passes have been issued.
    if (usingNextFrameForImageCapture) secondOutputFramebuffer->lock();
    if (secondFilterProgram) setUniformsForProgramAtIndex(1);
    // The second target is cleared to opaque black; the configurable background colour applies to
    // the first pass only.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (secondFilterProgram) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, outputFramebuffer->texture());
        // The second pass samples from unit 3, while the first uses unit 2.
        glUniform1i(secondFilterInputTextureUniform, 3);
        glVertexAttribPointer(static_cast<GLuint>(secondFilterPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, vertices);
        // The first pass has already applied the input's rotation, so rotated coordinates here
        // would turn the image twice.
        glVertexAttribPointer(static_cast<GLuint>(secondFilterTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                              textureCoordinatesForRotation(kRastelNoRotation));
        // The intermediate buffer has the output's size and is never rotated.
        if (!drawPassWithTexelFetch(1, secondFilterProgram, *outputFramebuffer, 3, vertices,
                                    textureCoordinatesForRotation(kRastelNoRotation))) {
            // Nearest sampling is considered only if the buffer received really has the output's
            // size.
            const bool nearest = outputFramebuffer->size() == sizeOfFBO() &&
                                 sampleInputNearestForDraw(1, *outputFramebuffer, sizeOfFBO());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            if (nearest) restoreInputSampling(*outputFramebuffer);
        }
    }

    // The intermediate buffer goes back to the cache.
    outputFramebuffer->unlock();
    // Dropping the reference keeps a later render or caller from using a buffer that has been
    // given back.
    outputFramebuffer = nullptr;
    if (usingNextFrameForImageCapture) imageCaptureSemaphore.signal();
}

// The finished image is in the second buffer; outputFramebuffer is null again once a render has
// completed.
std::shared_ptr<RastelFramebuffer> RastelTwoPassFilter::framebufferForOutput() { return secondOutputFramebuffer; }

// Drops the reference only; no lock is released here.
void RastelTwoPassFilter::removeOutputFramebuffer() { secondOutputFramebuffer = nullptr; }

// ---- Uniforms ----

void RastelTwoPassFilter::setAndExecuteUniformStateCallbackAtIndex_forProgram_toBlock(
    GLint uniform, const std::shared_ptr<GLProgram>& shaderProgram, std::function<void()> uniformStateBlock) {
    // Locations are numbered per program, so location 2 can mean a different uniform in each and
    // one shared map would mix them up. Any program other than filterProgram is filed under the
    // second pass. A new block for the same location replaces the earlier one, so a replay applies
    // only the latest value.
    if (shaderProgram == filterProgram) {
        uniformStateRestorationBlocks[uniform] = uniformStateBlock;
    } else {
        secondProgramUniformStateRestorationBlocks[uniform] = uniformStateBlock;
    }
    // Also runs at once, so the caller must have made shaderProgram active beforehand.
    uniformStateBlock();
}

// Index 0 selects the first program's blocks and any other index the second's. The matching
// program has to be active, as the render ensures before each call.
void RastelTwoPassFilter::setUniformsForProgramAtIndex(GLuint programIndex) {
    const auto& blocks = programIndex == 0 ? uniformStateRestorationBlocks : secondProgramUniformStateRestorationBlocks;
    for (const auto& [uniform, block] : blocks) block();
}
