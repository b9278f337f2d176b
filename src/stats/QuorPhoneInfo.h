#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"

// QuorPhoneInfo: facts of the device that the log client attaches to events: the current
// locale's display name ("Locale"), free memory and free disk space ("FreeMemory",
// "FreeDiskSpace" of crash events) and the preferred language.
// Sizes are counted in 64 bits: a device with more than 4 GiB free reports its true size
// instead of a wrapped one. Stateless apart from the shared instance; any thread.
// Tests: tests/stats/QuorDeviceInfoTest.cpp
class QuorPhoneInfo final : public platform::foundation::Object {
public:
    static std::shared_ptr<QuorPhoneInfo> sharedInstance();

    // The first entry of the user default "AppleLanguages"; nullopt when missing or empty.
    std::optional<std::string> preferedLanguage() const;
    // Free physical memory, "N kB"; nullopt when it cannot be read.
    std::optional<std::string> freeMemory() const;
    // Free space of the file system holding Documents, "N kB"; nullopt when it cannot be read.
    std::optional<std::string> freeSpace() const;
    // The current locale's identifier named in its own language ("English (United States)").
    std::string locale() const;

    // "N kB": the byte count divided by 1024, truncated.
    static std::string kilobytesText(std::uint64_t bytes);
};
