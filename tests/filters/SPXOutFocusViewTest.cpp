// The out-focus overlay on a 320-point-wide screen, its frame (0, 0, 320, 480) over a 3:4 photo:
// the default geometry and limits, gestures injected as touches (tap, drag, pinch, rotation) with
// their reports and commits, the veil's fade on the virtual clock, and the geometry kept through
// turns, mirrors and re-fits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "filters/SPXOutFocusView.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ViewTestSupport.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::EventInjector;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTop = 480.0f / 2 - 426.6667f / 2;  // the image area's top in the overlay

class Recorder : public SPXOutFocusViewDelegate {
public:
    std::vector<std::string> calls;
    void outFocusView_didBeginGesture(SPXOutFocusView&, platform::ui::GestureRecognizer&) override {
        calls.push_back("begin");
    }
    void outFocusView_didChangeGesture(SPXOutFocusView&, platform::ui::GestureRecognizer&) override {
        calls.push_back("change");
    }
    void outFocusView_didEndGesture(SPXOutFocusView&, platform::ui::GestureRecognizer&) override {
        calls.push_back("end");
    }
    void outFocusViewDidTransformed(SPXOutFocusView&) override { calls.push_back("transformed"); }
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
};

class SPXOutFocusViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        auto profile = platform::foundation::DeviceProfile::current();
        profile.screenWidth = 320;
        profile.screenHeight = 480;
        profile.screenScale = 2;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        SPXUtility::resetForTesting();
        UITest::SetUp();
        overlay = SPXOutFocusView::create(Rect(0, 0, 320, 480), Size{300, 400}, 1);
        window->addSubview(overlay);
        overlay->setGestureView(window);
        overlay->setDelegate(recorder);
    }

    void TearDown() override {
        overlay.reset();
        UITest::TearDown();
        SPXUtility::resetForTesting();
    }

    // A drag through the points, one touch event each (the first lands the finger).
    void dragThrough(const std::vector<Point>& points) {
        auto touch = EventInjector::touchDown({points.front()}, window);
        for (std::size_t i = 1; i < points.size(); ++i) EventInjector::touchMove(touch, {points[i]});
        EventInjector::touchUp(touch);
    }

    // Two fingers 100 points from (160, 240), turned through the angles (degrees), one event each.
    void turnThrough(const std::vector<float>& degrees, std::vector<float>* shown) {
        auto at = [](float deg) {
            const float a = deg * kPi / 180;
            return std::vector<Point>{{160 - 100 * std::cos(a), 240 - 100 * std::sin(a)},
                                      {160 + 100 * std::cos(a), 240 + 100 * std::sin(a)}};
        };
        auto touches = EventInjector::touchDown(at(0), window);
        for (float deg : degrees) {
            EventInjector::touchMove(touches, at(deg));
            if (shown) shown->push_back(overlay->linearAngle() * 180 / kPi);
        }
        EventInjector::touchUp(touches);
    }

    // Two fingers on a horizontal line through (160, 240), moved through the distances.
    void pinchThrough(const std::vector<float>& distances) {
        auto at = [](float d) { return std::vector<Point>{{160 - d / 2, 240}, {160 + d / 2, 240}}; };
        auto touches = EventInjector::touchDown(at(distances.front()), window);
        for (std::size_t i = 1; i < distances.size(); ++i) EventInjector::touchMove(touches, at(distances[i]));
        EventInjector::touchUp(touches);
    }

    std::shared_ptr<SPXOutFocusView> overlay;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SPXOutFocusViewTest, CreationLaysOutTheAreaDefaultsAndLimits) {
    struct Row {
        const char* what;
        float actual;
        float expected;
    };
    const Rect area = overlay->imageAreaRect();
    const auto& points = overlay->linearLayerPoints();
    ASSERT_EQ(points.size(), 3u);
    const Row rows[] = {
        {"area x", area.minX(), 0},
        {"area y", area.minY(), 26.6667f},
        {"area width", area.width(), 320},
        {"area height", area.height(), 426.6667f},
        {"circle radius", overlay->screenCircleRadius(), 140},
        {"circle centre x", overlay->screenCircleCenter().x, 160},
        {"circle centre y", overlay->screenCircleCenter().y, 213.3333f},
        {"normalised centre x", overlay->circleCenter().x, 0.5f},
        {"normalised centre y", overlay->circleCenter().y, 0.5f},
        {"normalised radius", overlay->circleRadius(), 140.0f / 480},
        {"band width", overlay->screenLinearWidth(), 280},
        {"band angle", overlay->linearAngle(), 0},
        {"band centre x", points[0].x, 0.5f},
        {"band centre y", points[0].y, 0.5f},
        {"band upper edge y", points[1].y, (213.3333f - 140) / 426.6667f},
        {"band lower edge y", points[2].y, (213.3333f + 140) / 426.6667f},
        {"min radius", overlay->minRadius(), 60},
        {"max radius", overlay->maxRadius(), 248.8889f},
        {"min width", overlay->minWidth(), 60},
        {"max width", overlay->maxWidth(), 426.6667f},
        {"committed radius", overlay->circleRadiusForReset(), 140.0f / 480},
        {"committed band width", overlay->screenLinearWidthForReset(), 280},
    };
    for (const auto& row : rows) EXPECT_NEAR(row.actual, row.expected, 1e-3) << row.what;
    EXPECT_EQ(overlay->outFocusingType(), -1);
    EXPECT_EQ(overlay->outFocusGestures().size(), 4u);
    EXPECT_TRUE(overlay->circleLayer()->isHidden());
    EXPECT_TRUE(overlay->linearLayer()->isHidden());
}

