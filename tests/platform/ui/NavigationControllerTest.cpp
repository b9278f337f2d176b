// Navigation controller: stack operations with the appearance, containment and delegate calls in
// order, animated changes on the manual clock, the back button, a hidden or replaced bar.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Display.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

using platform::ui::NavigationBar;
using platform::ui::NavigationController;
using platform::ui::View;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ViewController;
using Log = std::shared_ptr<std::vector<std::string>>;
using Lines = std::vector<std::string>;

// Runs a navigation controller on the manual clock and checks its calls, stack, bar and frames.
// Each Screen and the ShowDelegate write to one shared log, so the order of calls across different
// objects can be compared as a single list of lines. The fixture puts a root named R in the window
// and empties the log, and take() hands over the lines written since the last look. Animated
// changes make their first calls at once and the rest when run() has carried the slide to its end.
// The later tests check which frame a screen gets as the bar is shown, hidden, replaced or turned.
class Screen : public ViewController {
public:
    // The title is set from the member because the parameter has been moved from by then. Delegate
    // lines and the back button's text come from this title.
    Screen(std::string name, Log log) : name_(std::move(name)), log_(std::move(log)) { setTitle(name_); }
    void viewDidLoad() override { log_->push_back(name_ + " load"); }
    void viewWillAppear(bool animated) override { note("willAppear", animated); }
    void viewDidAppear(bool animated) override { note("didAppear", animated); }
    void viewWillDisappear(bool animated) override { note("willDisappear", animated); }
    void viewDidDisappear(bool animated) override { note("didDisappear", animated); }
    // A null parent means the controller is being taken out of its container, which the log writes
    // as "out".
    void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
        log_->push_back(name_ + " willMove " + (parent ? "in" : "out"));
    }
    void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
        log_->push_back(name_ + " didMove " + (parent ? "in" : "out"));
    }

private:
    // Calls without animation get no suffix, so the expected lines also check the flag passed to
    // each appearance method.
    void note(const char* what, bool animated) { log_->push_back(name_ + " " + what + (animated ? " animated" : "")); }
    std::string name_;
    Log log_;
};

// Writes the title of the shown controller and leaves out the animated flag, so its lines read the
// same for both kinds of change.
class ShowDelegate : public platform::ui::NavigationControllerDelegate {
public:
    explicit ShowDelegate(Log log) : log_(std::move(log)) {}
    void navigationController_willShowViewController_animated(NavigationController&,
                                                              const std::shared_ptr<ViewController>& shown,
                                                              bool) override {
        log_->push_back("delegate willShow " + shown->title());
    }
    void navigationController_didShowViewController_animated(NavigationController&,
                                                             const std::shared_ptr<ViewController>& shown,
                                                             bool) override {
        log_->push_back("delegate didShow " + shown->title());
    }

private:
    Log log_;
};

class NavigationControllerTest : public viewtest::UITest {
protected:
    // The base set-up runs first because the window is needed here. Making R the window's root
    // already writes lines to the log, so it is cleared last and each test starts from an empty
    // one.
    void SetUp() override {
        UITest::SetUp();
        root = screen("R");
        navigation = NavigationController::initWithRootViewController(root);
        navigation->setDelegate(delegate);
        window->setRootViewController(navigation);
        log->clear();
    }
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // Copies and empties the log, so each check covers only the step since the previous one. The
    // copy must come before the clear, which acts on the vector that the screens and the delegate
    // share.
    Lines take() {
        auto lines = *log;
        log->clear();
        return lines;
    }

    // Must stay declared before the delegate, whose initializer uses it: members are initialized
    // in order of declaration.
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ShowDelegate> delegate = std::make_shared<ShowDelegate>(log);
    std::shared_ptr<Screen> root;
    std::shared_ptr<NavigationController> navigation;
};

