/*
 * Runs the image fetch and the attachment fetch against a real HTTP server inside the test
 * process, and checks both what they answer and which files they leave in the disk cache. The
 * handlers count their requests in attempts_, so a test learns the number of downloads from the
 * server's side, and cachedFile works out where a file belongs without asking the cache. The
 * server picks its own port, so the resource base can only be configured once the socket is bound.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "net/NSURLSPXAdditions+Remote.h"
#include "net/UIImageSPXAdditions+Remote.h"
#include "net/TQDiskCache.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/net/ServerConfiguration.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::URL;

namespace remote_fetch_into_disk_cache_test {

// A resource server on 127.0.0.1 whose "/res" folder is the configured resource base, so the
// cache names its files by "http://<path below /res>".
class RemoteFetchIntoDiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Data png = *platform::graphics::imagePNGRepresentation(
            *platform::graphics::Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(6, 4, 0xFFFF0000)));
        png_.assign(png.begin(), png.end());
        server_.Get("/res/stamp/1/a_i.png", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            res.set_content(png_, "image/png");
        });
        server_.Get("/res/stamp/1/page.html", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            res.set_content("<html>maintenance</html>", "image/png");
        });
        // Announces 50 bytes more than it writes and then returns false, which makes httplib give
        // up the answer: the client sees the connection end before the announced length.
        server_.Get("/res/stamp/1/short.png", [this](const httplib::Request&, httplib::Response& res) {
            ++attempts_;
            res.set_content_provider(png_.size() + 50, "image/png", [this](size_t, size_t, httplib::DataSink& sink) {
                sink.write(png_.data(), png_.size());
                return false;
            });
        });
        // Binding before the thread starts fixes the port here, so port_ is never written while
        // the listening thread runs.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

        platform::net::ServerConfiguration configuration;
        configuration.resourceBase = "http://127.0.0.1:" + std::to_string(port_) + "/res";
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        // The scope is registered after the reset, on the instance that the test will then use.
        TQDiskCache::resetForTesting();
        ASSERT_TRUE(TQDiskCache::sharedDiskCache()->addScope(std::string("TQURLImage/Stamp")));
    }
    void TearDown() override {
        // Makes listen_after_bind return. Without it the join would wait forever, and the handlers
        // use members that must outlive the thread.
        server_.stop();
        thread_.join();
        TQDiskCache::resetForTesting();
        platform::net::ServerConfiguration::resetForTesting();
    }

    URL at(const std::string& path) const {
        return *URL::URLWithString("http://127.0.0.1:" + std::to_string(port_) + "/res" + path);
    }
    // Where the cache keeps the file of "<base>/<path>": the digest of "http://<path>".
    fs::path cachedFile(const std::string& scope, const std::string& path) const {
        const std::string hex = platform::foundation::sha256Hex("http://" + path.substr(1));
        return fs::path(platform::foundation::Sandbox::current().caches()) / "TQDiskCache" / scope /
               hex.substr(63) / hex;
    }

    httplib::Server server_;
    std::thread thread_;
    // Atomic because the handlers count on the server's threads while the test reads and resets
    // it.
    std::atomic<int> attempts_{0};
    int port_ = 0;
    std::string png_;
};

}  // namespace remote_fetch_into_disk_cache_test
using namespace remote_fetch_into_disk_cache_test;

TEST_F(RemoteFetchIntoDiskCacheTest, ImageIsStoredAsDownloaded) {
    const auto image = UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(
        at("/stamp/1/a_i.png"), 2, std::string("TQURLImage/Stamp"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 6);
    EXPECT_EQ(attempts_, 1);
    EXPECT_EQ(snapora::testing::readFile(cachedFile("TQURLImage/Stamp", "/stamp/1/a_i.png")), png_);
}

TEST_F(RemoteFetchIntoDiskCacheTest, BadAnswersAreRetriedAndStoreNothing) {
    struct Row {
        const char* path;
        // The expected attempts equal retryCount + 1 in std::size_t arithmetic: 2 gives 3, 0 gives
        // 1, and the largest value wraps to 0.
        std::size_t retryCount;
        int attempts;
    };
    const Row rows[] = {
        {"/stamp/1/page.html", 2, 3},  // not an image: three downloads for a retry count of 2
        {"/stamp/1/short.png", 0, 1},  // shorter than announced: one download for 0
        {"/stamp/1/a_i.png", std::numeric_limits<std::size_t>::max(), 0},  // the largest count: none
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        attempts_ = 0;
        EXPECT_FALSE(UIImageSPXAdditions::imageFromRemoteURL_retryCount_diskCacheScope(at(row.path), row.retryCount,
                                                                                       std::string("TQURLImage/Stamp")));
        EXPECT_EQ(attempts_, row.attempts);
        // For the last row the picture itself is good, so a missing file fits with no download
        // having been made.
        EXPECT_FALSE(fs::exists(cachedFile("TQURLImage/Stamp", row.path)));
    }
}

TEST_F(RemoteFetchIntoDiskCacheTest, AttachmentFetchStoresTheBodyInTheScope) {
    // The body that the image fetch refuses is accepted here, since an attachment need not be a
    // picture. Without a scope the file goes to "default".
    const auto data = NSURLSPXAdditions::getAttachmentFileFromRemoteWithRetryCount_diskCacheScope(
        at("/stamp/1/page.html"), 0, std::nullopt);
    ASSERT_TRUE(data);
    EXPECT_EQ(snapora::testing::readFile(cachedFile("default", "/stamp/1/page.html")), "<html>maintenance</html>");

    // An unregistered scope still answers the body, and stores nothing.
    EXPECT_TRUE(NSURLSPXAdditions::getAttachmentFileFromRemoteWithRetryCount_diskCacheScope(
        at("/stamp/1/a_i.png"), 0, std::string("fonts")));
    EXPECT_FALSE(fs::exists(cachedFile("fonts", "/stamp/1/a_i.png")));

    // The fetches above were counted too, so the count starts again before the truncated answer is
    // tried: one retry makes two downloads.
    attempts_ = 0;
    EXPECT_FALSE(NSURLSPXAdditions::getAttachmentFileFromRemoteWithRetryCount_diskCacheScope(
        at("/stamp/1/short.png"), 1, std::nullopt));
    EXPECT_EQ(attempts_, 2);
    EXPECT_FALSE(fs::exists(cachedFile("default", "/stamp/1/short.png")));
}
