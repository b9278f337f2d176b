#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// The counted hints a smart tooltip can show; each has its icon, text and place on the screen.
enum SPXSmartTooltipType : std::int32_t {
    SPXSmartTooltipTypeAlbumSlide = 1,      // go to the album (camera)
    SPXSmartTooltipTypeKeepCamera = 2,      // keep the camera (shutter)
    SPXSmartTooltipTypeBrushDraw = 3,       // change the brush menu
    SPXSmartTooltipTypeStampDetail = 4,     // stamp detail usage
    SPXSmartTooltipTypeFilterFrameDetail = 5,  // filter and frame detail usage
    SPXSmartTooltipTypeStampLongpress = 6,  // long press on a stamp
    SPXSmartTooltipTypeHomeSetting = 7,     // home design setting
    SPXSmartTooltipTypeCollageShadow = 8,   // collage shadow
    SPXSmartTooltipTypeFilterSwipe = 9,     // swipe for a random filter (camera)
};

// Told about taps on a smart tooltip; both optional. The argument is the tooltip's type.
class SPXSmartTooltipDelegate {
public:
    virtual ~SPXSmartTooltipDelegate() = default;
    virtual void smartTooltipDidTapClose(std::int32_t tooltipType) { (void)tooltipType; }
    virtual void smartTooltipDidTapIcon(std::int32_t tooltipType) { (void)tooltipType; }
};

// SPXSmartTooltip: the counted hint bubble: a skinned speech bubble with an icon at the left, a
// localised text of a few lines, a close button in a corner and, for most types, an arrow that
// points at the control the hint is about. Each type has its own icon, text and fixed place on
// the portrait screen; the bubble is as narrow as a one-line text, or as wide as the label's
// room with a longer one. Whether a hint is due is SPXTooltipManager's business: the owning
// screen counts the occasion there, and when the hint is due makes a tooltip and calls show.
//
// Lifecycle: built invisible and outside any view; show adds it to a view (or the key window's
// root view) and fades it in over 0.3 s. It goes away on the close button (at once, delegate
// told), on a touch anywhere outside it (types other than 2 and 3: faded out over 0.3 s, the
// touch still reaching the views below), or when its owner calls removeSmartTooltip. A tap on
// the bubble body only tells the delegate. Type 2 follows device rotations; others ignore them.
//
// Made with std::make_shared, then one of the init... steps. The superview keeps it alive; the
// delegate is weak. Main thread only. Tests: tests/ui/SPXSmartTooltipTest.cpp
class SPXSmartTooltip : public platform::ui::View {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;

    static constexpr double kFadeDuration = 0.3;

    SPXSmartTooltip();
    std::string className() const override { return "SPXSmartTooltip"; }

    // Builds the tooltip of the type laid out for a device orientation (1 portrait,
    // 2 upside down, 3 landscape left, 4 landscape right).
    void initWithTooltipType_withDeviceOrientation(std::int32_t tooltipType, std::int32_t deviceOrientation);
    // Builds the tooltip of the type for an interface orientation (no screen uses it).
    void initWithTooltipType_withInterfaceOrientation(std::int32_t tooltipType, std::int32_t interfaceOrientation);
    // Clear background, the bare views, then the type's setup.
    void commonInit();
    void setInitialTooltipView();

    // ---- Setups, one per type ----
    void setupAlbumSlideType();
    void setupKeepCameraType();
    void setupBrushDrawType();
    void setupStampDetailType();
    void setupFilterFrameDetailType();
    void setupStampLongpressType();
    void setupHomeSettingType();
    void setupCollageShadowType();
    void setupFilterSwipeType();
    // Type 2 only: rests the bubble on the camera's bottom menu and turns its arrow for the
    // stored device orientation.
    void makeDeviceOrientationSmartTooltipFrame(std::int32_t deviceOrientation);
    void makeSmartTooltipKeepCameraFrame();

