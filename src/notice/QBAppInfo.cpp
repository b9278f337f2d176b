/*
 * Turns the notice service's answer into an application record and keeps the last good one for
 * later. The parser builds a record from the answer and stores it through QBNoticeUtil, falling
 * back to the cached record when the answer is unusable. For archiving, the encoder and the
 * registered decoder must agree on the four keys.
 */
#include "notice/QBAppInfo.h"

#include <mutex>

#include "notice/QBNoticeUtil.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decoder.h"

using platform::foundation::Value;

namespace {

std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

}  // namespace

QBAppInfo::QBAppInfo(const Value& dictionary)
    : version(platform::foundation::optionalString(dictionary["version"])),
      marketAppLink(platform::foundation::optionalString(dictionary["marketAppLink"])),
      marketBrowserLink(platform::foundation::optionalString(dictionary["marketBrowserLink"])) {
    // Extras of another type leave the field empty, which differs from an empty dictionary.
    if (const auto* extrasDictionary = dictionary["extras"].asDictionary()) extras = *extrasDictionary;
}

void QBAppInfo::encodeWithCoder(platform::foundation::Coder& coder) const {
    // An absent field writes no key at all, rather than an empty string.
    if (version) coder.encodeObject_forKey(*version, "version");
    if (marketAppLink) coder.encodeObject_forKey(*marketAppLink, "marketAppLink");
    if (marketBrowserLink) coder.encodeObject_forKey(*marketBrowserLink, "marketBrowserLink");
    if (extras) coder.encodeObject_forKey(*extras, "extras");
}

void QBAppInfo::registerArchiveClass() {
    static std::once_flag once;
    // Repeated or concurrent calls register the class just once. The name given here must equal
    // archiveClassName(), or archived records would not find their decoder.
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass("QBAppInfo", [](platform::foundation::Decoder& decoder) {
            auto info = std::make_shared<QBAppInfo>();
            info->version = decoder.decodeStringForKey("version");
            info->marketAppLink = decoder.decodeStringForKey("marketAppLink");
            info->marketBrowserLink = decoder.decodeStringForKey("marketBrowserLink");
            info->extras = decoder.decodeDictionaryForKey("extras");
            return info;
        });
    });
}

std::string QBAppInfo::description() const {
    return "{Version:" + textOrNull(version) + ", MarketAppLink:" + textOrNull(marketAppLink) +
           ", MarketBrowserLink:" + textOrNull(marketBrowserLink) +
           ", Extras:" + (extras ? Value(*extras).description() : std::string("(null)"));
}

std::shared_ptr<QBAppInfo> QBAppInfoParser::parseWithDictionary(const std::optional<Value>& answer) {
    const auto now = static_cast<std::int64_t>(QBNoticeUtil::currentTime());
    // Read up front as the answer for each failure below; it may itself be null if nothing has
    // been cached.
    auto cached = QBNoticeUtil::cachedAppInfo();
    if (!answer || !answer->isDictionary()) return cached;
    const auto* dictionary = answer->asDictionary();
    // The mere presence of "error" decides, even if a "result" stands beside it.
    if (dictionary->contains("error")) return cached;
    const Value& result = (*answer)["result"];
    if (!result.isDictionary()) return cached;
    // An empty "result" dictionary is accepted too: it gives a record without any fields, which
    // replaces the cached one.
    auto info = std::make_shared<QBAppInfo>(result);
    QBNoticeUtil::setCachedAppInfo(info);
    // Reached for a good answer only, so a fallback leaves the earlier time stamp in place.
    QBNoticeUtil::setAppInfoTimestamp(now);
    return info;
}
