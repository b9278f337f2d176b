/*
 * Runs an in-app browser page whose views are built in viewDidLoad, which ends by loading the
 * address given at construction. From then on the web view's delegate calls drive the title, the
 * spinner, the back and forward buttons and the error view. Requests with one of the app's own
 * schemes close the page and go to the application delegate instead. A long press asks the page's
 * script what lies under the finger and offers a menu for images, from which a picture can be
 * downloaded on a global queue and written to the photo library. Views are touched on the main
 * queue, and callbacks hold the page weakly.
 */
#include "ui/SPXWebViewController.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "foundation/NSErrorSPXAdditions.h"
#include "foundation/SPXAssetWriter.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIActionSheetSPXAddtions.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/net/URLConnection.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXUILongPressGestureRecognizer.h"

using platform::foundation::URL;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::kControlStateDisabled;
using platform::ui::kControlStateHighlighted;
using platform::ui::kControlStateNormal;

namespace {

// The web view takes the height left between the status bar gap, the top bar and the bottom bar,
// so a change to either bar height moves its edges too.
constexpr CGFloat kTopBarHeight = 33;
constexpr CGFloat kBottomBarHeight = 38;
constexpr CGFloat kCloseWidth = 32;

std::shared_ptr<platform::ui::Button> barButton(const Rect& frame, const char* normal, const char* pressed,
                                                const char* dim, std::function<void()> action) {
    auto button = std::make_shared<platform::ui::Button>(frame);
    button->setImage_forState(SPXSkinManager::classicImageWithName(normal), kControlStateNormal);
    button->setImage_forState(SPXSkinManager::classicImageWithName(pressed), kControlStateHighlighted);
    // Only back and forward pass a dim image, as they are the buttons refreshMoveButtons()
    // disables.
    if (dim) button->setImage_forState(SPXSkinManager::classicImageWithName(dim), kControlStateDisabled);
    // Exclusive touch keeps a second finger from pressing another control while this one is held.
    button->setExclusiveTouch(true);
    button->setShowsTouchWhenHighlighted(true);
    button->addTarget_action_forControlEvents(
        {}, "handleButton:", [action = std::move(action)](platform::ui::Control&, platform::ui::Event*) { action(); },
        platform::ui::kControlEventTouchUpInside);
    return button;
}

}  // namespace

SPXWebViewController::SPXWebViewController(URL url) : url_(std::move(url)) {}

SPXWebViewController::~SPXWebViewController() {
    // webView_ is still null when the page is destroyed before its view was loaded.
    if (webView_) webView_->setDelegate({});
}

std::shared_ptr<SPXWebViewController> SPXWebViewController::initWithURL(const URL& url) {
    return std::make_shared<SPXWebViewController>(url);
}

bool SPXWebViewController::isApplicationScheme(const std::string& scheme) {
    // A request with one of these schemes is handed to the app by the load delegate below; other
    // schemes stay in the web view.
    return scheme == "snapora" || scheme == "snaporab" || scheme == "velmo" || scheme == "velmob";
}