TEST_F(NavigationControllerTest, AnimatedPushAndPopCallEveryoneInOrderOnTheClock) {
    auto second = screen("S");
    navigation->pushViewController_animated(second, true);
    // S loads its view only when it is about to appear, after R has been told that it will
    // disappear.
    EXPECT_EQ(take(), (Lines{"S willMove in", "delegate willShow S", "R willDisappear animated", "S load",
                             "S willAppear animated"}));
    EXPECT_TRUE(navigation->isInTransition());
    // The stack changes as soon as the push is called; only the views and the closing calls wait
    // for the slide.
    EXPECT_EQ(navigation->topViewController(), second);
    EXPECT_EQ(second->navigationController(), navigation);
    // At 0.2 seconds the slide is still under way and nothing new is logged; by 0.5 it has ended.
    run(0.2);
    EXPECT_TRUE(take().empty());
    run(0.3);
    EXPECT_EQ(take(), (Lines{"R didDisappear animated", "S didAppear animated", "S didMove in", "delegate didShow S"}));
    EXPECT_EQ(root->view()->superview(), nullptr);
    const Rect content = second->view()->frame();
    // Content starts below the 20-point status bar and the bar, and reaches down to the bottom of
    // the window.
    EXPECT_EQ(content.origin.y, 20 + NavigationBar::kHeight);
    EXPECT_EQ(content.size.height, window->bounds().size.height - content.origin.y);
    EXPECT_EQ(navigation->navigationBar()->topItem(), second->navigationItem());
    EXPECT_EQ(navigation->navigationBar()->backItem(), root->navigationItem());

    // The popped controller is returned at once, though it stays on screen until the slide is
    // over.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), second);
    EXPECT_EQ(take(), (Lines{"S willMove out", "delegate willShow R", "S willDisappear animated",
                             "R willAppear animated"}));
    run(0.5);
    EXPECT_EQ(take(), (Lines{"S didDisappear animated", "R didAppear animated", "S didMove out", "delegate didShow R"}));
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_EQ(second->navigationController(), nullptr);
    EXPECT_EQ(navigation->viewControllers(), (NavigationController::Stack{root}));
    // The root cannot be popped: the call returns null and makes no appearance, containment or
    // delegate calls.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);
    EXPECT_TRUE(take().empty());
}

TEST_F(NavigationControllerTest, StackOperationsWithoutAnimation) {
    auto a = screen("A"), b = screen("B"), c = screen("C");
    // R is kept as the bottom of the new stack. Only B, the new top, goes on screen; A becomes a
    // child without its view being loaded.
    navigation->setViewControllers_animated({root, a, b}, false);
    EXPECT_EQ(navigation->topViewController(), b);
    EXPECT_EQ(a->parentViewController(), navigation);
    EXPECT_FALSE(a->isViewLoaded());  // never shown
    take();

    // Pushing what is already on the stack is refused.
    {
        // The capture lives only in this block, around the push that should write the message. The
        // stack keeps its three controllers.
        snapora::testing::LogCapture capture;
        navigation->pushViewController_animated(a, false);
        EXPECT_EQ(navigation->viewControllers().size(), 3u);
        EXPECT_TRUE(capture.contains("ignored"));
    }
    navigation->pushViewController_animated(c, false);
    take();
    auto popped = navigation->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped, (NavigationController::Stack{a, b, c}));
    // The three removed controllers get their containment calls in stack order, but only C and R
    // get appearance calls, since A and B were not on screen. The will-move lines precede the
    // appearance calls and the did-move lines follow them.
    EXPECT_EQ(take(), (Lines{"A willMove out", "B willMove out", "C willMove out", "delegate willShow R",
                             "C willDisappear", "R willAppear", "C didDisappear", "R didAppear", "A didMove out",
                             "B didMove out", "C didMove out", "delegate didShow R"}));
    EXPECT_TRUE(navigation->popToRootViewControllerAnimated(false).empty());
    // The bar's items and the child controllers must shrink along with the stack, or the bar would
    // keep items of screens that are gone.
    EXPECT_EQ(navigation->navigationBar()->items().size(), 1u);
    EXPECT_EQ(navigation->childViewControllers().size(), 1u);
}

TEST_F(NavigationControllerTest, PushDuringAnAnimatedPushWaitsForIt) {
    auto a = screen("A"), b = screen("B");
    navigation->pushViewController_animated(a, true);
    // The second push is held back while the first one slides, so A is still the top just after
    // this call.
    navigation->pushViewController_animated(b, true);
    EXPECT_EQ(navigation->topViewController(), a);
    // Enough for both slides one after the other, as each takes less than half a second.
    run(1.0);
    EXPECT_EQ(navigation->viewControllers(), (NavigationController::Stack{root, a, b}));
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->view()->superview(), navigation->view());
    EXPECT_EQ(a->view()->superview(), nullptr);
}

