/*
 * Lays out the camera screen by deriving its frames from the portrait screen size and a few fixed
 * measures. The room left under a 3:4 preview sorts screens into those with a full-size main menu
 * and those with a compact one, and that choice sets the bar's height, scale and inner frames.
 * Whether a preview reaches under the bottom bar then decides the bar's background, and the
 * background's height in turn places the preview. The methods build on each other, so a changed
 * constant moves several frames at once.
 */
#include "foundation/SPXCameraViewLayout.h"

#include <algorithm>
#include <cmath>

#include "foundation/SPXUtility.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::graphics::Point;

namespace {

constexpr CGFloat kTopMoreButtonHeight = 35;
constexpr CGFloat kNarrowBottomRoom = 54;  // room under the 3:4 preview on a 320 x 480 screen
// The sum of the compact bar's parts: 54 for the main row, 45 for the sub menu and 0.5 for the
// divider. Change one of them and the main row no longer comes out at 54.
constexpr CGFloat kNarrowBottomMenuHeight = 99.5f;
// The room under the 3:4 preview on a 320 x 568 screen, 568 - 426, so the menu scale is 1 there.
constexpr CGFloat kFullMenuReferenceHeight = 142;
constexpr CGFloat kSubMenuHeight = 45;
constexpr CGFloat kDividerHeight = 0.5f;
constexpr CGFloat kBottomMainButtonWidth = 40;
constexpr CGFloat kTopMainButtonWidth = 40;
constexpr CGFloat kTopMoreButtonWidth = 26;
constexpr CGFloat kTopMoreMenuButtonWidth = 30;
constexpr CGFloat kTopMoreMenuLeftEdge = 8;

Size screenSize() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

// Width over height of a ratio code; 0 for an unknown code.
CGFloat ratioOfRatioEnum(unsigned int ratio) {
    switch (ratio) {
    case 0: return 1.0f;
    case 1: return 0.75f;
    case 2: return 0.5625f;
    default: return 0;
    }
}

Size previewSizeWithCameraRatioImpl(unsigned int ratio) {
    const Size screen = screenSize();
    CGFloat r = ratioOfRatioEnum(ratio);
    if (r == 0) r = ratioOfRatioEnum(1);  // an unknown code would divide by zero
    CGFloat h = std::floor(screen.width / r);
    // Rounding down can leave the preview one point short of the screen: 375 / 0.5625 gives 666 on
    // a screen 667 high. Raising it closes that gap.
    if (h + 1 == screen.height) h = screen.height;
    return {screen.width, h};
}

// The 3:4 preview, computed as W x 4 / 3.
Size previewSizeDefault() {
    const Size screen = screenSize();
    CGFloat h = std::floor(screen.width * 4 / 3);
    if (h + 1 == screen.height) h = screen.height;
    return {screen.width, h};
}

CGFloat roomUnderDefaultPreview() { return screenSize().height - previewSizeDefault().height; }

}  // namespace

CGFloat SPXCameraViewLayout::bottomMenuHeight() {
    const CGFloat d = roomUnderDefaultPreview();
    if (d > kNarrowBottomRoom) return d;
    // The exact comparison works because the preview height is rounded down to a whole number: 480
    // - 426 is 54.
    if (d == kNarrowBottomRoom) return kNarrowBottomMenuHeight;
    // On a 768 x 1024 screen the 3:4 preview leaves no room, so the bar gets (1024 - 768) / 2 =
    // 128.
    return (screenSize().height - previewSizeWithCameraRatioImpl(0).height) / 2;
}

CGFloat SPXCameraViewLayout::bottomMenuOffsetY() { return screenSize().height - bottomMenuHeight(); }

Rect SPXCameraViewLayout::topMenuViewFrame() {
    return Rect(0, 0, screenSize().width, kTopMoreButtonHeight + 20);
}

Rect SPXCameraViewLayout::bottomMenuViewFrame() {
    const Size screen = screenSize();
    const CGFloat height = bottomMenuHeight();
    return Rect(0, screen.height - height, screen.width, height);
}

bool SPXCameraViewLayout::isDeviceSupportFullSizeMainMenu() {
    const CGFloat d = roomUnderDefaultPreview();
    return d > kNarrowBottomRoom || d == 0;
}

CGFloat SPXCameraViewLayout::bottomMenuScale() {
    // A 375 x 667 screen has a bar of 667 - 500 = 167 and so a scale of about 1.18; 768 x 1024
    // gives 128 / 142, about 0.9.
    return isDeviceSupportFullSizeMainMenu() ? bottomMenuHeight() / kFullMenuReferenceHeight : 1.0f;
}

CGFloat SPXCameraViewLayout::bottomMainHeightDefault() {
    return isDeviceSupportFullSizeMainMenu() ? bottomMenuHeight() : kNarrowBottomRoom;
}

