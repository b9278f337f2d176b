// The home screen's campaign tile (drawn from the content server, titles, taps by link type) and
// its shop tile (which catalogue's goods win, and which goods reports are taken).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

#include "app/AppTestSupport.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXPostDecoList.h"
#include "foundation/SPXSettings.h"
#include "home/SPXHomeViewController.h"
#include "net/SPXClient.h"
#include "net/SPXClientOperation.h"
#include "net/SPXReachability.h"
#include "net/TQURLImage.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OutlinedLabel.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Transition.h"
#include "support/ContentServer.h"
#include "support/TestSupport.h"
#include "ui/SPXAlphaHighlightedButton.h"
#include "ui/SPXWebViewController.h"
#include "support/Waits.h"

namespace {

// Wants a URL image's download (a picture nobody observes is not kept).
class Watcher : public TQURLImageObserving {
public:
    void URLImage_didLoadImage_error(const std::shared_ptr<TQURLImage>&, const std::shared_ptr<platform::graphics::Image>&,
                                     const std::optional<platform::foundation::Error>&) override {}
};

class HomeTilesTest : public apptest::RouterTest {
public:
    // The real home screen.
    std::shared_ptr<SPXHomeViewController> newHome() override { return std::make_shared<SPXHomeViewController>(); }

protected:
    void SetUp() override {
        RouterTest::SetUp();
        // The real clock: the requests' time-outs must not run ahead of the server's answers.
        platform::dispatch::Clock::resetForTesting();
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
    }
    void TearDown() override {
        SPXCampaignList::setRandomSource(nullptr);
        ::unsetenv("SNAPORA_REACHABILITY");
        platform::net::Reachability::resetForTesting();
        SPXReachability::resetForTesting();
        TQURLImage::resetForTesting();
        SPXClient::resetForTesting();
        RouterTest::TearDown();
    }

    void setReachability(const char* state) {
        ::setenv("SNAPORA_REACHABILITY", state, 1);
        platform::net::Reachability::resetForTesting();
        SPXReachability::resetForTesting();
        SPXReachability::sharedSPXReachability()->startReachability();
    }

    // Waits for a request of the client to end: its answer read and handled on the request's
    // thread, and whatever that reported to the screen on the main queue (queued ahead of the
    // block this wait queues) handled too. A screen's banner may stand before its answer comes.
    [[nodiscard]] static bool exchangeEnded(const std::shared_ptr<SPXClientOperation>& request) {
        if (!request || !apptest::waitReally([&] { return request->isFinished(); }, snapora::testing::kHangLimit))
            return false;
        bool handled = false;
        platform::dispatch::DispatchQueue::main()->async([&handled] { handled = true; });
        return apptest::waitReally([&] { return handled; }, snapora::testing::kHangLimit);
    }

    std::shared_ptr<SPXHomeViewController> home() const {
        return std::dynamic_pointer_cast<SPXHomeViewController>(router->homeViewController());
    }

