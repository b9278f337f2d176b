/*
 * Passes a rectangle of the input on as a frame of the rectangle's own size. The region and the
 * input rotation together give eight texture coordinates, recomputed when either changes, while
 * the input size scaled by the region gives the output size. When a frame arrives,
 * copyWholePixelRegion first tries to hand on the input or copy its pixels, and the shader draws
 * if that declines. A copy or hand-over leaves outputFramebuffer set just as a draw does, so the
 * targets are informed the same way afterwards.
 */
#include "gpu/RastelCropFilter.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebuffer.h"
#include "gpu/RastelFramebufferCache.h"

namespace {

const GLfloat kFullFrameVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

RastelCropFilter::RastelCropFilter() : RastelCropFilter(CGRect(0.0f, 0.0f, 1.0f, 1.0f)) {}

RastelCropFilter::RastelCropFilter(CGRect newCropRegion) : cropRegion_(newCropRegion) {}

RastelCropFilter::~RastelCropFilter() {
    if (readFramebuffer_ == 0) return;
    // The name is captured by value because the filter may be gone when the queue runs this, and
    // deleting it needs the GL context current.
    RastelRunOnProcessingQueueAsync([framebuffer = readFramebuffer_] {
        RastelContext::useImageProcessingContext();
        glDeleteFramebuffers(1, &framebuffer);
    });
}

void RastelCropFilter::init() {
    RastelFilter::init();
    // The constructors only store the region; until this call the coordinates still describe the
    // whole frame.
    setCropRegion(cropRegion_);
}

void RastelCropFilter::setCropRegion(CGRect newValue) {
    // Changed on the queue, where frames read the coordinates.
    RastelRunOnProcessingQueueSync([&] {
        cropRegion_ = newValue;
        calculateCropTextureCoordinates();
    });
}

void RastelCropFilter::calculateCropTextureCoordinates() {
    const float x0 = cropRegion_.origin.x, y0 = cropRegion_.origin.y;
    const float x1 = x0 + cropRegion_.size.width, y1 = y0 + cropRegion_.size.height;
    // The corners of the region as the rotation's sampling turns them, per rotation code.
    using Corners = std::array<GLfloat, 8>;
    // Region (0.25, 0, 0.5, 1) gives x from 0.25 to 0.75 and y from 0 to 1. Clockwise then yields
    // (0, 0.75), (0, 0.25), (1, 0.75), (1, 0.25), as upright x runs backwards along the stored t
    // axis. The full region reproduces the base filter's rotation tables.
    switch (inputRotation) {
    case kRastelNoRotation: cropTextureCoordinates_ = Corners{x0, y0, x1, y0, x0, y1, x1, y1}; break;
    case kRastelRotateClockwise:
        cropTextureCoordinates_ = Corners{y0, 1 - x0, y0, 1 - x1, y1, 1 - x0, y1, 1 - x1};
        break;
    case kRastelRotate180: cropTextureCoordinates_ = Corners{x1, y1, x0, y1, x1, y0, x0, y0}; break;
    case kRastelRotateCounterClockwise:
        cropTextureCoordinates_ = Corners{y1, 1 - x1, y1, 1 - x0, y0, 1 - x1, y0, 1 - x0};
        break;
    case kRastelFlipHorizontal: cropTextureCoordinates_ = Corners{x1, y0, x0, y0, x1, y1, x0, y1}; break;
    case kRastelRotateClockwiseFlipVertical:
        cropTextureCoordinates_ = Corners{y1, 1 - x0, y1, 1 - x1, y0, 1 - x0, y0, 1 - x1};
        break;
    case kRastelFlipVertical: cropTextureCoordinates_ = Corners{x0, y1, x1, y1, x0, y0, x1, y0}; break;
    case kRastelRotateClockwiseFlipHorizontal:
        cropTextureCoordinates_ = Corners{y0, 1 - x1, y0, 1 - x0, y1, 1 - x1, y1, 1 - x0};
        break;
    }
}

void RastelCropFilter::setInputSize_atIndex(CGSize newSize, int textureIndex) {
    if (preventRendering_) return;
    const CGSize rotatedSize = rotatedSize_forIndex(newSize, textureIndex);
    // Kept unscaled so that copyWholePixelRegion can check that the framebuffer has the size the
    // region was applied to.
    originallySuppliedInputSize_ = rotatedSize;
    const CGSize scaledSize{rotatedSize.width * cropRegion_.size.width, rotatedSize.height * cropRegion_.size.height};
    if (scaledSize == CGSize::zero()) {
        inputTextureSize = scaledSize;
        return;
    }
    // Without this return the purge below would run for each frame. A 1000 x 800 input with a
    // region size of 0.5 x 1 becomes 500 x 800 and purges once.
    if (scaledSize == inputTextureSize) return;
    inputTextureSize = scaledSize;
    if (!(scaledSize == rotatedSize)) RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers();
}

void RastelCropFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    // Follows the base call, since the coordinates are worked out from the rotation it stores.
    calculateCropTextureCoordinates();
}

