/*
 * Computes the frames of the camera screen's menus, preview and capture view from the portrait
 * screen size and a ratio code. The starting figure is the room left under a 3:4 preview: it
 * selects the bottom menu height, which then sets the menu scale, the menu background and the
 * vertical place of the preview. Nothing is cached, so each call measures the screen again and the
 * functions can be called in any order. Ratio codes are 0 for 1:1, 1 for 3:4 and 2 for 9:16.
 */
#include "camera/SPXCameraViewLayout.h"

#include <cmath>

#include "foundation/SPXUtility.h"

using platform::graphics::CGFloat;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

constexpr CGFloat kTopMoreButtonHeight = 35;
// A 320 x 480 screen gives floor(426.67) = 426 for the preview, and 480 - 426 = 54. The
// comparisons with this value are exact, so it must match that result.
constexpr CGFloat kNarrowBottomRoom = 54;  // room under the 3:4 preview on a 320 x 480 screen
// The sum of the sub menu, the divider and the narrow room: 45 + 0.5 + 54. Change one of them and
// this must follow.
constexpr CGFloat kNarrowBottomMenuHeight = 99.5f;
// The room under the 3:4 preview at 320 x 568: 568 - 426. The menu scale is 1 there.
constexpr CGFloat kFullMenuReferenceHeight = 142;
constexpr CGFloat kSubMenuHeight = 45;
constexpr CGFloat kDividerHeight = 0.5f;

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
    // Rounding down can leave a one-point gap at the bottom. At 375 x 667 a 9:16 preview gives
    // floor(666.67) = 666, which is raised to 667 to fill the screen.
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

// True with more than 54 points under the 3:4 preview, or with none at all, as at 768 x 1024 where
// that preview fills the screen.
bool isDeviceSupportFullSizeMainMenu() {
    const CGFloat d = roomUnderDefaultPreview();
    return d > kNarrowBottomRoom || d == 0;
}

CGFloat bottomMenuScale() {
    return isDeviceSupportFullSizeMainMenu() ? SPXCameraViewLayout::bottomMenuHeight() / kFullMenuReferenceHeight : 1.0f;
}

CGFloat bottomMainHeightDefault() {
    return isDeviceSupportFullSizeMainMenu() ? SPXCameraViewLayout::bottomMenuHeight() : kNarrowBottomRoom;
}

CGFloat bottomSubMenuHeightDefault() { return kSubMenuHeight * bottomMenuScale(); }

// The background gives way when the preview leaves less room than the main menu needs. At 375 x
// 667 the menu needs 167: 3:4 leaves exactly 167 and keeps it, 9:16 leaves 0 and does not.
bool isBottomBGTransparencyWithCameraPreviewRatio(unsigned int ratio) {
    return screenSize().height - previewSizeWithCameraRatioImpl(ratio).height < bottomMainHeightDefault();
}

// Coordinates are relative to the bottom menu. At 320 x 480 the sub menu strip is reserved even
// when closed, giving y 45.5 and height 54.
Rect bottomMainMenuFrameWithSubIsOpen(bool open) {
    const CGFloat width = screenSize().width;
    const CGFloat height = SPXCameraViewLayout::bottomMenuHeight();
    if (!open && isDeviceSupportFullSizeMainMenu()) return Rect(0, 0, width, height);
    const CGFloat s = bottomSubMenuHeightDefault();
    return Rect(0, s + kDividerHeight, width, height - (s + kDividerHeight));
}

Rect bottomMenuBGFrameWithCameraPreviewRatio(unsigned int ratio, bool subMenuOpen) {
    const CGFloat width = screenSize().width;
    const CGFloat height = SPXCameraViewLayout::bottomMenuHeight();
    if (isBottomBGTransparencyWithCameraPreviewRatio(ratio)) return Rect(0, height, width, 0);
    if (isDeviceSupportFullSizeMainMenu() || !subMenuOpen) return bottomMainMenuFrameWithSubIsOpen(false);
    return Rect(0, 0, width, height);
}

}  // namespace

// Three cases: 320 x 568 gives its room of 142, 320 x 480 gives the fixed 99.5, and less room
// gives half of what a square preview leaves, such as (1024 - 768) / 2 = 128 at 768 x 1024.
CGFloat SPXCameraViewLayout::bottomMenuHeight() {
    const CGFloat d = roomUnderDefaultPreview();
    if (d > kNarrowBottomRoom) return d;
    if (d == kNarrowBottomRoom) return kNarrowBottomMenuHeight;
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

// Centres the preview in the space above the menu background, or on the whole screen when the room
// is under 54. A square at 320 x 568 gets y = (568 - 142 - 320) / 2 = 53.
Rect SPXCameraViewLayout::previewFrameWithCameraPreviewRatio(unsigned int ratio) {
    const Size screen = screenSize();
    const Size preview = previewSizeWithCameraRatioImpl(ratio);
    CGFloat y;
    if (roomUnderDefaultPreview() < kNarrowBottomRoom) {
        y = (screen.height - preview.height) / 2;
    } else {
        y = (screen.height - bottomMenuBGFrameWithCameraPreviewRatio(ratio, false).size.height - preview.height) / 2;
    }
    return Rect(0, y, preview.width, preview.height);
}

Size SPXCameraViewLayout::previewSizeWithCameraRatio(unsigned int ratio) { return previewSizeWithCameraRatioImpl(ratio); }

// Codes other than 2 share the 3:4 size, so a square preview shows part of a larger capture view.
Size SPXCameraViewLayout::captureViewSize(unsigned int ratio) {
    const Size screen = screenSize();
    if (ratio == 2) return {std::round(screen.height * 9 / 16), screen.height};
    return previewSizeWithCameraRatioImpl(1);
}

Rect SPXCameraViewLayout::captureViewFrameWithPreviewRatio(unsigned int ratio) {
    const Size size = captureViewSize(ratio);
    return Rect(0, 0, size.width, size.height);
}

// For 9:16 the view keeps a 3:4 shape at full height and overhangs both sides equally: at 375 x
// 667 the width is 500.25 and x is -62.625.
Rect SPXCameraViewLayout::liveFilterViewFrameForCameraPreviewRatio(unsigned int ratio) {
    const Size size = captureViewSize(ratio);
    if (ratio == 2) {
        const CGFloat width = 3 * size.height / 4;
        return Rect((screenSize().width - width) / 2, 0, width, size.height);
    }
    return Rect(0, 0, size.width, size.height);
}

CGFloat SPXCameraViewLayout::ratioOfScreen() {
    const Size screen = screenSize();
    return screen.width / screen.height;
}
