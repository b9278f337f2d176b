// platform::system::AdAttribution: stands in for the ad-attribution tracker the app starts at
// launch and tells about sessions. Nothing leaves the machine: every call is recorded, in
// order, with its arguments, for tests and the tour to read.
// The advertiser id and conversion key are this facility's configuration (kAdvertiserId,
// kConversionKey). Thread-safe. Tests: tests/platform/system/AdAttributionTest.cpp
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::system {

class AdAttribution {
public:
    static constexpr const char* kAdvertiserId = "snapora-advertiser";
    static constexpr const char* kConversionKey = "snapora-conversion-key";

    // One recorded call: its name (as the calls below are named) and arguments.
    struct Call {
        std::string name;
        foundation::Array arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };

    static AdAttribution& shared();
    static void resetForTesting();

    void initWithAdvertiserId_conversionKey(const std::string& advertiserId, const std::string& conversionKey);
    void setAdvertisingIdentifier_trackingEnabled(const std::string& identifier, bool trackingEnabled);
    void setExistingUser(bool existing);
    void measureSession();

    std::vector<Call> calls() const;
    bool isInitialized() const;

private:
    void record(std::string name, foundation::Array arguments);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    bool initialized_ = false;
};

}  // namespace platform::system
