/*
 * Keeps a stack of view controllers and shows the top one's view under a navigation bar. Push, pop
 * and set each work out a new stack and hand it to transition, which alone replaces stack_ and
 * makes the parent, appearance and delegate calls around the change. The stack changes at once,
 * but with animation the closing half of those calls waits for the slide to end, and stack changes
 * asked for meanwhile are queued. layoutContent sets the resting frames and leaves them alone
 * during a slide. The bar's items mirror the stack, and its back button pops through this
 * controller.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChange.h"

namespace platform::ui {

namespace {

// The bar's height for the interface orientation: the phone's compact 32-point bar in landscape.
CGFloat barHeightForInterface() {
    const auto orientation = Application::sharedApplication().statusBarOrientation();
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight
               ? 32
               : NavigationBar::kHeight;
}

}  // namespace

namespace {

// The navigation controller's root view: lays out the bar and the top controller's view.
class NavigationContainerView : public View {
public:
    // The controller owns this view, so the view points back weakly; a strong pointer would keep
    // both alive for ever.
    NavigationContainerView(const Rect& frame, std::weak_ptr<NavigationController> owner)
        : View(frame), owner_(std::move(owner)) {}
    void layoutSubviews() override {
        // A new size of the container thus reaches the bar and the top view through the
        // controller.
        if (auto owner = owner_.lock()) owner->layoutContent();
    }

private:
    std::weak_ptr<NavigationController> owner_;
};

bool contains(const NavigationController::Stack& stack, const std::shared_ptr<ViewController>& controller) {
    return std::find(stack.begin(), stack.end(), controller) != stack.end();
}

}  // namespace

NavigationController::NavigationController() = default;

NavigationController::~NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(
    std::shared_ptr<ViewController> root) {
    auto navigation = std::make_shared<NavigationController>();
    // Set only after make_shared, because changing the stack needs shared_from_this, which does
    // not work inside a constructor.
    if (root) navigation->setViewControllers({std::move(root)});
    return navigation;
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    return top->topPresentedViewController();
}

void NavigationController::pushViewController_animated(const std::shared_ptr<ViewController>& controller,
                                                       bool animated) {
    if (!controller) return;
    // A controller can have one parent only, so one that is already in this stack or in another
    // container is refused and the stack stays as it is.
    if (contains(stack_, controller) || controller->parentViewController()) {
        foundation::log("Warning: pushing " + controller->className() + " which is already in a container is ignored");
        return;
    }
    auto next = stack_;
    next.push_back(controller);
    transition(std::move(next), animated, Direction::Forward);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root controller is not popped; with one controller or none the call returns nullptr and
    // changes nothing.
    if (stack_.size() < 2) return nullptr;
    auto popped = stack_.back();
    auto next = stack_;
    next.pop_back();
    transition(std::move(next), animated, Direction::Backward);
    return popped;
}

// Returns the controllers taken off, lowest first: from A, B, C, D a pop to B returns C and D. A
// target that is already on top or not in the stack gives an empty result and no transition.
NavigationController::Stack NavigationController::popToViewController_animated(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    auto found = std::find(stack_.begin(), stack_.end(), controller);
    if (found == stack_.end() || found + 1 == stack_.end()) return {};
    // Copied before the transition, which replaces stack_ and so makes the iterator found invalid.
    Stack popped(found + 1, stack_.end());
    transition(Stack(stack_.begin(), found + 1), animated, Direction::Backward);
    return popped;
}

NavigationController::Stack NavigationController::popToRootViewControllerAnimated(bool animated) {
    // front() on an empty stack would be undefined.
    if (stack_.empty()) return {};
    return popToViewController_animated(stack_.front(), animated);
}

void NavigationController::setViewControllers_animated(Stack controllers, bool animated) {
    Stack next;
    for (auto& controller : controllers) {
        // Drops nulls and keeps the first of any duplicates: A, null, B, A becomes A, B.
        if (!controller || contains(next, controller)) continue;
        auto parent = controller->parentViewController();
        // Controllers that are already children of this one may stay; only those of another
        // container are left out.
        if (parent && parent.get() != this) {
            foundation::log("Warning: " + controller->className() + " belongs to another container and is left out");
            continue;
        }
        next.push_back(controller);
    }
    const auto oldTop = topViewController();
    // Going to a controller that was already in the stack counts as going back: from A, B, C the
    // stack A, B slides backward, while A, B, D slides forward. With an unchanged top the
    // direction has no effect, as nothing slides.
    const bool forward = next.empty() || !contains(stack_, next.back()) || oldTop == nullptr;
    transition(std::move(next), animated, forward ? Direction::Forward : Direction::Backward);
}

void NavigationController::transition(Stack next, bool animated, Direction direction) {
    if (transitioning_) {
        // Runs later from the loop at the end of finish, once the current slide is over.
        waiting_.push_back([this, next, animated, direction] { transition(next, animated, direction); });
        return;
    }
    // finish holds this pointer, so the controller stays alive until the slide has ended.
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    const auto oldTop = topViewController();
    const auto newTop = next.empty() ? nullptr : next.back();
    // Worked out while stack_ still holds the old controllers. From A, B, C to A, D, the
    // controller D enters and B and C leave.
    Stack entering, leaving;
    for (auto& controller : next) {
        if (!contains(stack_, controller)) entering.push_back(controller);
    }
    for (auto& controller : stack_) {
        if (!contains(next, controller)) leaving.push_back(controller);
    }
    // The parent calls are split around the slide: joining and the notice of leaving come here,
    // while the removal and didMoveToParentViewController follow in finish.
    for (auto& controller : entering) addChildViewController(controller);
    for (auto& controller : leaving) controller->willMoveToParentViewController(nullptr);
    stack_ = std::move(next);
    // Reads stack_, so it must come after the assignment.
    syncBarItems();

    const bool loaded = isViewLoaded();
    const bool visible = loaded && isVisible();
    const bool changesTop = oldTop != newTop;
    // Slides only between two different controllers while this one is on screen. In all other
    // cases finish runs before transition returns.
    animated = animated && visible && changesTop && oldTop && newTop;
    auto delegate = delegate_.lock();
    // Told before the frames are worked out, so a delegate that shows or hides the bar here is
    // already taken into account by contentFrame.
    if (changesTop && newTop && delegate) delegate->navigationController_willShowViewController_animated(*this, newTop, animated);

    // An old top whose view was never loaded has nothing to take away, and asking for its view
    // would load it.
    std::shared_ptr<View> oldView = (changesTop && oldTop && oldTop->isViewLoaded()) ? oldTop->view() : nullptr;
    std::shared_ptr<View> newView;
    if (changesTop && visible && oldTop) oldTop->beginAppearanceTransition(false, animated);
    if (changesTop && newTop && loaded) {
        newView = newTop->view();
        newView->setFrame(contentFrame());
        if (visible) newTop->beginAppearanceTransition(true, animated);
        auto container = view();
        if (newView->superview() != container) {
            // Placed below the bar so that the bar stays in front of the content.
            if (bar_ && bar_->superview() == container) container->insertSubview_belowSubview(newView, bar_);
            else container->addSubview(newView);
        }
    }

    // Set only for a slide. While it is set, layoutContent leaves the frames alone and new stack
    // changes wait.
    transitioning_ = animated;
    // A new screen on show; animated, no touch reaches either screen until they have slid.
    const auto change = (changesTop && visible && animated) ? ScreenChange::began(kTransitionDuration) : 0;
    // The closing half of the change, run straight away or when the animation completes. It ends
    // the appearance calls begun above before the leaving controllers lose their parent.
    auto finish = [self, oldTop, newTop, oldView, visible, changesTop, animated, entering, leaving, change] {
        ScreenChange::ended(change);
        // Removed only if it is still in this container, as it may have been moved elsewhere
        // meanwhile.
        if (oldView && oldView->superview() == self->view()) oldView->removeFromSuperview();
        if (changesTop && visible) {
            if (oldTop) oldTop->endAppearanceTransition();
            if (newTop) newTop->endAppearanceTransition();
        }
        for (auto& controller : leaving) controller->removeFromParentViewController();
        for (auto& controller : entering) controller->didMoveToParentViewController(self);
        auto delegate = self->delegate_.lock();
        if (changesTop && newTop && delegate) {
            // After a slide transitioning_ is still set here, so a stack change made by the
            // delegate is queued and picked up by the loop below.
            delegate->navigationController_didShowViewController_animated(*self, newTop, animated);
        }
        self->transitioning_ = false;
        // The bar may have been shown or hidden while the views slid (a page with a bar popped
        // back to one without): the top view takes the content frame of the bar as it is now.
        self->layoutContent();
        // A queued change may start a slide of its own; the loop then stops, and that slide's
        // finish takes up the rest.
        while (!self->transitioning_ && !self->waiting_.empty()) {
            // Taken out of the queue before it runs, because the call may itself add to waiting_.
            auto waiting = std::move(self->waiting_.front());
            self->waiting_.erase(self->waiting_.begin());
            waiting();
        }
    };
    if (!animated) {
        finish();
        return;
    }
    const Rect frame = contentFrame();
    const CGFloat width = frame.size.width;
    const CGFloat sign = direction == Direction::Forward ? 1 : -1;
    // Going forward, the new view starts a full width to the right; going back, a third of the
    // width to the left. At 320 points that is 320 or about -107.
    newView->setFrame(Rect{frame.origin.x + sign * (direction == Direction::Forward ? width : width / 3),
                           frame.origin.y, frame.size.width, frame.size.height});
    View::animateWithDuration_delay_options_animations_completion(
        kTransitionDuration, 0, kViewAnimationOptionCurveEaseInOut,
        [oldView, newView, frame, width, direction] {
            newView->setFrame(frame);
            if (oldView) {
                // The old view moves the same way as the new one: a third of the width to the left
                // going forward, a full width to the right going back.
                const CGFloat shift = direction == Direction::Forward ? -width / 3 : width;
                oldView->setFrame(Rect{frame.origin.x + shift, frame.origin.y, frame.size.width, frame.size.height});
            }
        },
        [finish](bool) { finish(); });
}

void NavigationController::syncBarItems() {
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& controller : stack_) items.push_back(controller->navigationItem());
    navigationBar()->setItems_animated(std::move(items), false);
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    // The bar is made on first use, unless one was installed before. Going through
    // installNavigationBar gives it the back handler, the hidden state and the current items.
    if (!bar_) installNavigationBar(std::make_shared<NavigationBar>());
    return bar_;
}

// Swaps the bar at any time, before or after the view is loaded. A null bar or the one already in
// use is ignored.
void NavigationController::installNavigationBar(std::shared_ptr<NavigationBar> bar) {
    if (!bar || bar == bar_) return;
    auto old = bar_;
    bar_ = std::move(bar);
    std::weak_ptr<NavigationController> weakSelf =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    // Popping the controller updates the bar's items through syncBarItems, so the bar must not pop
    // its own item as well. The bar belongs to this controller, hence the weak pointer.
    bar_->setBackButtonHandler([weakSelf] {
        if (auto self = weakSelf.lock()) self->popViewControllerAnimated(true);
    });
    bar_->setHidden(barHidden_);
    if (old) {
        old->setBackButtonHandler(nullptr);
        // The old bar must let go of the items before the new one takes them: clearing it removes
        // their change handlers, which would otherwise wipe out those the new bar sets.
        old->setItems_animated({}, false);
        if (old->superview()) old->removeFromSuperview();
    }
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& controller : stack_) items.push_back(controller->navigationItem());
    bar_->setItems_animated(std::move(items), false);
    if (isViewLoaded()) {
        view()->addSubview(bar_);
        layoutContent();
    }
}

void NavigationController::setNavigationBarHidden_animated(bool hidden, bool animated) {
    if (hidden == barHidden_) return;
    // Set before anything is measured, so that contentFrame below already gives the final frame.
    barHidden_ = hidden;
    auto bar = navigationBar();
    if (!isViewLoaded() || !animated) {
        bar->setHidden(hidden);
        if (isViewLoaded()) layoutContent();
        return;
    }
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    const CGFloat top = Application::sharedApplication().statusBarFrame().size.height;
    const CGFloat height = barHeightForInterface();
    const Rect shown = Rect{0, top, view()->bounds().size.width, height};
    // Just off the top of the view: a 44-point bar waits at y -44.
    const Rect above = Rect{0, -height, shown.size.width, height};
    // The bar has to be visible during the slide in both directions; when hiding, it is hidden
    // only at the end.
    bar->setHidden(false);
    if (!hidden) bar->setFrame(above);
    // The top view moves with the bar only when it is on screen (see layoutContent).
    auto topView = topViewController() && topViewController()->isViewLoaded() ? topViewController()->view() : nullptr;
    if (topView && topView->superview() != view()) topView = nullptr;
    const Rect content = contentFrame();
    View::animateWithDuration_delay_options_animations_completion(
        0.2, 0, kViewAnimationOptionCurveEaseInOut,
        [bar, hidden, shown, above, topView, content] {
            bar->setFrame(hidden ? above : shown);
            if (topView) topView->setFrame(content);
        },
        [self, bar](bool) {
            // Reads the current flag instead of the captured one, because another call may have
            // changed it during the animation.
            bar->setHidden(self->barHidden_);
            self->layoutContent();
        });
}

Rect NavigationController::contentFrame() {
    const Rect box = isViewLoaded() ? view()->bounds() : Screen::mainScreen()->bounds();
    // Without a bar the content takes the whole view, including the area behind the status bar.
    if (barHidden_) return box;
    // With a 20-point status bar a 320 by 480 view leaves 64 points at the top in portrait, so the
    // content is 416 high; in landscape the compact bar makes it 52 points.
    const CGFloat top = Application::sharedApplication().statusBarFrame().size.height + barHeightForInterface();
    return Rect{box.origin.x, box.origin.y + top, box.size.width, std::max<CGFloat>(0, box.size.height - top)};
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    const Rect box = view()->bounds();
    const CGFloat top = Application::sharedApplication().statusBarFrame().size.height;
    auto bar = navigationBar();
    // During a slide the animation owns the frames. finish clears the flag and then calls this
    // method again, so the resting places are set afterwards.
    if (!transitioning_) {
        bar->setFrame(Rect{box.origin.x, box.origin.y + top, box.size.width, barHeightForInterface()});
        bar->setHidden(barHidden_);
        bar->setNeedsLayout();  // its backdrop behind the status bar follows its place
    }
    if (!transitioning_) {
        // Only a view that is on screen here: a page that shows or hides the bar while it loads
        // is still being built at the screen's size, and the push places it once it is loaded.
        if (auto topController = topViewController(); topController && topController->isViewLoaded() &&
                                                      topController->view()->superview() == view()) {
            topController->view()->setFrame(contentFrame());
        }
    }
}

void NavigationController::loadView() {
    auto container = std::make_shared<NavigationContainerView>(
        Screen::mainScreen()->bounds(), std::static_pointer_cast<NavigationController>(shared_from_this()));
    // Must come first: the calls below ask for this controller's view, which has to exist by then.
    setView(container);
    auto bar = navigationBar();
    // Covers a bar that was made before the view was loaded, as installNavigationBar adds a bar
    // only to a loaded view.
    container->addSubview(bar);
    if (auto topController = topViewController()) {
        // Asking for the view loads it, so a stack set up earlier gets its top screen here.
        auto topView = topController->view();
        container->insertSubview_belowSubview(topView, bar);
    }
    layoutContent();
}

// Rotation and status bar questions go to the top controller, so the screen on show decides. With
// an empty stack the two rotation methods use the base class's answer.
bool NavigationController::shouldAutorotate() {
    auto top = topViewController();
    return top ? top->shouldAutorotate() : ViewController::shouldAutorotate();
}

unsigned NavigationController::supportedInterfaceOrientations() {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

bool NavigationController::prefersStatusBarHidden() {
    auto top = topViewController();
    // With an empty stack the status bar stays visible, and the method below gives the default
    // style.
    return top ? top->prefersStatusBarHidden() : false;
}

StatusBarStyle NavigationController::preferredStatusBarStyle() {
    auto top = topViewController();
    return top ? top->preferredStatusBarStyle() : StatusBarStyle::Default;
}

}  // namespace platform::ui
