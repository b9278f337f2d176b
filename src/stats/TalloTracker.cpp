/*
 * Records usage events as query-string lines in a cache file and sends them to the collector as
 * one GET request per line. trackEvent appends a line; sendTapsysRequest, run by the timer, by
 * flush or right after an event when there is no timer, empties the file and sends its lines;
 * operation_data_error puts a failed line back. Lines gathered before the start wait in the file.
 * mutex_ guards settings, queue and timer, fileMutex_ guards the event file, and inFlight_ counts
 * unanswered requests.
 */
#include "stats/TalloTracker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cstdlib>

#include "foundation/UIDeviceTQAdditions.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/Timer.h"
#include "platform/foundation/AppFileRead.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/StringFormat.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"
#include "stats/NSDictionaryTalloAdditions.h"
#include "stats/NSMutableURLRequestTalloAdditions.h"
#include "stats/TalloDocument.h"
#include "stats/TalloUtil.h"

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::FileManager;
using platform::foundation::Value;
using platform::net::URLRequest;

namespace {

std::mutex gSharedMutex;
std::shared_ptr<TalloTracker> gShared;

// A missing or non-string entry gives an empty string, so the callers can join the result into
// text without a check.
std::string bundleText(const char* key) {
    const Value value = platform::foundation::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.isString() ? value.stringValue() : std::string();
}

// Unset and empty both count as absent. Trailing slashes are cut because callers append paths that
// begin with one: "host//" becomes "host".
std::optional<std::string> environmentText(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::string text(value);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// Looks for the alpha variable first when alpha is set, then the real one, then the server
// configuration. An alpha phase without its own variable therefore uses the real collector.
std::string collectorBase(const char* realName, const char* alphaName, bool alpha) {
    if (alpha) {
        if (auto text = environmentText(alphaName)) return *text;
    }
    if (auto text = environmentText(realName)) return *text;
    return platform::net::ServerConfiguration::current().logServer;
}

// A fixed set of ASCII blanks, independent of the locale. Unlike std::isspace it accepts negative
// char values, so bytes above 127 in the event file stay part of their line.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

std::shared_ptr<TalloTracker> TalloTracker::sharedTracker() {
    std::lock_guard<std::mutex> guard(gSharedMutex);
    if (!gShared) gShared.reset(new TalloTracker());
    return gShared;
}

std::shared_ptr<TalloTracker> TalloTracker::allocWithZone(void*) { return sharedTracker(); }

std::shared_ptr<TalloTracker> TalloTracker::copyWithZone(void*) {
    return std::static_pointer_cast<TalloTracker>(shared_from_this());
}

void TalloTracker::resetForTesting() {
    std::shared_ptr<TalloTracker> tracker;
    {
        std::lock_guard<std::mutex> guard(gSharedMutex);
        // Moved out under the lock so that the wait below does not block sharedTracker. The local
        // pointer keeps the tracker alive, so the weak references in pending completions still
        // resolve and count inFlight_ down.
        tracker = std::move(gShared);
    }
    if (!tracker) return;
    tracker->stopTracker();
    (void)tracker->waitUntilIdleForTesting(30);
}

TalloTracker::TalloTracker() = default;

TalloTracker::~TalloTracker() {
    if (timer_) timer_->invalidate();
}

// ---- Start and stop ----

void TalloTracker::startTrackerWithAppID_dispatchPeriod_delegate(const std::string& appId, int dispatchPeriod,
                                                                 std::weak_ptr<TalloTrackerDelegate> delegate) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // A second start is ignored together with its arguments; a new application id or period takes
    // effect only after stopTracker.
    if (started_) return;
    started_ = true;
    delegate_ = std::move(delegate);
    appId_ = appId;
    referer_ = "client://" + appId;
    trackerUserAgent_ = appId + "/" + bundleText("CFBundleVersion");
    // requestLCSCookie may have made the queue before the start; it is kept then.
    if (!queue_) queue_ = std::make_shared<platform::dispatch::OperationQueue>();
    // A period of 0 makes no timer, which trackEvent takes as the sign to send right after
    // recording.
    if (dispatchPeriod != 0) {
        // The tracker owns the timer and the timer owns this block, so a strong reference here
        // would keep the tracker alive for good.
        std::weak_ptr<TalloTracker> weak = std::static_pointer_cast<TalloTracker>(shared_from_this());
        timer_ = platform::dispatch::Timer::scheduledTimer(static_cast<double>(dispatchPeriod), true, [weak] {
            if (auto self = weak.lock()) self->sendTapsysRequest();
        });
    }
}

// Leaves queue_ and the event file alone: requests under way still finish, and new events gather
// in the file until the next start.
void TalloTracker::stopTracker() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (timer_) timer_->invalidate();
    timer_.reset();
    started_ = false;
}

