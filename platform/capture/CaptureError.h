// platform::capture errors: the error domain and codes of the phone's capture framework that the
// stand-in reports, and one helper to build them with a readable description.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Error.h"

namespace platform::capture {

inline constexpr const char* kAVFoundationErrorDomain = "AVFoundationErrorDomain";

// The codes used here, with the phone's values.
inline constexpr std::int64_t kAVErrorUnknown = -11800;
inline constexpr std::int64_t kAVErrorSessionNotRunning = -11803;
inline constexpr std::int64_t kAVErrorDeviceLockedForConfigurationByAnotherProcess = -11817;
inline constexpr std::int64_t kAVErrorMaximumStillImageCaptureRequestsExceeded = -11830;
inline constexpr std::int64_t kAVErrorApplicationIsNotAuthorizedToUseDevice = -11852;
inline constexpr std::int64_t kAVErrorDeviceNotConnected = -11814;

// An error of the capture domain; with a description, it is stored under the localized
// description key.
foundation::Error captureError(std::int64_t code, const std::string& description = {});

// An error as a dictionary ({"domain", "code", "NSLocalizedDescription"}), for notification user
// info, where values must be dictionary values.
foundation::Dictionary dictionaryFromError(const foundation::Error& error);

}  // namespace platform::capture
