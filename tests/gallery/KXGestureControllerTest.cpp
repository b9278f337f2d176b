// The pan-to-gallery gesture driven by injected drags: the reveal threshold, the icon's speed
// and bounds, darkening and shrinking, the open threshold, the delegate's veto and the dismissal.
#include <gtest/gtest.h>

#include "gallery/KXGestureController.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::graphics::Point;
using platform::ui::EventInjector;

class RecordingGestureDelegate : public KXGestureControllerDelegate {
public:
    bool gestureController_shouldBeginGesture(KXGestureController&, platform::ui::PanGestureRecognizer&) override {
        return allow;
    }
    void gestureControllerDidSelectGallery(KXGestureController&) override { ++opened; }
    bool allow = true;
    int opened = 0;
};

class KXGestureControllerTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        parent = std::make_shared<platform::ui::View>(window->bounds());
        window->addSubview(parent);
        controller = std::make_shared<KXGestureController>();
        controller->setupGestureView(parent);
        controller->setDelegate(delegate);
        std::weak_ptr<KXGestureController> weak = controller;
        pan = std::make_shared<platform::ui::PanGestureRecognizer>(
            std::weak_ptr<platform::foundation::Object>(), "pan", [weak](platform::ui::GestureRecognizer& recognizer) {
                if (auto c = weak.lock()) c->handleGalleryOpenWithGesture(static_cast<platform::ui::PanGestureRecognizer&>(recognizer));
            });
        parent->addGestureRecognizer(pan);
    }
    // Touches down at `from`, moves through `steps` and lifts unless told to hold.
    std::vector<std::shared_ptr<platform::ui::Touch>> pull(Point from, const std::vector<Point>& steps, bool lift = true) {
        auto touches = EventInjector::touchDown({from}, window);
        run(0.02);
        for (const auto& p : steps) {
            EventInjector::touchMove(touches, {p});
            run(0.02);
        }
        if (lift) EventInjector::touchUp(touches);
        return touches;
    }
    float iconY() const { return controller->galleryAnimationIconImageView()->center().y; }

    std::shared_ptr<platform::ui::View> parent;
    std::shared_ptr<KXGestureController> controller;
    std::shared_ptr<RecordingGestureDelegate> delegate = std::make_shared<RecordingGestureDelegate>();
    std::shared_ptr<platform::ui::PanGestureRecognizer> pan;
};

TEST_F(KXGestureControllerTest, IconFollowsAtSixTimesTheSpeedWithinItsBounds) {
    const float mid = controller->midY();
    const float rest = controller->restPoint().y;
    EXPECT_FLOAT_EQ(rest, window->bounds().size.height + 35);
    // Start, then 20 points up to reveal (the first changes only reveal), then 10 more.
    auto touches = pull({160, 500}, {{160, 490}, {160, 480}}, false);
    EXPECT_FALSE(controller->galleryAnimationIconImageView()->isHidden());
    const float before = iconY();
    EventInjector::touchMove(touches, {{160, 470}});
    run(0.02);
    EXPECT_NEAR(before - iconY(), 60, 0.01);
    // Far up: the icon stops at the middle; the screen is dark and shrunk.
    for (int y = 460; y >= 100; y -= 20) {
        EventInjector::touchMove(touches, {{160, static_cast<float>(y)}});
        run(0.02);
    }
    EXPECT_FLOAT_EQ(iconY(), mid);
    EventInjector::touchMove(touches, {{160, 90}});
    run(0.02);
    EXPECT_NEAR(controller->galleryAnimationBackgroundView()->alpha(), 0.6f, 1e-4);
    EXPECT_NEAR(parent->transform().a, 0.97f, 1e-4);
    // Released above midY + 80: the gallery opens and the screen settles at 0.9.
    EventInjector::touchUp(touches);
    EXPECT_TRUE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    run(0.5);
    EXPECT_EQ(delegate->opened, 1);
    EXPECT_NEAR(parent->transform().a, 0.9f, 1e-4);
    EXPECT_TRUE(controller->galleryAnimationIconImageView()->isHidden());
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    controller->handleGalleryDismiss();
    run(0.5);
    EXPECT_TRUE(parent->transform().isIdentity());
}

TEST_F(KXGestureControllerTest, SmallOrLowPullsReturnWithoutOpening) {
    // Within 3 points vertically: nothing shows (a sideways drag still makes a pan).
    pull({100, 400}, {{130, 399}, {160, 398}, {190, 398}});
    EXPECT_TRUE(controller->galleryAnimationIconImageView()->isHidden());
    run(0.5);
    EXPECT_EQ(delegate->opened, 0);
    EXPECT_TRUE(parent->transform().isIdentity());
    // A short pull leaves the icon low: it returns.
    pull({160, 500}, {{160, 490}, {160, 480}, {160, 470}});
    run(0.5);
    EXPECT_EQ(delegate->opened, 0);
    EXPECT_TRUE(parent->transform().isIdentity());
    EXPECT_FLOAT_EQ(iconY(), controller->restPoint().y);
}

TEST_F(KXGestureControllerTest, TheDelegatesVetoCancelsThePan) {
    delegate->allow = false;
    pull({160, 500}, {{160, 450}, {160, 300}, {160, 200}});
    run(0.5);
    EXPECT_EQ(delegate->opened, 0);
    EXPECT_TRUE(controller->galleryAnimationIconImageView()->isHidden());
    EXPECT_TRUE(parent->transform().isIdentity());
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
    // An untouched parent ignores the dismissal.
    controller->handleGalleryDismiss();
    EXPECT_TRUE(parent->transform().isIdentity());
}

}  // namespace
