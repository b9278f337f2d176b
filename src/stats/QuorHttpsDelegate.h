#pragma once

#include <atomic>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/net/URLConnectionDelegate.h"

// QuorHttpsDelegate: the connection delegate of the log client's HTTPS road (an event posted as
// JSON to "/_store"). It can stop the run loop of the thread that drives the connection when
// response data arrives, which ends a crash upload's wait at the first answer.
//
// The server's certificate is always verified by the platform's connection (against the
// system's authorities, or SNAPORA_CA_BUNDLE for local servers); the delegate accepts
// server-trust challenges only in the sense that it claims them (canAuthenticate…), it never
// accepts a certificate the platform refused.
// The flag is atomic; callbacks come on the connection's run loop.
// Tests: tests/stats/QuorHttpsDelegateTest.cpp
class QuorHttpsDelegate final : public platform::foundation::Object, public platform::net::URLConnectionDelegate {
public:
    // The authentication method of a server-trust challenge.
    static constexpr const char* kAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

    QuorHttpsDelegate() = default;
    explicit QuorHttpsDelegate(bool shouldStopRunloop) : shouldStopRunloop_(shouldStopRunloop) {}

    bool shouldStopRunloop() const { return shouldStopRunloop_.load(); }
    void setShouldStopRunloop(bool value) { shouldStopRunloop_.store(value); }

    // YES exactly for server trust.
    bool connection_canAuthenticateAgainstProtectionSpace(std::string_view authenticationMethod) const {
        return authenticationMethod == kAuthenticationMethodServerTrust;
    }

    void connection_didReceiveResponse(platform::net::URLConnection& connection,
                                       const platform::net::HTTPURLResponse& response) override {}
    // Stops the current thread's run loop when the flag is set; the data is not kept.
    void connection_didReceiveData(platform::net::URLConnection& connection,
                                   const platform::foundation::Data& data) override;

private:
    std::atomic<bool> shouldStopRunloop_{false};
};
