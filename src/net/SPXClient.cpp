/*
 * Builds and sends requests to the content and log servers, and names the ETags, files and URLs
 * that belong to saved answers. GETs with callbacks go through the HTTP client; event logs and
 * push registration become operations on a one-at-a-time queue and come back through a member
 * function wrapped by selectorFor. Server addresses are read from the configuration at each call,
 * but the HTTP client's base is fixed at construction. The login hash and cookie fields are shared
 * state under mutex_, while ETags and last-access keys live in the user defaults.
 */
#include "net/SPXClient.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/TQJSON.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "net/SPXClientDelegate.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PathUtilities.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPClient.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/Application.h"

using platform::foundation::URL;
using platform::foundation::UserDefaults;
using platform::net::ServerConfiguration;

namespace {

constexpr const char* kShop = "shop";
constexpr const char* kOthers = "others";

// Held both when the client is created and when resetForTesting takes it out, so two threads
// cannot each build one.
std::mutex& sharedClientMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SPXClient>& sharedClientSlot() {
    static std::shared_ptr<SPXClient> client;
    return client;
}

// Categories 1 and 2 both become "others" and therefore share each key and file name built from
// this text.
const char* categoryName(int category) { return category == 0 ? kShop : kOthers; }

// The path part of an overview URL: "store/shop" for the shop, "category" for the others.
const char* overviewPathForCategory(int category) { return category == 0 ? "store/shop" : "category"; }

// "stamp" or, for log type 1, "frame".
const char* logKind(int logType) { return logType == 1 ? "frame" : "stamp"; }

// An error as the system log shows one.
std::string describe(const platform::foundation::Error& error) {
    return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" +
           error.localizedDescription() + "\"";
}

// The same text fills the description and the failure reason, so a reader of either key finds it.
platform::foundation::Error olderServiceError(std::int64_t code, const std::string& text) {
    return platform::foundation::Error(
        "MRClientErrorDomain", code,
        platform::foundation::Dictionary{{platform::foundation::kLocalizedDescriptionKey, text},
                                         {platform::foundation::kLocalizedFailureReasonErrorKey, text}});
}

// An absent value removes the entry, so a later stringForKey finds nothing instead of an empty
// text. The synchronize call follows both branches and covers removals too.
void storeText(const std::optional<std::string>& value, std::string_view key) {
    auto& defaults = UserDefaults::standardUserDefaults();
    if (value) defaults.setObject(platform::foundation::Value(*value), key);
    else defaults.removeObjectForKey(key);
    defaults.synchronize();
}

}  // namespace

// ---- Shared instance ---------------------------------------------------------------------------

SPXClient::SPXClient() : mOperationQueue(std::make_shared<platform::dispatch::OperationQueue>()) {
    // With a limit of one, an operation starts only after the one before it has finished; a slow
    // request holds back those queued behind it.
    mOperationQueue->setMaxConcurrentOperationCount(1);
    mOperationQueue->setName("SPXClient");
    auto base = URL::URLWithString(ServerConfiguration::current().secureContentServer);
    // Dereferencing an empty optional is undefined, so a setting that does not parse is replaced
    // by the loopback address before the HTTP client is built.
    if (!base) base = URL::URLWithString("https://127.0.0.1:443");
    requestManager_ = std::make_unique<platform::net::HTTPClient>(*base);
    requestManager_->setDefaultHeader("Accept", "application/json");
    requestManager_->setDefaultHeader("User-Agent", SPXClientOperation::userAgent());
}

SPXClient::~SPXClient() { cancelAllOperations(); }

std::shared_ptr<SPXClient> SPXClient::sharedClient() {
    std::lock_guard lock(sharedClientMutex());
    auto& client = sharedClientSlot();
    // The client must be owned by a shared_ptr, because enqueueRequest passes on weak_from_this,
    // which is empty for an object without such an owner.
    if (!client) client = std::shared_ptr<SPXClient>(new SPXClient());
    return client;
}

// Takes the client out under the lock but cancels it after the lock is released, so anything the
// cancellation sets off may call sharedClient without locking the same mutex twice. The next
// sharedClient call builds a new client from the configuration of that moment.
void SPXClient::resetForTesting() {
    std::shared_ptr<SPXClient> previous;
    {
        std::lock_guard lock(sharedClientMutex());
        previous = std::move(sharedClientSlot());
        sharedClientSlot().reset();
    }
    if (previous) previous->cancelAllOperations();
}

