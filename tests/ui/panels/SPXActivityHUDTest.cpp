/*
 * Drives the one shared HUD through shows, status changes, endings and dismissals, and checks its
 * place in the view tree, its size, its fades, the touches it lets through and the network
 * indicator. The tests act through the static calls and read the result from the shared view. Time
 * passes through run, with lengths chosen to land just before or after a fade or timer ends. The
 * HUD and the indicator outlive a single test, so the base fixture resets the HUD after each one
 * and this fixture turns the indicator off before it.
 */
#include <cmath>
#include <memory>
#include <string>

#include "PanelsTestSupport.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXActivityHUD.h"

using namespace panelstest;
using platform::graphics::Color;

namespace spx_activity_hud_test {

// Adds a full-screen view as the parent for the HUD. Its middle is (160, 284), the centre most
// position checks expect.
class SPXActivityHUDTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // The indicator belongs to the application and could still be on from an earlier test,
        // which would spoil the checks that a show leaves it off.
        platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
        screen = std::make_shared<View>(Rect{0, 0, 320, 568});
        window->addSubview(screen);
    }

    // Asks for the shared view on each use, because a memory warning can drop the HUD and a later
    // call then returns a new one.
    static std::shared_ptr<SPXActivityHUD> hud() { return SPXActivityHUD::sharedView(); }
    static bool networkIndicator() {
        return platform::ui::Application::sharedApplication().isNetworkActivityIndicatorVisible();
    }
    // The box width the status layout gives a text: 100 at least, else the even width that holds
    // the text and 28 points.
    static float expectedWidth(const std::string& text) {
        // Measures with the HUD's own font, so the expectation follows the label. A text 90.4 wide
        // gives 118.4 with the margin, half of which rounds up from 59.2 to 60, so the box is 120.
        // A text 60 wide gives 88 and gets the minimum of 100.
        const float w = NSStringSPXAdditions::compatibleSizeWithFont(text, hud()->stringLabel()->font()).width + 28;
        return w > 100 ? 2 * std::ceil(w / 2) : 100;
    }

    std::shared_ptr<View> screen;
};

}  // namespace spx_activity_hud_test
using namespace spx_activity_hud_test;

TEST_F(SPXActivityHUDTest, ShowWithStatusFadesInCentredWithSpinnerAndNetworkIndicator) {
    SPXActivityHUD::showInView_status(screen, "Loading");
    auto h = hud();
    EXPECT_EQ(h->superview(), screen);
    EXPECT_TRUE(networkIndicator());
    EXPECT_EQ(h->center(), (Point{160, 284}));
    EXPECT_TRUE(h->spinnerView()->isAnimating());
    EXPECT_TRUE(h->imageView()->isHidden());
    EXPECT_EQ(h->stringLabel()->text(), "Loading");
    EXPECT_EQ(h->stringLabel()->frame(), (Rect{0, 66, h->bounds().size.width, 20}));
    EXPECT_EQ(h->spinnerView()->center().y, 40.5f) << "above the text";
    // With interaction off, touches on the box go to the views below it.
    EXPECT_FALSE(h->isUserInteractionEnabled());
    EXPECT_FLOAT_EQ(h->layer()->cornerRadius(), 10);
    EXPECT_EQ(h->backgroundColor(), SPXSkinManager::colorFromColorKey(30)->withAlpha(0.8f));

    // Stops about halfway through the 0.15 s fade.
    run(0.07);
    // The presentation layer holds the value currently on screen; the layer itself would already
    // report the final opacity during the animation.
    const float halfway = h->layer()->presentationLayer()->opacity();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1) << "fading in over 0.15 s";
    // Brings the total to 0.17 s, just past the end of the fade.
    run(0.1);
    EXPECT_FLOAT_EQ(h->layer()->presentationLayer()->opacity(), 1);
}

