// platform::capture::CaptureVideoDataOutput: stands in for the phone's video data output
// (AVCaptureVideoDataOutput) and its sample-buffer delegate.
// Reproduced:
// - the delegate (held weakly) and the queue it is called on; each frame arrives as a sample
//   buffer over a pixel buffer with its presentation time and duration;
// - the pixel formats "420v", "420f" (NV12 in video or full range) and "BGRA", chosen with
//   videoSettings {"PixelFormatType": code}; read back, the settings also hold the frame
//   "Width" and "Height" once the output is connected to a camera. NV12 frames carry the YCbCr
//   matrix attachment: BT.709 for frames 720 rows high or more, else BT.601, or what the
//   settings name under "CVImageBufferYCbCrMatrix" ("ITU_R_601_4", "ITU_R_709_2", or "" for no
//   attachment);
// - late frames: with alwaysDiscardsLateVideoFrames (the default) a frame that arrives while the
//   delegate still has one (running or queued) is dropped; without it frames queue up, as long as
//   fewer than kMaxQueuedFrames wait (the phone's buffer pool). Each drop is reported to
//   captureOutput_didDropSampleBuffer_fromConnection with a sample buffer that carries only the
//   time and the reason ("FrameWasLate" or "OutOfBuffers" under "DroppedFrameReason").
// A frame with no delegate or queue set, or on a disabled connection, is not delivered and not
// reported.
// Thread safety: any thread; frames come from the session's capture queue.
// Tests: tests/platform/capture/CaptureSessionTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/capture/CaptureOutput.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/foundation/Value.h"
#include "platform/gl/PixelBuffer.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::capture {

class SampleBuffer;

// The delegate of a video data output; every method is optional.
class CaptureVideoDataOutputSampleBufferDelegate {
public:
    virtual ~CaptureVideoDataOutputSampleBufferDelegate() = default;
    virtual void captureOutput_didOutputSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>& captureOutput,
                                                                    const std::shared_ptr<SampleBuffer>& sampleBuffer,
                                                                    const std::shared_ptr<CaptureConnection>& connection) {}
    virtual void captureOutput_didDropSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>& captureOutput,
                                                                  const std::shared_ptr<SampleBuffer>& sampleBuffer,
                                                                  const std::shared_ptr<CaptureConnection>& connection) {}
};

class CaptureVideoDataOutput : public CaptureOutput {
public:
    static constexpr int kMaxQueuedFrames = 4;

    CaptureVideoDataOutput();

    void setSampleBufferDelegate_queue(std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate,
                                       std::shared_ptr<dispatch::DispatchQueue> queue);
    std::shared_ptr<CaptureVideoDataOutputSampleBufferDelegate> sampleBufferDelegate() const;
    std::shared_ptr<dispatch::DispatchQueue> sampleBufferCallbackQueue() const;

    bool alwaysDiscardsLateVideoFrames() const;
    void setAlwaysDiscardsLateVideoFrames(bool discards);

    std::vector<std::uint32_t> availableVideoCVPixelFormatTypes() const;
    foundation::Dictionary videoSettings() const;
    // A pixel format that is not available is refused with one log line; an empty dictionary
    // restores the default ("420v").
    void setVideoSettings(const foundation::Dictionary& settings);
    gl::PixelFormat pixelFormat() const;

    std::string acceptedMediaType() const override;
    bool sessionDidCaptureFrame(const CapturedFrame& frame, const std::shared_ptr<CaptureConnection>& connection) override;

private:
    void reportDrop(const CapturedFrame& frame, const char* reason, const std::shared_ptr<CaptureConnection>& connection,
                    const std::shared_ptr<CaptureVideoDataOutputSampleBufferDelegate>& delegate,
                    const std::shared_ptr<dispatch::DispatchQueue>& queue);
    std::optional<YCbCrMatrix> matrixFor(int frameHeight) const;

    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate_;
    std::shared_ptr<dispatch::DispatchQueue> queue_;
    bool discardsLateFrames_ = true;
    gl::PixelFormat pixelFormat_ = gl::PixelFormat::YCbCr420BiPlanarVideoRange;
    // Present: the settings chose the matrix (nullopt inside: no attachment).
    std::optional<std::optional<YCbCrMatrix>> matrixSetting_;
    gl::MediaTime lastDelivered_ = gl::MediaTime::invalid();
    // Frames handed to the delegate's queue and not yet returned from the delegate.
    std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace platform::capture
