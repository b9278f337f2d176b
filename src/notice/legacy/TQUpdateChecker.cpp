/*
 * Finds out the latest published version and keeps the answer for a limited time.
 * checkNewVersion() first looks at the record in memory, loading it from the user defaults if
 * needed, and announces it at once while it is fresh. Otherwise it sends a blocking request from a
 * background queue and passes the result to didReceiveUpdateInfo() on the main queue, which stores
 * it, or a fallback on failure, and then posts the notification. Settings and the current record
 * share one mutex-guarded state; the text methods turn a record into words for the user.
 */
#include "notice/legacy/TQUpdateChecker.h"

#include <mutex>

#include "foundation/TQJSON.h"
#include "net/TQNetworkActivity.h"
#include "notice/legacy/TQNoticeItem.h"
#include "notice/legacy/TQNoticeResource.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/CodableRegistry.h"
#include "platform/foundation/Coder.h"
#include "platform/foundation/Decoder.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringCompare.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"

using platform::foundation::Date;
using platform::foundation::Value;

namespace {

constexpr const char* kDefaultsKey = "TQUpdateCheckerUserDefaultKey";

// The defaults apply until the setters are called, and resetForTesting() returns to them. Device
// type 1 is sent as "iphone".
struct State {
    std::int32_t phase = 1;
    std::optional<std::string> language;
    std::optional<std::string> appId;
    std::int32_t deviceType = 1;
    std::shared_ptr<TQUpdateInfo> current;
    double checkTime = 600.0;
};

// Guards gState and is not recursive. isExpired(), requestURL() and currentUpdateInfo() lock it
// themselves, so calling one of them while holding it would deadlock.
std::mutex gMutex;
State gState;

// Uses the same clock as isExpired(), so stamps and ages stay comparable.
Date nowDate() { return Date::withTimeIntervalSince1970(TQNoticeSettings::now()); }

// A missing and an empty language both count as English, in the request as well as in the texts.
std::string languageOr(const std::optional<std::string>& language) {
    return language && !language->empty() ? *language : "en";
}

std::string text(const char* key, const std::optional<std::string>& language) {
    return TQNoticeResource::localizedStringInfo_withLanguage(key, languageOr(language)).value_or("");
}

}  // namespace

// The stamp starts a new check period. The default constructor leaves the date empty, which lets
// the unarchiver put back the stored one instead.
TQUpdateInfo::TQUpdateInfo(std::string version, std::string updateLink)
    : version(std::move(version)), updateLink(std::move(updateLink)), updatedDate(nowDate()) {}

// Besides returning the text, this writes the record's date and the current date to the log.
std::string TQUpdateInfo::description() const {
    const auto stamp = [](const std::optional<Date>& date) {
        return date ? platform::foundation::dateDescription(*date) : std::string("(null)");
    };
    platform::foundation::log("====================================");
    platform::foundation::log("origin date : " + stamp(updatedDate));
    platform::foundation::log("now date : " + stamp(nowDate()));
    platform::foundation::log("====================================");
    return "version = " + version + "\n updatedDate = " + stamp(updatedDate) + "\n updateLink = " + updateLink + "\n";
}

void TQUpdateInfo::encodeWithCoder(platform::foundation::Coder& coder) const {
    coder.encodeObject_forKey(version, "version");
    coder.encodeObject_forKey(updateLink, "updateLink");
    // An undated record is written without this key. The key names must match those read in
    // registerArchiveClass().
    if (updatedDate) coder.encodeObject_forKey(Value(*updatedDate), "updatedDate");
}

// Must run before a stored record is unarchived, which is why updateInfoFromUserDefaults() calls
// it first; call_once makes repeated calls harmless. The name registered has to equal
// archiveClassName().
void TQUpdateInfo::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::foundation::CodableRegistry::registerClass("TQUpdateInfo", [](platform::foundation::Decoder& decoder) {
            auto info = std::make_shared<TQUpdateInfo>();
            info->version = decoder.decodeStringForKey("version").value_or("");
            info->updateLink = decoder.decodeStringForKey("updateLink").value_or("");
            info->updatedDate = decoder.decodeDateForKey("updatedDate");
            return info;
        });
    });
}

// The four values change under one lock, so requestURL() never sees a mixture of old and new ones.
// A record already held is kept.
void TQUpdateChecker::setPhase_language_appID_deviceType(std::int32_t phase, const std::optional<std::string>& language,
                                                         const std::optional<std::string>& appId, std::int32_t deviceType) {
    std::lock_guard lock(gMutex);
    gState.phase = phase;
    gState.language = language;
    gState.appId = appId;
    gState.deviceType = deviceType;
}

