#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <tuple>
#include <thread>

#include "FrameTestImages.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "frames/SPXImageFrameHelper.h"
#include "net/TQDiskCache.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JSONSerialization.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using namespace frametest;
using platform::foundation::URL;
using platform::graphics::Size;
using snapora::testing::TestContentServer;
using snapora::tools::ModeSettings;
using snapora::tools::ResponseMode;

namespace spx_image_frame_loader_test {

class SPXImageFrameLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        TQDiskCache::resetForTesting();
        TQDiskCache::sharedDiskCache()->addScope(std::string(SPXImageFrameHelper::kDiskCacheScope));
        helper_ = std::make_shared<SPXImageFrameHelper>();
    }
    void TearDown() override { TQDiskCache::resetForTesting(); }

    std::shared_ptr<SPXCamFrameV4> makeFrame(const std::string& name, int renderingType, int type = SPXFrameTypeSingle) {
        auto frame = SPXCamFrameV4::withFrameName(name);
        frame->sectionId = 7;
        frame->renderingType = renderingType;
        frame->type = type;
        return frame;
    }
    // The server path of a frame URL.
    std::string pathOf(const std::optional<URL>& url) {
        const std::string base = server_.url();
        EXPECT_TRUE(url && url->absoluteString().rfind(base, 0) == 0) << (url ? url->absoluteString() : "nil");
        return url ? url->absoluteString().substr(base.size()) : "";
    }
    void serve(const std::optional<URL>& url, const ImagePtr& image) {
        const auto png = *platform::graphics::imagePNGRepresentation(*image);
        server_->setContent(pathOf(url), std::string(png.begin(), png.end()), "image/png");
    }
    std::size_t requests(const std::optional<URL>& url) { return server_->requestsForPath(pathOf(url)).size(); }
    bool cached(const std::optional<URL>& url) {
        return TQDiskCache::sharedDiskCache()->dataForRemoteURL_scope(url, std::string(SPXImageFrameHelper::kDiskCacheScope)).has_value();
    }

    TestContentServer server_;
    std::shared_ptr<SPXImageFrameHelper> helper_;
};

}  // namespace spx_image_frame_loader_test
using namespace spx_image_frame_loader_test;

TEST_F(SPXImageFrameLoaderTest, RefusedAnswersAreRetriedFourTimesAndNeverCached) {
    // Short, unannounced, long, dropped, gzip, 404 and 500 answers all fail: two calls of two
    // tries each, and the disk cache stays empty.
    struct Case {
        const char* what;
        ResponseMode mode;
        int status;
    };
    int index = 0;
    for (const auto& c : {Case{"short", ResponseMode::ShortBody, 0}, Case{"chunked", ResponseMode::Chunked, 0},
                          Case{"long", ResponseMode::LongBody, 0}, Case{"drop", ResponseMode::Drop, 0},
                          Case{"gzip", ResponseMode::Gzip, 0}, Case{"404", ResponseMode::Status, 404},
                          Case{"500", ResponseMode::ServerError, 0}}) {
        auto frame = makeFrame("bad" + std::to_string(index++), SPXFrameRenderingTypeStretch);
        const auto url = frame->originalURL(0);
        serve(url, flat(64, 64, kRed));
        ModeSettings settings;
        settings.mode = c.mode;
        settings.status = c.status;
        server_->setMode(pathOf(url), settings);
        EXPECT_FALSE(helper_->imageFromRemote2RetryWithImageURL(*url)) << c.what;
        EXPECT_EQ(requests(url), 4u) << c.what;
        EXPECT_FALSE(cached(url)) << c.what;
        EXPECT_FALSE(helper_->getFrameOriginalImagesFromRemote_ratio_size(*frame, 0, {1000, 1000})) << c.what;
    }

    // A short answer once, then a good one: the second try takes it and caches it.
    auto frame = makeFrame("once", SPXFrameRenderingTypeStretch);
    const auto url = frame->originalURL(0);
    serve(url, flat(64, 64, kRed));
    ModeSettings once;
    once.mode = ResponseMode::ShortBody;
    once.times = 1;
    server_->setMode(pathOf(url), once);
    EXPECT_TRUE(helper_->requestFrameImageForURL(*url));
    EXPECT_EQ(requests(url), 2u);
    EXPECT_TRUE(cached(url));
    // The request asked for the body as it is.
    const auto logged = server_->requestsForPath(pathOf(url));
    EXPECT_EQ(logged.back().header("Accept-Encoding").value_or(""), "identity");
}

