/*
 * Feeds a caller-owned texture into the filter chain by wrapping it once in a framebuffer and
 * pushing that same framebuffer to the current targets, on the processing queue, each time a frame
 * is asked for.
 */
#include "gpu/RastelTextureInput.h"

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebuffer.h"

RastelTextureInput::RastelTextureInput(GLuint newInputTexture, CGSize newTextureSize) : textureSize_(newTextureSize) {
    RastelRunOnProcessingQueueSync([&] {
        RastelContext::useImageProcessingContext();
        outputFramebuffer = std::make_shared<RastelFramebuffer>(textureSize_, newInputTexture);
    });
}

RastelTextureInput::~RastelTextureInput() { RastelOutput::removeAllTargets(); }

void RastelTextureInput::processTextureWithFrameTime(MediaTime frameTime) {
    // Held weakly, so a queued frame does not keep the input alive and is skipped once the input
    // is gone.
    std::weak_ptr<RastelTextureInput> weakSelf = std::static_pointer_cast<RastelTextureInput>(shared_from_this());
    RastelRunOnProcessingQueueAsync([weakSelf, frameTime] {
        auto self = weakSelf.lock();
        if (!self) return;
        for (std::size_t i = 0; i < self->targets_.size(); ++i) {
            const int index = self->targetTextureIndices[i];
            // Size and framebuffer go first, because the frame notice may make the target draw at
            // once.
            self->targets_[i]->setInputSize_atIndex(self->textureSize_, index);
            self->targets_[i]->setInputFramebuffer_atIndex(self->outputFramebuffer, index);
            self->targets_[i]->newFrameReadyAtTime_atIndex(frameTime, index);
        }
    });
}
