/*
 * Fetches the notices from the server, keeps those that may be shown, orders them and starts the
 * popups. checkNotice clears the current popups and starts a thread, where the request, the
 * filtering and the sorting run one after another. The result is then stored on the main queue and
 * displayNotice passes it to TQNoticeUIManager. An unset list marks malformed data and passes
 * through the sorting untouched; the display treats it as empty. The stored list is guarded by
 * mutex_, and the manager must be owned by a shared_ptr because the steps keep it alive through
 * shared_from_this.
 */
#include "notice/legacy/TQNoticeManager.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "foundation/TQJSON.h"
#include "net/TQNetworkActivity.h"
#include "notice/legacy/TQNoticeUIManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLConnection.h"
#include "platform/net/URLRequest.h"

using platform::foundation::Value;

namespace {

std::mutex gSharedMutex;
std::shared_ptr<TQNoticeManager> gShared;
// Seconds in one unit of a notice's displayInterval: at 3600, a server value of 2 becomes 7200
// seconds. Atomic because the background thread reads it while another thread may set it.
std::atomic<std::int32_t> gTimeUnit{3600};

}  // namespace

std::shared_ptr<TQNoticeManager> TQNoticeManager::sharedNoticeManager() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<TQNoticeManager>();
    return gShared;
}

void TQNoticeManager::setTimeInterval(std::int32_t seconds) { gTimeUnit = seconds; }
std::int32_t TQNoticeManager::timeInterval() { return gTimeUnit; }

// Drops only the global reference; a check still running keeps its own manager alive until it
// ends.
void TQNoticeManager::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
    gTimeUnit = 3600;
}

void TQNoticeManager::checkNotice() {
    TQNoticeUIManager::sharedNoticeUIManager()->clear();
    auto self = std::static_pointer_cast<TQNoticeManager>(shared_from_this());
    // The thread is detached and nobody joins it, so the captured pointer is what keeps the
    // manager alive while it works.
    std::thread([self] { self->checkNoticeBackground(); }).detach();
}

// Must not run on the main thread: the request blocks, and the sync call waits for the main queue.
void TQNoticeManager::checkNoticeBackground() {
    const auto sorted = displaySortList(didGetNoticeItemsResult(requestNoticeData()));
    auto self = std::static_pointer_cast<TQNoticeManager>(shared_from_this());
    // Storing synchronously first ensures that displayNotice, queued next, finds the new list.
    platform::dispatch::DispatchQueue::main()->sync([self, sorted] { self->setNoticeList(sorted); });
    platform::dispatch::DispatchQueue::main()->async([self] { self->displayNotice(); });
}

std::optional<std::string> TQNoticeManager::serverDomain() const {
    return platform::net::ServerConfiguration::current().legacyNoticeServer;
}

std::string TQNoticeManager::supportDevice() const { return device == 2 ? "ipad" : "iphone"; }

// An explicitly set language wins over the system's first preferred one. The result goes into the
// request and also becomes each item's language, so switching it switches to another set of read
// and interval marks.
std::string TQNoticeManager::supportLanguage() const {
    if (language && !language->empty()) return *language;
    const auto languages = platform::foundation::Locale::preferredLanguages();
    return languages.empty() ? std::string() : languages.front();
}

std::optional<platform::foundation::URL> TQNoticeManager::requestURL() const {
    const auto base = serverDomain();
    if (!base) return std::nullopt;
    return platform::foundation::URL::URLWithString(*base + "/notice/list.kez?os=" + supportDevice() +
                                                    "&app=" + appId.value_or("(null)") + "&fmt=json&lng=" +
                                                    supportLanguage() + "&api=2.2");
}

