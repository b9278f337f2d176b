/*
 * Shows the JavaScript alerts of web pages as native alerts: install() registers one handler,
 * which passes alert messages to the panel function and gives script dialogs of other types an
 * empty answer.
 */
#include "notice/UIWebViewQBNoticeAddition.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/WebView.h"

namespace UIWebViewQBNoticeAddition {

void install() {
    platform::ui::WebView::setScriptDialogHandler(
        [](platform::ui::WebView& webView, const platform::ui::ScriptDialog& dialog) -> platform::ui::ScriptDialogAnswer {
            // Only alerts have a panel; confirm and prompt are declined as the phone's category does.
            if (dialog.type != platform::ui::ScriptDialogType::Alert) return {};
            webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(webView, dialog.message);
            return {true, {}};
        });
}

void webView_runJavaScriptAlertPanelWithMessage_initiatedByFrame(platform::ui::WebView&, const std::string& message) {
    auto alert = platform::ui::AlertView::alertViewWithClassName("UIAlertView");
    // With an empty delegate nobody is told of the tap on OK.
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(std::nullopt, message, {}, std::string("OK"), {});
    alert->show();
}

}  // namespace UIWebViewQBNoticeAddition
