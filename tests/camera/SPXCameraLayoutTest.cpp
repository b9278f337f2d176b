#include <gtest/gtest.h>

#include "camera/SPXCameraStatusManager.h"
#include "camera/SPXCameraUtils.h"
#include "camera/SPXCameraViewLayout.h"
#include "platform/foundation/DeviceProfile.h"

using platform::foundation::DeviceProfile;
using platform::graphics::Rect;

namespace {

void useScreen(float width, float height) {
    DeviceProfile profile;
    profile.screenWidth = width;
    profile.screenHeight = height;
    DeviceProfile::overrideForTesting(profile);
}

}  // namespace

TEST(SPXCameraLayoutTest, MenusAndPreviewsOnThePhoneScreens) {
    struct Row {
        float width, height;
        float bottomMenuHeight;
        Rect square, threeFour, nineSixteen;
        bool nineSixteenSupported;
    } rows[] = {
        {320, 480, 99.5f, {0, 53, 320, 320}, {0, 0, 320, 426}, {0, -44, 320, 568}, false},
        {320, 568, 142, {0, 53, 320, 320}, {0, 0, 320, 426}, {0, 0, 320, 568}, true},
        {375, 667, 167, {0, 62.5f, 375, 375}, {0, 0, 375, 500}, {0, 0, 375, 667}, true},
        {414, 736, 184, {0, 69, 414, 414}, {0, 0, 414, 552}, {0, 0, 414, 736}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(int(row.width)) + "x" + std::to_string(int(row.height)));
        useScreen(row.width, row.height);
        EXPECT_EQ(SPXCameraViewLayout::bottomMenuHeight(), row.bottomMenuHeight);
        EXPECT_EQ(SPXCameraViewLayout::bottomMenuOffsetY(), row.height - row.bottomMenuHeight);
        EXPECT_EQ(SPXCameraViewLayout::bottomMenuViewFrame(),
                  Rect(0, row.height - row.bottomMenuHeight, row.width, row.bottomMenuHeight));
        EXPECT_EQ(SPXCameraViewLayout::topMenuViewFrame(), Rect(0, 0, row.width, 55));
        EXPECT_EQ(SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(0), row.square);
        EXPECT_EQ(SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(1), row.threeFour);
        EXPECT_EQ(SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(2), row.nineSixteen);
        EXPECT_EQ(SPXCameraUtils::is9_16RatioSupport(), row.nineSixteenSupported);
    }
}

TEST(SPXCameraLayoutTest, AThreeFourScreenGetsHalfTheSquareRoom) {
    useScreen(768, 1024);
    EXPECT_EQ(SPXCameraViewLayout::bottomMenuHeight(), 128);
    EXPECT_FALSE(SPXCameraUtils::is9_16RatioSupport());
    // An unknown ratio code is laid out as 3:4 rather than dividing by zero.
    EXPECT_EQ(SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(7),
              SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(1));
}

TEST(SPXCameraLayoutTest, SplitShootingPreviewsInThreeFour) {
    SPXCameraStatusManager::resetForTesting();
    const auto state = SPXCameraStatusManager::sharedInstance();
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance(), state);
    for (std::uint32_t ratio : {0u, 1u, 2u}) {
        SCOPED_TRACE(ratio);
        state->setCameraRatio(ratio);
        state->setSplitshootIndex(0);
        EXPECT_FALSE(state->isSplitShootMode());
        EXPECT_EQ(state->getCameraPreviewRatio(), ratio);
        state->setSplitshootIndex(3);
        EXPECT_TRUE(state->isSplitShootMode());
        EXPECT_EQ(state->getCameraPreviewRatio(), 1u);
    }
}
