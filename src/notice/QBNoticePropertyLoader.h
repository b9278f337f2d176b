// QBNoticePropertyLoader: fills the notice kit's settings from the optional property list
// "QBNotice.plist" of the main bundle, once per process (sections "Common", "Notification",
// "Board", "AppInfo"; the key "defaultDoamin" is spelled so).
// Tests: tests/notice/QBSettingsTest.cpp
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class QBNoticePropertyLoader {
public:
    static void loadDefaultProperty();
    static void loadProperty(const std::string& name);
    static void setCommonProperties(const std::optional<platform::foundation::Value>& section);
    static void setNotificationProperties(const std::optional<platform::foundation::Value>& section);
    static void setAppInfoProperties(const std::optional<platform::foundation::Value>& section);
    static void setBoardProperties(const std::optional<platform::foundation::Value>& section);

    static void resetForTesting();
};
