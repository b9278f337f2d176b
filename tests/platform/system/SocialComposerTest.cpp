// The post composer: no account, no composer; Post sends each service's documented requests with
// the account's token (recorded by a server started here); a refused post keeps the sheet and
// completes nothing; Cancel completes as cancelled.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/graphics/ImageContext.h"
#include "platform/system/SocialComposer.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/Waits.h"

using platform::system::SocialComposer;
using platform::system::SocialComposeResult;

namespace social_composer_test {

// Stands in for both services on one local HTTP server with its own thread. Each route writes what
// it received as one log line and sends a canned answer. Handlers run off the test's thread, so
// the log is reached only under the mutex.
class SocialServer {
public:
    SocialServer() {
        server_.Post("/me/photos", [this](const httplib::Request& req, httplib::Response& res) {
            // A missing part is written as an empty message or a size of 0 instead of being read,
            // so the log line keeps its shape and the test can see what was absent.
            note(req, "photos message=" + (req.has_file("message") ? req.get_file_value("message").content : "") +
                          " source=" + std::to_string(req.has_file("source") ? req.get_file_value("source").content.size() : 0));
            res.status = refuse ? 403 : 200;
            res.set_content(R"({"id":"1"})", "application/json");
        });
        server_.Post("/1.1/media/upload.json", [this](const httplib::Request& req, httplib::Response& res) {
            note(req, "upload media=" + std::to_string(req.has_file("media") ? req.get_file_value("media").content.size() : 0));
            // This id has to come back in the status update's media_ids, which shows that the
            // composer read the upload's answer.
            res.set_content(R"({"media_id_string":"m77"})", "application/json");
        });
        server_.Post("/1.1/statuses/update.json", [this](const httplib::Request& req, httplib::Response& res) {
            note(req, "status " + req.get_param_value("status") + " media_ids=" + req.get_param_value("media_ids"));
            res.set_content("{}", "application/json");
        });
        // Binding before the thread starts means the port is known, and address() valid, as soon
        // as the constructor returns. The system picks a free port, so tests do not collide over a
        // fixed one.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~SocialServer() {
        // Stopping makes the listening call return so that join can finish. The thread must be
        // joined before its member is destroyed, since destroying a joinable std::thread ends the
        // program.
        server_.stop();
        thread_.join();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> log() {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the caller can go through the lines after the lock is gone while
        // requests still add to the original.
        return log_;
    }
    // Looked at by the photo route alone, on a server thread and outside the mutex: set it before
    // posting, not while a request is under way.
    bool refuse = false;

private:
    void note(const httplib::Request& req, const std::string& line) {
        std::lock_guard lock(mutex_);
        // The header leads the line, so one comparison covers both the token and the request, as
        // in "Bearer twtoken status ...".
        log_.push_back(req.get_header_value("Authorization") + " " + line);
    }
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> log_;
};

class SocialComposerTest : public viewtest::UITest {
protected:
    void TearDown() override {
        platform::ui::AlertOverlayWindow::resetForTesting();
        UITest::TearDown();
    }
    // Builds a composer with a 40 x 30 red picture, shows it as the window's root and lets the
    // loop run briefly. Gives null when the service has no account, so callers assert on the
    // result first.
    std::shared_ptr<SocialComposer> open(const char* service) {
        auto composer = SocialComposer::composeViewControllerForServiceType(service);
        if (!composer) return nullptr;
        platform::graphics::ImageContextScope scope({40, 30}, true, 1);
        scope.context()->setFillColor(platform::graphics::Color::rgb(1, 0, 0));
        scope.context()->fillRect({0, 0, 40, 30});
        composer->addImage(scope.image());
        // Results pile up over all composers opened in a test, which is why the second post waits
        // for a size of 2.
        composer->setCompletionHandler([this](SocialComposeResult result) { results.push_back(result); });
        window->setRootViewController(composer);
        run(0.1);
        return composer;
    }
    // Measures real time, because the answers come over a real socket, and runs the main loop in
    // slices of 0.05 s so that work queued there gets done. The condition is asked once more at
    // the end, so success in the last slice still counts.
    bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
        while (!done() && std::chrono::steady_clock::now() < end) platform::dispatch::RunLoop::main().runFor(0.05);
        return done();
    }
    // Each test gets its own server and port, so the address has to be put into the environment
    // again in each test that needs it.
    SocialServer server;
    std::vector<SocialComposeResult> results;
};

}  // namespace social_composer_test
using namespace social_composer_test;