TEST_F(NavigationControllerTest, BackButtonTapPopsTheTopController) {
    navigation->pushViewController_animated(screen("Next"), false);
    auto back = navigation->navigationBar()->backButton();
    ASSERT_NE(back, nullptr);
    // The button's text is the previous screen's title after a "< ".
    EXPECT_EQ(back->titleForState(platform::ui::kControlStateNormal), "< R");
    // A null target gives window coordinates, which the injected tap needs.
    const Rect frame = back->convertRect_toView(back->bounds(), nullptr);
    platform::ui::EventInjector::tap(Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    run(0.5);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(navigation->navigationBar()->backButton(), nullptr);

    // A hidden back button, or a left item, leaves no back button.
    auto next = screen("Next2");
    // Set before the push, so the bar finds it when it first takes up the item.
    next->navigationItem()->setHidesBackButton(true);
    navigation->pushViewController_animated(next, false);
    EXPECT_EQ(navigation->navigationBar()->backButton(), nullptr);
}

TEST_F(NavigationControllerTest, HiddenBarGivesTheWholeViewAndACustomBarTakesItsPlace) {
    navigation->setNavigationBarHidden_animated(true, true);
    run(0.5);
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    // With the bar hidden the screen takes the whole view, the strip behind the status bar
    // included.
    EXPECT_EQ(root->view()->frame(), navigation->view()->bounds());

    navigation->setNavigationBarHidden(false);
    auto custom = std::make_shared<NavigationBar>();
    auto old = navigation->navigationBar();
    // The new bar takes over the old one's place in the view, its items and its frame, so the
    // screen below keeps its position.
    navigation->installNavigationBar(custom);
    EXPECT_EQ(navigation->navigationBar(), custom);
    EXPECT_EQ(old->superview(), nullptr);
    EXPECT_EQ(custom->superview(), navigation->view());
    EXPECT_EQ(custom->topItem(), root->navigationItem());
    EXPECT_EQ(custom->frame(), (Rect{0, 20, window->bounds().size.width, NavigationBar::kHeight}));
    EXPECT_EQ(root->view()->frame().origin.y, 20 + NavigationBar::kHeight);
}

// The phone on its side: the bar becomes the compact 32-point bar, showing its compact background
// (or the default one when it has none), and the screen below it grows by the 12 points.
TEST_F(NavigationControllerTest, LandscapeInterfaceGivesTheCompactBarAndItsBackground) {
    auto bar = navigation->navigationBar();
    auto solid = [](platform::graphics::Color colour) {
        auto context = platform::graphics::BitmapContext::createImageContext({4, 4}, false, 1);
        context->setFillColor(colour);
        context->fillRect(Rect{0, 0, 4, 4});
        return platform::graphics::Image::imageWithCGImage(context->makeImage());
    };
    bar->setBackgroundImage_forBarMetrics(solid(platform::graphics::Color::rgb(1, 0, 0)), platform::ui::BarMetrics::Default);
    // True only when the bar shows the blue compact image; the red default one makes it false,
    // which the portrait check at the end relies on.
    auto pixel = [&] {
        auto bitmap = uitest::render(*bar->layer(), bar->bounds().size);
        return uitest::colorNear(*bitmap, 10, 10, {0, 0, 255, 255}, 2);
    };
    // Taken while still in portrait; the landscape frames below use the two the other way round.
    const float screenHeight = window->bounds().size.height, screenWidth = window->bounds().size.width;
    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeRight));
    EXPECT_EQ(bar->frame(), (Rect{0, 20, screenHeight, 32}));
    // The screen starts at 20 + 32 = 52 and gets what is left of the short side.
    EXPECT_EQ(root->view()->frame(), (Rect{0, 52, screenHeight, screenWidth - 52}));
    EXPECT_TRUE(uitest::colorNear(*uitest::render(*bar->layer(), bar->bounds().size), 10, 10, {255, 0, 0, 255}, 2))
        << "a compact bar without its own image shows the default one";
    bar->setBackgroundImage_forBarMetrics(solid(platform::graphics::Color::rgb(0, 0, 1)), platform::ui::BarMetrics::Compact);
    // The new image reaches the bar's views at its next layout, and the pixel check renders
    // without one.
    bar->layoutIfNeeded();
    EXPECT_TRUE(pixel()) << "the compact image shows on the compact bar";

    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(platform::ui::InterfaceOrientation::Portrait));
    EXPECT_EQ(bar->frame(), (Rect{0, 20, screenWidth, NavigationBar::kHeight}));
    EXPECT_EQ(root->view()->frame().origin.y, 20 + NavigationBar::kHeight);
    EXPECT_FALSE(pixel()) << "the portrait bar shows the default image again";
}