void RastelCropFilter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    // False means that nothing has been rendered yet, so the shader pass is still due.
    if (!copyWholePixelRegion()) {
        renderToTextureWithVertices_textureCoordinates(kFullFrameVertices, cropTextureCoordinates_.data());
    }
    informTargetsAboutNewFrameAtTime(frameTime);
}

bool RastelCropFilter::copyWholePixelRegion() {
    // A framebuffer copy cannot turn the image. With rendering prevented, the draw path takes over
    // and releases the input's lock.
    if (preventRendering_ || !filterProgram || !firstInputFramebuffer || inputRotation != kRastelNoRotation) return false;
    const CGSize input = firstInputFramebuffer->size();
    if (!(input == originallySuppliedInputSize_)) return false;
    // The drawn quad samples input pixel (x + i, y + j) at its centre for output pixel (i, j)
    // exactly when the region's corner and size are whole pixels and the output has its size.
    const double x = static_cast<double>(cropRegion_.origin.x) * input.width;
    const double y = static_cast<double>(cropRegion_.origin.y) * input.height;
    const double w = static_cast<double>(cropRegion_.size.width) * input.width;
    const double h = static_cast<double>(cropRegion_.size.height) * input.height;
    // Normalised floats rarely hit a pixel exactly: 0.1 x 640 comes to about 64.000001 and counts
    // as 64, while 0.1 x 636 is 63.6 and is drawn.
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
    if (!whole(x) || !whole(y) || !whole(w) || !whole(h)) return false;
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
    const CGSize output = sizeOfFBO();
    // Pixels copied from outside the framebuffer are undefined in GL, so a region reaching past
    // the input is drawn instead. So is one whose output is limited or forced to another size,
    // which needs scaling.
    if (iw <= 0 || ih <= 0 || ix < 0 || iy < 0 || ix + iw > static_cast<int>(input.width) ||
        iy + ih > static_cast<int>(input.height) || output.width != static_cast<float>(iw) ||
        output.height != static_cast<float>(ih)) {
        return false;
    }
    // The whole input: handed on as it is, without a copy.
    if (ix == 0 && iy == 0 && iw == static_cast<int>(input.width) && ih == static_cast<int>(input.height) &&
        forwardInputAsOutput()) {
        return true;
    }
    const GPUTextureOptions& from = firstInputFramebuffer->textureOptions();
    if (from.internalFormat != outputTextureOptions_.internalFormat || from.format != outputTextureOptions_.format ||
        from.type != outputTextureOptions_.type) {
        return false;
    }

    if (readFramebuffer_ == 0) glGenFramebuffers(1, &readFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, firstInputFramebuffer->texture(), 0);
    // No output has been fetched or locked at this point, so the draw path can still start from
    // the beginning.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        return false;
    }
    outputFramebuffer = RastelContext::sharedFramebufferCache()->fetchFramebufferForSize_textureOptions_onlyTexture(
        output, outputTextureOptions_, false);
    // The same extra lock that beginRender takes for a capture.
    if (usingNextFrameForImageCapture) outputFramebuffer->lock();
    // Bound again after the fetch, because the copy reads from whichever framebuffer is bound at
    // that moment.
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
    // Other stages may keep textures bound to units between frames: the active unit's binding
    // is put back after the copy.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, outputFramebuffer->texture());
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, ix, iy, iw, ih);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    // The input is not held once copied (a purge may end its texture).
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    outputFramebuffer->activateFramebuffer();
    // Releases the input and signals a waiting capture, as after a draw.
    endRender();
    return true;
}
