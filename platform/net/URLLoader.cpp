/*
 * Carries out one HTTP or HTTPS load on libcurl and reports it to a client, following redirects
 * itself, one exchange at a time. After start, begin checks the request, askToSend puts it to the
 * client, and beginTransfer hands a curl handle to the network thread; libcurl's callbacks then
 * feed headers, body and upload progress back into the loader. transferDidComplete finishes,
 * fails, or goes round again through followRedirect and askToSend. start, cancel and the client's
 * answers all post to the network thread, so the transfer state is handled there. done_ closes the
 * load: fail and finish set it before telling the client, so at most one of them is reported.
 */
#include "platform/net/URLLoader.h"

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <chrono>

#include "platform/net/HTTPCookie.h"
#include "platform/net/HTTPCookieStorage.h"
#include "platform/net/HTTPHeaderParser.h"
#include "platform/net/InputStream.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Reachability.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLError.h"

namespace platform::net {

using platform::foundation::Data;
using platform::foundation::Error;

URLLoaderClient::~URLLoaderClient() = default;

namespace {

// Bytes of a redirect answer kept in case the client refuses to follow it.
constexpr std::size_t kMaximumRedirectBody = 1 << 20;

// The steady clock does not jump when the wall clock is set, so differences between two readings
// are fit for measuring time-outs.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string lowercase(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Schemes compare without regard to case, so "HTTPS" is loadable; a URL without a scheme is not.
bool isLoadableScheme(const std::optional<std::string>& scheme) {
    if (!scheme) return false;
    const std::string lower = lowercase(*scheme);
    return lower == "http" || lower == "https";
}

bool isRedirectStatus(int status) {
    // 300 and 304 are not in the list, so such answers go to the client as ordinary responses even
    // when they carry a Location.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Header values from the caller must not hold line breaks: they would let a text forge fields.
bool isSafeHeader(const std::string& name, const std::string& value) {
    // A colon is refused in the name but allowed in the value: "X-Time" with "10:30" passes, while
    // "X:Time" does not.
    return !name.empty() && name.find_first_of("\r\n:") == std::string::npos && value.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

// One HTTP exchange (no redirect followed) on one curl easy handle.
struct URLLoader::Transfer {
    // Not owning: the loader owns the transfer through transfer_, so the pointer stays good for as
    // long as curl can call back.
    URLLoader* owner = nullptr;
    CURL* handle = nullptr;
    curl_slist* headerList = nullptr;
    URLRequest request;
    // libcurl reads this buffer in place (CURLOPT_POSTFIELDS does not copy), so it must stay
    // unchanged until the handle is cleaned up.
    Data postBody;
    std::shared_ptr<InputStream> stream;
    std::optional<Error> streamError;
    // Body size passed on with upload progress; -1 when there is no body or the stream does not
    // know its length.
    std::int64_t expectedUpload = -1;
    // Highest upload count seen so far, by which onProgress tells real progress from a repeated
    // call.
    curl_off_t uploaded = 0;

    HTTPHeaderParser head;

    explicit Transfer(URLRequest r) : request(std::move(r)) {}
    ~Transfer() {
        // The handle goes first, because it still refers to the header list and to postBody;
        // members are destroyed after this body has run.
        if (handle) curl_easy_cleanup(handle);
        if (headerList) curl_slist_free_all(headerList);
    }

    // libcurl calls this once per header line. When addLine answers true, the loader judges the
    // answer at once, and that may set tooLarge_; returning 0 for a non-empty line then makes
    // libcurl end the transfer before the body arrives.
    static size_t onHeader(char* bytes, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const size_t length = size * count;
        transfer->owner->touch();
        if (transfer->head.addLine(std::string_view(bytes, length))) transfer->owner->transferDidReceiveHeaders();
        return transfer->owner->tooLarge_ ? 0 : length;
    }

    static size_t onBody(char* bytes, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        // Answering fewer bytes than given makes libcurl end the transfer (CURLE_WRITE_ERROR).
        if (!transfer->owner->transferDidReceiveBody(bytes, size * count)) return 0;
        return size * count;
    }

    // Pulls the next piece of a streamed body. A result of 0 tells libcurl that the body has
    // ended, and a negative one aborts the transfer. A successful read counts as activity for the
    // time-out.
    static size_t onRead(char* buffer, size_t size, size_t count, void* context) {
        auto* transfer = static_cast<Transfer*>(context);
        const ssize_t read = transfer->stream->read(reinterpret_cast<std::uint8_t*>(buffer), size * count);
        if (read < 0) {
            transfer->streamError = transfer->stream->streamError();
            return CURL_READFUNC_ABORT;
        }
        transfer->owner->touch();
        return static_cast<size_t>(read);
    }

    // libcurl calls this often, also when nothing has moved, so only a growing upload count is
    // passed on. Returning 0 lets the transfer continue.
    static int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
        auto* transfer = static_cast<Transfer*>(context);
        if (uploaded > transfer->uploaded) {
            transfer->uploaded = uploaded;
            transfer->owner->transferDidSendBody(uploaded);
        }
        return 0;
    }

    // Sets up the handle; answers false when curl cannot make one.
    bool prepare(double timeoutSeconds) {
        handle = curl_easy_init();
        if (!handle) return false;
        const std::string& urlText = request.URL().absoluteString();
        curl_easy_setopt(handle, CURLOPT_URL, urlText.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // libcurl must not follow redirects by itself: each one has to come back through
        // followRedirect, so that it is counted and the client can change or refuse it.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        // A request that asks for the identity encoding gets the body as the server sent it
        // (its own header goes out and nothing is decoded); every other request offers gzip
        // and deflate and receives the decoded body.
        const auto encoding = request.valueForHTTPHeaderField("Accept-Encoding");
        if (!(encoding && *encoding == "identity")) curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        // Certificate and host name checks are always on; a configured bundle may only replace
        // the authorities trusted (for local test servers).
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (const auto bundle = ServerConfiguration::current().caBundle) curl_easy_setopt(handle, CURLOPT_CAINFO, bundle->c_str());
        // Keeps libcurl from using signals for its time-outs, which is unsuitable in a process
        // with several threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // Each load has a connection of its own, closed when it ends: servers see a finished
        // exchange at once, and nothing idles in a pool between loads.
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
        // libcurl reads 0 as "use the built-in default", so the added millisecond keeps a tiny
        // time-out from turning into a long one: 0.0004 s becomes 1 ms, and 60 s becomes 60001 ms.
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000.0) + 1);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, "Snapora CFNetwork");
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        // The progress callback is off by default in libcurl; without this line onProgress would
        // not run and uploads would go unreported.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        applyMethodAndBody();
        applyHeaders();
        return true;
    }

