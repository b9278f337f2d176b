/*
 * Keeps a producer's list of consumers and hands them its latest framebuffer. List changes start
 * with a presence test on the calling thread under targetsMutex_, then run as a synchronous block
 * on the processing queue, which takes the mutex again just to edit the two vectors. Code on that
 * queue can therefore walk the list without locking, while other threads lock or take a copy.
 * Still capture is a separate path: the device orientation picks an image orientation, and the
 * overridable newCGImageFromCurrentlyProcessedOutput supplies the pixels.
 */
#include "gpu/RastelOutput.h"

#include "gpu/RastelMovieWriter.h"

#include "gpu/RastelContext.h"

using platform::graphics::ImageOrientation;

namespace {

// Guards the orientation source, which all producers share.
std::mutex gOrientationMutex;
std::function<int()> gDeviceOrientationSource;

int currentDeviceOrientation() {
    std::lock_guard lock(gOrientationMutex);
    // The source runs with the mutex held, so it must not call setDeviceOrientationSource itself:
    // std::mutex is not recursive.
    return gDeviceOrientationSource ? gDeviceOrientationSource() : 0;
}

}  // namespace

RastelOutput::RastelOutput() = default;

// Calls the private non-virtual helper because a virtual call made here would not reach a
// subclass's override.
RastelOutput::~RastelOutput() { removeAllTargetsOfThisProducer(); }

void RastelOutput::setInputFramebufferForTarget_atIndex(const std::shared_ptr<RastelInput>& target,
                                                        int inputTextureIndex) {
    // Goes through the virtual framebufferForOutput, so a subclass can supply another framebuffer
    // without overriding this method.
    target->setInputFramebuffer_atIndex(framebufferForOutput(), inputTextureIndex);
}

std::shared_ptr<RastelFramebuffer> RastelOutput::framebufferForOutput() { return outputFramebuffer; }

std::shared_ptr<RastelMovieWriter> RastelOutput::audioEncodingTarget() const {
    std::lock_guard lock(audioEncodingTargetMutex_);
    return audioEncodingTarget_;
}

void RastelOutput::setAudioEncodingTarget(const std::shared_ptr<RastelMovieWriter>& newValue) {
    {
        std::lock_guard lock(audioEncodingTargetMutex_);
        audioEncodingTarget_ = newValue;
    }
    // Called after the lock is released, so the writer's own work never runs under this mutex.
    // Passing null only drops the reference; the previous writer's audio track setting is left
    // alone.
    if (newValue) newValue->setHasAudioTrack(true);
}

void RastelOutput::removeOutputFramebuffer() { outputFramebuffer.reset(); }

void RastelOutput::notifyTargetsAboutNewOutputTexture() {
    // Takes no lock, so it belongs on the processing queue. The vectors are parallel:
    // targetTextureIndices[i] is the input index of targets_[i].
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        setInputFramebufferForTarget_atIndex(targets_[i], targetTextureIndices[i]);
    }
}

std::vector<std::shared_ptr<RastelInput>> RastelOutput::targets() const {
    std::lock_guard lock(targetsMutex_);
    return targets_;
}

// Does not lock: the caller must hold targetsMutex_ or be on the processing queue.
int RastelOutput::indexOfTarget(const RastelInput* target) const {
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        if (targets_[i].get() == target) return static_cast<int>(i);
    }
    return -1;
}

bool RastelOutput::isTargetToIgnore(const RastelInput* target) const {
    // The reference is weak, so once the ignored target is destroyed nothing matches.
    auto ignored = targetToIgnoreForUpdates_.lock();
    return ignored && ignored.get() == target;
}

void RastelOutput::addTarget(const std::shared_ptr<RastelInput>& newTarget) {
    if (!newTarget) return;
    const int nextAvailableTextureIndex = newTarget->nextAvailableTextureIndex();
    addTarget_atTextureLocation(newTarget, nextAvailableTextureIndex);
    if (newTarget->shouldIgnoreUpdatesToThisTarget()) setTargetToIgnoreForUpdates(newTarget);
}

void RastelOutput::addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget, int textureLocation) {
    if (!newTarget) return;
    {
        // This scope must end before the block below, which locks the same non-recursive mutex,
        // possibly from another thread.
        std::lock_guard lock(targetsMutex_);
        if (indexOfTarget(newTarget.get()) >= 0) return;
    }
    RastelRunOnProcessingQueueSync([&] {
        // The target gets the current output framebuffer before it joins the list, and outside the
        // lock, since this calls into target code.
        setInputFramebufferForTarget_atIndex(newTarget, textureLocation);
        std::lock_guard lock(targetsMutex_);
        targets_.push_back(newTarget);
        targetTextureIndices.push_back(textureLocation);
    });
}

