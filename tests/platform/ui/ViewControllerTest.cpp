// View controllers: loading the root view, appearance calls in order, containment, modal
// presentation and dismissal on the manual clock, orientations.
#include <gtest/gtest.h>

#include <cmath>

#include "support/TestSupport.h"
#include "ViewTestSupport.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewController.h"

namespace {

using platform::ui::InterfaceOrientation;
using platform::ui::View;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ViewController;
using Log = std::shared_ptr<std::vector<std::string>>;

// Writes its view and appearance calls into a shared log, prefixed by its name.
class LoggingController : public ViewController {
public:
    // The log is shared, so the lines of several controllers fall into one sequence and their
    // order can be compared.
    LoggingController(std::string name, Log log) : name_(std::move(name)), log_(std::move(log)) {}
    // Makes a view of 10 x 10 with tag 77. The tag lets a test recognise this view, and the small
    // size shows whether the window has resized it. A loadView that replaces the base one has to
    // hand its view over with setView.
    void loadView() override {
        log_->push_back(name_ + " loadView");
        auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
        view->setTag(77);
        setView(view);
    }
    void viewDidLoad() override { log_->push_back(name_ + " viewDidLoad"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + " didDisappear"); }
    // Called with the new parent, or with null when the controller leaves; the log says in or out
    // accordingly.
    void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
        log_->push_back(name_ + " willMove " + (parent ? "in" : "out"));
    }
    void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
        log_->push_back(name_ + " didMove " + (parent ? "in" : "out"));
    }

private:
    std::string name_;
    Log log_;
};

// Allows portrait alone and counts the calls made after a turn, so a refused turn shows as a count
// still at 0.
class PortraitController : public ViewController {
public:
    unsigned supportedInterfaceOrientations() override { return platform::ui::kInterfaceOrientationMaskPortrait; }
    int rotations = 0;
    void didRotateFromInterfaceOrientation(InterfaceOrientation) override { ++rotations; }
};

class ViewControllerTest : public viewtest::UITest {
protected:
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<LoggingController> make(const std::string& name) {
        return std::make_shared<LoggingController>(name, log);
    }
    // Returns the lines logged since the last call and empties the log, so each check sees the
    // calls of its own step. Its result may also be thrown away to skip lines a test does not look
    // at.
    std::vector<std::string> take() {
        auto lines = *log;
        log->clear();
        return lines;
    }
};