    // Picks the curl mode from the method. GET and HEAD return before a body is attached; every
    // other method uses the POST machinery, with the stream taking precedence over the in-memory
    // body.
    void applyMethodAndBody() {
        const std::string& method = request.HTTPMethod();
        if (method == "GET") {
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
            return;
        }
        if (method == "HEAD") {
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
            return;
        }
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        if (stream) {
            const auto length = stream->length();
            expectedUpload = length.value_or(-1);
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, onRead);
            curl_easy_setopt(handle, CURLOPT_READDATA, this);
            // An unknown length goes out chunked.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length.value_or(-1)));
        } else {
            postBody = request.HTTPBody();
            // The size is set explicitly because libcurl would otherwise measure the body with
            // strlen and stop at the first zero byte. An empty body points at "" rather than null,
            // since a null pointer would make libcurl look for a read callback.
            expectedUpload = static_cast<std::int64_t>(postBody.size());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody.size()));
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, postBody.empty() ? "" : reinterpret_cast<const char*>(postBody.data()));
        }
        // Only the verb on the request line changes. A PUT with a five-byte body still goes
        // through the POST path, with its length of 5, but is sent as PUT.
        if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Builds the header list, which libcurl uses without copying; the destructor frees it after
    // the handle. Fields that fail isSafeHeader are skipped and the request still goes out without
    // them.
    void applyHeaders() {
        // No "Expect: 100-continue" round trip before a body, as the phone does not wait either.
        headerList = curl_slist_append(headerList, "Expect:");
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            if (!isSafeHeader(name, value)) continue;
            headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
        }
        // A Cookie field set by the caller wins over the shared storage. The lookup uses this
        // exchange's URL, so after a redirect the cookies are chosen afresh for the new address.
        if (request.HTTPShouldHandleCookies() && !request.valueForHTTPHeaderField("Cookie")) {
            const auto cookies = HTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(request.URL());
            for (const auto& [name, value] : HTTPCookie::requestHeaderFieldsWithCookies(cookies)) {
                if (isSafeHeader(name, value)) headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
            }
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
    }

    // Uses the URL of this exchange, so after redirects the response names the address that
    // answered, not the one first asked for.
    HTTPURLResponse response() const { return HTTPURLResponse(request.URL(), head.status(), head.headers()); }
};

