// RastelOutput: the producer side of every stage of the pipeline (sources, filters, groups). It
// keeps its targets in the order they were added, each with the texture index fixed when the edge
// was made, and the framebuffer holding its latest output. A frame travels by one contract: after
// rendering into its output framebuffer (fetched locked once) the producer hands it to every
// target except targetToIgnoreForUpdates, with the target's input size; releases its own lock;
// then announces the frame to those targets with the frame time unchanged.
//
// Objects are made in two steps, construction and then init() (alloc-then-init), because init()
// calls hooks that subclasses override: use RastelMake<T>(args...).
//
// Threads: target-list changes run synchronously on the processing queue; the presence tests of
// addTarget and removeTarget run on the caller's thread first. targets() answers a copy for use
// anywhere. Destroying a producer removes all its targets (a subclass that overrides
// removeAllTargets calls its own from its destructor).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "gpu/RastelFramebuffer.h"
#include "gpu/RastelInput.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

class RastelMovieWriter;

class RastelOutput : public platform::foundation::Object {
public:
    using CGSize = platform::graphics::Size;
    using MediaTime = platform::gl::MediaTime;
    using FrameProcessingCompletionBlock = std::function<void(const std::shared_ptr<RastelOutput>&, MediaTime)>;

    RastelOutput();
    ~RastelOutput() override;
    // The initialiser's steps that may call overridden hooks; RastelMake runs it once.
    virtual void init() {}

    // Hands framebufferForOutput() to the target at the index.
    virtual void setInputFramebufferForTarget_atIndex(const std::shared_ptr<RastelInput>& target, int inputTextureIndex);
    virtual std::shared_ptr<RastelFramebuffer> framebufferForOutput();
    virtual void removeOutputFramebuffer();
    // Hands the output framebuffer to every target at its index.
    void notifyTargetsAboutNewOutputTexture();

    std::vector<std::shared_ptr<RastelInput>> targets() const;
    // Adds at the target's nextAvailableTextureIndex; a target answering YES to
    // shouldIgnoreUpdatesToThisTarget becomes targetToIgnoreForUpdates.
    virtual void addTarget(const std::shared_ptr<RastelInput>& newTarget);
    // A target already present is left as it is (a second add at another index is ignored).
    virtual void addTarget_atTextureLocation(const std::shared_ptr<RastelInput>& newTarget, int textureLocation);
    // Sends the target zero size, rotation 0 and endProcessing, and drops it.
    virtual void removeTarget(const std::shared_ptr<RastelInput>& targetToRemove);
    // Sends every target zero size and rotation 0 (no endProcessing) and drops them all.
    virtual void removeAllTargets();

    // Filters implement these; here they do nothing (or answer nullptr / NO).
    virtual void forceProcessingAtSize(CGSize frameSize) {}
    virtual void forceProcessingAtSizeRespectingAspectRatio(CGSize frameSize) {}
    virtual void useNextFrameForImageCapture() {}
    virtual std::shared_ptr<const platform::graphics::Bitmap> newCGImageFromCurrentlyProcessedOutput();
    virtual bool providesMonochromeOutput() { return false; }

    // The captured output as an image of scale 1, oriented by the device's orientation (portrait:
    // up, upside down: down, landscape left: left, landscape right: right, anything else: up).
    std::shared_ptr<platform::graphics::Image> imageFromCurrentFramebuffer();
    std::shared_ptr<platform::graphics::Image> imageFromCurrentFramebufferWithOrientation(
        platform::graphics::ImageOrientation imageOrientation);
    // Filters one still image through this stage (a temporary still source feeds it one frame)
    // and answers the result; nullptr for no image or a stage that takes no input.
    std::shared_ptr<const platform::graphics::Bitmap> newCGImageByFilteringCGImage(
        const std::shared_ptr<const platform::graphics::Bitmap>& imageToFilter);
    std::shared_ptr<const platform::graphics::Bitmap> newCGImageByFilteringImage(
        const std::shared_ptr<platform::graphics::Image>& imageToFilter);
    // The same, with the input's scale and orientation.
    std::shared_ptr<platform::graphics::Image> imageByFilteringImage(
        const std::shared_ptr<platform::graphics::Image>& imageToFilter);
    // Where imageFromCurrentFramebuffer reads the device orientation (the phone's numbers: 0
    // unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape right, 5 face up, 6 face
    // down); unset, the orientation is unknown.
    static void setDeviceOrientationSource(std::function<int()> source);

    bool shouldSmoothlyScaleOutput() const { return shouldSmoothlyScaleOutput_; }
    void setShouldSmoothlyScaleOutput(bool value) { shouldSmoothlyScaleOutput_ = value; }
    bool shouldIgnoreUpdatesToThisTarget() const { return shouldIgnoreUpdatesToThisTarget_; }
    void setShouldIgnoreUpdatesToThisTarget(bool value) { shouldIgnoreUpdatesToThisTarget_ = value; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool value) { enabled_ = value; }
    std::shared_ptr<RastelInput> targetToIgnoreForUpdates() const { return targetToIgnoreForUpdates_.lock(); }
    virtual void setTargetToIgnoreForUpdates(const std::shared_ptr<RastelInput>& target);
    virtual FrameProcessingCompletionBlock frameProcessingCompletionBlock() const;
    virtual void setFrameProcessingCompletionBlock(FrameProcessingCompletionBlock block);
    // The movie writer that records this source's sound (held strongly); setting one turns its
    // audio track on.
    std::shared_ptr<RastelMovieWriter> audioEncodingTarget() const;
    virtual void setAudioEncodingTarget(const std::shared_ptr<RastelMovieWriter>& newValue);
    const GPUTextureOptions& outputTextureOptions() const { return outputTextureOptions_; }
    void setOutputTextureOptions(const GPUTextureOptions& options) { outputTextureOptions_ = options; }

protected:
    // The index of target in targets_, or -1.
    int indexOfTarget(const RastelInput* target) const;
    bool isTargetToIgnore(const RastelInput* target) const;

    std::shared_ptr<RastelFramebuffer> outputFramebuffer;
    // Changed on the processing queue under targetsMutex_; read there freely, elsewhere locked.
    std::vector<std::shared_ptr<RastelInput>> targets_;
    std::vector<int> targetTextureIndices;
    mutable std::mutex targetsMutex_;
    CGSize inputTextureSize;
    CGSize forcedMaximumSize;
    bool overrideInputSize = false;
    // Written by the thread asking for a capture, read by the processing queue.
    std::atomic<bool> usingNextFrameForImageCapture{false};
    std::atomic<bool> shouldSmoothlyScaleOutput_{false};
    std::atomic<bool> shouldIgnoreUpdatesToThisTarget_{false};
    std::atomic<bool> enabled_{true};
    std::weak_ptr<RastelInput> targetToIgnoreForUpdates_;
    FrameProcessingCompletionBlock frameProcessingCompletionBlock_;
    GPUTextureOptions outputTextureOptions_;
    mutable std::mutex audioEncodingTargetMutex_;
    std::shared_ptr<RastelMovieWriter> audioEncodingTarget_;

private:
    void removeAllTargetsOfThisProducer();
};

// alloc-then-init: constructs T with the arguments and runs its init().
template <class T, class... Args>
std::shared_ptr<T> RastelMake(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->init();
    return object;
}