// Reaches only the event and push operations; GETs started through requestManager_ are not on this
// queue.
void SPXClient::cancelAllOperations() { mOperationQueue->cancelAllOperations(); }

// ---- Login state -------------------------------------------------------------------------------

std::optional<std::string> SPXClient::userHash() const {
    // The copy is made before the lock is released, so the caller can keep it while another thread
    // changes the hash.
    std::lock_guard lock(mutex_);
    return mUserHash;
}

void SPXClient::setUserHash(std::optional<std::string> hash) {
    std::lock_guard lock(mutex_);
    mUserHash = std::move(hash);
}

// Answers a copy as well, which lets the request builder walk through the fields without holding
// the lock.
std::optional<platform::net::HTTPHeaderFields> SPXClient::authCookie() const {
    std::lock_guard lock(mutex_);
    return mAuthCookie;
}

void SPXClient::setAuthCookie(std::optional<platform::net::HTTPHeaderFields> cookie) {
    std::lock_guard lock(mutex_);
    mAuthCookie = std::move(cookie);
}

// Must not be called with mutex_ held, since both setters lock it themselves. They lock one after
// the other, so another thread can briefly see the hash gone and the cookie fields still set.
// Requests built earlier keep the cookie fields they were given.
void SPXClient::logout() {
    platform::net::HTTPCookieStorage::sharedHTTPCookieStorage().deleteCookiesForDomain(
        ServerConfiguration::current().cookieDomain);
    setUserHash(std::nullopt);
    setAuthCookie(std::nullopt);
    SPXSettings::removeSettings();
    platform::ui::Application::sharedApplication().setApplicationIconBadgeNumber(0);
}

// ---- Endpoints and locale ----------------------------------------------------------------------

std::string SPXClient::getAPIServerURL() { return ServerConfiguration::current().contentServer; }
std::string SPXClient::getAPILogServerURL() { return ServerConfiguration::current().logServer; }
std::string SPXClient::getBaseResURL() { return ServerConfiguration::current().resourceBase; }
std::string SPXClient::getPrevBaseResURL() { return ServerConfiguration::current().previousResourceBase; }
std::string SPXClient::getAPIHelpURLFormat() { return ServerConfiguration::current().helpSite; }
std::string SPXClient::getAPISpecialThanksURLFormat() {
    return ServerConfiguration::current().helpSite + "/font/specialthanks";
}
// Joined as plain text with no separator added, so the paths passed in bring their own leading
// slash.
std::string SPXClient::getAPIServerFormat(std::string_view path) { return getAPIServerURL() + std::string(path); }
std::string SPXClient::getAPILogServerFormat(std::string_view path) { return getAPILogServerURL() + std::string(path); }

// Language "ja" and region "JP" give "ja-JP". Without a region the hyphen stays, as in "ja-".
std::string SPXClient::locale() {
    return SPXSettings::getQBLanguageCode() + "-" +
           platform::foundation::Locale::currentLocale().countryCode().value_or("");
}

// Adding country code "JP" to the example above gives "ja-JP_JP". The campaign archive's file name
// contains this text, so a changed format would no longer find files already saved.
std::string SPXClient::localeAndMcc() { return locale() + "_" + SPXSettings::isoCountryCode(); }

// ---- Requests ----------------------------------------------------------------------------------

std::optional<platform::net::URLRequest> SPXClient::URLRequestWithURL_method_body_isJsonType_hasCookie(
    const std::optional<URL>& url, std::string_view method, const std::optional<Data>& body, bool isJsonType,
    bool hasCookie) const {
    // Callers can pass the result of URLWithString unchecked: an address that does not parse
    // simply yields no request.
    if (!url) return std::nullopt;
    URLRequest request(*url);
    // This cap covers requests built here; the GETs of requestByGetWithURL are built by the HTTP
    // client and do not pass this line.
    request.setMaximumResponseBytes(URLRequest::kMaximumJSONResponseBytes);
    request.setHTTPMethod(method);
    if (body) request.setHTTPBody(*body);
    if (hasCookie) {
        // The request's own fields give way to the cookie's (a new request has none of its own).
        if (auto cookie = authCookie())
            for (const auto& [field, value] : *cookie) request.setValue_forHTTPHeaderField(value, field);
    }
    // Set after the cookie's fields, so these two values win if the cookie fields hold the same
    // names.
    if (isJsonType) {
        request.setValue_forHTTPHeaderField("application/json; charset=UTF-8", "Content-Type");
        request.setValue_forHTTPHeaderField("application/json", "Accept");
    }
    return request;
}