// The loader has to be owned by a shared_ptr, because start, cancel and beginTransfer call
// shared_from_this.
std::shared_ptr<URLLoader> URLLoader::create(URLRequest request, std::shared_ptr<URLLoaderClient> client) {
    return std::shared_ptr<URLLoader>(new URLLoader(std::move(request), std::move(client)));
}

URLLoader::URLLoader(URLRequest request, std::shared_ptr<URLLoaderClient> client)
    : request_(std::move(request)), client_(std::move(client)) {}

// Defined here, where Transfer is a complete type, so that transfer_ can be destroyed.
URLLoader::~URLLoader() = default;

void URLLoader::start() {
    // The exchange makes a second start a no-op, even when two threads call it together. A start
    // after cancel still posts, but begin then returns at its first check.
    if (started_.exchange(true)) return;
    NetworkThread::shared().post([self = shared_from_this()] { self->begin(); });
}

void URLLoader::cancel() {
    // The flag is raised at once, so steps that have not yet passed their check stop early. Ending
    // the transfer and dropping the client is posted, because both are used on the network thread.
    if (cancelled_.exchange(true)) return;
    NetworkThread::shared().post([self = shared_from_this()] {
        self->done_ = true;
        self->endTransfer();
        self->client_.reset();
    });
}

// Refuses what cannot be sent before the client is asked. The order decides which error wins: a
// URL without a host reports kURLErrorUnsupportedURL even when the network is also marked
// unreachable.
void URLLoader::begin() {
    if (cancelled_ || done_) return;
    const std::string& urlText = request_.URL().absoluteString();
    if (!isLoadableScheme(request_.URL().scheme()) || !request_.URL().host() || request_.URL().host()->empty()) {
        return fail(URLError(kURLErrorUnsupportedURL, urlText));
    }
    if (request_.cachePolicy() == URLRequestCachePolicy::ReturnCacheDataDontLoad) {
        // There is no response cache: a request that may only read it finds nothing.
        return fail(URLError(kURLErrorResourceUnavailable, urlText));
    }
    const auto reachability = Reachability::overrideStatus();
    if (reachability == NetworkStatus::NotReachable ||
        (reachability == NetworkStatus::ReachableViaWWAN && !request_.allowsCellularAccess())) {
        return fail(URLError(kURLErrorNotConnectedToInternet, urlText));
    }
    askToSend(request_, std::nullopt);
}

// Asks the client what to send and returns without waiting. The answer may come from another
// thread, since it is posted back; the loader is captured weakly, so an answer that comes after it
// is gone is dropped.
void URLLoader::askToSend(URLRequest request, std::optional<HTTPURLResponse> redirectResponse) {
    std::weak_ptr<URLLoader> weak = weak_from_this();
    client_->loaderWillSendRequest(request, redirectResponse, [weak, redirectResponse](std::optional<URLRequest> answer) {
        NetworkThread::shared().post([weak, answer = std::move(answer), redirectResponse]() mutable {
            if (auto self = weak.lock()) self->continueWithRequest(std::move(answer), std::move(redirectResponse));
        });
    });
}

// Resumes after the client's answer. The load may have been cancelled while the question was open,
// so the state is checked again first.
void URLLoader::continueWithRequest(std::optional<URLRequest> request, std::optional<HTTPURLResponse> redirectResponse) {
    if (cancelled_ || done_) return;
    if (!request) {
        if (redirectResponse) return deliverRedirectAnswer();
        return fail(URLError(kURLErrorCancelled, request_.URL().absoluteString()));
    }
    const auto& stream = request->HTTPBodyStream();
    // A stream that an earlier exchange has read cannot be sent again. Identity is compared, not
    // content: a different stream object passes straight on, while the same one makes the loader
    // ask for a fresh stream.
    if (stream && stream == usedStream_) {
        std::weak_ptr<URLLoader> weak = weak_from_this();
        URLRequest copy = *request;
        client_->loaderNeedsNewBodyStream(copy, [weak, copy](std::shared_ptr<InputStream> fresh) {
            NetworkThread::shared().post([weak, copy, fresh = std::move(fresh)] {
                if (auto self = weak.lock()) self->continueWithStream(copy, fresh);
            });
        });
        return;
    }
    beginTransfer(std::move(*request));
}

