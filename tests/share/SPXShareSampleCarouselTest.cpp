// The share page's store sample carousels: which sets go in, the pages of the endless carousel
// and their jumps, a tap on the right edge moving on, and a tap on either kind's pictures opening
// the set's detail page in the kind's pager, which rolls around the sample list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ShareTestSupport.h"
#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXCamStampModels.h"
#include "catalogue/SPXFrameSectionStateManager.h"
#include "catalogue/SPXPostDecoList.h"
#include "net/SPXReachability.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "share/SPXSharePageViewController.h"
#include "store/SPXDownloadPageViewController.h"
#include "store/SPXFrameDownloadViewController.h"
#include "store/SPXStampDownloadViewController.h"
#include "support/TestSupport.h"

using platform::foundation::Value;
using platform::graphics::Point;

namespace spx_share_sample_carousel_test {

// SHOP: three package sets with samples, one without a first sample, one whose downloadable
// day passed long ago.
std::shared_ptr<SPXCamStampListV2> catalogue(int sets) {
    std::string packs;
    for (int i = 1; i <= sets; ++i)
        packs += R"({"id":)" + std::to_string(i) + R"(,"name":"Set )" + std::to_string(i) +
                 R"(","downloadType":"PACKAGE","downloadableDate":"2099-01-01T12:00:00+0000",)"
                 R"("smallSampleImage1":"s1","smallSampleImage2":"s2"},)";
    packs += R"({"id":90,"name":"No sample","downloadType":"PACKAGE","downloadableDate":"2099-01-01T12:00:00+0000"},)"
             R"({"id":91,"name":"Gone","downloadType":"PACKAGE","smallSampleImage1":"s1",)"
             R"("downloadableDate":"2015-01-01T12:00:00+0000"})";
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"SHOP","sectionSummaries":[)" + packs + "]}]}");
    EXPECT_TRUE(value);
    return std::make_shared<SPXCamStampListV2>(value.value_or(Value()));
}

// SHOP frames: sets 201.. with both samples and a new mark date.
std::shared_ptr<SPXCamFrameListV4> frameCatalogue(int sets) {
    std::string packs;
    for (int i = 1; i <= sets; ++i)
        packs += std::string(i > 1 ? "," : "") + R"({"sectionId":)" + std::to_string(200 + i) + R"(,"name":"Frames )" +
                 std::to_string(i) + R"(","downloadableDate":"2099-01-01T12:00:00+0000","newMarkDate":"2030-05-10T12:00:00+0000",)"
                 R"("smallSampleImage1":"f1","smallSampleImage2":"f2"})";
    auto value = platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"categories":[{"id":"SHOP","sectionSummaries":[)" + packs + "]}]}");
    EXPECT_TRUE(value);
    return std::make_shared<SPXCamFrameListV4>(value.value_or(Value()));
}

class ShareSampleCarouselTest : public sharetest::ShareTest {
protected:
    // Serves the main loop until `done` holds; the limit only bounds a hang.
    static bool until(const std::function<bool()>& done) { return apptest::waitReally(done, 60); }

    void TearDown() override {
        SPXPostDecoList::resetSharedObjectForTesting();
        SPXFrameSectionStateManager::resetSharedObjectForTesting();
        SPXReachability::resetForTesting();
        platform::net::Reachability::setOverrideStatus(std::nullopt);
        sharetest::ShareTest::TearDown();
    }
    std::shared_ptr<SPXSharePageViewController> pageWithSets(int sets) {
        SPXPostDecoList::sharedObject()->setStampDataV2_preload(catalogue(sets), false);
        auto page = openAfterEditor(apptest::solidImage(60, 40));
        if (!page) return nullptr;
        EXPECT_TRUE(page->setStampShopSampleData());
        page->setupStampShopSampleScrollView();
        page->showStampShopSampleView();
        return page;
    }
    static std::set<std::int64_t> ids(const SPXSharePageViewController& page) {
        std::set<std::int64_t> found;
        for (const auto& section : page.stampShopSampleList()) found.insert(section->sectionId);
        return found;
    }
};

}  // namespace spx_share_sample_carousel_test
using namespace spx_share_sample_carousel_test;

