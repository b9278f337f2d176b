// The camera with its live filter and out-focus controllers plugged in, on the step-mode camera:
// a tap in the filter menu, a swipe, the order editor's Done with the applied look hidden and the
// out-focus button each reach the camera state and then the live chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "camera/SPXCameraBottomMenuView.h"
#include "camera/SPXCameraViewController.h"
#include "camera/SPXLiveFXController.h"
#include "camera/SPXLiveFilterController.h"
#include "filters/FilterFioroParam.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXOutFocusView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "gpu/RastelView.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/capture/StepFrameSource.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"
#include "support/Waits.h"

using platform::capture::CaptureDevice;
using platform::capture::StepFrameSource;
using platform::dispatch::RunLoop;
using platform::graphics::Bitmap;

namespace {

// The router's part: keeps the menu view the order editor would report to.
class Owner : public SPXCameraViewControllerDelegate {
public:
    std::shared_ptr<SPXFilterEditTableViewControllerDelegate> orderEditorDelegate;
    std::shared_ptr<SPXFilterManager> orderEditorCatalogue;
    void cameraViewControllerDidTapFilterSettingButton_filterManager_filterMenuView(
        Camera*, const std::shared_ptr<SPXFilterManager>& manager,
        const std::shared_ptr<SPXFilterEditTableViewControllerDelegate>& menu) override {
        orderEditorCatalogue = manager;
        orderEditorDelegate = menu;
    }
};

class SPXCameraLiveFilterRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = platform::gl::GLContext::unavailableReason()) GTEST_SKIP() << *reason;
        platform::dispatch::Clock::setClock(std::make_shared<platform::dispatch::ManualClock>());
        CaptureDevice::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        state = SPXCameraStatusManager::sharedInstance();
        SPXCameraViewController::sessionPresetOverride() = "AVCaptureSessionPreset160x120";
        for (const auto& device : CaptureDevice::devicesWithMediaType(platform::capture::kAVMediaTypeVideo))
            device->setFrameSource(source);
        SPXSettings::saveFirstCameraIntroViewShowed();
        camera = SPXCameraViewController::make();
        camera->setDelegate(owner);
        camera->loadViewIfNeeded();
        camera->viewWillAppear(false);
        camera->viewDidAppear(false);
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                source->deliverFrame(scene);
                return camera->camManager()->isRunning() && camera->cameraOutput() != nullptr && camera->liveController();
            },
            snapora::testing::kHangLimit));
        filters = std::dynamic_pointer_cast<SPXLiveFilterController>(camera->liveController()->liveFilterController());
        ASSERT_TRUE(filters);
    }
    void TearDown() override {
        if (camera && camera->camManager()) camera->camManager()->stopCameraCapture();
        camera.reset();
        SPXCameraViewController::sessionPresetOverride().reset();
        platform::dispatch::Clock::resetForTesting();
        CaptureDevice::resetForTesting();
        platform::foundation::DeviceProfile::resetForTesting();
        SPXUtility::resetForTesting();
    }
    // Feeds frames until the chain runs the look id.
    void chainShows(int filterId) {
        const bool built = RunLoop::main().runUntil(
            [&] {
                source->deliverFrame(scene);
                return FilterFioroCurrentFilterID() == filterId;
            },
            snapora::testing::kHangLimit);
        EXPECT_TRUE(built) << "the chain never ran look " << filterId;
    }
    // Feeds frames until the preview's centre shows the colour (0xRRGGBB, within 8 per channel).
    void previewShows(std::uint32_t rgb) {
        std::uint32_t pixel = 0;
        const bool shown = RunLoop::main().runUntil(
            [&] {
                source->deliverFrame(scene);
                auto image = camera->liveFilterView()->presentedImage();
                if (!image) return false;
                pixel = image->pixelAt(image->width() / 2, image->height() / 2);
                for (int shift : {0, 8, 16})
                    if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 8) return false;
                return true;
            },
            snapora::testing::kHangLimit);
        EXPECT_TRUE(shown) << std::hex << "the preview shows " << (pixel & 0xFFFFFF) << " instead of " << rgb;
    }
    std::int64_t indexOfId(int id) const { return camera->filterManager()->filterIndexForFilterID(id); }

    std::shared_ptr<StepFrameSource> source = std::make_shared<StepFrameSource>();
    std::shared_ptr<Bitmap> scene = Bitmap::createFilled(160, 120, 0xFF3060C0);
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<SPXCameraViewController> camera;
    std::shared_ptr<SPXLiveFilterController> filters;
    std::shared_ptr<SPXCameraStatusManager> state;
};

