/*
 * Turns a bundled property list into calls on the settings classes: loadProperty reads the file,
 * cuts it into sections and passes each to its own setter. A missing file or section changes
 * nothing, so the settings keep what they had. Nothing is held here but the flag that stops a
 * second default load; the values live in the settings classes.
 */
#include "notice/QBNoticePropertyLoader.h"

#include <atomic>
#include <mutex>

#include "notice/QBBoardSettings.h"
#include "notice/QBNoticeCommonSettings.h"
#include "notice/QBNotificationSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyListSerialization.h"

using platform::foundation::Value;

namespace {

std::atomic<bool> gLoaded{false};

// False for a section that is absent or not a dictionary, so callers may dereference the section
// once this has returned true.
bool has(const std::optional<Value>& section, const char* key) {
    const auto* dictionary = section ? section->asDictionary() : nullptr;
    return dictionary && dictionary->contains(key);
}

}  // namespace

void QBNoticePropertyLoader::loadDefaultProperty() {
    // The exchange sets the flag and reads its old value in one step, so only one of several
    // threads loads. The flag is set before the file is looked for, so a missing file is not
    // searched for again.
    if (gLoaded.exchange(true)) return;
    loadProperty("QBNotice");
}

void QBNoticePropertyLoader::loadProperty(const std::string& name) {
    const auto path = platform::foundation::Bundle::mainBundle()->pathForResource(name, "plist");
    if (!path) return;
    const auto dictionary = platform::foundation::PropertyListSerialization::dictionaryWithContentsOfFile(*path);
    if (!dictionary) return;
    const Value root(*dictionary);
    auto section = [&](const char* key) -> std::optional<Value> {
        const Value& value = root[key];
        if (value.isNull()) return std::nullopt;
        return value;
    };
    setCommonProperties(section("Common"));
    setNotificationProperties(section("Notification"));
    setBoardProperties(section("Board"));
    setAppInfoProperties(section("AppInfo"));
}

void QBNoticePropertyLoader::setCommonProperties(const std::optional<Value>& section) {
    if (!section) return;
    QBNoticeCommonSettings::setAppId(platform::foundation::optionalString((*section)["appId"]));
    // Only a key that is present and false selects type 1; true or an absent key gives 0. The type
    // is therefore written whenever the section exists, unlike the language below.
    const bool messenger = has(section, "defaultDoamin") && !(*section)["defaultDoamin"].boolValue();
    QBNoticeCommonSettings::setDomainType(messenger ? 1 : 0);
    if (has(section, "defaultLanguage")) {
        QBNoticeCommonSettings::setDefaultLanguage(platform::foundation::optionalString((*section)["defaultLanguage"]));
    }
    // An empty array still replaces the host list; without an array the earlier list stays.
    if (const auto* hosts = (*section)["validUserHosts"].asArray()) {
        std::vector<std::string> list;
        for (const Value& host : *hosts) list.push_back(host.stringValue());
        QBNoticeCommonSettings::setValidUserHosts(list);
    }
}

void QBNoticePropertyLoader::setNotificationProperties(const std::optional<Value>& section) {
    if (has(section, "polling")) {
        QBNotificationSettings::setPollingInterval(static_cast<std::int32_t>((*section)["polling"].integerValue()));
    }
}

void QBNoticePropertyLoader::setAppInfoProperties(const std::optional<Value>& section) {
    if (has(section, "cache")) {
        QBNotificationSettings::setAppInfoCacheInterval(static_cast<std::uint32_t>((*section)["cache"].integerValue()));
    }
}

void QBNoticePropertyLoader::setBoardProperties(const std::optional<Value>& section) {
    if (has(section, "newCountCache")) {
        QBBoardSettings::setDocumentNewCountCacheInterval(
            static_cast<std::uint32_t>((*section)["newCountCache"].integerValue()));
    }
    if (!section) return;
    if (const auto* configs = (*section)["boardConfigs"].asDictionary()) {
        for (const auto& [category, inner] : *configs) {
            QBBoardSettings::setBoardConfig_forCategory(QBBoardConfig::initWithDic_category(inner, category), category);
        }
    }
}

void QBNoticePropertyLoader::resetForTesting() { gLoaded = false; }
