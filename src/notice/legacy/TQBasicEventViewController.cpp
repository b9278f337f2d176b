/*
 * Shows an event notice as a web page above a bar 40 units high with a close button and, for
 * notices with a display interval, a second button that marks the notice as read. viewDidLoad
 * builds the views and starts the page, so notice_ must be set before the view loads. Either
 * button records its answer on the notice, dismisses the screen and asks the notice manager for
 * the next one. The web view callbacks keep the network activity begin and end calls in pairs,
 * with viewWillDisappear closing a load that is cut short.
 */
#include "notice/legacy/TQBasicEventViewController.h"

#include "foundation/UIColorTQAdditions.h"
#include "net/TQNetworkActivity.h"
#include "notice/legacy/TQNoticeResource.h"
#include "notice/legacy/TQNoticeUIManager.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

using platform::graphics::Rect;

namespace {

// Any screen scale above 1 takes the high-resolution picture.
std::shared_ptr<platform::graphics::Image> picture(const char* name) {
    return TQBasicEventViewController::isHighResolutionScreen() ? TQNoticeResource::highImageWithName(name)
                                                                : TQNoticeResource::imageWithName(name);
}

}  // namespace

bool TQBasicEventViewController::isHighResolutionScreen() { return platform::ui::Screen::mainScreen()->scale() > 1.0f; }

void TQBasicEventViewController::viewDidLoad() {
    const Rect bounds = view()->bounds();
    const float w = bounds.size.width;
    const float h = bounds.size.height;
    // The button closures hold the controller weakly, because it owns the buttons and a strong
    // capture would form a cycle.
    std::weak_ptr<TQBasicEventViewController> weak = std::static_pointer_cast<TQBasicEventViewController>(shared_from_this());
    // For a 320 x 480 view the page gets 320 x 440, the bar 277 x 40 at (0, 440) and the close
    // button 43 x 40 at (277, 440).
    webView_ = std::make_shared<platform::ui::WebView>(Rect{0, 0, w, h - 40});
    webView_->setBackgroundColor(platform::graphics::Color::whiteColor());
    webView_->setScalesPageToFit(true);
    webView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    webView_->setDelegate(weak);
    view()->addSubview(webView_);
    tabView_ = std::make_shared<platform::ui::ImageView>(Rect{0, h - 40, w - 43, 40});
    tabView_->setImage(picture("popup_notice_event_popup_bg_01"));
    // The read button is a subview of this image view, so the bar must accept touches for the
    // button to receive them.
    tabView_->setUserInteractionEnabled(true);
    tabView_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleTopMargin | platform::ui::kViewAutoresizingFlexibleBottomMargin);
    closeButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setFrame(Rect{w - 43, h - 40, 43, 40});
    closeButton_->setImage_forState(picture("popup_notice_event_popup_btn_close"), platform::ui::kControlStateNormal);
    closeButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleTopMargin |
                                      platform::ui::kViewAutoresizingFlexibleBottomMargin);
    closeButton_->addTarget_action_forControlEvents({}, "closeButtonTapped:", [weak](platform::ui::Control&, platform::ui::Event*) {
        if (auto self = weak.lock()) self->closeButtonTapped();
    }, platform::ui::kControlEventTouchUpInside);
    view()->addSubview(closeButton_);
    // With an interval of 0 neither the button nor its label is created, and both members stay
    // null.
    if (notice_->displayInterval != 0) {
        noReadButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        noReadButton_->setFrame(Rect{9, 11, 18, 19});
        noReadButton_->setBackgroundImage_forState(picture("popup_notice_event_popup_check_01"), platform::ui::kControlStateNormal);
        noReadButton_->setBackgroundImage_forState(picture("popup_notice_event_popup_check_02"),
                                                   platform::ui::kControlStateHighlighted);
        noReadButton_->addTarget_action_forControlEvents({}, "noReadButtonTapped:", [weak](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) self->noReadButtonTapped();
        }, platform::ui::kControlEventTouchUpInside);
        tabView_->addSubview(noReadButton_);
        noReadMsgLabel_ = std::make_shared<platform::ui::Label>();
        noReadMsgLabel_->setText(
            TQNoticeResource::localizedStringInfo_withLanguage("popup_notice_event_page_msg_later", notice_->language).value_or(""));
        noReadMsgLabel_->setFont(platform::graphics::Font::boldSystemFontOfSize(13));
        noReadMsgLabel_->setTextColor(UIColorTQAdditions::colorWithRGB(0xA2A8B2));
        noReadMsgLabel_->setShadowColor(UIColorTQAdditions::colorWithRGB(0x0C0E11));
        noReadMsgLabel_->setShadowOffset({0, 1});
        noReadMsgLabel_->setBackgroundColor(platform::graphics::Color::clear());
        // Sizing has to follow the text and font, since the frame read next depends on them.
        noReadMsgLabel_->sizeToFit();
        Rect label = noReadMsgLabel_->frame();
        // Centres the label on y = 20, the middle of the bar: a label 16 high starts at 12. At x =
        // 36 it leaves a gap of 9 after the button, which ends at 9 + 18 = 27.
        label.origin = {36, 20 - label.size.height / 2};
        noReadMsgLabel_->setFrame(label);
        tabView_->addSubview(noReadMsgLabel_);
    }
    view()->addSubview(tabView_);
    // Loading starts last, once the delegate is set, so the start callback is received. Without a
    // link the page stays blank.
    if (notice_->linkUrl) webView_->loadRequest(platform::net::URLRequest(*notice_->linkUrl));
}

