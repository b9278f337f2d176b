// QBNoticeUtil: what the notice kit keeps between runs (fourteen user-default keys under
// "com.vomo.common.", the saved notice list with its in-memory copy, the cache folder with its
// banner images), the user hash's SHA-1, and the device facts the kit sends. The kit reads the
// time through currentTime(), which tests can replace.
// Thread-safe. Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class QBAppInfo;
class QBNotificationInfo;

enum QBNoticeCacheDirectoryKind : int { QBNoticeCacheDirectoryRoot = 0, QBNoticeCacheDirectoryBannerImages = 1 };

class QBNoticeUtil {
public:
    using Text = std::optional<std::string>;

    // Seconds since 1970 on the device's clock (the system clock unless a test set another).
    static double currentTime();
    static void setTimeSourceForTesting(std::function<double()> source);

    static void setLastRevision(std::optional<platform::foundation::Value> revision);
    static std::optional<platform::foundation::Value> lastRevision();
    static void setServerTime(std::optional<platform::foundation::Value> time);
    static std::optional<platform::foundation::Value> serverTime();
    static void setLocalTime(std::optional<std::int64_t> milliseconds);
    static std::optional<std::int64_t> localTime();
    static void setLanguage(Text language);
    static Text language();
    static void setCountry(Text country);
    static Text country();
    static void setSavedUserHash(Text hash);
    static Text savedUserHash();
    static void setCachedDocumentNewCount(std::optional<platform::foundation::Value> count);
    static std::optional<platform::foundation::Value> cachedDocumentNewCount();
    // The stored number as decimal text; "" when none is stored.
    static void setBoardTimestamp(std::optional<std::int64_t> milliseconds);
    static std::string boardTimestamp();
    static void setAppInfoTimestamp(std::optional<std::int64_t> seconds);
    static std::int64_t appInfoTimestamp();
    static void setBoardCachedTimestamp(std::optional<std::int64_t> seconds);
    static std::int64_t boardCachedTimestamp();
    static void setCachedAppInfo(const std::shared_ptr<QBAppInfo>& info);
    static std::shared_ptr<QBAppInfo> cachedAppInfo();
    static void setIsInternal(bool internal);
    static bool isInternal();

    // The saved notice list (see the class comment). A list that can no longer be decoded reads
    // as empty: its key is removed with one log line.
    static void setNoticeInfos(const std::optional<std::vector<std::shared_ptr<QBNotificationInfo>>>& infos);
    static std::vector<std::shared_ptr<QBNotificationInfo>> noticeInfos();
    static void saveNoticeInfos();

    static void setSDKDataCacheDirectoryName(Text name);
    static std::string sdkDataCacheRootDirectoryPath();
    static std::string sdkDataCacheDirectoryPath(int kind);
    static void clearSDKDataCacheDirectory(int kind);

    static std::string deviceName();
    static std::string deviceVersion();
    static Text currentLanguage();
    static Text currentCountry();
    static std::uint32_t currentInterfaceOrientations();
    static bool shouldAutorotateToInterfaceOrientation_supportedInterfaceOrientationsMask(int orientation,
                                                                                           std::uint32_t mask);
    static std::string convertSha1(const std::string& text);
    static bool isIOS5Over();
    static bool isIOS6Over();

    // Forgets the in-memory list and the time source (the user defaults are the test's own).
    static void resetForTesting();
};