std::string SPXWebViewController::bundleScript() {
    const auto path = platform::foundation::Bundle::mainBundle()->pathForResource("snaporacore.bundle/script/JSTools", "js");
    if (!path) return {};
    // The file is read anew on each call. If it cannot be opened the result is an empty string,
    // the same as for a resource that is absent from the bundle.
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Load ----

void SPXWebViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    auto& application = platform::ui::Application::sharedApplication();
    application.setStatusBarHidden(false);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    statusBarDummyGap_ = 20;
    const CGFloat gap = statusBarDummyGap_;
    // shared_from_this() needs a shared_ptr to own the page already, which initWithURL provides.
    // It could not be called from the constructor.
    auto self = std::static_pointer_cast<SPXWebViewController>(shared_from_this());
    // The page owns its views and these own their handlers, so a handler with a strong pointer
    // would keep the page alive for good. Each one locks the weak pointer and does nothing once
    // the page is gone.
    std::weak_ptr<SPXWebViewController> weak = self;
    auto root = view();
    const Rect bounds = root->bounds();
    root->setBackgroundColor(Color::whiteColor());

    // Top bar: background, title, close button and its separator.
    auto topBar = std::make_shared<platform::ui::View>(Rect(0, gap, bounds.size.width, kTopBarHeight));
    topBar->setBackgroundColor(Color::clear());
    topBar->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    auto topBackground = std::make_shared<platform::ui::ImageView>(topBar->bounds());
    topBackground->setImage(SPXSkinManager::classicImageWithName("browser_bar_bg_top.png"));
    topBackground->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    topBar->addSubview(topBackground);
    const CGFloat barWidth = bounds.size.width;
    auto close = barButton(Rect(barWidth - kCloseWidth, 0, kCloseWidth, kTopBarHeight), "browser_icon_close_normal.png",
                           "browser_icon_close_pressed.png", nullptr, [weak] {
                               if (auto page = weak.lock()) page->handleCloseButton();
                           });
    // The flexible left margin keeps the button at the right edge when the bar's width changes;
    // the separator next to it does the same.
    close->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    topBar->addSubview(close);
    auto line = std::make_shared<platform::ui::ImageView>(Rect(barWidth - kCloseWidth - 2, 0, 2, kTopBarHeight));
    line->setImage(SPXSkinManager::classicImageWithName("browser_icon_close_line.png"));
    line->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
    topBar->addSubview(line);
    // The label ends where the separator begins: with a 320-point bar it is 320 - 32 - 2 - 10 =
    // 276 wide and runs from x 10 to 286.
    titleLabel_ = std::make_shared<platform::ui::Label>(Rect(10, 9, barWidth - kCloseWidth - 2 - 10, 15));
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setTextColor(Color::rgbHex(0x364155));
    titleLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(12));
    titleLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    titleLabel_->setShadowColor(Color::whiteColor());
    titleLabel_->setShadowOffset({0, 1});
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setLineBreakMode(platform::graphics::LineBreakMode::TruncatingTail);
    titleLabel_->setText(SPXLocalizedString("webview_loading"));
    titleLabel_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    topBar->addSubview(titleLabel_);
    // An invisible control over the top 20 points of the bar, ending at the separator so that it
    // leaves the close button free. It is added after the title and so lies above it and gets the
    // touch.
    auto scrollToTop = std::make_shared<platform::ui::Control>(Rect(0, 0, barWidth - kCloseWidth - 2, 20));
    scrollToTop->addTarget_action_forControlEvents(
        {}, "webViewScrollToTop",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weak.lock()) page->webViewScrollToTop();
        },
        platform::ui::kControlEventTouchUpInside);
    topBar->addSubview(scrollToTop);
    root->addSubview(topBar);

    // The page, with the long press and the spinner.
    webView_ = std::make_shared<platform::ui::WebView>(
        Rect(0, gap + kTopBarHeight, bounds.size.width, bounds.size.height - gap - kTopBarHeight - kBottomBarHeight));
    webView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    webView_->setAllowsInlineMediaPlayback(true);
    webView_->setMediaPlaybackRequiresUserAction(false);
    webView_->setScalesPageToFit(true);
    // The delegate is set before the first request, so the callbacks of that load arrive here as
    // well.
    webView_->setDelegate(std::weak_ptr<platform::ui::WebViewDelegate>(self));
    // This recogniser type is used because the web view brings recognisers of its own, which could
    // otherwise prevent the press.
    auto longPress = std::make_shared<SPXUILongPressGestureRecognizer>(
        self, "handleLongPressGesture:", [weak](platform::ui::GestureRecognizer& recognizer) {
            if (auto page = weak.lock()) page->handleLongPressGesture(recognizer);
        });
    longPress->setNumberOfTouchesRequired(1);
    longPress->setMinimumPressDuration(0.5);
    webView_->addGestureRecognizer(longPress);
    activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    // The spinner is a subview of the web view, so its centre is taken from the web view's bounds
    // and not from its frame, which is offset by the gap and the top bar.
    activityIndicator_->setCenter({webView_->bounds().midX(), webView_->bounds().midY()});
    webView_->addSubview(activityIndicator_);
    root->addSubview(webView_);

    // Bottom bar: back, forward, reload and more, 21 points free at both ends.
    auto bottomBar = std::make_shared<platform::ui::View>(
        Rect(0, bounds.size.height - kBottomBarHeight, bounds.size.width, kBottomBarHeight));
    bottomBar->setBackgroundColor(Color::clear());
    bottomBar->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                   platform::ui::kViewAutoresizingFlexibleTopMargin);
    auto bottomBackground = std::make_shared<platform::ui::ImageView>(bottomBar->bounds());
    bottomBackground->setImage(SPXSkinManager::classicImageWithName("browser_bar_bg_bottom.png"));
    bottomBackground->setUserInteractionEnabled(true);
    bottomBackground->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    bottomBar->addSubview(bottomBackground);
    // 152 is the width of four 38-point buttons and 42 the two 21-point ends; the rest is split
    // into three gaps. A width of 320 gives a gap of 42 and buttons at x 21, 101, 181 and 261, the
    // last ending at 299, which is 21 short of the edge.
    const CGFloat step = (bounds.size.width - 152 - 42) / 3;
    CGFloat x = 21;
    auto place = [&](std::shared_ptr<platform::ui::Button> button) {
        bottomBar->addSubview(button);
        // The Rect argument is evaluated before this lambda's body runs, so each button uses the
        // current x and the advance counts for the next one. The order of the four calls is
        // therefore the order from left to right.
        x += 38 + step;
        return button;
    };
    backButton_ = place(barButton(Rect(x, 0, 38, 38), "browser_leftarrow_normal.png", "browser_leftarrow_pressed.png",
                                  "browser_leftarrow_dim.png", [weak] {
                                      if (auto page = weak.lock()) page->handleBackButton();
                                  }));
    forwardButton_ = place(barButton(Rect(x, 0, 38, 38), "browser_leftarrow_right_normal.png",
                                     "browser_leftarrow_right_pressed.png", "browser_leftarrow_right_dim.png", [weak] {
                                         if (auto page = weak.lock()) page->handleForwardButton();
                                     }));
    refreshButton_ = place(barButton(Rect(x, 0, 38, 38), "browser_refresh_normal.png", "browser_refresh_pressed.png",
                                     nullptr, [weak] {
                                         if (auto page = weak.lock()) page->handleRefreshButton();
                                     }));
    otherActionButton_ = place(barButton(Rect(x, 0, 38, 38), "browser_share_normal.png", "browser_share_pressed.png",
                                         nullptr, [weak] {
                                             if (auto page = weak.lock()) page->handleOtherActionButton();
                                         }));
    root->addSubview(bottomBar);

    errorView_ = SPXStampListErrorView::initWithFrame_delegate(
        Rect(0, gap + kTopBarHeight, bounds.size.width, bounds.size.height - gap - 44 - kTopBarHeight),
        std::weak_ptr<SPXStampListErrorViewDelegate>(self));
    // Stays hidden until a load fails with a network error. It is added after the web view and the
    // bars, and raised again when it is shown.
    errorView_->setHidden(true);
    root->addSubview(errorView_);
    // Loading comes last because the delegate callbacks use the title, the spinner and the move
    // buttons without checking them for null.
    webView_->loadRequest(platform::net::URLRequest(url_));
}

void SPXWebViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    auto& application = platform::ui::Application::sharedApplication();
    // Set on each appearance, since viewDidLoad runs once while another screen may have changed
    // the status bar or the navigation bar in between.
    application.setStatusBarStyle(platform::ui::StatusBarStyle::LightContent);
    application.setStatusBarHidden(false);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
}

// ---- Bars ----

void SPXWebViewController::handleCloseButton() { dismissViewControllerAnimated_completion(true, nullptr); }

void SPXWebViewController::handleBackButton() {
    if (webView_ && webView_->canGoBack()) webView_->goBack();
}

void SPXWebViewController::handleForwardButton() {
    if (webView_ && webView_->canGoForward()) webView_->goForward();
}

void SPXWebViewController::handleRefreshButton() {
    // A press during a load is ignored, so it does not restart the page that is still arriving.
    if (webView_ && !webView_->isLoading()) webView_->reload();
}

void SPXWebViewController::webViewScrollToTop() {
    if (webView_) webView_->scrollView()->setContentOffset_animated({0, 0}, true);
}

void SPXWebViewController::tapRefreshButton() {
    if (errorView_) errorView_->setHidden(true);
    // Loads url_, the address the page was opened with, as a new request; the bar's reload button
    // instead repeats the web view's current page.
    if (webView_) webView_->loadRequest(platform::net::URLRequest(url_));
}

