/*
 * Builds the addresses of the notice service and fetches its JSON answers. A host is looked up by
 * kind, family and phase, closed with a slash, joined with a path made from the application's
 * settings, and turned into a URL; if any step fails there is no URL. The fetching methods pass
 * their URL to one blocking request routine, which retries and sorts the outcome into an object or
 * an error. Building a list or web page address for the "notice" board also moves the stored board
 * timestamp, so those builders are not plain getters. Log records are posted separately, also
 * blocking.
 */
#include "notice/QBHTTPRequestCenter.h"

#include <chrono>

#include "notice/QBBoardSettings.h"
#include "notice/QBJSON.h"
#include "notice/QBNoticeCommonSettings.h"
#include "notice/QBNoticeUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"

using platform::foundation::URL;
using platform::foundation::Value;

namespace {

using Text = std::optional<std::string>;

// A missing setting appears as visible text, so the fields after it keep their place in paths and
// in the user agent.
std::string orNull(const Text& text) { return text ? *text : "(null)"; }

// Numbers that are not listed, 2 among them, fall to "real".
std::string phaseName(std::int32_t phase) {
    switch (phase) {
        case 0: return "alpha";
        case 1: return "beta";
        case 3: return "sandbox";
        default: return "real";
    }
}

// A slot of a kind ("api", "notice", "help", "terms") for a family and the configured phase.
Text slot(const std::string& kind, std::int32_t family, std::int32_t phase) {
    const auto configuration = platform::net::ServerConfiguration::current();
    // Family 0 is "partner"; other values all count as "messenger".
    const std::string familyName = family == 0 ? "partner" : "messenger";
    const std::string name = phaseName(phase);
    // In the sandbox the notice pages are served by the sandbox API host.
    const std::string slotKind = name == "sandbox" && kind == "notice" ? "api" : kind;
    auto value = configuration.noticeHost(slotKind, familyName, name);
    if (!value) return std::nullopt;
    // The sandbox value is returned exactly as configured, while the other phases get a slash
    // added. Callers that need a slash in every phase go through withSlash.
    if (name != "sandbox") return *value + "/";
    return value;
}

// Adds a slash only where one is lacking: "host" becomes "host/" and "host/" stays. Empty text is
// tested first because back() on an empty string is undefined; an absent value stays absent.
Text withSlash(Text value) {
    if (value && (value->empty() || value->back() != '/')) *value += "/";
    return value;
}

// The family and phase are read on each call, so a changed setting takes effect with the next
// address built.
Text ofFamily(const std::string& kind) { return slot(kind, QBNoticeCommonSettings::domainType(), QBNoticeCommonSettings::phase()); }

// The base joined with the relative path; the text is escaped where a URL needs it.
std::optional<URL> resolve(const Text& base, const std::string& relative) {
    if (!base) return std::nullopt;
    const std::string text = *base + relative;
    // The text is tried as it stands first. Escaping it straight away could escape a second time
    // what a caller had already escaped, turning %20 into %2520.
    if (auto url = URL::URLWithString(text)) return url;
    return URL::URLWithString(platform::foundation::stringByAddingPercentEscapes(text));
}

// Inner blanks are kept: in "  a b " the first other character is at 2 and the last at 4, so 3
// characters, "a b", are taken. Text made only of blanks gives an empty string.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Starts without a separator, so the caller has to put "?" or "&" in front of it.
std::string commonWebPart() {
    return "lang=" + orNull(QBNoticeCommonSettings::language()) + "&country=" + orNull(QBNoticeCommonSettings::country()) +
           "&platformVer=" + orNull(QBNoticeCommonSettings::platformVersion()) +
           "&device=" + orNull(QBNoticeCommonSettings::deviceName()) +
           "&appVer=" + orNull(QBNoticeCommonSettings::appVersion()) + "&userHash=" + QBNoticeCommonSettings::userHash();
}

std::string appAndPlatform() {
    return orNull(QBNoticeCommonSettings::appId()) + "/" + orNull(QBNoticeCommonSettings::platform());
}

// Reading the notice board resets its new-document reference.
void stampNoticeBoard(const std::string& category) {
    // Other categories leave the stored timestamp and the cached values alone.
    if (category != "notice") return;
    // Seconds become whole milliseconds, so 1.5 is stored as 1500; the cast drops any smaller
    // fraction.
    const auto milliseconds = static_cast<std::int64_t>(QBNoticeUtil::currentTime() * 1000.0);
    QBNoticeUtil::setBoardTimestamp(milliseconds);
    // The cached timestamp and new-document count belong to the earlier reference time, so both
    // are cleared along with it.
    QBNoticeUtil::setBoardCachedTimestamp(std::nullopt);
    QBNoticeUtil::setCachedDocumentNewCount(std::nullopt);
}

// Begins with "&" and therefore has to follow an existing query. The empty nextSeq asks for no
// particular position. The timestamp is read here, so this must run before stampNoticeBoard.
std::string boardListQuery(const QBBoardConfig& config) {
    return "&nextSeq=&timestamp=" + QBNoticeUtil::boardTimestamp() + "&size=" + std::to_string(config.listSize) +
           "&newTerm=" + std::to_string(config.newTerm);
}

}  // namespace

