/*
 * Runs one request on the main run loop, gathers the body in memory and hands the result to the
 * delegate's selector. A request must be set before start, because starting without a connection
 * finishes at once with no report. The connection's callbacks fill the response and the body; the
 * finishing or failing callback reports and then stops, which ends the executing state. The
 * User-Agent texts are separate, process-wide state under their own lock.
 */
#include "net/TQURLConnection.h"

#include <algorithm>
#include <mutex>

#include "net/TQNetworkActivity.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/net/URLConnection.h"

using platform::dispatch::RunLoop;
using platform::foundation::Data;
using platform::foundation::Error;

namespace {

// One lock covers both texts because a built User-Agent contains the page type, so the two have to
// change together.
struct UserAgentTexts {
    std::mutex mutex;
    std::optional<std::string> pageType;
    std::optional<std::string> customUserAgent;
};

UserAgentTexts& userAgentTexts() {
    static UserAgentTexts texts;
    return texts;
}

// Answers an empty string when there is no main bundle, no such key or a value that is not text,
// so the User-Agent is still built, with a gap.
std::string infoText(std::string_view key) {
    auto bundle = platform::foundation::Bundle::mainBundle();
    if (!bundle) return {};
    const auto value = bundle->objectForInfoDictionaryKey(key);
    const std::string* text = value.asString();
    return text ? *text : std::string();
}

// Only the prefix counts: "iPad4,1" gives "iPad", and a machine name with neither prefix is
// reported as an iPhone.
std::string generalDeviceModel() {
    const std::string machine = platform::foundation::DeviceProfile::current().hardwareModel;
    if (machine.rfind("iPad", 0) == 0) return "iPad";
    if (machine.rfind("iPod", 0) == 0) return "iPod touch";
    return "iPhone";
}

}  // namespace

TQURLConnection::~TQURLConnection() {
    if (mConnection) mConnection->cancel();
    // Balances the begin of an operation destroyed while executing. After stop the flag is false,
    // so the count is not lowered twice.
    if (mExecuting) TQNetworkActivity::end();
}

void TQURLConnection::setRequest(const platform::net::URLRequest& request) {
    mRequest = request;
    // This pointer shares ownership of the whole operation but points at its delegate base.
    // shared_from_this needs an existing shared_ptr owner, so a request can't be set on an
    // operation that lives on the stack.
    auto delegate = std::shared_ptr<platform::net::URLConnectionDelegate>(shared_from_this(), this);
    mConnection = platform::net::URLConnection::initWithRequest_delegate_startImmediately(request, delegate, false);
}

void TQURLConnection::setContext(std::weak_ptr<platform::foundation::Object> context) {
    mContext = std::move(context);
    // Once retaining is on, a new context replaces the strongly held one, which is released here.
    if (mContextRetained) mRetainedContext = mContext.lock();
}

std::shared_ptr<platform::foundation::Object> TQURLConnection::context() const { return mContext.lock(); }

void TQURLConnection::retainContext() {
    if (mContextRetained) return;
    mContextRetained = true;
    mRetainedContext = mContext.lock();
}

void TQURLConnection::start() {
    if (!platform::dispatch::isMainThread()) {
        // The posted step owns the operation, so it survives until the main loop runs the step
        // even if the caller lets go.
        auto self = std::static_pointer_cast<TQURLConnection>(shared_from_this());
        RunLoop::main().post([self] { self->start(); });
        return;
    }
    startOnMainThread();
}

void TQURLConnection::startOnMainThread() {
    if (mExecuting || mFinished) return;  // runs once
    // An operation cancelled before its start ends up finished here, without a report and without
    // touching the activity count.
    if (mCancelled || !mConnection) {
        mFinished = true;
        return;
    }
    mExecuting = true;
    mSelfHold = std::static_pointer_cast<TQURLConnection>(shared_from_this());
    mConnection->scheduleInRunLoop(RunLoop::main());
    mConnection->start();
    TQNetworkActivity::begin();
}

