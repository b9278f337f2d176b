// TQNoticeResource: the older notice module's built-in texts in five languages ("en", "ja",
// "ko", "zh-Hans", "zh-Hant"; any other code reads English) and its four event-page pictures,
// full size and half size.
// Tests: tests/notice/TQNoticeManagerTest.cpp
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform::graphics {
class Image;
}

class TQNoticeResource {
public:
    using Table = std::map<std::string, std::string>;
    static const Table& localizedStringInfoEnglish();
    static const Table& localizedStringInfoJapanese();
    static const Table& localizedStringInfoKorean();
    static const Table& localizedStringInfoZhsChinese();
    static const Table& localizedStringInfoZhtChinese();
    static bool isSupportedLanguage(const std::string& code);
    // The key's text in the language, or in English for an unsupported one; nullopt for an unknown key.
    static std::optional<std::string> localizedStringInfo_withLanguage(const std::string& key, const std::string& language);

    // "popup_notice_event_popup_bg_01" (554 x 80), "popup_notice_event_popup_btn_close" (86 x 80),
    // "popup_notice_event_popup_check_01" and "..._check_02" (36 x 38), as stored, and at half size.
    static std::shared_ptr<platform::graphics::Image> highImageWithName(const std::string& name);
    static std::shared_ptr<platform::graphics::Image> imageWithName(const std::string& name);
    static std::shared_ptr<platform::graphics::Image> resize(const std::shared_ptr<platform::graphics::Image>& image);
};
