/*
 * Builds three settings pages in code: a bundled licence text, an acknowledgements page fetched
 * from the web, and the device identifier with a button that copies it. Each page lays out its
 * views in viewDidLoad and hands out only weak references to itself in its callbacks, so the views
 * it owns do not keep it alive. The web page is the one with moving state: load, connection and
 * refresh events decide whether the content, the spinner, the error view or the toast is on top.
 * Its delegates are attached while it is on screen and detached when it leaves.
 */
#include "settings/SPXTextPages.h"

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>
#include <sstream>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIDeviceIdentifierAddition.h"
#include "foundation/UIColorSPXAdditions.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "net/SPXClient.h"
#include "net/SPXReachability.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "settings/SPXSettingsFrame.h"
#include "settings/SPXSkinManager+Settings.h"
#include "skin/SPXSkinManager.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXProgressView.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace SPXSettingsFrame;

// ---- Licence ----

std::string SPXLicenseViewController::licenseText() {
    // A missing resource or a file that cannot be opened gives an empty string, not an error, so
    // the caller has to test for empty.
    const auto path = platform::foundation::Bundle::mainBundle()->pathForResource("License", "txt");
    if (!path) return {};
    // Binary mode keeps the bytes as they are in the file, with no line-end conversion; the whole
    // file is then read into memory in one go.
    std::ifstream in(*path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SPXLicenseViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    setPageTitle(*this, "Open Source License");
    // shared_from_this needs the page to be held by a shared_ptr already, so it is called here and
    // could not be used in a constructor. The back button lives in the page's own view, and a
    // strong capture would form a cycle.
    std::weak_ptr<SPXLicenseViewController> weak =
        std::static_pointer_cast<SPXLicenseViewController>(shared_from_this());
    addBackButton(*this, [weak] {
        if (auto page = weak.lock()) page->dismissCurrentPage();
    });
    SPXSkinManager::setSettingsBackgroundColor(view());
    textView_ = std::make_shared<platform::ui::TextView>(Rect(0, 0, screenWidth(), screenHeight() - 64));
    textView_->setEditable(false);
    textView_->setBackgroundColor(Color::clear());
    // The inset inside the text and the one around the content add up at the top: 16 + 16 leaves
    // 32 points above the first line, which scroll away with the text.
    textView_->setTextContainerInset(EdgeInsets{16, 16, 0, 16});
    textView_->setContentInset(EdgeInsets{16, 0, 0, 0});
    textView_->setShowsVerticalScrollIndicator(false);
    const std::string text = licenseText();
    // Without a licence text the page still opens, with its title and back button over an empty
    // text view.
    if (!text.empty()) textView_->setText(text);
    view()->addSubview(textView_);
}

void SPXLicenseViewController::dismissCurrentPage() {
    // Outside a navigation controller there is nothing to pop and the call does nothing.
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- Special thanks ----

std::string SPXSpecialThanksViewController::specialThanksUrl() { return SPXClient::getAPISpecialThanksURLFormat(); }

SPXSpecialThanksViewController::SPXSpecialThanksViewController() = default;

// The web view and the error view are shared objects that may outlive the page, so they are told
// to forget it. The null checks cover a page destroyed before viewDidLoad created them.
SPXSpecialThanksViewController::~SPXSpecialThanksViewController() {
    reachabilityObserver_.reset();
    if (webView_) webView_->setDelegate({});
    if (errorView_) errorView_->setDelegate({});
}

void SPXSpecialThanksViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    std::weak_ptr<SPXSpecialThanksViewController> weak =
        std::static_pointer_cast<SPXSpecialThanksViewController>(shared_from_this());
    // The handler ignores the notification's content and asks the shared reachability object for
    // the state at the time of delivery. The token is kept in a member because it controls the
    // registration, which the destructor ends.
    reachabilityObserver_ = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        kSPXReachabilityChangedNotification, nullptr, [weak](const platform::foundation::Notification&) {
            if (auto page = weak.lock()) page->reachabilityChanged(SPXReachability::sharedSPXReachability()->m_connect());
        });
    const Rect bounds = view()->bounds();
    view()->setBackgroundColor(Color::rgbHex(0xE3E4E6));
    showNavigationBar(*this, false);
    setPageTitle(*this, SPXLocalizedString("Special Thanks Header"));
    addBackButton(*this, [weak] {
        if (auto page = weak.lock()) page->tapBackButton();
    });
    // The error view and the spinner are both laid out for a height 44 less than the bounds: with
    // bounds of 320 x 568 the error view is 524 high and the spinner's centre is at (160, 262).
    errorView_ = SPXStampListErrorView::initWithFrame_delegate(Rect(0, 0, bounds.size.width, bounds.size.height - 44),
                                                              std::weak_ptr<SPXStampListErrorViewDelegate>(weak.lock()));
    errorView_->setHidden(true);
    view()->addSubview(errorView_);
    // The toast goes in before the web view and so lies beneath it; showNetworkErrorToast has to
    // raise it each time it is shown.
    toastErrorView_ = SPXProgressView::initWithFrame(bounds);
    view()->addSubview(toastErrorView_);
    indicatorView_ = std::make_shared<platform::ui::ActivityIndicatorView>(platform::ui::ActivityIndicatorViewStyle::Gray);
    indicatorView_->setCenter({bounds.size.width / 2, (bounds.size.height - 44) / 2});
    view()->addSubview(indicatorView_);
    webView_ = std::make_shared<platform::ui::WebView>(bounds);
    webView_->setBackgroundColor(Color::rgbHex(0xE3E4E6));
    webView_->setScalesPageToFit(true);
    webView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    // The delegate must be in place before loadPage below, or the start of the first load would go
    // unreported and no spinner would show.
    webView_->setDelegate(std::weak_ptr<platform::ui::WebViewDelegate>(weak.lock()));
    view()->addSubview(webView_);
    // The web view was added last and covers the whole bounds, so the spinner has to be lifted
    // above it.
    view()->bringSubviewToFront(indicatorView_);
    loadPage();
}

