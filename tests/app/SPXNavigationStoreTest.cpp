// Store pages, pickers and deep links: the link grammar, opening pages over what the user sees
// after clearing pages of the same kind, and picker results from home.
#include <filesystem>

#include "AppTestSupport.h"
#include "catalogue/SPXCamStoreList.h"
#include "net/SPXClient.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "ui/SPXCustomAlertView.h"

#include <algorithm>
#include <functional>

namespace {

using apptest::RouterTest;
using platform::foundation::URL;
using Names = std::vector<std::string>;

// Checks first how links are read, then what the router opens because of them. The grammar tests
// call the static link readers of SPXNavigationController with no router at all. The StoreTest
// cases drive a live router: each sends a link or a tap, runs the clock so that the transition can
// finish, and then looks at the page on top, the saved start type or the journal. They share
// lastShop, the picker made last, and start from start type 2. Links given to this helper must
// parse, because its result is dereferenced at once.
URL url(const char* text) { return *URL::URLWithString(text); }

TEST(SPXDeepLinkGrammar, MarkersAndValues) {
    // Every link goes through all six readers, so a row also states which readers must find
    // nothing. Nothing found is -1 for an id and nullopt for a category.
    struct Case {
        const char* link;
        std::int64_t store, stampSection, frameSection, font;
        std::optional<std::string> stampCategory, frameCategory;
    };
    // An empty value counts as absent (-1), while text that is no number reads 0. A query is not
    // cut off, so "12?x=1" reads 0 and not 12. In the link with two markers the store reader gives
    // 9, not the 5 that follows its own marker.
    const std::vector<Case> cases = {
        {"snapora://stamp/store/123", 123, -1, -1, -1, std::nullopt, std::nullopt},
        {"snapora://stamp/store/abc", 0, -1, -1, -1, std::nullopt, std::nullopt},
        {"snapora://stamp/store/", -1, -1, -1, -1, std::nullopt, std::nullopt},
        {"snapora://stamp/store/1,234", 1234, -1, -1, -1, std::nullopt, std::nullopt},
        {"snapora://stamp/store/12?x=1", 0, -1, -1, -1, std::nullopt, std::nullopt},
        {"snapora://stamp/detail/-7", -1, -7, -1, -1, std::nullopt, std::nullopt},
        {"snapora://frame/detail/44", -1, -1, 44, -1, std::nullopt, std::nullopt},
        {"snapora://stamp/category/shop", -1, -1, -1, -1, "SHOP", std::nullopt},
        {"snapora://frame/category/season", -1, -1, -1, -1, std::nullopt, "SEASON"},
        {"snapora://font/detail/9", -1, -1, -1, 9, std::nullopt, std::nullopt},
        {"snapora://stamp/store/5/font/detail/9", 9, -1, -1, 9, std::nullopt, std::nullopt},
        {"snapora://home", -1, -1, -1, -1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto link = url(c.link);
        EXPECT_EQ(SPXNavigationController::handleOpenURLForStampStoreID(link), c.store);
        EXPECT_EQ(SPXNavigationController::handleOpenURLForStampSectionID(link), c.stampSection);
        EXPECT_EQ(SPXNavigationController::handleOpenURLForFrameSectionID(link), c.frameSection);
        EXPECT_EQ(SPXNavigationController::handleOpenURLForFontID(link), c.font);
        // Categories come back in upper case: "shop" in the link is "SHOP" here.
        EXPECT_EQ(SPXNavigationController::handleOpenURLForStampCategory(link), c.stampCategory);
        EXPECT_EQ(SPXNavigationController::handleOpenURLForFrameCategory(link), c.frameCategory);
    }
}

// Ids are numbers of the device's locale: its grouping separator is skipped, its decimal mark
// ends the whole part, and text that is not wholly a number reads 0.
TEST(SPXDeepLinkGrammar, IdsAreReadInTheDevicesLocale) {
    struct Case {
        const char* locale;
        const char* link;
        std::int64_t store;
    };
    // The same character changes its role with the locale: "1.5" stops at the mark and gives 1 in
    // en_US, while "1.234" is 1234 in de_DE. Twenty nines do not fit in 64 bits and read 0 instead
    // of the largest value.
    const std::vector<Case> cases = {
        {"en_US", "snapora://stamp/store/1,234", 1234},
        {"en_US", "snapora://stamp/store/1.5", 1},
        {"de_DE", "snapora://stamp/store/1.234", 1234},
        {"de_DE", "snapora://stamp/store/1234", 1234},
        {"de_DE", "snapora://stamp/store/12x", 0},
        {"de_DE", "snapora://stamp/store/-8", -8},
        {"en_US", "snapora://stamp/store/99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.link);
        // The locale has to be in place before the link is read, since the reader takes no locale
        // argument.
        platform::foundation::Locale::setCurrentLocaleForTesting(c.locale);
        EXPECT_EQ(SPXNavigationController::handleOpenURLForStampStoreID(url(c.link)), c.store);
    }
    // Ends the override, which would otherwise stay in force for later tests. The loop uses only
    // EXPECT, so a failing row still gets here.
    platform::foundation::Locale::setCurrentLocaleForTesting(std::nullopt);
}

class StoreTest : public RouterTest {
protected:
    // The settings are written before startRouter, so the router starts with them in place. Start
    // type 2 is the value the tests compare with later: 7 after the shop button, still 2 after a
    // category link.
    void SetUp() override {
        RouterTest::SetUp();
        SPXSettings::setWelcomeSkinSelectDisable();
        SPXSettings::setCameraStartType_isSync(2, true);
        startRouter();
    }
    // The page the user sees over the router.
    std::string shownPage() const {
        // Gives an empty string when there is no page. For a store page this is the name of the
        // page itself, although the router presents it inside a navigation controller.
        auto page = router->checkViewController();
        return page ? page->className() : "";
    }
};

TEST_F(StoreTest, DeepLinksOpenTheirPageAndAnswerWhetherOneWasNamed) {
    // The leading "x" shows that a marker need not come first in the link. The font marker is also
    // valid, so this checks which page is preferred when two are named.
    EXPECT_TRUE(router->handlePresentViewController(url("snapora://x/stamp/store/5/font/detail/9")));
    run(0.5);
    EXPECT_EQ(shownPage(), "SPXStampStoreTableViewController") << "the first marker wins";
    // Sent while the store page is still open, so the check below would notice if the page were
    // closed as well as if another were opened.
    EXPECT_FALSE(router->handlePresentViewController(url("snapora://nothing/here")));
    run(0.5);
    EXPECT_EQ(shownPage(), "SPXStampStoreTableViewController") << "a link naming nothing changes nothing";
}

TEST_F(StoreTest, TheShopButtonWritesStartType7AndTheStampListIsForHome) {
    router->homeViewControllerDidTapShop_animated_stampGoods(router->homeViewController().get(), false, true);
    run(0.5);
    EXPECT_EQ(SPXSettings::getCameraStartType(), 7);
    // The lines below dereference lastShop, so a missing picker must end the test here.
    ASSERT_NE(lastShop, nullptr);
    EXPECT_EQ(router->visibleViewController(), lastShop);
    ASSERT_TRUE(lastShop->stampState.has_value());
    // No section was asked for, and -1 says so, as it does in the link readers.
    EXPECT_EQ(lastShop->stampState->moveToSectionId, -1);
    // The list is in home and shop mode at once. A picker opened by a category link is not in home
    // mode.
    EXPECT_TRUE(lastShop->stampTableViewController()->isHomeStampMode());
    EXPECT_TRUE(lastShop->stampTableViewController()->isShopStampMode());
}

TEST_F(StoreTest, CategoryLinksOpenTheVisibleScreensOwnPickerOrThePicker) {
    // Over settings: the picker, start type unchanged.
    auto settings = std::make_shared<apptest::TestSettingsPage>();
    router->pushViewController_animated(settings, false);
    run(0.5);
    ASSERT_TRUE(router->handlePresentViewController(url("snapora://stamp/category/shop")));
    run(0.5);
    // Unlike the shop button, which writes 7, a link leaves the value from SetUp alone.
    EXPECT_EQ(SPXSettings::getCameraStartType(), 2);
    EXPECT_EQ(router->visibleViewController(), lastShop);
    EXPECT_FALSE(lastShop->stampTableViewController()->isHomeStampMode());

    // A second stamp link clears the first picker before presenting a new one.
    auto first = lastShop;
    ASSERT_TRUE(router->handlePresentViewController(url("snapora://stamp/category/new")));
    run(0.5);
    // The copy in `first` keeps the old picker alive, so a new one cannot get the same address and
    // the comparison is reliable.
    EXPECT_NE(lastShop, first);
    EXPECT_EQ(router->visibleViewController(), lastShop);

    // With the camera visible, the camera's own frame list opens.
    router->dismissViewControllerAnimated_completion(false);
    // Takes the settings page off the stack once the picker is gone, so that home is in front
    // again before the camera is tapped.
    router->popToRootViewControllerAnimated(false);
    run(0.5);
    router->homeViewControllerDidTapCamera(router->homeViewController().get());
    run(0.5);
    ASSERT_TRUE(router->handlePresentViewController(url("snapora://frame/category/season")));
    // Read without running the clock: the camera has been asked by the time the call returns. The
    // season category arrives as tab 1.
    EXPECT_TRUE(journalHas("camera1 presentFrameList tab 1"));
    EXPECT_EQ(router->presentedViewController(), nullptr);
}

TEST_F(StoreTest, DetailPagesReplaceEachOtherAndTheFontPageAlwaysAnimates) {
    router->presentFrameDetail_animated(44, false);
    run(0.5);
    EXPECT_EQ(shownPage(), "SPXFrameDownloadViewController");
    // The observation is on while a detail page is open. The notification below depends on it.
    EXPECT_TRUE(router->isObservingDownloadComplete());
    router->homeViewControllerDidTapShop_animated_sectionID(nullptr, false, 7);
    run(0.5);
    EXPECT_EQ(shownPage(), "SPXStampDownloadViewController") << "the frame page was cleared first";
    EXPECT_TRUE(journalHas("make SPXStampDownloadViewController 7"));

    // The download-complete notification closes the page, and the progress page it presents,
    // and ends the observation.
    auto detailScreen = router->presentedViewController();
    ASSERT_NE(detailScreen, nullptr);
    // A plain controller plays the progress page. Without something on top of the detail page, the
    // later check that it presents nothing would prove nothing.
    detailScreen->presentViewController_animated_completion(std::make_shared<platform::ui::ViewController>(), false);
    run(0.5);
    // The close is started by the notification alone, as no method of the router is called here.
    // The run after it is longer because two pages have to go.
    platform::foundation::NotificationCenter::defaultCenter().post(SPXNavigationController::kZipDownloadCompleteNotification);
    run(1.0);
    EXPECT_EQ(router->presentedViewController(), nullptr);
    EXPECT_EQ(detailScreen->presentedViewController(), nullptr);
    EXPECT_FALSE(router->isObservingDownloadComplete());

    router->presentFontDetail_animated(9, false);
    // Must be read before the clock runs, because isBeingPresented holds only during the
    // transition. The call asked for no animation, so a page still on its way in shows that the
    // argument was overridden.
    auto presented = router->presentedViewController();
    ASSERT_NE(presented, nullptr);
    EXPECT_TRUE(presented->isBeingPresented()) << "still sliding in: presented with animation";
    run(1.0);
    EXPECT_EQ(shownPage(), "SPXFontDownloadViewController");
}

TEST_F(StoreTest, AStoreLinkUsesTheCachedStoreOrOneMadeFromItsId) {
    // Two cached stores with the same id.
    SPXCamStoreList::registerClasses();
    // The entries share id 3 and differ only in their colours, so the colour tells which one was
    // taken.
    SPXCamStoreList stores(*platform::foundation::JSONSerialization::JSONObjectWithData(
        R"({"stores":[{"id":3,"startBgColor":"#111111","endBgColor":"#222222"},
                      {"id":3,"startBgColor":"#333333","endBgColor":"#444444"}]})"));
    // The path is built from the locale and country code, and the archive has to lie at the path
    // the router reads.
    const std::string cache = SPXClient::storeOverviewSerializePath(SPXClient::localeAndMcc());
    // Without the archive a store would be made from the id, and the colour check would fail for a
    // misleading reason.
    ASSERT_TRUE(platform::foundation::KeyedArchiver::archiveRootObject_toFile(stores, cache));
    router->presentStampStore_animated(3, false);
    run(0.5);
    // The store page sits inside a navigation controller, so it takes two casts to reach it.
    auto navigation = std::dynamic_pointer_cast<SPXBaseNavigationController>(router->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto page = std::dynamic_pointer_cast<SPXStampStoreTableViewController>(navigation->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->camStore()->startBGColor(), 0x333333u) << "the last matching store";
    EXPECT_EQ(page->storeID(), 3);

    // Id 8 is not in the archive, so this store can only come from the id itself.
    router->presentStampStore_animated(8, false);
    run(0.5);
    navigation = std::dynamic_pointer_cast<SPXBaseNavigationController>(router->presentedViewController());
    page = std::dynamic_pointer_cast<SPXStampStoreTableViewController>(navigation->topViewController());
    EXPECT_EQ(page->camStore()->storeId(), 8) << "a second store page replaces the first";
    // The archive is on disk and outlives the test, so it is removed before another test can find
    // store 3 in it.
    std::filesystem::remove(cache);
}

TEST_F(StoreTest, AnItemPickedFromHomeIsRefusedAndThePickerStays) {
    // Opens the picker in home mode, which is what makes the choice below unacceptable.
    router->homeViewControllerDidTapShop_animated_stampGoods(router->homeViewController().get(), false, true);
    run(0.5);
    auto list = lastShop->stampTableViewController();
    // A bare Object is enough as the stamp, since the refusal does not depend on what was picked.
    router->postStampTableViewController_didFinishWithStamp(list.get(), std::make_shared<platform::foundation::Object>());
    run(0.5);
    EXPECT_EQ(router->visibleViewController(), lastShop) << "the picker stays";
    // The alert says why: its labels hold the stamp message and the OK button.
    std::vector<std::string> texts;
    // Walks the whole view tree, because labels may sit at any depth. It is a std::function so
    // that the lambda can call itself by name.
    std::function<void(const std::shared_ptr<platform::ui::View>&)> collect = [&](const std::shared_ptr<platform::ui::View>& view) {
        if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(view)) texts.push_back(label->text());
        for (const auto& child : view->subviews()) collect(child);
    };
    int alerts = 0;
    // The alert is not reached through the router, so every window is searched, but only among its
    // direct subviews.
    for (const auto& w : platform::ui::Application::sharedApplication().windows())
        for (const auto& v : w->subviews())
            if (std::dynamic_pointer_cast<SPXCustomAlertView>(v)) {
                ++alerts;
                collect(v);
            }
    // Exactly one: a refusal that showed the alert twice would fail here.
    EXPECT_EQ(alerts, 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Purchased stamps can only be used when editing."), texts.end())
        << ::testing::PrintToString(texts);
}

}  // namespace
