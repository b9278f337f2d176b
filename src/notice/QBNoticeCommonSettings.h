// QBNoticeCommonSettings: the notice kit's service, device, application and request values,
// process-wide, with their defaults set on first use (the device's system version, language and
// country, the bundle's version and orientations). The user hash is derived from the user id and
// the application id (SHA-1) and outlives the process through QBNoticeUtil.
// Thread-safe. Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum QBNoticeDomainType : std::int32_t { QBNoticeDomainTypePartner = 0, QBNoticeDomainTypeMessenger = 1 };
enum QBNoticePhase : std::int32_t { QBNoticePhaseAlpha = 0, QBNoticePhaseBeta = 1, QBNoticePhaseReal = 2, QBNoticePhaseSandbox = 3 };

class QBNoticeCommonSettings {
public:
    using Text = std::optional<std::string>;

    static std::int32_t domainType();
    static void setDomainType(std::int32_t type);
    static std::int32_t phase();
    static void setPhase(std::int32_t phase);
    static Text platform();
    // 1 gives "ipad", any other value "ios".
    static void setPlatformType(std::int32_t type);
    static Text platformVersion();
    static void setPlatformVersion(Text version);
    static Text deviceName();
    static Text marketCode();
    static Text appId();
    static void setAppId(Text appId);
    static Text defaultLanguage();
    static void setDefaultLanguage(Text language);
    static Text language();
    static void setLanguage(Text language);
    static Text country();
    static void setCountry(Text country);
    static Text appVersion();
    static void setAppVersion(Text version);
    static Text userId();
    // An empty or missing id is ignored; otherwise the id is kept and the hash of id + appId saved.
    static void setUserId(Text userId);
    // The saved hash, or "unknown".
    static std::string userHash();
    static std::optional<std::map<std::string, std::string>> extras();
    static void setExtras(std::optional<std::map<std::string, std::string>> extras);
    static bool isNewly();
    static void setIsNewly(bool newly);
    static std::uint32_t supportedInterfaceOrientations();
    static void setSupportedInterfaceOrientations(std::uint32_t mask);
    // The service's own API hosts of the three phases of both families, as their slots hold them.
    static std::vector<std::string> validDefaultHosts();
    static std::optional<std::vector<std::string>> validUserHosts();
    static void setValidUserHosts(std::optional<std::vector<std::string>> hosts);
    static double noticeTimeOutInterval();
    static void setNoticeTimeOutInterval(double seconds);
    static std::uint32_t noticeAPIAutoRetryCount();
    static void setNoticeAPIAutoRetryCount(std::uint32_t count);

    static void resetForTesting();
};
