/*
 * Shows one notice's web page in a rounded card and ends the notice when the user closes it or
 * follows a link. loadView builds the view and gives it two closures and a delegate, all holding
 * the controller weakly. viewWillAppear starts the request, the delegate callbacks then switch the
 * spinner and the error panel, and viewWillDisappear detaches the delegate and stops the load. The
 * close button and a tapped link both end in closePage. loadView must have run before the loading,
 * reload and delegate steps, because they use pageView_ directly.
 */
#include "notice/QBNotificationPageViewController.h"

#include "notice/QBNoticeErrorView.h"
#include "notice/QBNoticeManager.h"
#include "notice/QBNotificationUIManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/net/URLError.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// Leaves 6 points at the left and right and 30 at the top and bottom: bounds of 320 x 480 give a
// 308 x 420 card at (6, 30). The constructor and layoutSubviews both use it, so the card, the page
// and the error panel share one rectangle.
Rect contentRect(const Rect& bounds) { return Rect{6, 30, bounds.size.width - 12, bounds.size.height - 60}; }

// The page is not pulled past its ends and shows no scroll bars. The web engine scrolls the page
// itself and stops at its ends; the page's scroll view, which follows it, keeps these settings
// for anyone who scrolls it.
void fixScrolling(platform::ui::WebView& web) {
    const auto& scroll = web.scrollView();
    scroll->setBounces(false);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
}

// Clipping is what cuts the content to the rounded corners. It would also cut off a shadow cast by
// the same view, which is why the shadow belongs to a separate view behind the page.
void roundedFrame(platform::ui::View& view) {
    view.setClipsToBounds(true);
    view.layer()->setCornerRadius(10);
    view.layer()->setBorderWidth(2);
    view.layer()->setBorderColor(Color::rgb(1, 1, 1, 0.9f));
}

}  // namespace

// The frames given here are starting values that layoutSubviews replaces; the spinner and the
// close button get their first frame there. Only errorMessageView_ gets its parent here, the other
// parts are attached by initWithFrame_delegate.
QBNotificationPageView::QBNotificationPageView(const Rect& frame, std::function<void()> close, std::function<void()> reload,
                                               std::weak_ptr<platform::ui::WebViewDelegate> delegate)
    : View(frame) {
    const Rect c = contentRect(bounds());
    backgroundView_ = std::make_shared<platform::ui::ImageView>(c);
    // The page's drop shadow, cast by the card behind the web view.
    backgroundView_->setClipsToBounds(false);
    backgroundView_->setOpaque(false);
    backgroundView_->layer()->setCornerRadius(10);
    backgroundView_->setBackgroundColor(Color::clear());
    backgroundView_->layer()->setShadowRadius(4);
    backgroundView_->layer()->setShadowOffset(platform::graphics::Size(1.5f, 1.5f));
    backgroundView_->layer()->setShadowOpacity(0.5f);
    // The card is clear, so it has no filled shape to cast a shadow from; the explicit path
    // supplies one. The path is in the card's own coordinates, hence its bounds and not its frame.
    backgroundView_->layer()->setShadowPath(platform::graphics::Path::withRect(backgroundView_->bounds()));
    webView_ = std::make_shared<platform::ui::WebView>(c);
    webView_->setBackgroundColor(Color::clear());
    // The page is not zoomed to fit; webViewDidFinishLoad instead rewrites the page's own viewport
    // tag to the width of this view.
    webView_->setScalesPageToFit(false);
    webView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    webView_->setDelegate(std::move(delegate));
    fixScrolling(*webView_);
    roundedFrame(*webView_);
    indicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    indicator_->setHidesWhenStopped(true);
    indicator_->setHidden(true);
    indicatorBackgroundView_ = std::make_shared<platform::ui::View>(c);
    indicatorBackgroundView_->setHidden(true);
    closeButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setImage_forState(platform::graphics::Image::imageNamed("QBNotice.bundle/notice_btn_close_normal"),
                                    platform::ui::kControlStateNormal);
    closeButton_->setImage_forState(platform::graphics::Image::imageNamed("QBNotice.bundle/notice_btn_close_pressed"),
                                    platform::ui::kControlStateSelected);
    closeButton_->addTarget_action_forControlEvents({}, "closeButtonTapped:",
                                                    [close](platform::ui::Control&, platform::ui::Event*) {
                                                        // An empty std::function throws when called, so a
                                                        // view built without a close handler just ignores
                                                        // the tap.
                                                        if (close) close();
                                                    },
                                                    platform::ui::kControlEventTouchUpInside);
    errorView_ = std::make_shared<platform::ui::View>(c);
    errorView_->setBackgroundColor(Color::rgbHex(0xF3F4F6));
    roundedFrame(*errorView_);
    // The card's shape, not the device orientation, picks the variant: 308 x 420 is portrait, and
    // a square counts as landscape. layoutSubviews repeats the same test, so change both together.
    errorMessageView_ = QBNoticeErrorView::initWithDelegate_isPortrate(std::move(reload), c.size.width < c.size.height);
    errorView_->addSubview(errorMessageView_);
    errorView_->setHidden(true);
}

