/*
 * Checks a white view that covers a screen while it loads and can turn into a network error view
 * with a retry button. Switching states builds the error view on first need and afterwards hides
 * or shows that same one. A tap on the button goes to a delegate, which the view does not keep
 * alive and asks first whether it answers.
 */
#include <memory>

#include "PanelsTestSupport.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/ui/ImageView.h"
#include "ui/SPXLoadingView.h"

using namespace panelstest;
using platform::graphics::Color;

namespace spx_loading_view_test {

class RecordingDelegate : public SPXLoadingViewDelegate {
public:
    // The flag decides what the view hears when it asks whether a retry is handled, while the
    // counter shows whether the call then came.
    explicit RecordingDelegate(bool answers) : answers_(answers) {}
    void retryRefreshData() override { ++retries; }
    bool answersRetryRefreshData() const override { return answers_; }
    int retries = 0;

private:
    bool answers_;
};

// A delegate that implements nothing.
class SilentDelegate : public SPXLoadingViewDelegate {};

class SPXLoadingViewTest : public PanelsTest {
protected:
    void SetUp() override {
        // The base goes first, since the window used below has to be in place.
        PanelsTest::SetUp();
        loading = SPXLoadingView::initWithFrame(Rect{0, 64, 320, 504});
        window->addSubview(loading);
    }

    // Works only after changeToNetworkErrorView(), because the button is inside the error view;
    // at(0) throws if no button is found.
    std::shared_ptr<platform::ui::Button> retryButton() {
        return findAll<platform::ui::Button>(loading->errorView()).at(0);
    }

    std::shared_ptr<SPXLoadingView> loading;
};

}  // namespace spx_loading_view_test
using namespace spx_loading_view_test;

TEST_F(SPXLoadingViewTest, StartsWhiteWithoutAnErrorView) {
    EXPECT_EQ(loading->backgroundColor(), Color::whiteColor());
    EXPECT_FALSE(loading->errorView());
    loading->changeToLoadingView();  // nothing to hide yet
    EXPECT_FALSE(loading->errorView());
}

TEST_F(SPXLoadingViewTest, NetworkErrorViewIsBuiltOnceAndCentredInTheLoadingView) {
    loading->changeToNetworkErrorView();
    auto errorView = loading->errorView();
    ASSERT_TRUE(errorView);
    EXPECT_EQ(errorView->superview(), loading);
    loading->changeToLoadingView();
    EXPECT_TRUE(errorView->isHidden());
    EXPECT_EQ(loading->backgroundColor(), Color::whiteColor());
    loading->changeToNetworkErrorView();
    EXPECT_EQ(loading->errorView(), errorView);
    EXPECT_FALSE(errorView->isHidden());
    EXPECT_EQ(errorView->subviews().size(), 3u) << "picture, text and button, once";

    auto picture = findAll<platform::ui::ImageView>(errorView).at(0);
    EXPECT_EQ(picture->frame(), (Rect{90, 0, 140, 140}));
    auto text = labelWithText(errorView, SPXLocalizedString("network_error_view_text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->frame().origin.y, 155);
    EXPECT_FLOAT_EQ(text->frame().origin.x, (320 - text->frame().size.width) / 2);
    auto button = retryButton();
    EXPECT_EQ(button->titleForState(platform::ui::kControlStateNormal), SPXLocalizedString("Retry"));
    const Rect b = button->frame();
    EXPECT_FLOAT_EQ(b.origin.y, text->frame().origin.y + text->frame().size.height + 15);
    EXPECT_EQ(b.size, (platform::graphics::Size{140, 34.5f}));
    // The error view is as high as its content and sits 10 points above the middle. With a text 20
    // high the button starts at 155 + 20 + 15 = 190 and ends at 224.5, which gives a top of (504 -
    // 224.5) / 2 - 10 = 129.75.
    const float buttonBottom = b.origin.y + b.size.height;
    EXPECT_EQ(errorView->frame(), (Rect{0, (504 - buttonBottom) / 2 - 10, 320, buttonBottom}));
}

TEST_F(SPXLoadingViewTest, RetryReachesOnlyADelegateThatAnswers) {
    loading->changeToNetworkErrorView();

    auto answering = std::make_shared<RecordingDelegate>(true);
    loading->setDelegate(answering);
    tapView(retryButton());
    EXPECT_EQ(answering->retries, 1);

    auto declining = std::make_shared<RecordingDelegate>(false);
    loading->setDelegate(declining);
    tapView(retryButton());
    EXPECT_EQ(declining->retries, 0);

    auto silent = std::make_shared<SilentDelegate>();
    loading->setDelegate(silent);
    tapView(retryButton());  // the default does nothing

    {
        auto gone = std::make_shared<RecordingDelegate>(true);
        loading->setDelegate(gone);
    }
    // The delegate died with the block, so the view must have held it weakly. The next tap finds
    // no delegate and must not fall back to the first one, which is still alive with its count of
    // 1.
    EXPECT_FALSE(loading->delegate());
    tapView(retryButton());
    EXPECT_EQ(answering->retries, 1);
}
