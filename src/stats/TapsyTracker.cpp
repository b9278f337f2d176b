/*
 * Records clicks as query lines, keeps them in a bounded list mirrored to a file, and sends them
 * to the click collector one at a time. The class-level calls go to the shared instance, which
 * hands the work to a serial record queue; there a click is added, saved and, if no drain is
 * pending, followed by a drain on the send queue. A line leaves the list once the collector
 * accepts it or when it cannot form a URL, so a failed send keeps it for a later drain. Launch
 * reports bypass the list: they make a page-view request and then one direct click request.
 */
#include "stats/TapsyTracker.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/SPXSettings.h"
#include "foundation/UIDeviceTQAdditions.h"
#include "net/SPXClientOperation.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::Value;
using platform::net::URLRequest;

// The click list and the drain flag are touched only under the lock. The three switches are
// atomics, so logging, the host lookup and launchReport can read them without it.
struct TapsyTracker::State {
    // Recursive: the drain and the record worker both save under it.
    mutable std::recursive_mutex lock;
    std::vector<std::string> clicks;  // oldest first
    bool drainScheduled = false;      // a drain is queued or running (guarded by lock)
    std::atomic<bool> alphaPhase{false};
    std::atomic<bool> enableLog{false};
    std::atomic<bool> notReachable{false};
};

