// platform::capture::CaptureAudioDataOutput: stands in for the phone's audio data output
// (AVCaptureAudioDataOutput): a session accepts it with the microphone's input and it keeps its
// sample-buffer delegate and queue.
// Left out: sound. The machine has no microphone here, so no audio sample buffer is ever
//   delivered (nothing in the system records sound without a movie writer).
// Thread safety: any thread. No tests: it only keeps its delegate and queue.
#pragma once

#include <memory>

#include "platform/capture/CaptureOutput.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::capture {

class SampleBuffer;

class CaptureAudioDataOutputSampleBufferDelegate {
public:
    virtual ~CaptureAudioDataOutputSampleBufferDelegate() = default;
    virtual void captureOutput_didOutputSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>& captureOutput,
                                                                    const std::shared_ptr<SampleBuffer>& sampleBuffer,
                                                                    const std::shared_ptr<CaptureConnection>& connection) {}
};

class CaptureAudioDataOutput : public CaptureOutput {
public:
    CaptureAudioDataOutput();

    void setSampleBufferDelegate_queue(std::weak_ptr<CaptureAudioDataOutputSampleBufferDelegate> delegate,
                                       std::shared_ptr<dispatch::DispatchQueue> queue);
    std::shared_ptr<CaptureAudioDataOutputSampleBufferDelegate> sampleBufferDelegate() const;
    std::shared_ptr<dispatch::DispatchQueue> sampleBufferCallbackQueue() const;

    std::string acceptedMediaType() const override;

private:
    std::weak_ptr<CaptureAudioDataOutputSampleBufferDelegate> delegate_;
    std::shared_ptr<dispatch::DispatchQueue> queue_;
};

}  // namespace platform::capture
