/*
 * Passes frames handed in by a caller on to the attached sinks and remembers the last one for
 * stills. Both delivery methods wrap their input in a PushedFrame and meet in hand(), which
 * numbers, stamps and stores it, then pushes it to each live sink on the caller's thread. The
 * mutex guards the sink list, the counter and the stored frames, but is not held while sinks run.
 */
#include "platform/capture/StepFrameSource.h"

#include "platform/capture/YCbCrConverter.h"
#include "platform/graphics/Bitmap.h"

namespace platform::capture {

StepFrameSource::StepFrameSource() = default;

FrameDelivery StepFrameSource::deliverFrame(std::shared_ptr<const graphics::Bitmap> frame,
                                            std::optional<gl::MediaTime> presentationTime,
                                            std::optional<std::vector<FaceRecord>> faces) {
    PushedFrame pushed;
    pushed.bitmap = std::move(frame);
    pushed.faces = std::move(faces);
    return hand(std::move(pushed), presentationTime);
}

FrameDelivery StepFrameSource::deliverPixelBuffer(std::shared_ptr<gl::PixelBuffer> buffer,
                                                  std::optional<gl::MediaTime> presentationTime,
                                                  std::optional<std::vector<FaceRecord>> faces) {
    PushedFrame pushed;
    pushed.pixelBuffer = std::move(buffer);
    pushed.faces = std::move(faces);
    return hand(std::move(pushed), presentationTime);
}

FrameDelivery StepFrameSource::hand(PushedFrame frame, std::optional<gl::MediaTime> presentationTime) {
    // An empty hand-over takes no number and leaves the last frame in place.
    if (!frame.bitmap && !frame.pixelBuffer) return FrameDelivery::Dropped;
    std::vector<std::shared_ptr<FrameSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t index = frameCount_++;
        // Frames with their own time also use up a number: if frame 3 is the first without one, it
        // gets 60/600 = 0.1 s.
        frame.presentationTime = presentationTime.value_or(gl::MediaTime::make(index * 20, 600));
        // Both are overwritten, so one becomes null. Otherwise renderStill, which looks at the
        // bitmap first, would return an old bitmap after a newer pixel buffer.
        lastBitmap_ = frame.bitmap;
        lastBuffer_ = frame.pixelBuffer;
        std::erase_if(sinks_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : sinks_) {
            // Strong references keep the sinks alive through the pushes below, which run unlocked
            // so that a sink may call back into this source without deadlock.
            if (auto sink = weak.lock()) sinks.push_back(std::move(sink));
        }
    }
    // The frame is already counted and kept for stills, even with nobody attached.
    if (sinks.empty()) return FrameDelivery::NotRunning;
    bool delivered = false, running = false;
    for (const auto& sink : sinks) {
        const FrameDelivery delivery = sink->pushFrame(frame);
        delivered = delivered || delivery == FrameDelivery::Delivered;
        running = running || delivery != FrameDelivery::NotRunning;
    }
    // The best outcome wins: one sink that dropped the frame and one not running give Dropped.
    const FrameDelivery result =
        delivered ? FrameDelivery::Delivered : (running ? FrameDelivery::Dropped : FrameDelivery::NotRunning);
    return result;
}

void StepFrameSource::setStillFrame(std::shared_ptr<const graphics::Bitmap> frame) {
    std::lock_guard lock(mutex_);
    stillFrame_ = std::move(frame);
}

std::int64_t StepFrameSource::frameCount() const {
    std::lock_guard lock(mutex_);
    return frameCount_;
}

std::shared_ptr<const graphics::Bitmap> StepFrameSource::renderScene(double, int, int) { return nullptr; }

std::shared_ptr<const graphics::Bitmap> StepFrameSource::renderStill(double, int, int) {
    std::shared_ptr<gl::PixelBuffer> buffer;
    {
        std::lock_guard lock(mutex_);
        if (stillFrame_) return stillFrame_;
        if (lastBitmap_) return lastBitmap_;
        buffer = lastBuffer_;
    }
    // The conversion runs outside the lock, on a buffer kept alive by the local pointer.
    if (!buffer) return nullptr;
    return YCbCrConverter::bitmapFromPixelBuffer(*buffer);
}

void StepFrameSource::attachSink(const std::shared_ptr<FrameSink>& sink) {
    std::lock_guard lock(mutex_);
    for (const auto& weak : sinks_) {
        // Attaching the same sink twice would push each frame to it twice.
        if (weak.lock() == sink) return;
    }
    sinks_.push_back(sink);
}

void StepFrameSource::detachSink(const FrameSink* sink) {
    std::lock_guard lock(mutex_);
    // The pointer is only compared, never dereferenced; expired entries are cleared on the way.
    std::erase_if(sinks_, [sink](const auto& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == sink;
    });
}

}  // namespace platform::capture
