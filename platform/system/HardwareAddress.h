// platform::system::hardwareAddressOfInterface: stands in for the routing sysctl's interface
// list (NET_RT_IFLIST), from which the phone reads an interface's link-level address.
// Reproduced: the six-byte hardware address of a named interface, read from the kernel's
//   network folder (/sys/class/net/<name>/address); nullopt when there is no such interface or
//   its address is not six bytes.
// The phone's first Wi-Fi interface is called "en0"; Linux names interfaces otherwise, so when
//   the machine has no "en0" that name stands for its first interface (by name) that is not the
//   loopback and has a non-zero six-byte address.
// Tests: tests/foundation/UIDeviceIdentifierAdditionTest.cpp (through the device category).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

using HardwareAddress = std::array<std::uint8_t, 6>;

std::optional<HardwareAddress> hardwareAddressOfInterface(std::string_view name);

// Reads interfaces from `folder` instead of /sys/class/net; nullopt restores the real one.
void setNetworkInterfaceFolderForTesting(std::optional<std::string> folder);

}  // namespace platform::system
