// RastelCropFilter: passes a rectangle of its input through as the whole frame. The crop region
// is normalised in the upright frame, that is after the input rotation: (0, 0, 1, 1), the
// default, is the whole frame. The output size is the rotated input size scaled by the region's
// size; when it changes to something other than the rotated input size, idle framebuffers are
// purged from the shared cache (the chain's sizes just changed).
// A region that falls on whole pixels of an unrotated input, at the output's own size, is copied
// (glCopyTexSubImage2D) instead of drawn: the same pixels, without a pass of the shader.
// Threads: the region may be set from any thread; sizes and frames arrive on the processing queue.
#pragma once

#include <array>

#include "gpu/RastelFilter.h"

class RastelCropFilter : public RastelFilter {
public:
    using CGRect = platform::graphics::Rect;

    // init: the whole frame.
    RastelCropFilter();
    // initWithCropRegion:
    explicit RastelCropFilter(CGRect newCropRegion);
    ~RastelCropFilter() override;

    void init() override;

    CGRect cropRegion() const { return cropRegion_; }
    void setCropRegion(CGRect newValue);
    // Recomputes the quad's texture coordinates from the region and the input rotation.
    void calculateCropTextureCoordinates();

    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int textureIndex) override;
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;

    // Four (s, t) pairs for the corners (-1, -1), (1, -1), (-1, 1), (1, 1).
    const std::array<GLfloat, 8>& cropTextureCoordinates() const { return cropTextureCoordinates_; }
    CGSize originallySuppliedInputSize() const { return originallySuppliedInputSize_; }

private:
    // Copies the region into the output when it lies on whole input pixels (the whole input is
    // handed on uncopied); false to draw it.
    bool copyWholePixelRegion();

    std::array<GLfloat, 8> cropTextureCoordinates_{0, 0, 1, 0, 0, 1, 1, 1};
    GLuint readFramebuffer_ = 0;  // reads the input's texture for the copy
    CGSize originallySuppliedInputSize_;
    CGRect cropRegion_;
};
