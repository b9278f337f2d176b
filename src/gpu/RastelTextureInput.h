// RastelTextureInput: a frame source over a GL texture that the caller owns (in the pipeline's
// sharegroup, alive as long as the input).
#pragma once

#include "gpu/RastelOutput.h"
#include "platform/gl/GLTypes.h"

// The texture is wrapped in a framebuffer that never deletes it and counts no locks. Every
// processTextureWithFrameTime is queued (no drop rule) and delivered asynchronously on the
// processing queue.
class RastelTextureInput : public RastelOutput {
public:
    // initWithTexture:size:
    RastelTextureInput(GLuint newInputTexture, CGSize newTextureSize);
    ~RastelTextureInput() override;

    void processTextureWithFrameTime(MediaTime frameTime);
    CGSize textureSize() const { return textureSize_; }

private:
    CGSize textureSize_;
};