// Takes family and phase from the caller instead of the settings, which lets a caller ask for a
// combination that is not the configured one.
Text QBHTTPRequestCenter::apiSlot(std::int32_t family, std::int32_t phase) { return slot("api", family, phase); }

// This method and the seven after it fix the family, 0 or 1, and take only the phase from the
// settings. They return the slot as it is, so in the sandbox no slash is added.
Text QBHTTPRequestCenter::vomo3rdDomain() { return slot("api", 0, QBNoticeCommonSettings::phase()); }
Text QBHTTPRequestCenter::vomoDomain() { return slot("api", 1, QBNoticeCommonSettings::phase()); }
Text QBHTTPRequestCenter::vomo3rdNoticeDomain() { return slot("notice", 0, QBNoticeCommonSettings::phase()); }
Text QBHTTPRequestCenter::vomoNoticeDomain() { return slot("notice", 1, QBNoticeCommonSettings::phase()); }
Text QBHTTPRequestCenter::vomo3rdHelpDomain() { return slot("help", 0, QBNoticeCommonSettings::phase()); }
Text QBHTTPRequestCenter::vomoHelpDomain() { return slot("help", 1, QBNoticeCommonSettings::phase()); }
Text QBHTTPRequestCenter::vomo3rdTermsDomain() { return slot("terms", 0, QBNoticeCommonSettings::phase()); }
Text QBHTTPRequestCenter::vomoTermsDomain() { return slot("terms", 1, QBNoticeCommonSettings::phase()); }
// From here on the configured family is used and the trailing slash is assured, so that a relative
// path can be appended directly.
Text QBHTTPRequestCenter::domain() { return withSlash(ofFamily("api")); }
Text QBHTTPRequestCenter::noticeDomain() { return withSlash(ofFamily("notice")); }
Text QBHTTPRequestCenter::helpDomain() { return withSlash(ofFamily("help")); }
Text QBHTTPRequestCenter::termsDomain() { return withSlash(ofFamily("terms")); }

// Adds the version part after the slash supplied by domain(): "host/" becomes "host/v1/".
Text QBHTTPRequestCenter::baseURL() {
    auto base = domain();
    if (base) *base += "v1/";
    return base;
}

// Empty when no host is configured, when the base does not form a URL, or when that URL has no
// host part.
Text QBHTTPRequestCenter::baseHostName() {
    auto base = baseURL();
    auto url = base ? URL::URLWithString(*base) : std::nullopt;
    return url ? url->host() : std::nullopt;
}

// The path must already contain a "?", since each addition starts with "&". With isNewly set and
// one extra whose key is " k " and value is " v ", "a?x=1" becomes "a?x=1&isNewly=true&k=v".
std::string QBHTTPRequestCenter::appendExtrasQueryStringWithPath(const std::string& path) {
    std::string result = path;
    if (QBNoticeCommonSettings::isNewly()) result += "&isNewly=true";
    if (const auto extras = QBNoticeCommonSettings::extras()) {
        for (const auto& [key, value] : *extras) {
            // Sent as configured: the extras are the host application's own query text.
            result += "&" + trimmed(key) + "=" + trimmed(value);
        }
    }
    return result;
}

// A missing or empty setting is reported to the service but does not stop the request. The report
// is a blocking POST, so each missing item adds its own wait.
void QBHTTPRequestCenter::checkUserAgentWithItem_value(const std::string& item, const Text& value) {
    if (!value || value->empty()) registerLogWithDescription("[userAgent] " + item + " is nil.");
}

