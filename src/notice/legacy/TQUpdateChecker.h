// TQUpdateChecker: the older module's update check. It asks "/tqapp/get.kez" of the older notice
// service for the latest version and its store link, keeps the record in the user default
// "TQUpdateCheckerUserDefaultKey" and in memory, answers again within the check time (600 s)
// without a request, and announces every check with TQDidCheckNewVersionNotification
// ({"updateInfo": the record}). It also gives the texts of a version row and an update alert.
// Class-level. Tests: tests/notice/TQNoticeManagerTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"

inline constexpr const char* TQDidCheckNewVersionNotification = "TQDidCheckNewVersionNotification";

class TQUpdateInfo : public platform::foundation::Object, public platform::foundation::Codable {
public:
    TQUpdateInfo() = default;
    // Stamped with the current date.
    TQUpdateInfo(std::string version, std::string updateLink);
    std::string className() const override { return "TQUpdateInfo"; }

    std::string version;
    std::string updateLink;
    std::optional<platform::foundation::Date> updatedDate;

    std::string description() const;
    std::string archiveClassName() const override { return "TQUpdateInfo"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    static void registerArchiveClass();
};

class TQUpdateChecker {
public:
    static void setPhase_language_appID_deviceType(std::int32_t phase, const std::optional<std::string>& language,
                                                   const std::optional<std::string>& appId, std::int32_t deviceType);
    static void setCheckTime(double seconds);
    static void checkNewVersion();
    static bool isNewVersion(const std::string& version);
    static std::string menuTextWithLanguage(const std::optional<std::string>& language);
    static std::string messageForUpdateInfo_language(const TQUpdateInfo& info, const std::optional<std::string>& language);
    static std::string confirmTextForUpdateInfo_language(const TQUpdateInfo& info, const std::optional<std::string>& language);
    static std::string closeTextForUpdateInfo_language(const TQUpdateInfo& info, const std::optional<std::string>& language);

    static bool isExpired(const std::optional<platform::foundation::Date>& date);
    static std::shared_ptr<TQUpdateInfo> updateInfoFromUserDefaults();
    static void saveUpdateInfoFromUserDefaults(const TQUpdateInfo& info);
    static std::shared_ptr<TQUpdateInfo> updateInfoByException();
    static std::optional<platform::foundation::URL> requestURL();
    static std::shared_ptr<TQUpdateInfo> requestUpdateInfo();
    static void didReceiveUpdateInfo(std::shared_ptr<TQUpdateInfo> info);
    static void postDidCheckNewVersionNotification();
    static std::shared_ptr<TQUpdateInfo> currentUpdateInfo();

    static void resetForTesting();
};
