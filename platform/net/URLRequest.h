// URLRequest: what a load asks for (URL, method, headers, body, cache policy, time-out) and the
// largest answer it accepts, with the caps that fit JSON, images and packages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform::net {

class InputStream;

// The phone's cache policies, with its numbers.
enum class URLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

// platform::net::URLRequest: stands in for the phone's (mutable) URL request.
// A value: the URL, the method ("GET" unless set), header fields (names without regard to
// case), a body (bytes, or a stream that is read while sending; setting one clears the other),
// a time-out in seconds (60 unless set: the longest the connection may stay silent), a cache
// policy, cookie handling (on unless switched off: stored cookies are sent and answered ones
// stored), the cellular-access flag (YES unless set; a connection refuses to start with
// kURLErrorNotConnectedToInternet when only the cellular network is reachable and the flag is
// NO) and the pipelining flag. Copies share a body stream. Connections read it; nothing here
// sends.
// Added: the largest answer body a load takes (kDefaultMaximumResponseBytes unless set): a
// longer answer, announced by its Content-Length or sent without one, ends the load with
// kURLErrorDataLengthExceedsMaximum as soon as it is known, so a server that keeps sending
// cannot fill the memory. Callers set the size that fits what they fetch.
// Tests: tests/platform/net/URLConnectionTest.cpp
class URLRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;
    // Answer sizes by what is fetched: lists and notices in JSON, pictures, downloadable packs.
    static constexpr std::uint64_t kDefaultMaximumResponseBytes = 64ull << 20;
    static constexpr std::uint64_t kMaximumJSONResponseBytes = 8ull << 20;
    static constexpr std::uint64_t kMaximumImageResponseBytes = 32ull << 20;
    static constexpr std::uint64_t kMaximumPackageResponseBytes = 512ull << 20;

    explicit URLRequest(platform::foundation::URL url,
                        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
                        double timeoutInterval = kDefaultTimeoutInterval)
        : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

    const platform::foundation::URL& URL() const { return url_; }
    void setURL(platform::foundation::URL url) { url_ = std::move(url); }

    const std::string& HTTPMethod() const { return method_; }
    void setHTTPMethod(std::string_view method) { method_ = method.empty() ? "GET" : std::string(method); }

    const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // Replaces the field's value; an empty value removes the field.
    void setValue_forHTTPHeaderField(std::string_view value, std::string_view field);
    // Appends to an existing value with a comma, as HTTP joins repeated fields.
    void addValue_forHTTPHeaderField(std::string_view value, std::string_view field);

    const platform::foundation::Data& HTTPBody() const { return body_; }
    void setHTTPBody(platform::foundation::Data body) {
        body_ = std::move(body);
        bodyStream_.reset();
    }
    const std::shared_ptr<InputStream>& HTTPBodyStream() const { return bodyStream_; }
    void setHTTPBodyStream(std::shared_ptr<InputStream> stream) {
        bodyStream_ = std::move(stream);
        body_.clear();
    }

    bool HTTPShouldHandleCookies() const { return shouldHandleCookies_; }
    void setHTTPShouldHandleCookies(bool flag) { shouldHandleCookies_ = flag; }
    bool allowsCellularAccess() const { return allowsCellularAccess_; }
    void setAllowsCellularAccess(bool flag) { allowsCellularAccess_ = flag; }

    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }

    bool HTTPShouldUsePipelining() const { return shouldUsePipelining_; }
    void setHTTPShouldUsePipelining(bool flag) { shouldUsePipelining_ = flag; }

    std::uint64_t maximumResponseBytes() const { return maximumResponseBytes_; }
    void setMaximumResponseBytes(std::uint64_t bytes) { maximumResponseBytes_ = bytes; }

private:
    platform::foundation::URL url_;
    std::string method_ = "GET";
    HTTPHeaderFields headers_;
    platform::foundation::Data body_;
    std::shared_ptr<InputStream> bodyStream_;
    URLRequestCachePolicy cachePolicy_;
    double timeoutInterval_;
    std::uint64_t maximumResponseBytes_ = kDefaultMaximumResponseBytes;
    bool shouldUsePipelining_ = false;
    bool shouldHandleCookies_ = true;
    bool allowsCellularAccess_ = true;
};

}  // namespace platform::net
