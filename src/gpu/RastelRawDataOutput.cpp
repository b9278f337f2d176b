/*
 * Receives frames as a target and draws them into a framebuffer whose memory the caller can read.
 * Work is put off: an arriving frame is only locked and marked unread, and rawBytesForImage
 * renders it on the first request, then answers from the stored pointer until another frame
 * arrives. Two framebuffers may be held: outputFramebuffer from the latest render, and
 * retainedFramebuffer, which a caller keeps by asking before the render and must give back
 * afterwards. Locks on both and on the input must balance for the cache to get them back.
 */
#include "gpu/RastelRawDataOutput.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>

#include "gpu/GLProgram.h"
#include "gpu/RastelContext.h"
#include "gpu/RastelFilter.h"
#include "gpu/RastelFramebuffer.h"
#include "gpu/RastelFramebufferCache.h"
#include "platform/foundation/Log.h"

namespace {

// Each texel with red and blue exchanged.
const char* const kColorSwizzlingFragmentShaderString = R"(
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main()
{
    gl_FragColor = texture2D(inputImageTexture, textureCoordinate).bgra;
}
)";

std::string orNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

RastelRawDataOutput::RastelRawDataOutput(CGSize newImageSize, bool resultsInBGRAFormat)
    : imageSize_(newImageSize), outputBGRA_(resultsInBGRAFormat) {
    // The framebuffer is read back as BGRA bytes: a BGRA caller wants the colours as they are,
    // an RGBA caller wants red and blue exchanged before the read.
    const bool exchange = resultsInBGRAFormat != RastelContext::supportsFastTextureUpload();
    // With fast texture upload, a BGRA caller gets the passthrough shader (true != true is false)
    // and an RGBA caller the exchanging one. Without it the two choices swap.
    const std::string fragment = exchange ? kColorSwizzlingFragmentShaderString : kRastelPassthroughFragmentShaderString;
    RastelRunOnProcessingQueueSync([&] {
        auto context = RastelContext::sharedImageProcessingContext();
        if (!context->context()) return;
        RastelContext::useImageProcessingContext();
        dataProgram = context->programForVertexShaderString_fragmentShaderString(kRastelVertexShaderString, fragment);
        // A program that is already initialized was linked earlier and skips this block; only the
        // lookups below are needed for it.
        if (!dataProgram->initialized()) {
            dataProgram->addAttribute("position");
            dataProgram->addAttribute("inputTextureCoordinate");
            if (!dataProgram->link()) {
                platform::foundation::log("Program link log: " + orNull(dataProgram->programLog()));
                platform::foundation::log("Fragment shader compile log: " + orNull(dataProgram->fragmentShaderLog()));
                platform::foundation::log("Vertex shader compile log: " + orNull(dataProgram->vertexShaderLog()));
                // A null program is the mark that renderAtInternalSize and rawBytesForImage test
                // before they draw.
                dataProgram = nullptr;
                return;
            }
        }
        dataPositionAttribute = static_cast<GLint>(dataProgram->attributeIndex("position"));
        dataTextureCoordinateAttribute = static_cast<GLint>(dataProgram->attributeIndex("inputTextureCoordinate"));
        dataInputTextureUniform = static_cast<GLint>(dataProgram->uniformIndex("inputImageTexture"));
    });
}

RastelRawDataOutput::~RastelRawDataOutput() {
    RastelRunOnProcessingQueueSync([&] {
        // The flag is true only while the input has not been drawn; after a render its lock was
        // already given back.
        if (firstInputFramebuffer && firstInputFramebufferLocked) firstInputFramebuffer->unlock();
        // The kept framebuffer carries a reading lock and a lock of its own. If outputFramebuffer
        // is the same object, the lock from its fetch is released separately below.
        if (retainedFramebuffer) {
            retainedFramebuffer->unlockAfterReading();
            retainedFramebuffer->unlock();
        }
        if (outputFramebuffer) outputFramebuffer->unlock();
    });
}

void RastelRawDataOutput::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int) {
    // A frame replaced before it was read goes back to its producer's count.
    if (firstInputFramebuffer && firstInputFramebufferLocked) firstInputFramebuffer->unlock();
    firstInputFramebuffer = std::move(newInputFramebuffer);
    firstInputFramebufferLocked = false;
    if (firstInputFramebuffer) {
        // Drawing may happen much later, so the lock keeps the producer's texture out of the cache
        // until then.
        firstInputFramebuffer->lock();
        firstInputFramebufferLocked = true;
    }
}

void RastelRawDataOutput::newFrameReadyAtTime_atIndex(MediaTime, int) {
    // Cleared before the block is called, so a block that asks for the bytes gets this frame and
    // not the previous one.
    hasReadFromTheCurrentFrame = false;
    if (newFrameAvailableBlock_) newFrameAvailableBlock_();
}

