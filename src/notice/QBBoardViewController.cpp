/*
 * Shows a notice board as a web page with a spinner and an error panel laid over it, and dresses
 * it for a navigation bar. viewDidLoad builds the views, hides the overlays and starts the first
 * load through loadURL; from then on the web view's callbacks drive the screen. The should-start
 * callback records the navigation type and catches links the kit handles itself, and the failure
 * callback reads that type to choose between panel and alert. A failure also stores the address
 * that Reload loads again. The header class adds the bar buttons and follows rotation, and the
 * modal wrapper makes that board the root of its own navigation stack.
 */
#include "notice/QBBoardViewController.h"

#include "notice/QBNoticeCommonSettings.h"
#include "notice/QBNoticeErrorView.h"
#include "notice/QBNoticeLinkProcessor.h"
#include "notice/QBNoticeManager.h"
#include "notice/QBNoticeResource.h"
#include "notice/QBNoticeUtil.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/net/URLError.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// The result is in the same coordinates as the given rectangle. With an area of 320 by 416 at the
// origin and a side of 32, x is (320 - 32) / 2 = 144 and y is (416 - 32) / 2 = 192. An area
// smaller than the side gives an offset before the area's origin.
Rect centred(const Rect& around, float side) {
    return Rect{around.origin.x + (around.size.width - side) / 2, around.origin.y + (around.size.height - side) / 2, side, side};
}

// A square area takes the landscape form, since only width < height counts as portrait. The area's
// origin is left out on purpose of the sum: the panel sits inside errorView_, whose own
// coordinates start at zero.
void placePanel(QBNoticeErrorView& panel, const Rect& area) {
    if (area.size.width < area.size.height) panel.setFrameToPortrait();
    else panel.setFrameToLandscape();
    // Read after the orientation call, so that the centring works with the size belonging to the
    // form just chosen; only the origin is changed here.
    Rect frame = panel.frame();
    frame.origin = {(area.size.width - frame.size.width) / 2, (area.size.height - frame.size.height) / 2};
    panel.setFrame(frame);
}

// The caps keep the left and right ends of the picture at their own width while the middle
// stretches, so one image serves buttons of different widths. A missing image gives nullptr, which
// styledButton passes on as the background.
std::shared_ptr<platform::graphics::Image> stretchable(const char* name, float leftCap) {
    auto image = platform::graphics::Image::imageNamed(name);
    return image ? image->resizableImageWithCapInsets(platform::graphics::EdgeInsets{0, leftCap, 0, leftCap}) : nullptr;
}

// Gives the look shared by the bar buttons but no frame, title or action; the caller has to set
// those before the button can be used. The font must be in place before a caller measures the
// title.
std::shared_ptr<platform::ui::Button> styledButton(const char* normal, const char* highlighted, float leftCap) {
    auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // The pressed state has its own background picture, so the automatic change to the image is
    // switched off.
    button->setAdjustsImageWhenHighlighted(false);
    button->setBackgroundImage_forState(stretchable(normal, leftCap), platform::ui::kControlStateNormal);
    button->setBackgroundImage_forState(stretchable(highlighted, leftCap), platform::ui::kControlStateHighlighted);
    button->titleLabel()->setFont(platform::graphics::Font::boldSystemFontOfSize(12));
    button->setTitleColor_forState(Color::whiteColor(), platform::ui::kControlStateNormal);
    button->setTitleShadowColor_forState(Color::rgbHex(0x232933), platform::ui::kControlStateNormal);
    button->titleLabel()->setShadowOffset({0, -1});
    button->setExclusiveTouch(true);
    return button;
}

}  // namespace

// Only stores its arguments. Everything that needs shared_from_this waits for viewDidLoad, because
// no shared_ptr owns the object yet while the constructor runs.
QBBoardViewController::QBBoardViewController(std::string category, std::string documentId)
    : noticeManager_(QBNoticeManager::sharedManager()), documentId_(std::move(documentId)), category_(std::move(category)) {}

