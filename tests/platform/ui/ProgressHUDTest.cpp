// The loading HUD: a planned hide on the clock, cancelled by a show in between; the delegate told
// once; removal from the superview when asked.
#include <gtest/gtest.h>

#include "ViewTestSupport.h"
#include "platform/ui/ProgressHUD.h"

namespace {

class CountingDelegate : public platform::ui::ProgressHUDDelegate {
public:
    void hudWasHidden(platform::ui::ProgressHUD&) override { ++hidden; }
    int hidden = 0;
};

class ProgressHUDTest : public viewtest::UITest {};

TEST_F(ProgressHUDTest, HidesAfterItsDelayUnlessShownAgain) {
    auto delegate = std::make_shared<CountingDelegate>();
    auto hud = std::make_shared<platform::ui::ProgressHUD>(window->bounds());
    hud->setDelegate(delegate);
    hud->setRemoveFromSuperViewOnHide(true);
    window->addSubview(hud);
    hud->show(true);
    run(0.5);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_FLOAT_EQ(hud->alpha(), 1);

    hud->hide_afterDelay(false, 1.0);
    hud->show(false);  // cancels the planned hide
    run(2);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(delegate->hidden, 0);

    hud->hide_afterDelay(true, 1.0);
    run(0.9);
    EXPECT_TRUE(hud->isShowing());
    run(0.6);  // the delay and the fade
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(delegate->hidden, 1);
    EXPECT_EQ(hud->superview(), nullptr);
    hud->hide_afterDelay(false, 0);  // already hidden: no second call
    EXPECT_EQ(delegate->hidden, 1);
}

}  // namespace
