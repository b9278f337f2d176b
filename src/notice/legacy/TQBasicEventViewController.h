// TQBasicEventViewController: the older module's event page: the event-link notice's page above
// a bottom bar with a close button (postpones the notice) and, for notices with a display
// interval, a "don't show again" box (marks it read); either way the popup sequence goes on.
// Main thread. Tests: tests/notice/TQNoticeManagerTest.cpp
#pragma once

#include <memory>

#include "notice/legacy/TQNoticeItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebViewDelegate.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class WebView;
}  // namespace platform::ui

class TQBasicEventViewController : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
public:
    explicit TQBasicEventViewController(std::shared_ptr<TQNoticeItem> notice) : notice_(std::move(notice)) {}
    std::string className() const override { return "TQBasicEventViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) override { return true; }
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;

    void closeButtonTapped();
    void noReadButtonTapped();
    static bool isHighResolutionScreen();

    bool webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView& webView, const platform::net::URLRequest& request,
                                                          platform::ui::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webView_didFailLoadWithError(platform::ui::WebView& webView, const platform::foundation::Error& error) override;

    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::Button>& noReadButton() const { return noReadButton_; }
    const std::shared_ptr<platform::ui::Label>& noReadMsgLabel() const { return noReadMsgLabel_; }

private:
    void layoutBar();

    std::shared_ptr<TQNoticeItem> notice_;
    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<platform::ui::ImageView> tabView_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::Button> noReadButton_;
    std::shared_ptr<platform::ui::Label> noReadMsgLabel_;
};