void RastelRawDataOutput::renderAtInternalSize() {
    if (!dataProgram) return;
    RastelContext::setActiveShaderProgram(dataProgram);
    // The previous read-back framebuffer goes back to the cache (a kept one holds a lock of its
    // own and stays out).
    if (outputFramebuffer) outputFramebuffer->unlock();
    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_onlyTexture(imageSize_, false);
    outputFramebuffer->activateFramebuffer();

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Without an undrawn input the result is just the clear colour, opaque black.
    if (firstInputFramebuffer && firstInputFramebufferLocked) {
        static const GLfloat squareVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        static const GLfloat textureCoordinates[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, firstInputFramebuffer->texture());
        // The value must match the texture unit made active above, GL_TEXTURE4.
        glUniform1i(dataInputTextureUniform, 4);
        glVertexAttribPointer(static_cast<GLuint>(dataPositionAttribute), 2, GL_FLOAT, GL_FALSE, 0, squareVertices);
        glVertexAttribPointer(static_cast<GLuint>(dataTextureCoordinateAttribute), 2, GL_FLOAT, GL_FALSE, 0,
                              textureCoordinates);
        glEnableVertexAttribArray(static_cast<GLuint>(dataPositionAttribute));
        glEnableVertexAttribArray(static_cast<GLuint>(dataTextureCoordinateAttribute));
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // The input is finished with once drawn. Clearing the flag as well keeps the destructor
        // and the next setInputFramebuffer_atIndex from unlocking it a second time.
        firstInputFramebuffer->unlock();
        firstInputFramebufferLocked = false;
    }
    // Kept for reading once drawn, so the kept bytes are this frame's.
    if (lockNextFramebuffer) {
        retainedFramebuffer = outputFramebuffer;
        retainedFramebuffer->lock();
        retainedFramebuffer->lockForReading();
        // One request keeps one frame; the next render keeps nothing unless asked again.
        lockNextFramebuffer = false;
    }
}

const std::uint8_t* RastelRawDataOutput::rawBytesForImage() {
    // Repeated calls for the same frame cost no drawing and return the same pointer.
    if (hasReadFromTheCurrentFrame) return rawBytes_;
    RastelRunOnProcessingQueueSync([&] {
        if (!dataProgram) return;
        RastelContext::useImageProcessingContext();
        renderAtInternalSize();
        // A framebuffer just kept was locked for reading inside renderAtInternalSize and stays so
        // until the caller releases it, so it needs no short lock here.
        if (outputFramebuffer != retainedFramebuffer) {
            // Brings the drawn pixels into the framebuffer's memory; the memory stays put.
            outputFramebuffer->lockForReading();
            outputFramebuffer->unlockAfterReading();
        }
        rawBytes_ = outputFramebuffer->byteBuffer();
        // Set only after a render, so a call that found no program does not count as a read.
        hasReadFromTheCurrentFrame = true;
    });
    return rawBytes_;
}

GPUByteColorVector RastelRawDataOutput::colorAtLocation(CGPoint locationInImage) {
    const std::uint8_t* bytes = rawBytesForImage();
    if (!bytes) return {};
    const int width = static_cast<int>(imageSize_.width);
    const int height = static_cast<int>(imageSize_.height);
    if (width < 1 || height < 1 || !outputFramebuffer) return {};
    // With a width of 200, x = 250 is clamped to 199, which keeps the read inside the row.
    const float x = std::clamp(locationInImage.x, 0.0f, static_cast<float>(width - 1));
    // The location counts upwards from the bottom while rows count from the start of the buffer:
    // with a height of 100, y = 30 selects row 70.
    const float y = std::clamp(static_cast<float>(height) - locationInImage.y, 0.0f, static_cast<float>(height - 1));
    const std::size_t column = static_cast<std::size_t>(std::lround(x));
    const std::size_t row = static_cast<std::size_t>(std::lround(y));
    // Steps by the framebuffer's own row length, as its rows may be longer than width * 4. Row 70,
    // column 10 with 800 bytes per row starts at byte 56040.
    const std::uint8_t* pixel = bytes + row * outputFramebuffer->bytesPerRow() + column * 4;
    // BGRA bytes hold red at index 2 and blue at index 0, so they are reordered: the colour comes
    // back red first in either layout.
    if (outputBGRA_) return {pixel[2], pixel[1], pixel[0], pixel[3]};
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

std::size_t RastelRawDataOutput::bytesPerRowInOutput() const {
    // The kept framebuffer comes first, since its bytes are the ones a caller is holding. Before
    // any render the answer is computed for packed rows: 100 pixels give 400 bytes.
    if (retainedFramebuffer) return retainedFramebuffer->bytesPerRow();
    return outputFramebuffer ? outputFramebuffer->bytesPerRow() : static_cast<std::size_t>(imageSize_.width) * 4;
}

// The framebuffer already drawn keeps its size; the new one is used by the next render.
void RastelRawDataOutput::setImageSize(CGSize newImageSize) { imageSize_ = newImageSize; }

// Only records the request. The framebuffer is kept by the next render, so call this before asking
// for the bytes of the frame to be kept.
void RastelRawDataOutput::lockFramebufferForReading() { lockNextFramebuffer = true; }

void RastelRawDataOutput::unlockFramebufferAfterReading() {
    RastelRunOnProcessingQueueSync([&] {
        // Nothing is kept if no render followed the request, or if it was released before; the
        // call then does nothing.
        if (!retainedFramebuffer) return;
        retainedFramebuffer->unlockAfterReading();
        retainedFramebuffer->unlock();
        // Emptied so that neither a second call nor the destructor gives the same locks back
        // again.
        retainedFramebuffer.reset();
    });
}