// Leaves Content-Type and Accept unset, even when a body is given.
std::optional<platform::net::URLRequest> SPXClient::URLRequestWithURL_method_body_hasCookie(
    const std::optional<URL>& url, std::string_view method, const std::optional<Data>& body, bool hasCookie) const {
    return URLRequestWithURL_method_body_isJsonType_hasCookie(url, method, body, false, hasCookie);
}

// Returns the operation already started, or nullptr when the request could not be built and
// nothing was sent. An ETag is only read here; saving a new one is left to the caller.
SPXClient::HTTPOperationPtr SPXClient::requestByGetWithURL_eTagKey_params_success_failure(
    std::string_view urlText, const std::optional<std::string>& eTagKey, const std::optional<Dictionary>& params,
    HTTPSuccess success, HTTPFailure failure) {
    const std::string absolute = requestManager_->absoluteURLString(urlText);
    Error encodingError;
    auto request = requestManager_->requestWithMethod_URLString_parameters_error("GET", absolute, params, &encodingError);
    if (!request) {
        // Without a failure block there is nobody to tell, and nullptr is the only sign of the
        // problem.
        if (!failure) return nullptr;
        auto queue = requestManager_->completionQueue();
        if (!queue) queue = platform::dispatch::DispatchQueue::main();
        // Queued instead of called directly, so the block does not run inside this call. The error
        // is captured by copy because the local one is gone by then, and the block must accept a
        // null operation.
        queue->async([failure = std::move(failure), encodingError] { failure(nullptr, encodingError); });
        return nullptr;
    }
    if (eTagKey) {
        // If-None-Match lets the server answer 304 without a body when the saved answer is still
        // current, so the key must belong to data the caller still has. An empty stored tag is
        // treated like none, which makes the request unconditional.
        const auto stored = storedEtagForKey(*eTagKey);
        if (stored && !stored->empty()) request->setValue_forHTTPHeaderField(*stored, "IF-None-Match");
    }
    // failure is still intact here: the earlier move happens only on the branch that returns.
    auto operation =
        requestManager_->HTTPRequestOperationWithRequest_success_failure(*request, std::move(success), std::move(failure));
    requestManager_->enqueue(operation);
    return operation;
}

// ---- ETags and paths ---------------------------------------------------------------------------

void SPXClient::storeEtagValue_forKey(const std::optional<std::string>& value, std::string_view key) {
    storeText(value, key);
}

void SPXClient::removeEtag(std::string_view key) { storeText(std::nullopt, key); }

// nullopt can mean that no response arrived or that the response had no such header.
std::optional<std::string> SPXClient::valueForEtag(const SPXURLConnectionOperation& operation) const {
    const auto response = operation.response();
    if (!response) return std::nullopt;
    return response->valueForHTTPHeaderField("Etag");
}

// The key is looked up unchanged in the standard defaults, so the prefixes added by the key
// builders below are what keep the tags apart.
std::optional<std::string> SPXClient::storedEtagForKey(std::string_view key) {
    return UserDefaults::standardUserDefaults().stringForKey(key);
}

std::string SPXClient::dataFilePathWithFileName(std::string_view fileName) {
    return platform::foundation::stringByAppendingPathComponent(platform::foundation::Sandbox::current().documents(),
                                                                fileName);
}

// ---- Overview and font-detail keys -------------------------------------------------------------

std::string SPXClient::stampOverviewUniqueKeyWithCategory(int category) {
    // With "ja-JP", country "JP" and category 0 this is "ja-JP_JP_shop". ETag key and file name
    // both derive from it, so a tag saved for one language or country is not sent for another's
    // data.
    return locale() + "_" + SPXSettings::isoCountryCode() + "_" + categoryName(category);
}

