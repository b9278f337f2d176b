// platform::capture::StepFrameSource: step mode, a camera whose frames a test hands over one at
// a time. Each frame goes to every running session whose video device uses the source, and the
// session delivers exactly that frame: a bitmap is converted to each video output's pixel format
// at its own size, a pixel buffer is delivered as it is (the same buffer). Nothing is sampled on
// a clock; nothing is delivered between hand-overs.
// Timestamps: the caller's, or frame n (counting from 0 on this source) at n/30 s.
// Stills: a still photo records the frame set with setStillFrame, or else the last frame handed
//   over; with neither, the capture fails.
// Hand-overs are synchronous: deliverFrame returns once the frame is on the outputs' delegate
// queues (or dropped), so frames arrive in the order handed over. Do not call it on a session's
// own capture queue.
// Thread safety: any thread. Tests: tests/platform/capture/CaptureSessionTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/capture/FrameSource.h"

namespace platform::capture {

class StepFrameSource : public FrameSource {
public:
    StepFrameSource();

    bool isPushed() const override { return true; }

    // Hands a frame (sensor orientation) to the running sessions; faces in its normalised
    // coordinates, nullopt when the frame says nothing of faces.
    FrameDelivery deliverFrame(std::shared_ptr<const graphics::Bitmap> frame,
                               std::optional<gl::MediaTime> presentationTime = std::nullopt,
                               std::optional<std::vector<FaceRecord>> faces = std::nullopt);
    FrameDelivery deliverPixelBuffer(std::shared_ptr<gl::PixelBuffer> buffer,
                                     std::optional<gl::MediaTime> presentationTime = std::nullopt,
                                     std::optional<std::vector<FaceRecord>> faces = std::nullopt);

    // The frame the next stills record (nullptr: the last frame handed over).
    void setStillFrame(std::shared_ptr<const graphics::Bitmap> frame);

    // Number of frames handed over so far.
    std::int64_t frameCount() const;

    // A pushed source draws no scene.
    std::shared_ptr<const graphics::Bitmap> renderScene(double sceneTime, int width, int height) override;
    // The still frame or the last frame, at its own size; nullptr when there is none.
    std::shared_ptr<const graphics::Bitmap> renderStill(double sceneTime, int sensorWidth, int sensorHeight) override;

    void attachSink(const std::shared_ptr<FrameSink>& sink) override;
    void detachSink(const FrameSink* sink) override;

private:
    FrameDelivery hand(PushedFrame frame, std::optional<gl::MediaTime> presentationTime);

    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<FrameSink>> sinks_;
    std::int64_t frameCount_ = 0;
    std::shared_ptr<const graphics::Bitmap> stillFrame_;
    std::shared_ptr<const graphics::Bitmap> lastBitmap_;
    std::shared_ptr<gl::PixelBuffer> lastBuffer_;
};

}  // namespace platform::capture
