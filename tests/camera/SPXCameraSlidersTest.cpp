/*
 * Checks how the camera's two sliders turn a drag distance into a value, report it to their
 * delegate and fade once left alone. A drag is measured from the value that updateStartValue
 * stored, so the tests call that before changeSliderValueWithDistance. The recorders collect the
 * reports, and their hide flag plays the part of an open menu. The fixture installs a manual clock
 * for the fade delays and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/SPXCameraExposureSlider.h"
#include "camera/SPXCameraZoomSlider.h"
#include "foundation/SPXSettings.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Label.h"

using platform::dispatch::Clock;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::graphics::Rect;

namespace spx_camera_sliders_test {

class SlidersTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setClock(std::make_shared<ManualClock>()); }
    void TearDown() override { Clock::resetForTesting(); }
};

struct ExposureRecorder : SPXCameraExposureSliderDelegate {
    std::vector<float> values;
    bool hide = false;
    void exposureSlider_didValueChanged(SPXCameraExposureSlider&, float exposure) override { values.push_back(exposure); }
    bool exposureSliderShouldHide() override { return hide; }
};

struct ZoomRecorder : SPXCameraZoomSliderDelegate {
    std::vector<float> scales;
    std::vector<float> transformScales;
    bool hide = false;
    void zoomSlider_didChangeScale_transform(SPXCameraZoomSlider&, float scale, const platform::ui::Transform3D& t) override {
        scales.push_back(scale);
        // In a scale transform m11 is the horizontal factor, which is enough to compare with the
        // reported scale.
        transformScales.push_back(t.m11);
    }
    bool zoomSliderShouldHide() override { return hide; }
};

// The camera's exposure slider: 22 points wide, 200 long on screen.
std::shared_ptr<SPXCameraExposureSlider> makeExposureSlider(const std::shared_ptr<ExposureRecorder>& recorder) {
    auto slider = SPXCameraExposureSlider::create(Rect(0, 0, 22, 200));
    slider->setFrame(Rect(0, 0, 22, 200));
    slider->setDelegate(recorder);
    return slider;
}

}  // namespace spx_camera_sliders_test
using namespace spx_camera_sliders_test;

// A drag maps to the exposure in tenths: a dead zone of +-0.2 snaps to 0, the ends report +-2.0;
// a stored exposure places the slider back where a drag would have put it.
TEST_F(SlidersTest, ExposureDragsAndStoredValuesMapThroughTheDeadZone) {
    auto recorder = std::make_shared<ExposureRecorder>();
    auto slider = makeExposureSlider(recorder);
    // The figures below rest on this length: the value runs from -2.1 to 2.1, so 200 points cover
    // 4.2 and one point moves it by 0.021.
    ASSERT_FLOAT_EQ(slider->frame().size.height, 200);
    // Moving 40 points gives 40 / 200 * 4.2 = 0.84; less 0.1 that is 0.74, reported in tenths as
    // 0.7. Moving 3 points gives 0.063, which lies in the dead zone, so the value itself becomes
    // 0.
    struct Row {
        const char* name;
        float distance;
        float value, exposure;
        const char* label;
    } rows[] = {
        {"a fifth of the length up", 40, 0.84f, 0.7f, "+0.7"},
        {"inside the dead zone", 3, 0, 0, "0.0"},
        {"just past the dead zone", 10, 0.21f, 0.1f, "+0.1"},
        {"past the top", 1000, 2.1f, 2.0f, "+2.0"},
        {"past the bottom", -1000, -2.1f, -2.0f, "-2.0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Back to 0 with a fresh start value, so that one row's distance does not add to the row
        // before.
        slider->setValue(0);
        slider->updateStartValue();
        slider->changeSliderValueWithDistance(row.distance);
        EXPECT_NEAR(slider->value(), row.value, 1e-5);
        ASSERT_FALSE(recorder->values.empty());
        EXPECT_NEAR(recorder->values.back(), row.exposure, 1e-5);
        slider->updateValueLabel();
        EXPECT_EQ(slider->valueLabel()->text(), row.label);
    }
    // The way back puts 0.1 on again, away from zero: 1.0 is placed at 1.1 and -0.3 at -0.4, while
    // 0 stays 0.
    struct Stored {
        float exposure, value;
    } stored[] = {{2.0f, 2.1f}, {1.0f, 1.1f}, {-0.3f, -0.4f}, {0, 0}};
    for (const auto& row : stored) {
        slider->refreshWithLiveExposureValue(row.exposure);
        EXPECT_NEAR(slider->value(), row.value, 1e-5) << row.exposure;
        EXPECT_NEAR(slider->adjustedExposureValue(), row.exposure, 1e-5);
    }
}

// 1.5 s after the drag ends (or a reset) the slider rests (view mode 1: alpha 0.7 when set, 0.3 at 0) or
// hides; while a menu asks it to hide, activate does nothing and deactivate hides it.
TEST_F(SlidersTest, ExposureSliderRestsOrHidesAfterTheLastChange) {
    auto recorder = std::make_shared<ExposureRecorder>();
    SPXSettings::setExposureViewMode_isSync(1, true);
    auto slider = makeExposureSlider(recorder);
    slider->updateStartValue();
    slider->changeSliderValueWithDistance(40);
    EXPECT_FLOAT_EQ(slider->alpha(), 1.0f);
    RunLoop::main().runFor(2);
    EXPECT_FLOAT_EQ(slider->alpha(), 1.0f) << "a change keeps it active until the drag ends";
    slider->deactivateAfterDelay();  // the camera's end of the drag
    // 1.4 s is still short of the delay and the next 0.2 s passes it, which pins the fade between
    // 1.4 and 1.6 s.
    RunLoop::main().runFor(1.4);
    EXPECT_FLOAT_EQ(slider->alpha(), 1.0f);
    RunLoop::main().runFor(0.2);
    EXPECT_FLOAT_EQ(slider->alpha(), 0.7f);
    slider->resetWithActivate(true);
    RunLoop::main().runFor(2);
    EXPECT_FLOAT_EQ(slider->alpha(), 0.3f);

    recorder->hide = true;
    slider->activate();
    EXPECT_FLOAT_EQ(slider->alpha(), 0.3f);
    slider->deactivate();
    EXPECT_FLOAT_EQ(slider->alpha(), 0.0f);

    // The slider already made follows the changed setting: in mode 0 it goes to alpha 0 instead of
    // resting. Here activate alone starts the wait, unlike a drag, which stays active until
    // deactivateAfterDelay.
    SPXSettings::setExposureViewMode_isSync(0, true);
    recorder->hide = false;
    slider->activate();
    EXPECT_FLOAT_EQ(slider->alpha(), 1.0f);
    RunLoop::main().runFor(2);
    EXPECT_FLOAT_EQ(slider->alpha(), 0.0f);
}

// The zoom slider covers 1.0-3.9 over its width and reports each change with a matching scale
// transform; a silent reset tells nobody.
TEST_F(SlidersTest, ZoomDragsReportScalesWithinTheRange) {
    SPXSettings::setZoomViewMode_isSync(1, true);
    auto recorder = std::make_shared<ZoomRecorder>();
    auto slider = SPXCameraZoomSlider::create(Rect(0, 0, 200, 22));
    slider->setDelegate(recorder);
    EXPECT_EQ(slider->valueLabel()->text(), "x1.0");
    slider->updateStartValue();
    slider->changeSliderValueWithDistance(200);
    EXPECT_FLOAT_EQ(slider->value(), 3.9f);
    // The stored start value is still 1.0, so 400 points would give 1.0 + 400 / 200 * 2.9 = 6.8;
    // the upper end holds it at 3.9.
    slider->changeSliderValueWithDistance(400);
    EXPECT_FLOAT_EQ(slider->value(), 3.9f);
    slider->updateStartValue();
    // From the new start value this is 3.9 - 100 / 200 * 2.9 = 2.45, which the label shows with
    // one decimal.
    slider->changeSliderValueWithDistance(-100);
    EXPECT_NEAR(slider->value(), 2.45f, 1e-5);
    EXPECT_EQ(slider->valueLabel()->text(), "x2.5");
    // Three drags make three reports, the second one included, although it left the value at 3.9.
    ASSERT_EQ(recorder->scales.size(), 3u);
    EXPECT_FLOAT_EQ(recorder->transformScales.back(), recorder->scales.back());
    slider->deactivateAfterDelay();
    RunLoop::main().runFor(1.6);
    EXPECT_FLOAT_EQ(slider->alpha(), 0.7f) << "zoomed and resting";

    slider->resetWithActivate(false);
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    EXPECT_EQ(recorder->scales.size(), 3u);
    // The value is already 1.0 here, yet a reset that activates the slider still reports it.
    slider->resetWithActivate(true);
    ASSERT_EQ(recorder->scales.size(), 4u);
    EXPECT_FLOAT_EQ(recorder->scales.back(), 1.0f);
    RunLoop::main().runFor(1.6);
    EXPECT_FLOAT_EQ(slider->alpha(), 0.3f);

    // In mode 2 a new slider starts out invisible, before it has been touched or any delay has
    // passed.
    SPXSettings::setZoomViewMode_isSync(2, true);
    auto hidden = SPXCameraZoomSlider::create(Rect(0, 0, 200, 22));
    EXPECT_FLOAT_EQ(hidden->alpha(), 0.0f);
}
