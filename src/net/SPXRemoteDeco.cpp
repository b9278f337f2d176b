/*
 * Preloads single images into the disk cache, with one instance for each download.
 * preLoadImageWithURL_withScope skips a key that is already pending, and setPreloadURL_withScope
 * either takes the cached image or queues an operation. The operation reports to
 * operation_data_error, which stores the data and removes the instance from the pending table.
 * That table is shared by the class under one mutex, while the members of an instance have no lock
 * of their own.
 */
#include "net/SPXRemoteDeco.h"

#include <map>
#include <mutex>

#include "foundation/NSURLSPXAdditions.h"
#include "net/SPXURLConnectionOperation.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/graphics/Image.h"
#include "platform/net/URLRequest.h"

using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::Value;
using FoundationURL = platform::foundation::URL;

namespace {

struct ClassState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<SPXRemoteDeco>> pending;
};

ClassState& classState() {
    static ClassState state;
    return state;
}

platform::dispatch::OperationQueue& preloadQueue() {
    static platform::dispatch::OperationQueue* queue = [] {
        // Allocated once and not deleted, so the queue is still usable while other static objects
        // are destroyed at exit.
        auto* made = new platform::dispatch::OperationQueue();
        made->setMaxConcurrentOperationCount(2);
        made->setName("SPXRemoteDeco");
        return made;
    }();
    return *queue;
}

std::string keyFor(const FoundationURL& url, const std::string& scope) {
    return NSURLSPXAdditions::SPXRemoteImageKey(url, scope);
}

}  // namespace

void SPXRemoteDeco::preLoadImageWithURL_withScope(const std::optional<FoundationURL>& url, const std::string& scope) {
    if (!url) return;
    const std::string key = keyFor(*url, scope);
    {
        std::lock_guard lock(classState().mutex);
        if (classState().pending.count(key)) return;
    }
    auto instance = std::make_shared<SPXRemoteDeco>();
    if (instance->setPreloadURL_withScope(*url, scope)) return;  // cached: nothing pending
    std::lock_guard lock(classState().mutex);
    classState().pending.emplace(key, std::move(instance));
}

void SPXRemoteDeco::suspendPreloadQueue(bool suspend) { preloadQueue().setSuspended(suspend); }

bool SPXRemoteDeco::isPreloadQueueSuspendedForTesting() { return preloadQueue().isSuspended(); }

std::size_t SPXRemoteDeco::pendingCountForTesting() {
    std::lock_guard lock(classState().mutex);
    return classState().pending.size();
}

void SPXRemoteDeco::resetForTesting() {
    std::map<std::string, std::shared_ptr<SPXRemoteDeco>> dropped;
    {
        std::lock_guard lock(classState().mutex);
        // Swapping empties the table under the lock but leaves the instances alive in the local
        // map. They are destroyed when this function returns, after the wait and with the mutex
        // free, which matters because operation_data_error takes the same mutex.
        dropped.swap(classState().pending);
    }
    // Resumed first, so a suspension left over from a test neither holds back the queue during the
    // wait below nor carries over into the next test.
    preloadQueue().setSuspended(false);
    preloadQueue().cancelAllOperations();
    (void)preloadQueue().waitUntilAllOperationsAreFinished(10);
}

SPXRemoteDeco::~SPXRemoteDeco() {
    // operation_data_error clears mOperation when a download reports, so this cancels only one
    // that has not reported yet.
    if (mOperation) mOperation->cancel();
}

std::string SPXRemoteDeco::description() const {
    return "<SPXRemoteDeco " + (mURL ? mURL->absoluteString() : std::string("(null)")) + " " + mScope + ">";
}

bool SPXRemoteDeco::setPreloadURL_withScope(const FoundationURL& url, const std::string& scope) {
    mURL = url;
    mScope = scope;
    // A hit returns before an operation is made; the true result tells the caller that there is
    // nothing to keep in the pending table.
    if (auto cached = TQDiskCache::sharedDiskCache()->imageForRemoteURL_scope(url, scope)) {
        mImage = std::move(cached);
        return true;
    }
    auto operation = std::make_shared<SPXURLConnectionOperation>();
    {
        platform::net::URLRequest request(url);
        request.setMaximumResponseBytes(platform::net::URLRequest::kMaximumImageResponseBytes);
        operation->setRequest(std::move(request));
    }
    operation->setQueuePriority(platform::dispatch::OperationQueuePriority::Low);
    // shared_from_this requires that a shared_ptr already owns this instance, so it cannot be
    // preloaded from a stack object.
    operation->setDelegate(std::static_pointer_cast<SPXRemoteDeco>(shared_from_this()));
    operation->setSelector(SPXOperationSelector{
        "operation:data:error:", [](platform::foundation::Object& delegate, SPXURLConnectionOperation& operation,
                                    const std::optional<Value>& data, const std::optional<Error>& error) {
            // The cast holds because the delegate set just above is this SPXRemoteDeco.
            static_cast<SPXRemoteDeco&>(delegate).operation_data_error(operation, data, error);
        }});
    // Must come before addOperation: operation_data_error drops the result of any operation that
    // is not the current mOperation, so a quick download could otherwise report in vain.
    setOperation(operation);
    preloadQueue().addOperation(operation);
    return false;
}

void SPXRemoteDeco::setOperation(std::shared_ptr<SPXURLConnectionOperation> operation) {
    // Setting the same operation again must not cancel it; a different one, or null, cancels the
    // old one.
    if (mOperation && mOperation != operation) mOperation->cancel();
    mOperation = std::move(operation);
}

void SPXRemoteDeco::keepConnection() {
    // The flag can be set only while the download is executing, and operation_data_error clears it
    // again when the result arrives.
    if (mOperation && mOperation->isExecuting()) mKeepConnection = true;
}

void SPXRemoteDeco::operation_data_error(SPXURLConnectionOperation& operation, const std::optional<Value>& data,
                                         const std::optional<Error>& error) {
    // A replaced operation may still report. Its data must not be stored under the URL that is set
    // now, nor may it clear the operation that took its place.
    if (mOperation.get() != &operation) return;
    auto self = shared_from_this();  // the table entry may be the last owner
    mOperation.reset();
    mKeepConnection = false;
    mError = error;
    const Data* bytes = data ? data->asData() : nullptr;
    // Empty data is not stored, so an empty response does not become a cached image.
    if (bytes && !bytes->empty() && mURL)
        (void)TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(*bytes, mURL, mScope);
    if (!mURL) return;
    // Declared after self and therefore released before it: if the erase leaves self as the last
    // owner, the instance is destroyed with the mutex free.
    std::lock_guard lock(classState().mutex);
    auto& pending = classState().pending;
    // The key may belong to another instance, since setPreloadURL_withScope can also be called
    // without the table. Comparing the pointer keeps that entry in place.
    if (auto it = pending.find(keyFor(*mURL, mScope)); it != pending.end() && it->second.get() == this)
        pending.erase(it);
}