std::string SPXWebViewController::currentAddress() const {
    // Before the web view has a request, or when that request's address is empty, the address
    // given at construction stands in.
    if (webView_ && webView_->request() && !webView_->request()->URL().absoluteString().empty())
        return webView_->request()->URL().absoluteString();
    return url_.absoluteString();
}

void SPXWebViewController::handleOtherActionButton() {
    // Taken when the sheet opens and copied into the handler, so the choice applies to the page
    // seen at that moment even if the web view moves on. The handler needs no pointer to this
    // page.
    const std::string address = currentAddress();
    UIActionSheetSPXAddtions::actionSheetWithTitle_message_buttons_showInView_onDismiss_onCancel(
        std::nullopt, std::nullopt, {SPXLocalizedString("webview_go_to_safari"), SPXLocalizedString("webview_copy_url")},
        view(),
        [address](int index) {
            // The index follows the order of the button list above: 0 opens the address outside
            // the app, 1 copies it. Reordering the list means changing both branches.
            if (index == 0) {
                auto url = URL::URLWithString(address);
                auto& application = platform::ui::Application::sharedApplication();
                // An address that does not parse, or that no application can open, leaves the
                // choice without effect.
                if (url && application.canOpenURL(*url)) application.openURL(*url);
            } else if (index == 1) {
                platform::system::Pasteboard::generalPasteboard()->setValue_forPasteboardType(
                    platform::foundation::Value(address), "public.utf8-plain-text");
            }
        },
        nullptr);
}

// ---- Page state ----

void SPXWebViewController::refreshMoveButtons() {
    // This check covers the buttons too, as viewDidLoad creates them together with the web view
    // and before the first load can call back.
    if (!webView_) return;
    backButton_->setEnabled(webView_->canGoBack());
    forwardButton_->setEnabled(webView_->canGoForward());
}

void SPXWebViewController::webViewIsLoading(bool loading) {
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(loading);
    if (loading) {
        titleLabel_->setText(SPXLocalizedString("webview_loading"));
        activityIndicator_->startAnimating();
    } else {
        // The title comes from the loaded document, so it is asked for only after loading has
        // ended. A document without a title leaves the label empty.
        titleLabel_->setText(webView_->stringByEvaluatingJavaScriptFromString("document.title"));
        activityIndicator_->stopAnimating();
    }
}

void SPXWebViewController::webViewDidStartLoad(platform::ui::WebView&) {
    refreshMoveButtons();
    webViewIsLoading(true);
}

void SPXWebViewController::webViewDidFinishLoad(platform::ui::WebView&) {
    refreshMoveButtons();
    webViewIsLoading(false);
}

void SPXWebViewController::webView_didFailLoadWithError(platform::ui::WebView& webView,
                                                        const platform::foundation::Error& error) {
    refreshMoveButtons();
    // A load still under way is stopped first, so that the title and spinner are switched to their
    // idle state afterwards.
    if (webView.isLoading()) webView.stopLoading();
    webViewIsLoading(false);
    // Other errors end the loading state but leave whatever the web view shows in place.
    if (NSErrorSPXAdditions::isNetworkError(error) && errorView_) {
        view()->bringSubviewToFront(errorView_);
        errorView_->updateViewWithErrorType(0);
        errorView_->setHidden(false);
    }
}

bool SPXWebViewController::webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView&,
                                                                            const platform::net::URLRequest& request,
                                                                            platform::ui::WebViewNavigationType type) {
    // Once an address has been handed to the app, later requests are refused while the page is
    // closing, so there is no second handover.
    if (isDontRespondRequest_) return false;
    // Only clicked links are held back by the long press; other kinds of navigation go on during
    // that time.
    if (type == platform::ui::WebViewNavigationType::LinkClicked && std::chrono::steady_clock::now() < ignoreLinkClicksUntil_)
        return false;
    const auto& scheme = request.URL().scheme();
    // A request without a scheme, or with one the app does not own, loads in the web view as
    // usual.
    if (!scheme || !isApplicationScheme(*scheme)) return true;
    isDontRespondRequest_ = true;
    // Copied because the completion runs after this call has returned, when the request reference
    // may no longer be valid.
    const URL handed = request.URL();
    // The handover waits for the dismissal to end, so whatever the app presents for the address
    // does not meet the browser still closing.
    dismissViewControllerAnimated_completion(true, [handed] {
        auto& application = platform::ui::Application::sharedApplication();
        if (auto delegate = application.delegate())
            delegate->application_openURL_sourceApplication_annotation(application, handed, std::string(),
                                                                      platform::foundation::Value());
    });
    return false;
}

