// The older notice module of the common library (not started by the application): its notice
// record TQNoticeItem with the display tests, the remembered marks TQNoticeInfo kept per language
// in the user default "PopupNoticeInfoUserDefaultKey" by TQNoticeSettings, and the helpers it
// reads its notices with.
// Tests: tests/notice/TQNoticeManagerTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

// "%@.%@" of the first two parts of a version text ("7.1" for "7.1.2"); the text itself when it
// has one part.
std::string TQMajorMinorVersionString(const std::string& version);
// The date of an ISO 8601 text read by the common library's parser (calendar, ordinal and week
// dates, times with a fraction, "Z" or "+09:00" zones; no zone is the system's); nullopt for no
// text and for a text the parser refuses.
std::optional<platform::foundation::Date> TQDateFromISO8601String(const std::optional<std::string>& text);

enum TQNoticeType : std::int32_t { TQNoticeTypeNormal = 1, TQNoticeTypeUpdate = 2, TQNoticeTypeEvent = 3,
                                   TQNoticeTypeEventLink = 4, TQNoticeTypeMaintenance = 9 };

class TQNoticeItem : public platform::foundation::Object, public platform::foundation::Codable {
public:
    TQNoticeItem() = default;
    explicit TQNoticeItem(const platform::foundation::Value& dictionary);
    std::string className() const override { return "TQNoticeItem"; }

    std::string language;
    std::string title;
    std::string message;
    std::string osVersion;
    std::optional<std::string> forceUpdate;
    std::string targetVersion;
    std::string updateVersion;
    std::string status;
    std::optional<platform::foundation::Date> openDate;
    std::optional<platform::foundation::Date> closeDate;
    std::optional<platform::foundation::URL> linkUrl;
    std::int32_t seq = 0;
    std::int32_t displayInterval = 0;
    std::int32_t type = 0;
    bool update = false;
    bool isUpdate() const { return update; }

    bool shouldDisplay() const;
    bool isOpen() const;
    bool isValidOSVersion() const;
    bool isRead() const;
    bool isValidLinkEventNotice() const;
    bool isValidUpdateNotice() const;
    bool isValidForceUpdateNotice() const;
    bool isTimeToDisplay() const;
    bool isForceUpdate() const { return forceUpdate == std::optional<std::string>("Y"); }
    bool isHighVersionThan(const std::string& version) const;
    bool isLowVersionThan(const std::string& version) const;
    void markAsRead() const;
    void markAsInterval() const;
    std::string description() const;

    // Keyed coding (language and the update flag are not coded).
    std::string archiveClassName() const override { return "TQNoticeItem"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    static void registerArchiveClass();
};

// The remembered marks: language to {"NoticeInfoReadListKey": [seq texts],
// "NoticeInfoIntervalListKey": [{"NoticeInfoIntervalItemSeqKey", "NoticeInfoIntervalItemTimeStampKey"}]}.
class TQNoticeInfo : public platform::foundation::Object, public platform::foundation::Codable {
public:
    TQNoticeInfo();
    std::string className() const override { return "TQNoticeInfo"; }
    std::string version;
    platform::foundation::Dictionary noticeInfoDict;

    std::optional<platform::foundation::Dictionary> noticeInfoDictionaryWithLanguage(const std::string& language) const;
    std::optional<platform::foundation::Array> readListWithLanguage(const std::string& language) const;
    std::optional<platform::foundation::Array> intervalListWithLanguage(const std::string& language) const;
    void setReadList_withLanguage(platform::foundation::Array list, const std::string& language);
    void setIntervalList_withLanguage(platform::foundation::Array list, const std::string& language);

    std::string archiveClassName() const override { return "TQNoticeInfo"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    static void registerArchiveClass();
};

class TQNoticeSettings {
public:
    static void saveNoticeInfoFromUserDefaults(const TQNoticeInfo& info);
    static std::shared_ptr<TQNoticeInfo> noticeInfoFromUserDefaults();
    static void clearNoticeInfo();
    static bool isRead_withLanguage(std::int32_t seq, const std::string& language);
    static bool isInterval_withTime_withLanguage(std::int32_t seq, std::int32_t seconds, const std::string& language);
    static void markAsRead_withLanguage(std::int32_t seq, const std::string& language);
    static void markAsInterval_withLanguage(std::int32_t seq, const std::string& language);
    static std::string systemVersion();
    // The build version ("CFBundleVersion").
    static std::string appVersion();
    // Seconds since 1970 (the system clock unless a test set another source).
    static double now();
    static void setTimeSourceForTesting(std::function<double()> source);
};
