#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/net/URLError.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

namespace {

constexpr int kURLErrorFileDoesNotExist = -1100;
constexpr const char* kFailingURLKey = "NSErrorFailingURLStringKey";

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The text of the page's <title> element, trimmed; "" when there is none.
std::string titleOf(const std::string& html) {
    const std::string lower = lowercase(html);
    std::size_t open = lower.find("<title");
    if (open == std::string::npos) return "";
    open = lower.find('>', open);
    if (open == std::string::npos) return "";
    std::size_t close = lower.find("</title", open);
    if (close == std::string::npos) return "";
    return foundation::stringByTrimmingWhitespaceAndNewlines(html.substr(open + 1, close - open - 1));
}

// The script without surrounding blanks and trailing semicolons.
std::string normalized(const std::string& script) {
    std::string text = foundation::stringByTrimmingWhitespaceAndNewlines(script);
    while (!text.empty() && text.back() == ';') text.pop_back();
    return foundation::stringByTrimmingWhitespaceAndNewlines(text);
}

bool isOneOf(const std::string& script, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return script == name; });
}

std::string wholePoints(CGFloat value) { return std::to_string(static_cast<long long>(std::floor(value))); }

net::URLRequest blankRequest(const std::optional<foundation::URL>& baseURL) {
    if (baseURL) return net::URLRequest(*baseURL);
    return net::URLRequest(*foundation::URL::URLWithString("about:blank"));
}

}  // namespace

WebView::WebView() : WebView(Rect()) {}

WebView::WebView(const Rect& frame) : View(frame), scrollView_(std::make_shared<ScrollView>(Rect(Point{}, frame.size))) {
    setBackgroundColor(Color::whiteColor());
    scrollView_->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
}

WebView::~WebView() { dispatch::RunLoop::main().cancelPreviousPerformRequests(this); }

const std::shared_ptr<ScrollView>& WebView::scrollView() {
    if (scrollView_->superview().get() != this) insertSubview_atIndex(scrollView_, 0);
    return scrollView_;
}

void WebView::layoutSubviews() {
    const auto& scroll = scrollView();
    scroll->setFrame(bounds());
    scroll->setContentSize(bounds().size);
}

// ---- Loading ----

bool WebView::navigate(const Page& page, WebViewNavigationType type) {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock();
        delegate && !delegate->webView_shouldStartLoadWithRequest_navigationType(*this, page.request, type)) {
        return false;
    }
    startLoad(page);
    return true;
}

void WebView::loadRequest(const net::URLRequest& request) {
    Page page{request, std::nullopt};
    if (!navigate(page, WebViewNavigationType::Other)) return;
    pushHistory(page);
}

void WebView::loadHTMLString_baseURL(const std::string& html, const std::optional<foundation::URL>& baseURL) {
    Page page{blankRequest(baseURL), html};
    if (!navigate(page, WebViewNavigationType::Other)) return;
    pushHistory(page);
}

void WebView::clickLinkForTesting(const net::URLRequest& request) {
    Page page{request, std::nullopt};
    if (!navigate(page, WebViewNavigationType::LinkClicked)) return;
    pushHistory(page);
}

void WebView::pushHistory(const Page& page) {
    // A new page drops the pages ahead of the current one.
    if (!history_.empty()) history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(current_) + 1, history_.end());
    history_.push_back(page);
    current_ = history_.size() - 1;
}

void WebView::reload() {
    if (history_.empty()) return;
    navigate(history_[current_], WebViewNavigationType::Reload);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    if (navigate(history_[current_ - 1], WebViewNavigationType::BackForward)) --current_;
}

void WebView::goForward() {
    if (!canGoForward()) return;
    if (navigate(history_[current_ + 1], WebViewNavigationType::BackForward)) ++current_;
}

void WebView::startLoad(const Page& page) {
    // A load under way gives way to the new one, as a cancelled load.
    if (loading_) stopLoading();
    request_ = page.request;
    pendingHTML_ = page.html;
    loading_ = true;
    const std::uint64_t generation = ++generation_;
    std::weak_ptr<foundation::Object> weak = weak_from_this();
    dispatch::RunLoop::main().performAfterDelay(this, "webViewLoad", [weak, generation] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->generation_ != generation || !self->loading_) return;
        if (auto delegate = self->delegate()) delegate->webViewDidStartLoad(*self);
        dispatch::RunLoop::main().performAfterDelay(self.get(), "webViewLoad", [weak, generation] {
            if (auto view = std::static_pointer_cast<WebView>(weak.lock())) view->finishLoad(generation);
        }, 0);
    }, 0);
}

void WebView::finishLoad(std::uint64_t generation) {
    if (generation != generation_ || !loading_ || !request_) return;
    auto self = shared_from_this();
    std::string html;
    const foundation::URL& url = request_->URL();
    if (pendingHTML_) {
        html = *pendingHTML_;
    } else if (url.isFileURL()) {
        auto data = foundation::FileManager::defaultManager().contentsAtPath(url.path());
        if (!data) {
            loading_ = false;
            foundation::Error error(foundation::kURLErrorDomain, kURLErrorFileDoesNotExist,
                                    {{kFailingURLKey, url.absoluteString()}});
            if (auto delegate = delegate_.lock()) delegate->webView_didFailLoadWithError(*this, error);
            return;
        }
        html.assign(data->begin(), data->end());
    }
    // A web page: nothing leaves the machine, so it is an empty page.
    title_ = titleOf(html);
    loading_ = false;
    if (auto delegate = delegate_.lock()) delegate->webViewDidFinishLoad(*this);
}

void WebView::stopLoading() {
    if (!loading_) return;
    auto self = shared_from_this();
    loading_ = false;
    ++generation_;
    dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "webViewLoad");
    foundation::Error error(foundation::kURLErrorDomain, net::kURLErrorCancelled,
                            {{kFailingURLKey, request_ ? request_->URL().absoluteString() : std::string()}});
    if (auto delegate = delegate_.lock()) delegate->webView_didFailLoadWithError(*this, error);
}

// ---- Scripts ----

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    const std::string text = normalized(script);
    const Rect b = bounds();
    const Point offset = scrollView()->contentOffset();
    if (isOneOf(text, {"window.innerWidth", "innerWidth", "document.documentElement.clientWidth",
                       "document.body.clientWidth"}))
        return wholePoints(b.size.width);
    if (isOneOf(text, {"window.innerHeight", "innerHeight", "document.documentElement.clientHeight",
                       "document.body.clientHeight"}))
        return wholePoints(b.size.height);
    if (isOneOf(text, {"window.pageXOffset", "pageXOffset", "window.scrollX", "document.body.scrollLeft"}))
        return wholePoints(offset.x);
    if (isOneOf(text, {"window.pageYOffset", "pageYOffset", "window.scrollY", "document.body.scrollTop"}))
        return wholePoints(offset.y);
    if (text == "document.title") return title_;
    if (isOneOf(text, {"document.URL", "window.location.href", "location.href", "document.location.href"}))
        return request_ ? request_->URL().absoluteString() : "";
    return "";
}

namespace {
WebView::ScriptDialogHandler& scriptDialogHandlerSlot() {
    static WebView::ScriptDialogHandler handler;
    return handler;
}
}  // namespace

void WebView::setScriptDialogHandler(ScriptDialogHandler handler) { scriptDialogHandlerSlot() = std::move(handler); }

bool WebView::runScriptDialog(ScriptDialogKind kind, const std::string& message) {
    const ScriptDialogHandler handler = scriptDialogHandlerSlot();
    return handler ? handler(*this, kind, message) : false;
}

}  // namespace platform::ui