// Each setting is read once into a local, so the value checked is the value written.
// registerLogWithDescription must not call this method: with a setting missing, the two would call
// each other without end.
std::string QBHTTPRequestCenter::userAgent() {
    const Text appId = QBNoticeCommonSettings::appId();
    const Text appVersion = QBNoticeCommonSettings::appVersion();
    const Text platform = QBNoticeCommonSettings::platform();
    const Text platformVersion = QBNoticeCommonSettings::platformVersion();
    const Text device = QBNoticeCommonSettings::deviceName();
    const Text marketCode = QBNoticeCommonSettings::marketCode();
    const Text language = QBNoticeCommonSettings::language();
    const Text country = QBNoticeCommonSettings::country();
    const std::string userHash = QBNoticeCommonSettings::userHash();
    checkUserAgentWithItem_value("appId", appId);
    checkUserAgentWithItem_value("appVersion", appVersion);
    checkUserAgentWithItem_value("platform", platform);
    checkUserAgentWithItem_value("platformVersion", platformVersion);
    checkUserAgentWithItem_value("device", device);
    checkUserAgentWithItem_value("marketCode", marketCode);
    checkUserAgentWithItem_value("language", language);
    checkUserAgentWithItem_value("userHash", userHash);
    // The order of the fields is fixed, and absent ones are written as "(null)" so that the count
    // stays the same.
    return std::string("PIM/") + kModuleVersion + " (" + orNull(appId) + "; " + orNull(appVersion) + "; " + orNull(platform) +
           "; " + orNull(platformVersion) + "; " + orNull(device) + "; " + orNull(marketCode) + "; " + orNull(language) +
           "; " + orNull(country) + "; " + userHash + ")";
}

// Sends the notice board's timestamp for reference but does not move it: asking for this result
// does not count as reading the board.
std::optional<URL> QBHTTPRequestCenter::unifiedNoticeResultURLWithLocalRevision(const std::string& revision) {
    const auto config = QBBoardSettings::boardConfigForCategory(std::string("notice"));
    const std::string path = appAndPlatform() + "?notificationLocalRv=" + revision +
                             "&noticeTimestamp=" + QBNoticeUtil::boardTimestamp() +
                             "&noticeNewTerm=" + std::to_string(config.newTerm);
    return resolve(baseURL(), appendExtrasQueryStringWithPath(path));
}

std::optional<URL> QBHTTPRequestCenter::notificationListURLWithLocalRevision(const std::string& revision) {
    return resolve(baseURL(), appendExtrasQueryStringWithPath(appAndPlatform() + "/notification?localRv=" + revision));
}

std::optional<URL> QBHTTPRequestCenter::appInfoURL() {
    return resolve(baseURL(), appendExtrasQueryStringWithPath(appAndPlatform() + "/app/external?marketId=" +
                                                              orNull(QBNoticeCommonSettings::marketCode())));
}

// For "notice" this also stamps the board as read. That happens while the address is built and not
// when an answer arrives, so call it only when the list is really going to be requested.
std::optional<URL> QBHTTPRequestCenter::boardListURLWithCategory_nextSeq(const std::string& category,
                                                                       std::optional<std::int64_t> nextSeq) {
    const auto config = QBBoardSettings::boardConfigForCategory(category);
    // An absent, zero or negative position is sent as an empty value; 42 is sent as "42".
    const std::string sequence = nextSeq && *nextSeq > 0 ? std::to_string(*nextSeq) : std::string();
    const std::string path = appAndPlatform() + "/document/" + category + "?nextSeq=" + sequence +
                             "&timestamp=" + QBNoticeUtil::boardTimestamp() + "&size=" + std::to_string(config.listSize) +
                             "&fmt=" + orNull(QBBoardSettings::fmt()) + "&newTerm=" + std::to_string(config.newTerm) +
                             "&includeBody=" + config.includeBodyString();
    // Must come after the path is complete. Stamping first would put the new time in the query,
    // and the service would be given the present moment instead of the previous reading.
    stampNoticeBoard(category);
    return resolve(baseURL(), appendExtrasQueryStringWithPath(path));
}

std::optional<URL> QBHTTPRequestCenter::boardContentURLWithCategory_documentId(const std::string& category,
                                                                             const std::string& documentId) {
    return resolve(baseURL(), appendExtrasQueryStringWithPath(appAndPlatform() + "/document/" + category + "/" + documentId +
                                                              "?fmt=" + orNull(QBBoardSettings::fmt())));
}

// Reads the timestamp and leaves it in place, so counting new documents does not reset what counts
// as new.
std::optional<URL> QBHTTPRequestCenter::boardNewCountURLWithCategory(const std::string& category) {
    const auto config = QBBoardSettings::boardConfigForCategory(category);
    return resolve(baseURL(), appendExtrasQueryStringWithPath(appAndPlatform() + "/count/" + category +
                                                              "?timestamp=" + QBNoticeUtil::boardTimestamp() +
                                                              "&newTerm=" + std::to_string(config.newTerm)));
}

