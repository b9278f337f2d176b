/*
 * Runs a screen controller's life: it makes the view on first use, sends the appearance calls down
 * to children, presents and dismisses other controllers, and turns the screens with the interface.
 * Presenting starts from the root of the parent chain, which owns what it presents, while parents
 * and presenters are referred to weakly. Each transition opens with beginAppearanceTransition on
 * both sides and closes in a finish closure that makes the matching end calls. While busy_ is set,
 * further requests to that host wait in afterTransition_ and run in order afterwards. The
 * application holds the interface orientation, and each controller keeps the last one it was told
 * of in orientation_.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenChange.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// For each controller presenting: the views that lay above its view when the presentation began
// (an alert box of the app shown over the screen, say); its view goes back below them when the
// presentation ends.
// Never destroyed: controllers kept by other statics may go after it at exit.
std::map<const ViewController*, std::vector<std::weak_ptr<View>>>& viewsAboveWhilePresenting() {
    // Keys are plain addresses and own nothing, so the controller's destructor has to erase its
    // entry. The views are held weakly, so one that goes away while covered is not kept alive by
    // the list.
    static auto* views = new std::map<const ViewController*, std::vector<std::weak_ptr<View>>>;
    return *views;
}

bool isLandscape(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
}

// A view the window holds directly, in an interface orientation: turned about the window's centre
// by the quarter turns of the orientation, with width and height exchanged in landscape (the
// screen itself stays portrait, as on the phone below iOS 8).
void orientWindowView(View& view, const Window& window, InterfaceOrientation orientation) {
    const Rect area = window.bounds();
    // Landscape right is a quarter turn one way and landscape left the same turn the other way;
    // upside down is a half turn, and any other value leaves the view unturned.
    const CGFloat turn = orientation == InterfaceOrientation::LandscapeRight  ? static_cast<CGFloat>(M_PI / 2)
                         : orientation == InterfaceOrientation::LandscapeLeft ? static_cast<CGFloat>(-M_PI / 2)
                         : orientation == InterfaceOrientation::PortraitUpsideDown ? static_cast<CGFloat>(M_PI)
                                                                                    : 0;
    const bool landscape = isLandscape(orientation);
    view.setTransform(graphics::AffineTransform::makeRotation(turn));
    // In a 320 by 480 window, landscape gives bounds of 480 by 320 centred on (160, 240). After
    // the quarter turn the view covers exactly the window's 320 by 480 again, while its content
    // lays out in the wide shape.
    view.setBounds(Rect(0, 0, landscape ? area.size.height : area.size.width, landscape ? area.size.width : area.size.height));
    view.setCenter({area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2});
}

// Puts a window's root controller's view in place, with the appearance calls.
void installRootHook() {
    // Each controller's constructor comes through here, but the hook is set only by the first, so
    // windows need no setup of their own.
    static std::once_flag once;
    std::call_once(once, [] {
        Window::setRootViewControllerHook([](Window& window, const std::shared_ptr<ViewController>& old,
                                             const std::shared_ptr<ViewController>& current) {
            // The old root is told it disappears only if its view sits directly in this window.
            // One that is not loaded, or is out of the window because a presented screen covers
            // it, gets no calls here.
            if (old && old->isViewLoaded() && old->view()->superview().get() == &window) {
                old->beginAppearanceTransition(false, false);
                old->view()->removeFromSuperview();
                old->endAppearanceTransition();
            }
            // With no new root, the window is simply left without the old one's view.
            if (!current) return;
            auto view = current->view();
            view->setFrame(window.bounds());
            view->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
            current->beginAppearanceTransition(true, false);
            // Index 0 puts the root screen beneath whatever else the window already holds. The
            // insertion lies between begin and end, so viewWillAppear runs before the view is in
            // the window and viewDidAppear after.
            window.insertSubview_atIndex(view, 0);
            current->endAppearanceTransition();
        });
    });
}

bool isInside(const std::shared_ptr<View>& view, const std::shared_ptr<View>& container) {
    return view && container && view->isDescendantOfView(container.get());
}

}  // namespace

ViewController::ViewController() { installRootHook(); }

// Without this, a later controller created at the same address would find the list of a dead one.
ViewController::~ViewController() { viewsAboveWhilePresenting().erase(this); }

std::shared_ptr<ViewController> ViewController::self() {
    // Needs the controller to be owned by a shared_ptr already, so it cannot be called from a
    // constructor or the destructor. The same holds for the methods here that use it, among them
    // view().
    return std::static_pointer_cast<ViewController>(shared_from_this());
}

std::shared_ptr<View> ViewController::view() {
    // An override of loadView must install its view with setView and not ask view() for it first,
    // since view_ is still empty and that would call loadView again.
    if (!view_) {
        loadView();
        // Covers an override of loadView that sets no view: the controller gets a plain one the
        // size of the screen, so view() does not return null.
        if (!view_) setView(std::make_shared<View>(Screen::mainScreen()->bounds()));
        // The observer holds the controller weakly; a strong reference would let the notification
        // centre keep it alive.
        std::weak_ptr<ViewController> weakSelf = self();
        memoryWarning_ = foundation::NotificationCenter::defaultCenter().addObserver(
            kUIApplicationDidReceiveMemoryWarningNotification, nullptr, [weakSelf](const foundation::Notification&) {
                if (auto controller = weakSelf.lock()) controller->didReceiveMemoryWarning();
            });
        // Runs with view_ already set, so viewDidLoad may call view() freely without loading
        // twice.
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    // The replaced view must stop naming this controller as its delegate. Setting the same view
    // again skips this, and setting null makes the next view() call load afresh.
    if (view_ && view_ != view) view_->setViewDelegate({});
    view_ = std::move(view);
    if (view_) view_->setViewDelegate(std::static_pointer_cast<Responder>(shared_from_this()));
}

void ViewController::loadView() { setView(std::make_shared<View>(Screen::mainScreen()->bounds())); }

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        // A repeated call in the same direction is ignored, so viewWillAppear is not sent twice. A
        // call in the other direction is accepted even in mid-transition: from Appearing the
        // controller goes to Disappearing and gets viewWillDisappear without a viewDidAppear.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        appearance_ = Appearance::Appearing;
        // Remembered because endAppearanceTransition takes no argument and has to pass the same
        // flag to the closing call.
        lastTransitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        lastTransitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    // A copy, since the appearance callbacks may add or remove children while the loop runs.
    auto children = children_;
    for (auto& child : children) {
        // Only children whose loaded view is in this controller's view are on screen and hear of
        // it. The check reads view_ directly so that a child's view is not loaded just to ask.
        if (child->isViewLoaded() && isInside(child->view_, view_)) child->beginAppearanceTransition(isAppearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        // The state moves on before the callback, so a nested call to this method finds nothing
        // open and returns.
        appearance_ = Appearance::Appeared;
        viewDidAppear(lastTransitionAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(lastTransitionAnimated_);
    } else {
        // No transition is open, so neither this controller nor its children are told anything.
        return;
    }
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    auto children = children_;
    // Here all children are called, without looking at where their views are; those that were
    // never told of a beginning return at once on their own state.
    for (auto& child : children) child->endAppearanceTransition();
}

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    // An item not yet made needs nothing, as navigationItem() creates it with the title of that
    // moment.
    if (navigationItem_) navigationItem_->setTitle(title);
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    // Null, the controller itself and a child already held here are ignored, so children_ does not
    // get duplicates this way.
    if (!child || child.get() == this) return;
    if (child->parentViewController().get() == this) return;
    // A child has one parent at a time, so it leaves the old one first. Its
    // willMoveToParentViewController then runs before parent_ is set and before it is in the list;
    // didMoveToParentViewController is not called here.
    if (child->parentViewController()) child->removeFromParentViewController();
    child->willMoveToParentViewController(self());
    children_.push_back(child);
    child->parent_ = self();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference; without this one the erase could
    // destroy the controller in the middle of its own method.
    auto keep = self();
    std::erase(parent->children_, keep);
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    // A controller inside a presented container was not presented itself, so the question goes up
    // the parents until one knows its presenter.
    if (auto presenting = presenting_.lock()) return presenting;
    if (auto parent = parent_.lock()) return parent->presentingViewController();
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::topPresentedViewController() {
    // Gives the controller itself when it presents nothing, so the result is not null.
    auto top = self();
    while (top->presented_) top = top->presented_;
    return top;
}

void ViewController::presentViewController_animated_completion(const std::shared_ptr<ViewController>& controller,
                                                               bool animated, Completion completion) {
    if (!controller) return;
    // The request moves up to the outermost parent, so a screen presented from deep inside a
    // container covers the container too.
    auto host = self();
    while (auto parent = host->parent_.lock()) host = parent;
    if (host->busy_) {
        // Queued rather than refused. The checks below are made when the request runs, against
        // what is on show by then.
        host->afterTransition_.push_back([host, controller, animated, completion] {
            host->presentViewController_animated_completion(controller, animated, completion);
        });
        return;
    }
    // A host presents one controller at a time; a further one has to be presented from the top of
    // the chain. In this and the two refusals below, nothing changes and the completion is not
    // called.
    if (host->presented_) {
        foundation::log("Warning: attempt to present " + controller->className() + " on " + host->className() +
                        " which is already presenting " + host->presented_->className());
        return;
    }
    if (controller->parentViewController() || controller->presenting_.lock() || controller == host) {
        foundation::log("Warning: attempt to present " + controller->className() + " which is already shown");
        return;
    }
    auto window = host->isViewLoaded() ? host->view_->window() : nullptr;
    if (!window) {
        foundation::log("Warning: attempt to present " + controller->className() + " on " + host->className() +
                        " whose view is not in a window");
        return;
    }
    // The links and busy_ are set before the view loads and the appearance calls go out. Code in
    // viewDidLoad can therefore find its presenter, and a present or dismiss asked of this host
    // from those callbacks is queued instead of starting a second transition.
    host->presented_ = controller;
    controller->presenting_ = host;
    controller->beingPresented_ = true;
    host->busy_ = true;

    auto view = controller->view();
    const Rect bounds = window->bounds();
    // The presented screen comes up in the interface orientation of the moment, turned with the
    // window's other screens, its size set before it hears it will appear; when it refuses that
    // orientation (or allows the one the device was turned to), the interface turns for it.
    controller->adoptInterfaceOrientation(Application::sharedApplication().statusBarOrientation());
    orientWindowView(*view, *window, Application::sharedApplication().statusBarOrientation());
    host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // What lies above the covered screen stays above it once it is uncovered.
    auto& above = viewsAboveWhilePresenting()[host.get()];
    // An old list may remain when this host was itself dismissed as the middle of a longer chain,
    // since dismissal erases only the entry of the controller it returns to.
    above.clear();
    if (auto container = host->view_->superview()) {
        bool over = false;
        for (const auto& sibling : container->subviews()) {
            // Tested before the flag is set, so the host's own view is left out. With the window
            // holding the host's view and then an alert, the list is just the alert.
            if (over) above.push_back(sibling);
            if (sibling == host->view_) over = true;
        }
    }
    // A view dismissed earlier by cross-dissolve was left at alpha 0 and would come up invisible.
    view->setAlpha(1);
    window->addSubview(view);
    // Has to follow both the presented_ link and addSubview: the new screen must be the top of the
    // chain to decide, and only views directly in the window are turned.
    settleInterfaceOrientation(window);

    // A new screen on show; animated, no touch reaches either screen until it is up.
    const auto change = animated ? ScreenChange::began(kTransitionDuration) : 0;
    // The closure holds both controllers strongly, which keeps them alive until the animation has
    // ended.
    auto finish = [host, controller, completion, change] {
        ScreenChange::ended(change);
        // The covered view leaves only once the new screen is fully up, as it shows behind it
        // during the animation.
        if (host->presented_ == controller && host->view_ && host->view_->superview()) host->view_->removeFromSuperview();
        controller->beingPresented_ = false;
        host->endAppearanceTransition();
        controller->endAppearanceTransition();
        // Cleared before the completion, so the completion may present or dismiss at once. If it
        // starts an animated transition, the queued requests wait for that one as well.
        host->busy_ = false;
        if (completion) completion();
        host->runAfterTransition();
    };
    if (!animated) {
        finish();
        return;
    }
    if (controller->transitionStyle_ == ModalTransitionStyle::CrossDissolve) {
        view->setAlpha(0);
    } else {
        // The start position is one full window height lower: in a window of height 480 at y 0,
        // the view slides from y 480 up to 0.
        view->setFrame(Rect{bounds.origin.x, bounds.origin.y + bounds.size.height, bounds.size.width, bounds.size.height});
    }
    View::animateWithDuration_delay_options_animations_completion(
        kTransitionDuration, 0, kViewAnimationOptionCurveEaseInOut,
        [view, bounds] {
            view->setFrame(bounds);
            view->setAlpha(1);
        },
        [finish](bool) { finish(); });
}

void ViewController::dismissViewControllerAnimated_completion(bool animated, Completion completion) {
    // The controller whose presentation ends: this one when it presents, else the one presenting it.
    std::shared_ptr<ViewController> host;
    {
        auto root = self();
        while (auto parent = root->parent_.lock()) root = parent;
        // With A presenting B, a call on either ends up at A: A has something presented, and B
        // falls back to its presenter. busy_ is tested too because, while a dismissal finishes,
        // presented_ is already empty when the last appearance calls go out; a request made there
        // is then queued.
        if (root->presented_ || root->busy_) host = root;
        else host = root->presenting_.lock();
    }
    if (host && host->busy_) {
        host->afterTransition_.push_back([host, animated, completion] {
            host->dismissViewControllerAnimated_completion(animated, completion);
        });
        return;
    }
    if (!host || !host->presented_) {
        // With nothing to dismiss the completion still runs, but later on the main queue and not
        // inside this call.
        if (completion) dispatch::DispatchQueue::main()->async(completion);
        return;
    }
    auto presented = host->presented_;
    // With A presenting B and B presenting C, dismissing at A animates only C away and uncovers A;
    // B goes with them unseen.
    auto top = host->topPresentedViewController();
    host->busy_ = true;
    presented->beingDismissed_ = true;

    auto topView = top->isViewLoaded() ? top->view_ : nullptr;
    auto container = topView ? topView->superview() : nullptr;
    top->beginAppearanceTransition(false, animated);
    host->beginAppearanceTransition(true, animated);
    auto hostView = host->view();
    // The host's view is normally out of the window, taken out when its cover was up. If it still
    // has a superview it stays where it is.
    if (container && !hostView->superview()) {
        // Back in the window in the interface orientation of the moment (it may have turned
        // while the screen was covered).
        if (auto window = std::dynamic_pointer_cast<Window>(container))
            orientWindowView(*hostView, *window, Application::sharedApplication().statusBarOrientation());
        else
            hostView->setFrame(container->bounds());
        // Below the leaving screen, and below whatever lay above it before it was covered (an
        // alert box left over it would otherwise end up under it, unseen and never answered).
        std::shared_ptr<View> below = topView;
        const auto siblings = container->subviews();
        auto position = [&](const std::shared_ptr<View>& view) {
            return std::find(siblings.begin(), siblings.end(), view) - siblings.begin();
        };
        for (const auto& weak : viewsAboveWhilePresenting()[host.get()]) {
            auto sibling = weak.lock();
            // Looks for the lowest of the remembered views still in this container. With the alert
            // at index 0 and the leaving screen at 1, the host's view goes below the alert, giving
            // host, alert, leaving screen.
            if (sibling && sibling->superview() == container && position(sibling) < position(below)) below = sibling;
        }
        container->insertSubview_belowSubview(hostView, below);
    }
    viewsAboveWhilePresenting().erase(host.get());
    // Controllers between the host and the top leave at once, without calls (they are covered).
    for (auto middle = presented; middle && middle != top; middle = middle->presented_) {
        if (middle->isViewLoaded()) middle->view_->removeFromSuperview();
    }

    // The screen under it on show again; animated, no touch reaches either screen until the
    // dismissed one is gone.
    const bool slides = animated && topView;
    const auto change = slides ? ScreenChange::began(kTransitionDuration) : 0;
    auto finish = [host, presented, top, completion, change] {
        ScreenChange::ended(change);
        if (top->isViewLoaded()) top->view_->removeFromSuperview();
        // Undoes each link from the host to the top: for A, B and C, both A to B and B to C, in
        // both directions. The local next keeps a controller alive once the link owning it is
        // reset. This comes before the orientation is settled, so that the dismissed screens no
        // longer have a say in it.
        for (auto link = host; link->presented_;) {
            auto next = link->presented_;
            link->presented_.reset();
            next->presenting_.reset();
            link = next;
        }
        presented->beingDismissed_ = false;
        top->endAppearanceTransition();
        host->endAppearanceTransition();
        host->busy_ = false;
        // The uncovered screen may take the orientation the device was turned to meanwhile.
        if (host->isViewLoaded()) settleInterfaceOrientation(host->view_->window());
        if (completion) completion();
        host->runAfterTransition();
    };
    if (!slides) {
        finish();
        return;
    }
    const Rect frame = topView->frame();
    const bool fade = top->transitionStyle_ == ModalTransitionStyle::CrossDissolve;
    View::animateWithDuration_delay_options_animations_completion(
        kTransitionDuration, 0, kViewAnimationOptionCurveEaseInOut,
        [topView, frame, fade] {
            if (fade) topView->setAlpha(0);
            else topView->setFrame(Rect{frame.origin.x, frame.origin.y + frame.size.height, frame.size.width,
                                        frame.size.height});
        },
        [finish](bool) { finish(); });
}

void ViewController::runAfterTransition() {
    // Stops as soon as a request starts an animated transition and sets busy_; the finish of that
    // transition calls this again for the rest.
    while (!busy_ && !afterTransition_.empty()) {
        auto next = std::move(afterTransition_.front());
        // Taken off the queue before it runs, because an unanimated request finishes inside next()
        // and re-enters this method, which would otherwise run it again.
        afterTransition_.erase(afterTransition_.begin());
        next();
    }
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    const int bit = static_cast<int>(orientation);
    // The orientation's number is the index of its bit in the supported mask: value 3 tests 1 <<
    // 3, that is 8. Zero and below are refused.
    return bit > 0 && (supportedInterfaceOrientations() & (1u << bit)) != 0;
}

namespace {

// The controllers of a window's chain, parents before children, presenters before presented.
void collectChain(const std::shared_ptr<ViewController>& controller, std::vector<std::shared_ptr<ViewController>>& out) {
    if (!controller) return;
    // The list holds strong references, so the rotation callbacks may change children or
    // presentations without upsetting the loops over it.
    out.push_back(controller);
    for (const auto& child : controller->childViewControllers()) collectChain(child, out);
    collectChain(controller->presentedViewController(), out);
}

}  // namespace

bool ViewController::turnDeviceToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    auto& application = Application::sharedApplication();
    auto window = application.keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root || orientation == InterfaceOrientation::Unknown) return false;
    // The device has turned whether or not the screen follows.
    application.setDeviceOrientation(orientation);
    if (orientation == application.statusBarOrientation()) return true;
    auto decider = root->topPresentedViewController();
    if (!decider) decider = root;
    // Only the topmost presented controller is asked; those beneath it turn along without a say.
    // False means the interface stayed as it was.
    if (!decider->shouldAutorotate() || !decider->shouldAutorotateToInterfaceOrientation(orientation)) return false;
    turnInterface(window, root, orientation, duration);
    return true;
}

void ViewController::turnInterface(const std::shared_ptr<Window>& window, const std::shared_ptr<ViewController>& root,
                                   InterfaceOrientation orientation, double duration) {
    std::vector<std::shared_ptr<ViewController>> chain;
    collectChain(root, chain);
    // Each stage runs over the whole chain before the next begins, so every controller has heard
    // of the coming turn before any view changes. The duration is only handed to the callbacks;
    // the views themselves are turned at once.
    for (const auto& controller : chain) controller->willRotateToInterfaceOrientation_duration(orientation, duration);
    Application::sharedApplication().setStatusBarOrientation(orientation);
    for (const auto& controller : chain) {
        // Views of child controllers lie inside a turned view and follow by layout. A covered
        // screen is out of the window and is skipped; dismissal orients it when it comes back.
        if (!controller->isViewLoaded() || controller->view_->superview().get() != window.get()) continue;
        orientWindowView(*controller->view_, *window, orientation);
        // The screens inside take their new sizes before they are told to lay out for the turn.
        controller->view_->layoutIfNeeded();
    }
    for (const auto& controller : chain) controller->willAnimateRotationToInterfaceOrientation_duration(orientation, duration);
    for (const auto& controller : chain) {
        // Read for each controller separately, since they need not all have been in the same
        // orientation before.
        const auto previous = controller->orientation_;
        controller->orientation_ = orientation;
        controller->didRotateFromInterfaceOrientation(previous);
    }
}

void ViewController::settleInterfaceOrientation(const std::shared_ptr<Window>& window) {
    auto& application = Application::sharedApplication();
    if (!window || window != application.keyWindow()) return;
    auto root = window->rootViewController();
    if (!root) return;
    auto decider = root->topPresentedViewController();
    const auto current = application.statusBarOrientation();
    const auto device = application.deviceOrientation();
    auto target = current;
    // The device's orientation wins if the top screen allows it: an interface in portrait with the
    // device in landscape left turns to landscape left.
    if (device != current && device != InterfaceOrientation::Unknown && decider->shouldAutorotate() &&
        decider->shouldAutorotateToInterfaceOrientation(device)) {
        target = device;
    } else if (!decider->shouldAutorotateToInterfaceOrientation(current)) {
        // A screen that refuses the orientation of the moment comes up in the first it allows.
        for (auto allowed : {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight,
                             InterfaceOrientation::LandscapeLeft, InterfaceOrientation::PortraitUpsideDown}) {
            if (decider->shouldAutorotateToInterfaceOrientation(allowed)) {
                target = allowed;
                break;
            }
        }
    }
    if (target != current) turnInterface(window, root, target, 0);
}

void ViewController::adoptInterfaceOrientation(InterfaceOrientation orientation) {
    // Set silently, with no rotation callbacks, because the screen comes up this way rather than
    // turning. A later turn then reports the right previous orientation.
    orientation_ = orientation;
    for (const auto& child : children_) child->adoptInterfaceOrientation(orientation);
}

bool ViewController::rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
    if (orientation == orientation_) return true;
    // Tells controllers only; views and the status bar are not touched. A refusal here stops the
    // call for everything below, while a refusal by a child or the presented controller does not
    // change the result.
    if (!shouldAutorotate() || !shouldAutorotateToInterfaceOrientation(orientation)) return false;
    const auto from = orientation_;
    willRotateToInterfaceOrientation_duration(orientation, duration);
    willAnimateRotationToInterfaceOrientation_duration(orientation, duration);
    orientation_ = orientation;
    didRotateFromInterfaceOrientation(from);
    auto children = children_;
    for (auto& child : children) child->rotateToInterfaceOrientation(orientation, duration);
    if (presented_) presented_->rotateToInterfaceOrientation(orientation, duration);
    return true;
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller does not count as its own; the
    // nearest one above is returned.
    for (auto parent = parent_.lock(); parent; parent = parent->parent_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(parent)) return navigation;
    }
    return nullptr;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    // Reads view_ directly so that passing an event on does not load a view. With no superview the
    // chain goes on to the parent, then to the presenter, and ends with null.
    if (view_) {
        if (auto superview = view_->superview()) return superview;
    }
    if (auto parent = parent_.lock()) return parent;
    return presenting_.lock();
}

}  // namespace platform::ui
