#include "gpu/RastelCropFilter.h"

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebufferCache.h"

namespace {

const GLfloat kFullFrameVertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

RastelCropFilter::RastelCropFilter() : RastelCropFilter(CGRect(0.0f, 0.0f, 1.0f, 1.0f)) {}

RastelCropFilter::RastelCropFilter(CGRect newCropRegion) : cropRegion_(newCropRegion) {}

void RastelCropFilter::init() {
    RastelFilter::init();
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
    originallySuppliedInputSize_ = rotatedSize;
    const CGSize scaledSize{rotatedSize.width * cropRegion_.size.width, rotatedSize.height * cropRegion_.size.height};
    if (scaledSize == CGSize::zero()) {
        inputTextureSize = scaledSize;
        return;
    }
    if (scaledSize == inputTextureSize) return;
    inputTextureSize = scaledSize;
    if (!(scaledSize == rotatedSize)) RastelContext::sharedFramebufferCache()->purgeAllUnassignedFramebuffers();
}

void RastelCropFilter::setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) {
    RastelFilter::setInputRotation_atIndex(newInputRotation, textureIndex);
    calculateCropTextureCoordinates();
}

void RastelCropFilter::newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) {
    renderToTextureWithVertices_textureCoordinates(kFullFrameVertices, cropTextureCoordinates_.data());
    informTargetsAboutNewFrameAtTime(frameTime);
}
