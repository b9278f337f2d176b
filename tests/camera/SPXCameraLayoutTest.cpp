/*
 * Pins the camera screen's geometry to literal numbers for a set of screen sizes, from the menu
 * bars and preview frames to the pop-up menu. Tests override the device profile, then ask the
 * static SPXCameraViewLayout functions for frames, so the override has to come before the first
 * query for that screen. One test instead exercises the shared SPXCameraStatusManager, where split
 * shooting changes the preview ratio that is reported.
 */
#include <gtest/gtest.h>

#include "camera/SPXCameraToastMenuView.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraUtils.h"
#include "foundation/SPXCameraViewLayout.h"
#include "platform/foundation/DeviceProfile.h"

using platform::foundation::DeviceProfile;
using platform::graphics::Rect;

namespace {

// The override stays in force after this returns, so the table loops call it at the top of a row,
// before reading any geometry.
void useScreen(float width, float height) {
    DeviceProfile profile;
    profile.screenWidth = width;
    profile.screenHeight = height;
    DeviceProfile::overrideForTesting(profile);
}

}  // namespace

TEST(SPXCameraLayoutTest, MenusAndPreviewsOnThePhoneScreens) {
    // The columns are linked. The 3:4 preview is the width times 4/3 with the fraction dropped
    // (320 gives 426), and the square is centred in that height: (426 - 320) / 2 = 53. On the
    // three taller screens the bottom menu takes what 3:4 leaves, such as 667 - 500 = 167. On 320
    // x 480 that would be only 54, and the menu is 99.5 instead. There the 568-point 9:16 preview
    // overflows evenly: (480 - 568) / 2 = -44.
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
    // A 3:4 preview fills this screen completely and leaves nothing for a menu. The square leaves
    // 1024 - 768 = 256, and half of that is 128.
    EXPECT_EQ(SPXCameraViewLayout::bottomMenuHeight(), 128);
    EXPECT_FALSE(SPXCameraUtils::is9_16RatioSupport());
    // An unknown ratio code is laid out as 3:4 rather than dividing by zero.
    EXPECT_EQ(SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(7),
              SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(1));
}

TEST(SPXCameraLayoutTest, SplitShootingPreviewsInThreeFour) {
    // The manager is a single shared object, so state set by earlier tests is dropped before the
    // instance is fetched.
    SPXCameraStatusManager::resetForTesting();
    const auto state = SPXCameraStatusManager::sharedInstance();
    EXPECT_EQ(SPXCameraStatusManager::sharedInstance(), state);
    for (std::uint32_t ratio : {0u, 1u, 2u}) {
        SCOPED_TRACE(ratio);
        state->setCameraRatio(ratio);
        state->setSplitshootIndex(0);
        EXPECT_FALSE(state->isSplitShootMode());
        EXPECT_EQ(state->getCameraPreviewRatio(), ratio);
        // A non-zero index turns split shooting on, and the reported ratio becomes 1 whatever was
        // chosen. Ratios 0 and 2 show the switch; with ratio 1 the value is the same either way.
        state->setSplitshootIndex(3);
        EXPECT_TRUE(state->isSplitShootMode());
        EXPECT_EQ(state->getCameraPreviewRatio(), 1u);
    }
}

