// The first-launch skin chooser in the router: the opening move around the wrap, the button and
// dots following the current skin, the commit, and the camera preview's restyling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/NSURLSPXAdditions.h"
#include "stats/TapsyTracker.h"

#include "app/AppTestSupport.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "home/SPXHomeViewController.h"
#include "home/SPXSkinSampleCameraView.h"
#include "home/SPXSkinSettingViewController.h"
#include "home/SPXWelcomeSkinViewController.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/ServerConfiguration.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/SPXSkinStyleModel.h"
#include "ui/SPXAlphaHighlightedButton.h"
#include "ui/SPXCustomAlertView.h"
#include "ui/SPXWebViewController.h"

using platform::graphics::Color;

namespace {

// Fixture that runs the first-launch chooser inside the real router. The router gets its screens
// through the two factory overrides, so the real home and the real chooser are under test. A test
// puts its settings in place first, then calls startRouter(), which reads them to decide what
// stands above home, and afterwards fetches the chooser with welcome(). With
// setWelcomeViewDisable() called beforehand the chooser starts directly; without it the intro page
// covers it. Time passes through run().
class WelcomeTest : public apptest::RouterTest {
public:
    // The real home screen.
    std::shared_ptr<SPXHomeViewController> newHome() override { return std::make_shared<SPXHomeViewController>(); }
    // The real chooser.
    std::shared_ptr<SPXWelcomeSkinViewController> newWelcome() override {
        auto welcome = std::make_shared<SPXWelcomeSkinViewController>();
        // Construction takes two steps: init() has to follow make_shared. The tests that build a
        // chooser without the router do the same before they load its view.
        welcome->init();
        return welcome;
    }

protected:
    void SetUp() override {
        RouterTest::SetUp();
        // Start type 2 leaves home as the top screen of its own, so the stack checks below find
        // home and the chooser and no camera.
        SPXSettings::setCameraStartType_isSync(2, true);
    }
    void TearDown() override {
        RouterTest::TearDown();
        // The current skin is shared by the whole process. Without this reset the skin committed
        // in one test would be the starting skin of the next.
        SPXSkinManager::resetForTesting();
    }
    // Gives null when the router holds no chooser, or one of another type, so each caller asserts
    // the result before using it.
    std::shared_ptr<SPXWelcomeSkinViewController> welcome() const {
        return std::dynamic_pointer_cast<SPXWelcomeSkinViewController>(router->welcomeSkinViewController());
    }
    // Looks a colour up for a named skin without making that skin current, so expected values
    // don't depend on what the chooser has switched to. The result is dereferenced at once: the
    // key must have a colour in that skin.
    static Color skinColor(std::uint32_t skin, std::uint32_t key) {
        return *SPXSkinManager::getColorWithSkinModel_skinStyleModel(SPXSkinModel::skinModelWithColorKey(key),
                                                                     SPXSkinStyleModel::skinStyleModelWithSkinType(skin));
    }
};

TEST_F(WelcomeTest, OpeningMoveWrapsFrom35Through36ToTheFirstSkin) {
    // Turns off the intro page but leaves the skin choice pending, which is why the chooser is
    // still pushed above home.
    SPXSettings::setWelcomeViewDisable();
    startRouter();
    ASSERT_EQ(stack(), (std::vector<std::string>{"SPXHomeViewController", "SPXWelcomeSkinViewController"}));
    auto chooser = welcome();
    ASSERT_TRUE(chooser);
    auto carousel = chooser->skinPreviewCarousel();
    // Lets the opening move that started with the screen run out, so that the replay below is the
    // only one in progress.
    run(1);
    // The move again, watched in small steps: 35, then round the end through 36, to 0.
    chooser->startSkinSelectAnimation();
    // Touches are ignored for the length of the move and accepted again once it ends; the last
    // check of this group holds the other half of that rule.
    EXPECT_TRUE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    // The first entry is read before time passes, so the jump to 35 is caught. After that an index
    // is added only when it differs from the last one: sixty steps of 1/60 s reduce to 35, 36, 0.
    // A move running backwards through the items would leave a much longer list.
    std::vector<std::size_t> seen{carousel->currentItemIndex()};
    for (int step = 0; step < 60; ++step) {
        run(1.0 / 60);
        if (carousel->currentItemIndex() != seen.back()) seen.push_back(carousel->currentItemIndex());
    }
    EXPECT_EQ(seen, (std::vector<std::size_t>{35, 36, 0}));
    // The offset is back at 0 as well, not a full turn further on at 37, although the move went
    // forwards past item 36.
    EXPECT_NEAR(carousel->scrollOffset(), 0.0, 1e-6);
    EXPECT_TRUE(chooser->selectButton()->isEnabled());
    EXPECT_FLOAT_EQ(chooser->selectButton()->alpha(), 1);
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());

