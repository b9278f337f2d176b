/*
 * Opens a list of libraries, all or nothing, then answers symbol lookups by asking the kept
 * handles in the order they were opened.
 */
#include "platform/foundation/SharedLibraries.h"

#include <dlfcn.h>

#include <utility>

#include "platform/foundation/Log.h"

namespace platform::foundation {

std::optional<SharedLibraries> SharedLibraries::open(std::string owner, std::span<const char* const> names) {
    std::vector<void*> handles;
    for (const char* name : names) {
        // RTLD_NOW binds undefined functions here, so an unresolvable one fails the open rather
        // than a later call.
        void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            log(owner + ": " + name + " cannot be loaded: " + (why ? why : "unknown"));
            return std::nullopt;
        }
        handles.push_back(handle);
    }
    return SharedLibraries(std::move(owner), std::move(handles));
}

void* SharedLibraries::find(const char* symbol) const {
    for (void* handle : handles_)
        if (void* found = ::dlsym(handle, symbol)) return found;
    log(owner_ + ": no function " + symbol);
    return nullptr;
}

}  // namespace platform::foundation
