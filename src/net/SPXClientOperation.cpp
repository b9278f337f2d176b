/*
 * Puts the client's own headers on outgoing requests, turns the response body into a JSON value
 * and hands that value and the connection's error to a handler. The connection's callbacks drive
 * it: requests pass through requestWithSystemHeaders before they go out, and didFinishLoading and
 * didFail both end in callHandler, which picks the thread. The User-Agent text is shared by all
 * operations through one cache guarded by a mutex. Separate constructors turn an HTTP status or
 * the "code" member of an answer into an Error, with no value meaning success.
 */
#include "net/SPXClientOperation.h"

#include <algorithm>
#include <mutex>

#include "foundation/NSBundleMireloAdditions.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "foundation/TQJSON.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/net/InputStream.h"
#include "platform/net/URLError.h"

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Error;
using platform::foundation::Value;
using platform::net::HTTPURLResponse;
using platform::net::InputStream;
using platform::net::URLConnection;
using platform::net::URLRequest;

namespace {

constexpr const char* kProductToken = "iosapp.velmo";
constexpr const char* kVersionWhenAbsent = "2.1.0";

// The mutex guards text, which stays empty until the first request for the User-Agent and again
// after a reset.
struct UserAgentCache {
    std::mutex mutex;
    std::optional<std::string> text;
};

// A function-local static is constructed on first use, and C++ makes that construction
// thread-safe, so the cache is ready even for a caller that runs during static initialisation.
UserAgentCache& userAgentCache() {
    static UserAgentCache cache;
    return cache;
}

// The device's general model as the phone reports it ("iPhone", "iPad", "iPod touch"), from
// the hardware model of the device profile; the simulator's and unknown models read "iPhone".
std::string generalDeviceModel() {
    const std::string machine = platform::foundation::DeviceProfile::current().hardwareModel;
    // rfind with position 0 can match only at the start, so this is a prefix test: "iPad13,4"
    // gives "iPad".
    if (machine.rfind("iPad", 0) == 0) return "iPad";
    if (machine.rfind("iPod", 0) == 0) return "iPod touch";
    return "iPhone";
}

// Dots in the system version become underscores, so "16.4.1" is sent as "16_4_1". An empty carrier
// country is written as NULL, while an unknown locale country leaves nothing after the hyphen, as
// in "en-".
std::string buildUserAgent() {
    const auto profile = platform::foundation::DeviceProfile::current();
    std::string systemVersion = profile.systemVersion;
    std::replace(systemVersion.begin(), systemVersion.end(), '.', '_');
    std::string carrier = SPXSettings::isoCountryCode();
    if (carrier.empty()) carrier = "NULL";
    const std::string country = platform::foundation::Locale::currentLocale().countryCode().value_or("");
    const std::string version = NSBundleMireloAdditions::appVersion().value_or(kVersionWhenAbsent);

    return std::string(kProductToken) + "/" + version + " (" + generalDeviceModel() + "; U; CPU " + profile.systemName +
           " " + systemVersion + " like Mac OS X; " + SPXSettings::getQBLanguageCode() + "-" + country + "; occ-" +
           carrier + "; \"" + SPXUtility::deviceModel() + "\" )";
}

Error errorWithDescriptions(std::string domain, std::int64_t code, const std::string& description,
                            const std::string& reason) {
    return Error(std::move(domain), code,
                 Dictionary{{platform::foundation::kLocalizedDescriptionKey, description},
                            {platform::foundation::kLocalizedFailureReasonErrorKey, reason}});
}

Error temporaryError(std::int64_t code) {
    return Error(platform::foundation::kURLErrorDomain, code,
                 Dictionary{{platform::foundation::kLocalizedDescriptionKey, SPXLocalizedString("temporary error")}});
}

// A text member that is present and not empty.
std::string nonEmptyText(const Value& dictionary, std::string_view key) {
    // Absent text and empty text both come back as an empty string, so callers need only test
    // empty().
    const std::string* text = dictionary[key].asString();
    return text ? *text : std::string();
}

}  // namespace

// The operation owns its body file and deletes it here, so the path must not name a file that
// anyone needs afterwards. Deleting it earlier would break connection_needNewBodyStream, which may
// open the file again while the operation lives.
SPXClientOperation::~SPXClientOperation() {
    if (mPostBodyFilePath && !mPostBodyFilePath->empty())
        platform::foundation::FileManager::defaultManager().removeItemAtPath(*mPostBodyFilePath);
}

