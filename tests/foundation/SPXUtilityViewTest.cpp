// Screen and view members of the toolbox: the top window, transforms between orientations, a
// layer turned with its animation, and the loose transform comparison.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::graphics::Rect;
using platform::ui::Transform3D;

// The base class supplies the window and the run() calls that let animation time pass.
class SPXUtilityViewTest : public viewtest::UITest {};

// A window that reports any class name it is given. This lets a test imitate the system's alert
// overlay, which the search recognises by its name.
class NamedWindow : public platform::ui::Window {
public:
    NamedWindow(std::string name, const Rect& frame) : Window(frame), name_(std::move(name)) {}
    std::string className() const override { return name_; }

private:
    std::string name_;
};

TEST_F(SPXUtilityViewTest, TopWindowSkipsAlertOverlaysHiddenAndSmallerWindows) {
    EXPECT_EQ(SPXUtility::currentTopWindow(), window);
    // Visible and as large as the main window, so only the class name can rule it out.
    auto overlay = std::make_shared<NamedWindow>("_UIAlertOverlayWindow", window->frame());
    overlay->setHidden(false);
    // Visible and with an ordinary name, so only its 320 x 40 size can rule it out.
    auto small = std::make_shared<NamedWindow>("Banner", Rect{0, 0, 320, 40});
    small->setHidden(false);
    EXPECT_EQ(SPXUtility::currentTopWindow(), window);
    auto cover = std::make_shared<NamedWindow>("Cover", window->frame());
    cover->setHidden(false);
    EXPECT_EQ(SPXUtility::currentTopWindow(), cover);
    // Hiding is enough to drop a window from the search; the object itself still exists.
    cover->setHidden(true);
    EXPECT_EQ(SPXUtility::currentTopWindow(), window);
}

TEST_F(SPXUtilityViewTest, TransformBetweenOrientationsFollowsTheTable) {
    struct Case {
        int next, current;
        double angle;
    };
    for (const Case& c : {Case{1, 2, M_PI}, Case{1, 3, M_PI / 2}, Case{1, 4, -M_PI / 2}, Case{2, 3, -M_PI / 2},
                          Case{3, 1, -M_PI / 2}, Case{3, 4, M_PI}, Case{4, 2, -M_PI / 2}, Case{4, 3, M_PI}}) {
        const Transform3D t = SPXUtility::makeTransformForOrientation_currentOrientation(c.next, c.current);
        // Compared loosely because sine and cosine of M_PI are not exactly 0 and -1 in floating
        // point, so equality could fail on tiny remainders.
        EXPECT_TRUE(SPXUtility::compareTransform3DEqualToTransform_withTransform(t, Transform3D::makeRotation(c.angle)))
            << c.next << " from " << c.current;
    }
    // Equal orientations need no turn, and a value outside 1 to 4 on either side gives the
    // identity as well.
    EXPECT_EQ(SPXUtility::makeTransformForOrientation_currentOrientation(3, 3), Transform3D::identity());
    EXPECT_EQ(SPXUtility::makeTransformForOrientation_currentOrientation(5, 1), Transform3D::identity());
    EXPECT_EQ(SPXUtility::makeTransformForOrientation_currentOrientation(1, 0), Transform3D::identity());
}

TEST_F(SPXUtilityViewTest, RotationAnimatesAndKeepsTheEndTransform) {
    auto layer = platform::ui::Layer::layer();
    layer->setBounds(Rect{0, 0, 10, 10});
    window->layer()->addSublayer(layer);
    const Transform3D start = Transform3D::makeScale(2, 2);
    const Transform3D turn = Transform3D::makeRotation(M_PI / 2);
    SPXUtility::rotateAnimation_fromTransform_rotTransfrom(*layer, start, turn);
    // The layer holds the end value at once: start first, then the turn. The animation changes
    // only what the presentation layer shows.
    EXPECT_EQ(layer->transform(), start.concat(turn));
    ASSERT_EQ(layer->animationKeys().size(), 1u);
    // After 0.1 seconds the turn is still under way; after 0.4 in total it has ended and removed
    // itself. Since the layer already holds the end value, it does not jump back.
    run(0.1);
    EXPECT_NE(layer->presentationLayer()->transform(), start.concat(turn));
    run(0.3);
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->presentationLayer()->transform(), start.concat(turn));
}

TEST_F(SPXUtilityViewTest, HiddenStatusBarHasNoHeight) {
    EXPECT_EQ(SPXUtility::statusBarHeight(), 20);
    platform::ui::Application::sharedApplication().setStatusBarHidden(true);
    // Hidden is a case of its own: a visible bar with height 0 gives 40 on iOS 8.4.
    EXPECT_EQ(SPXUtility::statusBarHeight(), 0);
    // The application object is shared, so the bar is shown again for whatever runs next.
    platform::ui::Application::sharedApplication().setStatusBarHidden(false);
    EXPECT_EQ(SPXUtility::statusBarHeight(), 20);
}

TEST_F(SPXUtilityViewTest, TransformComparisonTruncatesToTwoDecimals) {
    Transform3D a, b;
    // Both values are cut to 0.12; rounding would give 0.12 and 0.13 and make them differ.
    a.m12 = 0.123;
    b.m12 = 0.129;
    EXPECT_TRUE(SPXUtility::compareTransform3DEqualToTransform_withTransform(a, b));
    a.m12 = 0.12;
    b.m12 = 0.13;
    EXPECT_FALSE(SPXUtility::compareTransform3DEqualToTransform_withTransform(a, b));
    // Scaled by 100 for two decimals, 1e9 would not fit a 32-bit integer, so this guards the
    // comparison of large translations. Setting m12 back to 0.12 leaves no other difference.
    a.m41 = b.m41 = 1e9;
    b.m12 = 0.12;
    EXPECT_TRUE(SPXUtility::compareTransform3DEqualToTransform_withTransform(a, b));
}

}  // namespace
