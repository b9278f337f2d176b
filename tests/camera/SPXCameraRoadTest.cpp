/*
 * Drives the router with a real camera controller through one round trip: a stored start type
 * opens the camera above home, and the camera's own close call takes it away again. The fixture
 * supplies the real controller through newCamera, and resets the capture devices and camera state
 * that would otherwise outlive a test.
 */
#include "app/AppTestSupport.h"

#include "camera/SPXCameraViewController.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/capture/CaptureDevice.h"
#include "platform/gl/GLContext.h"
#include "support/Waits.h"

namespace {

using Names = std::vector<std::string>;

class SPXCameraRoadTest : public apptest::RouterTest {
public:
    // The router opens the real camera here.
    std::shared_ptr<SPXCameraViewController> newCamera() override { return SPXCameraViewController::make(); }

protected:
    void SetUp() override {
        // A skip returns from SetUp at once, so nothing below it is prepared, though gtest still
        // runs TearDown.
        if (auto reason = platform::gl::GLContext::unavailableReason()) GTEST_SKIP() << *reason;
        RouterTest::SetUp();
        platform::capture::CaptureDevice::resetForTesting();
        SPXCameraStatusManager::resetForTesting();
        SPXCameraViewController::sessionPresetOverride() = "AVCaptureSessionPreset160x120";
    }
    void TearDown() override {
        SPXCameraViewController::sessionPresetOverride().reset();
        RouterTest::TearDown();
        platform::capture::CaptureDevice::resetForTesting();
    }
};

TEST_F(SPXCameraRoadTest, StartTypeTenOpensTheCameraAndItsHomeButtonShowsHome) {
    SPXSettings::setWelcomeSkinSelectDisable();
    SPXSettings::setCameraStartType_isSync(10, true);
    startRouter();
    ASSERT_EQ(stack(), (Names{"SPXHomeViewController", "SPXCameraViewController"}));
    auto camera = std::dynamic_pointer_cast<SPXCameraViewController>(router->cameraViewController());
    ASSERT_TRUE(camera);
    // Being on the stack does not mean that the session runs yet. Without this wait the later
    // check that it is not running could pass with nothing having been stopped.
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return camera->camManager()->isRunning(); }, snapora::testing::kHangLimit));

    camera->goToHomeWithCameraCloseModeType(1);
    run(1.0);
    EXPECT_EQ(stack(), Names{"SPXHomeViewController"});
    EXPECT_FALSE(camera->camManager()->isRunning());
    EXPECT_EQ(SPXSettings::getCameraStartType(), 2);
    EXPECT_FALSE(platform::ui::Application::sharedApplication().isIgnoringInteractionEvents());
}

}  // namespace
