// The read-only settings pages: the open-source licence text and the special-thanks web page.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/WebViewDelegate.h"
#include "ui/SPXBaseViewController.h"
#include "ui/SPXStampListErrorView.h"

namespace platform::ui {
class ActivityIndicatorView;
class Button;
class TextView;
class WebView;
}  // namespace platform::ui
class SPXProgressView;

// SPXLicenseViewController: the bundle's "License.txt" (UTF-8) in a text view that cannot be
// edited, under the literal title "Open Source License". A missing or empty file leaves the page
// empty. Main thread only. Tests: tests/settings/SettingsPagesTest.cpp
class SPXLicenseViewController : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXLicenseViewController"; }
    void viewDidLoad() override;
    void dismissCurrentPage();
    const std::shared_ptr<platform::ui::TextView>& textView() const { return textView_; }
    // The licence text, "" when the resource is missing or unreadable.
    static std::string licenseText();

private:
    std::shared_ptr<platform::ui::TextView> textView_;
};

// SPXSerialNumberCopyViewController: the installation's device identifier (lower-case MD5 hex),
// read once when the view is built, and a Copy button that puts it on the general pasteboard and
// shows the "Copied" notice for 3 s. Main thread only. Tests: tests/settings/SettingsPagesTest.cpp
class SPXSerialNumberCopyViewController : public SPXBaseViewController {
public:
    std::string className() const override { return "SPXSerialNumberCopyViewController"; }
    void viewDidLoad() override;
    void tapCopyButton();
    void dismissCurrentPage();
    const std::string& serialNumber() const { return serialNumber_; }
    const std::shared_ptr<platform::ui::Button>& copyButton() const { return copyButton_; }
    const std::shared_ptr<SPXProgressView>& toastView() const { return toastView_; }

private:
    std::string serialNumber_;
    std::shared_ptr<platform::ui::Button> copyButton_;
    std::shared_ptr<SPXProgressView> toastView_;
};

// SPXSpecialThanksViewController: the content web site's "/font/specialthanks" page without a
// toolbar. Links tapped in it open in the system browser; a network error shows the error panel
// and the "Network Error" notice for 3 s; the panel's refresh, or the network coming back,
// reloads the page (observed from the first load of the view). The page cannot scroll while a
// load runs.
// Main thread only. Tests: tests/settings/SettingsBrowserTest.cpp
class SPXSpecialThanksViewController : public SPXBaseViewController,
                                       public platform::ui::WebViewDelegate,
                                       public SPXStampListErrorViewDelegate {
public:
    SPXSpecialThanksViewController();
    ~SPXSpecialThanksViewController() override;
    std::string className() const override { return "SPXSpecialThanksViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void tapBackButton();
    void tapRefreshButton() override;
    void reachabilityChanged(bool connected);
    void showNetworkErrorToast();
    void updateScrollEnabled_ofWebview(bool enabled);

    bool webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView& webView,
                                                          const platform::net::URLRequest& request,
                                                          platform::ui::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webView_didFailLoadWithError(platform::ui::WebView& webView, const platform::foundation::Error& error) override;

    static std::string specialThanksUrl();
    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<SPXStampListErrorView>& errorView() const { return errorView_; }
    const std::shared_ptr<SPXProgressView>& toastErrorView() const { return toastErrorView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }

private:
    void loadPage();

    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicatorView_;
    std::shared_ptr<SPXStampListErrorView> errorView_;
    std::shared_ptr<SPXProgressView> toastErrorView_;
    platform::foundation::ObserverToken reachabilityObserver_;
};