    static std::string png() {
        auto bytes = platform::graphics::imagePNGRepresentation(*apptest::solidImage(100, 100, 2));
        return std::string(bytes->begin(), bytes->end());
    }
    // A 100 x 100 picture of one colour, as PNG bytes.
    static std::string png(const platform::graphics::Color& colour) {
        platform::graphics::ImageContextScope scope({100, 100}, true, 2);
        scope.context()->setFillColor(colour);
        scope.context()->fillRect({0, 0, 100, 100});
        auto bytes = platform::graphics::imagePNGRepresentation(*scope.image());
        return std::string(bytes->begin(), bytes->end());
    }
};

TEST_F(HomeTilesTest, BannerIsDrawnFromTheServersListWithItsTitleAndDisplayLog) {
    snapora::testing::TestContentServer server;
    server->setContent("/campaign/overview",
                       snapora::testing::readFile(snapora::testing::fixturePath("home/campaign_overview.json")));
    for (const char* picture : {"/res/campaign/101/spring.png", "/res/campaign/103/news.png"})
        server->setContent(picture, png(), "image/png");
    setReachability("wifi");
    // Ticket 0 draws the first campaign (rates 1, 0, 3, 2).
    SPXCampaignList::setRandomSource([] { return 0u; });
    SPXSettings::setUserLanguage_isSync("ja", true);
    startRouter();

    auto tile = home()->campaignButton();
    ASSERT_TRUE(apptest::waitReally([&] { return !tile->isHidden(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(home()->currentCampainIndex(), 0);
    EXPECT_TRUE(tile->imageForState(platform::ui::kControlStateNormal));
    EXPECT_EQ(home()->campaignButtonLabel()->text(), "春のセール");
    ASSERT_TRUE(apptest::waitReally([&] { return !server->requestsForPath("/campaign/log/CPV").empty(); }, snapora::testing::kHangLimit));
    const auto logs = server->requestsForPath("/campaign/log/CPV");
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs[0].body.find("\"101\""), std::string::npos) << logs[0].body;
}

// The next launch asks with the stored ETag; the server answers 304, which for the same language
// reports no list. The home screen of that launch still shows the banner, drawn from the archive.
// The archive's banner comes up before the answer does, so the checks wait for the request's end.
TEST_F(HomeTilesTest, ARelaunchWithAnUnchangedListStillShowsTheBanner) {
    snapora::testing::TestContentServer server;
    server->setContent("/campaign/overview",
                       snapora::testing::readFile(snapora::testing::fixturePath("home/campaign_overview.json")));
    for (const char* picture : {"/res/campaign/101/spring.png", "/res/campaign/103/news.png"})
        server->setContent(picture, png(), "image/png");
    setReachability("wifi");
    SPXCampaignList::setRandomSource([] { return 0u; });
    startRouter();
    ASSERT_TRUE(apptest::waitReally([&] { return !home()->campaignButton()->isHidden(); }, snapora::testing::kHangLimit));

    // The next launch's home screen, told by the router as the first one is (a screen without it
    // takes no list from the client).
    auto next = std::make_shared<SPXHomeViewController>();
    next->setDelegate(home()->delegate());
    ASSERT_TRUE(next->delegate());
    next->loadViewIfNeeded();
    EXPECT_TRUE(next->campaignButton()->isHidden());  // nothing drawn before the archive is read
    ASSERT_TRUE(exchangeEnded(next->requestCampaignData()));

    const auto asked = server->requestsForPath("/campaign/overview");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].header("If-None-Match"));
    EXPECT_EQ(asked[1].status, 304);
    EXPECT_FALSE(next->campaignButton()->isHidden());
    EXPECT_EQ(next->currentCampainIndex(), 0);
    EXPECT_TRUE(next->campaignButton()->imageForState(platform::ui::kControlStateNormal));
}

TEST_F(HomeTilesTest, AnEmptyListOrAFailedRequestWithoutArchiveHidesTheBanner) {
    snapora::testing::TestContentServer server;
    server->setContent("/campaign/overview", R"({"result":{"campaigns":[]}})");
    setReachability("wifi");
    startRouter();
    // Home asked as it appeared. The client runs one request at a time: once a second ask has
    // ended, the first one's answer has been handled too.
    ASSERT_TRUE(apptest::waitReally([&] { return !server->requestsForPath("/campaign/overview").empty(); },
                                    snapora::testing::kHangLimit));
    ASSERT_TRUE(exchangeEnded(home()->requestCampaignData()));
    EXPECT_EQ(server->requestsForPath("/campaign/overview").front().status, 200);
    EXPECT_TRUE(home()->campaignButton()->isHidden());

    server->setMode("/campaign/overview", snapora::tools::ResponseMode::HTMLBody);
    ASSERT_TRUE(exchangeEnded(home()->requestCampaignData()));
    EXPECT_TRUE(home()->campaignButton()->isHidden());
}

TEST_F(HomeTilesTest, OfflineTheBannerIsDrawnOnlyAmongCachedPictures) {
    snapora::testing::TestContentServer server;
    server->setContent("/res/campaign/103/news.png", png(), "image/png");
    setReachability("wifi");
    startRouter();
    auto list = SPXCampaignList::initWithDictionary(
        (*platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(snapora::testing::fixturePath("home/campaign_overview.json"))))["result"]);
    // Cache the third campaign's picture only.
    auto cached = TQURLImage::imageWithURL_scope(list->list()[2].imageURL(), std::string("campaigns"));
    auto observer = std::make_shared<Watcher>();
    cached->addObserver(observer);
    ASSERT_TRUE(apptest::waitReally([&] { return cached->image() != nullptr; }, snapora::testing::kHangLimit));

    setReachability("none");
    // Every ticket lands on the first campaign, whose picture is not cached.
    SPXCampaignList::setRandomSource([] { return 0u; });
    home()->setCampaignList(list);
    home()->updateCampaignButton();
    EXPECT_FALSE(home()->campaignButton()->isHidden());
    EXPECT_EQ(home()->currentCampainIndex(), 2);
    // Its only title is Japanese; in English the label stays empty.
    EXPECT_EQ(home()->campaignButtonLabel()->text(), "");
}

// When one campaign replaces another the tile cross-fades: the old picture lies over the new one
// and fades out, so the tile stays opaque while it changes instead of blinking out and fading in.
TEST_F(HomeTilesTest, ANewCampaignCrossFadesOverTheOldOne) {
    snapora::testing::TestContentServer server;
    server->setContent("/campaign/overview",
                       snapora::testing::readFile(snapora::testing::fixturePath("home/campaign_overview.json")));
    server->setContent("/res/campaign/101/spring.png", png(platform::graphics::Color::rgb(1, 0, 0)), "image/png");
    server->setContent("/res/campaign/103/news.png", png(platform::graphics::Color::rgb(0, 0, 1)), "image/png");
    setReachability("wifi");
    SPXCampaignList::setRandomSource([] { return 0u; });
    startRouter();
    auto tile = home()->campaignButton();
    ASSERT_TRUE(apptest::waitReally([&] { return !tile->isHidden(); }, snapora::testing::kHangLimit));
    ASSERT_EQ(home()->currentCampainIndex(), 0);
    // The third campaign's picture is at hand too.
    auto list = SPXCampaignList::initWithDictionary(
        (*platform::foundation::JSONSerialization::JSONObjectWithData(
            snapora::testing::readFile(snapora::testing::fixturePath("home/campaign_overview.json"))))["result"]);
    auto next = TQURLImage::imageWithURL_scope(list->list()[2].imageURL(), std::string("campaigns"));
    auto observer = std::make_shared<Watcher>();
    next->addObserver(observer);
    ASSERT_TRUE(apptest::waitReally([&] { return next->image() != nullptr; }, snapora::testing::kHangLimit));
    run(1);  // the first picture's fade is over

    home()->updateCampaignButton(2);
    ASSERT_EQ(home()->currentCampainIndex(), 2);
    // What the person sees of the tile meanwhile: no see-through middle, and red, blue or a mix.
    platform::ui::Screenshot::Options options;
    options.scale = 1;
    auto shot = platform::ui::Screenshot::imageOfLayer(*tile->layer(), options);
    ASSERT_TRUE(shot && shot->CGImage());
    const std::uint32_t pixel = shot->CGImage()->pixelAt(50, 50);
    EXPECT_GE(pixel >> 24, 250u) << "the tile shows through while it changes";
    EXPECT_LE((pixel >> 8) & 0xFF, 10u) << "neither the old picture nor the new one";
    auto fade = std::dynamic_pointer_cast<platform::ui::Transition>(tile->layer()->animationForKey("transition"));
    ASSERT_TRUE(fade) << "the tile does not cross-fade";
    EXPECT_EQ(fade->type(), platform::ui::kTransitionFade);
    EXPECT_DOUBLE_EQ(fade->duration(), 0.5);
}

// The first campaign fades in: at the moment the tile comes out of hiding, what the person sees
// there is still (nearly) the page behind it, and only when the fade is over the campaign's
// picture stands fully shown.
TEST_F(HomeTilesTest, TheFirstCampaignFadesIn) {
    snapora::testing::TestContentServer server;
    server->setContent("/campaign/overview", R"({"result":{"campaigns":[]}})");
    server->setContent("/res/campaign/101/spring.png", png(platform::graphics::Color::rgb(1, 0, 0)), "image/png");
    setReachability("wifi");
    SPXCampaignList::setRandomSource([] { return 0u; });
    startRouter();
    auto tile = home()->campaignButton();
    ASSERT_TRUE(apptest::waitReally([&] { return !server->requestsForPath("/campaign/overview").empty(); },
                                    snapora::testing::kHangLimit));
    ASSERT_TRUE(exchangeEnded(home()->requestCampaignData()));  // and so the one of its appearance
    ASSERT_TRUE(tile->isHidden()) << "a campaign shows from an empty list";
    // The list gets its campaigns; home asks again (as on its next return to the foreground).
    server->setContent("/campaign/overview",
                       snapora::testing::readFile(snapora::testing::fixturePath("home/campaign_overview.json")));
    home()->requestCampaignData();
    // The panel under the tile, one pixel per point, at the instant it is looked at.
    auto panel = [&] {
        platform::ui::Screenshot::Options options;
        options.scale = 1;
        return platform::ui::Screenshot::imageOfLayer(*tile->superview()->layer(), options);
    };
    std::shared_ptr<platform::graphics::Image> appearing;
    ASSERT_TRUE(apptest::waitReally([&] {
        if (tile->isHidden()) return false;
        if (!appearing) {
            // The first frame after the tile came out of hiding: laid out and committed, then looked at.
            tile->superview()->layoutIfNeeded();
            platform::ui::Transaction::flush();
            appearing = panel();
        }
        return true;
    }, snapora::testing::kHangLimit));
    run(1);  // the fade is over
    auto shown = panel();
    tile->setHidden(true);
    auto behind = panel();
    tile->setHidden(false);
    ASSERT_TRUE(appearing && shown && behind);

    // The mean channel difference over the tile between two looks.
    const auto frame = tile->frame();
    const auto difference = [&](const platform::graphics::Image& a, const platform::graphics::Image& b) {
        double sum = 0;
        int count = 0;
        for (int y = static_cast<int>(frame.minY()); y < static_cast<int>(frame.maxY()); ++y)
            for (int x = static_cast<int>(frame.minX()); x < static_cast<int>(frame.maxX()); ++x, ++count)
                for (int shift : {0, 8, 16}) {
                    const int p = static_cast<int>((a.CGImage()->pixelAt(x, y) >> shift) & 0xFF);
                    const int q = static_cast<int>((b.CGImage()->pixelAt(x, y) >> shift) & 0xFF);
                    sum += std::abs(p - q) / 3.0;
                }
        return sum / std::max(count, 1);
    };
    const double full = difference(*shown, *behind);
    ASSERT_GT(full, 20) << "the campaign's picture does not stand out from the page";
    EXPECT_LT(difference(*appearing, *behind), 0.9 * full) << "the campaign stood fully shown at once";
}

TEST_F(HomeTilesTest, TapOpensTheCampaignByLinkType) {
    setReachability("none");
    startRouter();
    auto campaign = [](int type, std::string link, std::optional<std::string> scheme = std::nullopt) {
        SPXCampaign c;
        c.campaignId = 7;
        c.imageName = "x";
        c.rate = 1;
        c.linkType = type;
        c.linkUrl = std::move(link);
        c.appScheme = std::move(scheme);
        return c;
    };
    auto& app = platform::ui::Application::sharedApplication();
    app.installURLScheme("partnerapp");
    struct Row {
        const char* name;
        SPXCampaign campaign;
        std::optional<std::string> opened;   // by the system
        std::optional<std::string> browsed;  // in the in-app browser
    } rows[] = {
        {"store", campaign(1, "https://store.example/app/1"), "https://store.example/app/1", std::nullopt},
        {"partner installed", campaign(2, "https://store.example/app/2", "partnerapp://open"), "partnerapp://open",
         std::nullopt},
        {"partner missing", campaign(2, "https://store.example/app/3", "otherapp://open"), "https://store.example/app/3",
         std::nullopt},
        {"external", campaign(3, "https://site.example/page"), "https://site.example/page", std::nullopt},
        {"in-app page", campaign(0, "https://site.example/campaign"), std::nullopt, "https://site.example/campaign"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t openedBefore = app.openedURLs().size();
        home()->setCampaignList(SPXCampaignList::initWithCampaigns({row.campaign}));
        home()->updateCampaignButton(0);
        home()->handleCampaignButton();
        run(1);
        if (row.opened) {
            ASSERT_EQ(app.openedURLs().size(), openedBefore + 1);
            EXPECT_EQ(app.openedURLs().back(), *row.opened);
        } else {
            EXPECT_EQ(app.openedURLs().size(), openedBefore);
        }
        // The in-app browser presented over home, with the address it was made for.
        std::vector<std::string> browsers;
        std::shared_ptr<platform::ui::ViewController> presenter = home();
        while (auto parent = presenter->parentViewController()) presenter = parent;
        if (auto browser = std::dynamic_pointer_cast<SPXWebViewController>(presenter->presentedViewController()))
            browsers.push_back(browser->url().absoluteString());
        EXPECT_EQ(browsers, row.browsed ? std::vector<std::string>{*row.browsed} : std::vector<std::string>{});
        if (presenter->presentedViewController()) presenter->dismissViewControllerAnimated_completion(false);
        run(0.5);
    }
    app.uninstallURLScheme("partnerapp");
}

TEST_F(HomeTilesTest, HomeAsksForTheStampAndStoreCataloguesAfterLoadingAndEachReturn) {
    // No catalogue on the server: the stamp request fails, and the store overview is asked next.
    snapora::testing::TestContentServer server;
    setReachability("wifi");
    startRouter();
    EXPECT_TRUE(server->requestsForPath("/v2/stamp/store/shop").empty()) << "not before 1.818 s";
    ASSERT_TRUE(apptest::waitReally([&] { return !server->requestsForPath("/store/overview").empty(); }, snapora::testing::kHangLimit));
    EXPECT_EQ(server->requestsForPath("/v2/stamp/store/shop").size(), 1u);

    platform::foundation::NotificationCenter::defaultCenter().post(platform::ui::kUIApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(apptest::waitReally([&] { return server->requestsForPath("/store/overview").size() >= 2; }, snapora::testing::kHangLimit));
    EXPECT_EQ(server->requestsForPath("/v2/stamp/store/shop").size(), 2u);
}

// The new-goods check stores each catalogue's result as it answers, before the goods reports
// that it queued on the main queue are judged. Frame goods are shown; then a new stamp set comes
// to the shop: its report is taken, although the main queue was busy until the check had ended.
TEST_F(HomeTilesTest, AGoodsReportIsJudgedAgainstTheCheckThatSentIt) {
    startRouter();
    run(1);  // home's own check at its appearance
    const std::string frameUrl = "http://127.0.0.1:9/frame-pack";
    home()->applyShopNewmarkResults(0, 1);
    home()->updateNewmarkFrame_backgroundColor_endBackgroundColor(frameUrl, 0x00FF00, 0x0000FF);
    ASSERT_EQ(home()->currentStampUrl(), frameUrl);
    ASSERT_FALSE(home()->isShopStampGoods());

    const std::string yesterday = SPXCamStampModels::makeServerDateFormatter()->stringFromDate(
        platform::foundation::Date::now().addingTimeInterval(-24 * 3600));
    auto catalogue = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"SHOP","sectionSummaries":[{"id":71,"downloadType":"MANUAL","newMarkDate":")" + yesterday +
        R"(","backgroundColorInHome":"#112233","representativeStampsForShop":["face"]}]}]})");
    ASSERT_TRUE(catalogue);
    SPXPostDecoList::sharedObject()->setStampDataV2_preload(std::make_shared<SPXCamStampListV2>(*catalogue), false);

    home()->updateShopNewmark();
    // The main queue is not served until the check has stored the stamp result.
    bool stored = false;
    for (const auto deadline = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
         !stored && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(2)))
        stored = home()->stampNewmarkResult() == 1;
    ASSERT_TRUE(stored) << "the check stores its results only on the main queue";
    ASSERT_TRUE(apptest::waitReally([&] { return home()->currentStampUrl() != frameUrl; }, snapora::testing::kHangLimit))
        << "the new stamp set's report was judged against the frame goods";
    ASSERT_TRUE(home()->currentStampUrl());
    EXPECT_TRUE(home()->currentStampUrl()->ends_with("/stamp/71/face_i.png")) << *home()->currentStampUrl();
    EXPECT_TRUE(home()->isShopStampGoods());
    EXPECT_FALSE(home()->shopNewmarkImageView()->isHidden());
    SPXPostDecoList::resetSharedObjectForTesting();
}

