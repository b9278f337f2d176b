#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

namespace platform::net {

class InputStream;
class URLConnection;

// The phone's URL connection delegate (its data-delegate calls included). Every method is
// optional; the defaults do what the phone does for a delegate that does not answer.
// Calls come on the run loop or queue the connection was scheduled on, one at a time, in this
// order: willSendRequest (first send), then for each redirect willSendRequest again, then
// didReceiveResponse, didReceiveData (any number), and finally connectionDidFinishLoading or
// connection_didFailWithError; didSendBodyData and needNewBodyStream come while a body is sent.
// No call comes after the connection was cancelled.
class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;

    // Before the first send (redirectResponse is null) and before following each redirect (with
    // the redirect answer). Answer the request to send, changed or not; nullopt refuses it: for a
    // redirect, the redirect answer is then delivered as the connection's answer; for the first
    // send, the connection fails with kURLErrorCancelled. The default sends the request as is.
    virtual std::optional<URLRequest> connection_willSendRequest_redirectResponse(URLConnection& connection,
                                                                                 const URLRequest& request,
                                                                                 const HTTPURLResponse* redirectResponse) {
        return request;
    }
    virtual void connection_didReceiveResponse(URLConnection& connection, const HTTPURLResponse& response) {}
    virtual void connection_didReceiveData(URLConnection& connection, const platform::foundation::Data& data) {}
    virtual void connection_didSendBodyData_totalBytesWritten_totalBytesExpectedToWrite(
        URLConnection& connection, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
        std::int64_t totalBytesExpectedToWrite) {}
    // The request's body stream must be sent again (a redirect that keeps the body): a fresh
    // stream with the same bytes, or nullptr (the default), which fails the connection with
    // kURLErrorRequestBodyStreamExhausted.
    virtual std::shared_ptr<InputStream> connection_needNewBodyStream(URLConnection& connection, const URLRequest& request) {
        return nullptr;
    }
    virtual void connection_didFailWithError(URLConnection& connection, const platform::foundation::Error& error) {}
    virtual void connectionDidFinishLoading(URLConnection& connection) {}
};

}  // namespace platform::net