TEST_F(SPXImageFrameLoaderTest, FullSizeOverlayNeedsEveryPartAndThenComesFromTheCache) {
    auto frame = makeFrame("attach", SPXFrameRenderingTypeAttach);
    auto sticker = std::make_shared<SPXCamFrameSticker>();
    sticker->name = "heart";
    sticker->positions = std::vector<std::int32_t>{0};
    frame->stickerList = std::vector<std::shared_ptr<SPXCamFrameSticker>>{sticker};
    const Size photo{4000, 3000};
    serve(frame->originalURL(2), flat(640, 640, kGrey));
    serve(frame->stickerURL("heart", false), flat(100, 100, kBlue));
    serve(frame->attachURL("left", 2, false), flat(640, 640, kRed));
    // The right part is missing: no overlay, and the cache-only read has nothing either.
    EXPECT_FALSE(helper_->getFrameOriginalImagesFromRemote_ratio_size(*frame, 0, photo));
    EXPECT_EQ(requests(frame->attachURL("right", 2, false)), 4u);
    EXPECT_FALSE(helper_->getFrameOriginalImagesFromCache_ratio_size(*frame, 0, photo));
    // Parts of the other shapes were never asked for.
    EXPECT_EQ(requests(frame->attachURL("top", 1, false)), 0u);

    serve(frame->attachURL("right", 2, false), flat(640, 640, kGreen));
    auto remote = helper_->getFrameOriginalImagesFromRemote_ratio_size(*frame, 0, photo);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->CGImage()->width(), 853);
    EXPECT_TRUE(near(pixel(remote, 50, 320), kRed));
    EXPECT_TRUE(near(pixel(remote, 800, 320), kGreen));
    EXPECT_TRUE(near(pixel(remote, 30, 30), kBlue));
    EXPECT_EQ(requests(frame->originalURL(2)), 1u) << "the base was read from the cache the second time";

    auto cachedOverlay = helper_->getFrameOriginalImagesFromCache_ratio_size(*frame, 0, photo);
    ASSERT_TRUE(cachedOverlay);
    EXPECT_TRUE(near(pixel(cachedOverlay, 430, 320), kGrey));
}

TEST_F(SPXImageFrameLoaderTest, UndecodableCachedBaseSendsTheLoadToTheServer) {
    auto frame = makeFrame("broken", SPXFrameRenderingTypeStretch);
    const auto url = frame->originalURL(0);
    serve(url, flat(64, 64, kRed));
    ASSERT_TRUE(TQDiskCache::sharedDiskCache()->setData_forRemoteURL_scope(
        platform::foundation::Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, url,
        std::string(SPXImageFrameHelper::kDiskCacheScope)));
    EXPECT_FALSE(helper_->getFrameOriginalImagesFromCache_ratio_size(*frame, 0, {1000, 1000}));
    EXPECT_EQ(requests(url), 0u);
    auto image = helper_->getFrameOriginalImagesFromRemote_ratio_size(*frame, 0, {1000, 1000});
    ASSERT_TRUE(image);
    EXPECT_EQ(requests(url), 1u);
    EXPECT_TRUE(helper_->getFrameOriginalImagesFromCache_ratio_size(*frame, 0, {1000, 1000})) << "the download replaced the file";
}

TEST_F(SPXImageFrameLoaderTest, BothFrameOnATallPhotoTurnsItsHorizontalBase) {
    auto frame = makeFrame("both", SPXFrameRenderingTypeStretch, SPXFrameTypeBoth);
    // Left half red, right half blue; a quarter turn clockwise puts red on top.
    serve(frame->originalURL(2), paint(640, 480, {{0, 0, 320, 480, kRed}, {320, 0, 320, 480, kBlue}}));
    auto image = helper_->getFrameOriginalImagesFromRemote_ratio_size(*frame, 0, {3000, 4000});
    ASSERT_TRUE(image);
    EXPECT_EQ(requests(frame->originalURL(0)), 0u) << "the original image is not the one for a tall photo";
    EXPECT_EQ(image->CGImage()->width(), 480);
    EXPECT_EQ(image->CGImage()->height(), 640);
    EXPECT_TRUE(near(pixel(image, 240, 100), kRed));
    EXPECT_TRUE(near(pixel(image, 240, 540), kBlue));
}

