#include "platform/ui/WebKitLibraries.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform::ui {

namespace {

// The ABI versions of the APIs the headers describe (WebKit's 1.1 API, libwpe and the fdo
// backend 1.0, libsoup 3), in the order they depend on each other.
const char* const kLibraries[] = {
    "libwayland-server.so.0", "libwpe-1.0.so.1", "libWPEBackend-fdo-1.0.so.1", "libsoup-3.0.so.0",
    "libWPEWebKit-1.1.so.0",
};

std::atomic<bool> everLoaded{false};

WebKitLibraries* opened() {
    auto* libraries = new WebKitLibraries();
    std::vector<void*> handles;
    for (const char* name : kLibraries) {
        void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            foundation::log(std::string("WebKitLibraries: ") + name + " cannot be loaded: " + (why ? why : "unknown"));
            delete libraries;
            return nullptr;
        }
        handles.push_back(handle);
    }
    auto find = [&handles](const char* symbol) -> void* {
        for (void* handle : handles)
            if (void* found = ::dlsym(handle, symbol)) return found;
        foundation::log(std::string("WebKitLibraries: no function ") + symbol);
        return nullptr;
    };
    bool complete = true;
#define SNAPORA_WEBKIT_FIND(name)                                                       \
    libraries->name = reinterpret_cast<decltype(&::name)>(find(#name));                 \
    complete = complete && libraries->name != nullptr;
    SNAPORA_WEBKIT_FUNCTIONS(SNAPORA_WEBKIT_FIND)
#undef SNAPORA_WEBKIT_FIND
    if (!complete) {
        delete libraries;
        return nullptr;
    }
    everLoaded = true;
    return libraries;
}

const WebKitLibraries* table() {
    static const WebKitLibraries* const libraries = opened();
    return libraries;
}

}  // namespace

bool WebKitLibraries::load() { return table() != nullptr; }

bool WebKitLibraries::loaded() { return everLoaded; }

const WebKitLibraries& WebKitLibraries::functions() {
    const WebKitLibraries* libraries = table();
    if (!libraries) {
        foundation::log("WebKitLibraries: a web page was opened without WebKit's libraries");
        std::abort();
    }
    return *libraries;
}

}  // namespace platform::ui