TEST(SPXCameraLayoutTest, BarGeometryOnThePhoneScreens) {
    // Sizes on the full-size screens grow with the bottom menu, taking 142 as scale 1: at 375 x
    // 667 the scale is 167 / 142, about 1.18, so the 45-point sub-menu becomes about 52.9 and the
    // 60-point take button about 70.6. The 320 x 480 screen keeps scale 1 but has a 44-point
    // button, and its pop-up menu is 142 high although its bottom menu is 99.5.
    struct Row {
        float width, height;
        bool fullSize;
        float scale, mainHeight, subHeight, takeWidth, toastHeight;
        Rect toastContainer;
        bool topClear[3], bottomClear[3];
    } rows[] = {
        {320, 480, false, 1, 54, 45, 44, 142, {0, 338, 320, 102}, {false, true, true}, {false, false, true}},
        {320, 568, true, 1, 142, 45, 60, 142, {0, 426, 320, 102}, {false, true, true}, {false, false, true}},
        {375, 667, true, 167.f / 142, 167, 45 * 167.f / 142, 60 * 167.f / 142, 167, {0, 500, 375, 127},
         {false, true, true}, {false, false, true}},
        {414, 736, true, 184.f / 142, 184, 45 * 184.f / 142, 60 * 184.f / 142, 184, {0, 552, 414, 144},
         {false, true, true}, {false, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(int(row.width)) + "x" + std::to_string(int(row.height)));
        useScreen(row.width, row.height);
        const float W = row.width;
        EXPECT_EQ(SPXCameraViewLayout::isDeviceSupportFullSizeMainMenu(), row.fullSize);
        EXPECT_FLOAT_EQ(SPXCameraViewLayout::bottomMenuScale(), row.scale);
        EXPECT_FLOAT_EQ(SPXCameraViewLayout::bottomMainHeightDefault(), row.mainHeight);
        EXPECT_FLOAT_EQ(SPXCameraViewLayout::bottomSubMenuHeightDefault(), row.subHeight);
        EXPECT_FLOAT_EQ(SPXCameraViewLayout::bottomTakeButtonWidth(), row.takeWidth);
        EXPECT_FLOAT_EQ(SPXCameraViewLayout::toastMenuHeight(), row.toastHeight);
        const float T = row.toastHeight;
        // The pop-up menu: hidden below its height, its panel above the 40-point button strip.
        EXPECT_EQ(SPXCameraToastMenuView::hiddenFrame(), Rect(0, T, W, row.height - T));
        auto toast = std::make_shared<SPXCameraToastMenuView>(SPXCameraToastMenuView::hiddenFrame());
        toast->initView();
        // The panel's y is the screen height less the pop-up height, and its own height is the
        // pop-up's less the 40-point strip: on 320 x 480 that gives 480 - 142 = 338 and 142 - 40 =
        // 102.
        EXPECT_EQ(toast->containerView()->frame(), row.toastContainer);
        for (unsigned ratio = 0; ratio < 3; ++ratio) {
            SCOPED_TRACE(ratio);
            EXPECT_EQ(SPXCameraViewLayout::isTopBGTransparencyWithCameraPreviewRatio(ratio), row.topClear[ratio]);
            EXPECT_EQ(SPXCameraViewLayout::isBottomBGTransparencyWithCameraPreviewRatio(ratio), row.bottomClear[ratio]);
        }
        // Top bar centres.
        EXPECT_EQ(SPXCameraViewLayout::topMainMoreButtonCenter(), platform::graphics::Point(W - 22, 27.5f));
        EXPECT_EQ(SPXCameraViewLayout::topMainHomeButtonCenter(), platform::graphics::Point(27, 27.5f));
        EXPECT_EQ(SPXCameraViewLayout::topMainToggleButtonCenter(), platform::graphics::Point(W - 65, 27.5f));
        EXPECT_EQ(SPXCameraViewLayout::topMoreMenuLeftTopButtonCenter(), platform::graphics::Point(23, 25));
        EXPECT_EQ(SPXCameraViewLayout::topMoreMenuRightTopButtonCenter(), platform::graphics::Point(W - 23, 25));
        // Bottom bar rows: the narrow screen always lays out the sub-menu row above a 54-high main row.
        const float s = SPXCameraViewLayout::bottomSubMenuHeightDefault(), h = SPXCameraViewLayout::bottomMenuHeight();
        // The main row starts below the sub-menu and its half-point divider. With s = 45 and h =
        // 99.5 on 320 x 480 that is y 45.5 and height 54; on 320 x 568 it is y 45.5 and height
        // 96.5.
        const Rect underSub(0, s + 0.5f, W, h - (s + 0.5f));
        EXPECT_EQ(SPXCameraViewLayout::bottomMainMenuFrameWithSubIsOpen(true), underSub);
        EXPECT_EQ(SPXCameraViewLayout::bottomMainMenuFrameWithSubIsOpen(false), row.fullSize ? Rect(0, 0, W, h) : underSub);
        EXPECT_EQ(SPXCameraViewLayout::bottomSubMenuFrameWithSubIsOpen(true), Rect(0, 0, W, s));
        // Closed, the sub-menu has no height and lies at its own lower edge, y = s, so opening it
        // changes both origin and height.
        EXPECT_EQ(SPXCameraViewLayout::bottomSubMenuFrameWithSubIsOpen(false), Rect(0, s, W, 0));
        EXPECT_EQ(SPXCameraViewLayout::bottomMenuDividerFrameWithSubIsOpen(true), Rect(0, s, W, 0.5f));
        // On full-size screens the closed divider sits just above the bar, at -0.5, and keeps its
        // thickness; on the narrow layout it stays at the sub-menu's edge with no height.
        EXPECT_EQ(SPXCameraViewLayout::bottomMenuDividerFrameWithSubIsOpen(false),
                  row.fullSize ? Rect(0, -0.5f, W, 0.5f) : Rect(0, s, W, 0));
        // 9:16 is under the bar: its background collapses and the main row keeps the open frame.
        EXPECT_EQ(SPXCameraViewLayout::bottomMenuBGFrameWithCameraPreviewRatio_isSubMenuOpen(2, false), Rect(0, h, W, 0));
        EXPECT_EQ(SPXCameraViewLayout::bottomMainMenuBGViewFrame_cameraPreviewRatio(false, 2), underSub);
        EXPECT_EQ(SPXCameraViewLayout::bottomMenuBGFrameWithCameraPreviewRatio_isSubMenuOpen(1, true),
                  Rect(0, 0, W, h));
        // The sum comes back to the plain bar height, since underSub is h less s + 0.5: on 320 x
        // 568 that is 96.5 + 45 + 0.5 = 142. An open sub-menu therefore takes its room from the
        // main row in 3:4.
        EXPECT_FLOAT_EQ(SPXCameraViewLayout::currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(1, true, false),
                        underSub.size.height + s + 0.5f);
    }
}
