/*
 * Carries the events of a URLLoader from the network thread to a run loop, an operation queue or a
 * dispatch queue. Each way of starting a connection picks a target and a client: the client turns
 * loader events into closures, enqueue() stores them in calls_, and runNextCall() runs them on the
 * target one at a time and in order. The target has to be chosen before the start, because the
 * setters do nothing afterwards. cancel() drops the waiting calls and stops the loader.
 * Synchronous loads use no connection: their client wakes the blocked caller through a condition
 * variable.
 */
#include "platform/net/URLConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WorkTracker.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/InputStream.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/URLLoader.h"

namespace platform::net {

using platform::dispatch::DispatchQueue;
using platform::dispatch::OperationQueue;
using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Error;

// Where a connection's calls run: a run loop (the default: the creating thread's), an operation
// queue or a dispatch queue.
struct URLConnection::Target {
    // Weak, so a connection does not keep a loop alive after its thread; post() then finds nothing
    // to lock and answers false.
    std::weak_ptr<RunLoop> runLoop;
    std::shared_ptr<OperationQueue> operationQueue;
    std::shared_ptr<DispatchQueue> dispatchQueue;

    // False when the target is gone (a run loop whose thread ended).
    bool post(std::function<void()> task) const {
        // The setters clear the whole target before filling one member, so at most one of the
        // three is set and the order of these checks decides nothing.
        if (dispatchQueue) {
            dispatchQueue->async(std::move(task));
            return true;
        }
        if (operationQueue) {
            operationQueue->addOperationWithBlock(std::move(task));
            return true;
        }
        if (auto loop = runLoop.lock()) {
            loop->post(std::move(task));
            return true;
        }
        return false;
    }
};

// Hands the load's news to the connection's delegate, on the connection's target.
class URLConnection::DelegateClient final : public URLLoaderClient {
public:
    explicit DelegateClient(std::shared_ptr<URLConnection> connection) : connection_(std::move(connection)) {}

    // The loader gets its answer through reply, called later on the target. Without a delegate the
    // request goes on unchanged; a delegate that answers nullopt has that passed to the loader,
    // and currentRequest_ keeps its old value. If the connection is cancelled first, the waiting
    // call is dropped and reply is not called.
    void loaderWillSendRequest(const URLRequest& request, const std::optional<HTTPURLResponse>& redirectResponse,
                               RequestReply reply) override {
        auto connection = connection_;
        connection->enqueue([connection, request, redirectResponse, reply = std::move(reply)] {
            std::optional<URLRequest> answer = request;
            if (auto delegate = connection->delegate_.lock()) {
                answer = delegate->connection_willSendRequest_redirectResponse(*connection, request,
                                                                               redirectResponse ? &*redirectResponse : nullptr);
            }
            if (answer) {
                // currentRequest() may read this from another thread. The lock ends before reply
                // runs, so the loader is not entered with mutex_ held.
                std::lock_guard lock(connection->mutex_);
                connection->currentRequest_ = *answer;
            }
            reply(std::move(answer));
        });
    }

    void loaderNeedsNewBodyStream(const URLRequest& request, StreamReply reply) override {
        auto connection = connection_;
        connection->enqueue([connection, request, reply = std::move(reply)] {
            std::shared_ptr<InputStream> stream;
            // A delegate that is gone leaves the stream null, and reply is still called so that
            // the loader is not left waiting.
            if (auto delegate = connection->delegate_.lock()) stream = delegate->connection_needNewBodyStream(*connection, request);
            reply(std::move(stream));
        });
    }

