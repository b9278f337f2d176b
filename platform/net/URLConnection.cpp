#include "platform/net/URLConnection.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>

namespace platform::net {

using platform::foundation::Data;
using platform::foundation::Dictionary;
using platform::foundation::Error;

namespace {

constexpr long kMaxRedirects = 16;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Error urlError(int code, const std::string& description, const std::string& urlText) {
    return Error(platform::foundation::kURLErrorDomain, code,
                 Dictionary{{platform::foundation::kLocalizedDescriptionKey, description},
                            {kURLErrorFailingURLStringErrorKey, urlText}});
}

// What one load collects while libcurl runs it.
struct Transfer {
    Data body;
    HTTPHeaderFields headers;
    double timeoutSeconds = URLRequest::kDefaultTimeoutInterval;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    bool timedOut = false;
    curl_off_t downloaded = -1;
    curl_off_t uploaded = -1;

    void touch() { lastActivity = std::chrono::steady_clock::now(); }
};

size_t onBody(char* bytes, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    transfer->body.insert(transfer->body.end(), bytes, bytes + size * count);
    transfer->touch();
    return size * count;
}

// Header lines arrive one by one, for every response of a redirect chain; a status line
// starts a new response, so only the final one's fields remain.
size_t onHeader(char* bytes, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    transfer->touch();
    std::string_view line(bytes, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        transfer->headers.clear();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return size * count;
    std::string name(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    auto found = transfer->headers.find(name);
    if (found == transfer->headers.end()) {
        transfer->headers.emplace(std::move(name), std::string(value));
    } else {
        found->second += ", ";
        found->second += value;
    }
    return size * count;
}

// The request's time-out is the longest silence allowed: any byte sent or received restarts it.
int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(context);
    if (downloaded != transfer->downloaded || uploaded != transfer->uploaded) {
        transfer->downloaded = downloaded;
        transfer->uploaded = uploaded;
        transfer->touch();
    }
    const std::chrono::duration<double> silent = std::chrono::steady_clock::now() - transfer->lastActivity;
    if (silent.count() > transfer->timeoutSeconds) {
        transfer->timedOut = true;
        return 1;
    }
    return 0;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool isLoadableScheme(const std::optional<std::string>& scheme) {
    if (!scheme) return false;
    std::string lower = *scheme;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "http" || lower == "https";
}

// Sets the method and body on the handle the way the phone sends them.
void applyMethodAndBody(CURL* handle, const URLRequest& request) {
    const std::string& method = request.HTTPMethod();
    const Data& body = request.HTTPBody();
    if (method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        return;
    }
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
}

}  // namespace

Error URLConnection::errorForTransferFailureForTesting(int curlCode, long systemErrno, const std::string& urlText) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OPERATION_TIMEDOUT:
            return urlError(kURLErrorTimedOut, "The request timed out.", urlText);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return urlError(kURLErrorCannotFindHost, "A server with the specified hostname could not be found.", urlText);
        case CURLE_COULDNT_CONNECT:
            if (systemErrno == ENETUNREACH || systemErrno == ENETDOWN) {
                return urlError(kURLErrorNotConnectedToInternet, "The Internet connection appears to be offline.", urlText);
            }
            return urlError(kURLErrorCannotConnectToHost, "Could not connect to the server.", urlText);
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return urlError(kURLErrorNetworkConnectionLost, "The network connection was lost.", urlText);
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return urlError(kURLErrorUnsupportedURL, "unsupported URL", urlText);
        case CURLE_TOO_MANY_REDIRECTS:
            return urlError(kURLErrorHTTPTooManyRedirects, "too many HTTP redirects", urlText);
        case CURLE_BAD_CONTENT_ENCODING:
            return urlError(kURLErrorCannotDecodeContentData, "cannot decode raw data", urlText);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return urlError(kURLErrorServerCertificateUntrusted, "The certificate for this server is invalid.", urlText);
        case CURLE_SSL_CONNECT_ERROR:
            return urlError(kURLErrorSecureConnectionFailed, "An SSL error has occurred and a secure connection to the server cannot be made.", urlText);
        case CURLE_ABORTED_BY_CALLBACK:
            return urlError(kURLErrorCancelled, "cancelled", urlText);
        default:
            return urlError(kURLErrorUnknown, std::string("unknown error: ") + curl_easy_strerror(static_cast<CURLcode>(curlCode)), urlText);
    }
}

std::optional<Data> URLConnection::sendSynchronousRequest(const URLRequest& request, HTTPURLResponse* response, Error* error) {
    if (response) *response = HTTPURLResponse();
    const std::string urlText = request.URL().absoluteString();
    auto fail = [&](Error failure) -> std::optional<Data> {
        if (error) *error = std::move(failure);
        return std::nullopt;
    };

    if (!isLoadableScheme(request.URL().scheme()) || !request.URL().host() || request.URL().host()->empty()) {
        return fail(urlError(kURLErrorUnsupportedURL, "unsupported URL", urlText));
    }
    if (request.cachePolicy() == URLRequestCachePolicy::ReturnCacheDataDontLoad) {
        return fail(urlError(kURLErrorResourceUnavailable, "The requested resource is not in the cache.", urlText));
    }

    initialiseCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) return fail(urlError(kURLErrorUnknown, "could not start a transfer", urlText));
    CURL* h = handle.get();

    Transfer transfer;
    transfer.timeoutSeconds = request.timeoutInterval() > 0 ? request.timeoutInterval() : URLRequest::kDefaultTimeoutInterval;

    curl_easy_setopt(h, CURLOPT_URL, urlText.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.timeoutSeconds * 1000.0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Snapora CFNetwork");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    applyMethodAndBody(h, request);

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    // No "Expect: 100-continue" round trip before a body, as the phone does not wait either.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        // Line breaks in a field would let a caller's text forge further fields.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) continue;
        headers.reset(curl_slist_append(headers.release(), (name + ": " + value).c_str()));
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        if (transfer.timedOut) return fail(urlError(kURLErrorTimedOut, "The request timed out.", urlText));
        long systemErrno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &systemErrno);
        return fail(errorForTransferFailureForTesting(result, systemErrno, urlText));
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    auto finalURL = platform::foundation::URL::URLWithString(effective ? effective : urlText);
    if (response) {
        *response = HTTPURLResponse(finalURL ? *finalURL : request.URL(), static_cast<int>(status), std::move(transfer.headers));
    }
    return std::move(transfer.body);
}

}  // namespace platform::net