// Help pages have their own host and carry no timestamp, so that branch returns before any
// stamping. The other categories use the notice host, and only "notice" is stamped.
std::optional<URL> QBHTTPRequestCenter::boardWebViewURLWithCategory(const std::string& category) {
    const auto config = QBBoardSettings::boardConfigForCategory(category);
    if (category == "help") {
        // pcView chooses between the two page variants; both parts end in "?", which commonWebPart
        // needs before it.
        return resolve(helpDomain(), appendExtrasQueryStringWithPath(appAndPlatform() + (config.pcView ? "/pc?" : "/sp?") +
                                                                     commonWebPart()));
    }
    const std::string path = appAndPlatform() + "/document/" + category + "?" + commonWebPart() + boardListQuery(config);
    stampNoticeBoard(category);
    return resolve(noticeDomain(), appendExtrasQueryStringWithPath(path));
}

std::optional<URL> QBHTTPRequestCenter::boardContentWebViewURLWithCategory_documentId(const std::string& category,
                                                                                    const std::string& documentId) {
    // A notice document is opened through the list address with documentId added. It carries the
    // same timestamp and size values as the list and is stamped as read in the same way.
    if (category == "notice") {
        const auto config = QBBoardSettings::boardConfigForCategory(category);
        const std::string path = appAndPlatform() + "/document/" + category + "?" + commonWebPart() + boardListQuery(config) +
                                 "&documentId=" + documentId;
        stampNoticeBoard(category);
        return resolve(noticeDomain(), appendExtrasQueryStringWithPath(path));
    }
    if (category == "help") {
        return resolve(helpDomain(),
                       appendExtrasQueryStringWithPath(appAndPlatform() + "/sp?contentId=" + documentId + "&" + commonWebPart()));
    }
    // The document id is part of the path here, so id "7" gives "/7/sp?", whereas help passes it
    // as a query value.
    if (category == "terms") {
        return resolve(termsDomain(),
                       appendExtrasQueryStringWithPath(appAndPlatform() + "/" + documentId + "/sp?" + commonWebPart()));
    }
    // Unlike the list page, a single document has an address only for the three categories above.
    return std::nullopt;
}

// Like the other fetching methods below, this passes on the built URL unchecked;
// requestDataWithURL turns an absent one into an error.
QBRequestAnswer QBHTTPRequestCenter::unifiedNoticeResultWithLocalRevision(const std::string& revision) {
    return requestDataWithURL(unifiedNoticeResultURLWithLocalRevision(revision));
}

QBRequestAnswer QBHTTPRequestCenter::notificationListDataWithLocalRevision(const std::string& revision) {
    return requestDataWithURL(notificationListURLWithLocalRevision(revision));
}

QBRequestAnswer QBHTTPRequestCenter::appInfo() { return requestDataWithURL(appInfoURL()); }

QBRequestAnswer QBHTTPRequestCenter::boardListWithCategory_nextSeq(const std::string& category,
                                                                    std::optional<std::int64_t> nextSeq) {
    return requestDataWithURL(boardListURLWithCategory_nextSeq(category, nextSeq));
}

QBRequestAnswer QBHTTPRequestCenter::boardContentWithCategory_documentId(const std::string& category,
                                                                          const std::string& documentId) {
    return requestDataWithURL(boardContentURLWithCategory_documentId(category, documentId));
}

QBRequestAnswer QBHTTPRequestCenter::boardNewCountWithCategory(const std::string& category) {
    return requestDataWithURL(boardNewCountURLWithCategory(category));
}