TEST_F(ViewControllerTest, LoadsItsOwnViewOnceAndAppearsAsTheWindowRoot) {
    auto a = make("A");
    // Making a controller loads nothing; the view comes when it is first needed, here by becoming
    // the window's root.
    EXPECT_FALSE(a->isViewLoaded());
    window->setRootViewController(a);
    EXPECT_EQ(take(), (std::vector<std::string>{"A loadView", "A viewDidLoad", "A willAppear", "A didAppear"}));
    EXPECT_EQ(a->view()->tag(), 77);
    EXPECT_EQ(a->view()->superview(), window);
    EXPECT_EQ(a->view()->frame(), window->bounds());
    EXPECT_EQ(a->view()->nextResponder(), a);
    EXPECT_TRUE(a->isVisible());
    // A second access must not load again, so the log stays empty.
    a->view();
    EXPECT_TRUE(take().empty());

    auto b = make("B");
    window->setRootViewController(b);
    // The old root has finished disappearing before the new root's view is even loaded.
    EXPECT_EQ(take(), (std::vector<std::string>{"A willDisappear", "A didDisappear", "B loadView", "B viewDidLoad",
                                                "B willAppear", "B didAppear"}));
    EXPECT_EQ(a->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, AnimatedPresentationAndDismissalRunInOrderOnTheClock) {
    auto a = make("A");
    window->setRootViewController(a);
    take();
    auto b = make("B");
    int presented = 0, dismissed = 0;
    a->presentViewController_animated_completion(b, true, [&] { ++presented; });
    // The will calls come inside the presenting call, the did calls after the slide, so at this
    // point two of the four appearance lines are still missing.
    EXPECT_EQ(take(), (std::vector<std::string>{"B loadView", "B viewDidLoad", "A willDisappear", "B willAppear"}));
    EXPECT_TRUE(b->isBeingPresented());
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    run(0.2);
    EXPECT_EQ(presented, 0);
    // The model's centre is at its end place already, while the shown position is still lower on
    // the screen: the view is sliding up.
    EXPECT_GT(b->view()->layer()->presentationLayer()->position().y, b->view()->center().y);
    run(0.3);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(take(), (std::vector<std::string>{"A didDisappear", "B didAppear"}));
    EXPECT_EQ(b->view()->superview(), window);
    EXPECT_EQ(b->view()->frame(), window->bounds());
    // Once B covers the window, A's view is taken out of it; it is put back when the dismissal
    // starts, so it can be seen under the leaving view.
    EXPECT_EQ(a->view()->superview(), nullptr);

    // Asked from the presented controller itself; a second dismissal while the first runs waits.
    b->dismissViewControllerAnimated_completion(true, [&] { ++dismissed; });
    b->dismissViewControllerAnimated_completion(true, [&] { dismissed += 10; });
    EXPECT_EQ(take(), (std::vector<std::string>{"B willDisappear", "A willAppear"}));
    EXPECT_TRUE(b->isBeingDismissed());
    EXPECT_EQ(a->view()->superview(), window);
    run(0.5);
    EXPECT_EQ(take(), (std::vector<std::string>{"B didDisappear", "A didAppear"}));
    // 1 from the first completion and 10 from the second, so both ran, and ran once.
    EXPECT_EQ(dismissed, 11);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_FALSE(b->isBeingDismissed());

    // Nothing left to dismiss: only the completion runs, on the next turn.
    a->dismissViewControllerAnimated_completion(false, [&] { dismissed += 100; });
    EXPECT_EQ(dismissed, 11);
    run(0.01);
    EXPECT_EQ(dismissed, 111);
    EXPECT_TRUE(take().empty());
}

TEST_F(ViewControllerTest, DismissingAPresenterRemovesTheWholeChainAndPresentingTwiceIsRefused) {
    auto a = make("A"), b = make("B"), c = make("C"), d = make("D");
    window->setRootViewController(a);
    // Without animation the presentation is complete on return, so C can be presented on B at once
    // with no run of the clock.
    a->presentViewController_animated_completion(b, false);
    b->presentViewController_animated_completion(c, false);
    EXPECT_EQ(a->topPresentedViewController(), c);
    take();
    {
        snapora::testing::LogCapture capture;
        bool ran = false;
        // A is presenting B, so this is refused: a line is logged, D is not shown and its
        // completion has not run.
        a->presentViewController_animated_completion(d, false, [&] { ran = true; });
        EXPECT_FALSE(ran);
        EXPECT_TRUE(capture.contains("already presenting"));
        EXPECT_EQ(a->presentedViewController(), b);
    }
    bool done = false;
    // Dismissing on A takes B and C away together. Without animation the completion runs before
    // the call returns, unlike the case with nothing to dismiss, where it waits for a turn.
    a->dismissViewControllerAnimated_completion(false, [&] { done = true; });
    EXPECT_TRUE(done);
    // B gets no calls: it was covered by C and not on screen, so C disappears and A appears.
    EXPECT_EQ(take(), (std::vector<std::string>{"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"}));
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_EQ(c->view()->superview(), nullptr);
    // The link from B to C is cut as well, so B is not left presenting a screen that has gone.
    EXPECT_EQ(b->presentedViewController(), nullptr);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>>{a->view()}));

    // A controller whose view is in no window cannot present.
    snapora::testing::LogCapture capture;
    d->presentViewController_animated_completion(make("E"), false);
    EXPECT_EQ(d->presentedViewController(), nullptr);
    EXPECT_TRUE(capture.contains("not in a window"));
}

