#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace platform::foundation {

// Well-known user-info keys and domains of the platform's error values.
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* kLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* kFilePathErrorKey = "NSFilePath";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

// An error value: a domain, an integer code and a user-info dictionary.
struct Error {
    std::string domain;
    std::int64_t code = 0;
    Dictionary userInfo;

    Error() = default;
    Error(std::string domain, std::int64_t code, Dictionary userInfo = {})
        : domain(std::move(domain)), code(code), userInfo(std::move(userInfo)) {}

    // The description in the user info, or a generic text naming the domain and code.
    std::string localizedDescription() const;

    // An error of the POSIX domain for errno, with the system's message as description.
    static Error posix(int errnoValue, std::string path = {});

    friend bool operator==(const Error& a, const Error& b) {
        return a.domain == b.domain && a.code == b.code;
    }
};

}  // namespace platform::foundation
