/*
 * Writes a line to the platform log when its level passes the shared logger's threshold.
 */
#include "gallery/legacy/KXLogger.h"

#include "platform/foundation/Log.h"

std::shared_ptr<KXLogger> KXLogger::sharedInstance() {
    static const auto instance = std::make_shared<KXLogger>();
    return instance;
}

void KXLogger::logWithLogLevel(std::int32_t level, const std::string& line) const {
    // Unsigned, a line level of -1 becomes 4294967295 and needs a logger level of -1, which lets
    // every line through.
    if (static_cast<std::uint32_t>(logLevel_.load()) >= static_cast<std::uint32_t>(level)) platform::foundation::log(line);
}

std::string KXLogger::descriptionOfLogLevel() const {
    switch (logLevel_.load()) {
    case kFatal:
        return "KXLogLevelFatal";
    case kError:
        return "KXLogLevelError";
    case kWarn:
        return "KXLogLevelWarn";
    case kDebug:
        return "KXLogLevelDebug";
    default:
        return "";
    }
}
