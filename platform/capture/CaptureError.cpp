/*
 * Packs a capture error code and its text into a foundation error, and flattens such an error into
 * a dictionary that a notification can carry.
 */
#include "platform/capture/CaptureError.h"

namespace platform::capture {

foundation::Error captureError(std::int64_t code, const std::string& description) {
    foundation::Dictionary info;
    // Without a text the key is left out rather than stored empty.
    if (!description.empty()) info.emplace(foundation::kLocalizedDescriptionKey, description);
    return foundation::Error(kAVFoundationErrorDomain, code, std::move(info));
}

foundation::Dictionary dictionaryFromError(const foundation::Error& error) {
    return foundation::Dictionary{{"domain", error.domain},
                                  {"code", error.code},
                                  {foundation::kLocalizedDescriptionKey, error.localizedDescription()}};
}

}  // namespace platform::capture
