// QBError: the notice kit's error value, the platform's error plus errorType: 1 a transport
// failure, 2 a failure answered by the server, 4 a notice worker already running
// (domain "QBErrorDomain", code 0).
// Tests: tests/notice/QBHTTPRequestCenterTest.cpp
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

enum QBErrorType : std::int32_t { QBErrorTypeTransport = 1, QBErrorTypeServer = 2, QBErrorTypeBusy = 4 };

struct QBError : platform::foundation::Error {
    std::int32_t errorType = 0;

    QBError() = default;
    static QBError errorWithType_domain_code(std::int32_t type, std::optional<std::string> domain, std::int64_t code) {
        QBError error;
        error.errorType = type;
        error.domain = domain.value_or("");
        error.code = code;
        return error;
    }
    // Type 1, carrying the platform error's domain, code and user information.
    static QBError errorWithError(const platform::foundation::Error& underlying) {
        QBError error;
        error.errorType = QBErrorTypeTransport;
        error.domain = underlying.domain;
        error.code = underlying.code;
        error.userInfo = underlying.userInfo;
        return error;
    }
};