// Blocks the calling thread for all attempts together. The answer holds an object on success or an
// error on failure; it can also hold neither, when a successful status comes without usable JSON,
// so callers have to check both.
QBRequestAnswer QBHTTPRequestCenter::requestDataWithURL(const std::optional<URL>& url) {
    QBRequestAnswer answer;
    if (!url) {
        platform::foundation::log("QBHTTPRequestCenter: the notice service is not configured; nothing is sent");
        // Reported as a transport error, so a missing configuration reaches the caller in the same
        // form as a failed connection.
        answer.error = QBError::errorWithError(
            platform::foundation::Error(platform::foundation::kURLErrorDomain, platform::net::kURLErrorUnsupportedURL));
        return answer;
    }
    platform::net::URLRequest request(*url, platform::net::URLRequestCachePolicy::UseProtocolCachePolicy,
                                      QBNoticeCommonSettings::noticeTimeOutInterval());
    request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumJSONResponseBytes);
    // Set once before the loop, so the attempts share one header, and reports about missing
    // settings go out once per request and not once per attempt.
    request.setValue_forHTTPHeaderField(userAgent(), "User-Agent");
    // The setting counts repeats after the first try: 0 means one attempt, 2 means up to three.
    const std::uint32_t attempts = QBNoticeCommonSettings::noticeAPIAutoRetryCount() + 1;
    std::optional<platform::foundation::Data> body;
    std::optional<platform::foundation::Error> lastError;
    platform::net::HTTPURLResponse response;
    // Stops at the first attempt that returns a body. The status is not looked at here, so an
    // error status that comes with a body is not retried. There is no pause between attempts.
    for (std::uint32_t attempt = 0; attempt < attempts && !body; ++attempt) {
        platform::foundation::Error error;
        // Cleared each time round, so that the error reported is that of the last attempt.
        lastError.reset();
        body = platform::net::URLConnection::sendSynchronousRequest(request, &response, &error);
        if (!body) lastError = error;
    }
    if (!body && lastError) {
        platform::foundation::log("QBHTTPRequestCenter: " + url->absoluteString() + " failed: " + lastError->localizedDescription());
        answer.error = QBError::errorWithError(*lastError);
        return answer;
    }
    // Guards the dereference below in case the loop ended with neither a body nor an error.
    if (!body) return answer;
    // Parsed before the status is examined, because a failed request may carry its own error
    // description in the same form.
    const auto object = QBJSONObjectFromData(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    const int status = response.statusCode();
    // 304 counts as success along with the 200 range. Unreadable JSON or a JSON null leaves the
    // object unset without making it an error.
    if ((status >= 200 && status < 300) || status == 304) {
        if (object && !object->isNull()) answer.object = object;
        return answer;
    }
    // The service's own description is preferred, with its message stored as the error's domain
    // and its number as the code. Without one the status supplies both: a plain 404 gives that
    // status's text and code 404.
    if (object && object->isDictionary() && object->asDictionary()->contains("error")) {
        const Value& error = (*object)["error"];
        answer.error = QBError::errorWithType_domain_code(QBErrorTypeServer, error["errorMessage"].stringValue(),
                                                          error["errorCode"].integerValue());
    } else {
        answer.error = QBError::errorWithType_domain_code(
            QBErrorTypeServer, platform::net::HTTPURLResponse::localizedStringForStatusCode(status), status);
    }
    platform::foundation::log("QBHTTPRequestCenter: " + url->absoluteString() + " answered " + std::to_string(status));
    return answer;
}

// Posts one record and waits for the request to end. The outcome is discarded, so a caller cannot
// tell whether the record arrived.
void QBHTTPRequestCenter::registerLogWithDescription(const std::optional<std::string>& description) {
    platform::foundation::Dictionary record;
    record["logId"] = "PIMLog";
    // A missing setting leaves its key out of the record, unlike the user agent, where it is
    // written as "(null)".
    auto add = [&](const char* key, const Text& value) {
        if (value) record[key] = *value;
    };
    add("appId", QBNoticeCommonSettings::appId());
    add("appVersion", QBNoticeCommonSettings::appVersion());
    add("platform", QBNoticeCommonSettings::platform());
    add("platformVersion", QBNoticeCommonSettings::platformVersion());
    add("device", QBNoticeCommonSettings::deviceName());
    add("marketCode", QBNoticeCommonSettings::marketCode());
    add("language", QBNoticeCommonSettings::language());
    add("country", QBNoticeCommonSettings::country());
    record["userHash"] = QBNoticeCommonSettings::userHash();
    record["moduleVersion"] = kModuleVersion;
    if (description) record["description"] = *description;
    // The record is moved into the value here and must not be used afterwards.
    const auto text = QBJSONStringFromObject(Value(std::move(record)));
    const auto url = resolve(baseURL(), "log");
    // Without a configured host, or if the record cannot be written as JSON, nothing is sent.
    if (!text || !url) return;
    platform::net::URLRequest request(*url, platform::net::URLRequestCachePolicy::UseProtocolCachePolicy, 20.0);
    request.setHTTPMethod("POST");
    // The body is JSON text but is labelled as plain text.
    request.setValue_forHTTPHeaderField("text/plain", "Content-Type");
    request.setHTTPBody(platform::foundation::Data(text->begin(), text->end()));
    (void)platform::net::URLConnection::sendSynchronousRequest(request, nullptr, nullptr);
}
