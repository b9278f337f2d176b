/*
 * Runs a small HTTP server on the loopback address that gives canned answers and remembers what it
 * was asked. The constructor registers the routes, binds the port and then starts one thread that
 * listens; the destructor stops the server and joins that thread. Handlers run on the library's
 * threads while a caller uses the setters and getters from its own, so both sides take mutex_
 * before they touch a mode or a record. A setter changes how later requests are answered, and a
 * getter hands back a copy of what has arrived so far.
 */
#include "tools/share-server/ShareServer.h"

#include <algorithm>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace snapora::tools {

using nlohmann::json;

// The order is part of the answer: "/vomo/friends" numbers the names by position, so a name put in
// the middle shifts the mid of each one after it.
std::vector<std::string> ShareServer::friendNames() {
    std::vector<std::string> names = {"Ángela Ruiz", "Bruno Costa", "Chloé Martin", "Dário Lopes", "Élise Moreau", "Fábio Nunes",
                                      "Gérard Petit", "Helena Souza", "Inês Duarte", "José Alves", "Karin Öberg", "Léa Dubois",
                                      "Marta Sá", "Noémie Blanc", "Otávio Reis", "Paulo Gama", "Quentin Roy", "Renée Faure",
                                      "Sofía Vega", "Tomás Ortiz", "Ursula Hahn", "Vítor Pinto", "Wanda Król", "Xavier Léon",
                                      "Yara Lima", "Zoë Clarke", "Amélie Roux", "Benoît Caron", "Cécile Morel", "Dominik Šimek"};
    return names;
}

std::vector<std::string> ShareServer::groupNames() { return {"Café crew", "Família", "Hiking", "Équipe photo"}; }

