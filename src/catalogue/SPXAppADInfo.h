// SPXAppADInfo: the advertised app of a pack that is unlocked by installing that app: its name,
// the text of the advertisement panel, the address whose openability tells that the app is
// installed, and the app's store id (or the full address of its download page). Kept in the
// pack detail's archive.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Codable.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

// Missing or mistyped members read nil. Tests: tests/store/SPXCamStoreListTest.cpp
class SPXAppADInfo : public platform::foundation::Object, public platform::foundation::Codable {
public:
    SPXAppADInfo() = default;
    // From the detail's "advertisedApp" dictionary ("appId" fills appInstallationCheckId).
    explicit SPXAppADInfo(const platform::foundation::Value& dictionary);
    std::string className() const override { return "SPXAppADInfo"; }
    static void registerClasses();

    std::optional<std::string> appName;                 // "appName"
    std::optional<std::string> appDescription;          // "appDescription"
    std::optional<std::string> appInstallationCheckId;  // "appId"
    std::optional<std::string> appDownloadId;           // "appDownloadId"

    std::string archiveClassName() const override { return "SPXAppADInfo"; }
    void encodeWithCoder(platform::foundation::Coder& coder) const override;
};
