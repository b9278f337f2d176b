#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "ui/SPXLoadingViewDelegate.h"

// SPXLoadingView: a white view that stands in for a list while it loads, and turns into a
// network-error view (a picture, the localised "network_error_view_text" and a "Retry" button)
// when loading failed. The caller switches between the two states; the retry button is reported
// to the delegate. The error view is built on the first switch to the error state and kept.
// Main thread only. Tests: tests/ui/panels/SPXLoadingViewTest.cpp
class SPXLoadingView : public platform::ui::View {
public:
    using Rect = platform::graphics::Rect;

    // White background; nothing else shows (the loading state).
    static std::shared_ptr<SPXLoadingView> initWithFrame(const Rect& frame);

    explicit SPXLoadingView(const Rect& frame);
    ~SPXLoadingView() override;
    std::string className() const override { return "SPXLoadingView"; }

    // Hides the error view, if one was made.
    void changeToLoadingView();
    // Builds the error view on first use and shows it.
    void changeToNetworkErrorView();
    // Target of the retry button (touch up inside): sends retryRefreshData to a delegate that
    // answers it.
    void tapRetryAction();

    const std::shared_ptr<platform::ui::View>& errorView() const { return errorView_; }
    void setErrorView(std::shared_ptr<platform::ui::View> view) { errorView_ = std::move(view); }
    std::shared_ptr<SPXLoadingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXLoadingViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void buildErrorView();

    std::shared_ptr<platform::ui::View> errorView_;
    std::weak_ptr<SPXLoadingViewDelegate> delegate_;
};
