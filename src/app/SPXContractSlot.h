// Helpers for the roads into screens and services reached through a contract slot: the
// "<Class> is not available yet" line and making or taking what a slot holds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Log.h"

// Roads into screens and services that are reached through a contract slot (a maker or an
// instance that the owner fills when it lands). An empty slot logs one line
// "<Class> is not available yet" and the caller stays where it is.

inline void SPXLogNotAvailable(std::string_view className) {
    platform::foundation::log(std::string(className) + " is not available yet");
}

// What the maker makes, or nullptr with the log line when the slot is empty or makes nothing.
template <class T>
std::shared_ptr<T> SPXMakeFromSlot(const std::function<std::shared_ptr<T>()>& maker, std::string_view className) {
    std::shared_ptr<T> made = maker ? maker() : nullptr;
    if (!made) SPXLogNotAvailable(className);
    return made;
}

// The instance held by the slot, or nullptr with the log line.
template <class T>
std::shared_ptr<T> SPXInstanceFromSlot(const std::shared_ptr<T>& instance, std::string_view className) {
    if (!instance) SPXLogNotAvailable(className);
    return instance;
}