TEST_F(ShareSampleCarouselTest, ThreeSetsPageEndlesslyAndJumpBetweenEqualPages) {
    auto page = pageWithSets(3);
    ASSERT_TRUE(page);
    EXPECT_EQ(ids(*page), (std::set<std::int64_t>{1, 2, 3})) << "a set without a sample or past its day is in the carousel";
    const float P = SPXSharePageViewController::shopSamplePageWidth();
    EXPECT_EQ(P, 270.0f);
    EXPECT_EQ(SPXSharePageViewController::shopSamplePictureWidth(), 124.0f);
    EXPECT_EQ(SPXSharePageViewController::shopSamplePictureHeight(), 93.0f);
    EXPECT_EQ(page->shopSampleView(true)->frame().size.height, 149.0f);
    EXPECT_FALSE(page->shopSampleView(true)->isHidden());
    auto scroll = page->shopSampleScrollView(true);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->contentSize().width, 6 * P) << "n + 3 pages";
    ASSERT_TRUE(page->shopSampleScrollEventView(true));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(scroll->viewWithTag(10000 + i));
        EXPECT_TRUE(scroll->viewWithTag(20000 + i));
    }
    // The first page shown is one of the first n.
    EXPECT_LT(scroll->contentOffset().x, 3 * P);

    struct Case {
        int page;
        int shows;
        int jumpsTo;
    };
    for (const Case c : {Case{0, 2, 3}, Case{1, 0, 1}, Case{3, 2, 3}, Case{4, 0, 1}, Case{5, 1, 2}}) {
        scroll->setContentOffset(Point(c.page * P, 0));
        EXPECT_EQ(page->getShopSampleIndex(true), c.shows) << "page " << c.page;
        page->updateScrollView_withType(*scroll, true);
        EXPECT_EQ(scroll->contentOffset().x, c.jumpsTo * P) << "page " << c.page;
        EXPECT_EQ(page->shopSampleLabel(true)->text(), *page->stampShopSampleList()[c.shows]->name);
    }
    EXPECT_EQ(SPXSharePageViewController::validPageIndex_withListCount(-1, 3), 2);
    EXPECT_EQ(SPXSharePageViewController::validPageIndex_withListCount(3, 3), 0);

    // A tap on the right edge moves to the next set.
    scroll->setContentOffset(Point(P, 0));
    page->handleShopSampleTapAtX_type(P + 5, true);
    run(0.5);
    EXPECT_EQ(page->getShopSampleIndex(true), 1);
}

TEST_F(ShareSampleCarouselTest, OneSetHasOnePageAndNoStrip) {
    auto page = pageWithSets(1);
    ASSERT_TRUE(page);
    auto scroll = page->shopSampleScrollView(true);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->contentSize().width, SPXSharePageViewController::shopSamplePageWidth());
    EXPECT_FALSE(page->shopSampleScrollEventView(true));
    EXPECT_EQ(page->getShopSampleIndex(true), 0);
    EXPECT_EQ(page->getNextShopSampleIndex(true), 0);
}

TEST_F(ShareSampleCarouselTest, AnEmptyCatalogueLeavesTheBlocksHidden) {
    auto page = openAfterEditor(apptest::solidImage(60, 40));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->setStampShopSampleData());
    EXPECT_TRUE(page->shopSampleView(true)->isHidden());
    EXPECT_TRUE(page->shopSampleView(false)->isHidden());
}