CGFloat SPXCameraViewLayout::bottomSubMenuHeightDefault() { return kSubMenuHeight * bottomMenuScale(); }

CGFloat SPXCameraViewLayout::bottomMenuDividerHeight() { return kDividerHeight; }

CGFloat SPXCameraViewLayout::bottomMainMenuButtonWidth() { return kBottomMainButtonWidth; }

CGFloat SPXCameraViewLayout::bottomTakeButtonWidth() {
    return isDeviceSupportFullSizeMainMenu() ? 60 * bottomMenuScale() : 44;
}

// May exceed the bar itself: on a 320 x 480 screen the toast menu is 142 high over a bar of 99.5.
CGFloat SPXCameraViewLayout::toastMenuHeight() { return std::max<CGFloat>(142, bottomMenuHeight()); }

bool SPXCameraViewLayout::isBottomBGTransparencyWithCameraPreviewRatio(unsigned int ratio) {
    // The comparison is strict, so a preview that ends exactly at the main row does not count as
    // reaching under it: 3:4 on 320 x 480 leaves 54 against a row of 54.
    return screenSize().height - previewSizeWithCameraRatioImpl(ratio).height < bottomMainHeightDefault();
}

bool SPXCameraViewLayout::isTopBGTransparencyWithCameraPreviewRatio(unsigned int ratio) {
    // Measures what is left above the preview once the main row is taken off. On 320 x 568, 1:1
    // leaves 106 and clears the 55-point top bar, while 3:4 leaves 0 and does not.
    return screenSize().height - bottomMainHeightDefault() - previewSizeWithCameraRatioImpl(ratio).height <
           topMenuViewFrame().size.height;
}

Rect SPXCameraViewLayout::bottomMainMenuFrameWithSubIsOpen(bool open) {
    const CGFloat width = screenSize().width;
    const CGFloat height = bottomMenuHeight();
    // Only the full-size menu grows into the sub menu's place when that is closed. The compact one
    // keeps the space reserved, so its main row stays at 99.5 - 45.5 = 54 either way.
    if (!open && isDeviceSupportFullSizeMainMenu()) return Rect(0, 0, width, height);
    const CGFloat s = bottomSubMenuHeightDefault();
    return Rect(0, s + kDividerHeight, width, height - (s + kDividerHeight));
}

Rect SPXCameraViewLayout::bottomSubMenuFrameWithSubIsOpen(bool open) {
    const CGFloat width = screenSize().width;
    const CGFloat s = bottomSubMenuHeightDefault();
    // Closed, the frame has no height and sits at its own open bottom edge, so going from one to
    // the other moves the top edge only.
    return open ? Rect(0, 0, width, s) : Rect(0, s, width, 0);
}

Rect SPXCameraViewLayout::bottomMenuDividerFrameWithSubIsOpen(bool open) {
    const CGFloat width = screenSize().width;
    const CGFloat s = bottomSubMenuHeightDefault();
    if (isDeviceSupportFullSizeMainMenu()) {
        // Closed, the divider keeps its thickness but lies just above the bar's top edge, since
        // the main row then starts at 0.
        return open ? Rect(0, s, width, kDividerHeight) : Rect(0, -kDividerHeight, width, kDividerHeight);
    }
    return open ? Rect(0, s, width, kDividerHeight) : Rect(0, s, width, 0);
}

Rect SPXCameraViewLayout::bottomMainMenuBGViewFrame_cameraPreviewRatio(bool open, unsigned int ratio) {
    // Under a preview that reaches below the bar, the open frame is used even when the sub menu is
    // closed, so the background covers the main row without the sub menu's strip.
    return bottomMainMenuFrameWithSubIsOpen(isBottomBGTransparencyWithCameraPreviewRatio(ratio) ? true : open);
}

Rect SPXCameraViewLayout::bottomMenuBGFrameWithCameraPreviewRatio_isSubMenuOpen(unsigned int ratio, bool subMenuOpen) {
    const CGFloat width = screenSize().width;
    const CGFloat height = bottomMenuHeight();
    // No background is wanted over the preview, so it collapses to zero height at the bar's bottom
    // edge.
    if (isBottomBGTransparencyWithCameraPreviewRatio(ratio)) return Rect(0, height, width, 0);
    if (isDeviceSupportFullSizeMainMenu() || !subMenuOpen) return bottomMainMenuFrameWithSubIsOpen(false);
    return Rect(0, 0, width, height);
}

