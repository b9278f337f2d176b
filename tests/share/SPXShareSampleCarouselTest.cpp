// The share page's store sample carousels: which sets go in, the pages of the endless carousel
// and their jumps, a tap on the right edge moving on, and a frame tap without its detail page.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ShareTestSupport.h"
#include "decorations/SPXCamStampModels.h"
#include "decorations/SPXPostDecoList.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "share/SPXSharePageViewController.h"

using platform::foundation::Value;
using platform::graphics::Point;

namespace {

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

class ShareSampleCarouselTest : public sharetest::ShareTest {
protected:
    void TearDown() override {
        SPXPostDecoList::resetSharedObjectForTesting();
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

}  // namespace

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
