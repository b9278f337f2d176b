// snapora::tools::ShareServer: the messenger's side of sending to friends, on 127.0.0.1,
// plain HTTP, for tests, roads and the tour: the channel API the login kit uses ("/v1/oauth/otp",
// "/v1/oauth/accessToken", "/v1/profile", "/v1/profile/image", DELETE "/v1/oauth/logout"), a stand-in messenger app
// ("/app/authorize": redirects to the return URL with SUCCESS and a request token), the content
// server's messenger API ("/vomo/profile", "/vomo/friends" with 30 friends and 4 groups, some
// names accented, and the sends "/vomo/message/image/F|G") and the object store
// ("/r/cp/<service>/<object>": 201 with "x-obs-oid"). It records the requests, the uploaded
// JPEG bytes and the sends; its modes make the loads or the sends fail.
// Any thread (the modes are read under the server's lock).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace snapora::tools {

class ShareServer {
public:
    struct Send {
        std::string kind;  // "F" or "G"
        std::string oid, targetMid;
        bool invitation = false;
    };
    struct Upload {
        std::string objectId, image;
    };

    // Listens on 127.0.0.1 at the port given, or at a free one for 0; port() is 0 when the port
    // given is taken.
    explicit ShareServer(int port = 0);
    ~ShareServer();
    ShareServer(const ShareServer&) = delete;
    ShareServer& operator=(const ShareServer&) = delete;

    std::string address() const;
    int port() const { return port_; }

    // The friends list's "result": friends "f01".."f30" (the names below), groups "g1".."g4".
    static std::vector<std::string> friendNames();
    static std::vector<std::string> groupNames();

    // ---- Modes ----
    void setLoadStatus(int status);                 // the status of both loads (200: answered)
    void setLoadErrorCode(std::int64_t code);       // 0: none; else an "error" answer of both loads
    void setInvitationInterval(std::int64_t days);  // 7 at start
    void setSendErrorCodes(std::vector<std::int64_t> codes);  // the next sends' error codes, in turn
    void setProfileImageUrl(std::string url);

    // ---- What arrived ----
    std::vector<Send> sends() const;
    std::vector<Upload> uploads() const;
    std::vector<std::string> paths() const;  // "METHOD path" of every request

private:
    mutable std::mutex mutex_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    int loadStatus_ = 200;
    std::int64_t loadErrorCode_ = 0;
    std::int64_t invitationInterval_ = 7;
    std::vector<std::int64_t> sendErrorCodes_;
    std::string profileImageUrl_;
    std::vector<Send> sends_;
    std::vector<Upload> uploads_;
    std::vector<std::string> paths_;
};

}  // namespace snapora::tools
