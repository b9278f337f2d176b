#pragma once

#include <string>
#include <string_view>

// SPXLocalizedString: the text to show for a key, in the application language chosen in the
// settings (SPXSettings::getQBLanguageCode), so a language change applies from the next lookup
// without a restart. Texts live in the main bundle's "snaporacore.bundle/strings/<code>.lproj"
// folders ("hi" is stored as "hi-IN"); English is the fallback for a missing language folder,
// a missing key and an empty text. A key found nowhere answers the key itself. The comment is
// for translators only and is not used.
// Any thread. Tests: tests/foundation/SPXLocalizedStringTest.cpp
std::string SPXLocalizedString(std::string_view key, std::string_view comment = {});

// Forgets the English strings bundle kept after the first fallback (tests switch resources).
void SPXLocalizedStringResetForTesting();