std::string SPXClient::stampOverviewEtagWithUniqueKey(std::string_view uniqueKey) {
    return "QBStampInfoKey_" + std::string(uniqueKey);
}

// The key "ja-JP_JP_shop" leads to "category_overview_ja-JP_JP_shop.ser". File and ETag must be
// named from the same unique key, or a 304 would vouch for a different file.
std::string SPXClient::stampOverviewSerializePathWithUniqueKey(std::string_view uniqueKey) {
    return dataFilePathWithFileName("category_overview_" + std::string(uniqueKey) + ".ser");
}

// Category 0 asks "/v2/stamp/store/shop", any other category "/v2/stamp/category".
std::string SPXClient::stampOverviewAPIURLWithCategory(int category) {
    return getAPIServerFormat(std::string("/v2/stamp/") + overviewPathForCategory(category));
}

// There is one slot per category name, and a new key replaces the old. From the remembered key the
// names of the last used file and ETag can be rebuilt even after the locale has changed.
void SPXClient::setStampOverviewLastAccessKey_category(std::string_view uniqueKey, int category) {
    storeText(std::string(uniqueKey), std::string("QBLastAccessStampParam_") + categoryName(category));
}

std::optional<std::string> SPXClient::getStampOverviewLastAccessKeyWithCategory(int category) {
    return UserDefaults::standardUserDefaults().stringForKey(std::string("QBLastAccessStampParam_") +
                                                             categoryName(category));
}

// Frames and stamps share this key, so only the different prefixes in the ETag, file and
// last-access names keep their data apart.
std::string SPXClient::frameOverviewUniqueKeyWithCategory(int category) {
    return stampOverviewUniqueKeyWithCategory(category);
}

std::string SPXClient::frameOverviewEtagWithUniqueKey(std::string_view uniqueKey) {
    return "QBFrameInfoKey_" + std::string(uniqueKey);
}

// Without the leading "frame_" this would be the stamp overview's file for the same key.
std::string SPXClient::frameOverviewSerializePathWithUniqueKey(std::string_view uniqueKey) {
    return dataFilePathWithFileName("frame_category_overview_" + std::string(uniqueKey) + ".ser");
}

// Category 0 asks "/frame/v4/store/shop"; here the version follows the kind, the reverse of the
// stamp path.
std::string SPXClient::frameOverviewAPIURLWithCategory(int category) {
    return getAPIServerFormat(std::string("/frame/v4/") + overviewPathForCategory(category));
}

void SPXClient::setFrameOverviewLastAccessKey_category(std::string_view uniqueKey, int category) {
    storeText(std::string(uniqueKey), std::string("QBLastAccessFrameParam_") + categoryName(category));
}

std::optional<std::string> SPXClient::getFrameOverviewLastAccessKeyWithCategory(int category) {
    return UserDefaults::standardUserDefaults().stringForKey(std::string("QBLastAccessFrameParam_") +
                                                             categoryName(category));
}

// Unlike the overview keys this one holds no locale, so a font has one file and one ETag whatever
// the language.
std::string SPXClient::fontDetailUniqueKeyWithFontId(std::int64_t fontId) { return std::to_string(fontId); }

std::string SPXClient::fontDetailETagWithUniqueKey(std::string_view uniqueKey) {
    return "QBFontDetailInfoKey_" + std::string(uniqueKey);
}

// Font 12 is kept in "font_detail_12.ser", with its tag under "QBFontDetailInfoKey_12".
std::string SPXClient::fontDetailSerializePathWithUniqueKey(std::string_view uniqueKey) {
    return dataFilePathWithFileName("font_detail_" + std::string(uniqueKey) + ".ser");
}

std::string SPXClient::fontDetailAPIURLWithFontId(std::int64_t fontId) {
    return getAPIServerFormat("/font/v2/section/" + std::to_string(fontId));
}

// A single slot serves all fonts, so it remembers just the last one; nullopt clears it.
void SPXClient::setFontDetailLastUniqueKey(const std::optional<std::string>& uniqueKey) {
    storeText(uniqueKey, "QBLastAccessFontDetailParam");
}

