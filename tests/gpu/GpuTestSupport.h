// Small fixtures for the GPU pipeline's tests: a skip when OpenGL ES is unavailable, a still
// source that uploads a bitmap once and delivers it as frames, a target that records what it is
// told, and an asymmetric test card with a CPU sampler for rotation checks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gpu/RastelFilter.h"
#include "gpu/RastelOutput.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Bitmap.h"

namespace gputest {

// Skips the test, naming the reason, when this machine has no OpenGL ES.
#define SKIP_WITHOUT_GL()                                                                   \
    do {                                                                                    \
        if (auto reason = platform::gl::GLContext::unavailableReason())                     \
            GTEST_SKIP() << "OpenGL ES is unavailable here: " << *reason;                   \
    } while (0)

using Bitmap = platform::graphics::Bitmap;
using MediaTime = platform::gl::MediaTime;

// A width x height card whose pixels all differ (opaque; blue grows with x, green with y, red
// falls with the pixel number), so any rotation or flip shows.
std::shared_ptr<Bitmap> makeTestCard(int width, int height);
// One opaque colour everywhere.
std::shared_ptr<Bitmap> makeSolid(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// BGRA bytes of pixel (x, y), top-left origin.
struct Pixel {
    int b, g, r, a;
};
Pixel pixelOf(const Bitmap& bitmap, int x, int y);
// Largest difference of any channel of any pixel; -1 when sizes differ.
int maxDifference(const Bitmap& a, const Bitmap& b);

// Uploads a bitmap once (a texture-only framebuffer kept out of the cache) and hands it to its
// targets as a frame, by the producer contract, each time processFrame is called.
class TestImageSource : public RastelOutput {
public:
    explicit TestImageSource(std::shared_ptr<const Bitmap> bitmap);
    ~TestImageSource() override;
    void init() override;
    void processFrame(MediaTime frameTime = MediaTime::make(1, 30));
    std::shared_ptr<RastelFramebuffer> uploadedFramebuffer() const { return outputFramebuffer; }

private:
    std::shared_ptr<const Bitmap> bitmap_;
};

// A consumer that records its calls as text ("size 0 640x480", "framebuffer 0", "frame 0 1/30",
// "rotation 0 1", "end"), holds the framebuffer it is given locked until the frame arrives, and
// then unlocks it as a consumer that drew from it would.
class RecordingTarget : public RastelInput {
public:
    explicit RecordingTarget(int nextIndex = 0, std::vector<std::string>* sharedLog = nullptr)
        : nextIndex_(nextIndex), sharedLog_(sharedLog) {}

    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> framebuffer, int textureIndex) override;
    int nextAvailableTextureIndex() override { return nextIndex_; }
    void setInputSize_atIndex(CGSize newSize, int textureIndex) override;
    void setInputRotation_atIndex(RastelRotationMode rotation, int textureIndex) override;
    CGSize maximumOutputSize() override { return CGSize::zero(); }
    void endProcessing() override { record("end"); }
    bool shouldIgnoreUpdatesToThisTarget() override { return ignoreUpdates; }
    bool enabled() override { return true; }
    bool wantsMonochromeInput() override { return false; }
    void setCurrentlyReceivingMonochromeInput(bool) override {}

    std::vector<std::string> calls;
    std::shared_ptr<RastelFramebuffer> lastFramebuffer;
    // The framebuffer's lock count when the frame arrived (before this target's unlock).
    unsigned locksWhenFrameArrived = 0;
    MediaTime lastFrameTime;
    bool ignoreUpdates = false;

private:
    void record(std::string call);
    int nextIndex_;
    std::vector<std::string>* sharedLog_;
    bool holdingLock_ = false;
};

// Requests a capture from filter, delivers one frame from source and answers the captured pixels.
std::shared_ptr<const Bitmap> captureFrame(RastelFilter& filter, TestImageSource& source);

// Runs an empty block on the processing queue, so that work queued there before has run.
void drainProcessingQueue();

}  // namespace gputest
