// platform::capture::CaptureStillImageOutput: stands in for the phone's still image output
// (AVCaptureStillImageOutput).
// Reproduced:
// - output settings: {"AVVideoCodecKey": "jpeg"} (the default; an optional quality 0-1 under
//   "AVVideoCompressionPropertiesKey" / "AVVideoQualityKey", 0.9 when absent) answers a sample
//   buffer over JPEG bytes; {"PixelFormatType": "420v", "420f" or "BGRA"} one over a pixel
//   buffer (NV12 stills are tagged BT.601);
// - captureStillImageAsynchronouslyFromConnection_completionHandler: the still is the camera's
//   frame source drawn at the preset's still size (3264 x 2448 for the back camera's photo
//   preset) at the session's time; the handler runs exactly once, on the output's own serial
//   callback queue, with the sample buffer or an error: -11830 while another still is being
//   taken, -11803 when the session is not running or the connection is missing or disabled,
//   -11800 when the camera has no frame to record;
// - isCapturingStillImage: YES from the request until just before its handler runs;
// - the still's attachments (propagating): "Orientation" 6 (the sensor frame turned a quarter
//   clockwise is upright), "{Exif}" (exposure, aperture, ISO, flash: 9 when on, 25 automatic
//   and fired, 24 automatic and not fired, 16 off, 32 without flash; focal length, exposure bias,
//   white balance, pixel size, dates) and "{TIFF}" (make, model, software, date, orientation);
// - the flash's light: a flash that fires (on, or automatic with the scene's mean luma below 0.25)
//   lifts the still as SceneLight describes; a torch that is on lifts it too;
// - jpegStillImageNSDataRepresentation: the JPEG bytes with the attachments written into their
//   metadata; for a sample that holds no JPEG, nullopt and one log line (the phone raises).
// Thread safety: any thread. Tests: tests/platform/capture/CaptureStillImageOutputTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/CaptureOutput.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::dispatch {
class DispatchQueue;
}

namespace platform::capture {

class SampleBuffer;

inline constexpr const char* kAVVideoCodecKey = "AVVideoCodecKey";
inline constexpr const char* kAVVideoCodecJPEG = "jpeg";
inline constexpr const char* kAVVideoCompressionPropertiesKey = "AVVideoCompressionPropertiesKey";
inline constexpr const char* kAVVideoQualityKey = "AVVideoQualityKey";

class CaptureStillImageOutput : public CaptureOutput {
public:
    using CompletionHandler = std::function<void(const std::shared_ptr<SampleBuffer>& imageDataSampleBuffer,
                                                 const std::optional<foundation::Error>& error)>;

    CaptureStillImageOutput();

    std::vector<std::uint32_t> availableImageDataCVPixelFormatTypes() const;
    std::vector<std::string> availableImageDataCodecTypes() const;
    foundation::Dictionary outputSettings() const;
    // Settings naming neither the JPEG codec nor an available pixel format are refused with one
    // log line.
    void setOutputSettings(const foundation::Dictionary& settings);

    bool isCapturingStillImage() const { return capturing_.load(); }
    void captureStillImageAsynchronouslyFromConnection_completionHandler(std::shared_ptr<CaptureConnection> connection,
                                                                         CompletionHandler handler);
    static std::optional<foundation::Data> jpegStillImageNSDataRepresentation(
        const std::shared_ptr<SampleBuffer>& jpegSampleBuffer);

    // The serial queue the completion handlers run on.
    const std::shared_ptr<dispatch::DispatchQueue>& callbackQueue() const { return callbackQueue_; }

    std::string acceptedMediaType() const override;

private:
    void answer(CompletionHandler handler, std::shared_ptr<SampleBuffer> sample, std::optional<foundation::Error> error);

    std::shared_ptr<dispatch::DispatchQueue> callbackQueue_;
    foundation::Dictionary settings_;
    std::atomic<bool> capturing_{false};
};

}  // namespace platform::capture