namespace {

std::mutex gSharedMutex;
std::shared_ptr<TapsyTracker> gShared;
std::atomic<int> gEditMode{0};

// Held by NNBforLcs for its whole lookup, because the record queue and the send queue can both ask
// at once: the first fills the cache and the other waits. It is not recursive, so nothing called
// under it may ask for the identifier again.
std::mutex gNNBMutex;
std::optional<std::string> gNNBCache;

std::string referer() { return std::string("client://") + TapsyTracker::kServiceCode; }

std::optional<std::string> environmentText(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::string text(value);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// In the alpha phase the alpha variable is tried first, but without one the real variable still
// applies. The configured log server is the last resort in either phase.
std::string collectorBase(const char* realName, const char* alphaName, bool alpha) {
    if (alpha) {
        if (auto text = environmentText(alphaName)) return *text;
    }
    if (auto text = environmentText(realName)) return *text;
    return platform::net::ServerConfiguration::current().logServer;
}

// True when the bytes are well-formed UTF-8 sequences.
bool isUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        // The lead byte tells how many continuation bytes follow. 0xC0 and 0xC1 could only begin
        // overlong forms of ASCII, 0xF5 and up would pass U+10FFFF, and 0x80 to 0xBF cannot start
        // a character, so these are refused.
        if (c < 0x80) extra = 0;
        else if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2;
        else if (c >= 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        // Refuses a sequence cut off by the end of the text before the loop below reads past it: a
        // last byte 0xC3 needs 1 more, 1 byte remains including itself, and 1 >= 1 fails.
        if (extra >= text.size() - i) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

// A fixed set instead of std::isspace, which depends on the locale and is undefined for negative
// char values such as the bytes of non-ASCII text.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

// ---- Class-level operations ----

std::shared_ptr<TapsyTracker> TapsyTracker::sharedInstance() {
    // The lock is held until the restore has been queued, so no other caller can get the new
    // instance and put a click ahead of it.
    std::lock_guard<std::mutex> guard(gSharedMutex);
    if (!gShared) {
        gShared = std::make_shared<TapsyTracker>();
        // The saved queue is read on the record queue, ahead of any click, so the first tap of
        // a screen never waits for the file.
        std::weak_ptr<TapsyTracker> weak = gShared;
        gShared->recordQueue_->async([weak] {
            if (auto self = weak.lock()) self->restoreClickArray();
        });
    }
    return gShared;
}

// Replaces the first three characters of the area id by the prefix of the current edit mode: in
// mode 1 "abc.list" becomes "bty.list". Ids shorter than three characters, and modes without a
// prefix, leave the id as it is.
std::optional<std::string> TapsyTracker::prefixedAreaId(const OptionalText& areaId) {
    if (!areaId) return std::nullopt;
    const auto prefix = getPrefix(gEditMode.load());
    if (!prefix || prefix->empty() || areaId->size() < 3) return areaId;
    return *prefix + areaId->substr(3);
}

void TapsyTracker::didClickWithAreaId_action(const OptionalText& areaId, const OptionalText& action) {
    didClickWithAreaId_action_documentId(areaId, action, std::nullopt);
}

void TapsyTracker::didClickWithAreaId_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                                        const OptionalText& documentId) {
    // The prefix is applied here on the caller's thread, before queueing, so a later
    // updateEditMode does not alter clicks already made.
    sharedInstance()->instanceDidClickWithAreaId_action_documentId(prefixedAreaId(areaId), action, documentId);
}

void TapsyTracker::didClickWithAreaIdNoPrefix_action(const OptionalText& areaId, const OptionalText& action) {
    didClickWithAreaIdNoPrefix_action_documentId(areaId, action, std::nullopt);
}

void TapsyTracker::didClickWithAreaIdNoPrefix_action_documentId(const OptionalText& areaId,
                                                                const OptionalText& action,
                                                                const OptionalText& documentId) {
    sharedInstance()->instanceDidClickWithAreaId_action_documentId(areaId, action, documentId);
}

void TapsyTracker::didLaunchWithAreaId_action(const OptionalText& areaId, const OptionalText& action) {
    didLaunchWithAreaId_action_documentId(areaId, action, std::nullopt);
}

void TapsyTracker::didLaunchWithAreaId_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                                         const OptionalText& documentId) {
    // Launch area ids go out as given, whatever the edit mode.
    sharedInstance()->sendLCSRequest_action_documentId(areaId, action, documentId);
}

void TapsyTracker::updateEditMode(int mode) { gEditMode.store(mode); }

int TapsyTracker::editMode() { return gEditMode.load(); }

std::optional<std::string> TapsyTracker::getPrefix(int mode) {
    if (mode == 1) return std::string("bty");
    if (mode == 2) return std::string("clg");
    return std::nullopt;
}

// Keeps the newest entries, which stand at the end. The size test comes first because stepping
// back from end() by more than the size would leave the vector.
std::vector<std::string> TapsyTracker::subarrayWithMaxCount(const std::vector<std::string>& array) {
    if (array.size() <= kMaxClickCount) return array;
    return std::vector<std::string>(array.end() - static_cast<std::ptrdiff_t>(kMaxClickCount), array.end());
}

std::string TapsyTracker::talloFolderPath() {
    return platform::foundation::Sandbox::current().caches() + "/" + kFolderName;
}

std::string TapsyTracker::talloFilePath() { return talloFolderPath() + "/" + kFileName; }

std::optional<std::string> TapsyTracker::sysInfoByName(std::string_view name) {
    return UIDeviceTQAdditions::sysInfoByName(name);
}

// ---- Life ----

TapsyTracker::TapsyTracker()
    : state_(std::make_shared<State>()),
      recordQueue_(platform::dispatch::DispatchQueue::createSerial("com.snapora.tapsy.record")),
      sendQueue_(std::make_shared<platform::dispatch::OperationQueue>()) {}

TapsyTracker::~TapsyTracker() = default;

// Detaches the shared instance, so the next sharedInstance call builds a new one that reads the
// file again. The wait happens outside gSharedMutex, and before the identifier cache is cleared,
// because work still running could fill that cache again.
void TapsyTracker::resetForTesting() {
    std::shared_ptr<TapsyTracker> tracker;
    {
        std::lock_guard<std::mutex> guard(gSharedMutex);
        tracker = std::move(gShared);
    }
    if (tracker) (void)tracker->waitUntilIdleForTesting(60.0);
    gEditMode.store(0);
    std::lock_guard<std::mutex> guard(gNNBMutex);
    gNNBCache.reset();
}

// Returns true once the record queue has been passed, the send queue is empty and no drain is
// pending, or false at the deadline. Do not call it from a block on the record queue: the marker
// block could not run until that block returned, and the wait would not end.
bool TapsyTracker::waitUntilIdleForTesting(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::atomic<bool> reached{false};
        // The queue is serial, so when this marker runs, the clicks queued before it have been
        // recorded and their drain scheduled.
        recordQueue_->async([&reached] { reached.store(true); });
        while (!reached.load()) {
            if (std::chrono::steady_clock::now() > deadline) {
                // The block still refers to `reached`: wait for it however long it takes.
                while (!reached.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (!sendQueue_->waitUntilAllOperationsAreFinished(left > 0 ? left : 0)) return false;
        bool scheduled;
        {
            std::lock_guard<std::recursive_mutex> guard(state_->lock);
            scheduled = state_->drainScheduled;
        }
        // A click recorded while the send queue was being waited for may have scheduled another
        // drain; in that case the whole round is repeated.
        if (!scheduled) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
    }
}

// ---- Recording ----

void TapsyTracker::instanceDidClickWithAreaId_action_documentId(const OptionalText& areaId,
                                                                const OptionalText& action,
                                                                const OptionalText& documentId) {
    // A click without area id or action is dropped before anything is queued; a missing document
    // id is allowed and just leaves out "i".
    if (!areaId || !action) return;
    // The weak pointer keeps a queued block from prolonging the tracker's life. shared_from_this
    // needs the tracker to be owned by a shared_ptr, as sharedInstance's is.
    std::weak_ptr<TapsyTracker> weak = std::static_pointer_cast<TapsyTracker>(shared_from_this());
    recordQueue_->async([weak, area = *areaId, act = *action, documentId] {
        if (auto self = weak.lock()) self->recordClick(area, act, documentId);
    });
}

// Values must be escaped here, because toQueryString joins them as they are; that is why "u" is
// written already escaped. Area "gnb" and action "search" give "a=gnb.search".
Dictionary TapsyTracker::clickParameters(const std::string& areaId, const std::string& action,
                                         const OptionalText& documentId) {
    using platform::foundation::stringByAddingPercentEscapes;
    Dictionary parameters;
    // The app's vocabulary is letters, digits, "_", "-" and "."; anything else would make a
    // line that no URL can carry.
    parameters["a"] = Value(stringByAddingPercentEscapes(areaId + "." + action));
    parameters["r"] = Value(std::string());
    parameters["nsc"] = Value(kServiceCode);
    parameters["m"] = Value("0");
    parameters["u"] = Value("about%3Ablank");
    if (documentId) parameters["i"] = Value(stringByAddingPercentEscapes(*documentId));
    // The time is taken when the record queue reaches the click. Its six decimals, as in
    // "1700000000.500000", also tell repeated clicks on the same area apart, which matters to
    // drain because it removes lines by value.
    const double seconds = platform::foundation::Date::now().timeIntervalSince1970();
    parameters["t"] = Value(platform::foundation::stringWithFormat("%f", seconds));
    return parameters;
}

// Joins the parameters as key=value with "&" and puts "t" last, wherever the dictionary holds it.
// Empty strings still appear ("r="), while values that are neither text, number nor boolean are
// left out.
std::string TapsyTracker::toQueryString(const Dictionary& parameters) {
    auto pair = [](const std::string& key, const Value& value) -> std::optional<std::string> {
        if (value.isString()) return key + "=" + value.stringValue();
        if (value.isInteger() || value.isBoolean()) return key + "=" + std::to_string(value.integerValue());
        if (value.isReal()) return key + "=" + platform::foundation::stringWithFormat("%@", value);
        return std::nullopt;
    };
    std::string query;
    auto append = [&query](const std::string& text) {
        if (!query.empty()) query += "&";
        query += text;
    };
    for (const auto& [key, value] : parameters) {
        if (key == "t") continue;
        if (auto text = pair(key, value)) append(*text);
    }
    if (auto it = parameters.find("t"); it != parameters.end()) {
        if (auto text = pair(it->first, it->second)) append(*text);
    }
    return query;
}

// Runs on the record queue. The click is in the list and its save has been attempted before a
// drain can be scheduled for it, so the file does not depend on the network.
void TapsyTracker::recordClick(const std::string& areaId, const std::string& action, const OptionalText& documentId) {
    const std::string query = toQueryString(clickParameters(areaId, action, documentId));
    bool startDrain = false;
    {
        std::lock_guard<std::recursive_mutex> guard(state_->lock);
        state_->clicks.push_back(query);
        // At the limit the oldest lines give way. The one dropped may be the line drain is sending
        // at this moment, which is why drain works on its own copy.
        if (state_->clicks.size() > kMaxClickCount) {
            state_->clicks.erase(state_->clicks.begin(),
                                 state_->clicks.end() - static_cast<std::ptrdiff_t>(kMaxClickCount));
        }
        saveClickArrayLocked();
        // Testing and setting the flag under the same lock as the push keeps a single drain at a
        // time. A click that finds the flag set needs nothing more: the pending drain rereads the
        // list before it stops.
        if (!state_->drainScheduled) {
            state_->drainScheduled = true;
            startDrain = true;
        }
    }
    if (startDrain) {
        std::weak_ptr<TapsyTracker> weak = std::static_pointer_cast<TapsyTracker>(shared_from_this());
        sendQueue_->addOperation(platform::dispatch::BlockOperation::make([weak] {
            if (auto self = weak.lock()) self->drain();
        }));
    }
}

// Sends from the front, oldest first, until the list is empty, the network is marked unreachable
// or a send fails. The lock is released during the request, so clicks can be recorded while the
// collector is slow.
void TapsyTracker::drain() {
    for (;;) {
        std::string head;
        {
            std::lock_guard<std::recursive_mutex> guard(state_->lock);
            if (state_->clicks.empty() || state_->notReachable.load()) {
                // Decided under the lock, so a click recorded after this sees no drain and
                // starts its own.
                state_->drainScheduled = false;
                return;
            }
            head = state_->clicks.front();
        }
        // A line that cannot form a URL would fail at each attempt and hold up the lines behind
        // it, so it skips the send and is removed below.
        const bool formsURL =
            platform::foundation::URL::URLWithString(tapsyDomain() + "/cc?" + head).has_value();
        if (formsURL && !sendTapsyRequest(head)) {
            std::lock_guard<std::recursive_mutex> guard(state_->lock);
            // The failed line stays at the front and nothing retries it on a timer: the next
            // recorded click finds the flag clear and starts a new drain.
            state_->drainScheduled = false;
            return;
        }
        if (!formsURL) platform::foundation::log("TapsyTracker: dropped a click line no URL can carry");
        std::lock_guard<std::recursive_mutex> guard(state_->lock);
        // Erased by value, not from the front: recordClick may have pushed this line out during
        // the send, and the front would then be a click not yet sent. Lines equal to it go as
        // well.
        std::erase(state_->clicks, head);
        saveClickArrayLocked();
    }
}

// ---- Requests ----

bool TapsyTracker::sendTapsyRequest(const std::string& query) {
    // Blocks until the collector answers or the request fails, so call it from a worker queue.
    // True means the line may be forgotten.
    const auto url = platform::foundation::URL::URLWithString(tapsyDomain() + "/cc?" + query);
    if (!url) return false;
    // Local caches are bypassed because the request itself is the report; an answer from a cache
    // would count as delivery without reaching the collector.
    URLRequest request(*url, platform::net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                       kClickRequestTimeout);
    setUpTapsyRequestHeader(request);
    debugLog(__LINE__, "send click " + query);
    platform::net::HTTPURLResponse response;
    platform::foundation::Error error;
    const auto body = platform::net::URLConnection::sendSynchronousRequest(request, &response, &error);
    if (!body) {
        debugLog(__LINE__, "no response: " + error.localizedDescription());
        return false;
    }
    const int status = response.statusCode();
    // Success needs a 2xx status and a body: a 204 without content counts as refused, and the line
    // stays queued.
    if (status >= 200 && status <= 299 && !body->empty()) {
        debugLog(__LINE__, "accepted " + query);
        return true;
    }
    debugLog(__LINE__, "refused with status " + std::to_string(status));
    return false;
}

// User-Agent and Cookie are left off when their value is empty, while Referer is always set.
void TapsyTracker::setUpTapsyRequestHeader(URLRequest& request) {
    const std::string userAgent = SPXClientOperation::userAgent();
    if (!userAgent.empty()) request.setValue_forHTTPHeaderField(userAgent, "User-Agent");
    request.setValue_forHTTPHeaderField(referer(), "Referer");
    const std::string nnb = NNBforLcs();
    if (!nnb.empty()) request.setValue_forHTTPHeaderField("NNB=" + nnb + ";", "Cookie");
    request.setHTTPMethod("GET");
}

std::optional<platform::net::HTTPHeaderFields> TapsyTracker::cookieHeaders_domain(const std::string& name,
                                                                                 const std::string& domain) {
    // Without an identifier there is no cookie to build, and the page view goes out without one.
    const std::string nnb = NNBforLcs();
    if (nnb.empty()) return std::nullopt;
    Dictionary properties;
    properties[platform::net::kHTTPCookieName] = Value(name);
    properties[platform::net::kHTTPCookieValue] = Value(nnb);
    // An empty configured domain is replaced so that the cookie's domain property has a value.
    properties[platform::net::kHTTPCookieDomain] = Value(domain.empty() ? std::string("localhost") : domain);
    properties[platform::net::kHTTPCookiePath] = Value("/");
    const auto cookie = platform::net::HTTPCookie::cookieWithProperties(properties);
    if (!cookie) return std::nullopt;
    return platform::net::HTTPCookie::requestHeaderFieldsWithCookies({*cookie});
}

void TapsyTracker::setUpMireloCookie(URLRequest& request) {
    const auto fields = cookieHeaders_domain(kNNBCookieName, platform::net::ServerConfiguration::current().cookieDomain);
    if (!fields) return;
    for (const auto& [name, value] : *fields) request.setValue_forHTTPHeaderField(value, name);
    debugLog(__LINE__, "page view cookie " + fields->begin()->second);
}

// Looked up for each request, and queued lines hold no host, so a change of phase also redirects
// clicks recorded earlier.
std::string TapsyTracker::tapsyDomain() const {
    return collectorBase("SNAPORA_CLICK_SERVER", "SNAPORA_CLICK_SERVER_ALPHA", isAlphaPhase());
}

std::string TapsyTracker::lcsDomain() const {
    return collectorBase("SNAPORA_PAGE_VIEW_SERVER", "SNAPORA_PAGE_VIEW_SERVER_ALPHA", isAlphaPhase());
}

// Builds "mApps (system version; machine; bundle name; app version)". An unknown machine or bundle
// name is written as "(null)", so the remaining fields keep their places.
std::string TapsyTracker::pageViewUserAgent() {
    const auto profile = platform::foundation::DeviceProfile::current();
    const auto bundleName = platform::foundation::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleName");
    return platform::foundation::stringWithFormat(
        "mApps (%@ %@; %@; %@; %@)", profile.systemName, profile.systemVersion,
        sysInfoByName("hw.machine").value_or("(null)"), bundleName.isString() ? bundleName.stringValue() : "(null)",
        SPXSettings::getCurrentBundleShortVersion());
}

void TapsyTracker::sendLCSRequest_action_documentId(const OptionalText& areaId, const OptionalText& action,
                                                    const OptionalText& documentId) {
    std::weak_ptr<TapsyTracker> weak = std::static_pointer_cast<TapsyTracker>(shared_from_this());
    // Runs on the record queue behind the restore. Both requests are synchronous, so clicks made
    // meanwhile are recorded only after they return.
    recordQueue_->async([weak, areaId, action, documentId] {
        auto self = weak.lock();
        // A report without area id or action has no click to send.
        if (!self || !areaId || !action) return;
        self->launchReport(*areaId, *action, documentId);
    });
}

void TapsyTracker::launchReport(const std::string& areaId, const std::string& action, const OptionalText& documentId) {
    // An unreachable network drops the report altogether: launch clicks are not put in the list
    // for later.
    if (isNotReachable()) return;
    const auto url = platform::foundation::URL::URLWithString(lcsDomain() + "/m?u=client%3A%2F%2F" +
                                                              kServiceCode + "&EOU");
    if (url) {
        URLRequest request(*url);
        request.setHTTPMethod("GET");
        request.setValue_forHTTPHeaderField(pageViewUserAgent(), "User-Agent");
        request.setHTTPShouldUsePipelining(true);
        setUpMireloCookie(request);
        platform::net::HTTPURLResponse response;
        platform::foundation::Error error;
        const auto body = platform::net::URLConnection::sendSynchronousRequest(request, &response, &error);
        // Either outcome is only logged; the launch click below is sent even if the page view
        // failed.
        if (body) debugLog(__LINE__, "page view answered " + std::to_string(response.statusCode()));
        else debugLog(__LINE__, "page view failed: " + error.localizedDescription());
    }
    // Takes up an "NNB" cookie the page view may have set.
    (void)NNBforLcs();
    (void)sendTapsyRequest(toQueryString(clickParameters(areaId, action, documentId)));
}

// Looks in the cache, then user defaults, then the cookie store. A stored identifier therefore
// outranks a newer cookie. A miss is not cached, so a cookie that arrives later is still found.
std::string TapsyTracker::NNBforLcs() {
    std::lock_guard<std::mutex> guard(gNNBMutex);
    if (gNNBCache) return *gNNBCache;
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    if (auto stored = defaults.stringForKey(kNNBKey); stored && !stored->empty()) {
        gNNBCache = stored;
    } else {
        for (const auto& cookie : platform::net::HTTPCookieStorage::sharedHTTPCookieStorage().cookies()) {
            if (cookie.name() == kNNBCookieName && !cookie.value().empty()) {
                gNNBCache = cookie.value();
                defaults.setObject(Value(cookie.value()), kNNBKey);
                (void)defaults.synchronize();
                // The first matching cookie wins; it has been stored, so later runs find it in
                // user defaults.
                break;
            }
        }
    }
    if (gNNBCache) debugLog(__LINE__, "NNB=" + *gNNBCache);
    return gNNBCache.value_or(std::string());
}

// ---- Queue file ----

void TapsyTracker::makeCacheDirectoryIfNotExist() {
    auto& files = FileManager::defaultManager();
    const std::string folder = talloFolderPath();
    if (files.fileExistsAtPath(folder)) return;
    platform::foundation::Error error;
    // A failure is only logged: the clicks remain in memory, and the next save tries the folder
    // again.
    if (!files.createDirectoryAtPath(folder, true, &error)) {
        debugLog(__LINE__, "create folder error = " + error.localizedDescription());
    }
}

// Only the queue file itself goes: anything else at its name (a folder, a link) is set aside whole.
void TapsyTracker::deleteTempFile() { (void)platform::foundation::removeOwnFile(talloFilePath()); }

void TapsyTracker::saveClickArray() {
    std::lock_guard<std::recursive_mutex> guard(state_->lock);
    saveClickArrayLocked();
}

// The caller must hold the lock, so that files are written in the order in which the list changed
// and an older list cannot replace a newer one.
void TapsyTracker::saveClickArrayLocked() {
    debugLog(__LINE__, "save " + std::to_string(state_->clicks.size()) + " clicks");
    // An empty list removes the file, so clicks already delivered are not restored at the next
    // start.
    if (state_->clicks.empty()) {
        deleteTempFile();
        return;
    }
    makeCacheDirectoryIfNotExist();
    std::string text;
    // One line per click, without a final newline. Escaping leaves no white space inside a
    // recorded line, which lets restoreClickArray split on it.
    for (const auto& line : state_->clicks) {
        if (!text.empty()) text += "\n";
        text += line;
    }
    // Replaces the old file in one step: a crash leaves the old queue or the new one.
    (void)FileManager::defaultManager().writeDataAtomically(talloFilePath(), Data(text.begin(), text.end()));
}

// Puts the saved lines into the list but starts no drain; they go out with the first click
// recorded afterwards, ahead of it.
void TapsyTracker::restoreClickArray() {
    const auto contents = FileManager::defaultManager().contentsAtPath(talloFilePath());
    if (!contents) return;
    // Only a view of the bytes in contents, which must outlive it; the words kept are copied into
    // parts.
    const std::string_view text(reinterpret_cast<const char*>(contents->data()), contents->size());
    debugLog(__LINE__, "file holds " + std::to_string(text.size()) + " bytes");
    std::vector<std::string> parts;
    std::size_t skipped = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        // Trailing white space ends in an empty word, which is not a part: "a=1\n\na=2\n" gives
        // two parts.
        if (i == start) continue;
        const std::string_view part = text.substr(start, i - start);
        // Damage costs only the word it lies in; the other clicks are still restored.
        if (isUTF8(part)) parts.emplace_back(part);
        else ++skipped;
    }
    if (skipped > 0) platform::foundation::log("TapsyTracker: skipped " + std::to_string(skipped) +
                                               " damaged words of " + std::string(kFileName));
    debugLog(__LINE__, "read " + std::to_string(parts.size()) + " parts");
    if (parts.empty()) return;
    // The file may hold more lines than the limit allows; the newest are kept.
    parts = subarrayWithMaxCount(parts);
    std::lock_guard<std::recursive_mutex> guard(state_->lock);
    state_->clicks.insert(state_->clicks.end(), parts.begin(), parts.end());
    // The file stays as it is until the next change rewrites it.
}

void TapsyTracker::dismissHUD() {
    // Hides the application's shared activity indicator and the network activity indicator.
    platform::foundation::NotificationCenter::defaultCenter().post(kDismissHUDNotification);
}

// ---- Properties ----

std::vector<std::string> TapsyTracker::clickArray() const {
    // Returns a copy taken under the lock, so the caller can go through it while the workers
    // change the list.
    std::lock_guard<std::recursive_mutex> guard(state_->lock);
    return state_->clicks;
}

bool TapsyTracker::isAlphaPhase() const { return state_->alphaPhase.load(); }
void TapsyTracker::setIsAlphaPhase(bool flag) { state_->alphaPhase.store(flag); }
bool TapsyTracker::isEnableLog() const { return state_->enableLog.load(); }
void TapsyTracker::setIsEnableLog(bool flag) { state_->enableLog.store(flag); }
bool TapsyTracker::isNotReachable() const { return state_->notReachable.load(); }
// Setting it stops a drain before its next line, not during a request. Clearing it starts nothing
// by itself: sending resumes with the next recorded click.
void TapsyTracker::setIsNotReachable(bool flag) { state_->notReachable.store(flag); }

// The switch is tested here, after the caller has built the text, so messages cost their
// formatting even with logging off.
void TapsyTracker::debugLog(int line, const std::string& text) const {
    if (!isEnableLog()) return;
    platform::foundation::log("TapsyTracker.cpp:" + std::to_string(line) + " " + text);
}
