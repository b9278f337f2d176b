// QBNotificationParser: turns the notification part of a unified notice answer into records,
// merges them with the saved list by notice id, stores the new saved list, the revision and the
// server clock, and answers the notices to show now in display order (type ascending, newest id
// first). Given no dictionary it works on the saved list alone (the banner query).
// One parser per parse. Tests: tests/notice/QBNotificationParserTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "notice/QBNotificationInfo.h"
#include "platform/foundation/Value.h"

class QBNotificationParser {
public:
    using List = std::vector<std::shared_ptr<QBNotificationInfo>>;

    QBNotificationParser(bool isAll, bool isDataOnly, bool isBannerOnly = false)
        : isAll(isAll), isDataOnly(isDataOnly), isBannerOnly(isBannerOnly) {}

    List parseWithDictionary(const std::optional<platform::foundation::Value>& dictionary);

    // The steps of the parse.
    static List convertNoticeJsonToNoticeInfo(const platform::foundation::Value& result);
    static void saveRecentParametersWithNotificationRequest(const platform::foundation::Value& result);
    static List mergeIntoNewNotifications_localNotices(const List& fresh, const List& saved);
    static void excludeOldNotificationsWithType_notifications(std::int32_t type, List& list);
    void excludeOldNotificationsWithType(std::int32_t type);
    void excludeOldUpdateNotificationsWithSavedNotifications(List& saveList);
    void excludeBannerNotifications();
    void excludeNotBannerNotifications();
    void excludeNonImmediatelyNotification();
    void excludeStartupNotification();
    void excludeOldBannerNotifications();
    void excludeMaintenanceNotifications();
    static void sortWithNotifications(List& list);

    List notices;
    bool isAll;
    bool isDataOnly;
    bool isBannerOnly;

private:
    template <class Predicate>
    void removeWhere(Predicate predicate);
};