void TQURLConnection::cancel() {
    // The flag takes effect at once: a connection that completes before the delayed stop runs no
    // longer reports. The delayed step holds the operation weakly, so it does not prolong its
    // life.
    mCancelled = true;
    if (!mExecuting) return;
    auto weak = std::weak_ptr<TQURLConnection>(std::static_pointer_cast<TQURLConnection>(shared_from_this()));
    RunLoop::main().performAfterDelay(this, "stop", [weak] {
        if (auto self = weak.lock()) self->stop();
    }, 0);
}

void TQURLConnection::stop() {
    // Stop can come twice, from a finishing callback and from an earlier cancel's delayed step.
    // This test lets only the first one through, so the end matches the single begin.
    if (!mExecuting) return;
    mExecuting = false;
    mFinished = true;
    if (mConnection) mConnection->cancel();
    TQNetworkActivity::end();
    auto release = std::move(mSelfHold);  // the last owner may go when this step returns
}

void TQURLConnection::connection_didReceiveResponse(platform::net::URLConnection&,
                                                    const platform::net::HTTPURLResponse& response) {
    mResponse = response;
    // Each response starts an empty body, so bytes that followed an earlier response are not mixed
    // into the result.
    mData = Data();
    const auto expected = response.expectedContentLength();
    // The server's announced length is only a hint, so the reservation is capped at 1,048,576
    // bytes: 5,000,000 announced reserves 1,048,576 and the buffer grows from there. An unknown or
    // zero length reserves nothing.
    if (expected > 0) mData.reserve(static_cast<std::size_t>(std::min<std::int64_t>(expected, 1 << 20)));
}

void TQURLConnection::connection_didReceiveData(platform::net::URLConnection&, const Data& data) {
    mData.insert(mData.end(), data.begin(), data.end());
}

void TQURLConnection::connection_didFailWithError(platform::net::URLConnection&, const Error& error) {
    auto self = shared_from_this();  // the delegate's call may drop the last other owner
    if (!mCancelled) report(std::nullopt, error);
    stop();
}

void TQURLConnection::connectionDidFinishLoading(platform::net::URLConnection&) {
    auto self = shared_from_this();
    // The report comes before stop, so during the delegate's call the operation still counts as
    // executing and not yet finished.
    if (!mCancelled) report(mData, std::nullopt);
    stop();
}

void TQURLConnection::report(const std::optional<Data>& data, const std::optional<Error>& error) {
    // The locked pointer keeps the delegate alive through the call; if it is already gone, the
    // result is dropped silently.
    auto delegate = mDelegate.lock();
    if (!delegate || !mSelector) return;
    mSelector(*delegate, *this, data, error);
}

void TQURLConnection::setPageType(const std::optional<std::string>& pageType) {
    auto& texts = userAgentTexts();
    std::lock_guard lock(texts.mutex);
    texts.pageType = pageType;
    // Clearing the text makes the next customUserAgent build one with the new page type. It also
    // discards a text given to setCustomUserAgent earlier, so that call has to come second.
    texts.customUserAgent.reset();
}

void TQURLConnection::setCustomUserAgent(const std::optional<std::string>& userAgent) {
    auto& texts = userAgentTexts();
    std::lock_guard lock(texts.mutex);
    texts.customUserAgent = userAgent;
}

std::string TQURLConnection::customUserAgent() {
    auto& texts = userAgentTexts();
    std::lock_guard lock(texts.mutex);
    // The built text is stored like a set one, so a later language change does not show until the
    // text is cleared.
    if (!texts.customUserAgent) {
        const auto profile = platform::foundation::DeviceProfile::current();
        std::string version = profile.systemVersion;
        // System version "9.3.5" becomes "9_3_5".
        std::replace(version.begin(), version.end(), '.', '_');
        const auto languages = platform::foundation::Locale::preferredLanguages();
        const std::string product = texts.pageType ? *texts.pageType : infoText("CFBundleName");
        texts.customUserAgent = product + "/" + infoText("CFBundleVersion") + " (" + generalDeviceModel() +
                                "; U; CPU " + profile.systemName + " " + version + " like Mac OS X; " +
                                (languages.empty() ? std::string() : languages.front()) + ")";
    }
    return *texts.customUserAgent;
}
