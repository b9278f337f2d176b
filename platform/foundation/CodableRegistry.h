#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Codable.h"

namespace platform::foundation {

// The table from archived class name to factory that keyed unarchiving consults, standing in
// for the runtime's class lookup. Classes register once, usually from a function-local static
// or a call_once in their own source, before their first archive is read. Thread-safe.
// Tests: tests/platform/foundation/KeyedArchiveTest.cpp
class CodableRegistry {
public:
    // Registers (or replaces) the factory for `className`. Answers NO, registering nothing,
    // for an empty name, a reserved one (see Codable::archiveClassName) or an empty factory.
    static bool registerClass(std::string className, CodableFactory factory);
    // The factory, or an empty function when the name is unknown.
    static CodableFactory factoryForClassName(std::string_view className);
    // Reserved names of the archive's own containers.
    static bool isReservedClassName(std::string_view className);
};

}  // namespace platform::foundation