std::optional<std::string> SPXClient::fontDetailLastUniqueKey() {
    return UserDefaults::standardUserDefaults().stringForKey("QBLastAccessFontDetailParam");
}

// ---- Errors ------------------------------------------------------------------------------------

platform::foundation::Error SPXClient::errorFromServer(const Value& errorObject) {
    const std::string* code = errorObject["code"].asString();
    // This value remains for a missing code, a code that is not text and a name not listed below.
    // The comparison is case-sensitive, so "unexpected" also ends here.
    int number = SPXServerAPIErrorOther;
    if (code) {
        if (*code == "Unexpected") number = SPXServerAPIErrorUnexpected;
        else if (*code == "SectionNotFound") number = SPXServerAPIErrorSectionNotFound;
        else if (*code == "InMaintenance") number = SPXServerAPIErrorInMaintenance;
        else if (*code == "SectionExpired") number = SPXServerAPIErrorSectionExpired;
        else if (*code == "StoreNotFound") number = SPXServerAPIErrorStoreNotFound;
    }
    // Carries only domain and number; a message in the server's object is not passed on.
    return Error(SPXServerAPIDomain, number);
}

void SPXClient::processError_failBlock(const Error& error, const std::function<void(const Error&)>& failBlock) {
    // Calling an empty std::function throws, so the block is optional only because of this test.
    if (failBlock) failBlock(error);
}

// Uses -1 for failures that come without a number from the server.
platform::foundation::Error SPXClient::errorFromResultString(std::string_view text) const {
    return errorFromResultString_code(text, -1);
}

// These errors have another domain than those of errorFromServer, so a caller must compare the
// domain before the code.
platform::foundation::Error SPXClient::errorFromResultString_code(std::string_view text, std::int64_t code) const {
    return olderServiceError(code, std::string(text));
}

platform::foundation::Error SPXClient::errorFromResultDictionary(const Value& result) const {
    return errorFromResultDictionary_ignoreAuthError(result, false);
}

platform::foundation::Error SPXClient::errorFromResultDictionary_ignoreAuthError(const Value& result, bool) const {
    const std::int64_t code = result["code"].integerValue();
    // Zero counts as no error code at all and gives -1 with a fixed text. A code of 5 with an
    // empty "msg" keeps the 5 and takes the localized fallback text instead.
    if (code == 0) return errorFromResultString("Unexpected response from server.");
    const std::string* message = result["msg"].asString();
    return olderServiceError(code, message && !message->empty() ? *message
                                                                : SPXLocalizedString("Unknown error from server"));
}

// ---- Delegate-style requests -------------------------------------------------------------------

SPXOperationSelector SPXClient::selectorFor(std::string name, ResultMethod method) {
    SPXOperationSelector selector;
    selector.name = std::move(name);
    // Adapts a member function of this class to the general callback, which knows only the base
    // types. The method pointer is captured by value, so the selector can outlive this call.
    selector.method = [method](platform::foundation::Object& delegate, SPXURLConnectionOperation& operation,
                               const std::optional<Value>& result, const std::optional<Error>& error) {
        auto* client = dynamic_cast<SPXClient*>(&delegate);
        auto* clientOperation = dynamic_cast<SPXClientOperation*>(&operation);
        // If either cast fails, the result is dropped without a log line.
        if (client && clientOperation) (client->*method)(*clientOperation, result, error);
    };
    return selector;
}

// Common way into the queue for events and push calls. The client itself is the handler that
// receives the answer, while the requester is just carried along as the operation's context for
// the callback to look up.
SPXClient::OperationPtr SPXClient::enqueueRequest(std::weak_ptr<platform::foundation::Object> requester,
                                                  std::optional<URLRequest> request, SPXOperationSelector selector) {
    auto operation = SPXClientOperation::operationWithContext_priority(std::move(requester), 0);
    operation->setRunOnCurrentThread(true);
    // An absent request is passed on as it is: the operation is still queued and returned, so a
    // non-null result does not prove that the address was valid.
    operation->setRequest(std::move(request));
    // A weak reference, so a waiting operation does not keep the client alive.
    operation->setHandler_selector(weak_from_this(), std::move(selector));
    // Comes last because the queue may start the operation at once, and request and handler must
    // be in place by then.
    mOperationQueue->addOperation(operation);
    return operation;
}