// Either kind: a tap on the last set's pictures opens its detail page in the kind's pager; the
// pager rolls from the last set to the first and back, counts a flick by list index, marks the
// sets seen, and its close leads back to the share page, which takes taps again.
TEST_F(ShareSampleCarouselTest, APictureTapOpensTheSetInTheKindsRollingPager) {
    SPXPostDecoList::sharedObject()->setStampDataV2_preload(catalogue(3), false);
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(frameCatalogue(3), false);
    auto page = openAfterEditor(apptest::solidImage(60, 40));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->setStampShopSampleData());
    ASSERT_TRUE(page->setFrameShopSampleData());
    page->setupStampShopSampleScrollView();
    page->setupFrameShopSampleScrollView();
    const float P = SPXSharePageViewController::shopSamplePageWidth();

    struct Kind {
        bool stamp;
        const char* pagerClass;
        const char* detailClass;
        const char* select;
        const char* area;
    };
    for (const Kind kind : {Kind{true, "SPXStampDownloadPageViewController", "SPXStampDownloadViewController", "shr_prm.select", "cmr_sds"},
                            Kind{false, "SPXFrameDownloadPageViewController", "SPXFrameDownloadViewController",
                                 "shr_prm.frameselect", "cmr_fdl"}}) {
        SCOPED_TRACE(kind.pagerClass);
        const std::string area = kind.area;
        const auto idOf = [&](int index) {
            return kind.stamp ? page->stampShopSampleList()[index]->sectionId : page->frameShopSampleList()[index]->sectionId;
        };
        const auto detailIndex = [](const std::shared_ptr<platform::ui::ViewController>& shown) -> std::int64_t {
            if (auto stamp = std::dynamic_pointer_cast<SPXStampDownloadViewController>(shown)) return stamp->pageIndex();
            if (auto frame = std::dynamic_pointer_cast<SPXFrameDownloadViewController>(shown)) return frame->pageIndex();
            return -100;
        };
        // Page 3 shows the last set.
        page->shopSampleScrollView(kind.stamp)->setContentOffset(Point(3 * P, 0));
        takeClicks();
        page->handleShopSampleTapAtX_type(10, kind.stamp);
        // The presentation and the pager's steps animate: each waits for its result, with a
        // limit that only bounds a hang (a loaded machine runs the animations late).
        std::shared_ptr<SPXDownloadPageViewController> pager;
        ASSERT_TRUE(until([&] {
            auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(router->presentedViewController());
            pager = navigation ? std::dynamic_pointer_cast<SPXDownloadPageViewController>(navigation->topViewController()) : nullptr;
            return pager != nullptr;
        })) << "the tap opened nothing";
        EXPECT_EQ(pager->className(), kind.pagerClass);
        ASSERT_EQ(pager->viewControllers().size(), 1u);
        auto shown = pager->viewControllers().front();
        EXPECT_EQ(shown->className(), kind.detailClass);
        EXPECT_EQ(detailIndex(shown), 2);
        EXPECT_EQ(page->previousPageIndex(), 2);
        EXPECT_TRUE(until([&] { return pager->nextButton()->isEnabled() && pager->prevButton()->isEnabled(); }))
            << "the sample pager rolls on from the last set";
        if (!kind.stamp) {
            EXPECT_TRUE(SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(idOf(2))->sectionNewMarkDate.has_value())
                << "the opened set is not marked seen";
        }

        // The data source wraps at both ends of the list and keeps the kind.
        auto after = page->pageViewController_viewControllerAfterViewController(pager.get(), shown);
        auto before = page->pageViewController_viewControllerBeforeViewController(pager.get(), shown);
        ASSERT_TRUE(after && before);
        EXPECT_EQ(detailIndex(after), 0);
        EXPECT_EQ(detailIndex(before), 1);
        EXPECT_EQ(after->className(), kind.detailClass);

        // A swipe from the last set to the first counts as a flick back.
        pager->setViewControllers_direction_animated_completion({after}, SPXDownloadPageViewController::Direction::Forward,
                                                                false, nullptr);
        page->pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(pager.get(), true, {shown}, true);
        EXPECT_EQ(page->previousPageIndex(), 0);
        // The previous arrow rolls back to the last set.
        pager->tapPrevButton();
        EXPECT_TRUE(until([&] {
            return !pager->viewControllers().empty() && detailIndex(pager->viewControllers().front()) == 2 &&
                   pager->nextButton()->isEnabled();
        })) << "the arrows did not come back after the step";
        EXPECT_EQ(page->previousPageIndex(), 2);
        pager->tapNextButton();
        EXPECT_TRUE(until([&] {
            return !pager->viewControllers().empty() && detailIndex(pager->viewControllers().front()) == 0;
        }));
        if (!kind.stamp) {
            EXPECT_TRUE(SPXFrameSectionStateManager::sharedObject()->sectionStateInfo(idOf(0))->sectionNewMarkDate.has_value());
        }
        EXPECT_EQ(takeClicks(), (std::vector<std::string>{kind.select, area + ".flickprev", area + ".prev", area + ".next"}));

        // The close leads back to the share page, which takes taps again.
        pager->tapCloseButton();
        EXPECT_TRUE(until([&] { return !router->presentedViewController(); })) << "the close left the pager up";
        EXPECT_FALSE(page->isDisableButton());
    }
}

