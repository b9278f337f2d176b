/*
 * Looks up texts in a chosen language folder and falls back to a fixed English table.
 * setLanguage_defaultLanguage picks the folders, and localizedStringInfo reads from the language's
 * folder or, if there is none, from the default's. Until folders are picked, texts come from the
 * English table. One mutex guards the bundle pointers and the opened flag.
 */
#include "notice/QBNoticeResource.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/foundation/Bundle.h"

using platform::foundation::Bundle;

namespace {

std::mutex gMutex;
// Set on the first attempt, found or not, so a missing bundle is not searched for again until
// resetForTesting.
bool gOpened = false;
std::shared_ptr<Bundle> gNoticeBundle;
std::shared_ptr<Bundle> gLanguageBundle;
std::shared_ptr<Bundle> gDefaultBundle;

// Callers hold gMutex. It is not recursive, so code that already holds it must call this and not
// noticeBundle.
std::shared_ptr<Bundle> openedNoticeBundle() {
    if (!gOpened) {
        gOpened = true;
        if (auto path = Bundle::mainBundle()->pathForResource("QBNotice", "bundle")) gNoticeBundle = Bundle::bundleWithPath(*path);
    }
    return gNoticeBundle;
}

std::shared_ptr<Bundle> languageFolder(const std::optional<std::string>& language) {
    auto bundle = openedNoticeBundle();
    if (!bundle || !language || language->empty()) return nullptr;
    // Language "ko" leads to the folder "ko.lproj" inside the bundle; if that is no directory, the
    // null result empties the caller's slot.
    const std::string path = bundle->bundlePath() + "/" + *language + ".lproj";
    std::error_code ignored;
    if (!std::filesystem::is_directory(path, ignored)) return nullptr;
    return Bundle::bundleWithPath(path);
}

}  // namespace

std::shared_ptr<Bundle> QBNoticeResource::noticeBundle() {
    std::lock_guard lock(gMutex);
    return openedNoticeBundle();
}

void QBNoticeResource::setLanguage_defaultLanguage(const std::optional<std::string>& language,
                                                   const std::optional<std::string>& defaultLanguage) {
    std::lock_guard lock(gMutex);
    gLanguageBundle = languageFolder(language);
    gDefaultBundle = languageFolder(defaultLanguage);
}

// The default folder steps in only when the language has no folder, not for a single text: an
// empty text goes straight to the English table.
std::string QBNoticeResource::localizedStringInfo(const std::string& key) {
    std::shared_ptr<Bundle> bundle;
    {
        std::lock_guard lock(gMutex);
        // The copied pointer keeps the bundle alive for the lookup outside the lock, even if
        // another thread changes the language meanwhile.
        bundle = gLanguageBundle ? gLanguageBundle : gDefaultBundle;
    }
    if (!bundle) return localizedDefaultString(key);
    try {
        std::string text = bundle->localizedStringForKey(key, "", "NoticeLocalizable");
        return text.empty() ? localizedDefaultString(key) : text;
    } catch (...) {
        return "unknown";
    }
}

std::string QBNoticeResource::localizedDefaultString(const std::string& key) {
    static const std::map<std::string, std::string> kTable = {
        {"notice.ok", "OK"},
        {"notice.go_link", "Check now"},
        {"notice.close", "Close"},
        {"notice.update", "Update"},
        {"notice.later", "Later"},
        {"notice.do_not_show", "Don't show again"},
        {"notice.terminate", "End"},
        {"notice.board_title_notice", "Notices"},
        {"notice.board_title_help", "Help"},
        {"notice.show_contents", "view"},
        {"notice.board_title_legal_notice", "legal notices"},
        {"notice.board_title_terms_service", "Terms of Service"},
    };
    auto found = kTable.find(key);
    return found == kTable.end() ? "unknown" : found->second;
}

void QBNoticeResource::resetForTesting() {
    std::lock_guard lock(gMutex);
    gOpened = false;
    gNoticeBundle.reset();
    gLanguageBundle.reset();
    gDefaultBundle.reset();
}
