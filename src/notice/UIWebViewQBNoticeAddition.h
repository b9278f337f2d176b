// UIWebView(QBNoticeAddition): a page's JavaScript alert in any web view of the application
// shows an alert without title, with the message and the one button "OK".
// Main thread. Tests: tests/notice/QBBoardViewControllerTest.cpp
#pragma once

#include <string>

namespace platform::ui {
class WebView;
}

namespace UIWebViewQBNoticeAddition {
// Installs the alert for every web view (the web view's script-dialog hook).
void install();
void webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(platform::ui::WebView& webView, const std::string& message);
}  // namespace UIWebViewQBNoticeAddition