void SPXSpecialThanksViewController::loadPage() {
    if (!webView_) return;
    // If the address does not give a URL, no request is made and no load callback follows, so the
    // page stays as it was.
    if (auto url = platform::foundation::URL::URLWithString(specialThanksUrl()))
        webView_->loadRequest(platform::net::URLRequest(*url));
}

// Puts back the delegates that viewWillDisappear cleared, for a return to the page; on the first
// showing it only repeats what viewDidLoad set.
void SPXSpecialThanksViewController::viewWillAppear(bool animated) {
    SPXBaseViewController::viewWillAppear(animated);
    auto self = std::static_pointer_cast<SPXSpecialThanksViewController>(shared_from_this());
    if (webView_) webView_->setDelegate(std::weak_ptr<platform::ui::WebViewDelegate>(self));
    if (errorView_) errorView_->setDelegate(std::weak_ptr<SPXStampListErrorViewDelegate>(self));
}

// Stops the load and detaches the page. With the delegate gone, neither the finish nor the failure
// callback can switch off the network indicator, which belongs to the whole application, so it is
// switched off here by hand.
void SPXSpecialThanksViewController::viewWillDisappear(bool animated) {
    SPXBaseViewController::viewWillDisappear(animated);
    if (webView_) {
        webView_->stopLoading();
        webView_->setDelegate({});
    }
    if (errorView_) errorView_->setDelegate({});
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
}

void SPXSpecialThanksViewController::tapBackButton() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Serves both a tap on refresh and a regained connection. The error view is hidden first; if the
// new load fails on the network again, the failure callback brings it back.
void SPXSpecialThanksViewController::tapRefreshButton() {
    if (errorView_) errorView_->setHidden(true);
    loadPage();
}

// A change that reports a connection reloads the page, even one that had loaded already. A lost
// connection only shows the toast and leaves the current content in place.
void SPXSpecialThanksViewController::reachabilityChanged(bool connected) {
    if (connected) tapRefreshButton();
    else showNetworkErrorToast();
}

void SPXSpecialThanksViewController::showNetworkErrorToast() {
    if (!toastErrorView_) return;
    view()->bringSubviewToFront(toastErrorView_);
    toastErrorView_->setViewType_withText_withText2(2, SPXLocalizedString("Network Error"), std::nullopt);
    if (auto panel = toastErrorView_->backgroundView()) {
        Rect frame = panel->frame();
        frame.origin.y -= 44;
        panel->setFrame(frame);
    }
    toastErrorView_->showWithDuration(3.0f);
}