TEST_F(SPXCameraLiveFilterRoadTest, AMenuTapRebuildsTheChainWithTheLookAndItsPattern) {
    camera->showToastMenu_animation(1, false);
    auto menu = filters->liveFilterMenuView();
    ASSERT_TRUE(menu);
    auto picker = menu->liveFilterPickerView();

    // "Negative": the preview turns to 1 - c of the scene (0x30, 0x60, 0xC0).
    picker->selectItemAtIndex_isAutoSelect(indexOfId(51), false);
    EXPECT_EQ(state->selectedFilterId(), 51);
    chainShows(51);
    previewShows(0xCF9F3F);
    EXPECT_TRUE(camera->cameraBottomMenuView()->filterButton()->isSelected());

    // A look with patterns, tapped twice: the chain is rebuilt with each drawn pattern.
    std::int64_t patterned = -1;
    for (std::int64_t i = 1; i < camera->filterManager()->numberOfFilters() && patterned < 0; ++i)
        if (camera->filterManager()->isRandomFilter(static_cast<long>(i))) patterned = i;
    ASSERT_GT(patterned, 0);
    const int id = camera->filterManager()->filterModelAtIndex(static_cast<long>(patterned))->filterID();
    picker->selectItemAtIndex_isAutoSelect(patterned, false);
    chainShows(id);
    const int first = state->selectedFilterPatternId();
    EXPECT_EQ(FilterFioroCurrentParam().patternId, first);
    picker->selectItemAtIndex_isAutoSelect(patterned, false);
    EXPECT_NE(state->selectedFilterPatternId(), first);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            source->deliverFrame(scene);
            return FilterFioroCurrentParam().patternId == state->selectedFilterPatternId();
        },
        snapora::testing::kHangLimit));
}

TEST_F(SPXCameraLiveFilterRoadTest, SwipesStepThroughRandomLooksAndBack) {
    ASSERT_EQ(state->selectedFilterId(), 0);
    camera->handleSwipeLeft();
    const int first = state->selectedFilterId();
    EXPECT_TRUE(camera->filterManager()->filterModelForFilterID(first));
    chainShows(first);
    camera->handleSwipeLeft();
    const int second = state->selectedFilterId();
    EXPECT_NE(second, first) << "a recent random look is not drawn again";
    chainShows(second);

    // A right swipe goes back to the look before.
    camera->handleSwipeRight();
    EXPECT_EQ(state->selectedFilterId(), first);
    chainShows(first);

    // With the menu open the swipes step through its list, stopping at the ends.
    camera->showToastMenu_animation(1, false);
    filters->resetFilter();
    camera->handleSwipeRight();
    EXPECT_EQ(state->selectedFilterId(), 0);
    camera->handleSwipeLeft();
    EXPECT_EQ(indexOfId(state->selectedFilterId()), 1);
    EXPECT_EQ(filters->liveFilterMenuView()->liveFilterPickerView()->selectedIndex(), 1);
}