void URLLoader::continueWithStream(URLRequest request, std::shared_ptr<InputStream> stream) {
    if (cancelled_ || done_) return;
    // Getting the used stream back counts as no answer, because its bytes have already been read.
    if (!stream || stream == usedStream_) return fail(URLError(kURLErrorRequestBodyStreamExhausted, request.URL().absoluteString()));
    request.setHTTPBodyStream(std::move(stream));
    beginTransfer(std::move(request));
}

void URLLoader::beginTransfer(URLRequest request) {
    const std::string urlText = request.URL().absoluteString();
    // Checked again although begin did so, because this request may come from a redirect or have
    // been changed by the client. A redirect to an ftp address ends here, for example.
    if (!isLoadableScheme(request.URL().scheme()) || !request.URL().host() || request.URL().host()->empty()) {
        return fail(URLError(kURLErrorUnsupportedURL, urlText));
    }
    request_ = request;
    // The redirect was kept until now so that a refusal could still deliver it; from here on it
    // has been accepted and its answer is discarded.
    pendingRedirect_.reset();
    redirectBody_.clear();
    auto transfer = std::make_unique<Transfer>(std::move(request));
    transfer->owner = this;
    transfer->stream = transfer->request.HTTPBodyStream();
    // Remembered so that a later redirect carrying the same stream is noticed in
    // continueWithRequest.
    if (transfer->stream) usedStream_ = transfer->stream;
    const double timeout = request_.timeoutInterval() > 0 ? request_.timeoutInterval() : URLRequest::kDefaultTimeoutInterval;
    if (!transfer->prepare(timeout)) return fail(URLError(kURLErrorUnknown, urlText));
    // The transfer must be in place before the handle is added, because the callbacks reach it
    // through transfer_.
    transfer_ = std::move(transfer);
    touch();
    // The deadline runs from the first send; redirects spend from the same time.
    if (firstSend_ == 0) firstSend_ = lastActivity_;
    std::weak_ptr<URLLoader> weak = weak_from_this();
    // The network thread keeps the loader alive while its handle is in.
    auto self = shared_from_this();
    NetworkThread::shared().addTransfer(
        transfer_->handle, [self](int code) { self->transferDidComplete(code); },
        [weak] {
            if (auto loader = weak.lock()) loader->checkTimeOut();
        });
}

namespace {
// 0 means that no deadline is forced; atomic because the test's thread sets it while the network
// thread reads it.
std::atomic<double> gDeadlineForTesting{0};
}  // namespace

// The size limit of the request chooses its total time, from the smallest class up. A limit
// exactly on a boundary belongs to the smaller class, and one above the default maximum gets the
// package deadline.
double URLLoader::deadlineForRequest(const URLRequest& request) {
    if (const double forced = gDeadlineForTesting.load(); forced > 0) return forced;
    const std::uint64_t bytes = request.maximumResponseBytes();
    if (bytes <= URLRequest::kMaximumJSONResponseBytes) return kJSONDeadline;
    if (bytes <= URLRequest::kMaximumImageResponseBytes) return kImageDeadline;
    if (bytes <= URLRequest::kDefaultMaximumResponseBytes) return kDefaultDeadline;
    return kPackageDeadline;
}

void URLLoader::setDeadlineForTesting(std::optional<double> seconds) { gDeadlineForTesting = seconds.value_or(0); }

void URLLoader::touch() { lastActivity_ = steadySeconds(); }

void URLLoader::checkTimeOut() {
    // Between exchanges there is no transfer, so waiting for the client's answer does not time out
    // here. That wait still counts towards the deadline once the next transfer runs.
    if (!transfer_ || done_) return;
    const double now = steadySeconds();
    const double timeout = request_.timeoutInterval() > 0 ? request_.timeoutInterval() : URLRequest::kDefaultTimeoutInterval;
    // A silence longer than the time-out, or a load past its deadline however busy it is.
    if (now - lastActivity_ <= timeout && now - firstSend_ <= deadlineForRequest(request_)) return;
    fail(URLError(kURLErrorTimedOut, request_.URL().absoluteString()));
}

