// SPXVomoError: the error values of the content server's messenger API and of the messenger's
// object store. A server answer's "error" dictionary becomes an error of "errorDomainSnapora"
// with its "code" (a number or a numeric text; 0 otherwise) and its "message" as the localised
// description; an upload failure becomes an error of "errorDomainOBS" with the status as code.
// Tests: tests/share/SPXVomoErrorTest.cpp
#pragma once

#include <cstdint>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class SPXVomoError : public platform::foundation::Error {
public:
    static constexpr const char* kServerDomain = "errorDomainSnapora";
    static constexpr const char* kObjectStoreDomain = "errorDomainOBS";
    // The object store answered without the object id header.
    static constexpr std::int64_t kMissingObjectIdCode = 499;

    // From the server's error dictionary; a value that is not a dictionary gives code 0.
    explicit SPXVomoError(const platform::foundation::Value& errorDictionary);
    SPXVomoError(const char* domain, std::int64_t code) : Error(domain, code) {}
};
