// The test content server: a stand-in for the maker's content, log and resource servers on
// 127.0.0.1, serving a content tree with answers a test can steer (see ContentServer below).
#pragma once

#include <cstddef>
#include <memory>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace snapora::tools {

// How the server answers one path. The control endpoint names them by the texts in brackets.
enum class ResponseMode {
    Normal,        // ["normal"] the content with its ETag; 304 when If-None-Match names it
    ErrorBody,     // ["error"] {"error":{"code":<errorCode>}} with `status` (200 unless set)
    ArrayBody,     // ["array"] a JSON array instead of an object
    EmptyBody,     // ["empty"] status 200, no body
    HTMLBody,      // ["html"] an HTML error page with `status` (200 unless set)
    NotFoundJSON,  // ["notFound"] 404 with {"error":{"code":<errorCode>}}
    ServerError,   // ["serverError"] 500 with a short HTML page
    Delay,         // ["delay"] waits `delayMs` before answering normally
    Drop,          // ["drop"] closes the connection without answering
    Redirect,      // ["redirect"] `redirectStatus` (302 unless set) to `target` (the path itself
                   //   when empty, which makes a redirect loop)
    Gzip,          // ["gzip"] the content gzip-encoded, with "Content-Encoding: gzip"
    BadGzip,       // ["badGzip"] "Content-Encoding: gzip" on bytes that are not gzip
    ShortBody,     // ["short"] announces 100 bytes more than it sends, then closes
    LongBody,      // ["long"] announces half the content's length, sends all of it, then closes
    Trickle,       // ["trickle"] the content in ten pieces, `delayMs` apart
    Status,        // ["status"] the content as usual, with `status` (200 unless set)
    Chunked,       // ["chunked"] the content in chunked transfer encoding, no Content-Length
    Hold,          // ["hold"] answers normally only once released (releaseHeld, which also ends
                   //   the mode) or the server stops: a test decides when the answer comes
};

struct ModeSettings {
    ResponseMode mode = ResponseMode::Normal;
    std::string errorCode = "Unexpected";
    int status = 0;  // 0: the mode's own status
    int delayMs = 2000;
    std::string target{};
    int redirectStatus = 302;
    // How many requests the mode serves before the path answers normally again; -1: all.
    int times = -1;
};

[[nodiscard]] std::optional<ResponseMode> responseModeNamed(std::string_view name);

// One request as the server received it (control requests are not logged).
struct LoggedRequest {
    std::string method;
    std::string path;
    std::string query;  // the raw text after "?", "" when none
    std::vector<std::pair<std::string, std::string>> headers;  // names spelled as sent
    std::string body;
    // When the request came (the server's steady clock): the time between two requests is the
    // client's own, whatever a busy machine made the test's thread wait.
    std::chrono::steady_clock::time_point received{};
    // The status answered; 0 when the connection was dropped, and also while the answer is still
    // being made: a request is logged as it comes. A test that reads it waits for the client's
    // end of the exchange, not for the request to show in the log.
    int status = 0;

    // The first value of a header, whatever the case of its name.
    std::optional<std::string> header(std::string_view name) const;
    // The value of one query parameter (not decoded), whatever the order of the parameters.
    std::optional<std::string> queryValue(std::string_view name) const;
};

