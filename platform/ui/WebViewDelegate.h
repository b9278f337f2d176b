// platform::ui::WebViewDelegate: stands in for the phone's web view delegate (UIWebViewDelegate).
// Every method is optional (the defaults allow every load and do nothing); held weakly.
// Tests: tests/platform/ui/WebViewTest.cpp
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/URLRequest.h"

namespace platform::ui {

class WebView;

// The phone's navigation types (UIWebViewNavigationType).
enum class WebViewNavigationType { LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4,
                                   Other = 5 };

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webView_shouldStartLoadWithRequest_navigationType(WebView& webView, const net::URLRequest& request,
                                                                  WebViewNavigationType navigationType) {
        (void)webView, (void)request, (void)navigationType;
        return true;
    }
    virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
    virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
    virtual void webView_didFailLoadWithError(WebView& webView, const foundation::Error& error) {
        (void)webView, (void)error;
    }
};

}  // namespace platform::ui
