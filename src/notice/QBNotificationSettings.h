// QBNotificationSettings: polling period, the presenting screen, the start-up flag, the
// application information's cache period and the alert class name of the notice kit.
// Thread-safe. Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {
class ViewController;
}

class QBNotificationSettings {
public:
    static std::int32_t pollingInterval();
    // Values below 1 are stored as 1.
    static void setPollingInterval(std::int32_t minutes);
    static std::shared_ptr<platform::ui::ViewController> presentViewController();
    static void setPresentViewController(std::shared_ptr<platform::ui::ViewController> controller);
    static bool isStartup();
    static void setStartup(bool startup);
    static std::uint32_t appInfoCacheInterval();
    // 0 is stored as 1.
    static void setAppInfoCacheInterval(std::uint32_t minutes);
    static std::string customAlertViewClassName();
    // An empty or missing name stores "UIAlertView".
    static void setCustomAlertViewClassName(std::optional<std::string> name);

    static void resetForTesting();
};