void RastelOutput::removeTarget(const std::shared_ptr<RastelInput>& targetToRemove) {
    if (!targetToRemove) return;
    {
        std::lock_guard lock(targetsMutex_);
        if (indexOfTarget(targetToRemove.get()) < 0) return;
    }
    RastelRunOnProcessingQueueSync([&] {
        if (isTargetToIgnore(targetToRemove.get())) targetToIgnoreForUpdates_.reset();
        // Looked up again because the list may have changed between the first test and this block.
        const int position = indexOfTarget(targetToRemove.get());
        if (position < 0) return;
        const int textureIndexOfTarget = targetTextureIndices[static_cast<std::size_t>(position)];
        targetToRemove->setInputSize_atIndex(CGSize::zero(), textureIndexOfTarget);
        targetToRemove->setInputRotation_atIndex(kRastelNoRotation, textureIndexOfTarget);
        {
            std::lock_guard lock(targetsMutex_);
            // Both vectors lose the same position to stay paired: targets A, B, C with indices 0,
            // 1, 0 become A, C with 0, 0 when B goes.
            targetTextureIndices.erase(targetTextureIndices.begin() + position);
            targets_.erase(targets_.begin() + position);
        }
        targetToRemove->endProcessing();
    });
}

void RastelOutput::removeAllTargets() { removeAllTargetsOfThisProducer(); }

void RastelOutput::removeAllTargetsOfThisProducer() {
    {
        std::lock_guard lock(targetsMutex_);
        // An empty list returns early, sparing the trip to the processing queue.
        if (targets_.empty()) return;
    }
    RastelRunOnProcessingQueueSync([&] {
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            targets_[i]->setInputSize_atIndex(CGSize::zero(), targetTextureIndices[i]);
            targets_[i]->setInputRotation_atIndex(kRastelNoRotation, targetTextureIndices[i]);
        }
        std::lock_guard lock(targetsMutex_);
        targets_.clear();
        targetTextureIndices.clear();
    });
}

std::shared_ptr<const platform::graphics::Bitmap> RastelOutput::newCGImageFromCurrentlyProcessedOutput() {
    // Without an override there is no capture, so both image methods below answer nullptr.
    return nullptr;
}

std::shared_ptr<platform::graphics::Image> RastelOutput::imageFromCurrentFramebuffer() {
    ImageOrientation imageOrientation = ImageOrientation::Up;
    switch (currentDeviceOrientation()) {
    case 1: imageOrientation = ImageOrientation::Up; break;
    case 2: imageOrientation = ImageOrientation::Down; break;
    case 3: imageOrientation = ImageOrientation::Left; break;
    case 4: imageOrientation = ImageOrientation::Right; break;
    default: imageOrientation = ImageOrientation::Up; break;
    }
    return imageFromCurrentFramebufferWithOrientation(imageOrientation);
}

std::shared_ptr<platform::graphics::Image> RastelOutput::imageFromCurrentFramebufferWithOrientation(
    ImageOrientation imageOrientation) {
    auto cgImageFromBytes = newCGImageFromCurrentlyProcessedOutput();
    if (!cgImageFromBytes) return nullptr;
    return platform::graphics::Image::imageWithCGImage(std::move(cgImageFromBytes), 1.0f, imageOrientation);
}

void RastelOutput::setDeviceOrientationSource(std::function<int()> source) {
    std::lock_guard lock(gOrientationMutex);
    // An empty function restores the unset state, in which the orientation reads as 0.
    gDeviceOrientationSource = std::move(source);
}

// Frames read these two on the processing queue; they change there.
void RastelOutput::setTargetToIgnoreForUpdates(const std::shared_ptr<RastelInput>& target) {
    RastelRunOnProcessingQueueSync([&] { targetToIgnoreForUpdates_ = target; });
}

RastelOutput::FrameProcessingCompletionBlock RastelOutput::frameProcessingCompletionBlock() const {
    return frameProcessingCompletionBlock_;
}

void RastelOutput::setFrameProcessingCompletionBlock(FrameProcessingCompletionBlock block) {
    // Capturing block by reference and moving from it is sound because the call returns only after
    // the lambda has run.
    RastelRunOnProcessingQueueSync([&] { frameProcessingCompletionBlock_ = std::move(block); });
}