std::shared_ptr<QBNotificationPageView> QBNotificationPageView::initWithFrame_delegate(
    const Rect& frame, std::function<void()> close, std::function<void()> reload,
    std::weak_ptr<platform::ui::WebViewDelegate> delegate) {
    auto view = std::make_shared<QBNotificationPageView>(frame, std::move(close), std::move(reload), std::move(delegate));
    // Later subviews lie on top. The spinner covers the page, the error panel covers both, and the
    // close button stays above everything so that the notice can be closed during loading and
    // after a failure.
    for (const auto& subview : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             view->backgroundView_, view->webView_, view->indicatorBackgroundView_, view->indicator_, view->errorView_,
             view->closeButton_}) {
        view->addSubview(subview);
    }
    view->bringSubviewToFront(view->closeButton_);
    view->setNeedsLayout();
    return view;
}

void QBNotificationPageView::loadRequest(const platform::net::URLRequest& request) { webView_->loadRequest(request); }

// The delegate goes first so that cancelling the load cannot call back into a controller whose
// view is leaving the screen. Only the constructor sets a delegate, so this view reports no more
// loads afterwards.
void QBNotificationPageView::stopLoading() {
    webView_->setDelegate({});
    webView_->stopLoading();
}

void QBNotificationPageView::startIndicatorAnimating() {
    indicator_->setHidden(false);
    indicatorBackgroundView_->setHidden(false);
    indicator_->startAnimating();
}

// Hiding on stop applies to the spinner alone; its background has to be hidden by hand or it would
// stay over the page.
void QBNotificationPageView::stopIndicatorAnimating() {
    indicator_->stopAnimating();
    indicator_->setHidden(true);
    indicatorBackgroundView_->setHidden(true);
}

void QBNotificationPageView::showErrorUI() { errorView_->setHidden(false); }
void QBNotificationPageView::hideErrorUI() { errorView_->setHidden(true); }

// Derives each frame from the current bounds, so a rotation or resize needs no other code. With
// bounds of 320 x 480 the 32-point spinner lands at (144, 224), the centre of the card, and the
// close button at (280, 16), over the card's top right corner.
void QBNotificationPageView::layoutSubviews() {
    const Rect c = contentRect(bounds());
    fixScrolling(*webView_);
    webView_->setFrame(c);
    backgroundView_->setFrame(c);
    // The shadow path does not follow the frame, so it is rebuilt here, and only after setFrame,
    // since it reads the new bounds.
    backgroundView_->layer()->setShadowPath(platform::graphics::Path::withRect(backgroundView_->bounds()));
    indicator_->setFrame(Rect{c.origin.x + (c.size.width - 32) / 2, c.origin.y + (c.size.height - 32) / 2, 32, 32});
    indicatorBackgroundView_->setFrame(c);
    closeButton_->setFrame(Rect{bounds().size.width - 40, 16, 40, 40});
    errorView_->setFrame(c);
    // The variant is chosen first because it sets the panel's size, which is read back below to
    // centre it. The origin is relative to errorView_, so the card's own offset is left out: a 200
    // x 100 panel in a 308 x 420 card goes to (54, 160).
    if (c.size.width < c.size.height) errorMessageView_->setFrameToPortrait();
    else errorMessageView_->setFrameToLandscape();
    Rect panel = errorMessageView_->frame();
    panel.origin = {(c.size.width - panel.size.width) / 2, (c.size.height - panel.size.height) / 2};
    errorMessageView_->setFrame(panel);
}

QBNotificationPageViewController::QBNotificationPageViewController(std::weak_ptr<platform::ui::ViewController> parent,
                                                                   std::shared_ptr<QBNotificationInfo> notice)
    : notice_(std::move(notice)), parent_(std::move(parent)) {}

