/*
 * Runs one HTTP exchange inside main and turns its end into a single call of the delegate's
 * method. While runExchange blocks, the connection's calls arrive on the operation's thread: a
 * response empties mData, body data is appended to it, and didFinishLoading or didFail passes the
 * outcome to deliverResult. Application notifications come in from elsewhere and reach the
 * connection through performOnOperationThread.
 */
#include "net/SPXURLConnectionOperation.h"

#include <utility>

#include "net/SPXNetworkActivity.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/URLError.h"

using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Error;
using platform::foundation::Notification;
using platform::foundation::Value;
using platform::net::HTTPURLResponse;
using platform::net::URLConnection;
using platform::net::URLRequest;

namespace {

// Atomic because operations may be made on one thread while another changes the value. The
// constructor reads it once, so a change leaves existing operations as they are.
std::atomic<double> gDefaultTimeoutInterval{SPXURLConnectionOperation::kDefaultTimeoutInterval};

}  // namespace

SPXURLConnectionOperation::SPXURLConnectionOperation() : SPXConnectionOperationBase(gDefaultTimeoutInterval.load()) {}

SPXURLConnectionOperation::~SPXURLConnectionOperation() = default;

void SPXURLConnectionOperation::setDefaultTimeoutIntervalForTesting(std::optional<double> seconds) {
    gDefaultTimeoutInterval.store(seconds.value_or(kDefaultTimeoutInterval));
}

// ---- The exchange ----------------------------------------------------------------------------

void SPXURLConnectionOperation::main() {
    if (isCancelled()) return;
    RunLoop::main().post([] { SPXNetworkActivity::begin(); });
    willStart();
    // Blocks until the exchange ends, so the end posted below pairs with the begin above, also
    // when the operation is cancelled midway.
    runExchange(platform::net::URLError(platform::net::kURLErrorBadURL), true);
    RunLoop::main().post([] { SPXNetworkActivity::end(); });
}

void SPXURLConnectionOperation::performOnOperationThread(std::function<void(SPXURLConnectionOperation&)> step) {
    // The base's step takes the base type; the wrapper casts it back, so steps can use this
    // class's members.
    SPXConnectionOperationBase::performOnOperationThread(
        [step = std::move(step)](SPXConnectionOperationBase& self) { step(static_cast<SPXURLConnectionOperation&>(self)); });
}

// ---- Connection calls ------------------------------------------------------------------------

std::optional<URLRequest> SPXURLConnectionOperation::connection_willSendRequest_redirectResponse(
    URLConnection&, const URLRequest& request, const HTTPURLResponse* redirectResponse) {
    resetTimer();
    return willSendRequest_redirectResponse(request, redirectResponse);
}

void SPXURLConnectionOperation::connection_didReceiveResponse(URLConnection&, const HTTPURLResponse& response) {
    // The response is recorded and the buffer emptied before the hook runs, so a subclass sees the
    // new response and no bytes of an earlier one, such as that of a connection before a restart.
    recordResponse(response);
    resetBuffer(mData, response.expectedContentLength());
    mTotalBytesRead = 0;
    didReceiveResponse();
    resetTimer();
}

void SPXURLConnectionOperation::connection_didReceiveData(URLConnection&, const Data& data) {
    // Appended before the hook, so receivedData() already includes this piece when didReceiveData
    // runs.
    mData.insert(mData.end(), data.begin(), data.end());
    didReceiveData(data);
    countReceivedBytes(static_cast<int>(data.size()));
}

// ---- Result ----------------------------------------------------------------------------------

void SPXURLConnectionOperation::deliverResult(const std::optional<Value>& result, const std::optional<Error>& error) {
    if (isCancelled() || !mSelector) return;
    // The locked pointer keeps the delegate alive for the length of the call.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    mSelector.method(*delegate, *this, result, error);
}

void SPXURLConnectionOperation::didFail() { deliverResult(std::nullopt, mError); }

void SPXURLConnectionOperation::didFinishLoading() {
    const auto answer = response();
    // The body of a 404 is dropped here; a 500, by contrast, goes on below with its body.
    if (answer && answer->statusCode() == 404) {
        deliverResult(std::nullopt, mError);
        return;
    }
    deliverResult(Value(mData), mError);
}

// ---- Application state -----------------------------------------------------------------------

void SPXURLConnectionOperation::applicationDidEnterBackground(const Notification&) {
    // Stopped at once on the notifying thread, so the time-out does not run on while the
    // suspension waits for its turn.
    cancelTimer();
    performOnOperationThread([](SPXURLConnectionOperation& self) { self.suspendConnection(); });
}

void SPXURLConnectionOperation::applicationWillEnterForeground(const Notification&) {
    performOnOperationThread([](SPXURLConnectionOperation& self) {
        if (self.state() == 0) return;  // the exchange ended meanwhile
        self.resetTimer();
        self.resumeConnection();
    });
}