    void loaderDidReceiveResponse(const HTTPURLResponse& response) override {
        call([response](URLConnectionDelegate& d, URLConnection& c) { d.connection_didReceiveResponse(c, response); });
    }
    void loaderDidReceiveData(Data data) override {
        call([data = std::move(data)](URLConnectionDelegate& d, URLConnection& c) { d.connection_didReceiveData(c, data); });
    }
    void loaderDidSendBodyData(std::int64_t written, std::int64_t total, std::int64_t expected) override {
        call([=](URLConnectionDelegate& d, URLConnection& c) {
            d.connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(c, written, total, expected);
        });
    }
    void loaderDidFinish() override {
        call([](URLConnectionDelegate& d, URLConnection& c) { d.connectionDidFinishLoading(c); });
    }
    void loaderDidFail(const Error& error) override {
        call([error](URLConnectionDelegate& d, URLConnection& c) { d.connection_didFailWithError(c, error); });
    }

private:
    template <class F>
    void call(F f) {
        auto connection = connection_;
        connection->enqueue([connection, f = std::move(f)] {
            // The delegate is looked up when the call runs, not when it is queued, so one that
            // died in between is skipped. The locked pointer keeps it alive for the length of the
            // call.
            if (auto delegate = connection->delegate_.lock()) f(*delegate, *connection);
        });
    }

    // Strong, so a started connection lives as long as its client even if the caller drops the
    // returned pointer.
    std::shared_ptr<URLConnection> connection_;
};

// Collects the whole answer on the network thread and hands it to a completion handler once.
class URLConnection::BlockClient final : public URLLoaderClient {
public:
    BlockClient(std::shared_ptr<URLConnection> connection, CompletionHandler handler)
        : connection_(std::move(connection)), handler_(std::move(handler)) {}