TEST_F(SPXImageFrameLoaderTest, ThumbnailsAreKeptByNameAndLoadFourAtATime) {
    // Disk-only thumbnails are composed and cached by name; a second size gets the first one.
    auto first = makeFrame("t0", SPXFrameRenderingTypeStretch);
    ASSERT_TRUE(TQDiskCache::sharedDiskCache()->setImage_forRemoteURL_scope(flat(130, 130, kRed), first->thumbnailURL(0),
                                                                           std::string(SPXImageFrameHelper::kDiskCacheScope)));
    auto small = helper_->getFrameThumbImagesFromDisk_ratio_size(*first, 0, {65, 65});
    ASSERT_TRUE(small);
    EXPECT_EQ(helper_->getFrameThumbImagesFromCache_ratio_size(*first, 0, {65, 87}), small);

    // Five thumbnails that are not on disk, each answered after a delay: four load together, the
    // fifth only after the first completion has run.
    constexpr int kDelay = 1000;
    std::vector<std::shared_ptr<SPXCamFrameV4>> frames;
    for (int i = 1; i <= 5; ++i) {
        frames.push_back(makeFrame("t" + std::to_string(i), SPXFrameRenderingTypeStretch));
        serve(frames.back()->thumbnailURL(0), flat(130, 130, kGreen));
        ModeSettings slow;
        slow.mode = ResponseMode::Delay;
        slow.delayMs = kDelay;
        server_->setMode(pathOf(frames.back()->thumbnailURL(0)), slow);
    }
    const std::size_t before = server_->requests().size();
    // Serves the main loop until the server has logged `count` more requests (polled: the log
    // wakes nobody); answers the time it took on the steady clock, in milliseconds.
    const auto serveUntilRequests = [&](std::size_t count) -> std::optional<double> {
        const auto from = std::chrono::steady_clock::now();
        while (server_->requests().size() < before + count) {
            if (std::chrono::steady_clock::now() - from > snapora::testing::kHangTime) return std::nullopt;
            platform::dispatch::RunLoop::main().runFor(0.005);
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<double> finished;
    int good = 0;
    for (const auto& frame : frames)
        helper_->applyFrameThumbnailImage_ratio_size_completion(frame, 0, {65, 65}, [&](const ImagePtr& image) {
            finished.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (image) ++good;
        });
    // Judged by when the requests reach the server, not by a fixed time: with fewer than four
    // slots the fourth request could be sent only once the first answer, a delay after the first
    // request, had come; a busy machine only makes that later.
    ASSERT_TRUE(serveUntilRequests(1));
    const auto fourthAfterFirst = serveUntilRequests(4);
    ASSERT_TRUE(fourthAfterFirst);
    EXPECT_LT(*fourthAfterFirst, kDelay) << "four loads ran together";
    ASSERT_TRUE(snapora::testing::runUntil([&] { return finished.size() == 5; }));
    EXPECT_EQ(good, 5);
    std::sort(finished.begin(), finished.end());
    EXPECT_GE(finished[4], 2 * kDelay) << "the fifth waited for a free slot";
    EXPECT_EQ(helper_->frameThumbsCount(), 6u);
}

TEST_F(SPXImageFrameLoaderTest, AFreshCacheGetsItsFramePartsFolder) {
    // A cache that never saw the frame scope (a first launch): the helper makes it, so the first
    // download is kept and the next read comes from disk.
    TQDiskCache::resetForTesting();
    auto helper = std::make_shared<SPXImageFrameHelper>();
    auto frame = makeFrame("fresh", SPXFrameRenderingTypeStretch);
    serve(frame->originalURL(0), flat(64, 64, kRed));
    ASSERT_TRUE(helper->getFrameOriginalImagesFromRemote_ratio_size(*frame, 0, {1000, 1000}));
    EXPECT_TRUE(cached(frame->originalURL(0)));
    EXPECT_TRUE(helper->getFrameOriginalImagesFromCache_ratio_size(*frame, 0, {1000, 1000}));
    EXPECT_EQ(requests(frame->originalURL(0)), 1u);
}

TEST_F(SPXImageFrameLoaderTest, ThePreBuildComposesCachedNonStretchThumbnailsOnly) {
    // A STRETCH frame and a NINE_PATCH frame, both with their thumbnails on disk.
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(R"({"categories":[{"id":"SIMPLE","sectionSummaries":[
        {"sectionId":7,"downloadType":"AUTO","frames":[{"name":"plain","renderingType":"STRETCH"},
                                                       {"name":"patch","renderingType":"NINE_PATCH"}]}]}]})");
    SPXPostDecoList::resetSharedObjectForTesting();
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(std::make_shared<SPXCamFrameListV4>(*value), false);
    for (const char* name : {"plain", "patch"})
        TQDiskCache::sharedDiskCache()->setImage_forRemoteURL_scope(flat(130, 130, kRed), makeFrame(name, 0)->thumbnailURL(0),
                                                                    std::string(SPXImageFrameHelper::kDiskCacheScope));
    helper_->cachePreLoadWithRatio_size(0, {65, 65});
    const auto start = std::chrono::steady_clock::now();
    while (helper_->frameThumbsCount() == 0 && std::chrono::steady_clock::now() - start < snapora::testing::kHangTime)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(helper_->frameThumbsCount(), 1u);
    EXPECT_TRUE(helper_->getFrameThumbImagesFromCache_ratio_size(*makeFrame("patch", 1), 0, {65, 65}));
    EXPECT_FALSE(helper_->getFrameThumbImagesFromCache_ratio_size(*makeFrame("plain", 0), 0, {65, 65}));
    EXPECT_EQ(server_->requests().size(), 0u) << "nothing is downloaded";
    SPXPostDecoList::resetSharedObjectForTesting();
}

