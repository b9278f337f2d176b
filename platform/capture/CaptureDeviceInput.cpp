/*
 * Builds the capture input for one device in a single factory call that answers either a complete
 * input or nullptr with an error. The device and camera authorisation checks run before the object
 * exists, and the ports are added last, since each needs a link back to its finished owner.
 */
#include "platform/capture/CaptureDeviceInput.h"

#include "platform/capture/CaptureDevice.h"
#include "platform/capture/CaptureError.h"
#include "platform/foundation/DeviceProfile.h"

namespace platform::capture {

CaptureDeviceInput::CaptureDeviceInput(Token, std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::deviceInputWithDevice_error(
    std::shared_ptr<CaptureDevice> device, std::optional<foundation::Error>* error) {
    auto fail = [error](foundation::Error e) -> std::shared_ptr<CaptureDeviceInput> {
        if (error) *error = std::move(e);
        return nullptr;
    };
    if (!device) return fail(captureError(kAVErrorDeviceNotConnected, "There is no device to open"));

    const bool camera = device->hasMediaType(kAVMediaTypeVideo);
    if (camera) {
        auto status = CaptureDevice::authorizationStatusForMediaType(kAVMediaTypeVideo);
        // The answer to the request replaces the undecided status, so the one test below covers
        // both earlier and fresh decisions.
        if (status == AuthorizationStatus::NotDetermined) {
            status = static_cast<AuthorizationStatus>(foundation::DeviceProfile::requestCameraAccess());
        }
        if (status != AuthorizationStatus::Authorized) {
            return fail(captureError(kAVErrorApplicationIsNotAuthorizedToUseDevice,
                                     "The application is not authorised to use the camera"));
        }
    }

    auto input = std::make_shared<CaptureDeviceInput>(Token{}, device);
    // The input owns its ports, so they point back weakly; shared pointers both ways would keep
    // both alive for good.
    std::weak_ptr<CaptureDeviceInput> weak = input;
    if (camera) {
        input->ports_.push_back(std::make_shared<CaptureInputPort>(weak, kAVMediaTypeVideo));
        input->ports_.push_back(std::make_shared<CaptureInputPort>(weak, kAVMediaTypeMetadataObject));
    } else {
        input->ports_.push_back(std::make_shared<CaptureInputPort>(weak, kAVMediaTypeAudio));
    }
    // Clears an error left in the caller's variable by an earlier attempt.
    if (error) error->reset();
    return input;
}

}  // namespace platform::capture