    void loaderWillSendRequest(const URLRequest& request, const std::optional<HTTPURLResponse>&, RequestReply reply) override {
        // There is no delegate to ask, so the request is accepted unchanged, directly on the
        // network thread.
        reply(request);
    }
    void loaderNeedsNewBodyStream(const URLRequest&, StreamReply reply) override { reply(nullptr); }
    void loaderDidReceiveResponse(const HTTPURLResponse& response) override {
        response_ = response;
        // A further response starts the body afresh, so the handler gets the bytes of the last one
        // and not a mix.
        data_.clear();
    }
    void loaderDidReceiveData(Data data) override { data_.insert(data_.end(), data.begin(), data.end()); }
    void loaderDidSendBodyData(std::int64_t, std::int64_t, std::int64_t) override {}
    void loaderDidFinish() override {
        connection_->enqueue([handler = handler_, response = response_, data = std::move(data_)] { handler(response, data, std::nullopt); });
    }
    void loaderDidFail(const Error& error) override {
        // The response is passed along if one had arrived, but the partial body is not: nullopt
        // data together with an error marks the failure.
        connection_->enqueue([handler = handler_, response = response_, error] { handler(response, std::nullopt, error); });
    }

private:
    std::shared_ptr<URLConnection> connection_;
    CompletionHandler handler_;
    std::optional<HTTPURLResponse> response_;
    Data data_;
};

// Named, not anonymous: FileClient, a member of URLConnection, holds one.
namespace url_connection {

// Deletes a downloaded file unless someone took it.
struct FileGuard {
    std::string path;
    // Set just before the handler runs. If that call is dropped by a cancel or a lost target, the
    // last owner of the guard goes with this still false and the file is deleted.
    bool kept = false;
    ~FileGuard() {
        if (!kept && !path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace url_connection
using url_connection::FileGuard;

// Writes the body into a temporary file on the network thread; the handler gets its path.
class URLConnection::FileClient final : public URLLoaderClient {
public:
    FileClient(std::shared_ptr<URLConnection> connection, DownloadCompletionHandler handler)
        : connection_(std::move(connection)), handler_(std::move(handler)) {}
    // Covers a load that is dropped without finishing or failing; after either of those the
    // descriptor is already closed.
    ~FileClient() override { closeFile(); }

    void loaderWillSendRequest(const URLRequest& request, const std::optional<HTTPURLResponse>&, RequestReply reply) override {
        reply(request);
    }
    void loaderNeedsNewBodyStream(const URLRequest&, StreamReply reply) override { reply(nullptr); }

    void loaderDidReceiveResponse(const HTTPURLResponse& response) override {
        response_ = response;
        // Both steps are needed because ftruncate does not move the write position. After 100
        // bytes of a first body, a second body of 20 would otherwise start at offset 100 and leave
        // a file of 120 bytes that begins with 100 zeros.
        if (fd_ >= 0) {
            // A further answer replaces the body written so far.
            if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) writeError_ = errno;
            return;
        }
        Error error;
        const auto path = platform::foundation::FileManager::defaultManager().createUniqueTemporaryFile(
            platform::foundation::Sandbox::current().tmp(), "LoadingURL.", {}, &error);
        if (path) fd_ = ::open(path->c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);  // its own fresh file, never a link
        if (!path || fd_ < 0) {
            // errno is saved before unlink() can change it. With no file at all, ENOSPC is
            // reported. The load itself runs on: loaderDidReceiveData() skips its bytes and
            // loaderDidFinish() turns the saved error into a failure.
            writeError_ = path ? errno : ENOSPC;
            if (path) ::unlink(path->c_str());
            return;
        }
        guard_ = std::make_shared<FileGuard>();
        guard_->path = *path;
    }

    void loaderDidReceiveData(Data data) override {
        // After the first failed write the rest of the body is discarded, since later bytes would
        // land at the wrong place in the file.
        if (fd_ < 0 || writeError_) return;
        std::size_t written = 0;
        // write() may take less than it is given: of 10000 bytes it may accept 4096, and the next
        // turn then offers the remaining 5904 from offset 4096. An interrupted call is repeated.
        while (written < data.size()) {
            const ssize_t count = ::write(fd_, data.data() + written, data.size() - written);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                // A count of 0 need not set errno, and a writeError_ of 0 would read as success,
                // so EIO stands in.
                writeError_ = errno ? errno : EIO;
                return;
            }
            written += static_cast<std::size_t>(count);
        }
    }
    void loaderDidSendBodyData(std::int64_t, std::int64_t, std::int64_t) override {}

    void loaderDidFinish() override {
        // Closed before the handler is queued, so whoever receives the path does not share the
        // file with an open writer.
        closeFile();
        if (writeError_) return report(Error::posix(writeError_, guard_ ? guard_->path : std::string()));
        connection_->enqueue([handler = handler_, response = response_, guard = guard_] {
            // Ownership passes to the handler here, and from now on deleting the file is its task.
            // Without a response there is no guard, and the handler gets neither path nor error.
            if (guard) guard->kept = true;
            handler(response, guard ? std::optional<std::string>(guard->path) : std::nullopt, std::nullopt);
        });
        // Leaves the queued call as the guard's last owner, so dropping that call deletes the file
        // even while this client lives on.
        guard_.reset();
    }
    void loaderDidFail(const Error& error) override {
        closeFile();
        report(error);
    }

private:
    void report(const Error& error) {
        guard_.reset();  // the partial file goes at once
        connection_->enqueue([handler = handler_, response = response_, error] { handler(response, std::nullopt, error); });
    }
    void closeFile() {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second call harmless: the destructor calls this again after a finish, when the
        // same number may already belong to another open file.
        fd_ = -1;
    }

    std::shared_ptr<URLConnection> connection_;
    DownloadCompletionHandler handler_;
    std::optional<HTTPURLResponse> response_;
    std::shared_ptr<FileGuard> guard_;
    int fd_ = -1;
    // The errno of a failed file step, or 0 while there has been none.
    int writeError_ = 0;
};

namespace {

// Answers the synchronous caller from the network thread.
class SynchronousClient final : public URLLoaderClient {
public:
    void loaderWillSendRequest(const URLRequest& request, const std::optional<HTTPURLResponse>&, RequestReply reply) override {
        reply(request);
    }
    void loaderNeedsNewBodyStream(const URLRequest&, StreamReply reply) override { reply(nullptr); }
    void loaderDidReceiveResponse(const HTTPURLResponse& response) override {
        // The network thread writes these members and the waiting caller reads them, hence the
        // lock in each callback that touches them.
        std::lock_guard lock(mutex);
        this->response = response;
        data.clear();
    }
    void loaderDidReceiveData(Data bytes) override {
        std::lock_guard lock(mutex);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    void loaderDidSendBodyData(std::int64_t, std::int64_t, std::int64_t) override {}
    void loaderDidFinish() override { end(std::nullopt); }
    void loaderDidFail(const Error& failure) override { end(failure); }

    void end(std::optional<Error> failure) {
        {
            // done changes under the mutex, so the waiter cannot miss it between testing its
            // condition and going to sleep. The error is stored first and is therefore in place
            // when done is seen.
            std::lock_guard lock(mutex);
            error = std::move(failure);
            done = true;
        }
        cv.notify_all();
    }

    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<HTTPURLResponse> response;
    Data data;
    std::optional<Error> error;
};

}  // namespace

// The target starts empty; the creating function fills it before the load starts.
URLConnection::URLConnection(const URLRequest& request, std::weak_ptr<URLConnectionDelegate> delegate)
    : originalRequest_(request), delegate_(std::move(delegate)), target_(std::make_unique<Target>()), currentRequest_(request) {}

URLConnection::~URLConnection() = default;

std::optional<Data> URLConnection::sendSynchronousRequest(const URLRequest& request, HTTPURLResponse* response, Error* error) {
    // Cleared first, so a failed load leaves an empty response even if one had arrived. On success
    // an empty body comes back as empty Data, and nullopt is kept for failure.
    if (response) *response = HTTPURLResponse();
    // The client's callbacks arrive on the network thread, so waiting there would block the very
    // thread that has to set done.
    if (NetworkThread::shared().isCurrent()) {
        platform::foundation::log("URLConnection: a synchronous load on the network thread would never end; refused");
        if (error) *error = URLError(kURLErrorUnknown, request.URL().absoluteString());
        return std::nullopt;
    }
    auto client = std::make_shared<SynchronousClient>();
    auto loader = URLLoader::create(request, client);
    loader->start();
    {
        // The wait is on a thread the dispatch layer does not know.
        platform::dispatch::WorkTracker::WaitScope waiting;
        std::unique_lock lock(client->mutex);
        // The condition is tested before sleeping, so a load that ended before this point does not
        // hang the caller, and spurious wakeups are ignored.
        client->cv.wait(lock, [&] { return client->done; });
    }
    std::lock_guard lock(client->mutex);
    if (client->error) {
        if (error) *error = *client->error;
        return std::nullopt;
    }
    if (response && client->response) *response = *client->response;
    return std::move(client->data);
}

std::shared_ptr<URLConnection> URLConnection::initWithRequest_delegate_startImmediately(
    const URLRequest& request, std::weak_ptr<URLConnectionDelegate> delegate, bool startImmediately) {
    std::shared_ptr<URLConnection> connection(new URLConnection(request, std::move(delegate)));
    // Calls go to the loop of the thread that creates the connection. With startImmediately false,
    // the caller can still choose another target before start().
    connection->target_->runLoop = RunLoop::current().shared_from_this();
    if (startImmediately) connection->start();
    return connection;
}

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest_delegate(const URLRequest& request,
                                                                             std::weak_ptr<URLConnectionDelegate> delegate) {
    return initWithRequest_delegate_startImmediately(request, std::move(delegate), true);
}

std::shared_ptr<URLConnection> URLConnection::sendAsynchronousRequest_queue_completionHandler(
    const URLRequest& request, std::shared_ptr<OperationQueue> queue, CompletionHandler handler) {
    std::shared_ptr<URLConnection> connection(new URLConnection(request, {}));
    // Has to come before startWithClient(), which sets started_ and so closes the target to
    // changes.
    connection->setDelegateQueue(std::move(queue));
    connection->startWithClient(std::make_shared<BlockClient>(connection, std::move(handler)));
    return connection;
}

std::shared_ptr<URLConnection> URLConnection::sendAsynchronousRequest_queue_completionHandler(
    const URLRequest& request, std::shared_ptr<DispatchQueue> queue, CompletionHandler handler) {
    std::shared_ptr<URLConnection> connection(new URLConnection(request, {}));
    connection->setDelegateDispatchQueue(std::move(queue));
    connection->startWithClient(std::make_shared<BlockClient>(connection, std::move(handler)));
    return connection;
}

std::shared_ptr<URLConnection> URLConnection::downloadToTemporaryFile(const URLRequest& request, std::shared_ptr<DispatchQueue> queue,
                                                                      DownloadCompletionHandler handler) {
    std::shared_ptr<URLConnection> connection(new URLConnection(request, {}));
    connection->setDelegateDispatchQueue(std::move(queue));
    // The path in the handler's answer is a file it then owns; see FileGuard for what happens when
    // the handler does not run.
    connection->startWithClient(std::make_shared<FileClient>(connection, std::move(handler)));
    return connection;
}

void URLConnection::scheduleInRunLoop(RunLoop& runLoop) {
    // enqueue() reads the target without a lock from the network thread, so it must not change
    // once the load has started.
    if (started_) return;
    *target_ = Target{};
    target_->runLoop = runLoop.shared_from_this();
}

void URLConnection::setDelegateQueue(std::shared_ptr<OperationQueue> queue) {
    // A null queue is ignored, and the target chosen earlier stays.
    if (started_ || !queue) return;
    *target_ = Target{};
    target_->operationQueue = std::move(queue);
}

void URLConnection::setDelegateDispatchQueue(std::shared_ptr<DispatchQueue> queue) {
    if (started_ || !queue) return;
    *target_ = Target{};
    target_->dispatchQueue = std::move(queue);
}

void URLConnection::start() {
    // shared_from_this() requires that a shared_ptr already owns the connection, as the creating
    // functions see to.
    auto self = std::static_pointer_cast<URLConnection>(shared_from_this());
    startWithClient(std::make_shared<DelegateClient>(self));
}

void URLConnection::startWithClient(std::shared_ptr<URLLoaderClient> client) {
    // exchange() lets one caller through when several threads start at once. A connection loads
    // once: a repeated start, or a start after cancel(), does nothing.
    if (cancelled_ || started_.exchange(true)) return;
    auto loader = URLLoader::create(originalRequest_, std::move(client));
    {
        std::lock_guard lock(mutex_);
        // Stored before the loader starts, so a cancel() from the very first callback finds it.
        loader_ = loader;
    }
    loader->start();
}

void URLConnection::cancel() {
    if (cancelled_.exchange(true)) return;
    std::shared_ptr<URLLoader> loader;
    {
        std::lock_guard lock(mutex_);
        loader = std::move(loader_);
        // Waiting calls are dropped, so a cancelled connection reports neither an end nor a
        // failure; a call already running completes.
        calls_.clear();
    }
    // Done after the lock is released, so that whatever the loader does in response can take
    // mutex_ again.
    if (loader) loader->cancel();
}

URLRequest URLConnection::currentRequest() const {
    std::lock_guard lock(mutex_);
    return currentRequest_;
}

void URLConnection::enqueue(std::function<void()> call) {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        calls_.push_back(std::move(call));
        // callPosted_ is true while a runNextCall() is posted or running. With A, B and C queued,
        // A posts it and B and C just wait; each run then posts the next. This keeps calls in
        // order and apart even on a target that runs tasks in parallel.
        if (callPosted_) return;
        callPosted_ = true;
    }
    auto self = std::static_pointer_cast<URLConnection>(shared_from_this());
    if (!target_->post([self] { self->runNextCall(); })) {
        // Nobody is left to hear the load: stop it.
        cancel();
    }
}

void URLConnection::runNextCall() {
    std::function<void()> call;
    {
        std::lock_guard lock(mutex_);
        // A cancel may have come between posting and running, so the queue is looked at again.
        if (calls_.empty() || cancelled_) {
            callPosted_ = false;
            return;
        }
        call = std::move(calls_.front());
        calls_.pop_front();
    }
    // Runs without the lock, because the call may itself take mutex_, as the one from
    // loaderWillSendRequest() does, or cancel the connection.
    call();
    {
        std::lock_guard lock(mutex_);
        // Testing for an empty queue and clearing the flag under one lock loses no call: a
        // concurrent enqueue() either adds its call before this test or sees the flag cleared and
        // posts anew.
        if (calls_.empty() || cancelled_) {
            callPosted_ = false;
            return;
        }
    }
    // One call per turn, so the target's other work (timers, a stop) runs in between.
    auto self = std::static_pointer_cast<URLConnection>(shared_from_this());
    if (!target_->post([self] { self->runNextCall(); })) cancel();
}

Error URLConnection::errorForTransferFailureForTesting(int curlCode, long systemErrno, const std::string& urlText) {
    // Passes straight to the loader's mapping, so tests can check error codes without a transfer.
    return URLLoader::errorForTransferFailure(curlCode, systemErrno, urlText);
}

}  // namespace platform::net
