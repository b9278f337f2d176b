/*
 * Keeps an audio output's delegate and callback queue under outputMutex_ and names audio as the
 * media type it accepts.
 */
#include "platform/capture/CaptureAudioDataOutput.h"

#include "platform/capture/FormatDescription.h"
#include "platform/dispatch/DispatchQueue.h"

namespace platform::capture {

CaptureAudioDataOutput::CaptureAudioDataOutput() = default;

void CaptureAudioDataOutput::setSampleBufferDelegate_queue(std::weak_ptr<CaptureAudioDataOutputSampleBufferDelegate> delegate,
                                                           std::shared_ptr<dispatch::DispatchQueue> queue) {
    // Both change under one lock, so a reader holding outputMutex_ never sees a new delegate with
    // the old queue.
    std::lock_guard lock(outputMutex_);
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

std::shared_ptr<CaptureAudioDataOutputSampleBufferDelegate> CaptureAudioDataOutput::sampleBufferDelegate() const {
    std::lock_guard lock(outputMutex_);
    // Null once the delegate's owner has let it go.
    return delegate_.lock();
}

std::shared_ptr<dispatch::DispatchQueue> CaptureAudioDataOutput::sampleBufferCallbackQueue() const {
    std::lock_guard lock(outputMutex_);
    return queue_;
}

std::string CaptureAudioDataOutput::acceptedMediaType() const { return kAVMediaTypeAudio; }

}  // namespace platform::capture
