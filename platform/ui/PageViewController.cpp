/*
 * Shows one child controller at a time and lets a swipe replace it with a neighbour from the data
 * source. Both setViewControllers and a finished pan store the new page in pages_ and then call
 * showPage, which swaps the child controllers and their views. A page set before the view is
 * loaded waits in pages_ until viewDidLoad shows it. The swap itself is immediate, also when
 * animated is true.
 */
#include "platform/ui/PageViewController.h"

#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace platform::ui {

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation)
    : style_(style), orientation_(orientation) {}

PageViewController::~PageViewController() = default;

void PageViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    root->setClipsToBounds(true);
    // The controller owns the recognizer through pan_, so a strong pointer in the handler would
    // form a cycle and keep both alive. shared_from_this needs the controller to be owned by a
    // shared_ptr already.
    std::weak_ptr<PageViewController> weakSelf = std::static_pointer_cast<PageViewController>(shared_from_this());
    // The tap's handler does nothing; the recognizer is there to be attached to the view and
    // handed out by gestureRecognizers.
    tap_ = std::make_shared<TapGestureRecognizer>(std::weak_ptr<foundation::Object>(), "", [](GestureRecognizer&) {});
    pan_ = std::make_shared<PanGestureRecognizer>(std::weak_ptr<foundation::Object>(), "handlePan:",
                                                  [weakSelf](GestureRecognizer& recognizer) {
                                                      auto self = weakSelf.lock();
                                                      auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
                                                      if (self && pan) self->handlePan(*pan);
                                                  });
    root->addGestureRecognizer(tap_);
    root->addGestureRecognizer(pan_);
    if (!pages_.empty()) showPage(pages_.front());
}

std::vector<std::shared_ptr<GestureRecognizer>> PageViewController::gestureRecognizers() {
    // The recognizers are created in viewDidLoad, so without this the caller could get null
    // pointers.
    loadViewIfNeeded();
    return {tap_, pan_};
}

void PageViewController::showPage(const std::shared_ptr<ViewController>& page) {
    if (!isViewLoaded() || !page) return;
    auto self = std::static_pointer_cast<PageViewController>(shared_from_this());
    // Stays null for the first page, or when the page shown is already the only child; the steps
    // for the outgoing page are then skipped.
    std::shared_ptr<ViewController> old;
    for (const auto& child : childViewControllers())
        if (child != page) old = child;
    const bool visible = isVisible();
    if (page->parentViewController() != self) addChildViewController(page);
    if (old) {
        old->willMoveToParentViewController(nullptr);
        // Appearance calls are sent only while this controller is visible, and they nest: outgoing
        // begins, incoming begins, outgoing ends, incoming ends.
        if (visible) old->beginAppearanceTransition(false, false);
    }
    auto pageView = page->view();
    pageView->setFrame(view()->bounds());
    if (visible) page->beginAppearanceTransition(true, false);
    if (pageView->superview() != view()) view()->addSubview(pageView);
    if (old) {
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        if (visible) old->endAppearanceTransition();
        // The outgoing controller leaves its parent only after its view is gone and its
        // disappearance has ended.
        old->removeFromParentViewController();
    }
    if (visible) page->endAppearanceTransition();
    page->didMoveToParentViewController(self);
}

void PageViewController::setViewControllers_direction_animated_completion(const Pages& pages, Direction,
                                                                          bool animated,
                                                                          std::function<void(bool)> completion) {
    if (pages.empty() || !pages.front()) return;
    // Only the first controller is used; further ones in the list are ignored.
    pages_ = {pages.front()};
    showPage(pages_.front());
    if (!completion) return;
    // For an animated change the completion is posted to the main run loop instead of being called
    // from inside this function.
    if (animated)
        dispatch::RunLoop::main().post([completion] { completion(true); });
    else
        completion(true);
}

void PageViewController::handlePan(PanGestureRecognizer& pan) {
    // Nothing moves during the drag; the decision is made once, when the pan ends.
    if (pan.state() != GestureRecognizerState::Ended || pages_.empty()) return;
    const auto root = view();
    if (!root->isUserInteractionEnabled()) return;
    const bool horizontal = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    const Point moved = pan.translationInView(root.get());
    const Point speed = pan.velocityInView(root.get());
    const CGFloat distance = horizontal ? moved.x : moved.y;
    const CGFloat velocity = horizontal ? speed.x : speed.y;
    const CGFloat extent = horizontal ? root->bounds().size.width : root->bounds().size.height;
    // Either measure is enough: on a view 300 points wide, a drag of 100 points or a speed of 500
    // turns the page.
    if (std::fabs(distance) < extent / 3 && std::fabs(velocity) < 500) return;
    auto source = dataSource_.lock();
    if (!source) return;
    // A copy, so the page stays alive even if the data source changes pages_ during the call.
    const auto current = pages_.front();
    // A swipe towards the start (right or down) shows the page before.
    auto next = distance > 0 ? source->pageViewController_viewControllerBeforeViewController(*this, current)
                             : source->pageViewController_viewControllerAfterViewController(*this, current);
    // Without a neighbour on that side the current page stays and the delegate hears nothing.
    if (!next) return;
    // Saved before pages_ is overwritten, because the delegate is told which page was left.
    const Pages previous = pages_;
    pages_ = {next};
    showPage(next);
    if (auto delegate = delegate_.lock())
        delegate->pageViewController_didFinishAnimating_previousViewControllers_transitionCompleted(*this, true, previous,
                                                                                                    true);
}

}  // namespace platform::ui
