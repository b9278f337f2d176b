/*
 * Passes framebuffers through a queue instead of drawing, and the code is mostly about who owns
 * which lock. Every held framebuffer carries one lock, released when it is dropped or the buffer
 * is destroyed.
 */
#include "gpu/RastelBuffer.h"

#include "gpu/RastelContext.h"

RastelBuffer::~RastelBuffer() {
    if (bufferedFramebuffers.empty()) return;
    auto held = std::move(bufferedFramebuffers);
    RastelRunOnProcessingQueueSync([&] {
        for (const auto& framebuffer : held) framebuffer->unlock();
    });
}

void RastelBuffer::newFrameReadyAtTime_atIndex(MediaTime frameTime, int) {
    if (!firstInputFramebuffer) return;
    if (bufferedFramebuffers.size() < bufferSize_) {
        // While the queue fills, the same framebuffer goes out and is kept, so it needs a second
        // lock for the output.
        outputFramebuffer = firstInputFramebuffer;
        outputFramebuffer->lock();
    } else {
        // The oldest framebuffer takes its lock along to the output, so none is added here.
        outputFramebuffer = bufferedFramebuffers.front();
        bufferedFramebuffers.pop_front();
    }
    // The delivery's lock now belongs to the buffer.
    bufferedFramebuffers.push_back(firstInputFramebuffer);
    firstInputFramebufferLocked = false;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        if (isTargetToIgnore(targets_[i].get())) continue;
        targets_[i]->setInputRotation_atIndex(inputRotation, targetTextureIndices[i]);
    }
    informTargetsAboutNewFrameAtTime(frameTime);
}

void RastelBuffer::setBufferSize(unsigned newValue) {
    if (newValue == 0 || newValue == bufferSize_) return;
    RastelRunOnProcessingQueueSync([&] {
        // Shrinking drops (old - new) framebuffers, the newest first, or every one when fewer are held.
        for (unsigned dropped = newValue < bufferSize_ ? bufferSize_ - newValue : 0;
             dropped > 0 && !bufferedFramebuffers.empty(); --dropped) {
            bufferedFramebuffers.back()->unlock();
            bufferedFramebuffers.pop_back();
        }
        bufferSize_ = newValue;
    });
}