// Runs inside libcurl's header callback once the head is complete, and decides whether the answer
// is a redirect, too large, or one for the client.
void URLLoader::transferDidReceiveHeaders() {
    if (cancelled_ || done_) return;
    Transfer& transfer = *transfer_;
    const HTTPURLResponse response = transfer.response();
    // Cookies are stored before the redirect test, so that one set by a redirect answer is already
    // available when the next request builds its headers.
    if (request_.HTTPShouldHandleCookies() && !transfer.head.setCookieLines().empty()) {
        HTTPCookieStorage::sharedHTTPCookieStorage().setCookies_forURL_mainDocumentURL(
            HTTPCookie::cookiesWithSetCookieLines(transfer.head.setCookieLines(), request_.URL()), request_.URL(), std::nullopt);
    }
    // A redirect status without a Location leads nowhere and is delivered as a normal answer.
    if (isRedirectStatus(transfer.head.status()) && response.valueForHTTPHeaderField("Location")) {
        pendingRedirect_ = response;
        return;
    }
    received_ = 0;
    // An answer that announces more than the request takes is refused before its body comes.
    if (const std::int64_t length = response.expectedContentLength();
        length > 0 && static_cast<std::uint64_t>(length) > request_.maximumResponseBytes()) {
        // Ended from the header callback (libcurl's handle cannot go while it calls out).
        tooLarge_ = true;
        return;
    }
    client_->loaderDidReceiveResponse(response);
}

bool URLLoader::transferDidReceiveBody(const char* bytes, std::size_t count) {
    touch();
    // Answering true drops the bytes without ending the transfer, so a load that is already over
    // does not produce a second error.
    if (cancelled_ || done_ || count == 0 || !transfer_->head.isComplete()) return true;
    if (pendingRedirect_) {
        // The room never goes below zero. With 1,048,000 bytes kept and 1,000 arriving, 576 are
        // stored and the rest dropped, while the transfer itself goes on.
        const std::size_t room = kMaximumRedirectBody - std::min(kMaximumRedirectBody, redirectBody_.size());
        redirectBody_.insert(redirectBody_.end(), bytes, bytes + std::min(room, count));
        return true;
    }
    // Needed as well as the check on the announced length, which may be absent or describe the
    // compressed size. With a limit of 1,000 and pieces of 600 and 500, the first is delivered and
    // the second ends the load.
    received_ += count;
    if (received_ > request_.maximumResponseBytes()) {
        tooLarge_ = true;
        return false;
    }
    client_->loaderDidReceiveData(Data(bytes, bytes + count));
    return true;
}

void URLLoader::transferDidSendBody(std::int64_t totalWritten) {
    touch();
    if (cancelled_ || done_) return;
    // libcurl gives a running total, while the client also wants the step: totals of 16,000 and
    // then 40,000 report 16,000 and 24,000. endTransfer resets the count for the next exchange.
    client_->loaderDidSendBodyData(totalWritten - lastReportedUpload_, totalWritten, transfer_->expectedUpload);
    lastReportedUpload_ = totalWritten;
}

void URLLoader::transferDidComplete(int curlCode) {
    if (cancelled_ || done_ || !transfer_) return;
    const std::string urlText = request_.URL().absoluteString();
    if (curlCode != CURLE_OK) {
        if (transfer_->streamError) return fail(*transfer_->streamError);
        // Tested before the general mapping, because libcurl sees this stop as a write error,
        // which would otherwise come out as an unknown error.
        if (tooLarge_) return fail(URLError(kURLErrorDataLengthExceedsMaximum, urlText));
        long systemErrno = 0;
        curl_easy_getinfo(transfer_->handle, CURLINFO_OS_ERRNO, &systemErrno);
        return fail(errorForTransferFailure(curlCode, systemErrno, urlText));
    }
    if (!transfer_->head.isComplete()) return fail(URLError(kURLErrorBadServerResponse, urlText));
    if (pendingRedirect_) {
        // libcurl resolves a relative Location against the current URL. The text belongs to the
        // handle, so it is copied into a string before followRedirect ends the transfer.
        char* target = nullptr;
        curl_easy_getinfo(transfer_->handle, CURLINFO_REDIRECT_URL, &target);
        if (!target) return deliverRedirectAnswer();
        return followRedirect(target);
    }
    finish();
}

