/*
 * Reads the preferred language from the standard defaults; the emptiness check must precede
 * front(), which is undefined on an empty list.
 */
#include "foundation/NSUserDefaultsTQAdditions.h"

#include "platform/foundation/UserDefaults.h"

namespace NSUserDefaultsTQAdditions {

std::optional<std::string> systemLanguage() {
    const auto languages = platform::foundation::UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages");
    if (!languages || languages->empty() || !languages->front().isString()) return std::nullopt;
    return languages->front().stringValue();
}

}  // namespace NSUserDefaultsTQAdditions
