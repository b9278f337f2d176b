#pragma once

#include <string>

// UIDeviceIdentifierAddition: the device identifier the app gives its services (log client,
// content client, push registration, messenger): 32 lower-case hexadecimal digits, the MD5
// digest of the application UUID. The same on every call, and after the app's data was
// deleted, as long as the keychain keeps the UUID.
namespace UIDeviceIdentifierAddition {

// Asked of the current device; creates and stores the application UUID when needed.
std::string uniqueGlobalDeviceIdentifier();

}  // namespace UIDeviceIdentifierAddition
