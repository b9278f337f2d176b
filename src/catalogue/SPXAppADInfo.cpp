/*
 * Fills the four optional texts from a dictionary and carries them through the archive under the
 * same keys. encodeWithCoder and the reader set up in registerClasses must agree on each key, and
 * registerClasses has to run before such an archive is read.
 */
#include "catalogue/SPXAppADInfo.h"

#include <mutex>

#include "catalogue/SPXCatalogueCoding.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"

using namespace SPXCatalogueCoding;

SPXAppADInfo::SPXAppADInfo(const platform::foundation::Value& dictionary) {
    appName = textFrom(dictionary["appName"]);
    appDescription = textFrom(dictionary["appDescription"]);
    // The key differs from the field name; the archive uses "appId" as well, so renaming it in one
    // place would lose the value.
    appInstallationCheckId = textFrom(dictionary["appId"]);
    appDownloadId = textFrom(dictionary["appDownloadId"]);
}

void SPXAppADInfo::encodeWithCoder(platform::foundation::Coder& coder) const {
    encodeText(coder, appName, "appName");
    encodeText(coder, appDescription, "appDescription");
    encodeText(coder, appInstallationCheckId, "appId");
    encodeText(coder, appDownloadId, "appDownloadId");
}

void SPXAppADInfo::registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The registered name must equal archiveClassName(), which ties an archived object to this
        // reader.
        platform::foundation::CodableRegistry::registerClass(
            "SPXAppADInfo", [](platform::foundation::Decoder& decoder) -> std::shared_ptr<platform::foundation::Codable> {
                auto info = std::make_shared<SPXAppADInfo>();
                info->appName = decoder.decodeStringForKey("appName");
                info->appDescription = decoder.decodeStringForKey("appDescription");
                info->appInstallationCheckId = decoder.decodeStringForKey("appId");
                info->appDownloadId = decoder.decodeStringForKey("appDownloadId");
                return info;
            });
    });
}