    // The button takes the first skin's colours, its dot is enlarged, the neighbours are not.
    const std::uint32_t first = SPXSkinStyleModel::skinTypeWithOrderIndex(0);
    // Key 10 fills the button and key 30 colours its title. The skin comes from order index 0,
    // because a position in the carousel is not itself a skin type.
    EXPECT_EQ(chooser->selectButton()->backgroundColor(), skinColor(first, 10));
    EXPECT_EQ(chooser->selectButton()->titleColorForState(platform::ui::kControlStateNormal), skinColor(first, 30));
    auto dot = chooser->pageIndicatorCarousel()->itemViewAtIndex(0);
    ASSERT_TRUE(dot);
    // The a of the transform is the horizontal scale: the current dot is drawn at 5/3 of its size,
    // the others at 1.
    EXPECT_FLOAT_EQ(dot->transform().a, 5.0f / 3);
    // On the wrapped row the neighbours of 0 are 36 and 1. A carousel may have no view for an item
    // at the moment, so a missing neighbour is passed over.
    for (std::size_t neighbour : {36u, 1u})
        if (auto view = chooser->pageIndicatorCarousel()->itemViewAtIndex(neighbour)) {
            EXPECT_FLOAT_EQ(view->transform().a, 1);
        }
    // The dots follow the previews' offset in items.
    EXPECT_NEAR(chooser->pageIndicatorCarousel()->scrollOffset(), carousel->scrollOffset(), 1e-6);
}

TEST_F(WelcomeTest, CommitStoresSkinAndDarkFlagAndHandsOverToHome) {
    SPXSettings::setWelcomeViewDisable();
    startRouter();
    // Long enough for the opening move to end; one still running could carry the carousel away
    // from the item set below.
    run(1.5);
    auto chooser = welcome();
    ASSERT_TRUE(chooser);
    chooser->skinPreviewCarousel()->setCurrentItemIndex(24);
    // 24 is a place in the carousel's order. The commit has to store the skin type found there, so
    // the test converts it the same way.
    const std::uint32_t chosen = SPXSkinStyleModel::skinTypeWithOrderIndex(24);
    chooser->didTapSelectButton();
    run(1);

    EXPECT_TRUE(chooser->selectButton()->isSelected());
    // The click names the skin by its label (its type plus one) and no background.
    {
        auto tracker = TapsyTracker::sharedInstance();
        // Clicks are recorded in the background, so the list is read only after the tracker has
        // gone idle.
        tracker->waitUntilIdleForTesting(5);
        // Type 4, for example, is reported as "S:5,B:NONE". The closing "&" makes sure the
        // document id ends there and has nothing after NONE.
        const std::string expected = "a=set_hom.welcomesave&i=S:" + std::to_string(chosen + 1) + ",B:NONE&";
        const auto lines = tracker->clickArray();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(expected) != std::string::npos; }))
            << expected;
    }
    EXPECT_EQ(SPXSettings::getSkinColorSetting(), chosen);
    EXPECT_EQ(SPXSkinManager::skinType(), chosen);
    auto record = SPXSettings::getHomeSettingBackgroundDictionary();
    ASSERT_TRUE(record);
    // The chooser stores the dark flag alone, while leaving the home design screen writes four
    // entries. Readers of the record must therefore cope with absent keys.
    EXPECT_EQ(record->size(), 1u);
    // Without a background picture home shows the skin's colour 30, so the darkness of that colour
    // decides the flag.
    const bool dark = SPXSkinSettingViewController::isColorDark(skinColor(chosen, 30));
    EXPECT_EQ(record->at(QBHomeSettingBgIsDarkKey).integerValue(), dark ? 1 : 0);
    // Index, blur and brightness read as their defaults.
    EXPECT_EQ(SPXSkinSettingViewController::getSkinSettingHomeBackgroundIndex(), -3);
    EXPECT_FALSE(SPXSettings::isFirstWelcomeSkinSelect());
    EXPECT_FALSE(SPXSettings::isFirstWelcome());
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isStatusBarHidden());
    // The router has let go of the chooser by now. The local pointer keeps it alive for the last
    // check.
    EXPECT_EQ(stack(), (std::vector<std::string>{"SPXHomeViewController"}));

    // Previews made later no longer switch the skin.
    chooser->skinPreviewCarousel()->setCurrentItemIndex(3);
    EXPECT_EQ(SPXSkinManager::skinType(), chosen);
}

