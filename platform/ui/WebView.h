// platform::ui::WebView: the phone's web view (UIWebView) on WPE WebKit, headless. The engine lays
// out, paints, scripts and navigates the pages; this class hands its frames to the view's layer
// and turns its signals into the phone's delegate calls. Nothing here interprets HTML or scripts.
// Reproduced:
// - loadRequest (file, http and https URLs; the request's header fields are passed on; other
//   methods than GET load as GET, logged once) and loadHTMLString_baseURL; request answers the
//   request of the page shown or loading;
// - the delegate, on the main run loop: shouldStartLoadWithRequest:navigationType: for every
//   navigation (link clicked, form submitted, back/forward, reload, resubmitted, other), answered
//   before the engine goes on; then webViewDidStartLoad, and webViewDidFinishLoad once the page
//   has loaded and its first frame is in the layer, or webView:didFailLoadWithError: with the
//   phone's NSURLErrorDomain codes (-999 cancelled, -1003 host not found, -1004 cannot connect,
//   -1001 timed out, -1100 file missing, -1202 untrusted certificate; a URL with an unknown scheme
//   that the delegate allows fails with -1002); a crashed web process fails the load under way
//   (or the page shown) and the next load starts a new one;
// - goBack, goForward, canGoBack, canGoForward, reload, stopLoading and isLoading from the engine;
// - stringByEvaluatingJavaScriptFromString: synchronous for its caller, bounded to 2 s (longer
//   while the view's web process is still starting); the result as a string ("" for undefined,
//   null, a thrown error or the time-out, logged). A script that opens a dialog answers "" at the
//   bound and the dialog reaches its handler afterwards; a script still running at the next load
//   takes its web process with it;
// - the frames: the layer's contents at the view's size times the screen scale (the latest frame
//   wins); the scroll view follows the page's scroll offset and content size, and an offset set
//   on it scrolls the page;
// - touches delivered to the view go to the page as touch events (a tap also clicks, a drag
//   scrolls); while a field of the page has focus the platform Keyboard types into it;
// - script dialogs (alert, confirm, prompt) call the process's dialog handler on the main thread;
//   with none, an alert is logged and returns, a confirm answers NO and a prompt null;
// - cookies: the platform's cookie storage is handed to the engine before each load, and cookies
//   the pages get or set come back into it; HTTPS trusts SNAPORA_CA_BUNDLE besides the system;
// - the user agent is WebKit's own with the app's product token appended;
// - scalesPageToFit, allowsInlineMediaPlayback, mediaPlaybackRequiresUserAction (kept).
// Each view has its own web process (see WebEngine for the thread, context and sandbox).
// Main thread only. Tests: tests/platform/web/WebViewTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/View.h"
#include "platform/ui/WebViewDelegate.h"

namespace platform::graphics {
class Bitmap;
}

namespace platform::ui {

class ScrollView;

enum class ScriptDialogType { Alert, Confirm, Prompt };

// A page's alert(), confirm() or prompt().
struct ScriptDialog {
    ScriptDialogType type = ScriptDialogType::Alert;
    std::string message;
    std::string defaultText;  // prompt only
};

// What the user answered: confirmed for confirm and prompt, text for prompt.
struct ScriptDialogAnswer {
    bool confirmed = false;
    std::string text;
};

class WebView : public View, public KeyInput {
public:
    using ScriptDialogHandler = std::function<ScriptDialogAnswer(WebView&, const ScriptDialog&)>;

    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The handler of every web view's script dialogs (the phone's alert category); nullptr
    // restores the default.
    static void setScriptDialogHandler(ScriptDialogHandler handler);
    // Runs a page's dialog through the installed handler (an alert without one is logged); the
    // engine calls it on the main thread when a page opens a dialog.
    ScriptDialogAnswer answerDialog(const ScriptDialog& dialog);

    // ---- Loading ----
    void loadRequest(const net::URLRequest& request);
    void loadHTMLString_baseURL(const std::string& html, const std::optional<foundation::URL>& baseURL);
    // The request of the page shown or loading; nullopt before the first load.
    const std::optional<net::URLRequest>& request() const { return request_; }
    bool isLoading() const { return loading_; }
    void stopLoading();
    void reload();
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }
    void goBack();
    void goForward();

    // ---- Scripts ----
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);


    // ---- Settings ----
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
    void setAllowsInlineMediaPlayback(bool allows) { allowsInlineMediaPlayback_ = allows; }
    bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
    void setMediaPlaybackRequiresUserAction(bool required) { mediaPlaybackRequiresUserAction_ = required; }

    const std::shared_ptr<ScrollView>& scrollView();
    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;

    // ---- Touches go to the page ----
    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;

    // ---- Typing into the focused field of the page (the Keyboard's input) ----
    bool hasText() const override { return true; }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // Frames the engine has painted into the layer since the view was made (tests, the tour).
    std::uint64_t frameCount() const { return frameCount_; }

    struct Engine;

private:
    friend struct Engine;

    Engine& engine();
    void updateEngineSize();
    void sendTouches(const TouchSet& touches, int phase);
    bool decideNavigation(const std::string& uri, const std::string& method, const net::HTTPHeaderFields& headers,
                          WebViewNavigationType type, bool newWindow);
    void loadStarted();
    void loadFinished();
    void loadFailed(const foundation::Error& error);
    void showFrame(std::shared_ptr<const graphics::Bitmap> frame);
    void pageMetrics(CGFloat offsetX, CGFloat offsetY, CGFloat width, CGFloat height);
    void focusChanged(bool editable);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<Engine> engine_;
    std::optional<net::URLRequest> request_;
    std::optional<net::URLRequest> pendingRequest_;
    std::uint64_t frameCount_ = 0;
    bool loading_ = false;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    bool hasKeyboard_ = false;
    bool scalesPageToFit_ = false;
    bool allowsInlineMediaPlayback_ = false;
    bool mediaPlaybackRequiresUserAction_ = true;
};

}  // namespace platform::ui
