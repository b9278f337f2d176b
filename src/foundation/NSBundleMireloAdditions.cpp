/*
 * Reads two text entries of the main bundle's information dictionary through one helper.
 */
#include "foundation/NSBundleMireloAdditions.h"

#include "platform/foundation/Bundle.h"

namespace NSBundleMireloAdditions {
namespace {

std::optional<std::string> infoText(const char* key) {
    const platform::foundation::Value value = platform::foundation::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
    // asString() yields null for a value that is not text, so such an entry also ends as nullopt.
    if (const std::string* text = value.asString()) return *text;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> appVersion() { return infoText("CFBundleShortVersionString"); }
std::optional<std::string> appName() { return infoText("CFBundleDisplayName"); }

}  // namespace NSBundleMireloAdditions
