/*
 * Writes timed events as JSON lines to one process-wide file. setTraceFile opens or closes it, and
 * trace writes to it; a null traceFile means tracing is off. Both globals are shared by all
 * callers, so traceFile is touched only while traceMutex is held.
 */
#include "platform/ui/LaunchTrace.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"

namespace platform::ui::LaunchTrace {
namespace {

// Taken when the library is loaded, which is before main runs.
const auto processStart = std::chrono::steady_clock::now();

std::mutex traceMutex;
std::FILE* traceFile = nullptr;

}  // namespace

double millisecondsSinceStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count();
}

bool setTraceFile(const std::string& path) {
    std::lock_guard lock(traceMutex);
    // The old file is closed before the new one is opened, so a failed open leaves tracing off.
    if (traceFile) {
        std::fclose(traceFile);
        traceFile = nullptr;
    }
    if (path.empty()) return true;
    traceFile = std::fopen(path.c_str(), "w");
    if (!traceFile) {
        foundation::log("LaunchTrace: cannot open " + path + " for writing");
        return false;
    }
    return true;
}

bool isTracing() {
    std::lock_guard lock(traceMutex);
    return traceFile != nullptr;
}

void trace(std::string_view name, std::string_view outcome) {
    std::lock_guard lock(traceMutex);
    if (!traceFile) return;
    // Read once, under the lock: both times describe the same instant, and lines land in the file
    // in time order.
    const auto now = std::chrono::steady_clock::now();
    nlohmann::json line{{"name", std::string(name)},
                        {"ms", std::chrono::duration<double, std::milli>(now - processStart).count()},
                        {"clock_ms", std::chrono::duration<double, std::milli>(now.time_since_epoch()).count()},
                        {"outcome", std::string(outcome)}};
    std::fputs((line.dump() + "\n").c_str(), traceFile);
    std::fflush(traceFile);
}

}  // namespace platform::ui::LaunchTrace
