// QBNotificationPageViewController: a page notice, the web page at the notice's contentUrl in a
// rounded popup with a close button and the error panel. Closing, or a tapped link (after its
// command ran), confirms the notice, dismisses the popup and shows the next notice after 0.1 s.
// QBNotificationPageView is its view.
// Main thread. Tests: tests/notice/QBNotificationUIManagerTest.cpp
#pragma once

#include <memory>

#include "notice/QBNotificationInfo.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebViewDelegate.h"

class QBNoticeErrorView;
namespace platform::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class WebView;
}  // namespace platform::ui

// Holds the visible parts and makes no decisions: taps leave through the two closures and load
// events go straight to the delegate, so the view needs no knowledge of the controller.
class QBNotificationPageView : public platform::ui::View {
public:
    // Create the view through this call, which attaches the parts and asks for the first layout.
    // The constructor is public for std::make_shared, but used alone it gives a view with no
    // subviews.
    static std::shared_ptr<QBNotificationPageView> initWithFrame_delegate(const platform::graphics::Rect& frame,
                                                                         std::function<void()> close, std::function<void()> reload,
                                                                         std::weak_ptr<platform::ui::WebViewDelegate> delegate);
    QBNotificationPageView(const platform::graphics::Rect& frame, std::function<void()> close, std::function<void()> reload,
                           std::weak_ptr<platform::ui::WebViewDelegate> delegate);
    std::string className() const override { return "QBNotificationPageView"; }

    void loadRequest(const platform::net::URLRequest& request);
    void stopLoading();
    void startIndicatorAnimating();
    void stopIndicatorAnimating();
    void showErrorUI();
    void hideErrorUI();
    void layoutSubviews() override;

    // These accessors return references to the members, so copy the pointer if it has to outlive
    // the view.
    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::View>& errorView() const { return errorView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicator() const { return indicator_; }

private:
    // Clear card behind the page that exists for its shadow.
    std::shared_ptr<platform::ui::ImageView> backgroundView_;
    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicator_;
    // Has the same frame as the page and is shown and hidden together with the spinner.
    std::shared_ptr<platform::ui::View> indicatorBackgroundView_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    // Fills the card; errorMessageView_ is its child and is centred inside it.
    std::shared_ptr<platform::ui::View> errorView_;
    std::shared_ptr<QBNoticeErrorView> errorMessageView_;
};

// Must be owned by a shared_ptr, because loadView and the link handling call shared_from_this. One
// controller serves one notice for its whole life.
class QBNotificationPageViewController : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
public:
    QBNotificationPageViewController(std::weak_ptr<platform::ui::ViewController> parent,
                                     std::shared_ptr<QBNotificationInfo> notice);
    std::string className() const override { return "QBNotificationPageViewController"; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void closePage();
    // Both buttons take the same path, so closing the page and confirming it are reported alike,
    // with a read result of 0.
    void closeButtonTapped() { closePage(); }
    void isConfirmedButtonTapped() { closePage(); }
    void reloadButtonTapped();

    bool webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView& webView, const platform::net::URLRequest& request,
                                                          platform::ui::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webView_didFailLoadWithError(platform::ui::WebView& webView, const platform::foundation::Error& error) override;

    // Null until loadView has run.
    std::shared_ptr<QBNotificationPageView> pageView() const { return pageView_; }
    const std::shared_ptr<QBNotificationInfo>& notice() const { return notice_; }

private:
    void loadNoticePage();

    // Must not be null: loading and closing read it without a check.
    std::shared_ptr<QBNotificationInfo> notice_;
    // Weak, so the popup does not keep the screen that presents it alive; closePage copes with an
    // expired parent.
    std::weak_ptr<platform::ui::ViewController> parent_;
    // Also set as the controller's view in loadView; this pointer keeps the concrete type for the
    // calls that a plain view lacks.
    std::shared_ptr<QBNotificationPageView> pageView_;
};
