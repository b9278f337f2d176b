// Spinners: styles, hiding while stopped, and the turning spokes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Layer.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::ui;

namespace {

using ActivityIndicatorViewTest = viewtest::UITest;

}  // namespace

TEST_F(ActivityIndicatorViewTest, HiddenWhileStoppedAndTurningWhileAnimating) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->bounds().size, (Size{37, 37}));
    // A new spinner is not animating and hides when stopped by default, so it starts out hidden.
    EXPECT_TRUE(spinner->isHidden());
    spinner->setCenter({160, 200});
    window->addSubview(spinner);

    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_TRUE(spinner->isAnimating());
    run(0.25);
    // The turn is an animation, so it is read from the presentation layer. A quarter turn after
    // 0.25 s means one turn a second, and the tolerance of 0.05 radians allows about 8 ms.
    auto turned = spinner->spokesLayer()->presentationLayer()->valueForKeyPath("transform.rotation.z");
    EXPECT_NEAR(turned.doubleValue(), M_PI / 2, 0.05);

    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // Stopping must remove the animation itself; hiding the view alone would leave the spokes
    // turning unseen.
    EXPECT_EQ(spinner->spokesLayer()->animationForKey(ActivityIndicatorView::kSpinAnimationKey), nullptr);

    spinner->setHidesWhenStopped(false);
    // The setting acts at once on a spinner that is already stopped, without another start or
    // stop.
    EXPECT_FALSE(spinner->isHidden());
    spinner->setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::Gray);
    // The size comes from the style, not from the empty size passed in.
    EXPECT_EQ(spinner->sizeThatFits({}), (Size{20, 20}));
    EXPECT_EQ(spinner->color(), Color::white(0.5f));
}

TEST_F(ActivityIndicatorViewTest, SpokesShowInTheColourGiven) {
    window->setBackgroundColor(Color::whiteColor());
    auto spinner = std::make_shared<ActivityIndicatorView>(Rect(100, 100, 100, 100));
    spinner->setColor(Color::rgb(1, 0, 0));
    window->addSubview(spinner);
    spinner->startAnimating();
    // At scale 1 a pixel in the image matches a point in the window, so view coordinates can be
    // used directly below.
    auto shot = window->snapshotImage(1);
    ASSERT_NE(shot, nullptr);
    int red = 0;
    // The frame runs from 100 to 200, so its centre is (150, 150) and the loops scan the 20 by 20
    // pixels around it.
    for (int y = 140; y < 160; ++y)
        for (int x = 140; x < 160; ++x) {
            auto c = uitest::rgbaAt(*shot->CGImage(), x, y);
            // The white background also has full red, so low green is what tells a spoke apart.
            // Red of opacity a over white has green 255 * (1 - a), which falls below 150 once a
            // passes about 0.41, so faint spokes are not counted.
            if (c.r > 200 && c.g < 150) ++red;
        }
    EXPECT_GT(red, 10);
}
