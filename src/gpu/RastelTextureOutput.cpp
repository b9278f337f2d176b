/*
 * Lends each incoming frame's texture to a delegate: the frame is locked on arrival, the delegate
 * is told once it is ready, and the lock goes back on doneWithTexture, on the next arrival or on
 * destruction.
 */
#include "gpu/RastelTextureOutput.h"

#include "gpu/RastelContext.h"
#include "gpu/RastelFramebuffer.h"

RastelTextureOutput::~RastelTextureOutput() {
    if (holdingLock_) RastelRunOnProcessingQueueSync([this] { releaseHeldFramebuffer(); });
}

void RastelTextureOutput::releaseHeldFramebuffer() {
    // The pointer stays set after a release, so holdingLock_ alone tells whether a lock is still
    // owed; a second release does nothing.
    if (firstInputFramebuffer && holdingLock_) firstInputFramebuffer->unlock();
    holdingLock_ = false;
}

void RastelTextureOutput::setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int) {
    releaseHeldFramebuffer();
    firstInputFramebuffer = std::move(newInputFramebuffer);
    if (!firstInputFramebuffer) return;
    firstInputFramebuffer->lock();
    holdingLock_ = true;
    texture_ = firstInputFramebuffer->texture();
}

void RastelTextureOutput::newFrameReadyAtTime_atIndex(MediaTime, int) {
    if (auto delegate = delegate_.lock()) {
        delegate->newFrameReadyFromTextureOutput(std::static_pointer_cast<RastelTextureOutput>(shared_from_this()));
    }
}

void RastelTextureOutput::doneWithTexture() {
    RastelRunOnProcessingQueueSync([this] { releaseHeldFramebuffer(); });
}