void SPXSpecialThanksViewController::updateScrollEnabled_ofWebview(bool enabled) {
    if (webView_) webView_->scrollView()->setScrollEnabled(enabled);
}

// Links the user taps open outside the application, and returning false keeps this web view on its
// page. Other navigation, such as the request made by loadPage, is not a link click and proceeds
// here.
bool SPXSpecialThanksViewController::webView_shouldStartLoadWithRequest_navigationType(
    platform::ui::WebView&, const platform::net::URLRequest& request, platform::ui::WebViewNavigationType type) {
    if (type != platform::ui::WebViewNavigationType::LinkClicked) return true;
    platform::ui::Application::sharedApplication().openURL(request.URL());
    return false;
}

// Scrolling stays locked from here until a load finishes. The spinner is raised on each start
// because an earlier failure may have put the error view or the toast above it.
void SPXSpecialThanksViewController::webViewDidStartLoad(platform::ui::WebView&) {
    updateScrollEnabled_ofWebview(false);
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(true);
    view()->bringSubviewToFront(indicatorView_);
    indicatorView_->setHidden(false);
    indicatorView_->startAnimating();
}

void SPXSpecialThanksViewController::webViewDidFinishLoad(platform::ui::WebView&) {
    updateScrollEnabled_ofWebview(true);
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    indicatorView_->setHidden(true);
    indicatorView_->stopAnimating();
}

// Ends the busy state for any error, but only a network error gets the error view and the toast;
// others end without a message. Scrolling stays locked, and is released when a later load
// finishes.
void SPXSpecialThanksViewController::webView_didFailLoadWithError(platform::ui::WebView&,
                                                                  const platform::foundation::Error& error) {
    updateScrollEnabled_ofWebview(false);
    platform::ui::Application::sharedApplication().setNetworkActivityIndicatorVisible(false);
    indicatorView_->setHidden(true);
    indicatorView_->stopAnimating();
    if (!NSErrorSPXAdditions::isNetworkError(error)) return;
    if (errorView_) {
        // The error view is raised before the toast, which raises itself in showNetworkErrorToast;
        // in the opposite order the error view would cover the message.
        view()->bringSubviewToFront(errorView_);
        errorView_->updateViewWithErrorType(0);
        errorView_->setHidden(false);
    }
    showNetworkErrorToast();
}

// ---- Device identifier ----

