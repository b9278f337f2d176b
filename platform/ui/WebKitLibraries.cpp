/*
 * Opens WebKit's libraries at most once per process and fills one table with the functions looked
 * up in them, which load() reports on and functions() hands out.
 */
#include "platform/ui/WebKitLibraries.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/SharedLibraries.h"

namespace platform::ui {

namespace {

// The ABI versions of the APIs the headers describe (WebKit's 1.1 API, libwpe and the fdo
// backend 1.0, libsoup 3), in the order they depend on each other.
const char* const kLibraries[] = {
    "libwayland-server.so.0", "libwpe-1.0.so.1", "libWPEBackend-fdo-1.0.so.1", "libsoup-3.0.so.0",
    "libWPEWebKit-1.1.so.0",
};

// Kept apart from the table so that loaded() can answer without opening anything.
std::atomic<bool> everLoaded{false};

WebKitLibraries* opened() {
    const auto set = foundation::SharedLibraries::open("WebKitLibraries", kLibraries);
    if (!set) return nullptr;
    auto* libraries = new WebKitLibraries();
    bool complete = true;
// For wpe_loader_init this finds "wpe_loader_init" and casts it to the header's type; one miss
// leaves complete false for good.
#define SNAPORA_WEBKIT_FIND(name)                                                      \
    libraries->name = reinterpret_cast<decltype(&::name)>(set->find(#name));    \
    complete = complete && libraries->name != nullptr;
    SNAPORA_WEBKIT_FUNCTIONS(SNAPORA_WEBKIT_FIND)
#undef SNAPORA_WEBKIT_FIND
    if (!complete) {
        // A partly filled table is never handed out, so callers need not check single pointers.
        delete libraries;
        return nullptr;
    }
    everLoaded = true;
    return libraries;
}

const WebKitLibraries* table() {
    // Concurrent first callers wait for one opened() run; a null result is kept too, so a failure
    // is not retried.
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