// First launch: the intro page over the hidden chooser.
class WelcomeIntroTest : public WelcomeTest {
protected:
    // Paints a 4 by 4 picture in a single shade of red. The image has to be taken before the scope
    // ends, since the scope owns the drawing context.
    static std::shared_ptr<platform::graphics::Image> photo(float red) {
        platform::graphics::ImageContextScope scope({4, 4}, true, 1);
        scope.context()->setFillColor(Color::rgb(red, 0, 0));
        scope.context()->fillRect({0, 0, 4, 4});
        return scope.image();
    }
};

TEST_F(WelcomeIntroTest, PhotosCycleEveryThreeSecondsUntilThePageCloses) {
    // The intro page needs untouched first-launch settings. This stops the test at once if an
    // earlier one has left the flag cleared.
    ASSERT_TRUE(SPXSettings::isFirstWelcome());
    startRouter();
    auto chooser = welcome();
    ASSERT_TRUE(chooser && chooser->isWelcomePageShown());
    EXPECT_FLOAT_EQ(chooser->skinPreviewCarousel()->alpha(), 0);
    const std::vector<std::shared_ptr<platform::graphics::Image>> photos{photo(0.2f), photo(0.5f), photo(0.8f)};
    // Three known pictures replace the page's own, so the index wraps after 2 and the shown image
    // can be compared by pointer.
    chooser->setBackgroundImageArrayForTesting(photos);
    EXPECT_EQ(chooser->backgroundImageIndex(), 0u);
    run(1.1);  // 1.5 s after the page appeared
    EXPECT_EQ(chooser->backgroundImageIndex(), 1u);
    EXPECT_EQ(chooser->backgroundImageView()->image(), photos[1]);
    // The first change comes sooner than the rest. From here each 3 s bring one step: 1 to 2, then
    // from 2 round to 0.
    run(3);
    EXPECT_EQ(chooser->backgroundImageIndex(), 2u);
    run(3);
    EXPECT_EQ(chooser->backgroundImageIndex(), 0u);

    // A tap just beside the links leaves the page open; one elsewhere closes it for good.
    const auto links = chooser->termsAndPrivacyBackgroundView()->frame();
    // This point lies 20 points left of the links at half their height. The area that ignores
    // closing taps therefore reaches beyond the links' frame, so a near miss doesn't dismiss the
    // page.
    chooser->handleTapAtPoint({links.origin.x - 20, links.origin.y + links.size.height / 2});
    EXPECT_TRUE(chooser->isWelcomePageShown());
    chooser->handleTapAtPoint({10, 10});
    EXPECT_FALSE(chooser->isWelcomePageShown());
    // Closing the page clears the intro's flag only. The skin choice stays pending until the
    // select button is tapped.
    EXPECT_FALSE(SPXSettings::isFirstWelcome());
    EXPECT_TRUE(SPXSettings::isFirstWelcomeSkinSelect());
    EXPECT_EQ(chooser->backgroundImageView()->image(), photos[0]);
    // Longer than one 3 s interval and shorter than three: a cycle still running would have made
    // one or two steps and could not be back at 0.
    run(5);
    // The cycle stopped; the chooser came in and made its opening move.
    EXPECT_EQ(chooser->backgroundImageIndex(), 0u);
    EXPECT_FLOAT_EQ(chooser->skinPreviewCarousel()->alpha(), 1);
    EXPECT_EQ(chooser->skinPreviewCarousel()->currentItemIndex(), 0u);
    EXPECT_TRUE(chooser->selectButton()->isEnabled());
    EXPECT_EQ(chooser->selectButton()->frame(), chooser->skinSelectButtonFrame());
}

