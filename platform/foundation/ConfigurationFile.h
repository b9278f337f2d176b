// The configuration file's text (SNAPORA_CONFIG or the XDG default, DeviceProfile::configurationPath),
// read as every file named from outside is: a regular file of at most kMaxConfigurationBytes,
// opened without waiting on it. A folder, a FIFO (no writer would ever come) or a huge file at
// the path leaves the defaults standing instead of crashing or hanging the launch. Every reader
// of the file (the device profile, the server addresses, the locale) reads it through here.
// Tests: tests/platform/foundation/DeviceProfileTest.cpp
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::foundation {

// The file holds a few dozen short values; a larger one is refused unread.
inline constexpr std::size_t kMaxConfigurationBytes = 1024 * 1024;

// The text, or nothing when there is none to read; `why` then says why, and stays empty when
// there is simply no file.
std::optional<std::string> readConfigurationFile(std::string* why = nullptr);

}  // namespace platform::foundation
