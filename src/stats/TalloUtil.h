#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// TalloUtil: the statistics library's two identifiers, cached for the process and kept in user
// defaults: the browser identifier ("kNNBKey", taken from the "NNB" cookie of the shared cookie
// store when nothing is stored; the last such cookie wins) and a device UUID ("kTalloUUIDKey",
// 32 upper-case hexadecimal digits: the MD5 of a random UUID's text). Any thread.
// Tests: tests/stats/TalloAdditionsTest.cpp
class TalloUtil {
public:
    static constexpr const char* kNNBKey = "kNNBKey";
    static constexpr const char* kUUIDKey = "kTalloUUIDKey";

    static std::optional<platform::foundation::Value> loadWithKey(const std::string& key);
    // Stores the cached browser identifier for "kNNBKey", the cached UUID for any other key
    // (nothing cached removes the key), and synchronises.
    static void saveWithKey(const std::string& key);
    // Removes the key, synchronises, and forgets the matching cached value.
    static void resetWithKey(const std::string& key);
    // "" when no identifier is known; never nullopt.
    static std::string NNBforLcs();
    static std::string md5UUID();

    // Forgets both cached values (not what user defaults hold).
    static void resetForTesting();
};