// Restores the usual case of the two Chinese script codes, so "ZH-HANS" becomes "zh-Hans"; other
// texts are returned unchanged.
std::string TQNoticeManager::filteringLanguage(const std::string& text) {
    auto lower = [](std::string s) {
        // The cast matters because tolower is undefined for negative char values other than EOF.
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    if (lower(text) == "zh-hans") return "zh-Hans";
    if (lower(text) == "zh-hant") return "zh-Hant";
    return text;
}

// Blocks until the answer arrives. Failures are logged and give nullopt, and the single exit keeps
// the begin and end of the network activity paired on each of these paths.
std::optional<Value> TQNoticeManager::requestNoticeData() {
    TQNetworkActivity::begin();
    std::optional<platform::foundation::Data> data;
    if (const auto url = requestURL()) {
        platform::net::URLRequest request(*url, platform::net::URLRequestCachePolicy::UseProtocolCachePolicy, 10);
        request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumJSONResponseBytes);
        data = platform::net::URLConnection::sendSynchronousRequest(request, nullptr, nullptr);
    }
    std::optional<Value> result;
    if (!data) {
        platform::foundation::log("failed to get notice json data");
    } else {
        const auto parsed = TQJSONObjectFromString(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        if (parsed && parsed->isDictionary() && parsed->asDictionary()->contains("result")) {
            result = (*parsed)["result"];
        } else if (parsed && parsed->isDictionary()) {
            platform::foundation::log("server returned error: " + std::to_string((*parsed)["error"]["code"].integerValue()));
        } else {
            platform::foundation::log("server returned error");
        }
    }
    TQNetworkActivity::end();
    return result;
}

// No result at all gives an empty list, but a result of the wrong shape gives nullopt. One
// malformed entry discards the whole list, including the items already kept.
std::optional<TQNoticeManager::List> TQNoticeManager::didGetNoticeItemsResult(const std::optional<Value>& result) {
    if (result && !result->isDictionary()) {
        platform::foundation::log("exception: NSInvalidArgumentException: the notice result is not a dictionary");
        return std::nullopt;
    }
    List kept;
    const Value& notices = result ? (*result)["notice"] : Value::null();
    if (const auto* list = notices.asArray()) {
        for (const Value& entry : *list) {
            if (!entry.isDictionary()) {
                platform::foundation::log("exception: NSInvalidArgumentException: a notice is not a dictionary");
                return std::nullopt;
            }
            auto item = std::make_shared<TQNoticeItem>(entry);
            // Language, scaled interval and final link must all be in place before shouldDisplay:
            // it looks up marks by language, measures postponement in seconds and rejects event
            // links without a URL.
            item->language = supportLanguage();
            item->displayInterval = item->displayInterval * gTimeUnit;
            platform::foundation::log("[sNoticeItem displayInterval] : " + std::to_string(item->displayInterval));
            if (item->type == TQNoticeTypeEventLink) item->linkUrl = didGetEventLinkURL(item->linkUrl);
            if (item->shouldDisplay()) kept.push_back(std::move(item));
        }
    }
    return kept;
}

// Any maintenance notice displaces everything else. Otherwise one update is chosen and flagged,
// while the remaining notices stay in the list in server order.
std::optional<TQNoticeManager::List> TQNoticeManager::displaySortList(const std::optional<List>& list) {
    if (!list) return std::nullopt;
    List maintenance;
    for (const auto& item : *list) {
        if (item->type == TQNoticeTypeMaintenance) maintenance.push_back(item);
    }
    if (!maintenance.empty()) return maintenance;
    List updates;
    for (const auto& item : *list) {
        if (item->type == TQNoticeTypeUpdate) updates.push_back(item);
    }
    if (updates.empty()) return *list;
    // Descending order of the version text; the stable sort leaves equal versions in server order.
    // The first forced update found below is therefore the foremost one in this order.
    std::stable_sort(updates.begin(), updates.end(), [](const auto& a, const auto& b) { return a->updateVersion > b->updateVersion; });
    std::shared_ptr<TQNoticeItem> chosen;
    for (const auto& item : updates) {
        if (item->isForceUpdate()) {
            chosen = item;
            break;
        }
    }
    // With no forced update, the front one is chosen and takes the shortest interval of all
    // updates: if it has 7200 and another has 3600, it gets 3600. Negative intervals are passed
    // over, and if all are negative nothing is chosen and the list stays as it was.
    if (!chosen) {
        std::optional<std::int32_t> smallest;
        for (const auto& item : updates) {
            if (item->displayInterval >= 0 && (!smallest || item->displayInterval < *smallest)) smallest = item->displayInterval;
        }
        if (smallest) {
            chosen = updates.front();
            chosen->displayInterval = *smallest;
        }
    }
    if (!chosen) return *list;
    // The items are shared, so this flag and the interval above also change the object held in the
    // list passed in.
    chosen->update = true;
    List result = *list;
    // Searches from the back; the test before the decrement stops the unsigned index at 0 without
    // wrapping. A forced update moves to the front, any other keeps its place.
    for (std::size_t i = result.size(); i-- > 0;) {
        if (result[i]->type == TQNoticeTypeUpdate && result[i]->seq == chosen->seq) {
            result[i] = chosen;
            if (chosen->isForceUpdate()) {
                result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
                result.insert(result.begin(), chosen);
            }
            break;
        }
    }
    return result;
}

// The delegate may substitute the link. The original is kept when the delegate is gone or returns
// nothing. During a check this call arrives on the background thread.
std::optional<platform::foundation::URL> TQNoticeManager::didGetEventLinkURL(const std::optional<platform::foundation::URL>& url) {
    if (auto receiver = delegate.lock()) {
        if (auto replaced = receiver->noticeManager_willShowEventPageWithURL(*this, url)) return replaced;
    }
    return url;
}

void TQNoticeManager::setNoticeList(std::optional<List> list) {
    std::lock_guard lock(mutex_);
    noticeList_ = std::move(list);
}

// Returns a copy of the list, so callers can walk it without the lock; the items themselves are
// still shared.
std::optional<TQNoticeManager::List> TQNoticeManager::noticeList() const {
    std::lock_guard lock(mutex_);
    return noticeList_;
}

void TQNoticeManager::debugPrint() const {
    // An unset list prints as "(null)" and an empty one as "()", which tells malformed data from
    // nothing to show.
    std::string text = "(null)";
    if (const auto list = noticeList()) {
        text = "(";
        for (std::size_t i = 0; i < list->size(); ++i) {
            text += i == 0 ? "\n    " : ",\n    ";
            text += (*list)[i] ? (*list)[i]->description() : std::string("(null)");
        }
        text += list->empty() ? ")" : "\n)";
    }
    platform::foundation::log("notice list = " + text);
}

// The list and the event page are handed over before showNextNotice so that they are in place when
// it runs. The event page is held weakly, so a null pointer is passed once it is gone.
void TQNoticeManager::displayNotice() {
    auto popups = TQNoticeUIManager::sharedNoticeUIManager();
    popups->setNoticeList(noticeList().value_or(List{}));
    popups->setEventViewController(eventViewController.lock());
    popups->showNextNotice();
}
