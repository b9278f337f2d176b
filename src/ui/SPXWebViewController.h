// SPXWebViewController: the app's own full-screen browser: the page between a top bar (title,
// close) and a bottom bar (back, forward, reload, more), a long-press menu over images, and the
// hand-over of links in the app's own URL schemes to the application.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/WebViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampListErrorView.h"

namespace platform::ui {
class ActionSheet;
class ActivityIndicatorView;
class Button;
class GestureRecognizer;
class Label;
class WebView;
}  // namespace platform::ui

// The long-press menu asks the page, through the bundle script "snaporacore.bundle/script/
// JSTools.js", for the tag names at the pressed point (",A,", ",IMG,"), the link address and the
// image address; it shows only over an image: the link address as its title with "browser_open_link"
// when the image is inside a link, then "browser_save_image", "browser_copy_image" and "Cancel".
// Without the script no menu shows, and a link under the finger is not followed by the press. Saving reads the image off the main thread, the spinner
// running until the photo library answers; an address that yields no image writes nothing.
// Links whose scheme is "snapora", "snaporab", "velmo" or "velmob" are refused: the browser
// dismisses itself and hands the URL to the application's URL entry after the dismissal; from
// then on every load is refused.
// Openers make it with the address and present it modally; it dismisses itself (close button, or
// after handing a link in one of the app's own URL schemes to the application).
// Main thread only. Tests: tests/settings/SettingsBrowserTest.cpp
class SPXWebViewController : public SPXBaseViewController,
                             public platform::ui::WebViewDelegate,
                             public platform::ui::ActionSheetDelegate,
                             public SPXStampListErrorViewDelegate {
public:
    explicit SPXWebViewController(platform::foundation::URL url);
    ~SPXWebViewController() override;
    // Makes a browser for the address (the phone's initWithURL:).
    static std::shared_ptr<SPXWebViewController> initWithURL(const platform::foundation::URL& url);

    std::string className() const override { return "SPXWebViewController"; }

    // The address given at creation; loaded first and again by the error panel's refresh.
    const platform::foundation::URL& url() const { return url_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- Bars ----
    void handleCloseButton();
    void handleBackButton();
    void handleForwardButton();
    void handleRefreshButton();
    void handleOtherActionButton();
    void webViewScrollToTop();
    void tapRefreshButton() override;
    // The address the more menu acts on: the current request's, else the first one.
    std::string currentAddress() const;

    // ---- Long press ----
    void handleLongPressGesture(platform::ui::GestureRecognizer& recognizer);
    // Page coordinates of a point of the web view.
    platform::graphics::Point pagePointForViewPoint(platform::graphics::Point point);
    void openContextualMenuAt(platform::graphics::Point pagePoint);
    void actionSheet_clickedButtonAtIndex(platform::ui::ActionSheet& actionSheet, int buttonIndex) override;
    void saveImageURL(const std::string& address);

    // ---- Web view ----
    bool webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView& webView,
                                                          const platform::net::URLRequest& request,
                                                          platform::ui::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webView_didFailLoadWithError(platform::ui::WebView& webView, const platform::foundation::Error& error) override;

    // The app's own schemes, handed over instead of loaded.
    static bool isApplicationScheme(const std::string& scheme);
    // The text of the bundle script, "" when it is missing.
    static std::string bundleScript();

    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<platform::ui::Button>& forwardButton() const { return forwardButton_; }
    const std::shared_ptr<platform::ui::Button>& refreshButton() const { return refreshButton_; }
    const std::shared_ptr<platform::ui::Button>& otherActionButton() const { return otherActionButton_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<SPXStampListErrorView>& errorView() const { return errorView_; }
    // The last long-press menu made (nullptr before the first one).
    const std::shared_ptr<platform::ui::ActionSheet>& contextualMenu() const { return contextualMenu_; }
    const std::string& selectedLinkURL() const { return selectedLinkURL_; }
    const std::string& selectedImageURL() const { return selectedImageURL_; }
    bool isDontRespondRequest() const { return isDontRespondRequest_; }
    float statusBarDummyGap() const { return statusBarDummyGap_; }

private:
    void refreshMoveButtons();
    void webViewIsLoading(bool loading);

    platform::foundation::URL url_;
    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::Button> backButton_;
    std::shared_ptr<platform::ui::Button> forwardButton_;
    std::shared_ptr<platform::ui::Button> refreshButton_;
    std::shared_ptr<platform::ui::Button> otherActionButton_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<SPXStampListErrorView> errorView_;
    std::shared_ptr<platform::ui::ActionSheet> contextualMenu_;
    std::string selectedLinkURL_;
    std::string selectedImageURL_;
    bool isDontRespondRequest_ = false;
    std::chrono::steady_clock::time_point ignoreLinkClicksUntil_;
    float statusBarDummyGap_ = 20;
};