void QBNotificationPageViewController::loadView() {
    Rect frame = platform::ui::Screen::mainScreen()->bounds();
    const auto orientation = platform::ui::Application::sharedApplication().statusBarOrientation();
    const bool landscape = orientation == platform::ui::InterfaceOrientation::LandscapeLeft ||
                           orientation == platform::ui::InterfaceOrientation::LandscapeRight;
    // The screen may report portrait bounds while the interface is in landscape: 320 x 480 then
    // becomes 480 x 320. Bounds that are already wider than high are left alone.
    if (landscape && frame.size.width < frame.size.height) std::swap(frame.size.width, frame.size.height);
    // The controller owns the view and the view owns the closures, so a strong pointer here would
    // make a cycle and neither would be freed. shared_from_this also requires that a shared_ptr
    // already owns the controller.
    std::weak_ptr<QBNotificationPageViewController> weak =
        std::static_pointer_cast<QBNotificationPageViewController>(shared_from_this());
    pageView_ = QBNotificationPageView::initWithFrame_delegate(
        frame, [weak] { if (auto self = weak.lock()) self->closeButtonTapped(); },
        [weak] { if (auto self = weak.lock()) self->reloadButtonTapped(); }, weak);
    pageView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    setView(pageView_);
}

// Sends nothing when the address is missing, empty or cannot be parsed. It serves both the first
// load and the reload button.
void QBNotificationPageViewController::loadNoticePage() {
    if (!notice_->contentUrl || notice_->contentUrl->empty()) return;
    const auto url = platform::foundation::URL::URLWithString(*notice_->contentUrl);
    if (!url) return;
    pageView_->loadRequest(platform::net::URLRequest(*url, platform::net::URLRequestCachePolicy::UseProtocolCachePolicy, 20));
}

void QBNotificationPageViewController::viewWillAppear(bool) { loadNoticePage(); }
void QBNotificationPageViewController::viewWillDisappear(bool) { pageView_->stopLoading(); }

// Confirms and removes the notice before the next one is asked for. If the parent is already gone
// only the dismissal is skipped; the confirmation and the next notice still happen.
void QBNotificationPageViewController::closePage() {
    QBNoticeManager::sharedManager()->onShowNotificationWithId_readResult(notice_->noticeId(), 0);
    auto display = QBNotificationUIManager::sharedManager();
    display->removeNotificationInfo(notice_);
    if (auto parent = parent_.lock()) platform::ui::PopupPresenter::dismissPopupViewControllerOf_animationType(parent, 0);
    // The delayed block holds the UI manager weakly and does not use this controller, which may be
    // destroyed after the dismissal without stopping the next notice.
    std::weak_ptr<QBNotificationUIManager> weak = display;
    platform::dispatch::DispatchQueue::main()->after(QBNotificationUIManager::kNextNoticeDelay, [weak] {
        if (auto self = weak.lock()) self->showNextNotice();
    });
}

// The panel is hidden before the new attempt; another failure brings it back through
// webView_didFailLoadWithError.
void QBNotificationPageViewController::reloadButtonTapped() {
    pageView_->hideErrorUI();
    loadNoticePage();
}

bool QBNotificationPageViewController::webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView&,
                                                                                         const platform::net::URLRequest& request,
                                                                                         platform::ui::WebViewNavigationType type) {
    // Anything but a tapped link, including the request sent by loadNoticePage, loads normally in
    // the page.
    if (type != platform::ui::WebViewNavigationType::LinkClicked) return true;
    auto self = std::static_pointer_cast<QBNotificationPageViewController>(shared_from_this());  // outlives the close
    // The link is handed over while the notice is still current, since closePage removes it.
    // Returning false afterwards keeps the web view from also opening the link inside the popup.
    QBNotificationUIManager::sharedManager()->moveToLinkInPageNoticeWithURL(request.URL().absoluteString());
    closePage();
    return false;
}

// Both indicators start here and not in loadNoticePage, so an address that leads to no request
// never leaves a spinner running.
void QBNotificationPageViewController::webViewDidStartLoad(platform::ui::WebView&) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(true);
    pageView_->startIndicatorAnimating();
}

void QBNotificationPageViewController::webViewDidFinishLoad(platform::ui::WebView& webView) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    pageView_->stopIndicatorAnimating();
    // The cast drops the fraction, so a page 308 points wide gives "308" and not "308.000000" in
    // the script. An existing viewport tag has its whole content replaced by this width.
    const std::string width = std::to_string(static_cast<int>(webView.bounds().size.width));
    webView.stringByEvaluatingJavaScriptFromString(
        "var meta = document.querySelector('meta[name=viewport]'); if (!meta) {var viewport = document.createElement('meta'); "
        "viewport.setAttribute('content', 'width=" + width + ";'); document.head.appendChild(viewport);} else { "
        "meta.setAttribute('content', 'width=" + width + ";', false);}");
}

void QBNotificationPageViewController::webView_didFailLoadWithError(platform::ui::WebView&, const platform::foundation::Error& error) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    // A cancelled load, for instance one replaced by a newer request, is no failure to show the
    // user. The network indicator is already off by then, since it is cleared before this test.
    if (error.code == platform::net::kURLErrorCancelled) return;
    pageView_->showErrorUI();
    pageView_->stopIndicatorAnimating();
}