void TQUpdateChecker::setCheckTime(double seconds) {
    std::lock_guard lock(gMutex);
    gState.checkTime = seconds;
}

// An undated record counts as expired. The limit itself is included: with 600 s, an age of 599 is
// still fresh and 600 is not.
bool TQUpdateChecker::isExpired(const std::optional<Date>& date) {
    if (!date) return true;
    std::lock_guard lock(gMutex);
    return TQNoticeSettings::now() - date->timeIntervalSince1970() >= gState.checkTime;
}

// Null when nothing is stored or when the archive holds another class. It doesn't take gMutex, so
// checkNewVersion() can call it with the lock held.
std::shared_ptr<TQUpdateInfo> TQUpdateChecker::updateInfoFromUserDefaults() {
    TQUpdateInfo::registerArchiveClass();
    const auto bytes = platform::foundation::UserDefaults::standardUserDefaults().dataForKey(kDefaultsKey);
    if (!bytes) return nullptr;
    return std::dynamic_pointer_cast<TQUpdateInfo>(platform::foundation::KeyedUnarchiver::unarchiveObjectWithData(*bytes));
}

void TQUpdateChecker::saveUpdateInfoFromUserDefaults(const TQUpdateInfo& info) {
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    defaults.setObject(Value(platform::foundation::KeyedArchiver::archivedDataWithRootObject(info)), kDefaultsKey);
    defaults.synchronize();
}

// The lock covers copying the pointer only. Callers share the record itself, so its fields should
// be left alone once it is published.
std::shared_ptr<TQUpdateInfo> TQUpdateChecker::currentUpdateInfo() {
    std::lock_guard lock(gMutex);
    return gState.current;
}

void TQUpdateChecker::checkNewVersion() {
    {
        // The stored record is loaded only while memory has none. The scope ends here because
        // currentUpdateInfo() takes the same mutex.
        std::lock_guard lock(gMutex);
        if (!gState.current) gState.current = updateInfoFromUserDefaults();
    }
    const auto current = currentUpdateInfo();
    if (current && !isExpired(current->updatedDate)) {
        // A fresh record is announced before checkNewVersion() returns, on the caller's thread, so
        // observers must be registered beforehand.
        postDidCheckNewVersionNotification();
        return;
    }
    // The request blocks its thread, so it runs off the main queue; the result returns to the main
    // queue, where it is stored and announced.
    platform::dispatch::DispatchQueue::global()->async([] {
        auto info = requestUpdateInfo();
        platform::dispatch::DispatchQueue::main()->async([info] { didReceiveUpdateInfo(info); });
    });
}

// Nullopt without a configured server. Any device type other than 1 is sent as "ipad", and a
// missing app id as the text "(null)". The default state gives
// "/tqapp/get.kez?os=iphone&appId=(null)&lng=en&fmt=json&api=3.0" after the base.
std::optional<platform::foundation::URL> TQUpdateChecker::requestURL() {
    const auto base = platform::net::ServerConfiguration::current().legacyNoticeServer;
    if (!base) return std::nullopt;
    std::lock_guard lock(gMutex);
    return platform::foundation::URL::URLWithString(*base + "/tqapp/get.kez?os=" + (gState.deviceType == 1 ? "iphone" : "ipad") +
                                                    "&appId=" + gState.appId.value_or("(null)") + "&lng=" +
                                                    languageOr(gState.language) + "&fmt=json&api=3.0");
}

std::shared_ptr<TQUpdateInfo> TQUpdateChecker::requestUpdateInfo() {
    TQNetworkActivity::begin();
    std::optional<platform::foundation::Data> data;
    if (const auto url = requestURL()) {
        platform::net::URLRequest request(*url, platform::net::URLRequestCachePolicy::UseProtocolCachePolicy, 10);
        request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumJSONResponseBytes);
        data = platform::net::URLConnection::sendSynchronousRequest(request, nullptr, nullptr);
    }
    // Ends the activity before the first return, so begin and end stay paired on failure too.
    // Without a URL, data is still empty here and takes the same path as a failed request.
    TQNetworkActivity::end();
    if (!data) {
        platform::foundation::log("failed to get notice json data");
        return nullptr;
    }
    const auto parsed = TQJSONObjectFromData(std::span<const std::uint8_t>(data->data(), data->size()));
    if (!parsed || !parsed->isDictionary()) return nullptr;
    // Only the first entry of result.tqapp counts. An entry with version "2.1" gives a record for
    // 2.1 stamped now; an empty list or a version that isn't a string gives null, which the
    // receiver treats as a failed check.
    const Value& list = (*parsed)["result"]["tqapp"];
    if (!list.isArray() || list.count() == 0) return nullptr;
    const Value& first = list.at(0);
    if (!first["version"].isString()) return nullptr;
    return std::make_shared<TQUpdateInfo>(first["version"].stringValue(), first["marketLink"].stringValue());
}

