// platform::capture::CaptureInputPort: stands in for the phone's capture input port
// (AVCaptureInputPort): one stream of a device input, with its media type and format.
// A camera's input has a video port and a metadata-object port (faces); the microphone's an
// audio port. The video port's format description is the camera's active format (its clean
// aperture is the whole format).
// Thread safety: any thread. Tests: tests/platform/capture/CaptureSessionTest.cpp
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/capture/FormatDescription.h"
#include "platform/foundation/Object.h"

namespace platform::capture {

class CaptureDeviceInput;

class CaptureInputPort : public foundation::Object {
public:
    CaptureInputPort(std::weak_ptr<CaptureDeviceInput> input, std::string mediaType);

    const std::string& mediaType() const { return mediaType_; }
    // The input the port belongs to (nullptr once it is gone).
    std::shared_ptr<CaptureDeviceInput> input() const { return input_.lock(); }
    FormatDescription formatDescription() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    std::weak_ptr<CaptureDeviceInput> input_;
    std::string mediaType_;
    std::atomic<bool> enabled_{true};
};

}  // namespace platform::capture