// Writes at most one line: the error if there is one, otherwise any status other than 200. A 204
// is therefore logged too, and a plain 200 leaves no trace.
void SPXClient::logEventResult(std::string_view name, SPXClientOperation& operation, const std::optional<Error>& error) {
    if (error) {
        platform::foundation::log(std::string(name) + " - " + describe(*error));
        return;
    }
    const auto response = operation.response();
    // A missing response counts as status 0 and so is logged.
    const int status = response ? response->statusCode() : 0;
    if (status != 200) platform::foundation::log(std::string(name) + " - statusCode[" + std::to_string(status) + "]");
}

// ---- Event logs --------------------------------------------------------------------------------

platform::foundation::Data SPXClient::getCommonBodyData(std::string_view logId) {
    const std::string device = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    // The same device identifier goes out under both "deviceId" and "sno".
    const Dictionary body{{"logId", std::string(logId)}, {"deviceId", device}, {"sno", device}, {"locale", locale()}};
    // If the object cannot be turned into text, the body is still valid JSON, just without
    // members.
    const std::string text = TQJSONStringFromObject(Value(body)).value_or("{}");
    return Data(text.begin(), text.end());
}

// Log type 1 gives "/frame/log/SCV"; any other number gives "/stamp/log/SCV".
std::string SPXClient::getCategoryEventUrlStringWithLogType(int logType) {
    return getAPILogServerFormat(std::string("/") + logKind(logType) + "/log/SCV");
}

std::string SPXClient::getDetailEventUrlStringWithLogType(int logType) {
    return getAPILogServerFormat(std::string("/") + logKind(logType) + "/log/SDV");
}

std::string SPXClient::getDownloadEventUrlStringWithLogType(int logType) {
    return getAPILogServerFormat(std::string("/") + logKind(logType) + "/log/SPD");
}

namespace {

// A log event: POST of the common body as JSON, without cookie.
std::optional<platform::net::URLRequest> eventRequest(const SPXClient& client, const std::string& urlText,
                                                      std::string_view logId) {
    return client.URLRequestWithURL_method_body_isJsonType_hasCookie(URL::URLWithString(urlText), "POST",
                                                                     SPXClient::getCommonBodyData(logId), true, false);
}

}  // namespace

// This builder and those after it only make a request; nothing is sent until the matching send
// method queues it.
std::optional<platform::net::URLRequest> SPXClient::requestBCookieEvent(std::string_view logId) const {
    return eventRequest(*this, getAPILogServerFormat("/launch/log/LBC"), logId);
}

std::optional<platform::net::URLRequest> SPXClient::requestCampaignShowEvent(std::string_view logId) const {
    return eventRequest(*this, getAPILogServerFormat("/campaign/log/CPV"), logId);
}

// Differs from the show event only in the last letter of the path, CPD against CPV.
std::optional<platform::net::URLRequest> SPXClient::requestCampaignClickEvent(std::string_view logId) const {
    return eventRequest(*this, getAPILogServerFormat("/campaign/log/CPD"), logId);
}

std::optional<platform::net::URLRequest> SPXClient::requestCategoryClickEvent_logType(std::string_view logId,
                                                                                    int logType) const {
    return eventRequest(*this, getCategoryEventUrlStringWithLogType(logType), logId);
}

// The section number travels as text in the common body's "logId": section 12 is sent as "12".
std::optional<platform::net::URLRequest> SPXClient::requestSectionDetailEvent_logType(std::int64_t sectionId,
                                                                                    int logType) const {
    return eventRequest(*this, getDetailEventUrlStringWithLogType(logType), std::to_string(sectionId));
}

// Has the same body as the detail event for that section; only the path, ending in SPD, tells the
// server it was a download.
std::optional<platform::net::URLRequest> SPXClient::requestSectionDownloadEvent_logType(std::int64_t sectionId,
                                                                                      int logType) const {
    return eventRequest(*this, getDownloadEventUrlStringWithLogType(logType), std::to_string(sectionId));
}