TEST_F(HomeTilesTest, ShopShowsTheGoodsThatHavePriority) {
    startRouter();
    struct Row {
        int stamp, frame;
        bool stampGoods, mark;
        bool takesStampReport, takesFrameReport;
    } rows[] = {
        {0, 0, true, false, true, true},
        {1, 0, true, true, true, false},
        {1, 1, true, true, true, false},   // a new stamp set in the shop wins over frames
        {2, 1, false, true, false, true},  // a new frame pack in the shop wins over stamps elsewhere
        {0, 1, false, true, false, true},
        {2, 0, true, true, true, false},
        {2, 2, true, true, true, false},
        {0, 2, false, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("stamp " + std::to_string(row.stamp) + ", frame " + std::to_string(row.frame));
        home()->applyShopNewmarkResults(row.stamp, row.frame);
        EXPECT_EQ(home()->isShopStampGoods(), row.stampGoods);
        EXPECT_EQ(!home()->shopNewmarkImageView()->isHidden(), row.mark);

        const std::string stampUrl = "http://127.0.0.1:9/stamp" + std::to_string(row.stamp) + std::to_string(row.frame);
        home()->updateNewmarkStamp_backgroundColor(stampUrl, 0x123456);
        EXPECT_EQ(home()->currentStampUrl() == stampUrl, row.takesStampReport);
        const std::string frameUrl = "http://127.0.0.1:9/frame" + std::to_string(row.stamp) + std::to_string(row.frame);
        home()->updateNewmarkFrame_backgroundColor_endBackgroundColor(frameUrl, 0x00FF00, 0x0000FF);
        EXPECT_EQ(home()->currentStampUrl() == frameUrl, row.takesFrameReport);
    }
    // A tap opens the shop that the goods belong to.
    home()->applyShopNewmarkResults(0, 1);
    home()->handleShopButton();
    ASSERT_TRUE(apptest::waitReally([&] { return lastShop != nullptr; }, snapora::testing::kHangLimit));
    EXPECT_TRUE(lastShop->frameState.has_value());
}

}  // namespace
