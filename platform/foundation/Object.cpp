/*
 * Names an object by demangling its dynamic type and cutting off everything up to the last "::".
 */
#include "platform/foundation/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace platform::foundation {

Object::~Object() = default;

std::string Object::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // __cxa_demangle allocates its result with malloc, so it is freed here; freeing null does
    // nothing.
    std::free(demangled);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

}  // namespace platform::foundation