// A view the app laid over the screen in the window (its own alert box) is covered by a screen
// presented after it, and over the screen again once that screen goes, animated or not; one laid
// over the presented screen stays on top. Nested presentations keep the order too.
TEST_F(ViewControllerTest, ViewsOverAScreenAreOverItAgainOnceAPresentedScreenGoes) {
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "unanimated");
        auto a = make("A"), b = make("B"), c = make("C");
        window->setRootViewController(a);
        auto before = std::make_shared<View>(Rect{0, 0, 5, 5});
        window->addSubview(before);
        a->presentViewController_animated_completion(b, animated);
        run(0.5);
        // A's view has left the window, so its place under the first laid-over view is no longer
        // in the list; it has to be restored on dismissal.
        EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>>{before, b->view()}));
        auto during = std::make_shared<View>(Rect{0, 0, 5, 5});
        window->addSubview(during);
        b->presentViewController_animated_completion(c, animated);
        run(0.5);
        c->dismissViewControllerAnimated_completion(animated);
        run(0.5);
        // B's view returns between the two, where it was, and not on top, where simply adding it
        // would put it.
        EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>>{before, b->view(), during}));
        b->dismissViewControllerAnimated_completion(animated);
        run(0.5);
        EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>>{a->view(), before, during}));
        // Both passes use the same window, so whatever stays in it would appear in the second
        // pass's lists of subviews.
        before->removeFromSuperview();
        during->removeFromSuperview();
        window->setRootViewController(nullptr);
        a->view()->removeFromSuperview();
    }
}

TEST_F(ViewControllerTest, ChildrenGetContainmentAndTheirParentsAppearanceCalls) {
    auto parent = make("P"), child = make("C");
    // Containment takes three steps: add the child, put its view into the parent's, then tell the
    // child it has moved. The last is the caller's job.
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent);
    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_EQ(parent->childViewControllers().size(), 1u);
    take();
    window->setRootViewController(parent);
    // The child hears each phase after its parent: both will calls, then both did calls.
    EXPECT_EQ(take(), (std::vector<std::string>{"P willAppear", "C willAppear", "P didAppear", "C didAppear"}));

    // Leaving mirrors joining: the caller announces it with a null parent and takes the view out,
    // and removeFromParentViewController reports the did call itself.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(take(), (std::vector<std::string>{"C willMove out", "C didMove out"}));
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(parent->childViewControllers().empty());
    child->removeFromParentViewController();
    EXPECT_TRUE(take().empty());
}

