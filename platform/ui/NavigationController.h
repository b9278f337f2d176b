// platform::ui::NavigationController: stands in for the phone's navigation controller
// (UINavigationController): a stack of controllers of which the top one shows, under a
// navigation bar that shows the top controller's navigation item.
// Stack changes (push, pop, pop to a controller or to the root, setViewControllers) make the
// entering controllers children (willMove on adding, didMove once shown) and release the leaving
// ones (willMove(nullptr), then removeFromParentViewController). While the navigation controller
// is visible the outgoing and incoming top controllers get their appearance calls (outgoing
// will-disappear, incoming will-appear, outgoing did-disappear, incoming did-appear); animated
// changes slide the views sideways over kTransitionDuration on the run loop's clock. The delegate
// hears will-show before and did-show after each change of the top controller. A change asked
// for while another is animating waits for it to end. Pushing a controller already on the stack
// or held by another parent is logged and ignored; popping the root does nothing.
// The bar (kHeight points below the status bar; 32, the compact bar, while the interface is in
// landscape) can be hidden, with or without an animation, or
// replaced by a bar of the caller's own (installNavigationBar); the top controller's view fills
// the rest (the whole view when the bar is hidden).
// Main thread only. Tests: tests/platform/ui/NavigationControllerTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::ui {

class NavigationBar;
class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationController_willShowViewController_animated(NavigationController& navigationController,
                                                                      const std::shared_ptr<ViewController>& shown,
                                                                      bool animated) {
        (void)navigationController, (void)shown, (void)animated;
    }
    virtual void navigationController_didShowViewController_animated(NavigationController& navigationController,
                                                                     const std::shared_ptr<ViewController>& shown,
                                                                     bool animated) {
        (void)navigationController, (void)shown, (void)animated;
    }
};

class NavigationController : public ViewController {
public:
    using Stack = std::vector<std::shared_ptr<ViewController>>;

    NavigationController();
    ~NavigationController() override;
    static std::shared_ptr<NavigationController> initWithRootViewController(std::shared_ptr<ViewController> root);

    // ---- Stack ----
    const Stack& viewControllers() const { return stack_; }
    void setViewControllers_animated(Stack controllers, bool animated);
    void setViewControllers(Stack controllers) { setViewControllers_animated(std::move(controllers), false); }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top controller, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;
    virtual void pushViewController_animated(const std::shared_ptr<ViewController>& controller, bool animated);
    // The popped controller; nullptr when only the root is left.
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    // The popped controllers, bottom first; empty when controller is not on the stack or on top.
    virtual Stack popToViewController_animated(const std::shared_ptr<ViewController>& controller, bool animated);
    virtual Stack popToRootViewControllerAnimated(bool animated);

    // ---- Bar ----
    std::shared_ptr<NavigationBar> navigationBar();
    // Puts bar in place of the current bar, with the same items.
    void installNavigationBar(std::shared_ptr<NavigationBar> bar);
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHidden_animated(hidden, false); }
    void setNavigationBarHidden_animated(bool hidden, bool animated);

    // ---- Delegate (held weakly) ----
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    // ---- ViewController ----
    void loadView() override;
    bool shouldAutorotate() override;
    unsigned supportedInterfaceOrientations() override;
    bool prefersStatusBarHidden() override;
    StatusBarStyle preferredStatusBarStyle() override;

    // Lays out the bar and the top controller's view (the container view calls it).
    void layoutContent();
    // True while an animated change runs.
    bool isInTransition() const { return transitioning_; }

private:
    enum class Direction { Forward, Backward };
    void transition(Stack next, bool animated, Direction direction);
    Rect contentFrame();
    void syncBarItems();

    Stack stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::vector<std::function<void()>> waiting_;
    bool barHidden_ = false;
    bool transitioning_ = false;
};

}  // namespace platform::ui