void URLLoader::followRedirect(const std::string& target) {
    // Counted before the comparison, so exactly kMaximumRedirects redirects are followed and the
    // next one fails the load.
    if (++redirects_ > kMaximumRedirects) return fail(URLError(kURLErrorHTTPTooManyRedirects, request_.URL().absoluteString()));
    const auto url = platform::foundation::URL::URLWithString(target);
    if (!url) return fail(URLError(kURLErrorBadServerResponse, request_.URL().absoluteString()));
    const int status = pendingRedirect_->statusCode();
    URLRequest next = request_;
    next.setURL(*url);
    const std::string& method = request_.HTTPMethod();
    // 303 turns every method but GET and HEAD into GET, while 301 and 302 do so only for POST. A
    // PUT answered with 302 stays a PUT, and 307 and 308 keep the method and the body.
    const bool toGet = (status == 303 && method != "HEAD" && method != "GET") ||
                       ((status == 301 || status == 302) && method == "POST");
    if (toGet) {
        next.setHTTPMethod("GET");
        next.setHTTPBody({});
        next.setValue_forHTTPHeaderField("", "Content-Length");
    }
    const HTTPURLResponse redirect = *pendingRedirect_;
    // The old exchange ends before the question is put, but pendingRedirect_ and redirectBody_
    // stay, because deliverRedirectAnswer needs them if the client refuses.
    endTransfer();
    askToSend(std::move(next), redirect);
}

// Gives the client the redirect answer itself, either because it refused to follow or because
// libcurl found no target. The body comes from what was kept, so it can be cut at
// kMaximumRedirectBody.
void URLLoader::deliverRedirectAnswer() {
    if (!pendingRedirect_) return fail(URLError(kURLErrorBadServerResponse, request_.URL().absoluteString()));
    const HTTPURLResponse response = *pendingRedirect_;
    Data body = std::move(redirectBody_);
    pendingRedirect_.reset();
    endTransfer();
    client_->loaderDidReceiveResponse(response);
    if (!body.empty()) client_->loaderDidReceiveData(std::move(body));
    finish();
}

void URLLoader::fail(const Error& error) {
    if (done_) return;
    done_ = true;
    endTransfer();
    // The client is moved out so that the loader no longer holds it once the last call is made;
    // after a cancel it is released without a call.
    auto client = std::move(client_);
    if (client && !cancelled_) client->loaderDidFail(error);
}

void URLLoader::finish() {
    if (done_) return;
    done_ = true;
    endTransfer();
    auto client = std::move(client_);
    if (client && !cancelled_) client->loaderDidFinish();
}

// Does nothing when no transfer is active, so every closing path may call it. The handle leaves
// the network thread before the reset cleans it up; the other order would leave that thread with a
// freed handle.
void URLLoader::endTransfer() {
    if (!transfer_) return;
    NetworkThread::shared().removeTransfer(transfer_->handle);
    transfer_.reset();
    lastReportedUpload_ = 0;
}

// Maps a libcurl failure to a URL-loading error. It uses no loader state, so the result depends on
// the arguments alone.
Error URLLoader::errorForTransferFailure(int curlCode, long systemErrno, const std::string& urlText) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OPERATION_TIMEDOUT:
            return URLError(kURLErrorTimedOut, urlText);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLError(kURLErrorCannotFindHost, urlText);
        case CURLE_COULDNT_CONNECT:
            // The system error separates a device without a network from a server that does not
            // answer: ENETUNREACH reports being offline, while ECONNREFUSED reports that the host
            // cannot be reached.
            if (systemErrno == ENETUNREACH || systemErrno == ENETDOWN) return URLError(kURLErrorNotConnectedToInternet, urlText);
            return URLError(kURLErrorCannotConnectToHost, urlText);
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return URLError(kURLErrorNetworkConnectionLost, urlText);
        case CURLE_WEIRD_SERVER_REPLY:
            return URLError(kURLErrorBadServerResponse, urlText);
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return URLError(kURLErrorUnsupportedURL, urlText);
        case CURLE_TOO_MANY_REDIRECTS:
            return URLError(kURLErrorHTTPTooManyRedirects, urlText);
        case CURLE_BAD_CONTENT_ENCODING:
            return URLError(kURLErrorCannotDecodeContentData, urlText);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return URLError(kURLErrorServerCertificateUntrusted, urlText);
        case CURLE_SSL_CONNECT_ERROR:
            return URLError(kURLErrorSecureConnectionFailed, urlText);
        case CURLE_ABORTED_BY_CALLBACK:
            return URLError(kURLErrorCancelled, urlText);
        default: {
            Error error = URLError(kURLErrorUnknown, urlText);
            // Replaces the generic description with libcurl's own text, so that an unmapped
            // failure can still be told apart; the code stays kURLErrorUnknown.
            error.userInfo[platform::foundation::kLocalizedDescriptionKey] =
                std::string("unknown error: ") + curl_easy_strerror(static_cast<CURLcode>(curlCode));
            return error;
        }
    }
}

}  // namespace platform::net