// The controller must be owned by a shared_ptr by now, or shared_from_this throws. Subviews are
// added from back to front: web page, spinner background, spinner, error view.
void QBBoardViewController::viewDidLoad() {
    const Rect bounds = view()->bounds();
    // The bar's height is taken off only when there is a navigation controller: a view 480 high
    // with a bar of 44 gives a page 436 high. This is a first frame; layoutBoard sets the frames
    // again from the view's full bounds on appearance.
    float barHeight = 0;
    if (auto navigation = navigationController()) barHeight = navigation->navigationBar()->frame().size.height;
    const Rect r{0, 0, bounds.size.width, bounds.size.height - barHeight};
    webView_ = std::make_shared<platform::ui::WebView>(r);
    webView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    webView_->setScalesPageToFit(true);
    // Set before the first loadURL below, so that the first page already passes through the link
    // check and the spinner callbacks.
    webView_->setDelegate(std::static_pointer_cast<QBBoardViewController>(shared_from_this()));
    view()->addSubview(webView_);
    indicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    indicator_->setHidesWhenStopped(true);
    indicator_->setFrame(centred(r, 32));
    indicator_->setHidden(true);
    indicatorBackgroundView_ = std::make_shared<platform::ui::View>(r);
    indicatorBackgroundView_->setHidden(true);
    view()->addSubview(indicatorBackgroundView_);
    view()->addSubview(indicator_);
    errorView_ = std::make_shared<platform::ui::View>(r);
    errorView_->setBackgroundColor(Color::rgbHex(0xF3F4F6));
    // The controller owns the panel, so a strong pointer in the panel's callback could keep the
    // controller alive through its own member. A tap that comes after the controller has gone does
    // nothing.
    std::weak_ptr<QBBoardViewController> weak = std::static_pointer_cast<QBBoardViewController>(shared_from_this());
    errorMessageView_ = QBNoticeErrorView::initWithDelegate_isPortrate([weak] { if (auto self = weak.lock()) self->reloadButtonTapped(); },
                                                            r.size.width < r.size.height);
    errorView_->addSubview(errorMessageView_);
    placePanel(*errorMessageView_, r);
    view()->addSubview(errorView_);
    // Has to follow the creation of errorView_, which it dereferences. The error view was added
    // last and would otherwise cover the page.
    setHiddenErrorUI(true);
    // An empty id and "0" both mean the list page; an id such as "17" asks for that document's
    // page. When no address comes back, nothing is requested.
    const auto url = documentId_.empty() || documentId_ == "0"
                         ? noticeManager_->boardWebViewURLWithCategory(category_)
                         : noticeManager_->boardContentWebViewURLWithCategory_documentId(category_, documentId_);
    if (url) loadURL(*url);
}

// Shared by the first load, Reload and load commands from kit links, so they all get the same
// cache policy and 20 second timeout. It needs webView_, which exists only after viewDidLoad.
void QBBoardViewController::loadURL(const platform::foundation::URL& url) {
    webView_->loadRequest(platform::net::URLRequest(url, platform::net::URLRequestCachePolicy::UseProtocolCachePolicy, 20));
}

// Runs on each appearance and, in the header class, on rotation. The test on webView_ stands for
// all the views, because viewDidLoad creates them together; before that there is nothing to lay
// out.
void QBBoardViewController::layoutBoard() {
    if (!webView_) return;
    const Rect b = view()->bounds();
    webView_->setFrame(b);
    indicatorBackgroundView_->setFrame(b);
    errorView_->setFrame(b);
    indicator_->setFrame(centred(webView_->frame(), 32));
    // Run again with the new bounds so that the panel changes between its portrait and landscape
    // forms as well as moving to the middle.
    placePanel(*errorMessageView_, b);
}

void QBBoardViewController::viewWillAppear(bool) { layoutBoard(); }

// The network indicator belongs to the whole application, not to this screen. Leaving in the
// middle of a load would otherwise keep it showing over the next screen.
void QBBoardViewController::viewWillDisappear(bool) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
}

unsigned QBBoardViewController::supportedInterfaceOrientations() { return QBNoticeCommonSettings::supportedInterfaceOrientations(); }

// Uses the same settings mask as supportedInterfaceOrientations, so that both ways of asking about
// rotation give the same answer.
bool QBBoardViewController::shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) {
    return QBNoticeUtil::shouldAutorotateToInterfaceOrientation_supportedInterfaceOrientationsMask(
        static_cast<int>(orientation), QBNoticeCommonSettings::supportedInterfaceOrientations());
}

void QBBoardViewController::didReceiveMemoryWarning() { reloadURL_.reset(); }

// True when this controller or the navigation controller around it is what was presented. Both
// have to be tested: for a presented QBBoardModalNavigationController the presented object is the
// wrapper, and a comparison with the board alone would fail. Each link is checked in both
// directions, so a parent or presenter that is showing something else does not count. A board
// pushed on a stack that was not presented gives false.
bool QBBoardViewController::isModal() const {
    auto self = const_cast<QBBoardViewController*>(this);
    if (auto parent = parentViewController(); parent && parent->presentedViewController().get() == this) return true;
    auto navigation = self->navigationController();
    if (navigation) {
        if (auto parent = navigation->parentViewController(); parent && parent->presentedViewController() == navigation) return true;
    }
    if (auto presenting = presentingViewController(); presenting && presenting->presentedViewController().get() == this) return true;
    if (navigation) {
        if (auto presenting = navigation->presentingViewController(); presenting && presenting->presentedViewController() == navigation) {
            return true;
        }
    }
    return false;
}

