// platform::capture::CaptureAudioDataOutput: stands in for the phone's audio data output
// (AVCaptureAudioDataOutput): a session accepts it with the microphone's input and it keeps its
// sample-buffer delegate and queue. While a session with the microphone's input runs, it hands the
// delegate, on its queue, the microphone's synthetic tone (440 Hz, mono 16-bit PCM at the audio
// session's rate) in buffers of 1024 samples timed on the session's clock.
// Thread safety: any thread. Tests: tests/platform/capture/CaptureSessionTest.cpp (the tone).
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