// The text is built once under the lock and returned as a copy. Later changes of language, country
// or carrier do not show until the cache is reset. The mutex is not recursive, so nothing called
// from buildUserAgent may call userAgent.
std::string SPXClientOperation::userAgent() {
    UserAgentCache& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    if (!cache.text) cache.text = buildUserAgent();
    return *cache.text;
}

void SPXClientOperation::resetUserAgentForTesting() {
    UserAgentCache& cache = userAgentCache();
    std::lock_guard lock(cache.mutex);
    cache.text.reset();
}

// Results are delivered on the finishing thread unless the caller clears runOnCurrentThread
// afterwards. The priority is cast unchecked, so it must be a value of OperationQueuePriority.
std::shared_ptr<SPXClientOperation> SPXClientOperation::operationWithContext_priority(
    std::weak_ptr<platform::foundation::Object> context, int priority) {
    auto operation = std::make_shared<SPXClientOperation>();
    operation->setQueuePriority(static_cast<platform::dispatch::OperationQueuePriority>(priority));
    operation->setContext(std::move(context));
    operation->setRunOnCurrentThread(true);
    return operation;
}

// Both parts are needed: callHandler drops the result silently if either is missing.
void SPXClientOperation::setHandler_selector(std::weak_ptr<platform::foundation::Object> handler,
                                             SPXOperationSelector selector) {
    setDelegate(std::move(handler));
    setSelector(std::move(selector));
}

// ---- Key-value access ------------------------------------------------------------------------

void SPXClientOperation::setValue_forKey(const std::optional<Value>& value, std::string_view key) {
    // An absent value is treated as a null one. The four named keys are tested first, so a null
    // for them still goes to their setter; for any other key a null removes the entry from mStuff.
    const Value given = value.value_or(Value());
    if (key == "timeoutInterval") setTimeoutInterval(given.doubleValue());
    else if (key == "retryCount") setRetryCount(static_cast<int>(given.integerValue()));
    else if (key == "runOnCurrentThread") setRunOnCurrentThread(given.boolValue());
    else if (key == "postBodyFilePath") setPostBodyFilePath(platform::foundation::optionalString(given));
    else if (given.isNull()) mStuff.erase(std::string(key));
    else mStuff.insert_or_assign(std::string(key), given);
}

// Mirrors setValue_forKey: the same four names read the operation's own properties, and any other
// key is looked up in mStuff.
std::optional<Value> SPXClientOperation::valueForKey(std::string_view key) const {
    if (key == "timeoutInterval") return Value(timeoutInterval());
    if (key == "retryCount") return Value(retryCount());
    if (key == "runOnCurrentThread") return Value(runOnCurrentThread());
    if (key == "postBodyFilePath") {
        if (!mPostBodyFilePath) return std::nullopt;
        return Value(*mPostBodyFilePath);
    }
    const auto found = mStuff.find(key);
    if (found == mStuff.end()) return std::nullopt;
    return found->second;
}

// ---- Wire form -------------------------------------------------------------------------------