// The modal test comes first because a board in the modal wrapper has a navigation controller too,
// and popping would not take down a stack whose root it is. A board that is neither presented nor
// on a stack is left as it is.
void QBBoardViewController::close() {
    if (isModal()) {
        dismissViewControllerAnimated_completion(true, nullptr);
    } else if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// Steps back in the web page's history, not in the navigation stack. While the error panel is
// showing the tap is ignored.
void QBBoardViewController::backButtonTapped() {
    if (webView_->canGoBack() && errorView_->isHidden()) webView_->goBack();
}

// The panel is hidden before the load so that the page and its spinner can be seen; if the new
// load fails too, the failure callback may show the panel again.
void QBBoardViewController::reloadButtonTapped() {
    setHiddenErrorUI(true);
    if (reloadURL_) loadURL(*reloadURL_);
}

// Raising the view when it is shown puts it above the spinner and above subviews added after
// viewDidLoad.
void QBBoardViewController::setHiddenErrorUI(bool hidden) {
    errorView_->setHidden(hidden);
    if (!hidden) view()->bringSubviewToFront(errorView_);
}

void QBBoardViewController::startIndicatorAnimating() {
    indicator_->setHidden(false);
    indicatorBackgroundView_->setHidden(false);
    indicator_->startAnimating();
}

// Starts and stops are not counted: one stop hides the spinner and its background however many
// starts came before it.
void QBBoardViewController::stopIndicatorAnimating() {
    indicator_->stopAnimating();
    indicator_->setHidden(true);
    indicatorBackgroundView_->setHidden(true);
}

// Returning false cancels the web view's own load. Kit links are always cancelled, because the
// command has been carried out here; store links are cancelled once handed to the application; all
// other addresses go on to the web view.
bool QBBoardViewController::webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView&,
                                                                              const platform::net::URLRequest& request,
                                                                              platform::ui::WebViewNavigationType type) {
    // Recorded before any branch, since the failure callback gets no navigation type and relies on
    // this value.
    navigationType_ = static_cast<int>(type);
    const std::string text = request.URL().absoluteString();
    if (QBNoticeLinkProcessor::isPIMScheme(text)) {
        // This strong reference keeps the controller alive until the branch returns, even if
        // processing the link or close() drops the last other owner.
        auto self = std::static_pointer_cast<QBBoardViewController>(shared_from_this());
        const auto command = noticeManager_->processLinkWithURL_linkPath(text, QBNoticeLinkPathBoard);
        if (command->isLoadCommand() && command->url()) {
            // loadURL starts a fresh request for the command's address. Text that does not form a
            // URL loads nothing, and the original link is still cancelled.
            if (auto url = platform::foundation::URL::URLWithString(*command->url())) loadURL(*url);
        } else if (command->isCloseCommand()) {
            close();
        }
        return false;
    }
    auto& application = platform::ui::Application::sharedApplication();
    // The scheme is compared exactly, and a URL without one never matches. If the application
    // cannot open the link, it falls through and the web view is allowed to try it.
    if (request.URL().scheme() == std::optional<std::string>("itms-apps") && application.canOpenURL(request.URL())) {
        application.openURL(request.URL());
        return false;
    }
    return true;
}

void QBBoardViewController::webViewDidStartLoad(platform::ui::WebView&) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(true);
    startIndicatorAnimating();
}

void QBBoardViewController::webViewDidFinishLoad(platform::ui::WebView&) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    stopIndicatorAnimating();
}