// Supplies a record after a failed request and never returns null. With nothing stored, the
// version is empty, which the texts report as unable to check. A fresh stored record keeps its
// date, while an expired one is copied with a new stamp, which delays the next request: stored at
// 0 s and failing at 700 s, it is dated 700 and stays fresh until 1300 with the 600 s limit.
std::shared_ptr<TQUpdateInfo> TQUpdateChecker::updateInfoByException() {
    const auto stored = updateInfoFromUserDefaults();
    if (!stored) return std::make_shared<TQUpdateInfo>("", "");
    if (!isExpired(stored->updatedDate)) return stored;
    return std::make_shared<TQUpdateInfo>(stored->version, stored->updateLink);
}

void TQUpdateChecker::didReceiveUpdateInfo(std::shared_ptr<TQUpdateInfo> info) {
    if (info) {
        saveUpdateInfoFromUserDefaults(*info);
    } else {
        info = updateInfoByException();
        // The empty fallback is not saved, so it can't replace anything in the user defaults. It
        // does become the current record below, and being newly stamped it answers further checks
        // until the check time has passed.
        if (!info->version.empty()) saveUpdateInfoFromUserDefaults(*info);
    }
    {
        // The record must be in place before the notification, which reads it through
        // currentUpdateInfo(). The lock is released first for the same reason.
        std::lock_guard lock(gMutex);
        gState.current = info;
    }
    postDidCheckNewVersionNotification();
}

// Without a current record the "updateInfo" key is left out, so observers must allow for its
// absence. No lock is held while posting, so an observer may call back into the checker.
void TQUpdateChecker::postDidCheckNewVersionNotification() {
    platform::foundation::Dictionary userInfo;
    if (auto current = currentUpdateInfo()) userInfo["updateInfo"] = Value(std::static_pointer_cast<platform::foundation::Object>(current));
    // Being static, it gives the same sender address on each post.
    static const char kChecker = 0;  // the checker class as the sender
    platform::foundation::NotificationCenter::defaultCenter().post(TQDidCheckNewVersionNotification, &kChecker, userInfo);
}

// The running version itself is not new; only a strictly greater one is.
bool TQUpdateChecker::isNewVersion(const std::string& version) {
    return platform::foundation::compareNumeric(version, TQNoticeSettings::appVersion()) > 0;
}

std::string TQUpdateChecker::menuTextWithLanguage(const std::optional<std::string>& language) {
    return text("update_checker_msg_version", language);
}

// An empty version means that no check has succeeded. Otherwise the first "%@" is replaced by the
// version: with the app at 1.2.0 and a record for 1.3.0, English reads "Latest Version (1.3.0)
// available."
std::string TQUpdateChecker::messageForUpdateInfo_language(const TQUpdateInfo& info, const std::optional<std::string>& language) {
    if (info.version.empty()) return text("update_checker_msg_update_unable", language);
    std::string format = text(isNewVersion(info.version) ? "update_checker_msg_update_available" : "update_checker_msg_update_installed",
                              language);
    if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, info.version);
    return format;
}

// Pairs with closeTextForUpdateInfo_language() under the same condition: a newer version gives
// "Update" and "Later" in English, while an older, equal or empty one gives "Close" from both.
std::string TQUpdateChecker::confirmTextForUpdateInfo_language(const TQUpdateInfo& info, const std::optional<std::string>& language) {
    return text(!info.version.empty() && isNewVersion(info.version) ? "popup_notice_alert_msg_update" : "popup_notice_alert_msg_close",
                language);
}

std::string TQUpdateChecker::closeTextForUpdateInfo_language(const TQUpdateInfo& info, const std::optional<std::string>& language) {
    return text(!info.version.empty() && isNewVersion(info.version) ? "popup_notice_alert_msg_later" : "popup_notice_alert_msg_close",
                language);
}

// Clears memory only. A record in the user defaults survives and is loaded again by the next
// checkNewVersion().
void TQUpdateChecker::resetForTesting() {
    std::lock_guard lock(gMutex);
    gState = State();
}
