// The project's own content server: content tree, ETags, misbehaving modes and a request log.
#include "tools/content-server/ContentServer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace snapora::tools {

using json = nlohmann::json;

namespace {

// A worker serves one connection at a time and stays occupied while its request is held, delayed
// or trickled. This is therefore the limit on connections served at once: with 32 requests held, a
// further one, /_control/release included, waits for a free worker.
constexpr std::size_t kWorkerThreads = 32;

std::string lowercase(std::string text) {
    // tolower is defined only for unsigned char values and EOF, so a char that may be negative is
    // converted first.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A stable ETag made from the bytes (64-bit FNV-1a), quoted as HTTP wants it.
std::string etagForBytes(const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    // Two quotes, 16 zero-padded hex digits and the closing NUL take 19 of these 24 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

std::string gzipped(const std::string& bytes) {
    z_stream stream{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own format, as "Content-Encoding: gzip" announces. When zlib cannot be set up the result is
    // an empty string.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the largest size the output can reach, so the single deflate call with
    // Z_FINISH needs no loop. The string is cut to the bytes really written afterwards.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Goes by the text after the last dot of the whole path, ignoring case: "a/B.PNG" gives image/png.
// With a dot in a folder name only, as in "v1.2/list", the extension is "2/list" and the fallback
// type results. The JSON type also makes answerContent() replace tokens in the body, so "kez"
// files get that too.
std::string contentTypeForExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lowercase(path.substr(dot + 1));
    if (extension == "json" || extension == "kez") return ContentServer::kJSONContentType;
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif") return "image/gif";
    if (extension == "html" || extension == "htm") return "text/html; charset=utf-8";
    if (extension == "txt") return "text/plain; charset=utf-8";
    if (extension == "zip") return "application/zip";
    if (extension == "ttf" || extension == "otf") return "font/" + extension;
    return "application/octet-stream";
}

// Gives nothing only when the file cannot be opened. An empty file gives an empty string, so a
// caller can tell an empty body from a missing one.
std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool isRegularFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // On some platforms a folder can be opened for reading like a file, so the successful open
    // above is not enough; opendir succeeds for folders only.
    DIR* folder = ::opendir(path.c_str());
    if (folder) {
        ::closedir(folder);
        return false;
    }
    return true;
}

// Closes the connection a request came on, without an answer: finds the socket whose peer is
// the request's remote end and whose local port is the server's, and shuts it down (the server
// then fails to write its answer and closes it).
void dropConnection(const httplib::Request& request, int serverPort) {
    // The search skips the three standard streams. Numbers that are not open, or are not a
    // connected socket, fail getpeername and are passed over.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        char address[INET6_ADDRSTRLEN] = {};
        int peerPort = 0;
        int localPort = 0;
        if (peer.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            ::inet_ntop(AF_INET, &in->sin_addr, address, sizeof address);
            peerPort = ntohs(in->sin_port);
            localPort = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            ::inet_ntop(AF_INET6, &in6->sin6_addr, address, sizeof address);
            peerPort = ntohs(in6->sin6_port);
            localPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
        } else {
            continue;
        }
        // All three must agree, because a client in the same process holds the other end of the
        // connection. For a client port 50000 and a server port 8080, the server's end has peer
        // 50000 and local 8080, the client's end the reverse. The socket is shut down but not
        // closed: the descriptor still belongs to httplib, and closing it here would let its
        // number be reused too early.
        if (peerPort == request.remote_port && localPort == serverPort && request.remote_addr == address) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

// True when an If-None-Match value ("*", one tag or a comma-separated list) names the ETag.
bool namesETag(const std::string& value, const std::string& etag) {
    std::string_view rest(value);
    while (!rest.empty()) {
        // For the value "a", "b" the first round compares "a" and the second takes the rest, whose
        // leading blank is trimmed before comparing. The quotes belong to the tag on both sides.
        const auto comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item == "*" || item == etag) return true;
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return false;
}

// Shuts down every connection the server holds (sockets whose local port is the server's), so
// that workers waiting for a further request on a kept-alive connection end at once.
void shutDownConnections(int serverPort) {
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        int localPort = 0;
        if (local.ss_family == AF_INET) localPort = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
        else if (local.ss_family == AF_INET6) localPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
        else continue;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        // The listening socket has the same local port but no peer, so getpeername fails for it
        // and only accepted connections are shut down.
        if (localPort == serverPort && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

}  // namespace

std::optional<ResponseMode> responseModeNamed(std::string_view name) {
    // The transparent std::less<> lets find() take the string_view as it is, without building a
    // std::string. A name outside the table gives nothing, which control() answers with 400.
    static const std::map<std::string, ResponseMode, std::less<>> kNames = {
        {"normal", ResponseMode::Normal},         {"error", ResponseMode::ErrorBody},
        {"array", ResponseMode::ArrayBody},       {"empty", ResponseMode::EmptyBody},
        {"html", ResponseMode::HTMLBody},         {"notFound", ResponseMode::NotFoundJSON},
        {"serverError", ResponseMode::ServerError}, {"delay", ResponseMode::Delay},
        {"drop", ResponseMode::Drop},             {"redirect", ResponseMode::Redirect},
        {"gzip", ResponseMode::Gzip},             {"badGzip", ResponseMode::BadGzip},
        {"short", ResponseMode::ShortBody},       {"long", ResponseMode::LongBody},
        {"trickle", ResponseMode::Trickle},       {"status", ResponseMode::Status},
        {"chunked", ResponseMode::Chunked},       {"hold", ResponseMode::Hold},
    };
    const auto found = kNames.find(name);
    if (found == kNames.end()) return std::nullopt;
    return found->second;
}

// Compares names without regard to case, as HTTP header names require, so "etag" finds "ETag".
// When a header came more than once the first logged value is returned.
std::optional<std::string> LoggedRequest::header(std::string_view name) const {
    const std::string wanted = lowercase(std::string(name));
    for (const auto& [key, value] : headers) {
        if (lowercase(key) == wanted) return value;
    }
    return std::nullopt;
}

std::optional<std::string> LoggedRequest::queryValue(std::string_view name) const {
    std::string_view rest(query);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const auto equals = pair.find('=');
        // The first pair with the name wins, compared by case and without percent-decoding. In
        // "a=1&b=x%20y&c" the name "b" gives "x%20y" as it stands, and "c", having no equals sign,
        // gives an empty string and not nothing.
        if (pair.substr(0, equals) == name) return std::string(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return std::nullopt;
}

// Holds the server's state and answers requests on httplib's worker threads. handle() sends
// /_control/ addresses to control() and logs the others; answer() then takes the path's mode and
// either replies by itself or goes on to answerContent(), which finds the content, sets headers
// and ETag and sends the body in the way the mode asks for. The status returned goes back into the
// log entry. ContentServer's methods change the same state from other threads, which is why the
// members below the mutex are touched only while it is locked.
struct ContentServer::Impl {
    struct Content {
        std::string body;
        std::string contentType;
    };

    // Has no trailing slash (unless it is "/" itself), because the paths appended to it begin with
    // one. When empty no file is served, only what is in contents.
    std::string root;
    // "<root>/aliases.tsv": addresses served from a file kept under another name (one
    // "<address>\t<file under the root>" a line), read once when the server is made.
    std::map<std::string, std::string> aliases;
    std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>();
    bool tls = false;
    std::string noticeSet;  // notice mode: the answer set served first; "" when off
    // Atomic because withTokens() and entryContentFor() read it without the lock. It switches
    // tokens and entry pages only; the choice of a set depends on noticeSet alone.
    std::atomic<bool> noticeMode{false};
    std::thread thread;
    // Port and host are written by start() before the server thread exists, so the workers read
    // them without the lock.
    int port = 0;
    std::string host;
    // Atomic because answer() and the trickling provider read it without the lock; stop() still
    // sets it under the lock for the sake of the waiters.
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;  // guards what follows
    // Shared by three kinds of waiters: pauses, holds and waitForRequestCount(). Each has its own
    // condition to check again, so changes must be announced with notify_all; notify_one could
    // wake the wrong one.
    mutable std::condition_variable changed;
    std::map<std::string, Content> contents;
    // No entry means an ETag computed from the body; an empty string means that no ETag is sent at
    // all.
    std::map<std::string, std::optional<std::string>> etags;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> extraHeaders;
    std::map<std::string, ModeSettings> modes;
    std::vector<LoggedRequest> log;
    // Requests are numbered as they come; a release answers every one that came up to then.
    std::uint64_t arrivals = 0;
    // Starts at 0 while the first arrival is 1, so nothing counts as released before the first
    // release.
    std::uint64_t releasedUpTo = 0;

    // Waits up to ms, ending early when the server stops.
    void pause(int ms) {
        std::unique_lock lock(mutex);
        // Every logged request also notifies this condition variable. The predicate sends such
        // wake-ups back to sleep for the rest of the time.
        changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping.load(); });
    }

    std::optional<Content> contentFor(const std::string& path) {
        {
            std::lock_guard lock(mutex);
            // Content set at run time wins over the files below the root. It is copied, since
            // another thread may replace it as soon as the lock is gone.
            if (auto found = contents.find(path); found != contents.end()) return found->second;
        }
        // Paths are joined to the root as plain text, so one containing ".." is refused: it could
        // name a file outside the tree.
        if (root.empty() || path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return std::nullopt;
        // The name is copied under the lock so that the file reading below happens without it and
        // does not hold up other requests.
        std::string set;
        {
            std::lock_guard lock(mutex);
            set = noticeSet;
        }
        if (!set.empty() && set.find("..") == std::string::npos) {
            // A file of the chosen set hides the common one. With the set "b", "/list" is looked
            // for below "<root>/sets/b/list" first; when the set has no such file the search goes
            // on with the aliases and the common tree.
            if (auto found = fileContent(root + "/sets/" + set + path)) return found;
        }
        // An exact alias is final: if its file is missing there is no content, even when a file
        // exists under the address itself. The table is filled in the constructor only, so it is
        // read without the lock.
        if (auto alias = aliases.find(path); alias != aliases.end()) return fileContent(root + "/" + alias->second);
        // A folder alias: the longest address ending in '/' that starts the path.
        for (auto alias = aliases.rbegin(); alias != aliases.rend(); ++alias) {
            // The map is sorted, and an address that extends another comes after it, so going
            // backwards meets the longest match first. For "/a/b/x" the address "/a/b/" is met
            // before "/a/"; if it stands for "c/", the file is "<root>/c/x". An address of "/"
            // alone is left out, as it would match every path.
            const std::string& address = alias->first;
            if (address.size() < 2 || address.back() != '/' || path.compare(0, address.size(), address) != 0) continue;
            const std::string rest = path.substr(address.size());
            if (rest.empty()) break;
            return fileContent(root + "/" + alias->second + rest);
        }
        return fileContent(root + path);
    }

    void readAliases() {
        auto table = readWholeFile(root + "/aliases.tsv");
        if (!table) return;
        std::istringstream lines(*table);
        for (std::string line; std::getline(lines, line);) {
            const auto tab = line.find('\t');
            // Blank lines, lines starting with '#' and lines without a tab are passed over. When
            // an address appears twice, the later line replaces the earlier one.
            if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
            std::string file = line.substr(tab + 1);
            if (file.find("..") != std::string::npos) continue;
            aliases[line.substr(0, tab)] = std::move(file);
        }
    }

    // "<base>.json" for a path without extension, else the file itself.
    static std::optional<Content> fileContent(const std::string& base) {
        // Only a dot in the last part of the path counts, so "/v1.2/list" is without extension and
        // "list.json" is tried first. If that cannot be opened, the file "list" itself is still
        // tried below.
        if (base.find('.', base.rfind('/')) == std::string::npos) {
            if (auto body = readWholeFile(base + ".json")) return Content{std::move(*body), kJSONContentType};
        }
        if (!isRegularFile(base)) return std::nullopt;
        if (auto body = readWholeFile(base)) {
            std::string type = contentTypeForExtension(base);
            // Pages kept under addresses without an extension (the notice board's list) are HTML.
            if (type == "application/octet-stream" && (body->rfind("<!DOCTYPE html", 0) == 0 || body->rfind("<html", 0) == 0))
                type = "text/html; charset=utf-8";
            return Content{std::move(*body), std::move(type)};
        }
        return std::nullopt;
    }

    std::optional<std::string> etagFor(const std::string& path, const std::string& body) {
        std::lock_guard lock(mutex);
        // A tag set for the path is used as it stands, and an empty one suppresses the header.
        // Otherwise the tag follows from the body, so new content gets a new tag without further
        // calls.
        if (auto found = etags.find(path); found != etags.end() && found->second) {
            if (found->second->empty()) return std::nullopt;
            return *found->second;
        }
        return etagForBytes(body);
    }

    // The mode for a path, counting one use of a limited one.
    ModeSettings takeMode(const std::string& path) {
        std::lock_guard lock(mutex);
        auto found = modes.find(path);
        if (found == modes.end()) return ModeSettings{};
        // The copy is made before the count goes down, because the entry may be erased on the next
        // line. With times 2 the first use leaves 1 and the second reaches 0 and removes the mode,
        // so the third request is answered normally. A count of 0 from the start never enters the
        // countdown and the mode stays.
        ModeSettings settings = found->second;
        if (found->second.times > 0 && --found->second.times == 0) modes.erase(found);
        return settings;
    }

    // Logs the request; answers its place in the log and its arrival number.
    std::pair<std::size_t, std::uint64_t> logRequest(const httplib::Request& request) {
        LoggedRequest entry;
        entry.received = std::chrono::steady_clock::now();
        entry.method = request.method;
        entry.path = request.path;
        // The path no longer holds the query, so this is cut from the raw target and logged as the
        // client sent it, still percent-encoded.
        const auto question = request.target.find('?');
        if (question != std::string::npos) entry.query = request.target.substr(question + 1);
        for (const auto& [name, value] : request.headers) {
            // httplib adds these four to the headers to describe the connection. They are left out
            // so that the log shows what the client sent.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
            entry.headers.emplace_back(name, value);
        }
        entry.body = request.body;
        // The entry is added before the request is answered, so a request still being held already
        // shows in the log and wakes waitForRequestCount(). Arrival numbers go on counting when
        // the log is cleared, which is why they are kept apart from the index.
        std::lock_guard lock(mutex);
        log.push_back(std::move(entry));
        changed.notify_all();
        return {log.size() - 1, ++arrivals};
    }

    // Waits until the request that came as `arrival` is released or the server stops.
    void hold(std::uint64_t arrival) {
        std::unique_lock lock(mutex);
        // Comparing numbers instead of waiting for a signal means a release cannot be missed. If
        // requests 1 to 3 have come, a release sets releasedUpTo to 3, and request 3 passes even
        // if it gets here only afterwards; a request 4 under a newly set hold waits for the next
        // release.
        changed.wait(lock, [&] { return releasedUpTo >= arrival || stopping.load(); });
    }

    // The holds are over: every request that came answers, and one still to come is not held
    // (a test releases once what it judged is done, whether or not the request was sent yet).
    void release() {
        {
            std::lock_guard lock(mutex);
            // Both steps belong under one lock: the number frees requests already logged, and
            // removing the modes keeps later ones from being held. Other modes stay in place.
            releasedUpTo = arrivals;
            std::erase_if(modes, [](const auto& entry) { return entry.second.mode == ResponseMode::Hold; });
        }
        changed.notify_all();
    }

    void setStatus(std::size_t index, int status) {
        std::lock_guard lock(mutex);
        // The log may have been cleared while the request was being answered, so the index can lie
        // beyond its end.
        if (index < log.size()) log[index].status = status;
    }

    static void sendBody(httplib::Response& response, int status, std::string body, const std::string& contentType) {
        response.status = status;
        if (body.empty()) {
            response.set_content("", contentType);
            return;
        }
        // A sized provider, so that the library never compresses on its own.
        auto shared = std::make_shared<std::string>(std::move(body));
        // httplib calls the provider after the handler has returned, when the handler's local
        // variables are gone. The lambda therefore shares ownership of the body, which lives until
        // the response is done with it.
        response.set_content_provider(shared->size(), contentType, [shared](size_t offset, size_t length, httplib::DataSink& sink) {
            sink.write(shared->data() + offset, length);
            return true;
        });
    }

    // Every @serverBase@ becomes the server's own base URL; in notice mode also every
    // "@serverTimeMs@" (quotes included) the server's clock in ms.
    std::string withTokens(std::string body) const {
        const bool v6 = host.find(':') != std::string::npos;
        const std::string base = std::string(tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" +
                                 std::to_string(port);
        std::vector<std::pair<std::string, std::string>> tokens = {{"@serverBase@", base}};
        if (noticeMode) {
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
            // The quotes are part of the token, so the JSON string is replaced by a bare number.
            tokens.emplace_back("\"@serverTimeMs@\"", std::to_string(now));
        }
        for (const auto& [token, value] : tokens) {
            // The search goes on behind the inserted value, so inserted text is never searched
            // again and the loop ends whatever the value contains.
            for (auto at = body.find(token); at != std::string::npos; at = body.find(token, at + value.size())) {
                body.replace(at, token.size(), value);
            }
        }
        return body;
    }

    // The code "NotFound" gives {"error":{"code":"NotFound"}}; the JSON library does the escaping.
    static std::string errorBody(const std::string& code) { return json{{"error", {{"code", code}}}}.dump(); }

    // Answers one content request; the answer's status (0 for a dropped connection).
    int answer(const httplib::Request& request, httplib::Response& response, std::uint64_t arrival) {
        const std::string& path = request.path;
        // Taken once per request and handed on as a copy, because a second takeMode() would count
        // a second use of a limited mode.
        const ModeSettings settings = takeMode(path);
        switch (settings.mode) {
            case ResponseMode::ErrorBody:
                sendBody(response, settings.status ? settings.status : 200, errorBody(settings.errorCode), kJSONContentType);
                return response.status;
            case ResponseMode::ArrayBody:
                sendBody(response, settings.status ? settings.status : 200, "[{\"result\":{}}]", kJSONContentType);
                return response.status;
            case ResponseMode::EmptyBody:
                sendBody(response, settings.status ? settings.status : 200, "", kJSONContentType);
                return response.status;
            case ResponseMode::HTMLBody:
                sendBody(response, settings.status ? settings.status : 200,
                         "<html><head><title>Error</title></head><body><h1>Service unavailable</h1></body></html>",
                         "text/html; charset=utf-8");
                return response.status;
            case ResponseMode::NotFoundJSON:
                // The code "Unexpected" is replaced by "SectionNotFound" here; any other code is
                // sent as set.
                sendBody(response, 404, errorBody(settings.errorCode == "Unexpected" ? "SectionNotFound" : settings.errorCode),
                         kJSONContentType);
                return 404;
            case ResponseMode::ServerError:
                sendBody(response, 500, "<html><body>Internal Server Error</body></html>", "text/html; charset=utf-8");
                return 500;
            case ResponseMode::Drop:
                dropConnection(request, port);
                return 0;
            case ResponseMode::Redirect: {
                // Without a target the redirect leads back to the same path. With times 1 the mode
                // is gone by then, so a client that follows it gets the content on its second
                // request.
                const std::string target = settings.target.empty() ? path : settings.target;
                response.set_header("Location", target);
                sendBody(response, settings.redirectStatus, "redirected", "text/plain; charset=utf-8");
                return response.status;
            }
            case ResponseMode::Delay:
                pause(settings.delayMs);
                // A pause cut short by stop() gives no content: the connection is being shut down,
                // and the log gets status 0. The same holds after a hold.
                if (stopping) return 0;
                break;
            case ResponseMode::Hold:
                hold(arrival);
                if (stopping) return 0;
                break;
            // The remaining modes change how content is sent, not whether it is looked up, so they
            // are dealt with in answerContent().
            default:
                break;
        }
        return answerContent(request, response, settings);
    }

    // Notice mode: the board's and the help's entries are asked for at their list's address with
    // the entry in the query ("documentId", "contentId"); an entry's page is kept beside the list
    // as "<list>-<id>". An entry without a page of its own answers the list.
    std::optional<Content> entryContentFor(const httplib::Request& request) {
        if (!noticeMode) return std::nullopt;
        for (const char* name : {"documentId", "contentId"}) {
            if (!request.has_param(name)) continue;
            const std::string id = request.get_param_value(name);
            // The id becomes part of a file path, so only letters, digits and '_' are accepted, up
            // to 32 of them. "/list?documentId=42" looks for "/list-42"; an id such as "../x"
            // gives nothing, and the caller falls back to the list.
            const bool plain = !id.empty() && id.size() <= 32 &&
                               std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
            return plain ? contentFor(request.path + "-" + id) : std::nullopt;
        }
        return std::nullopt;
    }

    int answerContent(const httplib::Request& request, httplib::Response& response, const ModeSettings& settings) {
        const std::string& path = request.path;
        // The entry's own page comes before the content at the plain path. Headers and a set ETag
        // are still looked up by the plain path below, whichever of the two was found.
        auto content = entryContentFor(request);
        if (!content) content = contentFor(path);
        if (!content) {
            // Reading an unknown address is an error, while any other method gets an empty result
            // with status 200, so that calls which send data need no content prepared for them.
            if (request.method == "GET" || request.method == "HEAD") {
                sendBody(response, 404, errorBody("NotFound"), kJSONContentType);
            } else {
                sendBody(response, 200, "{\"result\":{}}", kJSONContentType);
            }
            return response.status;
        }
        {
            std::lock_guard lock(mutex);
            if (auto found = extraHeaders.find(path); found != extraHeaders.end()) {
                for (const auto& [name, value] : found->second) response.set_header(name, value);
            }
        }
        // Computed before the tokens are replaced. The clock value or another port would otherwise
        // change the tag each time, and a client could not get a 304 for unchanged content.
        const auto etag = etagFor(path, content->body);
        if (etag) {
            response.set_header("ETag", *etag);
            // This comes before the mode is looked at, so a matching If-None-Match gets its 304
            // even under Gzip, ShortBody and the other modes handled below. The extra headers are
            // already set and go out with it.
            if (request.has_header("If-None-Match") && namesETag(request.get_header_value("If-None-Match"), *etag)) {
                response.status = 304;
                return 304;
            }
        }
        std::string body = std::move(content->body);
        // Other types pass unchanged, since replacing text could damage an image or an archive.
        // The comparison is exact: content set with a differently written JSON type keeps its
        // tokens.
        if (content->contentType == kJSONContentType) body = withTokens(std::move(body));
        switch (settings.mode) {
            case ResponseMode::Gzip:
                response.set_header("Content-Encoding", "gzip");
                sendBody(response, 200, gzipped(body), content->contentType);
                return 200;
            case ResponseMode::BadGzip:
                // The header promises gzip and the bytes are plain text, so a client that decodes
                // by the header must meet an error.
                response.set_header("Content-Encoding", "gzip");
                sendBody(response, 200, "this is not gzip at all, only plain bytes", content->contentType);
                return 200;
            case ResponseMode::ShortBody: {
                auto shared = std::make_shared<std::string>(std::move(body));
                response.status = 200;
                // Announces 100 bytes more than there are: a body of 10 bytes is sent under a
                // length of 110. Returning false tells httplib that the provider failed, so the
                // client sees the connection end too early.
                response.set_content_provider(shared->size() + 100, content->contentType,
                                              [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset < shared->size()) sink.write(shared->data() + offset, shared->size() - offset);
                                                  return false;  // then the connection is closed
                                              });
                return 200;
            }
            case ResponseMode::LongBody: {
                auto shared = std::make_shared<std::string>(std::move(body));
                response.status = 200;
                response.set_header("Connection", "close");
                // Announces half of what is sent: for 10 bytes the length says 5, and the first
                // call writes all 10. The "Connection: close" above matters, as the surplus bytes
                // would otherwise run into the next answer on the same connection.
                response.set_content_provider(shared->size() / 2, content->contentType,
                                              [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset == 0) sink.write(shared->data(), shared->size());
                                                  return true;
                                              });
                return 200;
            }
            case ResponseMode::Trickle: {
                auto shared = std::make_shared<std::string>(std::move(body));
                // Rounds up to a tenth of the body, so about ten pieces result: 95 bytes give (95
                // + 9) / 10 = 10, that is nine pieces of 10 and a last one of 5. The minimum of 1
                // keeps each call moving forward.
                const std::size_t piece = std::max<std::size_t>(1, (shared->size() + 9) / 10);
                const int delay = settings.delayMs;
                response.status = 200;
                response.set_content_provider(shared->size(), content->contentType,
                                              [this, shared, piece, delay](size_t offset, size_t, httplib::DataSink& sink) {
                                                  // httplib calls again with the offset moved on by
                                                  // what was written, so the pause falls between
                                                  // pieces and not before the first. Stopping the
                                                  // server ends the pause early, and returning false
                                                  // then breaks the answer off.
                                                  if (offset > 0) pause(delay);
                                                  if (stopping) return false;
                                                  sink.write(shared->data() + offset, std::min(piece, shared->size() - offset));
                                                  return true;
                                              });
                return 200;
            }
            case ResponseMode::Chunked: {
                auto shared = std::make_shared<std::string>(std::move(body));
                response.status = 200;
                // No length is known in advance here. The first call writes the whole body as one
                // chunk; the next finds the offset at the end and calls done(), without which
                // httplib would keep asking for more.
                response.set_chunked_content_provider(content->contentType, [shared](size_t offset, httplib::DataSink& sink) {
                    if (offset < shared->size()) sink.write(shared->data() + offset, shared->size() - offset);
                    else sink.done();
                    return true;
                });
                return 200;
            }
            case ResponseMode::Status:
                sendBody(response, settings.status ? settings.status : 200, std::move(body), content->contentType);
                return response.status;
            default:
                sendBody(response, 200, std::move(body), content->contentType);
                return 200;
        }
    }

    void handle(const httplib::Request& request, httplib::Response& response) {
        // Control requests leave before logging, so they neither appear in the log nor take an
        // arrival number or a mode.
        if (request.path.starts_with("/_control/")) return control(request, response);
        const auto [index, arrival] = logRequest(request);
        setStatus(index, answer(request, response, arrival));
    }

    void control(const httplib::Request& request, httplib::Response& response) {
        // With exceptions off, a missing or malformed body gives a discarded value that is no
        // object. The two helpers below then return their fallbacks, as they also do for a value
        // of the wrong type.
        const json body = json::parse(request.body, nullptr, /*allow_exceptions=*/false);
        auto text = [&](const char* key, std::string fallback = {}) {
            return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : fallback;
        };
        auto number = [&](const char* key, int fallback) {
            return body.is_object() && body.contains(key) && body[key].is_number_integer() ? body[key].get<int>() : fallback;
        };
        if (request.path == "/_control/log" && request.method == "GET") {
            json entries = json::array();
            // Works on a copy, so the JSON is built without holding up requests that are being
            // logged.
            for (const LoggedRequest& entry : snapshot()) {
                json headers = json::array();
                for (const auto& [name, value] : entry.headers) headers.push_back({name, value});
                entries.push_back({{"method", entry.method}, {"path", entry.path}, {"query", entry.query},
                                   {"headers", headers}, {"body", entry.body}, {"status", entry.status}});
            }
            response.set_content(entries.dump(), "application/json");
            return;
        }
        if (request.path == "/_control/reset" && request.method == "POST") {
            // Clears modes and log only; contents, ETags, extra headers and the notice set stay. A
            // request already being held goes on waiting, because hold() looks at releasedUpTo and
            // not at the modes.
            std::lock_guard lock(mutex);
            modes.clear();
            log.clear();
            response.set_content("{}", "application/json");
            return;
        }
        if (request.path == "/_control/release" && request.method == "POST") {
            // release() locks the mutex itself, so it must be called without the lock; std::mutex
            // cannot be locked twice by one thread.
            release();
            response.set_content("{}", "application/json");
            return;
        }
        if (request.path == "/_control/noticeSet" && request.method == "POST") {
            std::lock_guard lock(mutex);
            // A missing "set" gives an empty string, which turns the sets off.
            noticeSet = text("set");
            response.set_content("{}", "application/json");
            return;
        }
        // Everything from here on needs a path, so an unknown control address without one is
        // answered with 400 and not with the 404 at the end.
        const std::string path = text("path");
        if (path.empty() || path[0] != '/') {
            response.status = 400;
            response.set_content("{\"error\":\"a path starting with / is needed\"}", "application/json");
            return;
        }
        if (request.path == "/_control/mode" && request.method == "POST") {
            const auto mode = responseModeNamed(text("mode", "normal"));
            if (!mode) {
                response.status = 400;
                response.set_content("{\"error\":\"unknown mode\"}", "application/json");
                return;
            }
            ModeSettings settings;
            settings.mode = *mode;
            // Values left out of the request keep the defaults of ModeSettings, so a request may
            // name only the path and the mode.
            settings.errorCode = text("errorCode", settings.errorCode);
            settings.status = number("status", settings.status);
            settings.delayMs = number("delayMs", settings.delayMs);
            settings.target = text("target");
            settings.redirectStatus = number("redirectStatus", settings.redirectStatus);
            settings.times = number("times", settings.times);
            std::lock_guard lock(mutex);
            modes[path] = settings;
            response.set_content("{}", "application/json");
            return;
        }
        if (request.path == "/_control/content" && request.method == "POST") {
            std::lock_guard lock(mutex);
            contents[path] = Content{text("body"), text("contentType", kJSONContentType)};
            // A path was found, so the body is known to be an object here. Without "etag" or
            // "headers" in the request, whatever was set for the path earlier stays in force; a
            // given header list replaces the old one, and entries that are not pairs of strings
            // are skipped.
            if (body.contains("etag") && body["etag"].is_string()) etags[path] = body["etag"].get<std::string>();
            if (body.contains("headers") && body["headers"].is_array()) {
                auto& list = extraHeaders[path];
                list.clear();
                for (const json& pair : body["headers"]) {
                    if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
                        list.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
                    }
                }
            }
            response.set_content("{}", "application/json");
            return;
        }
        response.status = 404;
        response.set_content("{\"error\":\"unknown control\"}", "application/json");
    }

    // The copy lets callers go through the log without the lock while requests keep coming in.
    std::vector<LoggedRequest> snapshot() const {
        std::lock_guard lock(mutex);
        return log;
    }
};

ContentServer::ContentServer(std::string contentRoot) : ContentServer(std::move(contentRoot), std::nullopt) {}

ContentServer::ContentServer(std::string contentRoot, const std::optional<TLSFiles>& tls) : impl_(std::make_unique<Impl>()) {
    while (contentRoot.size() > 1 && contentRoot.back() == '/') contentRoot.pop_back();
    impl_->root = std::move(contentRoot);
    if (!impl_->root.empty()) impl_->readAliases();
    // The TLS server replaces the plain one before anything is configured: the task queue, the
    // timeout and the handlers belong to the server object and would be lost with it.
    if (tls) {
        impl_->server = std::make_unique<httplib::SSLServer>(tls->certificatePath.c_str(), tls->keyPath.c_str());
        impl_->tls = true;
    }
    impl_->server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    // An idle kept-alive connection holds its worker, so it is given up after two seconds.
    impl_->server->set_keep_alive_timeout(2);
    // Captures the bare Impl pointer, which stays valid while the server runs because the
    // destructor stops it first. HEAD requests come in through the Get handler, as httplib routes
    // them there.
    auto handler = [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) { impl->handle(request, response); };
    impl_->server->Get(".*", handler);
    impl_->server->Post(".*", handler);
    impl_->server->Put(".*", handler);
    impl_->server->Delete(".*", handler);
    impl_->server->Patch(".*", handler);
}

// The thread must be joined before impl_ goes: workers still use it, and destroying a joinable
// std::thread ends the program.
ContentServer::~ContentServer() { stop(); }

bool ContentServer::start(const std::string& host, int port) {
    // Already running counts as success, and the given host and port are then ignored; port()
    // tells the one in use.
    if (impl_->thread.joinable()) return true;
    // A TLS server is not valid when its certificate or key could not be loaded.
    if (!impl_->server->is_valid()) return false;
    impl_->stopping = false;
    impl_->host = host;
    // The port is this server's alone: httplib's default options would let a second server bind
    // the same port and share its connections (scripts/app asks for a remembered port and takes a
    // free one when that is busy).
    impl_->server->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Port 0 lets the system choose a free one, which bind_to_any_port returns; a value of 0 or
    // less means it failed. The thread is started only after a successful bind, so a failed start
    // leaves nothing to join.
    if (port == 0) {
        impl_->port = impl_->server->bind_to_any_port(host);
        if (impl_->port <= 0) return false;
    } else {
        if (!impl_->server->bind_to_port(host, port)) return false;
        impl_->port = port;
    }
    // Binding and listening are separate steps so that a bind error can be returned here, not lost
    // in the thread. The wait that follows makes sure that a stop() right afterwards meets a
    // running server, as httplib's stop has no effect before that.
    impl_->thread = std::thread([impl = impl_.get()] { impl->server->listen_after_bind(); });
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void ContentServer::stop() {
    if (!impl_->thread.joinable()) return;
    {
        // Set under the lock although it is atomic: otherwise a waiter could check its condition,
        // miss the change and fall asleep just after the notification.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    // The order matters. Held and paused requests have been woken, now no new connections are
    // accepted, then idle ones are shut down, and only after that can join() return without
    // waiting for them.
    impl_->server->stop();
    shutDownConnections(impl_->port);
    impl_->thread.join();
}

int ContentServer::port() const { return impl_->port; }

// Must be called after start(), which sets the host and port it is made of.
std::string ContentServer::baseURL() const {
    const bool v6 = impl_->host.find(':') != std::string::npos;
    return std::string(impl_->tls ? "https://" : "http://") + (v6 ? "[" + impl_->host + "]" : impl_->host) + ":" + std::to_string(impl_->port);
}

// Replaces body and type only. Extra headers, a fixed ETag and a mode set for the path stay in
// force.
void ContentServer::setContent(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard lock(impl_->mutex);
    impl_->contents[path] = Impl::Content{std::move(body), std::move(contentType)};
}

// A file for the same path below the root becomes visible again. A path that was never set is
// ignored.
void ContentServer::removeContent(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->contents.erase(path);
}

void ContentServer::setHeaders(const std::string& path, std::vector<std::pair<std::string, std::string>> headers) {
    std::lock_guard lock(impl_->mutex);
    impl_->extraHeaders[path] = std::move(headers);
}

// Nothing brings back the computed ETag, while an empty string turns the header off for this path.
void ContentServer::setETag(const std::string& path, std::optional<std::string> etag) {
    std::lock_guard lock(impl_->mutex);
    if (etag) impl_->etags[path] = std::move(etag);
    else impl_->etags.erase(path);
}

// Normal is stored as no entry, which takeMode() answers in the same way.
void ContentServer::setMode(const std::string& path, ModeSettings settings) {
    std::lock_guard lock(impl_->mutex);
    if (settings.mode == ResponseMode::Normal) impl_->modes.erase(path);
    else impl_->modes[path] = std::move(settings);
}

void ContentServer::enableNoticeMode(std::string set) {
    std::lock_guard lock(impl_->mutex);
    impl_->noticeMode = true;
    impl_->noticeSet = std::move(set);
}

void ContentServer::setNoticeSet(std::string set) {
    std::lock_guard lock(impl_->mutex);
    impl_->noticeSet = std::move(set);
}

// Requests already held are not freed by this; they wait for releaseHeld() or stop().
void ContentServer::clearModes() {
    std::lock_guard lock(impl_->mutex);
    impl_->modes.clear();
}

void ContentServer::releaseHeld() { impl_->release(); }

std::vector<LoggedRequest> ContentServer::requests() const { return impl_->snapshot(); }

std::vector<LoggedRequest> ContentServer::requestsForPath(std::string_view path) const {
    std::vector<LoggedRequest> result;
    for (auto& entry : impl_->snapshot()) {
        // The entries are moved out of the copy that snapshot() made, so the log itself stays
        // whole. The path is compared exactly and without the query.
        if (entry.path == path) result.push_back(std::move(entry));
    }
    return result;
}

void ContentServer::clearLog() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

bool ContentServer::waitForRequestCount(std::size_t count, double seconds) const {
    std::unique_lock lock(impl_->mutex);
    // Counts what is in the log now, so clearLog() starts the count again. A request counts from
    // its arrival, and its status may not be filled in yet when this returns true.
    return impl_->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return impl_->log.size() >= count; });
}

}  // namespace snapora::tools
