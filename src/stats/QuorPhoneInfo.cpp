/*
 * Reads device facts from the platform on demand and turns them into short text for the log
 * client. The getters keep no state, so each call sees the current value; byte counts pass through
 * kilobytesText, and a fact that cannot be read becomes nullopt instead of a made-up number.
 */
#include "stats/QuorPhoneInfo.h"

#include <unistd.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<QuorPhoneInfo> QuorPhoneInfo::sharedInstance() {
    static const auto instance = std::make_shared<QuorPhoneInfo>();
    return instance;
}

std::optional<std::string> QuorPhoneInfo::preferedLanguage() const {
    const auto languages = platform::foundation::UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages");
    if (!languages || languages->empty()) return std::nullopt;
    return platform::foundation::optionalString(languages->front());
}

std::optional<std::string> QuorPhoneInfo::freeMemory() const {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure. Zero free pages is still a valid reading and gives "0 kB",
    // while a page size of 0 is refused.
    if (pages < 0 || pageSize <= 0) return std::nullopt;
    return kilobytesText(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
}

std::optional<std::string> QuorPhoneInfo::freeSpace() const {
    const auto attributes = platform::foundation::FileManager::defaultManager().attributesOfFileSystemForPath(
        platform::foundation::Sandbox::current().documents());
    if (!attributes) return std::nullopt;
    const auto size = attributes->find(platform::foundation::kFileSystemFreeSize);
    if (size == attributes->end() || !size->second.isNumber()) return std::nullopt;
    return kilobytesText(static_cast<std::uint64_t>(size->second.integerValue()));
}

std::string QuorPhoneInfo::locale() const {
    const auto current = platform::foundation::Locale::currentLocale();
    return current.displayNameForLocaleIdentifier(current.localeIdentifier());
}

// Shifting by 10 divides by 1024 and rounds down: 2047 bytes give "1 kB" and 1023 give "0 kB".
std::string QuorPhoneInfo::kilobytesText(std::uint64_t bytes) { return std::to_string(bytes >> 10) + " kB"; }