TEST_F(SPXCameraLiveFilterRoadTest, OrderEditorDoneWithTheAppliedLookHiddenShowsThePlainPhoto) {
    camera->showToastMenu_animation(1, false);
    auto menu = filters->liveFilterMenuView();
    menu->liveFilterPickerView()->selectItemAtIndex_isAutoSelect(indexOfId(51), false);
    chainShows(51);
    previewShows(0xCF9F3F);

    // The setting cell: the owner is asked to open the order editor with the menu as delegate.
    menu->liveFilterPickerView()->selectItemAtIndex_isAutoSelect(camera->filterManager()->numberOfFilters(), false);
    ASSERT_TRUE(owner->orderEditorDelegate);
    EXPECT_EQ(owner->orderEditorDelegate, std::static_pointer_cast<SPXFilterEditTableViewControllerDelegate>(menu));
    EXPECT_EQ(owner->orderEditorCatalogue, camera->filterManager());

    // The editor hides "Negative" and reports Done.
    SPXFilterManager::ModelList edited;
    for (const auto& entry : camera->filterManager()->allFilterModelList()) {
        auto copy = entry->copyWithZone();
        if (copy->filterID() == 51) copy->setIsFilterDisplayOn(false);
        edited.push_back(copy);
    }
    camera->filterManager()->updateFilterModelsWithList(edited);
    owner->orderEditorDelegate->filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(nullptr, true);
    EXPECT_EQ(state->selectedFilterId(), 0);
    EXPECT_TRUE(state->swipeRandomFilterHistoryBackward().empty());
    chainShows(0);
    previewShows(0x3060C0);
    EXPECT_EQ(menu->liveFilterPickerView()->selectedIndex(), 0);
}

TEST_F(SPXCameraLiveFilterRoadTest, TheOutFocusButtonPlacesTheOverlayAndBlursThroughTheChain) {
    auto fx = camera->liveController()->liveFXController();
    ASSERT_TRUE(fx);
    auto bottom = camera->cameraBottomMenuView();
    bottom->outFocusButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    EXPECT_EQ(state->outFocusingType(), 0);
    auto overlay = fx->outFocusView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->superview(), camera->view());
    EXPECT_TRUE(camera->isOutFocusLayerShowing());
    EXPECT_GT(state->outFocusRadius(), 0);
    // A swipe down while the area shows belongs to the area: no camera switch (checked below,
    // once a switch would have happened behind the curtain).
    const auto position = state->devicePositionMode();
    camera->handleSwipeDown();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            source->deliverFrame(scene);
            return FilterFioroCurrentParam().outFocusType == 0;
        },
        snapora::testing::kHangLimit));
    EXPECT_EQ(FilterFioroCurrentParam().outFocusRadius, state->outFocusRadius());
    RunLoop::main().runFor(2.0);
    EXPECT_FALSE(camera->isOutFocusLayerShowing());

    // A tap on the preview moves the circle there and the chain follows.
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(camera);
    RunLoop::main().runFor(0.5);
    const float top = overlay->imageAreaRect().origin.y;
    platform::ui::EventInjector::tap({100, top + 150}, window);
    RunLoop::main().runFor(0.5);
    EXPECT_NEAR(state->outFocusScreenCircleCenter().x, 100, 1);
    EXPECT_NEAR(state->outFocusScreenCircleCenter().y, 150, 1);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            source->deliverFrame(scene);
            return FilterFioroCurrentParam().outFocusCenter == state->outFocusCenter();
        },
        snapora::testing::kHangLimit));
    window->setRootViewController(nullptr);

    // The reset puts out-focus and vignetting off.
    state->setSelectedVignettingId(4);
    camera->resetStatus();
    EXPECT_EQ(state->outFocusingType(), -1);
    EXPECT_EQ(state->selectedVignettingId(), 0);
    EXPECT_FALSE(camera->liveController()->isDecoed());
    // The reset re-lays the viewfinder out, ignoring touches for 0.3 s; let that end here, or
    // the next test's touches would be ignored.
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(state->devicePositionMode(), position) << "the swipe over the area switched cameras";
    // With the area off, a swipe down switches cameras.
    camera->handleSwipeDown();
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] {
            source->deliverFrame(scene);
            return state->devicePositionMode() != position && !camera->isShowingShutter() && !camera->isShutterAnimating();
        },
        snapora::testing::kHangLimit))
        << "no switch with the area off";
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
}

}  // namespace