TEST_F(SPXOutFocusViewTest, CircleVeilIsClearInsideHalfTheRadiusAndMilkyOutside) {
    auto veil = RadialGradientLayer::layer();
    veil->setCenterPoint(Point{50, 50});
    veil->setRadius(40);
    auto ctx = platform::graphics::BitmapContext::create(100, 100);
    veil->drawInContext(*ctx);
    auto bitmap = ctx->makeImage();
    // Alpha is the high byte of each little-endian ARGB word.
    auto alphaAt = [&](int x, int y) { return bitmap->data()[y * bitmap->bytesPerRow() + x * 4 + 3]; };
    EXPECT_EQ(alphaAt(50, 50), 0);
    EXPECT_EQ(alphaAt(50 + 18, 50), 0) << "inside 0.51 x radius";
    EXPECT_NEAR(alphaAt(50 + 30, 50), 0.85 * 255 * (30 - 20.4) / (40 - 20.4), 12) << "the soft ring";
    EXPECT_NEAR(alphaAt(95, 95), 0.85 * 255, 2) << "outside the radius";
}

TEST_F(SPXOutFocusViewTest, TapMovesTheSharpAreaInsideTheImageOnlyAndAlwaysCommits) {
    overlay->changeOutFocusingType(0);
    EventInjector::tap({100, kTop + 50}, window);
    EXPECT_NEAR(overlay->screenCircleCenter().x, 100, 1e-3);
    EXPECT_NEAR(overlay->screenCircleCenter().y, 50, 1e-3);
    EXPECT_NEAR(overlay->circleCenterForReset().x, 100.0f / 320, 1e-4);
    EXPECT_EQ(recorder->count("end"), 1);

    // Above the image area: nothing moves and no report.
    EventInjector::tap({100, 10}, window);
    EXPECT_NEAR(overlay->screenCircleCenter().y, 50, 1e-3);
    EXPECT_EQ(recorder->count("end"), 1);

    // With no sharp area a tap draws nothing yet still commits and reports its end.
    overlay->changeOutFocusingType(-1);
    EventInjector::tap({10, 10}, window);
    EXPECT_EQ(recorder->count("end"), 2);
    EXPECT_TRUE(overlay->circleLayer()->isHidden());
    EXPECT_TRUE(overlay->linearLayer()->isHidden());

    // Hidden (another tool in use), it takes no touches.
    overlay->setHidden(true);
    EventInjector::tap({10, 10}, window);
    EXPECT_EQ(recorder->count("end"), 2);
    overlay->setHidden(false);

    // The band moves its centre with a tap.
    overlay->changeOutFocusingType(1);
    EventInjector::tap({200, kTop + 300}, window);
    EXPECT_NEAR(overlay->linearLayerPoints()[0].x, 200.0f / 320, 1e-4);
    EXPECT_NEAR(overlay->linearCenterForReset().y, 300 / 426.6667f, 1e-4);
}