TEST_F(WelcomeIntroTest, LinksHandTheirPagesFromTheConfiguredTermsServerToTheBrowser) {
    // The localised addresses name the maker's host; the page comes from the terms server this
    // machine runs, else from the help site, keeping the localised path.
    auto servers = platform::net::ServerConfiguration::current();
    servers.helpSite = "http://127.0.0.1:8101";
    servers.noticeTermsServer = std::nullopt;
    platform::net::ServerConfiguration::overrideForTesting(servers);
    // The key finds the localised address; its path is kept while scheme, host and port come from
    // the configured server. An unknown key yields no address at all.
    auto privacy = NSURLSPXAdditions::servedLinkAddress("privacy_policy_url");
    ASSERT_TRUE(privacy);
    EXPECT_EQ(privacy->absoluteString(), "http://127.0.0.1:8101/privacy/en/");
    EXPECT_FALSE(NSURLSPXAdditions::servedLinkAddress("no_such_key"));

    // With both servers set the terms server wins over the help site, and its https scheme is
    // carried into the opened pages.
    servers.noticeTermsServer = "https://127.0.0.1:8443";
    platform::net::ServerConfiguration::overrideForTesting(servers);
    startRouter();
    auto chooser = welcome();
    ASSERT_TRUE(chooser && chooser->isWelcomePageShown());
    // The system browser takes the page, as the settings rows' links do; nothing opens in the app.
    auto& application = platform::ui::Application::sharedApplication();
    // The application object is shared and its list of opened pages only grows here, so the checks
    // count from this starting value.
    const auto opened = application.openedURLs().size();
    chooser->didTapTermsButton();
    chooser->didTapPrivacyButton();
    run(1);
    ASSERT_EQ(application.openedURLs().size(), opened + 2);
    EXPECT_EQ(application.openedURLs()[opened], "https://127.0.0.1:8443/terms/en/");
    EXPECT_EQ(application.openedURLs()[opened + 1], "https://127.0.0.1:8443/privacy/en/");
    std::shared_ptr<platform::ui::ViewController> presenter = chooser;
    while (auto parent = presenter->parentViewController()) presenter = parent;
    // Looks at the outermost parent, found by climbing from the chooser. With nothing presented
    // the cast gives null and the check holds.
    EXPECT_FALSE(std::dynamic_pointer_cast<SPXWebViewController>(presenter->presentedViewController()));
    // The page stays: the link did not close it.
    EXPECT_TRUE(chooser->isWelcomePageShown());

    // Where no app opens the page (a desktop without a browser), a message says so.
    const std::function<std::size_t(const std::shared_ptr<platform::ui::View>&)> alerts =
        [&](const std::shared_ptr<platform::ui::View>& view) {
            std::size_t found = std::dynamic_pointer_cast<SPXCustomAlertView>(view) ? 1 : 0;
            // Walks the whole view tree, so an alert is found at any depth. The lambda is held in
            // a std::function because it has to call itself by name.
            for (const auto& sub : view->subviews()) found += alerts(sub);
            return found;
        };
    const auto alertsShown = [&] {
        std::size_t found = 0;
        for (const auto& window : application.windows()) found += alerts(window);
        return found;
    };
    ASSERT_EQ(alertsShown(), 0u);
    // The configured page is an https one, so removing that scheme leaves nothing to open it. The
    // attempt must then show one alert and add no entry to the opened list.
    application.uninstallURLScheme("https");
    chooser->didTapPrivacyButton();
    run(1);
    EXPECT_EQ(alertsShown(), 1u) << "the tap said nothing";
    EXPECT_EQ(application.openedURLs().size(), opened + 2);
    SPXCustomAlertView::hideAllCustomAlertView();
    // Installed schemes belong to the shared application, as the server configuration does to the
    // process. Both are put back so that later tests can open links again.
    application.installURLScheme("https");
    run(1);
    platform::net::ServerConfiguration::resetForTesting();
}