    // ---- Showing ----
    // Adds the tooltip to view (nil: the key window's root view controller's view; with neither
    // it stays unattached), brings it to the front, lays it out for its orientation and fades it in.
    void show(const std::shared_ptr<platform::ui::View>& view);
    // Fades out over 0.3 s, then leaves the superview.
    void hide();
    // Alpha 0 and removal at once.
    void close();
    void removeSmartTooltip();
    // YES while the tooltip has a superview.
    bool isShow() const;
    // Points the arrow at p.x (superview space) for types 3, 4 and 5; others ignore it.
    void moveArrow(Point point);
    // Type 2 only: lays out and turns the whole bubble for the device orientation.
    void rotateDeviceOrientationSmartTooltip(std::int32_t deviceOrientation);
    // Does nothing: interface rotations keep the layout.
    void rotateInterfaceOrientationSmartTooltip(std::int32_t interfaceOrientation);
    // The number of text lines the label's frame takes with its font.
    std::int64_t getNumberofLines() const;

    // ---- Actions ----
    void handleCloseButton(platform::ui::Button* sender);
    void handleIconButton(platform::ui::Button* sender);

    // A touch that misses the tooltip hides types 1 and 4-9, and goes on to the views below.
    std::shared_ptr<platform::ui::View> hitTest_withEvent(Point point, platform::ui::Event* event) override;

    // ---- Properties ----
    const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    void setBackgroundImageView(std::shared_ptr<platform::ui::ImageView> view) { backgroundImageView_ = std::move(view); }
    const std::shared_ptr<platform::ui::ImageView>& arrowImageView() const { return arrowImageView_; }
    void setArrowImageView(std::shared_ptr<platform::ui::ImageView> view) { arrowImageView_ = std::move(view); }
    const std::shared_ptr<platform::ui::ImageView>& iconImageView() const { return iconImageView_; }
    void setIconImageView(std::shared_ptr<platform::ui::ImageView> view) { iconImageView_ = std::move(view); }
    const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
    void setCloseButton(std::shared_ptr<platform::ui::Button> button) { closeButton_ = std::move(button); }
    const std::shared_ptr<platform::ui::Button>& iconButton() const { return iconButton_; }
    void setIconButton(std::shared_ptr<platform::ui::Button> button) { iconButton_ = std::move(button); }
    const std::shared_ptr<platform::ui::Label>& tooltipLabel() const { return tooltipLabel_; }
    void setTooltipLabel(std::shared_ptr<platform::ui::Label> label) { tooltipLabel_ = std::move(label); }
    std::shared_ptr<SPXSmartTooltipDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SPXSmartTooltipDelegate> delegate) { delegate_ = std::move(delegate); }
    std::int32_t tooltipType() const { return tooltipType_; }
    void setTooltipType(std::int32_t type) { tooltipType_ = type; }
    // -1 when built for an interface orientation.
    std::int32_t deviceOrientation() const { return deviceOrientation_; }
    void setDeviceOrientation(std::int32_t orientation) { deviceOrientation_ = orientation; }
    // -1 when built for a device orientation.
    std::int32_t interfaceOrientaion() const { return interfaceOrientaion_; }
    void setInterfaceOrientaion(std::int32_t orientation) { interfaceOrientaion_ = orientation; }
    // The bubble's own size (and, for types 1 and 9, its place) before the final frame is set.
    Rect fixedBounds() const { return fixedBounds_; }
    void setFixedBounds(const Rect& bounds) { fixedBounds_ = bounds; }

private:
    struct Recipe;
    void layoutWithRecipe(const Recipe& recipe);

    std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
    std::shared_ptr<platform::ui::ImageView> arrowImageView_;
    std::shared_ptr<platform::ui::ImageView> iconImageView_;
    std::shared_ptr<platform::ui::Button> closeButton_;
    std::shared_ptr<platform::ui::Button> iconButton_;
    std::shared_ptr<platform::ui::Label> tooltipLabel_;
    std::weak_ptr<SPXSmartTooltipDelegate> delegate_;
    std::int32_t tooltipType_ = 0;
    std::int32_t deviceOrientation_ = -1;
    std::int32_t interfaceOrientaion_ = -1;
    Rect fixedBounds_;
    bool hiding_ = false;  // a fade-out is under way: further misses do not restart it
};
