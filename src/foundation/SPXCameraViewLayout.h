// SPXCameraViewLayout: frames and heights of the camera screen from the portrait screen size.
#pragma once

#include "platform/graphics/Geometry.h"

// SPXCameraViewLayout: frames, heights and offsets of the camera screen, computed from the
// portrait screen size (SPXUtility::screenBoundsFixedToPortraitOrientation) on every call.
// Everything is in points of the portrait screen; nothing is cached. Class-level operations
// only; main thread.
// Ratio codes: 0 = 1:1, 1 = 3:4, 2 = 9:16.
// Tests: tests/camera/SPXCameraLayoutTest.cpp
class SPXCameraViewLayout {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Rect = platform::graphics::Rect;

    SPXCameraViewLayout() = delete;

    // The bottom menu's height: the room under the 3:4 preview when it is above 54 points;
    // 99.5 when it is exactly 54 (a 320 x 480 screen); otherwise half the room left by the 1:1
    // preview (a 3:4 screen).
    static CGFloat bottomMenuHeight();
    // Screen height minus bottomMenuHeight.
    static CGFloat bottomMenuOffsetY();
    // (0, 0, screen width, 55): the top bar, its 35-point more button plus 20.
    static Rect topMenuViewFrame();
    // (0, bottomMenuOffsetY, screen width, bottomMenuHeight).
    static Rect bottomMenuViewFrame();
    // The preview of a ratio code: full width, centred vertically in the room above the bottom
    // menu's background (or on the whole screen when the screen has less than 54 points to
    // spare under a 3:4 preview). An unknown code is laid out as 3:4.
    static Rect previewFrameWithCameraPreviewRatio(unsigned int ratio);
    using Size = platform::graphics::Size;
    // (W, floor(W / ratio)), raised to the screen height when one point short of it.
    static Size previewSizeWithCameraRatio(unsigned int ratio);
    // The viewfinder area: the whole screen height at 9:16 for code 2, else the 3:4 preview.
    static Size captureViewSize(unsigned int ratio);
    // (W, floor((viewfinder height - preview height) / 2)): the band above the preview that the
    // shutter curtain covers.
    static Size curtainTopSize(unsigned int ratio);
    static Rect captureViewFrameWithPreviewRatio(unsigned int ratio);
    // The live view inside the viewfinder; at 9:16 it keeps the camera's 3:4 shape at the
    // viewfinder's height, centred (wider than the screen).
    static Rect liveFilterViewFrameForCameraPreviewRatio(unsigned int ratio);
    // ---- Bottom bar ----
    // YES when the room under the 3:4 preview is above 54 points or none (a 3:4 screen).
    static bool isDeviceSupportFullSizeMainMenu();
    // bottomMenuHeight / 142 with the full-size main menu, else 1.
    static CGFloat bottomMenuScale();
    static CGFloat bottomMainHeightDefault();
    static CGFloat bottomSubMenuHeightDefault();
    static CGFloat bottomMenuDividerHeight();
    static CGFloat bottomMainMenuButtonWidth();
    static CGFloat bottomTakeButtonWidth();
    static CGFloat toastMenuHeight();
    // The preview of the ratio reaches under the bottom bar's main row / under the top bar.
    static bool isBottomBGTransparencyWithCameraPreviewRatio(unsigned int ratio);
    static bool isTopBGTransparencyWithCameraPreviewRatio(unsigned int ratio);
    // Frames inside the bottom bar.
    static Rect bottomMainMenuFrameWithSubIsOpen(bool open);
    static Rect bottomSubMenuFrameWithSubIsOpen(bool open);
    static Rect bottomMenuDividerFrameWithSubIsOpen(bool open);
    static Rect bottomMainMenuBGViewFrame_cameraPreviewRatio(bool open, unsigned int ratio);
    static Rect bottomMenuBGFrameWithCameraPreviewRatio_isSubMenuOpen(unsigned int ratio, bool subMenuOpen);
    static CGFloat currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(unsigned int ratio,
                                                                                               bool open, bool toast);

    // ---- Top bar ----
    using Point = platform::graphics::Point;
    static Point topMainMoreButtonCenter();
    static Point topMainHomeButtonCenter();
    static Point topMainToggleButtonCenter();
    static Size topMainMenuButtonSize();
    static Size topMainMoreButtonSize();
    static CGFloat topMoreMenuButtonWidth();
    static Point topMoreMenuLeftTopButtonCenter();
    static Point topMoreMenuRightTopButtonCenter();

    // Screen width over height.
    static CGFloat ratioOfScreen();
};
