// Board screens of the notice kit. QBBoardViewController shows one board category ("notice",
// "help", "terms") as the service's web page: the list page, or one document's page. Kit links
// go through the notice manager's link processing, "itms-apps" links open the store, a failed
// page load shows the error panel (Reload loads the failing address again), a failed tapped
// link an alert. QBBoardHeaderViewController adds the kit's bar look with Close and a web Back
// button; QBBoardModalNavigationController wraps it with the board's title for presentation.
// Main thread. Tests: tests/notice/QBBoardViewControllerTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebViewDelegate.h"

class QBNoticeErrorView;
// Declared only by name because the members below are shared_ptrs; code that uses the objects has
// to include the full headers.
class QBNoticeManager;
namespace platform::ui {
class ActivityIndicatorView;
class BarButtonItem;
class WebView;
}  // namespace platform::ui

// Must be owned by a shared_ptr, since viewDidLoad calls shared_from_this. The view members are
// null until viewDidLoad has run, and the methods that show, hide, reload or go back use them
// without a test, layoutBoard excepted.
class QBBoardViewController : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
public:
    // The default id "0" selects the category's list page, as an empty id does.
    QBBoardViewController(std::string category, std::string documentId = "0");
    std::string className() const override { return "QBBoardViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;
    void didReceiveMemoryWarning() override;

    void close();
    // Tells close() whether to dismiss or to pop; it also looks at the enclosing navigation
    // controller.
    bool isModal() const;
    void backButtonTapped();
    // Hides the error view, then loads reloadURL_ if there is one.
    void reloadButtonTapped();
    void setHiddenErrorUI(bool hidden);
    void startIndicatorAnimating();
    void stopIndicatorAnimating();
    // Called by the failure callback with the address to try again; an empty value clears it.
    void setReloadURL(std::optional<platform::foundation::URL> url) { reloadURL_ = std::move(url); }
    const std::optional<platform::foundation::URL>& reloadURL() const { return reloadURL_; }

    // Returns false when the link was dealt with outside the web view, which stops the load there.
    bool webView_shouldStartLoadWithRequest_navigationType(platform::ui::WebView& webView, const platform::net::URLRequest& request,
                                                          platform::ui::WebViewNavigationType type) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webView_didFailLoadWithError(platform::ui::WebView& webView, const platform::foundation::Error& error) override;

    const std::string& category() const { return category_; }
    const std::string& documentId() const { return documentId_; }
    // Null until viewDidLoad, like the two accessors that follow.
    const std::shared_ptr<platform::ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::ui::View>& errorView() const { return errorView_; }
    const std::shared_ptr<QBNoticeErrorView>& errorMessageView() const { return errorMessageView_; }

protected:
    // May be called at any time; it returns at once if the views have not been built.
    void layoutBoard();
    void loadURL(const platform::foundation::URL& url);

    std::shared_ptr<QBNoticeManager> noticeManager_;
    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicator_;
    // Lies between page and spinner, and is shown and hidden together with the spinner.
    std::shared_ptr<platform::ui::View> indicatorBackgroundView_;
    // Covers the page after a failed load and holds errorMessageView_ as its subview.
    std::shared_ptr<platform::ui::View> errorView_;
    std::shared_ptr<QBNoticeErrorView> errorMessageView_;
    std::string documentId_;
    std::string category_;
    // Type of the latest navigation as an integer, overwritten each time the web view asks whether
    // to start a load and read when one fails.
    int navigationType_ = 5;
    // Empty until a load fails in a way that shows the error panel.
    std::optional<platform::foundation::URL> reloadURL_;
};

// Calls the base class first in its overrides, because the bar is adjusted after the page has been
// laid out or its loading state cleared.
class QBBoardHeaderViewController : public QBBoardViewController {
public:
    using QBBoardViewController::QBBoardViewController;
    std::string className() const override { return "QBBoardHeaderViewController"; }

    void viewWillAppear(bool animated) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;

    void setupNavigationBar();
    // Resizes the items already there; it neither adds nor rebuilds any.
    void updateBarButtonItemWitIsLandscape(bool isLandscape);
    void addCloseButtonNavigationItemWithIsLandscape(bool isLandscape);
    // The item goes back in the web history through backButtonTapped and leaves the navigation
    // stack alone.
    void addBackButtonNavigationItemWithIsLandscape(bool isLandscape);
    // The action may be empty. The width is worked out from the title, so the text must be final
    // when this is called.
    std::shared_ptr<platform::ui::BarButtonItem> buttonItemWithTitle_isLandscape(const std::string& title,
                                                                                 std::function<void()> action, bool isLandscape);
    std::shared_ptr<platform::ui::BarButtonItem> backButtonItem_isLandscape(std::function<void()> action, bool isLandscape);

private:
    bool isLandscapeBounds();
};

// Create it through the factory methods: they make the board, set its title and place it as the
// root. An object built directly has no board, and boardViewController() returns null.
class QBBoardModalNavigationController : public platform::ui::NavigationController {
public:
    // The two shorter forms below end up here, with no title and, for the last one, the id "0",
    // which opens the list page.
    static std::shared_ptr<QBBoardModalNavigationController> initWithCategory_documentId_title(
        const std::string& category, const std::string& documentId, const std::optional<std::string>& title);
    static std::shared_ptr<QBBoardModalNavigationController> initWithCategory_documentId(const std::string& category,
                                                                                        const std::string& documentId) {
        return initWithCategory_documentId_title(category, documentId, std::nullopt);
    }
    static std::shared_ptr<QBBoardModalNavigationController> initWithCategory(const std::string& category) {
        return initWithCategory_documentId(category, "0");
    }
    static std::string boardTitleWithCategory(const std::string& category);
    std::string className() const override { return "QBBoardModalNavigationController"; }

    // Gives the board with its own type, so callers need not search the stack and cast.
    const std::shared_ptr<QBBoardHeaderViewController>& boardViewController() const { return viewController_; }

private:
    // Shares ownership of the board with the navigation stack.
    std::shared_ptr<QBBoardHeaderViewController> viewController_;
};