// Repeats the frames of viewDidLoad for the new bounds, so the 40 and 43 must be changed in both
// places. The web view is left to its autoresizing mask, and the button and label move along with
// the bar. Needs the views from viewDidLoad.
void TQBasicEventViewController::layoutBar() {
    const Rect bounds = view()->bounds();
    tabView_->setFrame(Rect{0, bounds.size.height - 40, bounds.size.width - 43, 40});
    closeButton_->setFrame(Rect{bounds.size.width - 43, bounds.size.height - 40, 43, 40});
}

void TQBasicEventViewController::didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation) { layoutBar(); }

// Sets the delegate again after viewWillDisappear has cleared it, so callbacks work when the
// screen comes back.
void TQBasicEventViewController::viewWillAppear(bool) {
    if (webView_) webView_->setDelegate(std::static_pointer_cast<TQBasicEventViewController>(shared_from_this()));
}

void TQBasicEventViewController::viewWillDisappear(bool) {
    if (!webView_) return;
    // A load still running has begun network activity that no callback will end once the delegate
    // is cleared, so it is ended here. The check must come before stopLoading, and the delegate
    // goes first so that stopping cannot report a failure and end the activity twice.
    if (webView_->isLoading()) TQNetworkActivity::end();
    webView_->setDelegate({});
    webView_->stopLoading();
}

void TQBasicEventViewController::closeButtonTapped() {
    // The notice is marked before the manager is asked for the next one, so its new state is
    // already in place by then. noReadButtonTapped keeps the same order, but marks the notice as
    // read instead of starting its interval.
    notice_->markAsInterval();
    dismissViewControllerAnimated_completion(true, nullptr);
    TQNoticeUIManager::sharedNoticeUIManager()->showNextNotice();
}

void TQBasicEventViewController::noReadButtonTapped() {
    notice_->markAsRead();
    dismissViewControllerAnimated_completion(true, nullptr);
    TQNoticeUIManager::sharedNoticeUIManager()->showNextNotice();
}

bool TQBasicEventViewController::webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView&,
                                                                                   const platform::net::URLRequest& request,
                                                                                   platform::ui::WebViewNavigationType type) {
    // Only tapped links leave for the system's URL handling, and false keeps the event page where
    // it is. Other navigation, such as the first load, continues inside the web view.
    if (type != platform::ui::WebViewNavigationType::LinkClicked) return true;
    platform::ui::Application::sharedApplication().openURL(request.URL());
    return false;
}

// Each begin needs one end, which comes from the finish callback, the failure callback or
// viewWillDisappear.
void TQBasicEventViewController::webViewDidStartLoad(platform::ui::WebView&) { TQNetworkActivity::begin(); }
void TQBasicEventViewController::webViewDidFinishLoad(platform::ui::WebView&) { TQNetworkActivity::end(); }
void TQBasicEventViewController::webView_didFailLoadWithError(platform::ui::WebView&, const platform::foundation::Error&) {
    TQNetworkActivity::end();
}
