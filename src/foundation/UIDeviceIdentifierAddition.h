// UIDeviceIdentifierAddition: the device identifier the app gives its services (log client,
// content client, push registration, messenger): 32 lower-case hexadecimal digits, the MD5
// digest of the application UUID. The same on every call, and after the app's data was
// deleted, as long as the keychain keeps the UUID.
// The category's older identifier, from the Wi-Fi hardware address, is kept beside it; no
// service uses it.
#pragma once

#include <optional>
#include <string>

namespace UIDeviceIdentifierAddition {

// Asked of the current device; creates and stores the application UUID when needed.
std::string uniqueGlobalDeviceIdentifier();

// The hardware address of the interface "en0" as "%02X:%02X:%02X:%02X:%02X:%02X"; nullopt, with
// a console line, when it cannot be read.
std::optional<std::string> macaddress();

// The MD5 digest of the hardware address followed by the bundle identifier. nullopt when the
// address cannot be read: a digest of the bundle identifier alone would give every such device
// the same identifier.
std::optional<std::string> uniqueDeviceIdentifier();

}  // namespace UIDeviceIdentifierAddition
