// KXLogger: the older picker's levelled debug log (0 fatal, 1 error, 2 warning, 3 debug). A
// line is written to the system log when the logger's level is at least the line's; the level
// starts at 0 and nothing in the system raises it, so only failures are written.
// Thread safety: one shared instance; any thread may log.
// Tests: tests/gallery/legacy/KXUtilityTest.cpp
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

class KXLogger : public platform::foundation::Object {
public:
    enum Level : std::int32_t { kFatal = 0, kError = 1, kWarn = 2, kDebug = 3 };

    static std::shared_ptr<KXLogger> sharedInstance();
    std::string className() const override { return "KXLogger"; }

    // The line (already formatted) when logLevel >= level, compared unsigned.
    void logWithLogLevel(std::int32_t level, const std::string& line) const;
    static void log(std::int32_t level, const std::string& line) { sharedInstance()->logWithLogLevel(level, line); }
    std::string descriptionOfLogLevel() const;
    std::int32_t logLevel() const { return logLevel_; }
    void setLogLevel(std::int32_t level) { logLevel_ = level; }

private:
    std::atomic<std::int32_t> logLevel_{0};
};
