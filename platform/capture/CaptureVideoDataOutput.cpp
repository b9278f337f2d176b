/*
 * Decides for each frame the session offers whether it goes out, and posts it as a sample buffer
 * to the delegate's queue. Settings live under outputMutex_; sessionDidCaptureFrame copies them
 * out in one locked step, then converts and posts without the lock. A frame meets the connection
 * check, the rate limit, the delegate check and the backlog check in that order, and only a
 * failure of the last is reported, through reportDrop. The backlog count pending_ rises before
 * posting and falls when the posted block ends.
 */
#include "platform/capture/CaptureVideoDataOutput.h"

#include "platform/capture/CaptureSession.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Bitmap.h"

namespace platform::capture {

namespace {

// Must accept the same codes that availableVideoCVPixelFormatTypes lists; setVideoSettings relies
// on it before casting a caller's number to gl::PixelFormat.
bool isAvailableFormat(std::uint32_t code) {
    return code == static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarVideoRange) ||
           code == static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarFullRange) ||
           code == static_cast<std::uint32_t>(gl::PixelFormat::BGRA32);
}

}  // namespace

CaptureVideoDataOutput::CaptureVideoDataOutput() = default;

void CaptureVideoDataOutput::setSampleBufferDelegate_queue(
    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate, std::shared_ptr<dispatch::DispatchQueue> queue) {
    // Both change under one lock, so a frame sees a matching pair. Blocks already posted keep the
    // old delegate and queue.
    std::lock_guard lock(outputMutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

std::shared_ptr<CaptureVideoDataOutputSampleBufferDelegate> CaptureVideoDataOutput::sampleBufferDelegate() const {
    std::lock_guard lock(outputMutex_);
    return delegate_.lock();
}

std::shared_ptr<dispatch::DispatchQueue> CaptureVideoDataOutput::sampleBufferCallbackQueue() const {
    std::lock_guard lock(outputMutex_);
    return queue_;
}

bool CaptureVideoDataOutput::alwaysDiscardsLateVideoFrames() const {
    std::lock_guard lock(outputMutex_);
    return discardsLateFrames_;
}

void CaptureVideoDataOutput::setAlwaysDiscardsLateVideoFrames(bool discards) {
    std::lock_guard lock(outputMutex_);
    discardsLateFrames_ = discards;
}

std::vector<std::uint32_t> CaptureVideoDataOutput::availableVideoCVPixelFormatTypes() const {
    return {static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarVideoRange),
            static_cast<std::uint32_t>(gl::PixelFormat::YCbCr420BiPlanarFullRange),
            static_cast<std::uint32_t>(gl::PixelFormat::BGRA32)};
}

foundation::Dictionary CaptureVideoDataOutput::videoSettings() const {
    foundation::Dictionary settings;
    {
        // Released before the session is asked for its dimensions, so outputMutex_ is not held
        // across that call.
        std::lock_guard lock(outputMutex_);
        settings.emplace(kCVPixelBufferPixelFormatTypeKey, static_cast<std::int64_t>(pixelFormat_));
        if (matrixSetting_) {
            settings.emplace(gl::kCVImageBufferYCbCrMatrixKey,
                             *matrixSetting_ ? YCbCrConverter::attachmentValue(**matrixSetting_) : "");
        }
    }
    if (auto owner = session()) {
        if (auto size = owner->videoDimensions()) {
            settings.emplace(kCVPixelBufferWidthKey, size->width);
            settings.emplace(kCVPixelBufferHeightKey, size->height);
        }
    }
    return settings;
}

void CaptureVideoDataOutput::setVideoSettings(const foundation::Dictionary& settings) {
    // The new settings replace the old as a whole: a dictionary that names only a matrix also
    // resets a BGRA output to 420v, and one without a matrix brings back the choice by height.
    auto format = gl::PixelFormat::YCbCr420BiPlanarVideoRange;
    if (auto it = settings.find(kCVPixelBufferPixelFormatTypeKey); it != settings.end()) {
        const auto code = static_cast<std::uint32_t>(it->second.integerValue());
        if (!isAvailableFormat(code)) {
            foundation::log("CaptureVideoDataOutput: pixel format " + std::to_string(code) +
                            " is not available; the settings are unchanged");
            return;
        }
        format = static_cast<gl::PixelFormat>(code);
    }
    // Outer empty: the key is absent and matrixFor chooses. Outer set, inner empty: no attachment.
    // Both set: that matrix.
    std::optional<std::optional<YCbCrMatrix>> matrix;
    if (auto it = settings.find(gl::kCVImageBufferYCbCrMatrixKey); it != settings.end()) {
        matrix = YCbCrConverter::matrixFromAttachmentValue(it->second.stringValue());
    }
    std::lock_guard lock(outputMutex_);
    pixelFormat_ = format;
    matrixSetting_ = matrix;
}

gl::PixelFormat CaptureVideoDataOutput::pixelFormat() const {
    std::lock_guard lock(outputMutex_);
    return pixelFormat_;
}

std::string CaptureVideoDataOutput::acceptedMediaType() const { return kAVMediaTypeVideo; }

// Takes no lock, so the caller must hold outputMutex_. With no setting, 720 rows give BT.709 and
// 480 rows BT.601.
std::optional<YCbCrMatrix> CaptureVideoDataOutput::matrixFor(int frameHeight) const {
    if (matrixSetting_) return *matrixSetting_;
    return frameHeight >= 720 ? YCbCrMatrix::ITU_R_709_2 : YCbCrMatrix::ITU_R_601_4;
}

bool CaptureVideoDataOutput::sessionDidCaptureFrame(const CapturedFrame& frame,
                                                    const std::shared_ptr<CaptureConnection>& connection) {
    if (!connection || !connection->isEnabled() || !connection->hasMediaType(kAVMediaTypeVideo)) return false;
    std::shared_ptr<CaptureVideoDataOutputSampleBufferDelegate> delegate;
    std::shared_ptr<dispatch::DispatchQueue> queue;
    gl::PixelFormat format;
    std::optional<YCbCrMatrix> matrix;
    bool discards;
    {
        std::lock_guard lock(outputMutex_);
        delegate = delegate_.lock();
        queue = queue_;
        format = pixelFormat_;
        discards = discardsLateFrames_;
        const int height = frame.bitmap ? frame.bitmap->height() : 0;
        matrix = matrixFor(height);

        // The connection's own minimum duration thins the frames out.
        const auto minimum = connection->videoMinFrameDuration();
        // Frames too close to the last posted one are skipped without a report. With a minimum of
        // 1/15 s and frames every 1/30 s, the next is 0.033 s on and is skipped, the one after is
        // 0.067 s on and passes. The microsecond of slack keeps rounding from rejecting a frame
        // that is exactly on time.
        if (minimum.isNumeric() && lastDelivered_.isNumeric() &&
            frame.presentationTime.seconds() - lastDelivered_.seconds() < minimum.seconds() - 1e-6) {
            return false;
        }
    }
    if (!delegate || !queue) return false;

    const int pending = pending_->load();
    // The count includes the frame the delegate is working on. When late frames are discarded, one
    // outstanding frame drops the next; otherwise 0 to 3 outstanding let it through and 4 drop it.
    if (pending >= kMaxQueuedFrames || (discards && pending > 0)) {
        reportDrop(frame,
                   discards ? kCMSampleBufferDroppedFrameReason_FrameWasLate : kCMSampleBufferDroppedFrameReason_OutOfBuffers,
                   connection, delegate, queue);
        return false;
    }

    auto buffer = frame.pixelBuffer;
    // Runs outside the lock, so setters do not wait for the conversion. A frame that brings its
    // own pixel buffer is passed on as it is.
    if (!buffer && frame.bitmap) buffer = YCbCrConverter::pixelBufferFromBitmap(*frame.bitmap, format, matrix);
    auto sample = SampleBuffer::createForImageBuffer(buffer, {frame.duration, frame.presentationTime, gl::MediaTime::invalid()});
    if (!sample) return false;
    {
        // Recorded only once a sample exists, so a dropped frame does not delay the time at which
        // the next may go out.
        std::lock_guard lock(outputMutex_);
        lastDelivered_ = frame.presentationTime;
    }

    // Counted before posting, because the block may run at once on another thread and its
    // decrement must not come first.
    pending_->fetch_add(1);
    auto self = std::static_pointer_cast<CaptureOutput>(shared_from_this());
    std::weak_ptr<CaptureOutput> weakSelf = self;
    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> weakDelegate = delegate;
    // The block holds output and delegate weakly, so a queued frame prolongs the life of neither.
    // It shares the counter, which therefore outlives the output, and lowers it outside the if so
    // that a vanished delegate still frees its slot.
    queue->async([weakSelf, weakDelegate, sample, connection, pending = pending_] {
        auto owner = weakSelf.lock();
        auto target = weakDelegate.lock();
        if (owner && target) target->captureOutput_didOutputSampleBuffer_fromConnection(owner, sample, connection);
        pending->fetch_sub(1);
    });
    return true;
}

// Call it with outputMutex_ released, because pixelFormat() locks it. The notice is not counted in
// pending_, so drop reports cause no further drops.
void CaptureVideoDataOutput::reportDrop(const CapturedFrame& frame, const char* reason,
                                        const std::shared_ptr<CaptureConnection>& connection,
                                        const std::shared_ptr<CaptureVideoDataOutputSampleBufferDelegate>& delegate,
                                        const std::shared_ptr<dispatch::DispatchQueue>& queue) {
    auto sample = SampleBuffer::createWithoutData(FormatDescription::video(static_cast<std::uint32_t>(pixelFormat()), 0, 0),
                                                  {frame.duration, frame.presentationTime, gl::MediaTime::invalid()});
    sample->setAttachment(kCMSampleBufferAttachmentKey_DroppedFrameReason, reason, gl::AttachmentMode::ShouldNotPropagate);
    std::weak_ptr<CaptureOutput> weakSelf = std::static_pointer_cast<CaptureOutput>(shared_from_this());
    std::weak_ptr<CaptureVideoDataOutputSampleBufferDelegate> weakDelegate = delegate;
    queue->async([weakSelf, weakDelegate, sample, connection] {
        auto owner = weakSelf.lock();
        auto target = weakDelegate.lock();
        if (owner && target) target->captureOutput_didDropSampleBuffer_fromConnection(owner, sample, connection);
    });
}

}  // namespace platform::capture
