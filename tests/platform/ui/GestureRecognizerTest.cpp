#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "ViewTestSupport.h"

using platform::ui::EventInjector;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::PanGestureRecognizer;
using platform::ui::PinchGestureRecognizer;
using platform::ui::RotationGestureRecognizer;
using platform::ui::SwipeGestureRecognizer;
using platform::ui::TapGestureRecognizer;
using platform::ui::View;
using viewtest::Point;
using viewtest::Rect;
using viewtest::UITest;

namespace {

class GestureRecognizerTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        stage = std::make_shared<View>(Rect{0, 0, 320, 480});
        window->addSubview(stage);
    }
    // Attaches a recogniser whose action records the state of every call.
    void attach(const std::shared_ptr<GestureRecognizer>& recognizer) {
        recognizer->addTarget_action({}, "handle:", [this](GestureRecognizer& r) { states.push_back(r.state()); });
        stage->addGestureRecognizer(recognizer);
    }
    std::shared_ptr<View> stage;
    std::vector<GestureRecognizerState> states;
};

}  // namespace

TEST_F(GestureRecognizerTest, SwipesAreRecognisedOnlyInTheirDirections) {
    using namespace platform::ui;
    struct Row {
        const char* note;
        unsigned allowed;
        unsigned moved;
        bool recognised;
    };
    const Row rows[] = {
        {"right, as asked", kSwipeGestureRecognizerDirectionRight, kSwipeGestureRecognizerDirectionRight, true},
        {"left, when right is asked", kSwipeGestureRecognizerDirectionRight, kSwipeGestureRecognizerDirectionLeft, false},
        {"down among several", kSwipeGestureRecognizerDirectionLeft | kSwipeGestureRecognizerDirectionDown,
         kSwipeGestureRecognizerDirectionDown, true},
        {"up, when only down is asked", kSwipeGestureRecognizerDirectionDown, kSwipeGestureRecognizerDirectionUp, false},
        {"diagonal", kSwipeGestureRecognizerDirectionRight,
         kSwipeGestureRecognizerDirectionRight | kSwipeGestureRecognizerDirectionDown, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        auto swipe = std::make_shared<SwipeGestureRecognizer>();
        swipe->setDirection(row.allowed);
        states.clear();
        attach(swipe);
        EventInjector::swipe({160, 240}, row.moved);
        EXPECT_EQ(states.size(), row.recognised ? 1u : 0u);
        stage->removeGestureRecognizer(swipe);
    }
    // Slow movement is a drag, not a swipe.
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    states.clear();
    attach(swipe);
    EventInjector::drag({100, 240}, {200, 240}, 2.0);
    EXPECT_TRUE(states.empty());
}

TEST_F(GestureRecognizerTest, PanTranslationCanBeResetBetweenMoves) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    Point sum{};
    pan->addTarget_action({}, "pan:", [&](GestureRecognizer& r) {
        auto& p = static_cast<PanGestureRecognizer&>(r);
        Point t = p.translationInView(stage.get());
        sum.x += t.x;
        sum.y += t.y;
        p.setTranslation_inView({0, 0}, stage.get());
    });
    stage->addGestureRecognizer(pan);
    stage->setTransform(platform::graphics::AffineTransform::makeScale(2, 2));  // view space is half the window's
    EventInjector::drag({100, 200}, {200, 260});
    EXPECT_NEAR(sum.x, 50, 0.01);
    EXPECT_NEAR(sum.y, 30, 0.01);
}

TEST_F(GestureRecognizerTest, PinchScaleAndRotationReadFromTheirLastReset) {
    auto pinch = std::make_shared<PinchGestureRecognizer>();
    auto rotation = std::make_shared<RotationGestureRecognizer>();
    double product = 1, total = 0;
    pinch->addTarget_action({}, "pinch:", [&](GestureRecognizer& r) {
        auto& p = static_cast<PinchGestureRecognizer&>(r);
        product *= p.scale();
        p.setScale(1);
    });
    rotation->addTarget_action({}, "rotate:", [&](GestureRecognizer& r) {
        auto& p = static_cast<RotationGestureRecognizer&>(r);
        total += p.rotation();
        p.setRotation(0);
    });
    stage->addGestureRecognizer(pinch);
    stage->addGestureRecognizer(rotation);
    EventInjector::pinch({160, 240}, 100, 250);
    EXPECT_NEAR(product, 2.5, 0.01);
    EventInjector::rotate({160, 240}, 60, 0, 0.8f);
    EXPECT_NEAR(total, 0.8, 0.01);
}

TEST_F(GestureRecognizerTest, TapsNeedTheirFingersAndStayPut) {
    auto twoFingers = std::make_shared<TapGestureRecognizer>();
    twoFingers->setNumberOfTouchesRequired(2);
    attach(twoFingers);
    EventInjector::tap({100, 100});
    EXPECT_TRUE(states.empty());
    EventInjector::tap({100, 100}, nullptr, 2);
    EXPECT_EQ(states, (std::vector<GestureRecognizerState>{GestureRecognizerState::Ended}));

    auto single = std::make_shared<TapGestureRecognizer>();
    states.clear();
    stage->removeGestureRecognizer(twoFingers);
    attach(single);
    EventInjector::drag({100, 100}, {100, 130}, 0.1);  // moved beyond the allowance
    EXPECT_TRUE(states.empty());
}