std::optional<platform::net::URLRequest> SPXClient::requestVomoProfileUpdateEvent(std::string_view logId) const {
    return eventRequest(*this, getAPILogServerFormat("/vomo/log/VPU"), logId);
}

// Passes no requester, so the callbacks have nobody to inform and the outcome shows up only in the
// log.
SPXClient::OperationPtr SPXClient::sendEvent(std::optional<URLRequest> request, std::string name, ResultMethod method) {
    return enqueueRequest({}, std::move(request), selectorFor(std::move(name), method));
}

// The text is just the selector's name; the callback that selectorFor runs is chosen by the method
// pointer, so keep the two in step.
SPXClient::OperationPtr SPXClient::sendBCookieEvent(std::string_view logId) {
    return sendEvent(requestBCookieEvent(logId), "clientOperation:didReceiveBCookieEventResult:error:",
                     &SPXClient::clientOperation_didReceiveBCookieEventResult_error);
}

SPXClient::OperationPtr SPXClient::sendCampaignShowEvent(std::string_view logId) {
    return sendEvent(requestCampaignShowEvent(logId), "clientOperation:didReceiveCampaignShowEventResult:error:",
                     &SPXClient::clientOperation_didReceiveCampaignShowEventResult_error);
}

SPXClient::OperationPtr SPXClient::sendCampaignClickEvent(std::string_view logId) {
    return sendEvent(requestCampaignClickEvent(logId), "clientOperation:didReceiveCampaignClickEventResult:error:",
                     &SPXClient::clientOperation_didReceiveCampaignClickEventResult_error);
}

// logType affects only the address; stamp and frame events share one callback.
SPXClient::OperationPtr SPXClient::sendCategoryClickEvent_logType(std::string_view logId, int logType) {
    return sendEvent(requestCategoryClickEvent_logType(logId, logType),
                     "clientOperation:didReceiveCategoryClickEventResult:error:",
                     &SPXClient::clientOperation_didReceiveCategoryClickEventResult_error);
}

// Serves frame sections as well, in spite of the callback's name: log type 1 posts to
// "/frame/log/SDV".
SPXClient::OperationPtr SPXClient::sendSectionDetailEvent_logType(std::int64_t sectionId, int logType) {
    return sendEvent(requestSectionDetailEvent_logType(sectionId, logType),
                     "clientOperation:didReceiveStampSectionDetailEventResult:error:",
                     &SPXClient::clientOperation_didReceiveStampSectionDetailEventResult_error);
}

SPXClient::OperationPtr SPXClient::sendSectionDownloadEvent_logType(std::int64_t sectionId, int logType) {
    return sendEvent(requestSectionDownloadEvent_logType(sectionId, logType),
                     "clientOperation:didReceiveStampSectionDownloadEventResult:error:",
                     &SPXClient::clientOperation_didReceiveStampSectionDownloadEventResult_error);
}

SPXClient::OperationPtr SPXClient::sendVomoProfileUpdateEvent(std::string_view logId) {
    return sendEvent(requestVomoProfileUpdateEvent(logId), "clientOperation:didReceiveVomoProfileUpdateEventResult:error:",
                     &SPXClient::clientOperation_didReceiveVomoProfileUpdateEventResult_error);
}

// The parsed answer is ignored here and in the other event callbacks. They only log, and a failed
// event is not sent again from here.
void SPXClient::clientOperation_didReceiveBCookieEventResult_error(SPXClientOperation& operation,
                                                                   const std::optional<Value>&,
                                                                   const std::optional<Error>& error) {
    logEventResult("didReceiveBCookieEventResult", operation, error);
}

void SPXClient::clientOperation_didReceiveCampaignShowEventResult_error(SPXClientOperation& operation,
                                                                        const std::optional<Value>&,
                                                                        const std::optional<Error>& error) {
    logEventResult("didReceiveCampaignShowEventResult", operation, error);
}

void SPXClient::clientOperation_didReceiveCampaignClickEventResult_error(SPXClientOperation& operation,
                                                                         const std::optional<Value>&,
                                                                         const std::optional<Error>& error) {
    logEventResult("didReceiveCampaignClickEventResult", operation, error);
}

void SPXClient::clientOperation_didReceiveCategoryClickEventResult_error(SPXClientOperation& operation,
                                                                         const std::optional<Value>&,
                                                                         const std::optional<Error>& error) {
    logEventResult("didReceiveCategoryClickEventResult", operation, error);
}

