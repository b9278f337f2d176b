/*
 * Logs tracker calls in one process-wide object. The public setters pack their arguments into an
 * array and go through record, which appends it under the mutex, and readers get copies.
 */
#include "platform/system/AdAttribution.h"

namespace platform::system {

AdAttribution& AdAttribution::shared() {
    static AdAttribution instance;
    return instance;
}

// Clears in place: the instance is static, so references already handed out stay valid.
void AdAttribution::resetForTesting() {
    AdAttribution& self = shared();
    std::lock_guard lock(self.mutex_);
    self.calls_.clear();
    self.initialized_ = false;
}

void AdAttribution::record(std::string name, foundation::Array arguments) {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(name), std::move(arguments)});
}

void AdAttribution::initWithAdvertiserId_conversionKey(const std::string& advertiserId,
                                                        const std::string& conversionKey) {
    // record locks the mutex itself, and std::mutex is not recursive, so the lock below must come
    // after it returns or the thread would deadlock.
    record("initWithAdvertiserId:conversionKey:", {advertiserId, conversionKey});
    std::lock_guard lock(mutex_);
    initialized_ = true;
}

void AdAttribution::setAdvertisingIdentifier_trackingEnabled(const std::string& identifier, bool trackingEnabled) {
    record("setAdvertisingIdentifier:trackingEnabled:", {identifier, trackingEnabled});
}

void AdAttribution::setExistingUser(bool existing) { record("setExistingUser:", {existing}); }

void AdAttribution::measureSession() { record("measureSession", {}); }

std::vector<AdAttribution::Call> AdAttribution::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool AdAttribution::isInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

}  // namespace platform::system