// ---- Long press ----

Point SPXWebViewController::pagePointForViewPoint(Point point) {
    const CGFloat viewWidth = webView_->bounds().size.width;
    const CGFloat pageWidth = UIWebViewAdditions::windowSize(*webView_).width;
    // A 980-wide page in a 320-point view gives 3.0625, so the point (100, 200) becomes (306.25,
    // 612.5). The width ratio serves both axes, as the page is scaled evenly. If either width is 0
    // the ratio is 1, which avoids a division by zero.
    const CGFloat ratio = viewWidth > 0 && pageWidth > 0 ? pageWidth / viewWidth : 1;
    return {point.x * ratio, point.y * ratio};
}

void SPXWebViewController::handleLongPressGesture(platform::ui::GestureRecognizer& recognizer) {
    // The page hears the finger too and may take its lifting for a tap on the link under it: a
    // link clicked from the press's start until a moment after it ends is not followed.
    const auto now = std::chrono::steady_clock::now();
    // Each call overwrites the deadline, so the end of the press shortens it: a press that begins
    // at 0 s blocks links until 5 s, and lifting at 1 s moves that to 1.5 s. Movement in between
    // renews the five seconds. The steady clock keeps changes of the system time out of this.
    const auto state = recognizer.state();
    if (state == platform::ui::GestureRecognizerState::Began || state == platform::ui::GestureRecognizerState::Changed)
        ignoreLinkClicksUntil_ = now + std::chrono::seconds(5);
    else
        ignoreLinkClicksUntil_ = now + std::chrono::milliseconds(500);
    // The menu opens once per press, at its start; later states only move the deadline above.
    if (state != platform::ui::GestureRecognizerState::Began || !webView_) return;
    openContextualMenuAt(pagePointForViewPoint(recognizer.locationInView(webView_.get())));
}

void SPXWebViewController::openContextualMenuAt(Point pagePoint) {
    if (!webView_) return;
    // Loading a page discards the functions defined in the one before, so the script is evaluated
    // again at each press. It has to come before the three calls that use it.
    webView_->stringByEvaluatingJavaScriptFromString(bundleScript());
    // The cast drops the fraction, so 306.25 is passed to the script as 306.
    const std::string x = std::to_string(static_cast<long>(pagePoint.x));
    const std::string y = std::to_string(static_cast<long>(pagePoint.y));
    const std::string tags = webView_->stringByEvaluatingJavaScriptFromString("MyAppGetHTMLElementsAtPoint(" + x + "," + y + ");");
    const std::string href = webView_->stringByEvaluatingJavaScriptFromString("MyAppGetLinkHREFAtPoint(" + x + "," + y + ");");
    const std::string src = webView_->stringByEvaluatingJavaScriptFromString("MyAppGetLinkSRCAtPoint(" + x + "," + y + ");");
    // Cleared before the early return, so a press that finds no image does not leave the previous
    // sheet here.
    contextualMenu_ = nullptr;
    // The commas on both sides make whole tag names match: ",A," is found in ",A,IMG,BODY," but
    // not in ",AREA,IMG,". A link without an image under the finger opens no menu.
    if (tags.find(",IMG,") == std::string::npos) return;

    auto sheet = std::make_shared<platform::ui::ActionSheet>();
    sheet->setDelegate(std::weak_ptr<platform::ui::ActionSheetDelegate>(
        std::static_pointer_cast<SPXWebViewController>(shared_from_this())));
    // Both addresses are reset, so an image outside a link does not keep the link of an earlier
    // press.
    selectedLinkURL_.clear();
    selectedImageURL_.clear();
    if (tags.find(",A,") != std::string::npos) {
        selectedLinkURL_ = href;
        sheet->setTitle(href);
        sheet->addButtonWithTitle(SPXLocalizedString("browser_open_link"));
    }
    selectedImageURL_ = src;
    sheet->addButtonWithTitle(SPXLocalizedString("browser_save_image"));
    sheet->addButtonWithTitle(SPXLocalizedString("browser_copy_image"));
    if (sheet->numberOfButtons() > 0) {
        // addButtonWithTitle returns the new button's index, which is 3 when the open-link button
        // is present and 2 when it is not.
        sheet->setCancelButtonIndex(sheet->addButtonWithTitle(SPXLocalizedString("Cancel")));
        sheet->showInView(webView_);
    }
    contextualMenu_ = sheet;
}