void SPXClient::clientOperation_didReceiveStampSectionDetailEventResult_error(SPXClientOperation& operation,
                                                                              const std::optional<Value>&,
                                                                              const std::optional<Error>& error) {
    logEventResult("didReceiveStampSectionDetailEventResult", operation, error);
}

void SPXClient::clientOperation_didReceiveStampSectionDownloadEventResult_error(SPXClientOperation& operation,
                                                                                const std::optional<Value>&,
                                                                                const std::optional<Error>& error) {
    logEventResult("didReceiveStampSectionDownloadEventResult", operation, error);
}

// The name passed on is what identifies the event in the log, since the line contains no address
// or log id.
void SPXClient::clientOperation_didReceiveVomoProfileUpdateEventResult_error(SPXClientOperation& operation,
                                                                             const std::optional<Value>&,
                                                                             const std::optional<Error>& error) {
    logEventResult("didReceiveVomoProfileUpdateEventResult", operation, error);
}

// ---- Push registration -------------------------------------------------------------------------

SPXClient::OperationPtr SPXClient::setPushNotificationRegisterWithDelegate_deviceToken_deviceId_locale(
    std::weak_ptr<platform::foundation::Object> requester, std::string_view deviceToken, std::string_view deviceId,
    std::string_view locale) {
    const std::string path = "/push/register?deviceToken=" + std::string(deviceToken) +
                             "&deviceId=" + std::string(deviceId) + "&locale=" + std::string(locale);
    // A POST without body or login cookie: token, device and locale all travel in the query
    // string.
    auto request = URLRequestWithURL_method_body_hasCookie(URL::URLWithString(getAPIServerFormat(path)), "POST",
                                                           std::nullopt, false);
    // The requester is held weakly and may be gone before the answer comes; the registration is
    // sent regardless.
    return enqueueRequest(std::move(requester), std::move(request),
                          selectorFor("clientOperation:didPushNotificationRegisterResult:error:",
                                      &SPXClient::clientOperation_didPushNotificationRegisterResult_error));
}

SPXClient::OperationPtr SPXClient::setPushNotificationUnregisterWithDelegate_deviceToken(
    std::weak_ptr<platform::foundation::Object> requester, std::string_view deviceToken) {
    // The token alone identifies what to remove, so neither device id nor locale is needed.
    const std::string path = "/push/unregister?deviceToken=" + std::string(deviceToken);
    auto request = URLRequestWithURL_method_body_hasCookie(URL::URLWithString(getAPIServerFormat(path)), "POST",
                                                           std::nullopt, false);
    return enqueueRequest(std::move(requester), std::move(request),
                          selectorFor("clientOperation:didPushNotificationUnregisterResult:error:",
                                      &SPXClient::clientOperation_didPushNotificationUnregisterResult_error));
}

void SPXClient::clientOperation_didPushNotificationRegisterResult_error(SPXClientOperation& operation,
                                                                        const std::optional<Value>&,
                                                                        const std::optional<Error>& error) {
    logEventResult("didPushNotificationRegisterResult", operation, error);
    // The cast gives null for a requester that is gone as well as for one that is no
    // SPXClientDelegate; the outcome is then only logged. Otherwise the shared pointer keeps the
    // requester alive during the call.
    auto requester = std::dynamic_pointer_cast<SPXClientDelegate>(operation.context());
    // The delegate receives the operation's own error, which is empty on success; the error
    // argument goes only to the log.
    if (requester) requester->client_didFinishRegisterPushNotification(*this, operation.error());
}

void SPXClient::clientOperation_didPushNotificationUnregisterResult_error(SPXClientOperation& operation,
                                                                          const std::optional<Value>&,
                                                                          const std::optional<Error>& error) {
    logEventResult("didPushNotificationUnregisterResult", operation, error);
    auto requester = std::dynamic_pointer_cast<SPXClientDelegate>(operation.context());
    // Reports to a different delegate method than registration does, so a requester with both
    // calls pending can tell the answers apart.
    if (requester) requester->client_didFinishUnregisterPushNotification(*this, operation.error());
}
