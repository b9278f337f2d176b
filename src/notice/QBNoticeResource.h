// QBNoticeResource: the notice kit's texts, from the string table "NoticeLocalizable" in the
// language folders of "QBNotice.bundle", with a built-in English table when no folder serves.
// Thread-safe. Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform::foundation {
class Bundle;
}

class QBNoticeResource {
public:
    static std::shared_ptr<platform::foundation::Bundle> noticeBundle();
    static void setLanguage_defaultLanguage(const std::optional<std::string>& language,
                                            const std::optional<std::string>& defaultLanguage);
    static std::string localizedStringInfo(const std::string& key);
    static std::string localizedDefaultString(const std::string& key);
    static void resetForTesting();
};