void TalloTracker::flush() { sendTapsysRequest(); }

bool TalloTracker::isStarted() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return started_;
}

// ---- Events ----

void TalloTracker::trackEvent_area_action(const std::string& event, const std::string& area, const std::string& action) {
    trackEvent(event, area, action, std::nullopt);
}

void TalloTracker::trackEvent_area_action_documentID(const std::string& event, const std::string& area,
                                                     const std::string& action, const std::string& documentID) {
    // The id travels in a simple document, so both document variants share one path.
    trackEvent_area_action_document(event, area, action, TalloDocument::initWithDocumentID(documentID));
}

void TalloTracker::trackEvent_area_action_document(const std::string& event, const std::string& area,
                                                   const std::string& action,
                                                   const std::shared_ptr<TalloDocument>& document) {
    // Of the document, just the id enters the event line; its type and rank do not. A null
    // document records the event without an id.
    trackEvent(event, area, action, document ? document->documentID() : std::nullopt);
}

void TalloTracker::trackEvent_area_action_touch_view(const std::string& event, const std::string& area,
                                                     const std::string& action,
                                                     const std::shared_ptr<platform::ui::Touch>&,
                                                     const std::shared_ptr<platform::ui::View>&) {
    trackEvent(event, area, action, std::nullopt);
}

void TalloTracker::trackEvent(const std::string& event, const std::string& area, const std::string& action,
                              const std::optional<std::string>& documentID) {
    // While disabled, events are dropped, not saved for later.
    if (isTalloDisable()) return;
    Dictionary parameters{{"nsc", Value(event)},
                          {"a", Value(area + "." + action)},
                          {"m", Value("0")},
                          {"u", Value("about%3Ablank")}};
    // Without an id the "i" parameter is left out entirely, not sent empty.
    if (documentID) parameters["i"] = Value(*documentID);
    addEventToTempFile(NSDictionaryTalloAdditions::toQueryString(parameters, false));
    bool sendNow;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        // Decided under the lock but acted on after its release, so that file work and sending do
        // not hold up users of the settings.
        sendNow = started_ && !timer_;
    }
    if (sendNow) sendTapsysRequest();
}

void TalloTracker::commonLaunchEvent_area_action(const std::string& event, const std::string& area,
                                                 const std::string& action) {
    // The cookie request is asynchronous; the event recorded next does not wait for its answer.
    requestLCSCookie(event);
    trackEvent_area_action(event, area, action);
}

void TalloTracker::commonInitializedEvent_area_initAction_updateAction(const std::string& event, const std::string& area,
                                                                       const std::string& initAction,
                                                                       const std::optional<std::string>& updateAction) {
    commonInitializedEvent_area_initAction_updateAction_versionKey(event, area, initAction, updateAction,
                                                                   kDefaultVersionKey);
}

void TalloTracker::commonInitializedEvent_area_initAction_updateAction_versionKey(
    const std::string& event, const std::string& area, const std::string& initAction,
    const std::optional<std::string>& updateAction, const std::string& versionKey) {
    // The first-launch check must come first because it stores the current version when none is
    // stored. With nothing stored and version "120", initAction is tracked and "120" is saved; a
    // later launch as "121" fails the first check and tracks updateAction, if one was given.
    if (isInitLaunchOfAppVersion(versionKey)) trackEvent_area_action(event, area, initAction);
    else if (updateAction && isUpdateLaunchOfAppVersion(versionKey)) trackEvent_area_action(event, area, *updateAction);
}

std::optional<std::string> TalloTracker::appVersion(const std::string& key) const {
    return platform::foundation::UserDefaults::standardUserDefaults().stringForKey(key);
}