URLRequest SPXClientOperation::requestWithSystemHeaders(const URLRequest& request) {
    // The headers go on a copy, so the caller's request stays unchanged.
    URLRequest copy = request;
    copy.setCachePolicy(platform::net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    copy.setValue_forHTTPHeaderField(userAgent(), "User-Agent");
    copy.setValue_forHTTPHeaderField("application/json", "Accept");
    copy.setValue_forHTTPHeaderField("Request-Referer", "I");
    // Only an exact match with the form or multipart type is kept. A missing type, or another such
    // as "text/plain", becomes JSON.
    const auto contentType = copy.valueForHTTPHeaderField("Content-Type");
    if (contentType != kFormContentType && contentType != kMultipartContentType)
        copy.setValue_forHTTPHeaderField("application/json", "Content-Type");
    copy.setValue_forHTTPHeaderField("gzip", "Accept-Encoding");
    return copy;
}

// The redirect response is ignored, so a redirected request gets the same headers as a first one.
// A request is always returned, so no redirect is refused here.
std::optional<URLRequest> SPXClientOperation::connection_willSendRequest_redirectResponse(
    URLConnection&, const URLRequest& request, const HTTPURLResponse*) {
    return requestWithSystemHeaders(request);
}

std::shared_ptr<InputStream> SPXClientOperation::connection_needNewBodyStream(URLConnection& connection,
                                                                              const URLRequest& request) {
    // A stream that has been partly read cannot be sent again, so each call opens a new one on the
    // file. The file takes precedence over the base class's body.
    if (mPostBodyFilePath) return InputStream::inputStreamWithFileAtPath(*mPostBodyFilePath);
    return SPXURLConnectionOperation::connection_needNewBodyStream(connection, request);
}

// ---- Result ----------------------------------------------------------------------------------

void SPXClientOperation::didFinishLoading() {
    const Data& body = receivedData();
    std::optional<Value> answer;
    // An empty body skips the parser and reaches the handler as no answer. The error is passed
    // along in either case.
    if (!body.empty()) answer = TQJSONObjectFromData(std::span<const std::uint8_t>(body.data(), body.size()));
    callHandler(answer, error());
}

// Any part of the body already received is ignored; the handler gets only the error.
void SPXClientOperation::didFail() { callHandler(std::nullopt, error()); }

void SPXClientOperation::callHandler(const std::optional<Value>& answer, const std::optional<Error>& error) {
    // A cancelled operation reports nothing at all, not even an error, so a requester must not
    // wait for a callback after cancelling.
    if (isCancelled() || !selector() || !delegate()) return;
    if (mRunOnCurrentThread) {
        deliverResult(answer, error);
        return;
    }
    // The synchronous call keeps answer and error alive while the block uses them by reference,
    // and holds this thread until the handler returns. An operation that finishes on the main
    // queue needs mRunOnCurrentThread, because a synchronous dispatch to one's own serial queue
    // waits on itself.
    platform::dispatch::DispatchQueue::main()->sync([&] { deliverResult(answer, error); });
}

// ---- Error constructors ----------------------------------------------------------------------

Error SPXClientOperation::unknownErrorWithHTTPStatusCode(int statusCode) {
    // The status is both the error's code and part of its text: 503 ends in "(503)".
    return Error("MRClientHTTPErrorDomain", statusCode,
                 Dictionary{{platform::foundation::kLocalizedDescriptionKey,
                             SPXLocalizedString("Unknown error from server") + " (" + std::to_string(statusCode) + ")"}});
}

Error SPXClientOperation::unknownError() {
    const std::string text = SPXLocalizedString("Unknown error from server");
    return errorWithDescriptions("MRClientASVCErrorDomain", -1, text, text);
}

std::optional<Error> SPXClientOperation::errorWithHTTPStatusCode_result_data(int statusCode,
                                                                             const std::optional<Value>&,
                                                                             const std::optional<Data>&) {
    // Only 200 and 304 count as success; other 2xx statuses, such as 204, give an error too. The
    // status becomes the error's code, and the result and data play no part.
    if (statusCode == 200 || statusCode == 304) return std::nullopt;
    platform::foundation::log("errorWithHTTPStatusCode:" + std::to_string(statusCode));
    return temporaryError(statusCode);
}

std::optional<Error> SPXClientOperation::errorFromResult_data(const std::optional<Value>& result,
                                                              const std::optional<Data>& data) {
    // An answer is judged by its code only if that is a number; a code sent as text, such as "0",
    // falls through to the temporary error below.
    if (result && result->isDictionary() && (*result)["code"].isNumber()) {
        const std::int64_t code = (*result)["code"].integerValue();
        if (code == 0) return std::nullopt;
        const std::string message = nonEmptyText(*result, "message");
        const std::string description = nonEmptyText(*result, "description");
        // With both texts, message becomes the description and description the failure reason.
        // With one, it fills both: code 12 with only the message "Full" gives "Full" twice. With
        // neither, the general text ends in "[12]".
        if (!message.empty() && !description.empty())
            return errorWithDescriptions("MRClientASVCErrorDomain", code, message, description);
        if (!message.empty() || !description.empty()) {
            const std::string& only = message.empty() ? description : message;
            return errorWithDescriptions("MRClientASVCErrorDomain", code, only, only);
        }
        const std::string text = SPXLocalizedString("Unknown error from server") + " [" + std::to_string(code) + "]";
        return errorWithDescriptions("MRClientASVCErrorDomain", code, text, text);
    }
    // Reached when there is no usable code. The raw body goes to the log, since the returned error
    // carries only the fixed code 500 and a general text.
    const std::string body = data ? std::string(data->begin(), data->end()) : std::string();
    platform::foundation::log("UNKNOWN SERVER ERROR: " + body);
    return temporaryError(500);
}
