// platform::capture::CaptureDeviceInput: stands in for the phone's device input
// (AVCaptureDeviceInput): a camera or the microphone as an input of a capture session.
// Creation checks the device and the camera authorisation (device profile): without a device it
// fails with -11814; a restricted or denied camera fails with -11852; an undecided one asks the
// user first (the profile's configured answer). Errors are answered, never logged.
// Thread safety: immutable. Tests: tests/platform/capture/CaptureSessionTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/capture/CaptureInputPort.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

namespace platform::capture {

class CaptureDevice;

class CaptureDeviceInput : public foundation::Object {
    struct Token {};

public:
    // The input, or nullptr with *error set (when error is given).
    static std::shared_ptr<CaptureDeviceInput> deviceInputWithDevice_error(std::shared_ptr<CaptureDevice> device,
                                                                           std::optional<foundation::Error>* error = nullptr);

    const std::shared_ptr<CaptureDevice>& device() const { return device_; }
    const std::vector<std::shared_ptr<CaptureInputPort>>& ports() const { return ports_; }

    CaptureDeviceInput(Token, std::shared_ptr<CaptureDevice> device);

private:
    std::shared_ptr<CaptureDevice> device_;
    std::vector<std::shared_ptr<CaptureInputPort>> ports_;
};

}  // namespace platform::capture