// A screen with a bar (settings) popped back to one without: the bar is hidden right after the pop
// starts, and the screen under it ends the slide with the whole view, not one bar lower.
TEST_F(NavigationControllerTest, BarHiddenDuringAnAnimatedPopGivesTheRevealedScreenTheWholeView) {
    // R starts without a bar; the bar is shown only once S is on top, as a settings screen would
    // have it.
    navigation->setNavigationBarHidden(true);
    auto second = screen("S");
    navigation->pushViewController_animated(second, false);
    navigation->setNavigationBarHidden(false);
    EXPECT_EQ(second->view()->frame().origin.y, 20 + NavigationBar::kHeight);

    navigation->popViewControllerAnimated(true);
    // Called while the pop is still sliding, so the frame R was given at the start of the pop is
    // already out of date.
    navigation->setNavigationBarHidden_animated(true, false);
    run(0.5);
    // The frame below counts only once the slide is over, so the test stops here if it is not.
    ASSERT_FALSE(navigation->isInTransition());
    EXPECT_EQ(root->view()->frame(), navigation->view()->bounds());
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
}

// A page that shows the bar while it loads (as a settings page does) is built at the screen's
// size, the size every view loads at, and placed below the bar only once it goes on screen.
TEST_F(NavigationControllerTest, APageShowingTheBarWhileItLoadsIsBuiltAtTheScreensSize) {
    // Shows the bar from inside its own viewDidLoad() and then notes its height, to catch a layout
    // that the bar change would force on a view still loading. It holds a pointer to the fixture's
    // variable and not a shared pointer of its own, so page and controller do not own each other.
    class BarPage : public ViewController {
    public:
        BarPage(std::shared_ptr<NavigationController>* navigation, bool barAnimated)
            : navigation_(navigation), barAnimated_(barAnimated) {}
        void viewDidLoad() override {
            (*navigation_)->setNavigationBarHidden_animated(false, barAnimated_);
            heightAtLoad = view()->bounds().size.height;
        }
        float heightAtLoad = 0;

    private:
        std::shared_ptr<NavigationController>* navigation_;
        bool barAnimated_;
    };
    navigation->setNavigationBarHidden(true);
    for (int i = 0; i < 4; ++i) {
        // The two low bits of the counter give all four combinations: 0 is neither, 1 an animated
        // push, 2 an animated bar, 3 both.
        const bool animated = i & 1, barAnimated = i & 2;
        SCOPED_TRACE(std::string(animated ? "animated push" : "push") + (barAnimated ? ", bar animated" : ""));
        auto page = std::make_shared<BarPage>(&navigation, barAnimated);
        navigation->pushViewController_animated(page, animated);
        run(0.5);
        EXPECT_EQ(page->heightAtLoad, window->bounds().size.height);
        EXPECT_EQ(page->view()->frame().origin.y, 20 + NavigationBar::kHeight);
        // Together with the line above this fixes both edges: the page is shortened by the bar and
        // not just moved down, which would push its bottom off the screen.
        EXPECT_EQ(page->view()->frame().maxY(), window->bounds().size.height);
        // Back to a bare root with the bar hidden, without animation, so the next round starts
        // from the same state.
        navigation->popToRootViewControllerAnimated(false);
        navigation->setNavigationBarHidden(true);
    }
}

// The bar under the status bar carries its colour up behind it: the screen's top strip is the
// bar's, not the black of nothing drawn; with the status bar hidden the bar itself is at the top.
TEST_F(NavigationControllerTest, TheBarsLookReachesUpBehindTheStatusBar) {
    // A black window and a root view without a background leave the bar as the only source of
    // colour in the strip.
    window->setBackgroundColor(platform::graphics::Color::black());
    root->view()->setBackgroundColor(std::nullopt);
    // A translucent bar would let the black through and miss the exact red expected below.
    navigation->navigationBar()->setTranslucent(false);
    navigation->navigationBar()->setBarTintColor(platform::graphics::Color::rgb(1, 0, 0));
    run(0.1);
    auto topStripPixel = [] {
        // The whole screen is composed, not just the bar's layer, because the strip lies above the
        // bar's own frame. At scale 1 the pixel (160, 10) is halfway down the 20-point strip.
        // Without an image the result is 0, which matches neither expected colour.
        auto screen = platform::ui::Display::composeScreen(1);
        return screen && screen->CGImage() ? screen->CGImage()->pixelAt(160, 10) : 0u;
    };
    EXPECT_EQ(topStripPixel(), 0xFFFF0000u);
    navigation->setNavigationBarHidden(true);
    run(0.1);
    // With the bar gone the window's black shows through the clear root view.
    EXPECT_EQ(topStripPixel(), 0xFF000000u) << "a hidden bar leaves the strip alone";
}

}  // namespace