TEST_F(ViewControllerTest, PresentationFromAChildIsMadeByItsTopAncestor) {
    auto parent = make("P"), child = make("C"), modal = make("M");
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    window->setRootViewController(parent);
    // The child asks, but the parent becomes the presenter, so the links to and from the modal
    // screen are set on the parent.
    child->presentViewController_animated_completion(modal, false);
    EXPECT_EQ(parent->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), parent);
    EXPECT_EQ(child->presentingViewController(), nullptr);
    // A dismissal asked of the child is passed up the same way.
    child->dismissViewControllerAnimated_completion(false);
    EXPECT_EQ(parent->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, OrientationsFollowTheSupportedMask) {
    auto any = std::make_shared<ViewController>();
    EXPECT_TRUE(any->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(any->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown));
    auto portrait = std::make_shared<PortraitController>();
    // A refused turn returns false and changes nothing: the orientation stays and the did call is
    // not made.
    EXPECT_FALSE(portrait->rotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
    EXPECT_EQ(portrait->interfaceOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(portrait->rotations, 0);
    EXPECT_TRUE(any->rotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
    EXPECT_EQ(any->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
}

// Turning the device: the top presented controller decides; the whole chain gets the three calls
// with the status bar already turned when the views are laid out; the window's own views turn.
TEST_F(ViewControllerTest, TurningTheDeviceTurnsTheWindowsViewsWhenTheTopControllerAgrees) {
    // Logs the rotation calls; the will and animate lines also carry the bar's orientation and the
    // view's size, so the test sees between which calls these change. The mask is a plain field,
    // so the same controller can first refuse a turn and then agree.
    class Recording : public ViewController {
    public:
        unsigned mask = platform::ui::kInterfaceOrientationMaskAllButUpsideDown;
        std::vector<std::string> calls;
        unsigned supportedInterfaceOrientations() override { return mask; }
        void willRotateToInterfaceOrientation_duration(InterfaceOrientation, double) override {
            calls.push_back("will " + barAndBounds());
        }
        void willAnimateRotationToInterfaceOrientation_duration(InterfaceOrientation, double) override {
            calls.push_back("animate " + barAndBounds());
        }
        void didRotateFromInterfaceOrientation(InterfaceOrientation) override { calls.push_back("did"); }
        std::string barAndBounds() {
            const auto size = view()->bounds().size;
            // Gives text such as "4 480x320": orientation number, width, height.
            return std::to_string(static_cast<int>(platform::ui::Application::sharedApplication().statusBarOrientation())) +
                   " " + std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height));
        }
    };
    auto root = std::make_shared<Recording>();
    window->setRootViewController(root);
    auto modal = std::make_shared<Recording>();
    root->presentViewController_animated_completion(modal, false);
    const auto area = window->bounds().size;
    const std::string portrait = std::to_string(static_cast<int>(area.width)) + "x" + std::to_string(static_cast<int>(area.height));
    const std::string landscape = std::to_string(static_cast<int>(area.height)) + "x" + std::to_string(static_cast<int>(area.width));

    modal->mask = platform::ui::kInterfaceOrientationMaskPortrait;
    // The root's mask allows landscape, but the modal screen on top allows portrait alone, and its
    // answer decides. A refusal makes no call on either controller and leaves the status bar
    // alone.
    EXPECT_FALSE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(root->calls.empty() && modal->calls.empty());
    EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarOrientation(), InterfaceOrientation::Portrait);

    modal->mask = platform::ui::kInterfaceOrientationMaskAllButUpsideDown;
    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    // The will call still sees the portrait bar (1) and size; by the animate call the bar has
    // turned (4) and width and height are swapped. All three come before the turning call returns.
    EXPECT_EQ(modal->calls, (std::vector<std::string>{"will 1 " + portrait, "animate 4 " + landscape, "did"}));
    EXPECT_EQ(modal->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(root->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
    // The turned view still covers the window.
    const auto frame = modal->view()->frame();
    EXPECT_NEAR(frame.origin.x, 0, 0.01);
    EXPECT_NEAR(frame.origin.y, 0, 0.01);
    EXPECT_NEAR(frame.size.width, area.width, 0.01);
    EXPECT_NEAR(frame.size.height, area.height, 0.01);
    // Home button on the left: the window's left edge is the top, so its top left corner is the
    // turned view's top right.
    const auto corner = window->convertPoint_toView({1, 1}, modal->view().get());
    // One point in from the corner: the turned view is as wide as the window is high, so x is that
    // height less 1.
    EXPECT_NEAR(corner.x, area.height - 1, 0.01);
    EXPECT_NEAR(corner.y, 1, 0.01);

    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::Portrait));
    EXPECT_EQ(modal->view()->bounds().size, area);
    EXPECT_EQ(platform::ui::Application::sharedApplication().statusBarOrientation(), InterfaceOrientation::Portrait);
    root->dismissViewControllerAnimated_completion(false);
}

// Presenting and dismissing while the phone is on its side: a screen presented in landscape
// comes up turned with the interface; one that refuses landscape turns the interface upright for
// itself, and dismissing it turns the interface back to the way the device is held; a screen
// presented after the device turned under a portrait-only screen takes the device's way.
TEST_F(ViewControllerTest, PresentedScreensTakeTheInterfaceOrTheDeviceOrientation) {
    // Accepts the orientations in its mask and notes the turns it hears of. The size is caught
    // when it is told it will appear, because a size read later would not show whether the view
    // had been turned in time.
    class Turnable : public ViewController {
    public:
        explicit Turnable(unsigned mask) : mask(mask) {}
        unsigned mask;
        std::vector<InterfaceOrientation> turns;
        platform::graphics::Size sizeWhenAppearing;
        unsigned supportedInterfaceOrientations() override { return mask; }
        void didRotateFromInterfaceOrientation(InterfaceOrientation) override { turns.push_back(interfaceOrientation()); }
        void viewWillAppear(bool) override { sizeWhenAppearing = view()->bounds().size; }
        // The view's size and where the window's top left corner falls in it.
        std::string placement(const platform::ui::Window& window) {
            const auto size = view()->bounds().size;
            // The size alone cannot tell the two landscape ways apart; the place of the window's
            // corner can.
            const auto corner = window.convertPoint_toView({1, 1}, view().get());
            // The corner is rounded, not cut, because the turn's arithmetic may give 0.9999 for 1.
            return std::to_string(static_cast<int>(size.width)) + "x" + std::to_string(static_cast<int>(size.height)) + " @" +
                   std::to_string(static_cast<int>(std::lround(corner.x))) + "," +
                   std::to_string(static_cast<int>(std::lround(corner.y)));
        }
    };
    auto& application = platform::ui::Application::sharedApplication();
    const auto area = window->bounds().size;
    const auto W = static_cast<int>(area.width), H = static_cast<int>(area.height);
    const std::string upright = std::to_string(W) + "x" + std::to_string(H) + " @1,1";
    // Home button on the left: the window's top left corner is the turned view's top right.
    const std::string turned = std::to_string(H) + "x" + std::to_string(W) + " @" + std::to_string(H - 1) + ",1";
    auto root = std::make_shared<Turnable>(platform::ui::kInterfaceOrientationMaskAllButUpsideDown);
    window->setRootViewController(root);
    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));

    auto sideways = std::make_shared<Turnable>(platform::ui::kInterfaceOrientationMaskAllButUpsideDown);
    root->presentViewController_animated_completion(sideways, true);
    run(1.0);
    EXPECT_EQ(sideways->placement(*window), turned) << "presented upright while the interface is turned";
    EXPECT_EQ(sideways->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(sideways->turns.empty()) << "it comes up turned, it is not turned";
    EXPECT_EQ(sideways->sizeWhenAppearing, (platform::graphics::Size{area.height, area.width}))
        << "it lays itself out for the turned size when it hears it will appear";
    root->dismissViewControllerAnimated_completion(true);
    run(1.0);

    auto portrait = std::make_shared<Turnable>(platform::ui::kInterfaceOrientationMaskPortrait);
    // The controller allows portrait alone, so the interface turns upright inside this call
    // although the device stays sideways.
    root->presentViewController_animated_completion(portrait, false);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(portrait->placement(*window), upright);
    EXPECT_EQ(portrait->interfaceOrientation(), InterfaceOrientation::Portrait);
    root->dismissViewControllerAnimated_completion(false);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeLeft) << "the device is still on its side";
    EXPECT_EQ(root->placement(*window), turned);
    EXPECT_EQ(root->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);

    // Upright again; the device turns under a portrait-only screen, which stays upright; the
    // next screen that allows landscape comes up turned, and the interface stays so after it.
    ASSERT_TRUE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::Portrait));
    root->presentViewController_animated_completion(portrait, false);
    // The turn of the interface is refused, but the device's orientation is still recorded; the
    // next presentation takes it from there.
    EXPECT_FALSE(ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
    EXPECT_EQ(application.deviceOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(portrait->placement(*window), upright);
    auto later = std::make_shared<Turnable>(platform::ui::kInterfaceOrientationMaskAllButUpsideDown);
    portrait->presentViewController_animated_completion(later, false);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(later->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    // Compares the size instead of the placement, because the string in turned is for landscape
    // left and the corner falls elsewhere in landscape right.
    EXPECT_EQ(later->view()->bounds().size, (platform::graphics::Size{area.height, area.width}));
    // Called on the root, this removes both screens above it. The root allows landscape and the
    // device is still turned, so the interface does not change.
    root->dismissViewControllerAnimated_completion(false);
    EXPECT_EQ(application.statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(root->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
}

TEST_F(ViewControllerTest, MemoryWarningsReachLoadedControllers) {
    class Counting : public ViewController {
    public:
        int warnings = 0;
        void didReceiveMemoryWarning() override { ++warnings; }
    };
    auto loaded = std::make_shared<Counting>(), unloaded = std::make_shared<Counting>();
    // Both controllers exist, but only this one has a view; the other must not be told of the
    // warning.
    loaded->loadViewIfNeeded();
    platform::ui::Application::sharedApplication().simulateMemoryWarning();
    EXPECT_EQ(loaded->warnings, 1);
    EXPECT_EQ(unloaded->warnings, 0);
}

TEST_F(ViewControllerTest, TitleReachesTheNavigationItem) {
    auto controller = std::make_shared<ViewController>();
    controller->setTitle("Home");
    EXPECT_EQ(controller->navigationItem()->title(), "Home");
    // The item has been handed out by now, so a later title has to reach it too, and not just the
    // one set before its first use.
    controller->setTitle("Shop");
    EXPECT_EQ(controller->navigationItem()->title(), "Shop");
}

}  // namespace
