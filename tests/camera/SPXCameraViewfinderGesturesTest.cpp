/*
 * Drives the viewfinder gesture controller both through injected touches and through direct calls,
 * and checks what it reports back to its host. The fixture builds a recording host, puts its view
 * tree in the test window and registers the gestures; each fixture test then changes the host's
 * fields or the shared camera status, sends input, and reads the recorded calls. Because the
 * controller asks the host for its state, a test can set up a situation by assigning plain fields.
 * The last test needs none of this and checks static calculations on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/SPXCameraExposureSlider.h"
#include "camera/SPXCameraViewfinderGestures.h"
#include "camera/SPXCameraZoomSlider.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/TestSupport.h"

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::EventInjector;
using platform::ui::View;
using Gestures = SPXCameraViewfinderGestures;

namespace spx_camera_viewfinder_gestures_test {

// A camera screen stand-in: a 320 x 568 view with a capture view, a zoom slider across the
// lower preview and the exposure slider at the right edge; it records what reaches it.
class Screen : public SPXCameraViewfinderGesturesHost {
public:
    // The view members are built by their own initialisers before this body runs, so they can be
    // linked here although they are declared further down.
    Screen() {
        screen->addSubview(capture);
        zoomContainer->addSubview(zoom);
        exposureContainer->addSubview(exposure);
        screen->addSubview(zoomContainer);
        screen->addSubview(exposureContainer);
        // The slider containers take no touches: the capture view's pans drive the sliders.
        zoomContainer->setUserInteractionEnabled(false);
        exposureContainer->setUserInteractionEnabled(false);
    }
    std::shared_ptr<View> screenView() override { return screen; }
    std::shared_ptr<View> captureView() override { return capture; }
    bool isOutFocusLayerShowing() override { return outFocus; }
    std::optional<Rect> focusViewFrame() override { return focusFrame; }
    std::shared_ptr<SPXCameraZoomSlider> zoomSlider() override { return zoom; }
    std::shared_ptr<View> zoomSliderContainer() override { return zoomContainer; }
    std::shared_ptr<SPXCameraExposureSlider> exposureSlider() override { return exposure; }
    std::shared_ptr<View> exposureSliderContainer() override { return exposureContainer; }
    // Tests place a stamp by assigning this rectangle; no real sticker canvas is involved.
    bool stickerCanvasHandlesPoint(Point point) override { return stamp.contains(point); }
    void handleSingleTap(platform::ui::TapGestureRecognizer&) override { log.push_back("tap"); }
    void handleSwipeLeft() override { log.push_back("swipe left"); }
    void handleSwipeRight() override { log.push_back("swipe right"); }
    void handleSwipeDown() override { log.push_back("swipe down"); }
    void handleCameraPanGesture(platform::ui::PanGestureRecognizer&) override { ++cameraPans; }
    // Besides recording the call, this stores the scale that liveZoomScale() returns. That closes
    // the loop: each pinch event starts from the result of the one before, as it would with a real
    // preview.
    void changeZoomScale_transform(float scale, const platform::ui::Transform3D&) override {
        zoomScale = scale;
        zooms.push_back(scale);
    }
    float liveZoomScale() override { return zoomScale; }
    // Only records the request. focusFrame stays where it is, so a focus call never shifts the
    // area in which a later pointer drag may start.
    void focusToPoint_focusType(Point point, int type) override { focuses.push_back({point, type}); }
    void hideMenuView() override { log.push_back("hide menus"); }

    std::shared_ptr<View> screen = std::make_shared<View>(Rect(0, 0, 320, 568));
    // Ends at y = 427, so both slider containers (zoom at y 360 to 390, exposure at y 100 to 300)
    // lie over it and a drag on either one can land on this view.
    std::shared_ptr<View> capture = std::make_shared<View>(Rect(0, 0, 320, 427));
    std::shared_ptr<View> zoomContainer = std::make_shared<View>(Rect(60, 360, 200, 30));
    std::shared_ptr<SPXCameraZoomSlider> zoom = SPXCameraZoomSlider::create(Rect(0, 4, 200, 22));
    std::shared_ptr<View> exposureContainer = std::make_shared<View>(Rect(262, 100, 58, 200));
    std::shared_ptr<SPXCameraExposureSlider> exposure = SPXCameraExposureSlider::create(Rect(18, 0, 22, 200));
    bool outFocus = false;
    std::optional<Rect> focusFrame = Rect(100, 100, 50, 50);
    Rect stamp = Rect(0, 0, 0, 0);
    std::vector<std::string> log;
    int cameraPans = 0;
    float zoomScale = 1.0f;
    std::vector<float> zooms;
    std::vector<std::pair<Point, int>> focuses;
};

class ViewfinderTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The status manager is shared by the whole process, so it is reset before and after each
        // test to keep menu and one-touch settings from leaking into the next.
        SPXCameraStatusManager::resetForTesting();
        SPXSettings::setZoomViewMode_isSync(1, true);
        host = std::make_shared<Screen>();
        window->addSubview(host->screen);
        gestures = std::make_shared<Gestures>(host);
        // The capture has to exist before registerGesture() runs, since the refusal is logged
        // during registration. It ends with this function, so the finding is kept in refusedCycle
        // for the tests to read.
        snapora::testing::LogCapture log;
        gestures->registerGesture();
        refusedCycle = log.contains("close the cycle");
    }
    void TearDown() override {
        // The controller goes before the host it was built with, and the base class is torn down
        // last because it was set up first.
        gestures.reset();
        host.reset();
        SPXCameraStatusManager::resetForTesting();
        UITest::TearDown();
    }
    std::shared_ptr<Screen> host;
    std::shared_ptr<Gestures> gestures;
    bool refusedCycle = false;
};

}  // namespace spx_camera_viewfinder_gestures_test
using namespace spx_camera_viewfinder_gestures_test;

// The zoom drag's wait for the exposure drag would close a cycle and is refused; a swipe over the
// preview, away from both sliders, still goes through at once.
TEST_F(ViewfinderTest, TheCycleDoesNotHoldUpASwipe) {
    EXPECT_TRUE(refusedCycle);
    // Only one direction of the pair may hold. If each drag waited for the other to fail, neither
    // could ever start.
    EXPECT_FALSE(gestures->zoomPanGesture()->requiresToFail(*gestures->exposurePanGesture()));
    EXPECT_TRUE(gestures->exposurePanGesture()->requiresToFail(*gestures->zoomPanGesture()));
    host->zoom->activate();
    host->exposure->activate();
    // All three swipes start left of x = 262 and above y = 360, so outside both slider containers.
    EventInjector::swipe({200, 200}, platform::ui::kSwipeGestureRecognizerDirectionLeft);
    EventInjector::swipe({100, 200}, platform::ui::kSwipeGestureRecognizerDirectionRight);
    EventInjector::swipe({160, 100}, platform::ui::kSwipeGestureRecognizerDirectionDown);
    // Comparing the whole log also proves that no swipe fired twice or was taken for a tap as
    // well.
    EXPECT_EQ(host->log, (std::vector<std::string>{"swipe left", "swipe right", "swipe down"}));
    EventInjector::tap({160, 200});
    EXPECT_EQ(host->log.back(), "tap");
}

// Which recogniser may receive a touch, by menu, out-focus area, one-touch mode and slider.
TEST_F(ViewfinderTest, TouchFilterFollowsMenusSlidersAndStamps) {
    auto status = SPXCameraStatusManager::sharedInstance();
    auto& g = *gestures;
    // onFocus is the middle of the pointer's default frame, which spans 100 to 150 both ways.
    // nearZoom is 7 points below the zoom container's bottom edge at y = 390, so it passes only
    // thanks to the margin around it.
    const Point preview(160, 200), onZoom(100, 375), nearZoom(100, 397), onFocus(125, 125);
    struct Row {
        const char* name;
        std::uint32_t menu;
        bool outFocus, oneTouch, zoomVisible;
        // Not owned: the recognisers belong to the controller, which the fixture keeps alive for
        // the whole test.
        platform::ui::GestureRecognizer* recognizer;
        Point point;
        bool expected;
    } rows[] = {
        {"left swipe, filter menu", 1, false, false, false, g.swipeLeft().get(), preview, true},
        {"left swipe, stamp menu", 2, false, false, false, g.swipeLeft().get(), preview, false},
        {"right swipe, split menu", 4, false, false, false, g.swipeRight().get(), preview, false},
        {"down swipe, stamp menu", 2, false, false, false, g.swipeDown().get(), preview, false},
        {"down swipe, frame menu", 3, false, false, false, g.swipeDown().get(), preview, true},
        {"down swipe, out-focus area", 0, true, false, false, g.swipeDown().get(), preview, false},
        {"pointer pan off one-touch", 0, false, false, false, g.oneTouchFocusPanGesture().get(), onFocus, false},
        {"pointer pan on the pointer", 0, false, true, false, g.oneTouchFocusPanGesture().get(), onFocus, true},
        {"pointer pan 20 points out", 0, false, true, false, g.oneTouchFocusPanGesture().get(), Point(169, 125), true},
        {"pointer pan beyond", 0, false, true, false, g.oneTouchFocusPanGesture().get(), Point(171, 125), false},
        {"zoom pan, slider faded out", 0, false, false, false, g.zoomPanGesture().get(), onZoom, false},
        {"zoom pan on the slider", 0, false, false, true, g.zoomPanGesture().get(), onZoom, true},
        {"zoom pan 10 points around", 0, false, false, true, g.zoomPanGesture().get(), nearZoom, true},
        {"zoom pan, out-focus area", 0, true, false, true, g.zoomPanGesture().get(), onZoom, false},
        {"camera pan anywhere", 0, true, false, false, g.cameraPanGesture().get(), preview, true},
        {"stamp pan off a stamp", 0, false, false, false, g.stickerPanGesture().get(), preview, false},
        {"tap", 4, true, false, false, g.cameraSingleTap().get(), preview, true},
    };
    // Every row sets all four conditions again, so rows can be added or reordered without
    // inheriting state. The two pointer edge rows bracket a 20 point margin: the frame ends at x =
    // 150, so 169 is 19 points out and accepted, while 171 is 21 out and refused.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        status->setCurrentShowingToastMenuName(row.menu);
        status->setOneTouchMode(row.oneTouch ? 1 : 0);
        host->outFocus = row.outFocus;
        if (row.zoomVisible) host->zoom->showOpaqueSlider();
        else host->zoom->hideSliderAnimated(false);
        EXPECT_EQ(g.shouldReceiveTouchAtPoint(*row.recognizer, row.point), row.expected);
    }
    // A pan starting on a stamp goes to the stamp even over the visible zoom slider.
    host->zoom->showOpaqueSlider();
    // The last row's state still applies here: menu 4 and the out-focus area are both on. The
    // stamp covers x 80 to 130 and y 360 to 390, which includes onZoom at (100, 375).
    host->stamp = Rect(80, 360, 50, 30);
    EXPECT_TRUE(g.shouldReceiveTouchAtPoint(*g.stickerPanGesture(), onZoom));
    EXPECT_TRUE(g.gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(*g.pinchGesture(), *g.swipeLeft()));
    EXPECT_FALSE(g.gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(*g.swipeLeft(), *g.cameraPanGesture()));
}

// A pinch clears the pop-up views when it begins and zooms by its change since the last event,
// within 1-4; a drag on the zoom slider moves it.
TEST_F(ViewfinderTest, PinchAndSliderDragZoom) {
    host->zoomScale = 3.0f;
    // The fingers' distance doubles from a zoom of 3, which would pass the upper limit, so the
    // result checked below is 4.
    EventInjector::pinch({160, 200}, 60, 120);
    ASSERT_FALSE(host->zooms.empty());
    // A pinch delivers a series of events; a count of exactly one shows that only its beginning
    // hides the menus.
    EXPECT_EQ(std::count(host->log.begin(), host->log.end(), "hide menus"), 1);
    // The live stamp canvas's pinch (stamp mode) leaves them.
    host->log.clear();
    // Built by hand and forced into the Began state, so the stamp flag is what keeps the menus
    // from being hidden.
    auto stampPinch = std::make_shared<platform::ui::PinchGestureRecognizer>();
    stampPinch->setState(platform::ui::GestureRecognizerState::Began);
    gestures->processPinchGesture_stampMode(*stampPinch, true);
    EXPECT_TRUE(host->log.empty());
    EXPECT_FLOAT_EQ(host->zoomScale, 4.0f);
    host->zoomScale = 1.2f;
    // Closing to a third of the distance from 1.2 would fall below the lower limit, so the zoom
    // stops at 1.
    EventInjector::pinch({160, 200}, 120, 40);
    EXPECT_FLOAT_EQ(host->zoomScale, 1.0f);

    host->zoom->showOpaqueSlider();
    EventInjector::drag({80, 375}, {180, 375});
    // The drag counts from where the pan began (a few points into the finger's move).
    EXPECT_GT(host->zoom->value(), 1.0f + 80.0f / 200.0f * 2.9f);
    // The finger moves 100 points along a 200 point slider, at most half of the 2.9 range: 1 + 0.5
    // * 2.9 = 2.45. The lower bound allows up to 20 points lost before the pan is recognised: 1 +
    // 0.4 * 2.9 = 2.16.
    EXPECT_LE(host->zoom->value(), 1.0f + 100.0f / 200.0f * 2.9f + 1e-4f);
}

// The pointer: no focus while it moves; once it rests, one focus of type 2, not repeated at the
// same place; letting go focuses with type 1.
TEST_F(ViewfinderTest, PointerRestDetection) {
    auto& g = *gestures;
    // Each direct call stands for one position sample. Steps of 10 points count as movement, while
    // the later step from (120, 100) to (121, 101), about 1.4 points, counts as rest.
    g.checkOneTouchFocusGestureChange({100, 100});
    g.checkOneTouchFocusGestureChange({110, 100});
    g.checkOneTouchFocusGestureChange({120, 100});
    EXPECT_TRUE(host->focuses.empty()) << "still moving";
    g.checkOneTouchFocusGestureChange({121, 101});
    g.checkOneTouchFocusGestureChange({121, 101});
    ASSERT_EQ(host->focuses.size(), 1u);
    EXPECT_EQ(host->focuses[0].second, 2);
    EXPECT_EQ(host->focuses[0].first, Point(121, 101));
    g.checkOneTouchFocusGestureChange({122, 102});
    EXPECT_EQ(host->focuses.size(), 1u) << "resting again within 3 points";

    // From here the real touch path is used, so the touch filter applies: one-touch mode must be
    // on and the drag must start on the pointer, which (125, 125) does.
    SPXCameraStatusManager::sharedInstance()->setOneTouchMode(1);
    g.oneTouchFocusPanGesture()->setEnabled(true);
    EventInjector::drag({125, 125}, {150, 150});
    // One focus is left from the direct calls and the release adds another. The drag may also add
    // rest focuses on the way, so only the minimum count and the last type are fixed.
    ASSERT_GE(host->focuses.size(), 2u);
    EXPECT_EQ(host->focuses.back().second, 1);
}

// The point of interest, the chain's exposure and the indicator's stay.
TEST(ViewfinderRulesTest, PointOfInterestExposureAndFocusDelay) {
    const Size view(320, 427), aperture(1280, 720);
    const Point centre = Gestures::pointOfInterestForPoint({160, 213.5f}, view, aperture, false);
    EXPECT_NEAR(centre.x, 0.5, 1e-4);
    EXPECT_NEAR(centre.y, 0.5, 1e-4);
    // An off-centre point is needed to see the mirroring, because at the centre 1 - 0.5 is 0.5
    // again. The front camera flips y and leaves x alone.
    const Point back = Gestures::pointOfInterestForPoint({40, 100}, view, aperture, false);
    const Point front = Gestures::pointOfInterestForPoint({40, 100}, view, aperture, true);
    EXPECT_FLOAT_EQ(front.x, back.x);
    EXPECT_NEAR(front.y, 1 - back.y, 1e-5);
    // Without a known aperture there is nothing to map against, and the centre is the fallback.
    EXPECT_EQ(Gestures::pointOfInterestForPoint({40, 100}, view, std::nullopt, false), Point(0.5f, 0.5f));

    EXPECT_NEAR(Gestures::chainExposureForSliderValue(2.25f, true), 1.55f, 1e-5);
    EXPECT_NEAR(Gestures::chainExposureForSliderValue(-5.5f, false), -4.0f, 1e-5);
    // An input of 30 has to come back as 10, so large slider values do not pass straight through
    // to the chain.
    EXPECT_FLOAT_EQ(Gestures::chainExposureForSliderValue(30, false), 10);
    EXPECT_DOUBLE_EQ(Gestures::focusHideDelay(0), 1.1);
    EXPECT_DOUBLE_EQ(Gestures::focusHideDelay(2), 1.1);
    // Type 1, the focus made on letting go of the pointer, keeps the indicator about twice as long
    // as type 2, the focus made while it rests.
    EXPECT_DOUBLE_EQ(Gestures::focusHideDelay(1), 2.25);
}
