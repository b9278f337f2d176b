/*
 * Holds the shared record in a function-local static, built on first use. The mutex guards only
 * the pointer, not the record's fields. Callers share ownership, so one that kept the record from
 * before a reset still has the old one.
 */
#include "camera/SPXCameraStatusManager.h"

#include <mutex>

namespace {

struct Shared {
    std::mutex mutex;
    std::shared_ptr<SPXCameraStatusManager> instance;
};

Shared& shared() {
    static Shared value;
    return value;
}

}  // namespace

std::shared_ptr<SPXCameraStatusManager> SPXCameraStatusManager::sharedInstance() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.instance) s.instance = std::make_shared<SPXCameraStatusManager>();
    return s.instance;
}

void SPXCameraStatusManager::resetForTesting() {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.instance = std::make_shared<SPXCameraStatusManager>();
}
