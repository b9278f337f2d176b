#pragma once

#include <memory>

#include "platform/gl/MediaTime.h"
#include "platform/graphics/Geometry.h"

class RastelFramebuffer;

// How a consumer orients its input. For an output point (x, y) in normalised texture coordinates
// (t = 0 is the first row of the pixel data, the top of the image) the consumer samples its input
// at:
//   0 (x, y)   1 (y, 1-x)   2 (1-x, 1-y)   3 (1-y, x)
//   4 (1-x, y) 5 (1-y, 1-x) 6 (x, 1-y)     7 (y, x)
// Codes 1, 3, 5 and 7 swap width and height. Only codes 0-7 exist; others read as 0.
enum RastelRotationMode {
    kRastelNoRotation = 0,
    kRastelRotateClockwise = 1,
    kRastelRotate180 = 2,
    kRastelRotateCounterClockwise = 3,
    kRastelFlipHorizontal = 4,
    kRastelRotateClockwiseFlipVertical = 5,
    kRastelFlipVertical = 6,
    kRastelRotateClockwiseFlipHorizontal = 7,
};

// YES for the codes that swap width and height (1, 3, 5, 7).
inline bool RastelRotationSwapsWidthAndHeight(RastelRotationMode rotation) {
    return rotation == kRastelRotateClockwise || rotation == kRastelRotateCounterClockwise ||
           rotation == kRastelRotateClockwiseFlipVertical || rotation == kRastelRotateClockwiseFlipHorizontal;
}

// RastelInput: what a stage of the pipeline that takes frames answers to (filters, groups, the
// preview view, raw-data and texture outputs, the movie writer). A producer hands each target, at
// the target's own texture index, its rotation (when it sends one), then its size, then its
// framebuffer, and then announces the frame with the source's frame time unchanged. All calls
// arrive on the processing queue.
class RastelInput {
public:
    using CGSize = platform::graphics::Size;
    using MediaTime = platform::gl::MediaTime;

    virtual ~RastelInput() = default;

    // The input at textureIndex holds a new frame: render it and pass it on.
    virtual void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) = 0;
    // The framebuffer for that input; a consumer that keeps it locks it.
    virtual void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer,
                                             int textureIndex) = 0;
    // Where the next producer should attach.
    virtual int nextAvailableTextureIndex() = 0;
    // The input's size; zero means the input went away.
    virtual void setInputSize_atIndex(CGSize newSize, int textureIndex) = 0;
    virtual void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) = 0;
    // A cap for the producer's framebuffer size; zero for none.
    virtual CGSize maximumOutputSize() = 0;
    // The stream ended; pass it on.
    virtual void endProcessing() = 0;
    // When YES, a producer adding this target with addTarget sends it no frames.
    virtual bool shouldIgnoreUpdatesToThisTarget() = 0;
    virtual bool enabled() = 0;
    // Whether a one-channel luminance input will do.
    virtual bool wantsMonochromeInput() = 0;
    virtual void setCurrentlyReceivingMonochromeInput(bool newValue) = 0;
};
