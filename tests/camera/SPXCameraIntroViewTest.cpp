/*
 * Walks the camera intro through its pages by calling the scroll callbacks directly, and checks
 * icons, page dots, top menu and the end notification. The fixture builds a parent holding a top
 * menu with the intro above it, on a 375 x 667 screen and a manual clock, and starts the intro
 * before the test body runs. Tests then move with settleAt and read the state once the animations
 * have had time to finish. A separate test covers title fonts by screen width and language, and
 * needs no intro view.
 */
#include <gtest/gtest.h>

#include <memory>

#include "camera/SPXCameraIntroView.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::DeviceProfile;
using platform::graphics::Rect;
using platform::ui::View;

namespace spx_camera_intro_view_test {

// Counts end notifications, so a test can tell that the intro ended exactly once and not a page
// too early.
struct IntroOwner : SPXCameraIntroViewDelegate {
    int ends = 0;
    void cameraIntroViewDidEndScroll(SPXCameraIntroView&) override { ++ends; }
};

// The override comes before the SPXUtility reset, so whatever SPXUtility works out afresh
// afterwards comes from the new size.
void useScreen(float width, float height) {
    DeviceProfile profile;
    profile.screenWidth = width;
    profile.screenHeight = height;
    DeviceProfile::overrideForTesting(profile);
    SPXUtility::resetForTesting();
}

class SPXCameraIntroViewTest : public ::testing::Test {
protected:
    // The order matters: the clock and screen are in place before the view is built, and the
    // delegate, top menu, button positions and menu height are set before startIntroView. The top
    // menu joins the parent first and so starts beneath the intro, which gives the later stacking
    // check its meaning.
    void SetUp() override {
        Clock::setClock(std::make_shared<ManualClock>());
        useScreen(375, 667);
        parent->addSubview(topMenu);
        intro = SPXCameraIntroView::make(Rect(0, 0, 375, 667));
        intro->setDelegate(owner);
        intro->setTopMenuView(topMenu);
        intro->setTopMenuMoreButtonPosition({353, 27.5f});
        intro->setBottomMenuMoreButtonPosition({330, 580});
        intro->setBottomMenuHeight(167);
        parent->addSubview(intro);
        intro->startIntroView();
    }
    void TearDown() override {
        Clock::resetForTesting();
        DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // A drag that stops at x, then the paging settles.
    void settleAt(float x) {
        // Passing false for deceleration makes the end-of-drag callback the only one to start the
        // snap; the second that follows covers both the snap and the page's icon animation.
        auto& scroll = *intro->mainScrollView();
        intro->scrollViewWillBeginDragging(scroll);
        scroll.setContentOffset({x, 0});
        intro->scrollViewDidEndDragging_willDecelerate(scroll, false);
        RunLoop::main().runFor(1.0);
    }
    // Reads the first icon of the row as a sample for the page. The page and its icon row must
    // exist, as neither is checked for null.
    static float iconAlpha(const std::shared_ptr<View>& page) {
        return page->viewWithTag(SPXCameraIntroView::kIconRowTag)->subviews().front()->alpha();
    }

    std::shared_ptr<View> parent = std::make_shared<View>(Rect(0, 0, 375, 667));
    std::shared_ptr<View> topMenu = std::make_shared<View>(Rect(0, 0, 375, 55));
    std::shared_ptr<IntroOwner> owner = std::make_shared<IntroOwner>();
    std::shared_ptr<SPXCameraIntroView> intro;
};

}  // namespace spx_camera_intro_view_test
using namespace spx_camera_intro_view_test;

TEST_F(SPXCameraIntroViewTest, PagesPopTheirIconsAndTheFourthPageEndsTheIntro) {
    EXPECT_FALSE(topMenu->isUserInteractionEnabled());
    EXPECT_EQ(intro->mainScrollView()->contentSize().width, 4 * 375.f);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(iconAlpha(intro->firstIntroView()), 1);
    EXPECT_TRUE(intro->firstIntroView()->layer()->mask());  // the spotlight over the more button

    // A drag ending between pages snaps left, to the page under it, then that page runs.
    settleAt(375 * 1.6f);
    // 375 * 1.6 is 600, which lies in page 1 (375 to 750). Rounding to the nearest page would have
    // given 750 instead.
    EXPECT_EQ(intro->mainScrollView()->contentOffset().x, 375);
    EXPECT_EQ(intro->currentPageMark(), 1);
    EXPECT_EQ(iconAlpha(intro->firstIntroView()), 0);
    EXPECT_EQ(iconAlpha(intro->secondIntroView()), 1);
    EXPECT_EQ(parent->subviews().back(), topMenu);  // the top menu shows above page 2

    settleAt(375 * 2);
    EXPECT_EQ(intro->currentPageMark(), 2);
    EXPECT_EQ(iconAlpha(intro->secondIntroView()), 0);
    EXPECT_EQ(owner->ends, 0);
    settleAt(375 * 3);
    EXPECT_EQ(owner->ends, 1);
    EXPECT_TRUE(topMenu->isUserInteractionEnabled());
}

TEST_F(SPXCameraIntroViewTest, PageDotsStayBelowTheCentreAndTheCurrentOneFillsIn) {
    const auto& dots = intro->pageIndicatorView();
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->superview().get(), intro.get());  // not in the scroll view: the dots stay put
    // The strip is 68 wide, so taking 34 from the middle centres it: x is 153.5 and y is 429.5 on
    // this screen. The dots step by 28 and start at 0, 28 and 56.
    EXPECT_EQ(dots->frame(), Rect(375 / 2.f - 34, 667 / 2.f + 96, 68, 10));
    auto dot = [&](int i) { return dots->viewWithTag(SPXCameraIntroView::kFirstPageMarkTag + i); };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dot(i)) << i;
        EXPECT_EQ(dot(i)->frame(), Rect(28.f * i, 0, 10, 10)) << i;
        EXPECT_EQ(dot(i)->layer()->cornerRadius(), 5);
    }
    auto alphaOf = [&](int i) { return dot(i)->backgroundColor()->alpha(); };
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(alphaOf(0), 1.0f);
    EXPECT_EQ(alphaOf(1), 0.5f);
    settleAt(375);
    EXPECT_EQ(alphaOf(0), 0.5f);
    EXPECT_EQ(alphaOf(1), 1.0f);
    EXPECT_EQ(alphaOf(2), 0.5f);
    EXPECT_EQ(dot(1)->alpha(), 1.0f);  // the dot's colour changes, not the dot's alpha
}

TEST(SPXCameraIntroTitleTest, KoreanTitlesFitTheScreen) {
    struct Case {
        float width;
        const char* language;
        float pointSize;  // 0: keeps its font and shrinks to fit
    } cases[] = {{320, "ko", 19}, {375, "ko", 0}, {320, "en", 20}, {414, "ja", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(int(c.width)));
        useScreen(c.width, 568);
        SPXSettings::setUserLanguage_isSync(std::string(c.language), false);
        platform::ui::Label label(Rect(0, 0, c.width - 40, 200));
        // 33 differs from the fixed sizes 19 and 20, so an untouched font can be told from a
        // replaced one.
        label.setFont(platform::graphics::Font::systemFontOfSize(33));
        SPXCameraIntroView::setupTitleLabel(label);
        EXPECT_EQ(label.adjustsFontSizeToFitWidth(), c.pointSize == 0);
        EXPECT_EQ(label.font()->pointSize(), c.pointSize == 0 ? 33 : c.pointSize);
    }
    // There is no fixture here to undo the screen override. The loop uses only EXPECT checks,
    // which carry on after a failure, so these lines are still reached.
    DeviceProfile::resetForTesting();
    SPXUtility::resetForTesting();
}
