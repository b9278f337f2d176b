// RastelTextureOutput: a frame consumer that lends each frame's texture to a delegate and holds
// the frame until the delegate is done with it.
#pragma once

#include <atomic>
#include <memory>

#include "gpu/RastelInput.h"
#include "platform/foundation/Object.h"
#include "platform/gl/GLTypes.h"

class RastelTextureOutput;

// Told, on the processing queue, that a new frame's texture is available.
class RastelTextureOutputDelegate {
public:
    virtual ~RastelTextureOutputDelegate() = default;
    virtual void newFrameReadyFromTextureOutput(const std::shared_ptr<RastelTextureOutput>& callbackTextureOutput) = 0;
};

// Each frame is locked once when it arrives and unlocked once by doneWithTexture; until then it
// stays out of the framebuffer cache. A frame arriving before the previous one was done with
// replaces it, and the previous one's lock is given back.
class RastelTextureOutput : public platform::foundation::Object, public RastelInput {
public:
    RastelTextureOutput() = default;
    ~RastelTextureOutput() override;

    // Unlocks the held frame (processing queue; at most once per frame).
    void doneWithTexture();
    GLuint texture() const { return texture_.load(); }
    std::shared_ptr<RastelTextureOutputDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<RastelTextureOutputDelegate>& delegate) { delegate_ = delegate; }
    void setEnabled(bool value) { enabled_ = value; }

    // ---- RastelInput ----
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    int nextAvailableTextureIndex() override { return 0; }
    void setInputSize_atIndex(CGSize, int) override {}
    void setInputRotation_atIndex(RastelRotationMode, int) override {}
    CGSize maximumOutputSize() override { return CGSize::zero(); }
    void endProcessing() override {}
    bool shouldIgnoreUpdatesToThisTarget() override { return false; }
    bool enabled() override { return enabled_; }
    bool wantsMonochromeInput() override { return false; }
    void setCurrentlyReceivingMonochromeInput(bool) override {}

private:
    void releaseHeldFramebuffer();

    std::shared_ptr<RastelFramebuffer> firstInputFramebuffer;
    bool holdingLock_ = false;
    std::weak_ptr<RastelTextureOutputDelegate> delegate_;
    std::atomic<GLuint> texture_{0};
    std::atomic<bool> enabled_{true};
};
