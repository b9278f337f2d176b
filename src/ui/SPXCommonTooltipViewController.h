#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

class SPXCommonTooltipView;
class SPXCommonTooltipViewController;

// The one-time hints screens ask the common tooltip for. 11 has no hint of its own.
enum SPXCommonTooltipModeType : std::int32_t {
    SPXCommonTooltipModeTypeBrushFill = 1,
    SPXCommonTooltipModeTypeDisableTextColor = 2,
    SPXCommonTooltipModeTypeDisableTextFont = 3,
    SPXCommonTooltipModeTypeChangedStartModeCamera = 4,
    SPXCommonTooltipModeTypeChangedStartModeHome = 5,
    SPXCommonTooltipModeTypeMirrorMode = 6,
    SPXCommonTooltipModeTypeCollageCustomLayout = 7,
    SPXCommonTooltipModeTypeCollageAddLayer = 8,
    SPXCommonTooltipModeTypeCollageAddPhoto = 9,
    SPXCommonTooltipModeTypeSplitShootFrame = 10,
    SPXCommonTooltipModeTypeFilterSettingOnlyEdit = 12,
    SPXCommonTooltipModeTypeFilterSettingOnlyTake = 13,
};

// Where the box goes relative to the pointed spot (in portrait).
enum SPXCommonTooltipArrowDirection : std::int32_t {
    SPXCommonTooltipArrowDirectionDown = 1,    // box below the point, arrow on its upper edge
    SPXCommonTooltipArrowDirectionUp = 3,      // box above the point, arrow on its lower edge
    SPXCommonTooltipArrowDirectionCenter = 5,  // no arrow, box centred on the point
};

// Told when a hint has faded out by itself (timer or close button), not on immediate removal.
class SPXCommonTooltipViewControllerDelegate {
public:
    virtual ~SPXCommonTooltipViewControllerDelegate() = default;
    virtual void commonTooltipViewController_willDismiss(const std::shared_ptr<SPXCommonTooltipViewController>& controller,
                                                         bool animated) {
        (void)controller, (void)animated;
    }
};

// SPXCommonTooltipViewController: one common tooltip hint: a skinned box (SPXCommonTooltipView)
// with an optional icon, a wrapped text, a close button behind a hairline bar (not for modes 12
// and 13) and an arrow pointing at positionFromSender, a point in the space of the view the
// root view is added to. Laid out by viewRefresh for the current interface orientation: in
// landscape (3, 4) the root view is turned by a quarter turn.
//
// Timing, on the main run loop's clock: show fades in over 0.2 s after 0.2 s, then hides 3 s
// later; hide fades out over 0.3 s, tells the delegate and leaves the superview; immediateHide
// removes at once without telling. The close button disables the mode in SPXTooltipManager for
// good and hides. Modes 12 and 13 whose box would rise within 54 points of the top are moved
// 35 points down, below the point, once per position (a later layout does not move them again).
//
// Made with std::make_shared, then init() builds the parts. The presenter SPXCommonTooltip owns
// the hint on screen; the delegate is weak. Releasing a controller cancels its pending hide.
// Main thread only. Tests: tests/ui/SPXCommonTooltipTest.cpp
class SPXCommonTooltipViewController : public platform::ui::ViewController {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;

    static constexpr double kShowDelay = 0.2;
    static constexpr double kFadeInDuration = 0.2;
    static constexpr double kAutoHideDelay = 3.0;
    static constexpr double kFadeOutDuration = 0.3;

    SPXCommonTooltipViewController();
    ~SPXCommonTooltipViewController() override;
    std::string className() const override { return "SPXCommonTooltipViewController"; }

    // Builds the label, close button, close bar, icon view and box, styled from the skin, inside
    // the root view.
    void init();
    // The root view is an SPXCommonTooltipMainView.
    void loadView() override;

    // Lays the hint out for its mode, text, icon, direction, point and orientation.
    void viewRefresh();
    // Fades in after a short delay; the hint then hides itself after 3 seconds.
    void show();
    // Fades out, tells the delegate and leaves the superview.
    void hide();
    // With YES: alpha 0 and removal at once, without a delegate call. Both cancel a pending hide.
    void immediateHide(bool immediate);
    // The close button's action: disables the mode for good, then hides.
    void tapCloseButton(platform::ui::Button* sender);

    // ---- Layout steps ----
    // Box size from the text wrapped within the maximum width.
    void adjustSize();
    // Close button, bar, text and icon inside the box.
    void adjustInnerViews();
    // The box width that is not text: margins, icon and close button.
    CGFloat getWidthExcludeText() const;
    // 267 in portrait, 286 in landscape.
    CGFloat getMaxWidth() const;
    // The arrow's side for the direction and orientation (SPXCommonTooltipArrowPosition).
    std::int32_t getArrowDisplayPosition() const;
    // The left edge of an extent s centred on c, kept 5 points inside the portrait screen's sides
    // (the right side wins when s does not fit).
    CGFloat adjustOriginForScreenMargin_size(CGFloat center, CGFloat size) const;

    // ---- Properties ----
    std::int32_t tooltipModeType() const { return tooltipModeType_; }
    void setTooltipModeType(std::int32_t mode) { tooltipModeType_ = mode; }
    const std::string& tooltipText() const { return tooltipText_; }
    // Also the label's text.
    void setTooltipText(std::string text);
    const ImagePtr& leftImage() const { return leftImage_; }
    void setLeftImage(ImagePtr image) { leftImage_ = std::move(image); }
    std::int32_t arrowDirection() const { return arrowDirection_; }
    void setArrowDirection(std::int32_t direction) { arrowDirection_ = direction; }
    Point positionFromSender() const { return positionFromSender_; }
    // A new point may be moved down again (modes 12 and 13).
    void setPositionFromSender(Point point);
    std::int32_t currentInterfaceOrientation() const { return currentInterfaceOrientation_; }
    void setCurrentInterfaceOrientation(std::int32_t orientation) { currentInterfaceOrientation_ = orientation; }
    Size tooltipBoxSize() const { return tooltipBoxSize_; }
    Point tooltipBoxOrigin() const { return tooltipBoxOrigin_; }
    Point tooltipOrigin() const { return tooltipOrigin_; }
    const std::shared_ptr<platform::ui::Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    const std::shared_ptr<platform::ui::ImageView>& closeButtonBar() const { return closeButtonBar_; }
    const std::shared_ptr<platform::ui::ImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<SPXCommonTooltipView>& backgroundView() const { return backgroundView_; }
    std::shared_ptr<SPXCommonTooltipViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXCommonTooltipViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    bool isCompactMode() const;
    bool isLandscape() const;
    void scheduleHide();
    void cancelPendingHide();

    std::int32_t tooltipModeType_ = 0;
    std::string tooltipText_;
    ImagePtr leftImage_;
    std::int32_t arrowDirection_ = SPXCommonTooltipArrowDirectionDown;
    Point positionFromSender_;
    bool positionMovedDown_ = false;  // modes 12 and 13: the point was moved down for this position
    std::int32_t currentInterfaceOrientation_ = 1;
    Size tooltipBoxSize_;
    Point tooltipBoxOrigin_;
    Point tooltipOrigin_;
    std::shared_ptr<platform::ui::Label> textLabel_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::ImageView> closeButtonBar_;
    std::shared_ptr<platform::ui::ImageView> leftImageView_;
    std::shared_ptr<SPXCommonTooltipView> backgroundView_;
    std::weak_ptr<SPXCommonTooltipViewControllerDelegate> delegate_;
    std::recursive_mutex mutex_;
};
