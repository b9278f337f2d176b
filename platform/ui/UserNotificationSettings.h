// The notification settings an app registers (UIUserNotificationSettings) and their alert kinds.
#pragma once

#include <set>
#include <string>

namespace platform::ui {

// The kinds of alert a notification may bring (UIUserNotificationType; the older remote
// notification types use the same bits, with Newsstand added).
enum UserNotificationType : unsigned {
    kUserNotificationTypeNone = 0,
    kUserNotificationTypeBadge = 1u << 0,
    kUserNotificationTypeSound = 1u << 1,
    kUserNotificationTypeAlert = 1u << 2,
    kRemoteNotificationTypeNewsstandContentAvailability = 1u << 3,
};

// platform::ui::UserNotificationSettings: stands in for UIUserNotificationSettings, what an
// application asks to show (and, once the user answered, may show): alert kinds and the
// identifiers of its action categories.
struct UserNotificationSettings {
    unsigned types = kUserNotificationTypeNone;
    std::set<std::string> categories;

    static UserNotificationSettings settingsForTypes_categories(unsigned types, std::set<std::string> categories = {}) {
        return UserNotificationSettings{types, std::move(categories)};
    }
    friend bool operator==(const UserNotificationSettings&, const UserNotificationSettings&) = default;
};

}  // namespace platform::ui
