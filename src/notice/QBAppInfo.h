// QBAppInfo: the latest version of the application and where to get it, as the notice service
// answers it (keyed-archivable, cached by QBNoticeUtil). QBAppInfoParser reads a whole answer
// ({"result": {...}} or {"error": ...}), caches a good record with its time stamp and otherwise
// answers the cached one.
// Tests: tests/notice/QBNoticeManagerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class QBAppInfo : public platform::foundation::Object, public platform::foundation::Codable {
public:
    QBAppInfo() = default;
    explicit QBAppInfo(const platform::foundation::Value& dictionary);
    std::string className() const override { return "QBAppInfo"; }

    std::optional<std::string> version;
    std::optional<std::string> marketAppLink;
    std::optional<std::string> marketBrowserLink;
    std::optional<platform::foundation::Dictionary> extras;

    std::string archiveClassName() const override { return "QBAppInfo"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
    static void registerArchiveClass();
    // "{Version:%@, MarketAppLink:%@, MarketBrowserLink:%@, Extras:%@" (no closing brace).
    std::string description() const;
};

class QBAppInfoParser {
public:
    std::shared_ptr<QBAppInfo> parseWithDictionary(const std::optional<platform::foundation::Value>& answer);
};