// The indicators are stopped before any early return, so that errors which show nothing to the
// user still end the spinner.
void QBBoardViewController::webView_didFailLoadWithError(platform::ui::WebView&, const platform::foundation::Error& error) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    stopIndicatorAnimating();
    // The cancelled error and the WebKit one below end here without panel or alert, and reloadURL_
    // keeps its earlier value.
    if (error.code == platform::net::kURLErrorCancelled) return;
    if (error.domain == "WebKitErrorDomain" && error.code == 102) return;
    // A tapped link that fails gets an alert, which leaves the current page in place. For other
    // kinds of navigation the panel covers the page and offers Reload.
    if (navigationType_ != static_cast<int>(platform::ui::WebViewNavigationType::LinkClicked)) {
        setHiddenErrorUI(false);
        // The failing address is looked for in three places in turn: the URL entry of the error,
        // then its string entry, then the web view's current request. Each later source is used
        // only if the earlier ones gave no valid URL.
        const auto& failing = error.userInfo.find(platform::net::kURLErrorFailingURLErrorKey);
        const auto failingText = failing != error.userInfo.end() ? failing->second.stringValue() : std::string();
        auto failingURL = platform::foundation::URL::URLWithString(failingText);
        if (!failingURL) {
            const auto other = error.userInfo.find(platform::net::kURLErrorFailingURLStringErrorKey);
            if (other != error.userInfo.end()) failingURL = platform::foundation::URL::URLWithString(other->second.stringValue());
        }
        if (!failingURL && webView_->request()) failingURL = webView_->request()->URL();
        // Stored even when empty, so that Reload cannot load an address left over from an earlier
        // failure.
        setReloadURL(failingURL);
        return;
    }
    auto alert = platform::ui::AlertView::alertViewWithClassName("UIAlertView");
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        std::nullopt, error.localizedDescription(), {}, QBNoticeResource::localizedStringInfo("notice.close"), {});
    alert->show();
}

// ---- Header screen ----

bool QBBoardHeaderViewController::isLandscapeBounds() {
    // Judged from the view's shape rather than the device: 480 by 268 is landscape, 320 by 416 is
    // not. Equal sides count as landscape, as they do in placePanel.
    const Rect b = view()->bounds();
    return b.size.width >= b.size.height;
}

// The base class lays out the page first. The Close item is then built anew on each appearance, so
// its size fits the shape the view has at that moment.
void QBBoardHeaderViewController::viewWillAppear(bool animated) {
    QBBoardViewController::viewWillAppear(animated);
    setupNavigationBar();
    addCloseButtonNavigationItemWithIsLandscape(isLandscapeBounds());
}

// Changes the navigation controller's bar, which the other screens on the same stack share.
// Without a navigation controller it does nothing.
void QBBoardHeaderViewController::setupNavigationBar() {
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setBackgroundImage_forBarMetrics(
            platform::graphics::Image::imageNamed("QBNotice.bundle/tm_topbar"), platform::ui::BarMetrics::Default);
    }
}

std::shared_ptr<platform::ui::BarButtonItem> QBBoardHeaderViewController::buttonItemWithTitle_isLandscape(
    const std::string& title, std::function<void()> action, bool isLandscape) {
    auto button = isLandscape ? styledButton("QBNotice.bundle/navigation_02_btn_02", "QBNotice.bundle/navigation_02_btn_02_tab", 6)
                              : styledButton("QBNotice.bundle/navigation_btn_02", "QBNotice.bundle/navigation_btn_02_tab", 6);
    button->setTitle_forState(title, platform::ui::kControlStateNormal);
    button->setTitleEdgeInsets(platform::graphics::EdgeInsets{1, 0, 0, 0});
    // The closure does the work of the tap; an empty action is allowed and makes the tap do
    // nothing.
    button->addTarget_action_forControlEvents({}, "close", [action](platform::ui::Control&, platform::ui::Event*) {
        if (action) action();
    }, platform::ui::kControlEventTouchUpInside);
    // The label is given the text directly so that it can be measured at once in the font set by
    // styledButton. The button is 20 wider than the text: a title 30 wide gives a button 50 wide.
    button->titleLabel()->setText(title);
    button->titleLabel()->sizeToFit();
    const float width = button->titleLabel()->frame().size.width + 20;
    button->setFrame(Rect{0, 0, width, isLandscape ? 25.0f : 31.0f});
    return platform::ui::BarButtonItem::itemWithCustomView(button);
}

