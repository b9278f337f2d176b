// RastelRawDataOutput: a frame consumer that draws each frame into a read-back framebuffer of a
// fixed size and hands the caller its pixels as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "gpu/RastelInput.h"
#include "platform/foundation/Object.h"
#include "platform/gl/GLTypes.h"

class GLProgram;

// Four bytes in the order red, green, blue, alpha.
struct GPUByteColorVector {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

// The bytes of a frame are made on the first rawBytesForImage after it arrived (one render and
// read-back per frame) and stay the same until the next frame. They live in the read-back
// framebuffer's memory: 4 bytes per pixel, first row first, rows bytesPerRowInOutput apart, in
// B, G, R, A order for a BGRA output and R, G, B, A otherwise. The pointer stays valid until the
// next frame is read, or across frames while lockFramebufferForReading holds the framebuffer.
//
// Threads: frames arrive on the processing queue (newFrameAvailableBlock runs there); reading and
// the program set-up run synchronously on it from any thread.
class RastelRawDataOutput : public platform::foundation::Object, public RastelInput {
public:
    using CGPoint = platform::graphics::Point;
    using NewFrameAvailableBlock = std::function<void()>;

    // initWithImageSize:resultsInBGRAFormat:
    RastelRawDataOutput(CGSize newImageSize, bool resultsInBGRAFormat);
    ~RastelRawDataOutput() override;

    // The current frame's pixels (rendered and read on first use); nullptr before any frame or
    // without OpenGL ES.
    const std::uint8_t* rawBytesForImage();
    // The pixel at a location in pixels: column x clamped to the width, row height - y clamped
    // to the height (so y = 0 reads the last row).
    GPUByteColorVector colorAtLocation(CGPoint locationInImage);
    // Bytes per row of the framebuffer kept by lockFramebufferForReading (of the last read-back
    // when none is kept).
    std::size_t bytesPerRowInOutput() const;
    CGSize imageSize() const { return imageSize_; }
    void setImageSize(CGSize newImageSize);
    void lockFramebufferForReading();
    void unlockFramebufferAfterReading();
    // Draws the held input into the read-back framebuffer (processing queue).
    void renderAtInternalSize();

    NewFrameAvailableBlock newFrameAvailableBlock() const { return newFrameAvailableBlock_; }
    void setNewFrameAvailableBlock(NewFrameAvailableBlock block) { newFrameAvailableBlock_ = std::move(block); }
    void setEnabled(bool value) { enabled_ = value; }
    bool outputBGRA() const { return outputBGRA_; }

    // ---- RastelInput ----
    void newFrameReadyAtTime_atIndex(MediaTime frameTime, int textureIndex) override;
    void setInputFramebuffer_atIndex(std::shared_ptr<RastelFramebuffer> newInputFramebuffer, int textureIndex) override;
    int nextAvailableTextureIndex() override { return 0; }
    void setInputSize_atIndex(CGSize, int) override {}
    void setInputRotation_atIndex(RastelRotationMode newInputRotation, int) override { inputRotation = newInputRotation; }
    CGSize maximumOutputSize() override { return imageSize_; }
    void endProcessing() override {}
    bool shouldIgnoreUpdatesToThisTarget() override { return false; }
    bool enabled() override { return enabled_; }
    bool wantsMonochromeInput() override { return false; }
    void setCurrentlyReceivingMonochromeInput(bool) override {}

private:
    CGSize imageSize_;
    RastelRotationMode inputRotation = kRastelNoRotation;
    bool outputBGRA_;
    std::shared_ptr<RastelFramebuffer> firstInputFramebuffer;
    bool firstInputFramebufferLocked = false;
    std::shared_ptr<RastelFramebuffer> outputFramebuffer;
    std::shared_ptr<RastelFramebuffer> retainedFramebuffer;
    bool hasReadFromTheCurrentFrame = false;
    std::shared_ptr<GLProgram> dataProgram;
    GLint dataPositionAttribute = 0, dataTextureCoordinateAttribute = 0, dataInputTextureUniform = 0;
    std::uint8_t* rawBytes_ = nullptr;
    bool lockNextFramebuffer = false;
    bool enabled_ = true;
    NewFrameAvailableBlock newFrameAvailableBlock_;
};
