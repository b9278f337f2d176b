#pragma once

// The common library's device query: a kernel system-information value by name. The device
// profile stands in for the kernel, so the one name the system asks for, "hw.machine", answers
// the profile's hardware model; any other name, or an unreadable model, answers nullopt.
// Any thread. Tests: tests/foundation/TQJSONTest.cpp

#include <optional>
#include <string>
#include <string_view>

namespace UIDeviceTQAdditions {

std::optional<std::string> sysInfoByName(std::string_view name);

}  // namespace UIDeviceTQAdditions