TEST_F(SPXOutFocusViewTest, DragMovesByItsOwnMovementAndStopsAtTheImageEdges) {
    overlay->changeOutFocusingType(0);
    // An earlier drag leaves its last point far from where the next drag begins.
    dragThrough({{160, kTop + 200}, {160, kTop + 220}, {160, kTop + 240}});
    EXPECT_NEAR(overlay->screenCircleCenter().y, 240, 0.5);
    recorder->calls.clear();

    // Begun above the image area: no begin report, and the area moves by this drag's 50 points.
    dragThrough({{60, 2}, {60, 14}, {60, 64}});
    EXPECT_NEAR(overlay->screenCircleCenter().x, 160, 0.5);
    EXPECT_NEAR(overlay->screenCircleCenter().y, 290, 0.5);
    EXPECT_EQ(recorder->count("begin"), 0);
    EXPECT_EQ(recorder->count("end"), 1);
    EXPECT_NEAR(overlay->circleCenterForReset().y, 290 / 426.6667f, 1e-3);

    // Far past the right and bottom edges: clamped to the corner.
    dragThrough({{160, kTop + 290}, {170, kTop + 300}, {900, kTop + 900}});
    EXPECT_NEAR(overlay->screenCircleCenter().x, 320, 1e-3);
    EXPECT_NEAR(overlay->screenCircleCenter().y, 426.6667f, 1e-3);
    EXPECT_EQ(recorder->count("begin"), 1);

    // The band's centre is clamped the same way.
    overlay->changeOutFocusingType(1);
    dragThrough({{160, kTop + 200}, {150, kTop + 190}, {-500, -500}});
    EXPECT_NEAR(overlay->linearLayerPoints()[0].x, 0, 1e-4);
    EXPECT_NEAR(overlay->linearLayerPoints()[0].y, 0, 1e-4);
}

TEST_F(SPXOutFocusViewTest, PinchResizesWithinTheLimits) {
    struct Row {
        int type;
        std::vector<float> distances;
        float expected;
    };
    const Row rows[] = {
        {0, {200, 220, 240}, 140 * 240.0f / 200},  // the scale since the fingers landed
        {0, {200, 180, 40}, 60},                   // held at the smallest radius
        {0, {100, 120, 600}, 248.8889f},           // held at the largest radius
        {1, {100, 90, 10}, 60},
        {1, {100, 110, 600}, 426.6667f},
    };
    for (const auto& row : rows) {
        overlay = SPXOutFocusView::create(Rect(0, 0, 320, 480), Size{300, 400}, 1);
        window->addSubview(overlay);
        overlay->setGestureView(window);
        overlay->changeOutFocusingType(row.type);
        pinchThrough(row.distances);
        const float size = row.type == 0 ? overlay->screenCircleRadius() : overlay->screenLinearWidth();
        EXPECT_NEAR(size, row.expected, 0.5) << row.type << " to " << row.distances.back();
        const float committed =
            row.type == 0 ? overlay->circleRadiusForReset() * 480 : overlay->screenLinearWidthForReset();
        EXPECT_NEAR(committed, size, 1e-2);
        overlay->removeFromSuperview();
        overlay->removeGestureView();
    }
}

TEST_F(SPXOutFocusViewTest, RotationSnapsNearTheAxesAndLeavesOnTheUnsnappedSum) {
    overlay->changeOutFocusingType(1);
    std::vector<float> shown;
    // The recogniser begins at 5 degrees (it needs 0.07 radians); the angle counts from the start.
    turnThrough({5, 2, 4, 60, 88, 95, 181}, &shown);
    ASSERT_EQ(shown.size(), 7u);
    const float expected[] = {0, 0, 4, 60, 90, 95, 180};
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(std::fabs(shown[i]), expected[i], 0.05) << i;
    EXPECT_EQ(recorder->count("begin"), 1 + 1) << "the rotation's and the pinch's that runs with it";
}

