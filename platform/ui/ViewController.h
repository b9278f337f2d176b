// platform::ui::ViewController: stands in for the phone's view controller (UIViewController): the
// owner of one screen's root view, told when that view loads and when it appears and disappears,
// able to hold child controllers and to present another controller over itself.
// View: made on first use of view() by loadView (override it to build your own root view; the
//   default is a plain view of the screen's bounds), then viewDidLoad runs once.
// Appearance: viewWillAppear / viewDidAppear / viewWillDisappear / viewDidDisappear, driven by
//   beginAppearanceTransition / endAppearanceTransition. A call that would repeat the state the
//   controller is already in is dropped, so each appearance is announced once. Children whose
//   views are inside this controller's view get the same calls after their parent.
//   Order of a switch from A to B (presentation, dismissal, navigation): A will-disappear,
//   B will-appear, A did-disappear, B did-appear.
// Containment: addChildViewController calls willMoveToParentViewController(parent) on the child;
//   removeFromParentViewController calls didMoveToParentViewController(nullptr); the other two
//   calls are the caller's, as on the phone.
// Presentation: the presented controller's view covers the window of the presenting one (a
//   presentation asked of a child is made by its top ancestor), turned to the interface
//   orientation of the moment; a screen that refuses it turns the interface to one it allows,
//   and a screen presented or uncovered that allows the device's own orientation turns the
//   interface to it (the phone's attempt to rotate to the device orientation); animated ones slide up from the
//   bottom (cross-dissolve fades) in kTransitionDuration on the run loop's clock. The completion
//   runs after the did-appear / did-disappear calls. A presentation or dismissal asked for while
//   another is underway waits for it to end, then runs. Presenting from a controller already
//   presenting, or whose view is not in a window, is logged and ignored (the completion does not
//   run). Dismissing with nothing to dismiss (a second dismissal, say) runs the completion on the
//   next turn of the main loop. Dismissing removes every controller presented above. The
//   uncovered screen goes back to its place among the window's views: below every view that lay
//   above it before the presentation (an app's own alert box added to the window) and below the
//   screen that leaves.
// Main thread only. Tests: tests/platform/ui/ViewControllerTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace platform::ui {

class NavigationController;
class NavigationItem;
class Window;

// The phone's rectangle edges (UIRectEdge), for edgesForExtendedLayout.
enum RectEdge : unsigned {
    kRectEdgeNone = 0,
    kRectEdgeTop = 1u << 0,
    kRectEdgeLeft = 1u << 1,
    kRectEdgeBottom = 1u << 2,
    kRectEdgeRight = 1u << 3,
    kRectEdgeAll = 15,
};

// The phone's modal transition styles (UIModalTransitionStyle).
enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

class ViewController : public Responder {
public:
    using Completion = std::function<void()>;
    // Length of an animated presentation, dismissal, push or pop.
    static constexpr double kTransitionDuration = 0.35;

    ViewController();
    ~ViewController() override;

    // ---- View ----
    // The root view, loaded on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // Replaces the root view (nullptr unloads it; the next view() loads again).
    void setView(std::shared_ptr<View> view);
    void loadViewIfNeeded() { (void)view(); }
    // Builds the root view and hands it to setView; the default makes a plain view of the
    // screen's bounds.
    virtual void loadView();
    virtual void viewDidLoad() {}

    // ---- Appearance ----
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Called on the application's memory-warning notice once the view has loaded.
    virtual void didReceiveMemoryWarning() {}
    // Starts (will-) and ends (did-) an appearance or disappearance; see the file comment.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // True between did-appear and will-disappear.
    bool isVisible() const { return appearance_ == Appearance::Appeared; }

    // ---- Identity ----
    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    void setTitle(const std::string& title);

