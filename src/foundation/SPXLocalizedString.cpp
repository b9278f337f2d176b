#include "foundation/SPXLocalizedString.h"

#include <memory>
#include <mutex>

#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PathUtilities.h"

using platform::foundation::Bundle;

namespace {

constexpr const char* kEnglishCode = "en";

std::shared_ptr<Bundle> stringsBundleForCode(const std::string& code) {
    const std::string relative = "snaporacore.bundle/strings/" + code + ".lproj";
    return Bundle::bundleWithPath(
        platform::foundation::stringByAppendingPathComponent(Bundle::mainBundle()->resourcePath(), relative));
}

// The English strings, opened at the first fallback and kept for the process.
struct EnglishBundle {
    std::mutex mutex;
    bool opened = false;
    std::shared_ptr<Bundle> bundle;
};

EnglishBundle& englishState() {
    static EnglishBundle value;
    return value;
}

std::shared_ptr<Bundle> englishBundle() {
    EnglishBundle& e = englishState();
    std::lock_guard lock(e.mutex);
    if (!e.opened) {
        e.opened = true;
        e.bundle = stringsBundleForCode(kEnglishCode);
    }
    return e.bundle;
}

}  // namespace

std::string SPXLocalizedString(std::string_view key, std::string_view comment) {
    // 1. The application language; "hi" lives in the folder "hi-IN".
    std::string code = SPXSettings::getQBLanguageCode();
    const std::string folder = code == SPXUtility::languageCodeWithLanguageKey(SPXLanguageKeyHindi) ? "hi-IN" : code;

    // 2-3. That language's folder, or the English one when there is none.
    std::shared_ptr<Bundle> bundle = stringsBundleForCode(folder);
    if (!bundle) bundle = stringsBundleForCode(kEnglishCode);

    // 4. A missing entry answers the key.
    std::string text = bundle ? bundle->localizedStringForKey(key, key) : std::string(key);

    // 5. Another language that has no (or an empty) text for the key falls back to English.
    if (code != kEnglishCode && (text.empty() || text == key)) {
        // Without an English folder the text found so far (the key) is shown rather than nothing.
        if (std::shared_ptr<Bundle> english = englishBundle()) return english->localizedStringForKey(key, key);
    }
    return text;
}

void SPXLocalizedStringResetForTesting() {
    EnglishBundle& e = englishState();
    std::lock_guard lock(e.mutex);
    e.opened = false;
    e.bundle.reset();
}