CGFloat SPXCameraViewLayout::currentBottomMenuHeightWithCameraPreviewRatio_isSubMenuOpen_isToastMenuOpen(
    unsigned int ratio, bool open, bool toast) {
    CGFloat h = bottomMainMenuBGViewFrame_cameraPreviewRatio(open, ratio).size.height;
    // Adds back the strip that the open main frame left out, so an open sub menu gives the full
    // bar height. On 320 x 568 with code 2 that is 96.5 + 45.5 = 142.
    if (open) h += bottomSubMenuHeightDefault() + kDividerHeight;
    if (toast) h = std::max(h, toastMenuHeight());
    return h;
}

Point SPXCameraViewLayout::topMainMoreButtonCenter() {
    // The button's right edge stays 9 points from the screen's: on a 320-point width the centre is
    // at x = 320 - 9 - 13 = 298.
    return {screenSize().width - 9 - kTopMoreButtonWidth / 2, kTopMoreButtonHeight / 2 + 10};
}

Point SPXCameraViewLayout::topMainHomeButtonCenter() { return {kTopMainButtonWidth / 2 + 7, kTopMoreButtonHeight / 2 + 10}; }

Point SPXCameraViewLayout::topMainToggleButtonCenter() {
    const Point more = topMainMoreButtonCenter();
    // Placed from the more button's centre, with 10 points between the two edges: 298 - 13 - 10 -
    // 20 = 255. It follows if that button moves.
    return {more.x - kTopMoreButtonWidth / 2 - 10 - kTopMainButtonWidth / 2, more.y};
}

Size SPXCameraViewLayout::topMainMenuButtonSize() { return {kTopMainButtonWidth, kTopMoreButtonHeight}; }

Size SPXCameraViewLayout::topMainMoreButtonSize() { return {kTopMoreButtonWidth, kTopMoreButtonHeight}; }

CGFloat SPXCameraViewLayout::topMoreMenuButtonWidth() { return kTopMoreMenuButtonWidth; }

Point SPXCameraViewLayout::topMoreMenuLeftTopButtonCenter() {
    return {kTopMoreMenuLeftEdge + kTopMoreMenuButtonWidth / 2, kTopMoreMenuButtonWidth / 2 + 10};
}

Point SPXCameraViewLayout::topMoreMenuRightTopButtonCenter() {
    const Point left = topMoreMenuLeftTopButtonCenter();
    return {screenSize().width - left.x, left.y};
}

Rect SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(unsigned int ratio) {
    const Size screen = screenSize();
    const Size preview = previewSizeWithCameraRatioImpl(ratio);
    CGFloat y;
    if (roomUnderDefaultPreview() < kNarrowBottomRoom) {
        y = (screen.height - preview.height) / 2;
    } else {
        // The background is taken with the sub menu closed, so opening it does not shift the
        // preview. For 1:1 on 320 x 568, y is (568 - 142 - 320) / 2 = 53. A preview taller than
        // the screen gets a negative y and overhangs equally at both ends.
        y = (screen.height - bottomMenuBGFrameWithCameraPreviewRatio_isSubMenuOpen(ratio, false).size.height - preview.height) / 2;
    }
    return Rect(0, y, preview.width, preview.height);
}

Size SPXCameraViewLayout::previewSizeWithCameraRatio(unsigned int ratio) { return previewSizeWithCameraRatioImpl(ratio); }

Size SPXCameraViewLayout::captureViewSize(unsigned int ratio) {
    const Size screen = screenSize();
    // Width follows from the height here, rounded to a whole point: 568 * 9 / 16 = 319.5 becomes
    // 320.
    if (ratio == 2) return {std::round(screen.height * 9 / 16), screen.height};
    return previewSizeWithCameraRatioImpl(1);
}

Size SPXCameraViewLayout::curtainTopSize(unsigned int ratio) {
    // For 1:1 on a 320-point width the band is (426 - 320) / 2 = 53; for 3:4 it is 0, as both
    // heights match.
    return {screenSize().width, std::floor((captureViewSize(ratio).height - previewSizeWithCameraRatio(ratio).height) / 2)};
}

Rect SPXCameraViewLayout::captureViewFrameWithPreviewRatio(unsigned int ratio) {
    const Size size = captureViewSize(ratio);
    return Rect(0, 0, size.width, size.height);
}

Rect SPXCameraViewLayout::liveFilterViewFrameForCameraPreviewRatio(unsigned int ratio) {
    const Size size = captureViewSize(ratio);
    if (ratio == 2) {
        const CGFloat width = 3 * size.height / 4;
        // The negative x centres the overhang: at a height of 568 the view is 426 wide, so on a
        // 320-point screen x is -53.
        return Rect((screenSize().width - width) / 2, 0, width, size.height);
    }
    return Rect(0, 0, size.width, size.height);
}

CGFloat SPXCameraViewLayout::ratioOfScreen() {
    const Size screen = screenSize();
    return screen.width / screen.height;
}
