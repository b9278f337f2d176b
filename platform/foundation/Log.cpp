#include "platform/foundation/Log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace platform::foundation {
namespace {
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
// Never destroyed: exit hooks may still log, and a destroyed sink would call into freed memory.
LogSink& sink() {
    static LogSink* value = new LogSink;
    return *value;
}
}  // namespace

void log(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        sink()(line);
        return;
    }
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(stderr, "%s snapora: %.*s\n", stamp, static_cast<int>(line.size()), line.data());
}

void setLogSinkForTesting(LogSink newSink) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(newSink);
}

}  // namespace platform::foundation
