#include "notice/UIWebViewQBNoticeAddition.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/WebView.h"

namespace UIWebViewQBNoticeAddition {

void install() {
    platform::ui::WebView::setScriptDialogHandler(
        [](platform::ui::WebView& webView, platform::ui::WebView::ScriptDialogKind kind, const std::string& message) {
            if (kind != platform::ui::WebView::ScriptDialogKind::Alert) return false;
            webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(webView, message);
            return true;
        });
}

void webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(platform::ui::WebView&, const std::string& message) {
    auto alert = platform::ui::AlertView::alertViewWithClassName("UIAlertView");
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(std::nullopt, message, {}, std::string("OK"), {});
    alert->show();
}

}  // namespace UIWebViewQBNoticeAddition
