/*
 * Finds time zones by name, by fixed offset or from the system's settings, and asks ICU for their
 * offset at a date. Names from outside go through knownZone(), which lets ICU decide whether they
 * exist; only the fixed-offset names and the final "UTC" are built directly. systemTimeZone()
 * tries its sources in order and moves on whenever one gives no known zone. The one shared state
 * is the override name, guarded by its mutex.
 */
#include "platform/foundation/TimeZone.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace platform::foundation {
namespace {

struct Override {
    std::mutex mutex;
    std::optional<std::string> name;
};

// Created on first use, so it is ready even when called during the start-up of other static
// objects.
Override& systemOverride() {
    static Override instance;
    return instance;
}

// The canonical spelling of a zone ICU knows, or nullopt.
std::optional<std::string> knownZone(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto id = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString resolved;
    zone->getID(resolved);
    // ICU does not fail on a name it cannot resolve but hands back a zone with this id, so the id
    // is what tells unknown names apart.
    if (resolved == UNICODE_STRING_SIMPLE("Etc/Unknown")) return std::nullopt;
    // Custom offsets come back normalised ("GMT+09:00"); names are kept as asked.
    if (name.starts_with("GMT") && name.size() > 3) {
        std::string normalised;
        resolved.toUTF8String(normalised);
        return normalised;
    }
    return std::string(name);
}

// "JST-9", "<+0530>-5:30", "EST5EDT,M3.2.0,M11.1.0": the standard offset of a POSIX TZ rule,
// in seconds east of GMT (POSIX writes west as positive).
std::optional<int> posixRuleOffset(std::string_view rule) {
    std::size_t i = 0;
    if (i < rule.size() && rule[i] == '<') {
        i = rule.find('>');
        if (i == std::string_view::npos) return std::nullopt;
        ++i;
    } else {
        while (i < rule.size() && std::isalpha(static_cast<unsigned char>(rule[i]))) ++i;
        if (i < 3) return std::nullopt;
    }
    int sign = 1;
    // The sign is optional and `i` steps past it only when present; a missing sign counts as plus.
    if (i < rule.size() && (rule[i] == '+' || rule[i] == '-')) sign = rule[i++] == '-' ? -1 : 1;
    int parts[3] = {0, 0, 0};
    int count = 0;
    // Reads up to three numbers, hours, minutes and seconds, parted by ':'. It stops at the first
    // other character, so the daylight part of a rule is left unread.
    while (count < 3 && i < rule.size() && std::isdigit(static_cast<unsigned char>(rule[i]))) {
        int value = 0;
        while (i < rule.size() && std::isdigit(static_cast<unsigned char>(rule[i]))) value = value * 10 + (rule[i++] - '0');
        parts[count++] = value;
        if (i < rule.size() && rule[i] == ':') ++i;
    }
    if (count == 0 || parts[0] > 24) return std::nullopt;
    // "JST-9" has sign -1 and 9 hours, so -(-1) * 32400 = 32400, east of GMT. "EST5EDT" has sign 1
    // and 5 hours: -18000.
    return -sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

std::string zoneFromZoneinfoPath(std::string_view path) {
    const auto at = path.find("zoneinfo/");
    // The 9 is the length of "zoneinfo/". A path without that folder gives an empty name, which
    // knownZone() refuses.
    return at == std::string_view::npos ? std::string() : std::string(path.substr(at + 9));
}

std::optional<TimeZone> zoneFromTZ(std::string_view tz) {
    if (tz.starts_with(':')) tz.remove_prefix(1);
    if (tz.empty()) return std::nullopt;
    if (tz.starts_with('/')) return TimeZone::timeZoneWithName(zoneFromZoneinfoPath(tz));
    // The name is tried before the rule, because some names, such as "EST5EDT", also read as a
    // rule, and the rule would lose their daylight saving.
    if (auto zone = TimeZone::timeZoneWithName(tz)) return zone;
    if (auto offset = posixRuleOffset(tz)) return TimeZone::timeZoneForSecondsFromGMT(*offset);
    return std::nullopt;
}

}  // namespace

std::optional<TimeZone> TimeZone::timeZoneWithName(std::string_view name) {
    if (auto known = knownZone(name)) return TimeZone(*known);
    return std::nullopt;
}

TimeZone TimeZone::timeZoneForSecondsFromGMT(int seconds) {
    if (seconds == 0) return TimeZone("GMT");
    const int magnitude = seconds < 0 ? -seconds : seconds;
    char name[24];
    // The offset is cut to whole minutes: 19800 gives 5 hours and (330 % 60) = 30 minutes,
    // "GMT+0530".
    std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600, (magnitude / 60) % 60);
    return TimeZone(name);
}

TimeZone TimeZone::systemTimeZone() {
    {
        auto& o = systemOverride();
        std::lock_guard lock(o.mutex);
        // An override ICU does not know is passed over and the environment decides. The lock
        // covers only this block; timeZoneWithName() does not take it, so calling it here cannot
        // deadlock.
        if (o.name) {
            if (auto zone = timeZoneWithName(*o.name)) return *zone;
        }
    }
    if (const char* tz = std::getenv("TZ")) {
        if (auto zone = zoneFromTZ(tz)) return *zone;
    }
    if (std::ifstream file("/etc/timezone"); file) {
        std::string line;
        std::getline(file, line);
        if (auto zone = timeZoneWithName(line)) return *zone;
    }
    std::error_code error;
    // With the error code, a missing file or one that is no link is reported rather than thrown,
    // and the search ends at UTC.
    const auto target = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error) {
        if (auto zone = timeZoneWithName(zoneFromZoneinfoPath(target.string()))) return *zone;
    }
    return TimeZone("UTC");
}

void TimeZone::setSystemTimeZoneForTesting(std::optional<std::string> name) {
    auto& o = systemOverride();
    std::lock_guard lock(o.mutex);
    o.name = std::move(name);
}

int TimeZone::secondsFromGMTForDate(Date date) const {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name_)));
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes milliseconds, and `false` says the date is in GMT, not local time. New York in
    // summer gives raw -18000000 and dst 3600000, so -14400 seconds.
    zone->getOffset(date.timeIntervalSince1970() * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (raw + dst) / 1000;
}

}  // namespace platform::foundation