// A missing version removes the key, after which isInitLaunchOfAppVersion answers true again.
void TalloTracker::setAppVersion_versionKey(const std::optional<std::string>& version, const std::string& key) {
    auto& defaults = platform::foundation::UserDefaults::standardUserDefaults();
    if (version) defaults.setObject(Value(*version), key);
    else defaults.removeObjectForKey(key);
    (void)defaults.synchronize();
}

// Not a pure query: a true answer also stores the bundle version, so asking again with the same
// key gives false.
bool TalloTracker::isInitLaunchOfAppVersion(const std::string& key) {
    if (appVersion(key)) return false;
    setAppVersion_versionKey(bundleText("CFBundleVersion"), key);
    return true;
}

bool TalloTracker::isUpdateLaunchOfAppVersion(const std::string& key) const {
    const auto stored = appVersion(key);
    // With nothing stored the answer is false; that case belongs to isInitLaunchOfAppVersion.
    return stored && *stored != bundleText("CFBundleVersion");
}

// ---- Requests ----

bool TalloTracker::isAlpha() const {
    auto text = phase().value_or("");
    // Lower-casing makes "Alpha" and "ALPHA" match too. The unsigned char parameter is needed
    // because std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "alpha";
}

std::string TalloTracker::serverTapsysDomain() const {
    const std::string base = collectorBase("SNAPORA_CLICK_SERVER", "SNAPORA_CLICK_SERVER_ALPHA", isAlpha());
    const auto scheme = base.find("://");
    return scheme == std::string::npos ? base : base.substr(scheme + 3);
}

std::string TalloTracker::serverLCSDomain() const {
    return collectorBase("SNAPORA_PAGE_VIEW_SERVER", "SNAPORA_PAGE_VIEW_SERVER_ALPHA", isAlpha());
}

std::string TalloTracker::requestTapsysURLWithParam(const std::string& line) const {
    return "http://" + serverTapsysDomain() + "/cc?" + line;
}

std::string TalloTracker::requestLCSURLWithPageType(const std::string& pageType) const {
    // Unlike the event URL this one gets no scheme here, so the base has to bring it. pageType is
    // added without escaping and must already fit a query: "main" gives
    // "u=client%3A%2F%2Fmain&EOU".
    return serverLCSDomain() + "/m?u=client%3A%2F%2F" + pageType + "&EOU";
}

std::optional<URLRequest> TalloTracker::tapsysRequestWithEventParam(const std::string& line) const {
    const auto url = platform::foundation::URL::URLWithString(requestTapsysURLWithParam(line));
    if (!url) return std::nullopt;
    URLRequest request(*url);
    {
        // Both texts are written by the start call, possibly on another thread, hence the lock. It
        // is released before serverTapsysDomain, which reads the phase under a lock of its own.
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        request.setValue_forHTTPHeaderField(trackerUserAgent_, "User-Agent");
        request.setValue_forHTTPHeaderField(referer_, "Referer");
    }
    request.setValue_forHTTPHeaderField(serverTapsysDomain(), "Host");
    const std::string nnb = TalloUtil::NNBforLcs();
    // Without a cookie value the header is left out instead of carrying an empty "NNB=;".
    if (!nnb.empty()) request.setValue_forHTTPHeaderField("NNB=" + nnb + ";", "Cookie");
    request.setHTTPMethod("GET");
    return request;
}

std::optional<URLRequest> TalloTracker::lcsRequest(const std::string& pageType) const {
    const auto url = platform::foundation::URL::URLWithString(requestLCSURLWithPageType(pageType));
    if (!url) return std::nullopt;
    URLRequest request(*url);
    const auto profile = platform::foundation::DeviceProfile::current();
    request.setValue_forHTTPHeaderField(
        platform::foundation::stringWithFormat("mApps (%@ %@; %@; %@; %@)", profile.systemName, profile.systemVersion,
                                               UIDeviceTQAdditions::sysInfoByName("hw.machine").value_or("(null)"),
                                               bundleText("CFBundleName"), bundleText("CFBundleVersion")),
        "User-Agent");
    NSMutableURLRequestTalloAdditions::addTrack(request, "NNB");
    return request;
}