TEST_F(SPXOutFocusViewTest, VeilShowsOnTouchAndFadesAfterTheDelay) {
    overlay->changeOutFocusingType(0);
    EXPECT_FALSE(overlay->circleLayer()->isHidden());
    EXPECT_FLOAT_EQ(overlay->circleLayer()->opacity(), 1);
    run(0.4);
    EXPECT_FALSE(overlay->circleLayer()->isHidden());
    // A tap shows it again and restarts the 0.5 s wait.
    EventInjector::tap({160, 240}, window);
    run(1.2);
    EXPECT_FALSE(overlay->circleLayer()->isHidden()) << "still fading";
    run(0.6);
    EXPECT_TRUE(overlay->circleLayer()->isHidden());
    EXPECT_FLOAT_EQ(overlay->circleLayer()->opacity(), 0);

    // Type 1 shows the band only; an unknown type hides both at once.
    overlay->changeOutFocusingType(1);
    EXPECT_FALSE(overlay->linearLayer()->isHidden());
    EXPECT_TRUE(overlay->circleLayer()->isHidden());
    overlay->changeOutFocusingType(2);
    EXPECT_TRUE(overlay->linearLayer()->isHidden());
    run(2);
    EXPECT_TRUE(overlay->linearLayer()->isHidden());
}

TEST_F(SPXOutFocusViewTest, TurnsMirrorsAndRefitsKeepThePlaceOnThePhoto) {
    overlay->changeOutFocusingType(1);
    EventInjector::tap({80, kTop + 100}, window);
    turnThrough({5, 30}, nullptr);
    overlay->changeOutFocusingType(0);
    EventInjector::tap({240, kTop + 300}, window);
    const Point circle = overlay->circleCenter();
    const float radius = overlay->screenCircleRadius();
    const auto band = overlay->linearLayerPoints();
    const float angle = overlay->linearAngle();

    auto expectRestored = [&](const char* what) {
        EXPECT_NEAR(overlay->circleCenter().x, circle.x, 1e-4) << what;
        EXPECT_NEAR(overlay->circleCenter().y, circle.y, 1e-4) << what;
        EXPECT_NEAR(overlay->screenCircleRadius(), radius, 1e-3) << what;
        EXPECT_NEAR(overlay->linearAngle(), angle, 1e-4) << what;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(overlay->linearLayerPoints()[i].x, band[i].x, 1e-4) << what << " " << i;
            EXPECT_NEAR(overlay->linearLayerPoints()[i].y, band[i].y, 1e-4) << what << " " << i;
        }
    };

    overlay->flipOutFocusView();
    EXPECT_NEAR(overlay->circleCenter().x, 1 - circle.x, 1e-4);
    EXPECT_NEAR(overlay->linearAngle(), -angle, 1e-4);
    overlay->flipOutFocusView();
    expectRestored("two mirrors");

    overlay->rotateOutFocusView();
    // A quarter turn counter-clockwise: the photo's right edge becomes the top.
    EXPECT_NEAR(overlay->imageAreaRect().width(), 320, 1e-2);
    EXPECT_NEAR(overlay->imageAreaRect().height(), 240, 1e-2);
    EXPECT_NEAR(overlay->circleCenter().x, circle.y, 1e-4);
    EXPECT_NEAR(overlay->circleCenter().y, 1 - circle.x, 1e-4);
    EXPECT_NEAR(overlay->screenCircleRadius(), radius * 0.75f, 1e-3);
    for (int i = 0; i < 3; ++i) overlay->rotateOutFocusView();
    expectRestored("four turns");
    EXPECT_EQ(recorder->count("transformed"), 6);

    // A crop re-fit keeps the relative place; a reset re-fit returns to the committed state.
    overlay->updateOutFocusViewWithRect_isReset(Rect(20, 40, 280, 300), false);
    EXPECT_NEAR(overlay->screenCircleCenter().x, circle.x * 280, 1e-2);
    EXPECT_NEAR(overlay->screenCircleCenter().y, circle.y * 300, 1e-2);
    EXPECT_NEAR(overlay->linearLayerPoints()[0].x, band[0].x, 1e-4);
    overlay->flipOutFocusView();
    overlay->updateOutFocusViewWithRect_isReset(Rect(0, kTop, 320, 426.6667f), true);
    expectRestored("reset re-fit");
}

}  // namespace
