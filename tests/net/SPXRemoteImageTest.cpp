#include <gtest/gtest.h>

#include <filesystem>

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

namespace fs = std::filesystem;
using platform::foundation::Data;
using platform::foundation::URL;
using platform::graphics::Image;
using snapora::testing::LogCapture;

namespace {

constexpr const char* kBase = "http://cdn.example.com/res";

URL url(const std::string& text) { return *URL::URLWithString(text); }

Data pngOfWidth(int width) {
    return *platform::graphics::imagePNGRepresentation(
        *Image::imageWithCGImage(platform::graphics::Bitmap::createFilled(width, 2, 0xFF00FF00)));
}

class SPXRemoteImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::net::ServerConfiguration configuration;
        configuration.resourceBase = kBase;
        platform::net::ServerConfiguration::overrideForTesting(configuration);
        TQDiskCache::resetForTesting();
        SPXDiskCache::resetForTesting();
        ASSERT_TRUE(TQDiskCache::sharedDiskCache()->addScope(std::string(SPXRemoteImage::kResourceScope)));
    }
    void TearDown() override {
        SPXRemoteImageLow::cancelAllOperations();
        SPXRemoteImagePreLoader::resetForTesting();
        SPXDiskCache::resetForTesting();
        TQDiskCache::resetForTesting();
        platform::net::ServerConfiguration::resetForTesting();
    }
};

}  // namespace

TEST_F(SPXRemoteImageTest, OneObjectPerURLWithItsScopeAndCachedImage) {
    const URL stamp = url(std::string(kBase) + "/stamp/3/s_i.png");
    ASSERT_TRUE(TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(pngOfWidth(4), stamp,
                                                                           std::string("TQURLImage/Stamp")));
    const auto first = SPXRemoteImage::imageWithURL(stamp);
    EXPECT_EQ(SPXRemoteImage::imageWithURL_errorImageName(stamp, "x.png"), first);
    EXPECT_EQ(first->scope(), "TQURLImage/Stamp");
    ASSERT_TRUE(first->image());
    EXPECT_EQ(first->image()->size().width, 4);

    const auto foreign = SPXRemoteImage::imageWithURL_withPriority(url("http://photos.example.org/p.jpg"),
                                                                   platform::dispatch::OperationQueuePriority::High);
    EXPECT_NE(foreign, first);
    EXPECT_EQ(foreign->scope(), "Images");
    EXPECT_EQ(foreign->priority(), platform::dispatch::OperationQueuePriority::High);
    EXPECT_FALSE(foreign->image());
}

TEST_F(SPXRemoteImageTest, DownloadResultsBecomeTheImageOrTheErrorImage) {
    const fs::path errorImagePath = snapora::testing::makeTempDir("bundle") / "broken.png";
    const Data errorPNG = pngOfWidth(9);
    snapora::testing::writeFile(errorImagePath, std::string(errorPNG.begin(), errorPNG.end()));
    int postprocessed = 0;
    const auto postprocessor = [&](const SPXRemoteImage::ImagePtr& image) {
        ++postprocessed;
        return image;
    };

    // Good bytes: the image, stored in the resource scope.
    const URL stamp = url(std::string(kBase) + "/stamp/4/a_i.png");
    auto good = SPXRemoteImage::imageWithURL_errorImageName_postprocessor(stamp, errorImagePath.string(), postprocessor);
    good->operation_data_error(nullptr, pngOfWidth(5), std::nullopt);
    EXPECT_EQ(good->image()->size().width, 5);
    EXPECT_FALSE(good->error());
    EXPECT_EQ(postprocessed, 1);
    EXPECT_TRUE(TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(stamp, std::string("TQURLImage/Stamp")));

    // Bytes that are no image: the error image and the domain's code 1.
    LogCapture logs;
    const URL other = url(std::string(kBase) + "/stamp/4/b_i.png");
    auto bad = SPXRemoteImage::imageWithURL_errorImageName_postprocessor(other, errorImagePath.string(), postprocessor);
    bad->operation_data_error(nullptr, Data{'<', 'h', '>'}, std::nullopt);
    ASSERT_TRUE(bad->image());
    EXPECT_EQ(bad->image()->size().width, 9);
    EXPECT_EQ(*bad->error(), platform::foundation::Error("SPXRemoteImageErrorDomain", 1));
    EXPECT_TRUE(logs.contains("No Image Data for url (" + other.absoluteString() + ")"));
    EXPECT_FALSE(TQDiskCache::sharedDiskCache()->isCachedForRemoteURL_scope(other, std::string("TQURLImage/Stamp")));

    // A transport error is kept as it came; without an error image there is no image.
    auto lost = SPXRemoteImage::imageWithURL(url("http://photos.example.org/q.jpg"));
    lost->operation_data_error(nullptr, std::nullopt, platform::net::URLError(platform::net::kURLErrorTimedOut));
    EXPECT_FALSE(lost->image());
    EXPECT_EQ(lost->error()->code, platform::net::kURLErrorTimedOut);
    EXPECT_TRUE(logs.contains("SPXRemoteImage operation error ("));
}

TEST_F(SPXRemoteImageTest, PreloadsAreKeptUntilTheirDownloadEnds) {
    const URL banner = url("http://photos.example.org/banner.jpg");
    auto preloader = SPXRemoteImagePreLoader::sharedPreLoader();
    preloader->requestImage(banner);
    const auto preload = preloader->remoteImageForURL(banner);
    ASSERT_TRUE(preload);
    EXPECT_EQ(preload->priority(), platform::dispatch::OperationQueuePriority::Low);
    EXPECT_TRUE(SPXRemoteImageLow::isPreloadingURL(banner));
    EXPECT_EQ(SPXRemoteImageLow::preLoadImageWithURL(banner), preload);

    // The finished download lands in the older cache and leaves the table.
    preload->operation_data_error(nullptr, pngOfWidth(3), std::nullopt);
    EXPECT_FALSE(SPXRemoteImageLow::isPreloadingURL(banner));
    EXPECT_TRUE(SPXDiskCache::sharedDiskCache()->dataForRemoteURL_scope(banner, std::string("Images")));
    preloader->remoteImageLow_didLoadImage_error(preload, preload->image(), std::nullopt);
    EXPECT_FALSE(preloader->remoteImageForURL(banner));

    // A file already cached is not preloaded again.
    preloader->requestImage(banner);
    EXPECT_FALSE(preloader->remoteImageForURL(banner));
    EXPECT_FALSE(SPXRemoteImageLow::isPreloadingURL(banner));

    // Cancelling forgets every preload; the queue can be held.
    SPXRemoteImageLow::setPreloadURL_withPriority(url("http://photos.example.org/2.jpg"),
                                                  platform::dispatch::OperationQueuePriority::High);
    SPXRemoteImageLow::cancelAllOperations();
    EXPECT_FALSE(SPXRemoteImageLow::isPreloadingURL(url("http://photos.example.org/2.jpg")));
    SPXRemoteImageLow::suspendPreloadQueue(true);
    EXPECT_TRUE(SPXRemoteImageLow::preloadQueue()->isSuspended());
    EXPECT_EQ(SPXRemoteImageLow::preloadQueue()->maxConcurrentOperationCount(), 2);
    SPXRemoteImageLow::suspendPreloadQueue(false);
}
