#pragma once

#include <optional>
#include <string>

// NSBundleMireloAdditions: the application's version and name from the main bundle's
// information dictionary (resources/Info.plist). Any thread.
// Tests: tests/foundation/SPXLocalizedStringTest.cpp
namespace NSBundleMireloAdditions {

// "CFBundleShortVersionString"; nullopt when absent.
std::optional<std::string> appVersion();
// "CFBundleDisplayName"; nullopt when absent.
std::optional<std::string> appName();

}  // namespace NSBundleMireloAdditions
