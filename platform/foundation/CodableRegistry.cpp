/*
 * Maps archived class names to the factories that rebuild their objects, behind one process-wide
 * lock.
 */
#include "platform/foundation/CodableRegistry.h"

#include <map>
#include <mutex>

namespace platform::foundation {
namespace {

struct Registry {
    std::mutex mutex;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::string, CodableFactory, std::less<>> factories;
};

Registry& registry() {
    static Registry* instance = new Registry;  // never destroyed: readers may run during exit
    return *instance;
}

}  // namespace

bool CodableRegistry::isReservedClassName(std::string_view className) {
    return className == "NSDictionary" || className == "NSNull";
}

bool CodableRegistry::registerClass(std::string className, CodableFactory factory) {
    if (className.empty() || isReservedClassName(className) || !factory) return false;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories.insert_or_assign(std::move(className), std::move(factory));
    return true;
}

CodableFactory CodableRegistry::factoryForClassName(std::string_view className) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(className);
    // Answers a copy, so the caller runs the factory after the lock is released and a factory may
    // look up other classes without deadlocking.
    return it == r.factories.end() ? CodableFactory() : it->second;
}

}  // namespace platform::foundation
