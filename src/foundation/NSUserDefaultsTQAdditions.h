// NSUserDefaultsTQAdditions: the common library's user-defaults category. Stateless; any thread.
#pragma once

#include <optional>
#include <string>

namespace NSUserDefaultsTQAdditions {

// The first entry of the standard defaults' "AppleLanguages" list (the user's preferred
// languages, most preferred first); nullopt when the list is empty or its first entry is no text.
std::optional<std::string> systemLanguage();

}  // namespace NSUserDefaultsTQAdditions