TEST_F(SPXActivityHUDTest, StatusWidthGrowsToAnEvenWidthPastTheMinimum) {
    // One text that stays at the minimum width and one that outgrows it, so both branches of
    // expectedWidth are used.
    const std::string texts[] = {"OK", "Saving the picture to your photo library now"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        SPXActivityHUD::setStatus(text);
        const float width = hud()->bounds().size.width;
        EXPECT_EQ(hud()->bounds().size.height, 100);
        EXPECT_EQ(width, expectedWidth(text));
        EXPECT_EQ(std::fmod(width, 2.0f), 0);
        // Because the width is even, half of it is a whole number and the image's centre falls on
        // a whole point.
        EXPECT_EQ(hud()->imageView()->center(), (Point{width / 2, 36}));
    }
    // Guards the test itself: if the long text fitted into 100 points, the loop would have checked
    // the minimum twice.
    EXPECT_GT(expectedWidth(texts[1]), 100) << "the long text needs a wider box";

    // The box was widened by the long text, so this also shows that clearing the status shrinks it
    // again.
    SPXActivityHUD::setStatus(std::nullopt);
    EXPECT_EQ(hud()->bounds(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(hud()->spinnerView()->center(), (Point{50.5f, 50.5f})) << "no text: the spinner sits in the middle";
    EXPECT_EQ(hud()->stringLabel()->text(), "");
}

TEST_F(SPXActivityHUDTest, FixedSizeShowsSitAtTheirHeightsWithoutTextOrNetworkIndicator) {
    struct Case {
        const char* note;
        void (*show)(const SPXActivityHUD::ViewPtr&);
        float y;
    };
    // Half of the 568 point screen is 284; the photo variant sits 80 points higher, at 204.
    const Case cases[] = {
        {"centre of the screen", &SPXActivityHUD::showInCenter, 284},
        {"above the photo toolbar", &SPXActivityHUD::showInPhotoImage, 204},
        {"middle of the view", &SPXActivityHUD::showInFixedSize, 284},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        c.show(screen);
        EXPECT_FALSE(networkIndicator());
        EXPECT_EQ(hud()->bounds(), (Rect{0, 0, 100, 100}));
        EXPECT_EQ(hud()->center(), (Point{160, c.y}));
        EXPECT_EQ(hud()->stringLabel()->text(), "");
        EXPECT_TRUE(hud()->spinnerView()->isAnimating());
        SPXActivityHUD::dismiss();
        // Lets the fade-out finish, so that the next case starts from a HUD that is not in a view.
        run(0.3);
        EXPECT_EQ(hud()->superview(), nullptr);
    }
}

TEST_F(SPXActivityHUDTest, DelayedFixedSizeShowWaitsBeforeFadingIn) {
    SPXActivityHUD::showInView_status_afterDelay(screen, "ignored", 1.0f);
    auto h = hud();
    EXPECT_EQ(h->superview(), screen);
    EXPECT_EQ(h->stringLabel()->text(), "") << "the fixed-size HUD shows no text";
    // The HUD is already in the view tree but stays fully transparent until the delay of 1 s is
    // over.
    run(0.9);
    EXPECT_FLOAT_EQ(h->layer()->presentationLayer()->opacity(), 0);
    // Reaches 1.2 s, past the delay plus the 0.15 s fade, which end together at 1.15 s.
    run(0.3);
    EXPECT_FLOAT_EQ(h->layer()->presentationLayer()->opacity(), 1);
}

TEST_F(SPXActivityHUDTest, EndingsShowTheirImageAndTextThenDismissAfterTheDelay) {
    struct Case {
        const char* note;
        void (*end)(SPXActivityHUD::Text, float);
        std::function<std::shared_ptr<platform::graphics::Image>()> image;
    };
    // The expected images are fetched by functions, so they are looked up when the case runs. The
    // saved icon is not requested by file name; a spare image view receives it from the skin and
    // hands it on.
    const Case cases[] = {
        {"success", &SPXActivityHUD::dismissWithSuccess_afterDelay,
         [] { return SPXSkinManager::classicImageWithName("success.png"); }},
        {"error", &SPXActivityHUD::dismissWithError_afterDelay,
         [] { return SPXSkinManager::classicImageWithName("error.png"); }},
        {"saved", &SPXActivityHUD::dismissWithSaved_afterDelay,
         [] {
             auto probe = std::make_shared<platform::ui::ImageView>();
             SPXSkinManager::setCommonAlertIconCheck(probe);
             return probe->image();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        SPXActivityHUD::showInView_status(screen, "Working");
        run(0.2);
        c.end("Done", 2.0f);
        auto h = hud();
        // The indicator goes off as soon as the ending begins, although the HUD itself stays until
        // the delay is over.
        EXPECT_FALSE(networkIndicator());
        EXPECT_FALSE(h->imageView()->isHidden());
        const auto expected = c.image();
        const auto shown = h->imageView()->image();
        // A skin image may be absent, so the test first demands that both are missing or both
        // present, and compares sizes only in the second case.
        EXPECT_EQ(shown == nullptr, expected == nullptr);
        if (shown && expected) { EXPECT_EQ(shown->size(), expected->size()); }
        EXPECT_EQ(h->stringLabel()->text(), "Done");
        EXPECT_FALSE(h->spinnerView()->isAnimating());
        EXPECT_TRUE(h->spinnerView()->isHidden());
        ASSERT_TRUE(h->fadeOutTimer());

        run(1.9);
        EXPECT_EQ(h->superview(), screen) << "the ending stays until its delay";
        // Comes to 2.3 s after the ending, which leaves time for the fade-out that starts at 2 s.
        run(0.4);
        EXPECT_EQ(h->superview(), nullptr);
        EXPECT_FALSE(h->fadeOutTimer());
    }
}

TEST_F(SPXActivityHUDTest, NewShowCancelsThePendingEnding) {
    SPXActivityHUD::showInView_status(screen, "Uploading");
    run(0.2);
    SPXActivityHUD::dismissWithSuccess_afterDelay("Uploaded", 1.0f);
    // The ending is due after 1 s, so the second show arrives while its timer is still pending.
    run(0.5);
    SPXActivityHUD::showInView_status(screen, "Uploading again");
    // Runs far past the moment the old timer would have fired; if the show did not cancel it, the
    // HUD would be gone by now.
    run(3);
    auto h = hud();
    EXPECT_EQ(h->superview(), screen);
    EXPECT_FLOAT_EQ(h->layer()->opacity(), 1);
    EXPECT_TRUE(h->spinnerView()->isAnimating());
    EXPECT_TRUE(h->imageView()->isHidden());
    EXPECT_EQ(h->stringLabel()->text(), "Uploading again");
}

TEST_F(SPXActivityHUDTest, ShowDuringTheFadeOutKeepsTheHUD) {
    SPXActivityHUD::showInView_status(screen, "One");
    run(0.2);
    SPXActivityHUD::dismiss();
    // Short enough to be inside the fade-out, so the removal at its end is still to come when the
    // second show is made.
    run(0.05);
    SPXActivityHUD::showInView_status(screen, "Two");
    // Outlasts the interrupted fade-out. Its end must not remove the HUD that was shown again in
    // the meantime.
    run(0.5);
    EXPECT_EQ(hud()->superview(), screen);
    EXPECT_FLOAT_EQ(hud()->layer()->presentationLayer()->opacity(), 1);
    EXPECT_TRUE(networkIndicator());
}

TEST_F(SPXActivityHUDTest, DimmedMaskBlocksTouchesUntilTheDismissEnds) {
    auto taps = std::make_shared<int>(0);
    // The button covers the top 100 points, while the centred box starts at y 234. A tap at y 50
    // can therefore be stopped only by the mask, not by the HUD.
    screen->addSubview(countingButton(Rect{0, 0, 320, 100}, taps));

    SPXActivityHUD::showInView_status_networkIndicator_posY_maskType(screen, "Wait", false, -1, 2);
    run(0.2);
    auto mask = hud()->maskView();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->superview(), screen);
    EXPECT_EQ(mask->frame(), screen->bounds());
    EXPECT_EQ(mask->backgroundColor(), Color::black().withAlpha(0.5f));
    // The last subview is the topmost one; a mask above the HUD would dim the HUD as well.
    EXPECT_EQ(screen->subviews().back(), hud()) << "the HUD above its mask";
    platform::ui::EventInjector::tap(Point{160, 50}, window);
    EXPECT_EQ(*taps, 0);

    // A second show with another mask type neither makes a second mask nor changes the first.
    SPXActivityHUD::showInView_status_networkIndicator_posY_maskType(screen, "Wait", false, -1, 1);
    EXPECT_EQ(hud()->maskView(), mask);

    SPXActivityHUD::dismiss();
    // The colour is cleared at once, but the mask stays in the tree until the fade has ended.
    EXPECT_EQ(mask->backgroundColor(), Color::clear()) << "the dim clears during the fade";
    run(0.3);
    EXPECT_EQ(mask->superview(), nullptr);
    EXPECT_FALSE(hud()->maskView());
    // The same tap as before now reaches the button, which shows that the mask was what blocked
    // it.
    platform::ui::EventInjector::tap(Point{160, 50}, window);
    EXPECT_EQ(*taps, 1);
}

TEST_F(SPXActivityHUDTest, WithoutMaskTouchesReachTheViewsBelow) {
    auto taps = std::make_shared<int>(0);
    // Fills the whole screen, so it lies under the box as well as beside it.
    screen->addSubview(countingButton(Rect{0, 0, 320, 568}, taps));
    SPXActivityHUD::showInView_status(screen, "Busy");
    run(0.2);
    platform::ui::EventInjector::tap(Point{160, 284}, window);  // on the HUD itself
    EXPECT_EQ(*taps, 1);

    // A mask asked for while the HUD is already shown goes under the HUD and takes the touches.
    SPXActivityHUD::showInView_status_networkIndicator_posY_maskType(screen, "Busy", true, -1, 1);
    ASSERT_TRUE(hud()->maskView());
    EXPECT_EQ(screen->subviews().back(), hud());
    // This point is outside the box, so it is the mask that takes the touch, and the count stays
    // at 1.
    platform::ui::EventInjector::tap(Point{160, 20}, window);
    EXPECT_EQ(*taps, 1);
}

TEST_F(SPXActivityHUDTest, NilViewMeansTheRootControllersViewElseTheKeyWindow) {
    SPXActivityHUD::show();
    EXPECT_EQ(hud()->superview(), window);
    EXPECT_EQ(hud()->center(), (Point{160, 284}));

    auto controller = std::make_shared<platform::ui::ViewController>();
    // The HUD is still shown in the window at this point, so the next show also has to move it to
    // the controller's view.
    window->setRootViewController(controller);
    SPXActivityHUD::showInView(nullptr);
    EXPECT_EQ(hud()->superview(), controller->view());
}

TEST_F(SPXActivityHUDTest, WithoutKeyWindowNothingIsShown) {
    window.reset();
    // Together with dropping the fixture's window, this leaves the application without a key
    // window to fall back on.
    platform::ui::Application::sharedApplication().resetForTesting();
    SPXActivityHUD::showInView_status(nullptr, "Nowhere");
    SPXActivityHUD::showInCenter(nullptr);
    EXPECT_EQ(hud()->superview(), nullptr);
    // This show normally turns the indicator on; with no view to show in, it must stay off, as
    // nothing would turn it off later.
    EXPECT_FALSE(networkIndicator());
}

TEST_F(SPXActivityHUDTest, MemoryWarningForgetsOnlyAHUDThatIsNotShown) {
    auto shown = hud();
    SPXActivityHUD::showInView_status(screen, "Busy");
    platform::ui::Application::sharedApplication().simulateMemoryWarning();
    EXPECT_EQ(hud(), shown);

    SPXActivityHUD::dismiss();
    run(0.3);
    // Changes the old HUD's background, so that the default colour at the end identifies a newly
    // made one.
    SPXActivityHUD::setBackgroundTransparent();
    std::weak_ptr<SPXActivityHUD> old = shown;
    // The test's own reference has to go first, or the old HUD could not be released.
    shown.reset();
    platform::ui::Application::sharedApplication().simulateMemoryWarning();
    EXPECT_TRUE(old.expired()) << "the dropped HUD is released";
    SPXActivityHUD::showInView_status(screen, "Fresh");
    EXPECT_EQ(hud()->backgroundColor(), SPXSkinManager::colorFromColorKey(30)->withAlpha(0.8f));
}

TEST_F(SPXActivityHUDTest, DismissWhileNothingIsShownChangesNothingVisible) {
    SPXActivityHUD::dismiss();
    run(0.3);
    EXPECT_EQ(hud()->superview(), nullptr);
    EXPECT_TRUE(screen->subviews().empty());
}

TEST_F(SPXActivityHUDTest, StatisticsClientDismissesTheHUD) {
    SPXActivityHUD::showInView_status(screen, "Sending");
    run(0.2);
    // The tracker dismisses the HUD through its own client method, with the same result as a
    // direct dismiss: the indicator goes off at once and the view leaves after the fade.
    TapsyTracker::sharedInstance()->dismissHUD();
    EXPECT_FALSE(networkIndicator());
    run(0.3);
    EXPECT_EQ(hud()->superview(), nullptr);
    // The base fixture resets the HUD but not the tracker, so the test that used it clears it.
    TapsyTracker::resetForTesting();
}