ShareServer::ShareServer(int port) : server_(std::make_unique<httplib::Server>()) {
    auto& server = *server_;
    // By the time the logger runs, the route's handler has returned and let go of mutex_; a
    // std::mutex must not be locked twice by one thread.
    server.set_logger([this](const httplib::Request& req, const httplib::Response&) {
        std::lock_guard lock(mutex_);
        paths_.push_back(req.method + " " + req.path);
    });
    // The channel API of the login kit.
    server.Post("/v1/oauth/otp", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"otp":"o1","otpId":"id1"})", "application/json");
    });
    server.Post("/v1/oauth/accessToken", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"mid":"u1","accessToken":"A1","refreshToken":"R1"})", "application/json");
    });
    server.Get("/v1/profile", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"mid":"u1","displayName":"Ana"})", "application/json");
    });
    server.Post("/v1/profile/image", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server.Delete("/v1/oauth/logout", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    // The messenger app: asked to log in, it answers at once through the return URL.
    server.Get("/app/authorize", [](const httplib::Request& req, httplib::Response& res) {
        // The result is appended after a "?", so returnUrl has to come without a query of its own.
        const std::string back = req.get_param_value("returnUrl");
        res.set_redirect(back + "?resultCode=SUCCESS&requestToken=rt1");
    });
    // The messenger app opened by its own scheme (a chat, the profile settings): nothing to answer.
    server.Get("/app/open", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    // The content server's messenger API.
    server.Get("/vomo/profile", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // The HTTP status wins over the error code: with both modes set, the loads answer the bare
        // status and an empty object.
        if (loadStatus_ != 200) {
            res.status = loadStatus_;
            res.set_content("{}", "application/json");
            return;
        }
        // An error code is answered with HTTP 200 and an "error" object, so a client has to read
        // the body to notice the refusal.
        if (loadErrorCode_ != 0) {
            res.set_content(json{{"error", {{"code", loadErrorCode_}, {"message", "refused"}}}}.dump(), "application/json");
            return;
        }
        json profile = {{"name", "Ana Lima"}, {"mid", "u1"}};
        // Without a configured address the key is left out altogether, not sent as an empty
        // string.
        if (!profileImageUrl_.empty()) profile["thumbnailUrl"] = profileImageUrl_;
        res.set_content(json{{"result", profile}}.dump(), "application/json");
    });
    server.Get("/vomo/friends", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        if (loadStatus_ != 200) {
            res.status = loadStatus_;
            res.set_content("{}", "application/json");
            return;
        }
        if (loadErrorCode_ != 0) {
            res.set_content(json{{"error", {{"code", loadErrorCode_}, {"message", "refused"}}}}.dump(), "application/json");
            return;
        }
        json friends = json::array(), groups = json::array();
        const auto names = friendNames();
        // Position i becomes mid i + 1, padded to two digits: 0 gives "f01", 29 gives "f30". The
        // test i % 3 == 2 marks f03, f06 and so on to f30, ten of the thirty.
        for (std::size_t i = 0; i < names.size(); ++i) {
            char mid[24];  // room for any size_t: "f", 20 digits and the terminator
            std::snprintf(mid, sizeof mid, "f%02zu", i + 1);
            // Every third friend already uses this application.
            friends.push_back({{"name", names[i]}, {"mid", mid}, {"usedType", i % 3 == 2 ? "U" : "N"}});
        }
        const auto group = groupNames();
        for (std::size_t i = 0; i < group.size(); ++i) groups.push_back({{"name", group[i]}, {"mid", "g" + std::to_string(i + 1)}});
        res.set_content(json{{"result",
                              {{"friends", {{"items", friends}}}, {"groups", {{"items", groups}}}, {"invitationInterval", invitationInterval_}}}}
                            .dump(),
                        "application/json");
    });
    server.Post(R"(/vomo/message/image/([FG]))", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // With exceptions turned off, a body that is not JSON parses to a discarded value. That is
        // no object, so the fields are then read as request parameters.
        const auto body = json::parse(req.body, nullptr, false);
        Send send;
        send.kind = req.matches[1];
        if (body.is_object()) {
            send.oid = body.value("oid", "");
            send.targetMid = body.value("toMid", "");
            const auto invite = body.find("invite");
            // JSON true or a number other than 0 means an invitation; a missing key or another
            // type means none.
            send.invitation = invite != body.end() && ((invite->is_boolean() && invite->get<bool>()) ||
                                                       (invite->is_number() && invite->get<double>() != 0));
        } else {
            send.oid = req.get_param_value("oid");
            send.targetMid = req.get_param_value("toMid");
            const auto invite = req.get_param_value("invite");
            send.invitation = invite == "1" || invite == "true";
        }
        // The send is recorded before the error queue is looked at, so a refused send shows up in
        // sends() too.
        sends_.push_back(send);
        if (!sendErrorCodes_.empty()) {
            // Each refusal uses up one code: after {10, 20} the first send gets 10, the second 20
            // and the third succeeds.
            const auto code = sendErrorCodes_.front();
            sendErrorCodes_.erase(sendErrorCodes_.begin());
            res.set_content(json{{"error", {{"code", code}, {"message", "send refused"}}}}.dump(), "application/json");
            return;
        }
        res.set_content(json{{"invited", send.invitation}}.dump(), "application/json");
    });
    // The object store.
    server.Post(R"(/r/cp/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        // The second path segment becomes the object id; the first has to be there for the route
        // to match but is not kept.
        uploads_.push_back({req.matches[2], req.get_file_value("snaporaImage.jpg").content});
        res.status = 201;
        // Counted after the push and under the same lock, so the first upload is "obj-1" and no
        // two uploads share a number.
        res.set_header("x-obs-oid", "obj-" + std::to_string(uploads_.size()));
    });
    // The port is this server's alone (httplib's default options share it with a later server).
    server.set_socket_options([](socket_t socket) {
        // SO_REUSEADDR lets a new run bind a port whose old connections are still winding down.
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Both binds report failure in their own way, false or a negative number, and both end up as
    // port_ 0.
    if (port > 0)
        port_ = server.bind_to_port("127.0.0.1", port) ? port : 0;
    else
        port_ = std::max(0, server.bind_to_any_port("127.0.0.1"));
    if (port_ == 0) return;  // nothing listens (the port is taken)
    // The socket is already bound, so port_ is final before the thread starts. The wait after it
    // makes the constructor return only once the server runs, so a caller can connect at once.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// stop() makes the listening call return. The join has to happen here, since handlers use the
// records, which are declared after thread_ and so destroyed before it. When the bind failed there
// is no thread to join.
ShareServer::~ShareServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string ShareServer::address() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ShareServer::setLoadStatus(int status) {
    std::lock_guard lock(mutex_);
    loadStatus_ = status;
}
void ShareServer::setLoadErrorCode(std::int64_t code) {
    std::lock_guard lock(mutex_);
    loadErrorCode_ = code;
}
void ShareServer::setInvitationInterval(std::int64_t days) {
    std::lock_guard lock(mutex_);
    invitationInterval_ = days;
}
// Replaces whatever is left of the earlier queue; an empty list lets sends succeed again.
void ShareServer::setSendErrorCodes(std::vector<std::int64_t> codes) {
    std::lock_guard lock(mutex_);
    sendErrorCodes_ = std::move(codes);
}
void ShareServer::setProfileImageUrl(std::string url) {
    std::lock_guard lock(mutex_);
    profileImageUrl_ = std::move(url);
}
// A copy taken under the lock can be walked while requests keep arriving. Entries are only
// appended, so an index a caller has reached stays valid in the next copy.
std::vector<ShareServer::Send> ShareServer::sends() const {
    std::lock_guard lock(mutex_);
    return sends_;
}
std::vector<ShareServer::Upload> ShareServer::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}
std::vector<std::string> ShareServer::paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

}  // namespace snapora::tools