void SPXSerialNumberCopyViewController::viewDidLoad() {
    SPXBaseViewController::viewDidLoad();
    setPageTitle(*this, SPXLocalizedString("Serial Number"));
    std::weak_ptr<SPXSerialNumberCopyViewController> weak =
        std::static_pointer_cast<SPXSerialNumberCopyViewController>(shared_from_this());
    addBackButton(*this, [weak] {
        if (auto page = weak.lock()) page->dismissCurrentPage();
    });
    const double W = screenWidth();
    const double H = screenHeight();
    SPXSkinManager::setSettingsBackgroundColor(view());

    // Margins of 9 on both sides: on a screen 320 wide the box is 302 wide. The cap insets keep 10
    // points at the left and right ends of the image unstretched.
    auto box = std::make_shared<platform::ui::ImageView>(Rect(9, 15, W - 18, 46));
    UIViewSkin::applySkin(box, SPXSkinModel::skinModelWithImageName(std::string("setting_box04_serial"))
                                   ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(50),
                                                                              SPXSkinModel::skinModelWithColorKey(52)})
                                   ->capInsets(EdgeInsets{0, 10, 0, 10}));
    view()->addSubview(box);
    // Read once and kept, so that tapCopyButton copies exactly the string shown in the label.
    serialNumber_ = UIDeviceIdentifierAddition::uniqueGlobalDeviceIdentifier();
    // The label is a child of the box, so its frame starts at 0, 0 and repeats the box's size; a
    // change to one size must be made to the other.
    auto identifier = std::make_shared<platform::ui::Label>(Rect(0, 0, W - 18, 46));
    identifier->setBackgroundColor(Color::clear());
    identifier->setText(serialNumber_);
    identifier->setTextAlignment(platform::graphics::TextAlignment::Center);
    // All 32 characters stay readable where the font runs wider than the box.
    identifier->setAdjustsFontSizeToFitWidth(true);
    identifier->setMinimumScaleFactor(0.5);
    UIViewSkin::applySkin(identifier, SPXSkinModel::skinModelWithFontKey(22)->color(71));
    box->addSubview(identifier);

    const std::string descriptionText = SPXLocalizedString("Serial Number Description");
    auto descriptionFont = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(16));
    // The text is measured with font key 16 and width W - 42, the same font and width the label
    // gets below. If they differ, the computed height no longer fits the wrapped text. Heights are
    // limited to 1000.
    const auto descriptionSize = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(descriptionText, descriptionFont, Size{static_cast<platform::graphics::CGFloat>(W - 42), 1000});
    // Placed from the box's lower edge: 15 + 46 + 9 puts the top at 70. The button below follows
    // this label in turn, so a longer translation pushes it down.
    auto description = std::make_shared<platform::ui::Label>(Rect(21, box->frame().maxY() + 9, W - 42, descriptionSize.height));
    description->setBackgroundColor(Color::clear());
    description->setTextAlignment(platform::graphics::TextAlignment::Center);
    description->setNumberOfLines(0);
    description->setText(descriptionText);
    UIViewSkin::applySkin(description, SPXSkinModel::skinModelWithFontKey(16)->color(74));
    view()->addSubview(description);

    const std::string copyTitle = SPXLocalizedString("Copy");
    auto copyFont = SPXSkinManager::getFontWithSkinModel(SPXSkinModel::skinModelWithFontKey(22));
    // The title's width plus 24, but at least 94: a title 40 wide would need 64 and gets 94, one
    // 100 wide gets 124. At 94 on a screen 320 wide, centring gives x = 113.
    const double width = std::max<double>(94.0, NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(copyTitle, copyFont, Size{static_cast<platform::graphics::CGFloat>(W), 35}).width + 24);
    copyButton_ = std::make_shared<platform::ui::Button>(Rect((W - width) / 2, description->frame().maxY() + 19, width, 35));
    copyButton_->setTitle_forState(copyTitle, platform::ui::kControlStateNormal);
    UIViewSkin::applySkin(copyButton_, SPXSkinModel::skinModelWithFontKey(22)->color(30));
    // Both states use the same image and colour and differ only in alpha, so a pressed button
    // shows its background at half strength.
    for (const auto& [state, alpha] : {std::pair{platform::ui::kControlStateNormal, 1.0f},
                                       std::pair{platform::ui::kControlStateHighlighted, 0.5f}})
        UIViewSkin::applySkin(copyButton_, SPXSkinModel::skinModelWithImageName(std::string("setting_btn"))
                                               ->color(71)
                                               ->alpha(alpha)
                                               ->capInsets(EdgeInsets{5, 5, 5, 5})
                                               ->destination(SPXSkinImageDestinationBackground)
                                               ->state(state));
    copyButton_->addTarget_action_forControlEvents(
        weak.lock(), "tapCopyButton",
        [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto page = weak.lock()) page->tapCopyButton();
        },
        platform::ui::kControlEventTouchUpInside);
    view()->addSubview(copyButton_);

    // Added last so that it lies above the other views. Its type and text are set once here, and
    // tapCopyButton only has to show it.
    toastView_ = SPXProgressView::initWithFrame(view()->bounds());
    toastView_->setViewType_withText_withText2(1, SPXLocalizedString("Copied"), std::nullopt);
    view()->addSubview(toastView_);
    if (auto panel = toastView_->backgroundView()) {
        Rect frame = panel->frame();
        // Centred on the screen height and then moved up by 44: a panel 100 high on a screen 568
        // high starts at 234 - 44 = 190.
        frame.origin.y = (H - frame.size.height) / 2 - 44;
        panel->setFrame(frame);
    }
}

// Replaces what the general pasteboard held. The string is filled in by viewDidLoad, before the
// button that leads here exists.
void SPXSerialNumberCopyViewController::tapCopyButton() {
    platform::system::Pasteboard::generalPasteboard()->setString(serialNumber_);
    if (toastView_) toastView_->showWithDuration(3.0f);
}

void SPXSerialNumberCopyViewController::dismissCurrentPage() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
