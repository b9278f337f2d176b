#include "foundation/SPXLocalizedString.h"

#include <map>
#include <memory>
#include <mutex>

#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PathUtilities.h"

using platform::foundation::Bundle;

namespace {

constexpr const char* kEnglishCode = "en";

// The strings folders opened so far, by folder name (nullptr for a language without one).
// The resources never change while the app runs, so a lookup costs no file-system call
// after the first one for its language.
struct OpenedFolders {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Bundle>, std::less<>> byCode;
};

OpenedFolders& openedFolders() {
    static OpenedFolders value;
    return value;
}

std::shared_ptr<Bundle> stringsBundleForCode(const std::string& code) {
    OpenedFolders& opened = openedFolders();
    std::lock_guard lock(opened.mutex);
    if (auto it = opened.byCode.find(code); it != opened.byCode.end()) return it->second;
    const std::string relative = "snaporacore.bundle/strings/" + code + ".lproj";
    auto bundle = Bundle::bundleWithPath(
        platform::foundation::stringByAppendingPathComponent(Bundle::mainBundle()->resourcePath(), relative));
    opened.byCode.emplace(code, bundle);
    return bundle;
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
    {
        OpenedFolders& opened = openedFolders();
        std::lock_guard lock(opened.mutex);
        opened.byCode.clear();
    }
    EnglishBundle& e = englishState();
    std::lock_guard lock(e.mutex);
    e.opened = false;
    e.bundle.reset();
}