TEST_F(ShareSampleCarouselTest, ATapWhileLockedOpensNothing) {
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(frameCatalogue(2), false);
    auto page = openAfterEditor(apptest::solidImage(60, 40));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->setFrameShopSampleData());
    page->setupFrameShopSampleScrollView();
    page->disableButtonStart();
    page->handleShopSampleTap(false);
    run(0.5);
    EXPECT_FALSE(router->presentedViewController()) << "a locked page opened the pager";
    // After the lock's 4 seconds the tap opens it.
    run(4.0);
    page->handleShopSampleTap(false);
    run(0.8);
    EXPECT_TRUE(router->presentedViewController());
}

// The catalogue already held (an unchanged one brings no refresh answer): a page loaded with the
// network reachable builds both carousels from it; losing the network hides them with the strips.
TEST_F(ShareSampleCarouselTest, APageLoadedOnlineBuildsTheCarouselsFromTheHeldCatalogue) {
    using platform::net::NetworkStatus;
    platform::net::Reachability::setOverrideStatus(NetworkStatus::ReachableViaWiFi);
    SPXReachability::sharedSPXReachability()->startReachability();
    ASSERT_TRUE(SPXReachability::sharedSPXReachability()->m_connect());
    SPXPostDecoList::sharedObject()->setStampDataV2_preload(catalogue(2), false);
    SPXPostDecoList::sharedObject()->setFrameDataV4_preload(frameCatalogue(3), false);
    auto page = openAfterEditor(apptest::solidImage(60, 40));
    ASSERT_TRUE(page);
    run(0.3);
    for (bool stamp : {true, false}) {
        ASSERT_TRUE(page->shopSampleView(stamp));
        EXPECT_FALSE(page->shopSampleView(stamp)->isHidden()) << (stamp ? "stamps" : "frames");
        ASSERT_TRUE(page->shopSampleScrollEventView(stamp));
        EXPECT_FALSE(page->shopSampleScrollEventView(stamp)->isHidden());
    }
    EXPECT_EQ(page->frameShopSampleList().size(), 3u);
    EXPECT_GE(page->scrollView()->contentSize().height, page->shopSampleView(false)->frame().maxY())
        << "the frame block lies beyond the page's end";

    platform::net::Reachability::setOverrideStatus(NetworkStatus::NotReachable);
    SPXReachability::sharedSPXReachability()->startReachability();
    platform::foundation::NotificationCenter::defaultCenter().post(kSPXReachabilityChangedNotification, nullptr, {});
    run(0.1);
    for (bool stamp : {true, false}) {
        EXPECT_TRUE(page->shopSampleView(stamp)->isHidden());
        EXPECT_TRUE(page->shopSampleScrollEventView(stamp)->isHidden());
    }
}
