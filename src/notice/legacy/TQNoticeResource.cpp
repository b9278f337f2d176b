/*
 * Serves fixed texts by key and language, and bundled pictures by name, from function-local
 * statics that last as long as the process. The five language tables are built together on first
 * use, and a lookup picks one table and then searches it for the key. Pictures pass through two
 * caches: one turns the built-in byte blocks into full-size images in a single go, the other takes
 * an image from the first, halves it and keeps the result. Each cache has its own mutex.
 */
#include "notice/legacy/TQNoticeResource.h"

#include <mutex>

#include "foundation/UIImageTQAdditions.h"
#include "notice/legacy/TQNoticePictures.h"
#include <array>

#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Image.h"

namespace {

// The index is a row of kTexts, 0 to 4, and isn't range-checked. The accessors below pass fixed
// numbers, so reordering the rows means changing those numbers too.
const TQNoticeResource::Table& table(int index) {
    // A key's position here is its column in kTexts: position 4, "popup_notice_alert_msg_update",
    // reads "Update" in row 0. A new key needs a text at the same place in all five rows, and the
    // 15 raised in both the array bound and the loop.
    static const std::string kKeys[] = {
        "popup_notice_alert_msg_ok",           "popup_notice_alert_msg_cancel",       "popup_notice_alert_msg_display",
        "popup_notice_alert_msg_later",        "popup_notice_alert_msg_update",       "popup_notice_event_page_msg_later",
        "popup_notice_alert_msg_terminate",    "popup_notice_alert_msg_close",        "popup_notice_alert_msg_event",
        "popup_notice_alert_msg_skip",         "popup_notice_alert_msg_nowgo",        "update_checker_msg_version",
        "update_checker_msg_update_available", "update_checker_msg_update_installed", "update_checker_msg_update_unable",
    };
    // A row with fewer than 15 texts would still compile, but its tail would be null pointers,
    // which can't be turned into a std::string. "%@" marks where TQUpdateChecker puts the version
    // number.
    static const char* kTexts[5][15] = {
        {"Ok", "Cancel", "Display", "Later", "Update", "Don't show again.", "Terminate", "Close", "Go event page.",
         "Skip this update.", "View", "Version", "Latest Version (%@) available.", "Latest Version (%@) installed.",
         "Unable to check for latest version."},
        {"確認", "キャンセル", "表示", "後で見る", "アップデート", "再表示しない", "終了", "閉じる", "イベントを見る",
         "アップデートしない", "いま見る", "バージョン", "最新バージョン(%@)にアップデートできます。",
         "現在最新バージョン(%@)を使用中です。", "最新バージョン情報の確認に失敗しました。"},
        {"확인", "취소", "내용 보기", "나중에", "업데이트", "다시 보지 않기", "종료", "닫기", "이벤트 바로가기", "하지 않기",
         "바로가기", "버전", "최신 버전(%@)으로 업데이트하실 수 있습니다.", "현재 최신 버전(%@)을 사용하고 있습니다.",
         "최신 버전 정보를 확인할 수 없습니다."},
        {"确定", "取消", "显示", "以后查看", "更新", "不再显示", "结束", "关闭", "查看活动", "跳过此版本", "现在查看", "版本",
         "可以更新到最新版本(%@)。", "现在使用的是最新版本(%@)。", "获取最新版本信息失败。"},
        {"確定", "取消", "顯示", "以後查看", "更新", "不再顯示", "结束", "關閉", "查看活動", "跳過此版本", "现在查看", "版本",
         "可以更新到最新版本(%@)。", "現在使用的是最新版本(%@)。", "獲取最新版本信息失敗。"},
    };
    // Initialisation of a local static runs once even if several threads arrive together.
    // Afterwards the tables are only read, so the returned references need no lock.
    static const auto tables = [] {
        std::array<TQNoticeResource::Table, 5> built;
        for (int language = 0; language < 5; ++language) {
            for (int key = 0; key < 15; ++key) built[language][kKeys[key]] = kTexts[language][key];
        }
        return built;
    }();
    return tables[static_cast<std::size_t>(index)];
}

}  // namespace

const TQNoticeResource::Table& TQNoticeResource::localizedStringInfoEnglish() { return table(0); }
const TQNoticeResource::Table& TQNoticeResource::localizedStringInfoJapanese() { return table(1); }
const TQNoticeResource::Table& TQNoticeResource::localizedStringInfoKorean() { return table(2); }
const TQNoticeResource::Table& TQNoticeResource::localizedStringInfoZhsChinese() { return table(3); }
const TQNoticeResource::Table& TQNoticeResource::localizedStringInfoZhtChinese() { return table(4); }

// Codes are matched exactly, so "zh" or "ja-JP" is not supported. A new language has to be added
// here and in the lookup below.
bool TQNoticeResource::isSupportedLanguage(const std::string& code) {
    return code == "ja" || code == "en" || code == "ko" || code == "zh-Hans" || code == "zh-Hant";
}

std::optional<std::string> TQNoticeResource::localizedStringInfo_withLanguage(const std::string& key, const std::string& language) {
    const Table* chosen = &localizedStringInfoEnglish();
    if (language == "ja") chosen = &localizedStringInfoJapanese();
    else if (language == "ko") chosen = &localizedStringInfoKorean();
    else if (language == "zh-Hans") chosen = &localizedStringInfoZhsChinese();
    else if (language == "zh-Hant") chosen = &localizedStringInfoZhtChinese();
    // The chosen table alone is searched; a key missing from it does not fall back to English.
    const auto found = chosen->find(key);
    if (found == chosen->end()) return std::nullopt;
    return found->second;
}

std::shared_ptr<platform::graphics::Image> TQNoticeResource::highImageWithName(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<platform::graphics::Image>> images;
    std::lock_guard lock(mutex);
    // An empty map means the pictures were not loaded yet. The first request for any name loads
    // them all, under the lock so that no thread sees a half-filled map.
    if (images.empty()) {
        for (const auto& picture : TQNoticePictures::all()) {
            images[picture.name] = UIImageTQAdditions::imageWithBytes_length(picture.bytes, picture.length);
        }
    }
    const auto found = images.find(name);
    return found == images.end() ? nullptr : found->second;
}

std::shared_ptr<platform::graphics::Image> TQNoticeResource::imageWithName(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<platform::graphics::Image>> images;
    std::lock_guard lock(mutex);
    if (auto found = images.find(name); found != images.end()) return found->second;
    // This runs with the half-size mutex held and takes the full-size one inside. The order is
    // never reversed, because highImageWithName() doesn't call back here. A null result for an
    // unknown name is cached as well.
    auto half = resize(highImageWithName(name));
    images[name] = half;
    return half;
}

// Halves both sides, so a 554 x 80 picture becomes 277 x 40. A null image gives null.
std::shared_ptr<platform::graphics::Image> TQNoticeResource::resize(const std::shared_ptr<platform::graphics::Image>& image) {
    if (!image) return nullptr;
    const auto size = image->size();
    const platform::graphics::Size half{size.width / 2, size.height / 2};
    platform::graphics::beginImageContextWithOptions(half, false, 1);
    image->drawInRect(platform::graphics::Rect{0, 0, half.width, half.height});
    // The drawn picture has to be fetched while the context is still current, that is, before it
    // is ended.
    auto resized = platform::graphics::getImageFromCurrentImageContext();
    platform::graphics::endImageContext();
    return resized;
}