    // ---- Containment ----
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    // A child already held by another parent leaves it first.
    virtual void addChildViewController(const std::shared_ptr<ViewController>& child);
    virtual void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) { (void)parent; }
    virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) { (void)parent; }

    // ---- Presentation ----
    void presentViewController_animated_completion(const std::shared_ptr<ViewController>& controller,
                                                   bool animated, Completion completion = nullptr);
    // On a presented controller (or one of its children) dismisses it; on a presenting one
    // dismisses what it presents.
    void dismissViewControllerAnimated_completion(bool animated, Completion completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const;
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
    // Kept for the screens that set it; this platform lays a navigation controller's content out
    // below its bar whatever it holds.
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned edges) { edgesForExtendedLayout_ = edges; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // ---- Orientation and status bar ----
    virtual bool shouldAutorotate() { return true; }
    // The default is every orientation but upside down, as on the phone.
    virtual unsigned supportedInterfaceOrientations() { return kInterfaceOrientationMaskAllButUpsideDown; }
    // Whether the orientation is in supportedInterfaceOrientations.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation);
    virtual void willRotateToInterfaceOrientation_duration(InterfaceOrientation to, double duration) {
        (void)to, (void)duration;
    }
    virtual void willAnimateRotationToInterfaceOrientation_duration(InterfaceOrientation to, double duration) {
        (void)to, (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
    InterfaceOrientation interfaceOrientation() const { return orientation_; }
    // Turns the controller (and its children and presented controller) to an orientation it
    // supports, with the three rotation calls; false (nothing called) when it refuses.
    bool rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration = 0.3);
    // The device turned (the stand-in for the phone's orientation sensor; tests, the tour and the
    // window host's F5 and F6 keys turn it): the topmost controller presented in the key window
    // (or its root) decides by shouldAutorotate and shouldAutorotateToInterfaceOrientation. When
    // it agrees, every controller of the window's chain (root, children, presented) gets
    // willRotate; then the status bar orientation changes and the views the window holds directly
    // are turned a quarter turn about the window's centre with their width and height exchanged
    // (the screen itself stays portrait, as on the phone below iOS 8); then willAnimateRotation
    // and didRotate. False, with nothing changed, when there is no key window or it refuses.
    // The device's orientation is kept (Application::deviceOrientation) even when the screen
    // refuses to turn.
    static bool turnDeviceToInterfaceOrientation(InterfaceOrientation orientation, double duration = 0.3);
    virtual bool prefersStatusBarHidden() { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() { return StatusBarStyle::Default; }

    // ---- Navigation ----
    // Made on first use, titled with the controller's title.
    std::shared_ptr<NavigationItem> navigationItem();
    // The nearest navigation controller among the ancestors; nullptr when none.
    std::shared_ptr<NavigationController> navigationController() const;

    // ---- Responder ----
    // The superview of the root view, else the parent (or presenting) controller.
    std::shared_ptr<Responder> nextResponder() const override;

    // The presented controller at the top of the presentation chain starting here (this one when
    // nothing is presented).
    std::shared_ptr<ViewController> topPresentedViewController();

protected:
    // For containers: forward appearance calls to children automatically (true by default).
    virtual bool shouldAutomaticallyForwardAppearanceMethods() { return true; }

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    std::shared_ptr<ViewController> self();
    void runAfterTransition();
    // Turns the interface of a window's chain to an orientation: willRotate, the status bar and
    // the window's screens turned, willAnimateRotation, didRotate.
    static void turnInterface(const std::shared_ptr<Window>& window, const std::shared_ptr<ViewController>& root,
                              InterfaceOrientation orientation, double duration);
    // After a presentation or dismissal in the key window: the screen now on top takes the
    // orientation the device was turned to when it allows it; one refusing the interface's
    // orientation turns the interface to the first it allows (portrait first).
    static void settleInterfaceOrientation(const std::shared_ptr<Window>& window);
    // The controller and its children take an orientation without rotation calls (a presented
    // screen comes up in the orientation of the moment).
    void adoptInterfaceOrientation(InterfaceOrientation orientation);

    std::shared_ptr<View> view_;
    std::string title_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::vector<std::function<void()>> afterTransition_;  // asked for while busy_
    foundation::ObserverToken memoryWarning_;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    unsigned edgesForExtendedLayout_ = kRectEdgeAll;
    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
    Appearance appearance_ = Appearance::Disappeared;
    bool lastTransitionAnimated_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool busy_ = false;  // a presentation or dismissal of this controller's is underway
};

}  // namespace platform::ui
