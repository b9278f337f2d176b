#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/SPXURLConnectionOperation.h"

// SPXClientOperation: the operation in which every content-server request travels; the one
// place that fixes the request's wire form. On top of SPXURLConnectionOperation (30 s
// inactivity time-out, background suspension, activity count) it:
// - puts the system's headers on the first send and on every redirect: cache ignored,
//   "User-Agent" (userAgent()), "Accept: application/json", "I: Request-Referer",
//   "Content-Type: application/json" unless the request carries exactly the form type or the
//   multipart type with the system's boundary, "Accept-Encoding: gzip" (the platform decodes
//   the answer before it arrives here); a redirect does not re-arm the time-out;
// - decodes the answer's body as JSON (a 404 body too) and hands (decoded answer or nothing,
//   error or nothing) to the handler: on the operation's thread with runOnCurrentThread YES
//   (as the client always sets it), otherwise synchronously on the main queue while this
//   thread waits (so the main thread must never wait for such an operation);
// - keeps values for the handler under keys of the caller's choosing (setValue_forKey).
// Any HTTP status reaches the handler; judging it is the handler's business (`response()`).
// Tests: tests/net/SPXClientOperationTest.cpp
class SPXClientOperation : public SPXURLConnectionOperation {
public:
    // The Content-Types a request keeps; every other one (or none) goes out as "application/json".
    static constexpr const char* kFormContentType = "application/x-www-form-urlencoded; charset=UTF-8";
    static constexpr const char* kMultipartContentType = "multipart/form-data; boundary=----MARLOAPPIPHONE";

    SPXClientOperation() = default;
    // Deletes the file named by postBodyFilePath, when there is one.
    ~SPXClientOperation() override;

    // "iosapp.velmo/<version> (<model>; U; CPU <system> <version_> like Mac OS X; <lang>-<country>;
    // occ-<carrier or NULL>; "<device model name>" )", built once per process.
    static std::string userAgent();
    static void resetUserAgentForTesting();

    // A new operation with that queue priority (the platform's operation priorities, 0 normal),
    // that context (held weakly) and runOnCurrentThread YES.
    static std::shared_ptr<SPXClientOperation> operationWithContext_priority(
        std::weak_ptr<platform::foundation::Object> context, int priority);

    // Sets delegate and selector.
    void setHandler_selector(std::weak_ptr<platform::foundation::Object> handler, SPXOperationSelector selector);

    const std::optional<std::string>& postBodyFilePath() const { return mPostBodyFilePath; }
    void setPostBodyFilePath(std::optional<std::string> path) { mPostBodyFilePath = std::move(path); }
    bool runOnCurrentThread() const { return mRunOnCurrentThread; }
    void setRunOnCurrentThread(bool flag) { mRunOnCurrentThread = flag; }

    // Key-value access: the operation's own properties ("timeoutInterval", "retryCount",
    // "runOnCurrentThread", "postBodyFilePath") by name; any other key is kept for the handler,
    // nullopt (or a null value) removing it. Set before the operation is queued.
    void setValue_forKey(const std::optional<platform::foundation::Value>& value, std::string_view key);
    std::optional<platform::foundation::Value> valueForKey(std::string_view key) const;

    // ---- Error constructors ----
    // "MRClientHTTPErrorDomain", code = status, description "<Unknown error from server> (<status>)".
    static platform::foundation::Error unknownErrorWithHTTPStatusCode(int statusCode);
    // "MRClientASVCErrorDomain" -1, the localised "Unknown error from server" as description and
    // failure reason.
    static platform::foundation::Error unknownError();
    // Nothing for 200 and 304; otherwise logs "errorWithHTTPStatusCode:<status>" and answers the
    // URL-loading error with the status as code and the localised "temporary error".
    static std::optional<platform::foundation::Error> errorWithHTTPStatusCode_result_data(
        int statusCode, const std::optional<platform::foundation::Value>& result,
        const std::optional<platform::foundation::Data>& data);
    // Reads an error body {"code": number, "message", "description"}: nothing for code 0; else
    // "MRClientASVCErrorDomain" with the code. A body without a numeric code logs
    // "UNKNOWN SERVER ERROR: <body>" and answers the URL-loading error 500 ("temporary error").
    static std::optional<platform::foundation::Error> errorFromResult_data(
        const std::optional<platform::foundation::Value>& result, const std::optional<platform::foundation::Data>& data);

    // ---- Replaced steps of the base ----
    std::optional<platform::net::URLRequest> connection_willSendRequest_redirectResponse(
        platform::net::URLConnection& connection, const platform::net::URLRequest& request,
        const platform::net::HTTPURLResponse* redirectResponse) override;
    std::shared_ptr<platform::net::InputStream> connection_needNewBodyStream(
        platform::net::URLConnection& connection, const platform::net::URLRequest& request) override;
    void didFinishLoading() override;
    void didFail() override;

    // The request as the operation sends it: the system's headers applied to a copy.
    static platform::net::URLRequest requestWithSystemHeaders(const platform::net::URLRequest& request);

private:
    // Calls the handler on this thread or, with runOnCurrentThread NO, on the main queue.
    void callHandler(const std::optional<platform::foundation::Value>& answer,
                     const std::optional<platform::foundation::Error>& error);

    std::optional<std::string> mPostBodyFilePath;
    bool mRunOnCurrentThread = false;
    platform::foundation::Dictionary mStuff;
};
