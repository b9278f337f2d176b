/*
 * Runs the remote image loaders against an HTTP server inside the test process and tells pictures
 * apart by pixel width: 4 is seeded in the cache, 5 is the served stamp, 7 the served banner, 9
 * the error image. The fixture makes "/res" the resource base, so a stamp URL lands in the scope
 * "TQURLImage/Stamp" and the banner in "Images". Caches, queues, preloader and configuration are
 * shared by the whole process, so the fixture resets them around each test. Downloads finish in
 * the background; tests poll for an outcome before checking it.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "net/SPXDiskCache.h"
#include "net/SPXRemoteImage.h"
#include "net/SPXRemoteImageLow.h"
#include "net/SPXRemoteImagePreLoader.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Image.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/net/URLError.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::URL;
using platform::graphics::Image;
using snapora::testing::LogCapture;

namespace {

// Only the width varies, the height stays 2. The preload test compares stored bytes with a fresh
// call, so equal widths must encode to equal bytes.
std::string pngOfWidth(int width) {
    const Data png = *platform::graphics::imagePNGRepresentation(
        *Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(width, 2, 0xFF00FF00)));
    return std::string(png.begin(), png.end());
}

// Tests the condition before the deadline, so one that is already true succeeds even with 0
// seconds, and one that turns true during the last sleep still counts. A time-out only returns
// false; the caller has to assert on it.
bool waitUntil(const std::function<bool()>& done, double seconds = snapora::testing::kHangLimit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A resource server on 127.0.0.1 whose "/res" folder is the configured resource base.
class SPXRemoteImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Handlers run on the server's threads, which is why the counter they share with the test
        // is atomic.
        server_.Get("/res/stamp/4/a_i.png", [this](const httplib::Request&, httplib::Response& res) {
            ++requests_;
            res.set_content(pngOfWidth(5), "image/png");
        });
        // Answers with a success status, so a failure here comes from bytes that are no image and
        // not from the HTTP status.
        server_.Get("/res/stamp/4/page.png", [this](const httplib::Request&, httplib::Response& res) {
            ++requests_;
            res.set_content("<html>maintenance</html>", "text/html");
        });
        server_.Get("/photos/banner.png", [this](const httplib::Request&, httplib::Response& res) {
            ++requests_;
            res.set_content(pngOfWidth(7), "image/png");
        });
        // Binding comes before listening because the system picks the port, and the resource base
        // and every test URL are built from it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // listen_after_bind() blocks until stop(), so it needs a thread of its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

        platform::net::ServerConfiguration configuration;
        configuration.resourceBase = at("/res");
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        TQDiskCache::resetForTesting();
        SPXDiskCache::resetForTesting();
        // Registered after the reset, so that the scope belongs to the cache the test will use.
        ASSERT_TRUE(TQDiskCache::sharedDiskCache()->addScope(std::string(SPXRemoteImage::kResourceScope)));
    }
    void TearDown() override {
        // Downloads are cancelled and drained first, while the server and the shared caches still
        // exist. The waits use EXPECT, so the rest of the teardown runs even when one times out.
        SPXRemoteImage::downloadQueue()->cancelAllOperations();
        EXPECT_TRUE(SPXRemoteImage::downloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        SPXRemoteImageLow::cancelAllOperations();
        EXPECT_TRUE(SPXRemoteImageLow::preloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
        // stop() makes the listening call return; without it join() would wait forever.
        server_.stop();
        thread_.join();
        SPXRemoteImagePreLoader::resetForTesting();
        SPXDiskCache::resetForTesting();
        TQDiskCache::resetForTesting();
        platform::net::ServerConfiguration::resetForTesting();
    }

    std::string at(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    URL url(const std::string& path) const { return *URL::URLWithString(at(path)); }

    httplib::Server server_;
    std::thread thread_;
    // Counts only requests that reach one of the three handlers. A path without a handler gets its
    // 404 from the library and leaves the count alone.
    std::atomic<int> requests_{0};
    int port_ = 0;
};

}  // namespace

TEST_F(SPXRemoteImageTest, OneObjectPerURLAndNoDownloadWhenCached) {
    const URL stamp = url("/res/stamp/4/a_i.png");
    const std::string cached = pngOfWidth(4);
    // The seeded picture is 4 wide while the server would send 5, so the width shows where the
    // image came from.
    ASSERT_TRUE(TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(Data(cached.begin(), cached.end()), stamp,
                                                                           std::string("TQURLImage/Stamp")));
    const auto first = SPXRemoteImage::imageWithURL(stamp);
    EXPECT_EQ(SPXRemoteImage::imageWithURL_errorImageName(stamp, "x.png"), first);
    EXPECT_EQ(first->scope(), "TQURLImage/Stamp");
    // No wait here: a cached image must be present as soon as the call returns.
    ASSERT_TRUE(first->image());
    EXPECT_EQ(first->image()->size().width, 4);

    // Outside the resource base: the unregistered scope "Images", downloaded and never stored.
    const auto banner = SPXRemoteImage::imageWithURL_withPriority(url("/photos/banner.png"),
                                                                  platform::dispatch::OperationQueuePriority::High);
    EXPECT_EQ(banner->scope(), "Images");
    EXPECT_EQ(banner->priority(), platform::dispatch::OperationQueuePriority::High);
    ASSERT_TRUE(waitUntil([&] { return banner->image() != nullptr; }));
    EXPECT_EQ(banner->image()->size().width, 7);
    // The one request is the banner's; a download of the stamp would make it 2.
    EXPECT_EQ(requests_, 1) << "the cached stamp was not downloaded";
}

TEST_F(SPXRemoteImageTest, DownloadsBecomeTheImageOrTheErrorImage) {
    const fs::path errorImagePath = snapora::testing::makeTempDir("bundle") / "broken.png";
    snapora::testing::writeFile(errorImagePath, pngOfWidth(9));
    std::atomic<int> postprocessed{0};
    const auto postprocessor = [&](const SPXRemoteImage::ImagePtr& image) {
        ++postprocessed;
        return image;
    };
    // Has to exist before the requests start, or their messages could be missed.
    LogCapture logs;

    // Good bytes: the image, stored in the resource scope.
    const URL stamp = url("/res/stamp/4/a_i.png");
    auto good = SPXRemoteImage::imageWithURL_errorImageName_postprocessor(stamp, errorImagePath.string(), postprocessor);
    // A page that is no image, a missing file (404) and a refused connection: the error image.
    const URL page = url("/res/stamp/4/page.png");
    auto notImage = SPXRemoteImage::imageWithURL_errorImageName_postprocessor(page, errorImagePath.string(), postprocessor);
    auto missing = SPXRemoteImage::imageWithURL_errorImageName(url("/res/stamp/4/gone.png"), errorImagePath.string());
    auto refused = SPXRemoteImage::imageWithURL(*URL::URLWithString("http://127.0.0.1:1/x.png"));

    // The refused request names no error image, so its image stays null and only its error can
    // signal the end.
    ASSERT_TRUE(waitUntil([&] { return good->image() && notImage->image() && missing->image() && refused->error(); }));
    EXPECT_EQ(good->image()->size().width, 5);
    EXPECT_FALSE(good->error());
    EXPECT_TRUE(TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(stamp, std::string("TQURLImage/Stamp")));

    for (const auto& failed : {notImage, missing}) {
        SCOPED_TRACE(failed->url().absoluteString());
        EXPECT_EQ(failed->image()->size().width, 9);
        EXPECT_EQ(*failed->error(), platform::foundation::Error("SPXRemoteImageErrorDomain", 1));
        EXPECT_TRUE(logs.contains("No Image Data for url (" + failed->url().absoluteString() + ")"));
    }
    EXPECT_FALSE(TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(page, std::string("TQURLImage/Stamp")));
    // The 404 also ends in the error image but was requested without a postprocessor, so it adds
    // nothing.
    EXPECT_EQ(postprocessed, 2) << "the good image and the error image of the page";

    EXPECT_FALSE(refused->image()) << "no error image named";
    // A failed connection keeps the URL error domain, unlike the two answers without image data
    // above.
    EXPECT_EQ(refused->error()->domain, platform::foundation::kURLErrorDomain);
    EXPECT_TRUE(logs.contains("SPXRemoteImage operation error ("));
}

TEST_F(SPXRemoteImageTest, PreloadsLandInTheOlderCacheAndLeaveTheTable) {
    const URL banner = url("/photos/banner.png");
    auto preloader = SPXRemoteImagePreLoader::sharedPreLoader();
    preloader->requestImage(banner);
    const auto preload = preloader->remoteImageForURL(banner);
    ASSERT_TRUE(preload);
    EXPECT_EQ(preload->priority(), platform::dispatch::OperationQueuePriority::Low);

    // The cache is read only after the URL has left the table of running preloads.
    ASSERT_TRUE(waitUntil([&] { return !SPXRemoteImageLow::isPreloadingURL(banner); }));
    const auto stored = SPXDiskCache::sharedDiskCache()->dataForRemoteURL_scope(banner, std::string("Images"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), pngOfWidth(7));
    EXPECT_EQ(preload->image()->size().width, 7);

    // The preloader forgets a preload when told it finished; a cached file is not preloaded again.
    preloader->remoteImageLow_didLoadImage_error(preload, preload->image(), std::nullopt);
    EXPECT_FALSE(preloader->remoteImageForURL(banner));
    preloader->requestImage(banner);
    EXPECT_FALSE(preloader->remoteImageForURL(banner));
    EXPECT_EQ(requests_, 1);

    // Held and cancelled downloads are never sent, and their preloads are forgotten.
    SPXRemoteImageLow::suspendPreloadQueue(true);
    // This test has not fetched the stamp yet, so no cached file can explain a missing request.
    const URL held = url("/res/stamp/4/a_i.png");
    SPXRemoteImageLow::setPreloadURL_withPriority(held, platform::dispatch::OperationQueuePriority::High);
    EXPECT_TRUE(SPXRemoteImageLow::isPreloadingURL(held));
    // Cancelled while the queue is still suspended; resuming first could let the download start.
    // The queue is then resumed so that it can drain.
    SPXRemoteImageLow::cancelAllOperations();
    SPXRemoteImageLow::suspendPreloadQueue(false);
    ASSERT_TRUE(SPXRemoteImageLow::preloadQueue()->waitUntilAllOperationsAreFinished(snapora::testing::kHangLimit));
    EXPECT_FALSE(SPXRemoteImageLow::isPreloadingURL(held));
    // Still the banner's single request; a held download that got out would make it 2.
    EXPECT_EQ(requests_, 1);
}