TEST_F(WelcomeIntroTest, LinksShrinkToFitNarrowScreensButNotBelowNinePoints) {
    struct Row {
        float width;
        bool shrinks;
    } rows[] = {{320, false}, {170, true}, {60, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        platform::foundation::DeviceProfile profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = row.width;
        // The override has to come before the chooser loads its view, because the link font is
        // chosen for the screen width at that time.
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        auto chooser = std::make_shared<SPXWelcomeSkinViewController>();
        chooser->init();
        chooser->loadViewIfNeeded();
        ASSERT_TRUE(chooser->termsAndPrivacyBackgroundView());
        // 13 is the full font size: 320 points leave room for it, 170 and 60 do not.
        EXPECT_EQ(chooser->linkFontSize() < 13, row.shrinks);
        EXPECT_GE(chooser->linkFontSize(), SPXWelcomeSkinViewController::kSmallestLinkFontSize);
        // The fit is required only while the font is above its floor. At 170 points the links may
        // take 170 x 0.9 + 3 = 156; once the smallest size is reached they may be wider, because
        // the font goes no lower.
        if (chooser->linkFontSize() > SPXWelcomeSkinViewController::kSmallestLinkFontSize) {
            EXPECT_LE(chooser->termsAndPrivacyBackgroundView()->frame().size.width, row.width * 0.9f + 3);
        }
    }
}

// A pad takes the fixed pad sizes of the chooser and of the intro page; a phone (320 x 568) the
// sizes drawn from its screen.
TEST_F(WelcomeIntroTest, APadTakesItsOwnSizes) {
    using platform::graphics::Rect;
    // The phone's intro pictures are 0.66 of the pad's: the icon is 184 x 0.66 = 121.44 and the
    // logo 56 x 0.66 = 36.96 high. Each is centred across the screen, so the icon's x is (320 -
    // 121.44) / 2 = 99.28. The description follows the logo after a gap of 25 points on the phone,
    // 398 + 36.96 + 25 = 459.96, and 40 on the pad.
    struct Row {
        const char* model;
        float width, height;
        float logoHeight, logoTop, selectBottomGap, bodyRatio;  // the chooser
        Rect icon, introLogo, description;                        // the intro page
        float linksY, startY, linksOpenY, logoOpenY;
    } rows[] = {
        {"iPhone7,2", 320, 568, 28, 36, 28, 0.53125f, {99.28f, 90.88f, 121.44f, 121.44f},
         {60.01f, 398.0f, 199.98f, 36.96f}, {61.33f, 459.96f, 197.34f, 17.16f}, 568 + 50 + 30, 568 - 60 - 25, 568 - 34,
         (568 - (36.96f + 17.16f + 25)) / 2},
        {"iPad4,1", 768, 1024, 56, 60, 73, 0.6755407f, {292, 194.56f, 184, 184}, {232.5f, 707.44f, 303, 56},
         {234.5f, 803.44f, 299, 26}, 1024 + 50 + 44, 1024 - 150 - 25, 1024 - 124, (1024 - (56 + 26 + 40)) / 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        auto profile = platform::foundation::DeviceProfile::current();
        profile.hardwareModel = row.model;
        profile.screenWidth = row.width;
        profile.screenHeight = row.height;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        auto chooser = std::make_shared<SPXWelcomeSkinViewController>();
        chooser->init();
        chooser->loadViewIfNeeded();

        const Rect logo = chooser->skinSelectLogoFrame();
        EXPECT_FLOAT_EQ(logo.size.height, row.logoHeight);
        EXPECT_FLOAT_EQ(logo.origin.y, row.logoTop);
        EXPECT_FLOAT_EQ(row.height - chooser->skinSelectButtonFrame().maxY(), row.selectBottomGap);
        const auto body = chooser->phoneBodyImageView()->frame().size;
        EXPECT_NEAR(body.width / body.height, row.bodyRatio, 1e-5);

        // Compares within 0.01 point, since scaled sizes need not come out exactly in float.
        const auto near = [](const Rect& shown, const Rect& wanted) {
            return std::abs(shown.origin.x - wanted.origin.x) < 0.01f && std::abs(shown.origin.y - wanted.origin.y) < 0.01f &&
                   std::abs(shown.size.width - wanted.size.width) < 0.01f &&
                   std::abs(shown.size.height - wanted.size.height) < 0.01f;
        };
        EXPECT_TRUE(near(chooser->welcomeAppIconImageView()->frame(), row.icon));
        EXPECT_TRUE(near(chooser->logoImageView()->frame(), row.introLogo));
        EXPECT_TRUE(near(chooser->welcomeLogDescImageView()->frame(), row.description));
        // Before the opening animation the links wait below the screen: their centre is at 568 +
        // 50 + 30 = 648 on a screen 568 high.
        EXPECT_FLOAT_EQ(chooser->termsAndPrivacyBackgroundView()->center().y, row.linksY);
        EXPECT_FLOAT_EQ(chooser->welcomeStartButtonCenter().y, row.startY);

        // The animation brings the links up to 568 - 34 = 534 and lifts the logo, so that logo,
        // gap and description together stand centred: (568 - 79.12) / 2 = 244.44 on the phone,
        // (1024 - 122) / 2 = 451 on the pad.
        chooser->startWelcomeViewStartAnimation();
        run(1);
        EXPECT_FLOAT_EQ(chooser->termsAndPrivacyBackgroundView()->center().y, row.linksOpenY);
        EXPECT_NEAR(chooser->logoImageView()->frame().origin.y, row.logoOpenY, 0.01f);
    }
    // The device profile is process-wide; left in place, the pad would be the device of every
    // later test.
    platform::foundation::DeviceProfile::resetForTesting();
}

// The preview's top home button and take button stand where the camera's own layout puts them:
// the take button grows with the camera's full-size bottom menu.
TEST(SPXSkinSampleCameraViewTest, HomeAndTakeButtonsFollowTheCamerasLayout) {
    struct Row {
        float width, height;
        bool largerTakeButton;
    } rows[] = {{320, 568, false}, {414, 736, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = row.width;
        profile.screenHeight = row.height;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        auto preview = std::make_shared<SPXSkinSampleCameraView>();
        // The frame covers the whole screen, so the preview's take button can be compared directly
        // with the width the camera layout gives for that screen.
        preview->initViewWithFrame_onImage({0, 0, row.width, row.height}, apptest::solidImage(10, 10));
        ASSERT_EQ(preview->viewList().size(), 8u);
        // The centre is the same in both rows: the home button keeps its distance from the top
        // left corner whatever the screen size.
        EXPECT_EQ(preview->viewList()[0]->center(), (platform::graphics::Point{27, 27.5f}));
        const float take = preview->viewList()[4]->frame().size.width;
        EXPECT_FLOAT_EQ(take, SPXCameraViewLayout::bottomTakeButtonWidth());
        // Equality with the layout alone would also pass if the width never grew. The larger phone
        // must therefore exceed 60 points as well.
        if (row.largerTakeButton) { EXPECT_GT(take, 60); }
    }
    platform::foundation::DeviceProfile::resetForTesting();
    SPXSkinManager::resetForTesting();
}

TEST(SPXSkinSampleCameraViewTest, BottomBarKeepsTheCamerasShareAndRestylingSkipsTheThumbnail) {
    auto preview = std::make_shared<SPXSkinSampleCameraView>();
    preview->initViewWithFrame_onImage({0, 0, 320, 400}, apptest::solidImage(10, 10));
    ASSERT_EQ(preview->viewList().size(), 8u);
    const auto bar = preview->viewList()[3];
    const float screenHeight = SPXUtility::screenBoundsFixedToPortraitOrientation().size.height;
    // The bar takes the same share of the preview as the camera's menu takes of the screen: a menu
    // one fifth of the screen high would give a bar of 80 points here.
    EXPECT_NEAR(bar->frame().size.height / 400, SPXCameraViewLayout::bottomMenuHeight() / screenHeight, 1e-4);
    // Picture and bar heights add up to exactly 400, so rounding must not leave a strip over or
    // make them overlap.
    EXPECT_EQ(preview->sampleImageView()->frame().size.height + bar->frame().size.height, 400);

    SPXSkinManager::changeSkin(0);
    // Changing the skin is followed by updateViews(), which restyles the existing views from the
    // current skin. The colour and thumbnail are kept from this first pass for comparison.
    preview->updateViews();
    const auto barColour = bar->backgroundColor();
    const auto thumbnail = preview->filterThumbnailView()->image();
    SPXSkinManager::changeSkin(SPXSkinStyleModel::skinTypeWithOrderIndex(20));
    preview->updateViews();
    EXPECT_NE(bar->backgroundColor(), barColour);
    EXPECT_EQ(bar->backgroundColor(), SPXSkinManager::colorFromColorKey(30));
    // Compared by pointer: restyling must leave the very same thumbnail in place, not an equal
    // copy made again.
    EXPECT_EQ(preview->filterThumbnailView()->image(), thumbnail);
    SPXSkinManager::resetForTesting();
}

TEST(SPXSkinSampleCameraViewTest, EveryButtonShowsItsIconIncludingTheLayeredShopAndFilter) {
    auto preview = std::make_shared<SPXSkinSampleCameraView>();
    preview->initViewWithFrame_onImage({0, 0, 320, 400}, apptest::solidImage(10, 10));
    ASSERT_EQ(preview->viewList().size(), 8u);
    // Entries 3 and 4, the bottom bar and the take button, are left out; the other six must be
    // buttons with an icon for the normal state.
    for (std::size_t index : {0u, 1u, 2u, 5u, 6u, 7u}) {
        auto button = std::dynamic_pointer_cast<platform::ui::Button>(preview->viewList()[index]);
        ASSERT_TRUE(button) << index;
        auto image = button->imageForState(platform::ui::kControlStateNormal);
        ASSERT_TRUE(image) << "button " << index << " has no icon";
        EXPECT_GT(image->size().width, 0) << index;
    }
    // The composed shop and filter icons have the size of their layer files.
    for (std::size_t index : {5u, 6u})
        EXPECT_EQ(std::dynamic_pointer_cast<platform::ui::Button>(preview->viewList()[index])
                      ->imageForState(platform::ui::kControlStateNormal)
                      ->size(),
                  (platform::graphics::Size{40, 40}));
    SPXSkinManager::resetForTesting();
}

}  // namespace