// Shows an icon instead of a title, so nothing is measured and the size is fixed for each
// orientation: 39 by 25 in landscape, 45 by 31 otherwise.
std::shared_ptr<platform::ui::BarButtonItem> QBBoardHeaderViewController::backButtonItem_isLandscape(std::function<void()> action,
                                                                                                    bool isLandscape) {
    auto button = isLandscape
                      ? styledButton("QBNotice.bundle/navigation_02_btn_01", "QBNotice.bundle/navigation_02_btn_01_tab", 12)
                      : styledButton("QBNotice.bundle/navigation_btn_01", "QBNotice.bundle/navigation_btn_01_02_tab", 13);
    button->setImage_forState(platform::graphics::Image::imageNamed(isLandscape ? "QBNotice.bundle/navigation_icon_05_landscape"
                                                                                : "QBNotice.bundle/navigation_icon_05"),
                              platform::ui::kControlStateNormal);
    button->setImageEdgeInsets(platform::graphics::EdgeInsets{0, isLandscape ? 2.0f : 3.0f, 0, 0});
    button->setFrame(isLandscape ? Rect{0, 0, 39, 25} : Rect{0, 0, 45, 31});
    button->addTarget_action_forControlEvents({}, "backButtonTapped:", [action](platform::ui::Control&, platform::ui::Event*) {
        if (action) action();
    }, platform::ui::kControlEventTouchUpInside);
    return platform::ui::BarButtonItem::itemWithCustomView(button);
}

void QBBoardHeaderViewController::addCloseButtonNavigationItemWithIsLandscape(bool isLandscape) {
    // The navigation item holds the button and the button holds this closure, so a strong pointer
    // to the controller would form an ownership loop.
    std::weak_ptr<QBBoardHeaderViewController> weak = std::static_pointer_cast<QBBoardHeaderViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItem(buttonItemWithTitle_isLandscape(
        QBNoticeResource::localizedStringInfo("notice.close"), [weak] { if (auto self = weak.lock()) self->close(); }, isLandscape));
}

void QBBoardHeaderViewController::addBackButtonNavigationItemWithIsLandscape(bool isLandscape) {
    std::weak_ptr<QBBoardHeaderViewController> weak = std::static_pointer_cast<QBBoardHeaderViewController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(
        backButtonItem_isLandscape([weak] { if (auto self = weak.lock()) self->backButtonTapped(); }, isLandscape));
}

// The Back item follows the web history after each finished page: it is added once when there is a
// page to return to, kept while that stays true, and removed at the start of the history.
void QBBoardHeaderViewController::webViewDidFinishLoad(platform::ui::WebView& webView) {
    QBBoardViewController::webViewDidFinishLoad(webView);
    if (webView.canGoBack()) {
        if (!navigationItem()->leftBarButtonItem()) addBackButtonNavigationItemWithIsLandscape(isLandscapeBounds());
    } else {
        navigationItem()->setLeftBarButtonItem(nullptr);
    }
}

// The button height comes from the orientation being turned to, while layoutBoard works from the
// view's bounds at the time of the call.
void QBBoardHeaderViewController::willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to,
                                                                                    double) {
    setupNavigationBar();
    updateBarButtonItemWitIsLandscape(to == platform::ui::InterfaceOrientation::LandscapeLeft ||
                                      to == platform::ui::InterfaceOrientation::LandscapeRight);
    layoutBoard();
}

// Changes only the height of items already in the bar, to 26 in landscape or 30 otherwise;
// position, width and pictures stay as built. An absent item, or one without a custom view, is
// skipped.
void QBBoardHeaderViewController::updateBarButtonItemWitIsLandscape(bool isLandscape) {
    for (const auto& item : {navigationItem()->leftBarButtonItem(), navigationItem()->rightBarButtonItem()}) {
        if (!item || !item->customView()) continue;
        Rect frame = item->customView()->frame();
        frame.size.height = isLandscape ? 26 : 30;
        item->customView()->setFrame(frame);
    }
}

// ---- Modal wrapper ----

std::shared_ptr<QBBoardModalNavigationController> QBBoardModalNavigationController::initWithCategory_documentId_title(
    const std::string& category, const std::string& documentId, const std::optional<std::string>& title) {
    auto board = std::make_shared<QBBoardHeaderViewController>(category, documentId);
    // An absent title and an empty one are treated alike: both fall back to the category's title.
    board->setTitle(title && !title->empty() ? *title : boardTitleWithCategory(category));
    auto navigation = std::make_shared<QBBoardModalNavigationController>();
    navigation->viewController_ = board;
    // The board becomes the root of the stack, so when this wrapper is presented, isModal
    // recognises it through the navigation controller and Close dismisses the whole wrapper.
    navigation->setViewControllers({board});
    return navigation;
}

// Categories other than "notice" and "help" get the terms title, "terms" and unknown names
// included.
std::string QBBoardModalNavigationController::boardTitleWithCategory(const std::string& category) {
    if (category == "notice") return QBNoticeResource::localizedStringInfo("notice.board_title_notice");
    if (category == "help") return QBNoticeResource::localizedStringInfo("notice.board_title_help");
    return QBNoticeResource::localizedStringInfo("notice.board_title_terms_service");
}