TEST_F(SocialComposerTest, NoAccountNoComposer) {
    EXPECT_FALSE(SocialComposer::isAvailableForServiceType(platform::system::kSLServiceTypeFacebook));
    EXPECT_FALSE(SocialComposer::composeViewControllerForServiceType(platform::system::kSLServiceTypeTwitter));
    // An address alone is not an account: the service becomes available only with a token as well.
    setenv("SNAPORA_TWITTER_SERVER", server.address().c_str(), 1);
    EXPECT_FALSE(SocialComposer::isAvailableForServiceType(platform::system::kSLServiceTypeTwitter)) << "a server without a token";
}

TEST_F(SocialComposerTest, EachServicePostsItsForm) {
    setenv("SNAPORA_FACEBOOK_SERVER", server.address().c_str(), 1);
    setenv("SNAPORA_FACEBOOK_TOKEN", "fbtoken", 1);
    // The slash at the end is deliberate: joined carelessly with "/1.1/..." it would give a double
    // slash and miss the server's routes.
    setenv("SNAPORA_TWITTER_SERVER", (server.address() + "/").c_str(), 1);
    setenv("SNAPORA_TWITTER_TOKEN", "twtoken", 1);
    auto facebook = open(platform::system::kSLServiceTypeFacebook);
    ASSERT_TRUE(facebook);
    facebook->textView()->setText("Coffee & cake");
    facebook->post();
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(results.back(), SocialComposeResult::Done);
    ASSERT_EQ(server.log().size(), 1u);
    // rfind with position 0 tests for a prefix. The picture's encoded size follows the prefix and
    // is left open.
    EXPECT_EQ(server.log()[0].rfind("Bearer fbtoken photos message=Coffee & cake source=", 0), 0u) << server.log()[0];
    // The line ends with the size, so "=0" as its last two characters means an empty picture; a
    // size of 120 would end in "20".
    EXPECT_NE(server.log()[0].substr(server.log()[0].size() - 2), "=0") << "no photo was sent";

    auto twitter = open(platform::system::kSLServiceTypeTwitter);
    ASSERT_TRUE(twitter);
    // The "=" and "&" have meaning in a form body: sent unescaped, the status would be cut off at
    // the "&".
    twitter->textView()->setText("a=b & c");
    twitter->post();
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(results.back(), SocialComposeResult::Done);
    const auto log = server.log();
    // One line from the Facebook post, then two for Twitter: the upload must come before the
    // status that names its id.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].rfind("Bearer twtoken upload media=", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "Bearer twtoken status a=b & c media_ids=m77");
}

TEST_F(SocialComposerTest, ARefusedPostKeepsTheSheetAndCancelEndsIt) {
    setenv("SNAPORA_FACEBOOK_SERVER", server.address().c_str(), 1);
    setenv("SNAPORA_FACEBOOK_TOKEN", "fbtoken", 1);
    server.refuse = true;
    auto composer = open(platform::system::kSLServiceTypeFacebook);
    ASSERT_TRUE(composer);
    composer->post();
    // Both halves are needed. The server logs a request before it answers, so a log line alone
    // does not show that the refusal has reached the composer.
    ASSERT_TRUE(waitFor([&] { return !server.log().empty() && !composer->isPosting(); }));
    EXPECT_TRUE(results.empty()) << "a refused post completed";
    composer->cancel();
    // Checked without waiting: cancel calls the completion handler before it returns. A size of 1
    // also shows that the refused post added nothing.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], SocialComposeResult::Cancelled);
}