void SPXWebViewController::actionSheet_clickedButtonAtIndex(platform::ui::ActionSheet& actionSheet, int buttonIndex) {
    // Choices are told apart by title because their indexes shift: saving is button 1 for an image
    // inside a link and button 0 otherwise. The titles must therefore differ from each other in
    // every language. Cancel matches no branch and does nothing.
    const std::string title = actionSheet.buttonTitleAtIndex(buttonIndex).value_or("");
    if (title == SPXLocalizedString("browser_open_link")) {
        // The web view is told to load the link directly, so this request is not a clicked link
        // and the long-press deadline does not hold it back.
        if (auto url = URL::URLWithString(selectedLinkURL_)) webView_->loadRequest(platform::net::URLRequest(*url));
    } else if (title == SPXLocalizedString("browser_copy_image")) {
        platform::system::Pasteboard::generalPasteboard()->setString(selectedImageURL_);
    } else if (title == SPXLocalizedString("browser_save_image")) {
        saveImageURL(selectedImageURL_);
    }
}

// Saving passes from the main queue to a global queue for the download, then back to the main
// queue for the library. The page is held only weakly, so the save goes on after the browser is
// closed.
void SPXWebViewController::saveImageURL(const std::string& address) {
    activityIndicator_->startAnimating();
    std::weak_ptr<SPXWebViewController> weak = std::static_pointer_cast<SPXWebViewController>(shared_from_this());
    // A quit waits for the photo asked for until the library has it (the hold goes with the last
    // copy of `finished`); while it is only downloaded, a quit that gives up keeps it for the
    // next start.
    auto hold = SPXAssetWriter::holdPendingPhoto();
    // Called on each way out: an address that does not parse, data that is not an image, and the
    // library's answer. It touches the spinner only if the page still exists.
    auto finished = [weak, hold] {
        if (auto page = weak.lock()) page->activityIndicator_->stopAnimating();
    };
    const auto url = URL::URLWithString(address);
    if (!url) {
        finished();
        return;
    }
    // The read blocks, so it runs on a global queue; the photo library answers on the main queue.
    platform::dispatch::DispatchQueue::global()->async([request = platform::net::URLRequest(*url), finished, hold] {
        auto data = platform::net::URLConnection::sendSynchronousRequest(request, nullptr, nullptr);
        // Decoding serves only as a test. The library gets the downloaded bytes themselves, so the
        // picture is not encoded a second time. A failed download has no data and counts as no
        // image.
        const bool isImage = data && platform::graphics::Image::imageWithData(*data) != nullptr;
        if (isImage) {
            // The lambda takes its own copy of the data, because the original is moved into the
            // next block.
            SPXAssetWriter::setKeepableInput(hold, [data] { return SPXAssetWriter::keepPhotoForNextStart(*data, std::nullopt); });
        }
        platform::dispatch::DispatchQueue::main()->async([data = std::move(data), isImage, finished, hold] {
            if (!isImage) {
                finished();
                return;
            }
            // From here the library's write is on its way: nothing more is kept for it.
            SPXAssetWriter::setKeepableInput(hold, nullptr);
            auto library = std::make_shared<platform::photos::AssetsLibrary>();
            // The completion captures the library so that it lives until the write has answered;
            // the local pointer ends with this block. The data can be dereferenced here because
            // isImage is true only when there is some.
            library->writeImageDataToSavedPhotosAlbum_metadata_completionBlock(
                *data, std::nullopt, [library, finished](const auto&...) { finished(); });
        });
    });
}
