// Helpers shared by the capture tests: a recording sample-buffer delegate that can be held up,
// a camera session made in one call, and reading pixels of delivered frames.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureDeviceInput.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/CaptureVideoDataOutput.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/capture/YCbCrConverter.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Bitmap.h"
#include "support/Waits.h"

namespace capture_test {

using namespace platform::capture;
namespace dispatch = platform::dispatch;
namespace graphics = platform::graphics;

// Records frames and drops; with hold(), the next frame's callback waits until release().
class RecordingDelegate : public CaptureVideoDataOutputSampleBufferDelegate {
public:
    void captureOutput_didOutputSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>&,
                                                            const std::shared_ptr<SampleBuffer>& sample,
                                                            const std::shared_ptr<CaptureConnection>&) override {
        std::unique_lock lock(mutex_);
        frames_.push_back(sample);
        if (holding_) {
            inCallback_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_; });
            inCallback_ = false;
        }
        changed_.notify_all();
    }
    void captureOutput_didDropSampleBuffer_fromConnection(const std::shared_ptr<CaptureOutput>&,
                                                          const std::shared_ptr<SampleBuffer>& sample,
                                                          const std::shared_ptr<CaptureConnection>&) override {
        std::lock_guard lock(mutex_);
        drops_.push_back(sample);
        changed_.notify_all();
    }

    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    // Waits (real time) until a held callback is running.
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, snapora::testing::kHangTime, [&] { return inCallback_; });
    }
    bool waitForFrames(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, snapora::testing::kHangTime, [&] { return frames_.size() >= count; });
    }
    std::vector<std::shared_ptr<SampleBuffer>> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<std::shared_ptr<SampleBuffer>> drops() const {
        std::lock_guard lock(mutex_);
        return drops_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool inCallback_ = false;
    std::vector<std::shared_ptr<SampleBuffer>> frames_;
    std::vector<std::shared_ptr<SampleBuffer>> drops_;
};

// A session with a camera input, a preset and a video data output delivering to a delegate on
// its own serial queue.
struct CameraRig {
    std::shared_ptr<CaptureDevice> camera;
    std::shared_ptr<CaptureSession> session = std::make_shared<CaptureSession>();
    std::shared_ptr<CaptureVideoDataOutput> output = std::make_shared<CaptureVideoDataOutput>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<dispatch::DispatchQueue> queue = dispatch::DispatchQueue::createSerial("test.frames");

    explicit CameraRig(CaptureDevicePosition position = CaptureDevicePosition::Back,
                       const std::string& preset = "AVCaptureSessionPreset160x120") {
        // Fresh devices: no camera state (frame source, locks, modes) carries over from a rig before.
        CaptureDevice::resetForTesting();
        for (auto& device : CaptureDevice::devicesWithMediaType(kAVMediaTypeVideo)) {
            if (device->position() == position) camera = device;
        }
        session->beginConfiguration();
        session->setSessionPreset(preset);
        session->addInput(CaptureDeviceInput::deviceInputWithDevice_error(camera));
        session->addOutput(output);
        session->commitConfiguration();
        output->setSampleBufferDelegate_queue(delegate, queue);
    }
    ~CameraRig() { session->stopRunning(); }

    // Waits until everything handed to the delegate's queue so far has been handled.
    void flush() { queue->sync([] {}); }
};

// The pixel (0xAARRGGBB) of a frame at normalised coordinates, decoded from whatever format it has.
inline std::uint32_t pixelAt(const SampleBuffer& sample, double x, double y) {
    auto bitmap = YCbCrConverter::bitmapFromPixelBuffer(*sample.imageBuffer());
    return bitmap->pixelAt(static_cast<int>(x * bitmap->width()), static_cast<int>(y * bitmap->height()));
}

// True when two colours differ by at most tolerance in each of R, G and B.
inline bool sameColor(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (ca - cb > tolerance || cb - ca > tolerance) return false;
    }
    return true;
}

}  // namespace capture_test