void TalloTracker::sendTapsysRequest() {
    if (isTalloDisable()) return;
    std::shared_ptr<platform::dispatch::OperationQueue> queue;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        // Not started: no queue to send on; the events stay in the file.
        if (!started_ || !queue_) return;
        // The copied pointer keeps the queue usable after the lock is released. mutex_ is let go
        // before fileMutex_ is taken, so the two locks are not nested here.
        queue = queue_;
    }
    std::optional<std::vector<std::string>> lines;
    {
        // Reading and deleting happen under one lock; otherwise an event appended between the two
        // steps would be deleted unread. The mutex is recursive because readEventFromTempFile
        // locks it again.
        std::lock_guard<std::recursive_mutex> guard(fileMutex_);
        lines = readEventFromTempFile();
        deleteTempFile();
    }
    // No file means nothing to send; a file with nothing but blanks gives an empty list, and the
    // loop below does nothing.
    if (!lines) return;
    std::weak_ptr<TalloTracker> weak = std::static_pointer_cast<TalloTracker>(shared_from_this());
    for (const auto& line : *lines) {
        const auto request = tapsysRequestWithEventParam(line);
        if (!request) {
            platform::foundation::log("TalloTracker: dropped an event line no URL can carry");
            // The line has already left the file and is not put back, so an unusable line is not
            // tried again on later sends, and the remaining lines still go out.
            continue;
        }
        // Counted before the call, since the completion may run before the call returns and would
        // otherwise take the count below zero.
        inFlight_.fetch_add(1);
        (void)platform::net::URLConnection::sendAsynchronousRequest_queue_completionHandler(
            *request, queue, [weak, line](const auto&, const auto& data, const auto& error) {
                if (auto self = weak.lock()) {
                    // A failed line goes back to the file before the count drops, so
                    // waitUntilIdleForTesting does not report idle while that write is still due.
                    self->operation_data_error(line, data, error);
                    self->inFlight_.fetch_sub(1);
                }
            });
    }
}

void TalloTracker::requestLCSCookie(const std::string& pageType) {
    std::shared_ptr<platform::dispatch::OperationQueue> queue;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        // Made here when needed so that the cookie request works before the start. Event sending
        // still waits, because sendTapsysRequest checks started_ as well.
        if (!queue_) queue_ = std::make_shared<platform::dispatch::OperationQueue>();
        queue = queue_;
    }
    const auto request = lcsRequest(pageType);
    if (!request) return;
    std::weak_ptr<TalloTracker> weak = std::static_pointer_cast<TalloTracker>(shared_from_this());
    inFlight_.fetch_add(1);
    (void)platform::net::URLConnection::sendAsynchronousRequest_queue_completionHandler(
        *request, queue, [weak](const auto&, const auto& data, const auto& error) {
            if (auto self = weak.lock()) {
                // The empty event text marks a request with nothing to save, so a failed cookie
                // request adds no line to the file.
                self->operation_data_error(std::string(), data, error);
                self->inFlight_.fetch_sub(1);
            }
        });
}

void TalloTracker::operation_data_error(const std::string& eventData, const std::optional<Data>&,
                                        const std::optional<platform::foundation::Error>& error) {
    // Only the error decides; the response data is not looked at. The failed line joins the end of
    // whatever has gathered since: with "a" and "b" in the file and "c" failing, the file becomes
    // "a", "b", "c". It goes out with the next send.
    if (error && !eventData.empty()) {
        std::lock_guard<std::recursive_mutex> guard(fileMutex_);
        // One lock spans read and save, so an event added by another thread in between is not
        // overwritten. A missing file, usual right after a send, counts as an empty list.
        auto lines = readEventFromTempFile().value_or(std::vector<std::string>());
        lines.push_back(eventData);
        saveEventToTempFile(lines);
    }
    (void)TalloUtil::NNBforLcs();
}

// ---- Event file ----

std::string TalloTracker::talloFolderPath() { return platform::foundation::Sandbox::current().caches() + "/TQTallo"; }

std::string TalloTracker::talloFilePath() { return talloFolderPath() + "/" + kFileName; }