// snapora::tools::ContentServer: the project's own stand-in for the maker's content, log and
// resource servers, on cpp-httplib, for tests and the tour. It serves a content tree on
// 127.0.0.1 (or the host given) on a free port:
// - content set through setContent(), else files of the content folder: "/a/b" is answered from
//   "<root>/a/b.json" (as JSON) or "<root>/a/b" (typed by extension), whatever the query; a
//   path with ".." is refused (404);
// - every content answer carries an ETag (set by setETag, else made from the bytes) and is
//   answered 304 without body when the request's If-None-Match (any spelling of the name) names it;
// - an unknown path answers 404 with {"error":{"code":"NotFound"}} to GET and 200 with
//   {"result":{}} to other methods (the log and push endpoints only need a 200);
// - modes per path (ResponseMode) make it misbehave on purpose;
// - every request is logged (method, path, query, headers, body, status).
// The HTTP library refuses form-encoded bodies ("application/x-www-form-urlencoded") larger than
// 8 KB with a 413 before they reach the server; post larger bodies with another content type.
// Control over HTTP, for a server run as a separate process (tools/content-server):
//   POST /_control/mode {"path", "mode", "errorCode", "status", "delayMs", "target",
//                        "redirectStatus", "times"}
//   POST /_control/content {"path", "body", "contentType", "etag", "headers": [[name, value]]}
//   POST /_control/reset   (modes and log)
//   POST /_control/release (ends every hold: what was held answers)
//   GET  /_control/log     the log as a JSON array of {"method","path","query","headers":[[n,v]],"body","status"}
//   POST /_control/noticeSet {"set"}  (notice mode: the answer set served first)
// HTTPS: made with TLS files, the server answers over TLS only (cpp-httplib's SSL server); a
// client trusts a self-signed certificate through SNAPORA_CA_BUNDLE.
// Notice mode (the project's notice service, resources/tour/notice/): a path is first looked
// for under "<root>/sets/<set>" of the chosen answer set, then under the root as usual; in JSON
// answers every "@serverTimeMs@" (with its quotes) becomes the server's clock in milliseconds.
// The board's and the help's entries, asked for at their list's address with a "documentId" or
// "contentId" parameter, are served from "<list>-<id>" (the list itself when there is none).
// In every mode, a file's JSON answer has each @serverBase@ replaced by the server's own base URL
// (scheme, host and port), so that links in fixtures lead back to the server that runs them.
// Aliases: "<root>/aliases.tsv" lists addresses served from a file of another name under the root
// ("<address>\t<file>" a line, '#' starts a comment); an address ending in '/' names a whole
// folder: the rest of the path is looked for under the file's folder.
// Thread-safe. Tests: tests/tools/ContentServerTest.cpp
class ContentServer {
public:
    static constexpr const char* kJSONContentType = "application/json; charset=utf-8";

    struct TLSFiles {
        std::string certificatePath;
        std::string keyPath;
    };
    explicit ContentServer(std::string contentRoot = {});
    ContentServer(std::string contentRoot, const std::optional<TLSFiles>& tls);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds and starts serving on a thread of its own; port 0 takes a free port. False when the
    // address cannot be bound.
    [[nodiscard]] bool start(const std::string& host = "127.0.0.1", int port = 0);
    // Stops serving; requests still waiting in a delay or a hold end at once. Called by the destructor.
    void stop();
    int port() const;
    // "http://HOST:PORT" ("https://" with TLS)
    std::string baseURL() const;
    std::string URLForPath(std::string_view path) const { return baseURL() + std::string(path); }

    void setContent(const std::string& path, std::string body, std::string contentType = kJSONContentType);
    void removeContent(const std::string& path);
    // Further header fields sent with the path's content answers (Set-Cookie, Cache-Control...);
    // a name may repeat.
    void setHeaders(const std::string& path, std::vector<std::pair<std::string, std::string>> headers);
    // An ETag text as sent (quotes included); nullopt goes back to one made from the bytes; ""
    // sends none.
    void setETag(const std::string& path, std::optional<std::string> etag);
    void setMode(const std::string& path, ModeSettings settings);
    void setMode(const std::string& path, ResponseMode mode) {
        ModeSettings settings;
        settings.mode = mode;
        setMode(path, std::move(settings));
    }
    void clearModes();
    // Ends every hold (ResponseMode::Hold): the requests held so far answer, also one logged but
    // not yet held, and the paths answer as before the hold was set.
    void releaseHeld();
    // Notice mode (see above) with the answer set to serve first ("" for none).
    void enableNoticeMode(std::string set = {});
    void setNoticeSet(std::string set);

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsForPath(std::string_view path) const;
    void clearLog();
    // Waits up to `seconds` until at least `count` requests were logged; answers whether they were.
    bool waitForRequestCount(std::size_t count, double seconds) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace snapora::tools