namespace spx_image_frame_loader_test {

// The catalogue fixture's sponsor pack: its frames as the server describes them.
std::shared_ptr<SPXCamFrameV4> fixtureFrame(const std::string& name) {
    std::ifstream file(snapora::testing::binaryDir() / "deco-catalogue" / "frame" / "v4" / "category.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(text);
    if (!value) return nullptr;
    SPXCamFrameListV4 list((*value)["result"]);
    for (const auto& category : list.categoryList())
        for (const auto& pack : category ? category->sectionList : decltype(category->sectionList){})
            if (pack && pack->frameList)
                for (const auto& frame : *pack->frameList)
                    if (frame && frame->name == name) return frame;
    return nullptr;
}

}  // namespace spx_image_frame_loader_test

TEST(SPXImageFrameFixtureTest, TheCataloguesNinePatchAndAttachedFramesComposeFromTheServedParts) {
    TQDiskCache::resetForTesting();
    TQDiskCache::sharedDiskCache()->addScope(std::string(SPXImageFrameHelper::kDiskCacheScope));
    TestContentServer catalogue(snapora::testing::binaryDir() / "deco-catalogue");
    auto helper = std::make_shared<SPXImageFrameHelper>();
    auto nine = fixtureFrame("fr3004_2"), attached = fixtureFrame("fr3004_3");
    ASSERT_TRUE(nine && attached);
    ASSERT_EQ(nine->renderingType, 1);
    ASSERT_EQ(attached->renderingType, 2);
    constexpr std::uint32_t kYellow = 0xFFF0D020, kRed = 0xFFE02020;
    const auto opaque = [](std::uint32_t argb) { return (argb >> 24) > 128; };
    // Border thickness along a row or column from an edge: opaque pixels before the clear window.
    const auto run = [&](const ImagePtr& image, int x, int y, int dx, int dy) {
        int n = 0;
        while (opaque(pixel(image, x + n * dx, y + n * dy))) ++n;
        return n;
    };
    for (const auto& [w, h] : {std::pair{480, 640}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // The nine-patch keeps its corners: the border is as thick on the sides as at the ends,
        // where a stretched base would thin one pair.
        auto framed = helper->getFrameOriginalImagesFromRemote_ratio_size(*nine, w > h ? 2 : 1, Size(w, h));
        ASSERT_TRUE(framed);
        const int iw = framed->CGImage()->width(), ih = framed->CGImage()->height();
        EXPECT_NEAR(run(framed, 0, ih / 2, 1, 0), run(framed, iw / 2, 0, 0, 1), 1);
        EXPECT_GT(run(framed, 0, ih / 2, 1, 0), 20);

        // The attached frame keeps its square base and adds the parts' inner halves on the long
        // sides (never their red outer halves); its stickers sit at the photo's corners.
        auto attachedImage = helper->getFrameOriginalImagesFromRemote_ratio_size(*attached, w > h ? 2 : 1, Size(w, h));
        ASSERT_TRUE(attachedImage);
        const int aw = attachedImage->CGImage()->width(), ah = attachedImage->CGImage()->height();
        EXPECT_EQ(std::max(aw, ah), 853);
        EXPECT_EQ(std::min(aw, ah), 640);
        // The parts' strips (106 points along each long end) and the base's own border.
        const bool tall = ah > aw;
        const std::pair<int, int> strips[] = {tall ? std::pair{aw / 2, 100} : std::pair{100, ah / 2},
                                              tall ? std::pair{aw / 2, ah - 100} : std::pair{aw - 100, ah / 2}};
        for (const auto& [x, y] : {strips[0], strips[1], std::pair{aw / 2, 20}, std::pair{aw / 2, ah - 20}, std::pair{20, ah / 2},
                                   std::pair{aw - 20, ah / 2}}) {
            EXPECT_TRUE(opaque(pixel(attachedImage, x, y))) << x << "," << y;
            EXPECT_FALSE(near(pixel(attachedImage, x, y), kRed, 30)) << x << "," << y << " " << hex(pixel(attachedImage, x, y));
        }
        EXPECT_TRUE(near(pixel(attachedImage, 37, 37), kYellow, 8)) << hex(pixel(attachedImage, 37, 37));
        EXPECT_TRUE(near(pixel(attachedImage, aw - 38, ah - 38), kYellow, 8)) << hex(pixel(attachedImage, aw - 38, ah - 38));
        EXPECT_FALSE(near(pixel(attachedImage, aw - 38, 37), kYellow, 8)) << "no sticker at the top-right";
    }
    TQDiskCache::resetForTesting();
}
