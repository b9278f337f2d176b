// Alert shortcuts: the self-closing message, the buttons of each kind, errors that show or not,
// the spinner alert.
#include <gtest/gtest.h>

#include "foundation/UIAlertViewSPXAdditions.h"
#include "foundation/NSErrorSPXAdditions.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::ui::AlertOverlayWindow;
namespace alerts = UIAlertViewSPXAdditions;

// The overlay window outlives a single test, so it is reset first and an alert left open, like the
// confirmation below, does not reach the next test.
class UIAlertViewSPXAdditionsTest : public viewtest::UITest {
protected:
    void TearDown() override {
        AlertOverlayWindow::resetForTesting();
        UITest::TearDown();
    }
};

TEST_F(UIAlertViewSPXAdditionsTest, MessageClosesItselfAfterOneSecond) {
    auto alert = alerts::showMessage("Saved");
    // Looks at 0.5 and then at 1.5 seconds, well to either side of the one-second limit, so small
    // timing differences and the closing animation don't matter.
    run(0.5);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->numberOfButtons(), 0);
    EXPECT_FALSE(alert->title().has_value());
    run(1.0);
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(UIAlertViewSPXAdditionsTest, ButtonsOfEachKindAndDismiss) {
    auto ok = alerts::showAlert("Done");
    EXPECT_EQ(ok->numberOfButtons(), 1);
    EXPECT_EQ(ok->buttonTitleAtIndex(0), "OK");
    // The single OK button is an ordinary one, not a cancel button, hence the index -1.
    EXPECT_EQ(ok->cancelButtonIndex(), -1);
    alerts::dismiss(*ok);
    run(0.5);
    EXPECT_FALSE(ok->isVisible());

    auto confirm = alerts::showConfirm_delegate("Delete?", {});
    // The titles are looked up through the alert's own indices, so the test fixes the role of each
    // button and not its position.
    EXPECT_EQ(confirm->buttonTitleAtIndex(confirm->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(confirm->buttonTitleAtIndex(confirm->firstOtherButtonIndex()), "OK");
    EXPECT_EQ(confirm->message(), "Delete?");
}

TEST_F(UIAlertViewSPXAdditionsTest, ErrorsShowTheirAlertTextUnlessUnexpected) {
    platform::foundation::Error network("NSURLErrorDomain", -1009);
    // Confirms that the chosen code is on the expected side of the split; otherwise the check of
    // the alert would test the wrong branch.
    ASSERT_FALSE(NSErrorSPXAdditions::isUnexpectedError(network));
    auto alert = alerts::showError(network);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), NSErrorSPXAdditions::localizedDescriptionMarlo(network));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");

    platform::foundation::Error unexpected(NSErrorSPXAdditions::kMRClientErrorDomain, 55555);
    ASSERT_TRUE(NSErrorSPXAdditions::isUnexpectedError(unexpected));
    // An unexpected error gives a null pointer instead of an alert, so callers have to test the
    // result before using it.
    EXPECT_EQ(alerts::showError(unexpected), nullptr);
}

TEST_F(UIAlertViewSPXAdditionsTest, ActivityAlertHoldsARunningSpinnerAndIsNotShown) {
    auto alert = alerts::activityAlertViewWithMessage("Loading");
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(alert->numberOfButtons(), 0);
    std::shared_ptr<platform::ui::ActivityIndicatorView> spinner;
    // The spinner is searched for among the direct subviews only; nesting it inside another view
    // would make the assertion below fail. The centre is compared as fixed coordinates, so a new
    // alert layout needs a new point here.
    for (auto& subview : alert->subviews()) {
        if (auto found = std::dynamic_pointer_cast<platform::ui::ActivityIndicatorView>(subview)) spinner = found;
    }
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->center(), (platform::graphics::Point{140, 70}));
}

}  // namespace