// True means that the folder is there after the call, whether found or made. A failure is logged,
// and the callers then give up the write.
bool TalloTracker::makeCacheDirectoryIfNotExist() {
    auto& files = FileManager::defaultManager();
    if (files.fileExistsAtPath(talloFolderPath())) return true;
    platform::foundation::Error error;
    if (files.createDirectoryAtPath(talloFolderPath(), true, &error)) return true;
    platform::foundation::log("create temp dir error = " + error.localizedDescription());
    return false;
}

// Only the queue file itself goes: anything else at its name (a folder, a link) is set aside whole.
void TalloTracker::deleteTempFile() { (void)platform::foundation::removeOwnFile(talloFilePath()); }

std::optional<std::vector<std::string>> TalloTracker::readEventFromTempFile() const {
    std::lock_guard<std::recursive_mutex> guard(fileMutex_);
    const auto contents = FileManager::defaultManager().contentsAtPath(talloFilePath());
    // No readable file is nullopt, which differs from a file without lines, an empty list.
    if (!contents) return std::nullopt;
    std::vector<std::string> lines;
    std::string current;
    for (const auto byte : *contents) {
        const char c = static_cast<char>(byte);
        // Blanks of any kind end an entry, so an event line must contain none: "a b" would come
        // back as two events. Runs of blanks add no empty entries.
        if (isSpace(c)) {
            if (!current.empty()) lines.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before it is filled
            // again.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last line has no newline after it, since the writers put separators between lines only.
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// Reads the whole file, adds the line and writes everything back, so the cost of an event grows
// with the lines waiting. A failed write is logged and this event is lost.
void TalloTracker::addEventToTempFile(const std::string& line) {
    std::lock_guard<std::recursive_mutex> guard(fileMutex_);
    auto& files = FileManager::defaultManager();
    const std::string path = talloFilePath();
    std::string text;
    // A file that can be read proves that its folder exists, so the folder is checked only on the
    // other branch. An empty file gets no separator, which avoids a leading newline.
    if (auto existing = files.contentsAtPath(path)) {
        text.assign(existing->begin(), existing->end());
        if (!text.empty()) text += "\n";
    } else if (!makeCacheDirectoryIfNotExist()) {
        return;
    }
    text += line;
    // The whole file is replaced in one step, so a crash never leaves half a line.
    platform::foundation::Error error;
    if (!files.writeDataAtomically(path, Data(text.begin(), text.end()), &error))
        platform::foundation::log("addEvent to temp file error = " + error.localizedDescription());
}

// Replaces the file's content instead of adding to it. nullopt leaves the file untouched, while an
// empty list removes it.
void TalloTracker::saveEventToTempFile(const std::optional<std::vector<std::string>>& lines) {
    if (!lines) return;
    std::lock_guard<std::recursive_mutex> guard(fileMutex_);
    if (lines->empty()) {
        deleteTempFile();
        return;
    }
    if (!makeCacheDirectoryIfNotExist()) return;
    std::string text;
    for (const auto& line : *lines) {
        if (!text.empty()) text += "\n";
        text += line;
    }
    (void)FileManager::defaultManager().writeDataAtomically(talloFilePath(), Data(text.begin(), text.end()));
}

// ---- Properties ----

std::optional<std::string> TalloTracker::userAgent() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // Returned by value so that the copy is made under the lock; a reference would be read after
    // its release.
    return userAgent_;
}
void TalloTracker::setUserAgent(std::optional<std::string> userAgent) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    userAgent_ = std::move(userAgent);
}
std::optional<std::string> TalloTracker::phase() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return phase_;
}
void TalloTracker::setPhase(std::optional<std::string> phase) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    phase_ = std::move(phase);
}
bool TalloTracker::isTalloDisable() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return disabled_;
}
// Affects trackEvent and sendTapsysRequest. Lines already in the file stay there while disabled
// and can go out once the flag is cleared and a send runs.
void TalloTracker::setTalloDisable(bool flag) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    disabled_ = flag;
}

// Waits for the request count first, because a request still under way may not have put its
// completion on the queue yet, and then for the queue, where the last completion may still be
// finishing. False means that time ran out.
bool TalloTracker::waitUntilIdleForTesting(double seconds) {
    std::shared_ptr<platform::dispatch::OperationQueue> queue;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        queue = queue_;
    }
    // The steady clock keeps the limit correct when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (inFlight_.load() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !queue || queue->waitUntilAllOperationsAreFinished(seconds);
}
