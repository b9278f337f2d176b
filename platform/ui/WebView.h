// platform::ui::WebView: the stand-in for the phone's web view (UIWebView). It renders no pages
// and fetches nothing from the network, but answers what its callers read.
// Reproduced:
// - loadRequest and loadHTMLString_baseURL: the delegate's shouldStartLoad (navigation type
//   "other"; NO leaves everything as it was), then, on the main run loop's next turns,
//   webViewDidStartLoad and webViewDidFinishLoad; isLoading in between; request answers the page's
//   request. A file URL loads the file (a missing one fails with NSURLErrorDomain -1100); a web
//   URL loads an empty page, since nothing leaves the machine; stopLoading during a load fails it
//   with NSURLErrorDomain -999, as on the phone;
// - the history: goBack, goForward (navigation type back-forward), canGoBack, canGoForward,
//   reload (navigation type reload); a new load drops the pages ahead;
// - a link tapped in the page (clickLinkForTesting, for tests and the tour) asks the delegate with
//   navigation type "link clicked" and loads when allowed;
// - stringByEvaluatingJavaScriptFromString for what callers read: "window.innerWidth" and
//   "window.innerHeight" (the view's size in whole points), "window.pageXOffset" and
//   "window.pageYOffset" (the scroll view's offset), "document.title" (the <title> of the page),
//   "document.URL" / "window.location.href"; any other script answers "" (as the phone does for
//   a script whose result is not a string);
// - scalesPageToFit, allowsInlineMediaPlayback, mediaPlaybackRequiresUserAction (kept), and the
//   scroll view the page sits in (a subview filling the web view; its content is the page's
//   size, the view's size here).
// Main thread only. Tests: tests/platform/ui/WebViewTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/View.h"
#include "platform/ui/WebViewDelegate.h"

namespace platform::ui {

class ScrollView;

class WebView : public View {
public:
    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Loading ----
    void loadRequest(const net::URLRequest& request);
    void loadHTMLString_baseURL(const std::string& html, const std::optional<foundation::URL>& baseURL);
    // The request of the page shown or loading; nullopt before the first load.
    const std::optional<net::URLRequest>& request() const { return request_; }
    bool isLoading() const { return loading_; }
    void stopLoading();
    void reload();
    bool canGoBack() const { return current_ > 0; }
    bool canGoForward() const { return current_ + 1 < history_.size() && !history_.empty(); }
    void goBack();
    void goForward();

    // A link in the page is tapped: the delegate decides, and the page loads when allowed.
    void clickLinkForTesting(const net::URLRequest& request);

    // ---- Scripts ----
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // ---- Script dialogs ----
    // A page's alert(), confirm() and prompt() go to one handler for every web view of the
    // process (installed by whoever shows such dialogs); the answer is whether the user accepted
    // (read for confirm and prompt). Without a handler a dialog is dismissed at once: NO.
    enum class ScriptDialogKind { Alert, Confirm, Prompt };
    using ScriptDialogHandler = std::function<bool(WebView&, ScriptDialogKind, const std::string& message)>;
    static void setScriptDialogHandler(ScriptDialogHandler handler);
    // A page script asks for a dialog (the engine's hook; tests call it directly).
    bool runScriptDialog(ScriptDialogKind kind, const std::string& message);

    // ---- Settings ----
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool allows) { allowsInlineMediaPlayback_ = allows; }
    bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
    void setMediaPlaybackRequiresUserAction(bool required) { mediaPlaybackRequiresUserAction_ = required; }

    const std::shared_ptr<ScrollView>& scrollView();
    void layoutSubviews() override;

private:
    struct Page {
        net::URLRequest request;
        std::optional<std::string> html;  // given by loadHTMLString_baseURL
    };

    // Asks the delegate, then loads page; answers whether the load started.
    bool navigate(const Page& page, WebViewNavigationType type);
    void pushHistory(const Page& page);
    void startLoad(const Page& page);
    void finishLoad(std::uint64_t generation);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::optional<net::URLRequest> request_;
    std::vector<Page> history_;
    std::size_t current_ = 0;
    std::string title_;
    std::optional<std::string> pendingHTML_;
    std::uint64_t generation_ = 0;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
    bool allowsInlineMediaPlayback_ = false;
    bool mediaPlaybackRequiresUserAction_ = true;
};

}  // namespace platform::ui
