/*
 * Builds the list of notices to show from a server answer and the saved notices, then writes the
 * new saved list back. parseWithDictionary drives the steps: it converts, merges, puts each record
 * in the show list, the save list, both or neither, and then filters and sorts the show list. Only
 * the update filter also trims the save list, so a notice hidden by another filter can still be
 * saved for a later parse. The start-up flag, revision and clock are static state, so one parse
 * affects the next.
 */
#include "notice/QBNotificationParser.h"

#include <algorithm>

#include "notice/QBNoticeUtil.h"
#include "notice/QBNotificationSettings.h"

using platform::foundation::Value;

template <class Predicate>
void QBNotificationParser::removeWhere(Predicate predicate) {
    // Runs from the back so that an erase moves only records already tested: erasing index 1 of 3
    // shifts index 2, which is done. Testing before the decrement ends the loop at 0 without
    // wrapping the unsigned index, also for an empty list.
    for (std::size_t i = notices.size(); i-- > 0;) {
        if (predicate(*notices[i])) notices.erase(notices.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

QBNotificationParser::List QBNotificationParser::parseWithDictionary(const std::optional<Value>& dictionary) {
    const Value* result = dictionary && (*dictionary)["result"].isDictionary() ? &(*dictionary)["result"] : nullptr;
    // Without a dictionary the stored flag stays as it was; an answer without a usable result sets
    // it to false.
    if (dictionary) QBNoticeUtil::setIsInternal(result ? (*result)["internal"].boolValue() : false);
    // Read into a local before it is cleared, because the start-up filter below still needs the
    // old value. Later parses then drop start-up notices until the flag is set again.
    const bool startup = QBNotificationSettings::isStartup();
    if (startup) QBNotificationSettings::setStartup(false);
    const List fresh = result ? convertNoticeJsonToNoticeInfo(*result) : List();
    if (result) saveRecentParametersWithNotificationRequest(*result);
    const List merged = mergeIntoNewNotifications_localNotices(fresh, QBNoticeUtil::noticeInfos());
    List saveList;
    for (const auto& record : merged) {
        // The two tests are independent. notices is not emptied first, so a second parse on the
        // same object would add to the first one's records.
        if (record->isValid()) notices.push_back(record);
        if (record->isValidForSave()) saveList.push_back(record);
    }
    excludeOldUpdateNotificationsWithSavedNotifications(saveList);
    if (isBannerOnly) excludeNotBannerNotifications();
    else excludeBannerNotifications();
    if (!isAll) excludeNonImmediatelyNotification();
    if (!startup) excludeStartupNotification();
    sortWithNotifications(notices);
    QBNoticeUtil::setNoticeInfos(saveList);
    return notices;
}

QBNotificationParser::List QBNotificationParser::convertNoticeJsonToNoticeInfo(const Value& result) {
    List records;
    if (const auto* list = result["notifications"].asArray()) {
        for (const Value& notice : *list) {
            // A bad entry is skipped alone and the rest are kept; if the value is not an array the
            // list stays empty.
            if (!QBNotificationInfo::validateWithDictionary(notice)) continue;
            records.push_back(QBNotificationInfo::notificationInfoWithDictionary(notice));
        }
    }
    return records;
}

void QBNotificationParser::saveRecentParametersWithNotificationRequest(const Value& result) {
    const Value& revision = result["lastRv"];
    QBNoticeUtil::setLastRevision(revision.isNull() ? std::nullopt : std::optional<Value>(revision));
    const Value& timestamp = result["timestamp"];
    QBNoticeUtil::setServerTime(timestamp.isNull() ? std::nullopt : std::optional<Value>(timestamp));
    // Stored in whole milliseconds: 12.5 becomes 12500. It is taken together with the server time,
    // so the two describe the same moment.
    QBNoticeUtil::setLocalTime(static_cast<std::int64_t>(QBNoticeUtil::currentTime() * 1000.0));
}

// A fresh record wins over its saved copy, and the first of several equal fresh records is kept.
// Fresh ids 5, 5, 7 with saved 7, 3 give 5, 7, 3, where 7 is the fresh one.
QBNotificationParser::List QBNotificationParser::mergeIntoNewNotifications_localNotices(const List& fresh, const List& saved) {
    List merged;
    auto contains = [&](const List& list, const QBNotificationInfo& record) {
        return std::any_of(list.begin(), list.end(), [&](const auto& item) { return item->isEqual(record); });
    };
    for (const auto& record : fresh) {
        if (!contains(merged, *record)) merged.push_back(record);
    }
    for (const auto& record : saved) {
        if (!contains(fresh, *record)) merged.push_back(record);
    }
    return merged;
}

void QBNotificationParser::excludeOldNotificationsWithType_notifications(std::int32_t type, List& list) {
    List selected;
    for (const auto& record : list) {
        if (record->type == type) selected.push_back(record);
    }
    // back() on an empty vector is undefined, so a list without this type returns here unchanged.
    if (selected.empty()) return;
    std::sort(selected.begin(), selected.end(), [](const auto& a, const auto& b) { return a->noticeId() < b->noticeId(); });
    // The highest id counts as the newest: ids 11, 14, 12 of this type leave only 14, and records
    // of other types stay.
    const std::int64_t newest = selected.back()->noticeId();
    std::erase_if(list, [&](const auto& record) { return record->type == type && record->noticeId() != newest; });
}

void QBNotificationParser::excludeOldNotificationsWithType(std::int32_t type) {
    excludeOldNotificationsWithType_notifications(type, notices);
}

// Each list is trimmed by its own newest update, because they were filled by different validity
// tests and may not hold the same records.
void QBNotificationParser::excludeOldUpdateNotificationsWithSavedNotifications(List& saveList) {
    excludeOldNotificationsWithType_notifications(QBNotificationTypeUpdate, saveList);
    excludeOldNotificationsWithType(QBNotificationTypeUpdate);
}

void QBNotificationParser::excludeBannerNotifications() {
    removeWhere([](const QBNotificationInfo& r) { return r.type == QBNotificationTypeBanner; });
}

void QBNotificationParser::excludeNotBannerNotifications() {
    removeWhere([](const QBNotificationInfo& r) { return r.type != QBNotificationTypeBanner; });
}

void QBNotificationParser::excludeNonImmediatelyNotification() {
    removeWhere([](const QBNotificationInfo& r) { return !r.isMandatory(); });
}

void QBNotificationParser::excludeStartupNotification() {
    removeWhere([](const QBNotificationInfo& r) { return r.isStartupOnly(); });
}

void QBNotificationParser::excludeOldBannerNotifications() { excludeOldNotificationsWithType(QBNotificationTypeBanner); }

void QBNotificationParser::excludeMaintenanceNotifications() {
    removeWhere([](const QBNotificationInfo& r) { return r.type == QBNotificationTypeMaintenance; });
}

void QBNotificationParser::sortWithNotifications(List& list) {
    // Type 2 id 5, type 1 id 3 and type 1 id 9 come out as type 1 id 9, type 1 id 3, type 2 id 5.
    // Records equal in both keep their merged order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->type != b->type) return a->type < b->type;
        return a->noticeId() > b->noticeId();
    });
}
