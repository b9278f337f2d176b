/*
 * Builds a hint bubble from a small table of numbers, then shows, turns and hides it. An init step
 * creates the bare views, and commonInit picks by type a setup whose recipe goes to
 * layoutWithRecipe, which measures the text, derives the bubble's size from it and places the
 * subviews inside. That size is kept in fixedBounds_, from which the keep-camera layout and
 * moveArrow work later, so an init must run before either. show attaches the view and replays the
 * stored orientation, while hiding_ links hide with the hit test so that one touch starts one
 * fade.
 */
#include "ui/SPXSmartTooltip.h"

#include <numbers>

#include "foundation/SPXCameraViewLayout.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinManager+Common.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::Transform3D;
using platform::ui::View;

namespace {

constexpr std::uint32_t kIconColorKey = 57;
constexpr CGFloat kPi = static_cast<CGFloat>(std::numbers::pi);

Size portraitScreenSize() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size; }

// A null image counts as zero size, so the layout goes on without it: type 2 with no icon has 205
// - 0 - 8 - 16 = 181 points of text room.
Size imageSize(const std::shared_ptr<platform::graphics::Image>& image) { return image ? image->size() : Size{}; }

// The arrow's y under the bubble body: it overlaps the body's lower edge by 3.76 points (the
// body starts at y 7).
CGFloat arrowTop(const Rect& body) { return body.size.height + 7 - 3.8f + 0.04f; }

}  // namespace

// Named, not anonymous: SPXSmartTooltip::Recipe has fields of these types.
namespace smart_tooltip {
// The body frame: types 1 and 9, types 2-4 and 6-8, type 5.
enum class Body { Inset, Flush, InsetWide };
// The arrow frame: not placed, centred under the body, near the right edge, types 7 and 8.
enum class Arrow { None, Centred, Right, HomeSetting, CollageShadow };
}  // namespace smart_tooltip
using smart_tooltip::Arrow;
using smart_tooltip::Body;

// How a setup lays its type out: the columns of the type table and the body, icon, arrow and
// close-button frames.
struct SPXSmartTooltip::Recipe {

    const char* iconName;
    const char* textKey;
    // Bounds the text's room, not the bubble. A bubble with wrapped text comes out maxWidth +
    // labelLead + 7 wide whatever the icon's width, so 205 + 11 + 7 = 223 for type 2.
    CGFloat maxWidth;   // Wmax
    CGFloat gap;        // g
    // Only the height of the frame the text is first given; the final height comes from sizeToFit
    // and the icon.
    CGFloat labelHeight;  // Lh
    // Equals iconX in the recipes other than type 5's, which makes gap the clear space between
    // icon and text there.
    CGFloat labelLead;  // lx = iw + labelLead + g
    // Space from the text's end to the bubble's lower edge. Where it is 26, the body stops 7.2
    // points above that edge and leaves 18.8 under the text; where it is 18, the body reaches the
    // edge.
    CGFloat bottom;     // B
    Body body;
    CGFloat iconX;
    Arrow arrow;
    bool closeAtLeft;
};

SPXSmartTooltip::SPXSmartTooltip() = default;

// ---- Construction ----

void SPXSmartTooltip::initWithTooltipType_withDeviceOrientation(std::int32_t tooltipType, std::int32_t deviceOrientation) {
    tooltipType_ = tooltipType;
    deviceOrientation_ = deviceOrientation;
    // -1 marks the kind of orientation not in use; show tests deviceOrientation_ for it to choose
    // which rotate method to call.
    interfaceOrientaion_ = -1;
    commonInit();
    // Must follow commonInit, because the keep-camera frame needs the size in fixedBounds_ and the
    // body's frame. For the other types it changes nothing.
    makeDeviceOrientationSmartTooltipFrame(deviceOrientation_);
}

void SPXSmartTooltip::initWithTooltipType_withInterfaceOrientation(std::int32_t tooltipType,
                                                                    std::int32_t interfaceOrientation) {
    tooltipType_ = tooltipType;
    interfaceOrientaion_ = interfaceOrientation;
    deviceOrientation_ = -1;
    commonInit();
}

// The views are made before the setup, which reads the arrow's and the close button's images for
// their sizes. A type outside 1 to 9 gets the views but no text, icon or frame, and fixedBounds_
// keeps its default.
void SPXSmartTooltip::commonInit() {
    setBackgroundColor(Color::clear());
    setInitialTooltipView();
    switch (tooltipType_) {
        case SPXSmartTooltipTypeAlbumSlide: setupAlbumSlideType(); break;
        case SPXSmartTooltipTypeKeepCamera: setupKeepCameraType(); break;
        case SPXSmartTooltipTypeBrushDraw: setupBrushDrawType(); break;
        case SPXSmartTooltipTypeStampDetail: setupStampDetailType(); break;
        case SPXSmartTooltipTypeFilterFrameDetail: setupFilterFrameDetailType(); break;
        case SPXSmartTooltipTypeStampLongpress: setupStampLongpressType(); break;
        case SPXSmartTooltipTypeHomeSetting: setupHomeSettingType(); break;
        case SPXSmartTooltipTypeCollageShadow: setupCollageShadowType(); break;
        case SPXSmartTooltipTypeFilterSwipe: setupFilterSwipeType(); break;
        default: break;
    }
}

void SPXSmartTooltip::setInitialTooltipView() {
    backgroundImageView_ = std::make_shared<ImageView>(Rect::zero());
    SPXSkinManager::setCommonTooltipSmartBody(backgroundImageView_);

    arrowImageView_ = std::make_shared<ImageView>(Rect::zero());
    SPXSkinManager::setCommonTooltipSmartPickerBottom(arrowImageView_);

    iconImageView_ = std::make_shared<ImageView>(Rect::zero());

    tooltipLabel_ = std::make_shared<Label>();
    tooltipLabel_->setBackgroundColor(Color::clear());
    tooltipLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    tooltipLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    tooltipLabel_->setNumberOfLines(0);
    SPXSkinManager::setCommonTooltipSmartText(tooltipLabel_);

    // shared_from_this needs an object already owned by a shared_ptr, so this cannot run from the
    // constructor. The button actions hold the tooltip weakly because the tooltip owns the
    // buttons, and a strong capture would form a cycle that keeps both alive.
    std::weak_ptr<SPXSmartTooltip> weakSelf = std::static_pointer_cast<SPXSmartTooltip>(shared_from_this());
    iconButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    iconButton_->addTarget_action_forControlEvents(
        weakSelf, "handleIconButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->handleIconButton(dynamic_cast<Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);

    closeButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->addTarget_action_forControlEvents(
        weakSelf, "handleCloseButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            // The locked pointer keeps the tooltip alive through the handler, where leaving the
            // superview may drop its last other owner.
            if (auto self = weakSelf.lock()) self->handleCloseButton(dynamic_cast<Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setCommonTooltipSmartClose(closeButton_);

    // Later subviews lie on top. The icon button covers the whole body, so the close button is
    // added after it to get the touches where the two overlap.
    addSubview(backgroundImageView_);
    addSubview(arrowImageView_);
    addSubview(iconImageView_);
    addSubview(tooltipLabel_);
    addSubview(iconButton_);
    addSubview(closeButton_);
}

// ---- Setups ----

void SPXSmartTooltip::setupAlbumSlideType() {
    // Recipe values are positional and must follow the field order of the struct. With wrapped
    // text this bubble is 201 + 19 + 7 = 227 points wide.
    layoutWithRecipe({"smarttooltip_icon_gotoalbum", "camera_album_smart_tooltip", 201, 4, 127, 19, 18, Body::Inset, 19,
                      Arrow::None, false});
}

void SPXSmartTooltip::setupKeepCameraType() {
    // The centred arrow set here is placed again by makeSmartTooltipKeepCameraFrame, which takes
    // the body's frame and the bubble's size from this layout.
    layoutWithRecipe({"smarttooltip_icon_shot", "Keep Camera Smart Tooltip", 205, 8, 135, 11, 26, Body::Flush, 11,
                      Arrow::Centred, false});
}

void SPXSmartTooltip::setupBrushDrawType() {
    layoutWithRecipe({"smarttooltip_icon_stampbrush", "Change Brush Menu Smart Tooltip", 201, 4, 135, 11, 26,
                      Body::Flush, 11, Arrow::Centred, false});
}

void SPXSmartTooltip::setupStampDetailType() {
    layoutWithRecipe({"smarttooltip_icon_stampdetail", "Stamp Detail Usage Smart Tooltip", 201, 4, 135, 11, 26,
                      Body::Flush, 11, Arrow::Centred, false});
}

void SPXSmartTooltip::setupFilterFrameDetailType() {
    // The body starts 7 points in from the left, so the close button at the left overhangs its
    // corner, and the icon at 18 sits 11 points inside the body.
    layoutWithRecipe({"smarttooltip_icon_detail", "Filter Frame Detail Usage Smart Tooltip", 201, 4, 135, 11, 26,
                      Body::InsetWide, 18, Arrow::Right, true});
}

void SPXSmartTooltip::setupStampLongpressType() {
    // With Arrow::None the arrow view keeps the zero frame it was made with.
    layoutWithRecipe({"smarttooltip_icon_longpress", "Stamp Longpress Smart Tooltip", 201, 4, 135, 11, 26, Body::Flush,
                      11, Arrow::None, false});
}

void SPXSmartTooltip::setupHomeSettingType() {
    layoutWithRecipe({"smarttooltip_icon_homedesign", "home_design_smart_tooltip", 205, 8, 135, 11, 26, Body::Flush, 11,
                      Arrow::HomeSetting, false});
}

void SPXSmartTooltip::setupCollageShadowType() {
    layoutWithRecipe({"smarttooltip_icon_collageshadow", "collage_shadow_smart_tooltip", 205, 8, 135, 11, 26,
                      Body::Flush, 11, Arrow::CollageShadow, false});
}

void SPXSmartTooltip::setupFilterSwipeType() {
    layoutWithRecipe({"smarttooltip_icon_randomfilter", "camera_randomfilter_swipe_smart_tooltip", 201, 4, 127, 19, 18,
                      Body::Inset, 19, Arrow::None, false});
}

void SPXSmartTooltip::layoutWithRecipe(const Recipe& recipe) {
    const Size screen = portraitScreenSize();

    // 1. The icon, tinted.
    UIViewSkin::applySkin(iconImageView_,
                          SPXSkinModel::skinModelWithImageName(recipe.iconName)->color(kIconColorKey));
    const Size icon = imageSize(iconImageView_->image());
    const Size arrow = imageSize(arrowImageView_->image());
    const Size close = imageSize(closeButton_->imageForState(platform::ui::kControlStateNormal));

    // 2. The text wrapped within the label's room.
    const CGFloat labelWidth = recipe.maxWidth - icon.width - recipe.gap - 16;
    // With a 30 point icon, type 2 has 205 - 30 - 8 - 16 = 151 points for the text. The frame must
    // be set before sizeToFit, since its width is what the text wraps to.
    tooltipLabel_->setFrame({0, 0, labelWidth, recipe.labelHeight});
    tooltipLabel_->setText(SPXLocalizedString(recipe.textKey));
    tooltipLabel_->sizeToFit();

    // 3. One line keeps its own width; more lines take the whole room. At least the icon's height.
    const CGFloat textWidth = getNumberofLines() == 1 ? tooltipLabel_->bounds().size.width : labelWidth;
    // Read before the label gets its final frame in step 4. The line count above also depends on
    // the fitted frame, and a count of 0 is treated like several lines: the text takes the whole
    // room.
    CGFloat textHeight = tooltipLabel_->bounds().size.height;
    if (textHeight < icon.height) textHeight = icon.height;

    // 4. The label right of the icon.
    const CGFloat labelX = icon.width + recipe.labelLead + recipe.gap;
    tooltipLabel_->setFrame({labelX, 24, textWidth, textHeight});

    // 5. The bubble's own size.
    Rect fixed{0, 0, textWidth + labelX + 16 + 7, textHeight + 24 + recipe.bottom};
    // With type 5's lead of 11 and gap of 4, this and the general formula both give text + icon +
    // 38. A change to either recipe value would move the label but no longer the width.
    if (recipe.body == Body::InsetWide) fixed.size.width = textWidth + (icon.width + 18 + 4) + 16;

    // 6. Types 1 and 9: centred 42 points above the camera's bottom menu.
    if (recipe.body == Body::Inset) {
        // On a 320 point wide screen a 227 point bubble starts at x 46.5.
        fixed.origin.x = (screen.width - fixed.size.width) * 0.5f;
        fixed.origin.y = SPXCameraViewLayout::bottomMenuOffsetY() - 42 - fixed.size.height;
    }
    // Kept because frame() changes later, with the place, moveArrow and the turns. The keep-camera
    // layout and the stamp detail case of moveArrow read the width from here.
    fixedBounds_ = fixed;

    // 7. The frame.
    setFrame(fixed);

    // 8. Body, icon, arrow, close button; the icon button covers the body.
    const CGFloat fw = fixed.size.width;
    const CGFloat fh = fixed.size.height;
    Rect body;
    // Flush leaves 7 points free at the right, Inset at both sides, and InsetWide at the left
    // only. The last two bodies listed are fh - 14.2 high and end at fh - 7.2, so an arrow 11
    // points high that starts at arrowTop fills the rest.
    switch (recipe.body) {
        case Body::Inset: body = {7, 7, fw - 14, fh - 7}; break;
        case Body::Flush: body = {0, 7, fw - 7, fh - 7 - 11 + 3.8f}; break;
        case Body::InsetWide: body = {7, 7, fw - 7, fh - 7 - 11 + 3.8f}; break;
    }
    backgroundImageView_->setFrame(body);
    // The icon's middle lands at half the body height plus 3.5, which is 3.5 points above the
    // body's own middle, as the body starts at y 7.
    iconImageView_->setFrame({recipe.iconX, (body.size.height - icon.height + 7) * 0.5f, icon.width, icon.height});
    switch (recipe.arrow) {
        case Arrow::None: break;
        case Arrow::Centred:
            arrowImageView_->setFrame({(body.size.width - arrow.width) * 0.5f, arrowTop(body), arrow.width, arrow.height});
            break;
        case Arrow::Right:
            // Type 5 stands 5 points from the screen's right edge, so the arrow's right end is at
            // W - 15 until moveArrow shifts it.
            arrowImageView_->setFrame({fw - 10 - arrow.width, arrowTop(body), arrow.width, arrow.height});
            break;
        case Arrow::HomeSetting:
            // The 40 cancels the right margin that step 9 gives type 7: on the screen the arrow
            // starts at (W - 40 - fw) + (fw - 48) = W - 88, whatever the bubble's width. Change
            // both places together.
            arrowImageView_->setFrame({fw + 40 - 88, arrowTop(body), arrow.width, arrow.height});
            break;
        // Step 9 starts type 8 at W / 2 - 155, so the arrow starts at W / 2 - 95 on the screen.
        case Arrow::CollageShadow: arrowImageView_->setFrame({60, arrowTop(body), arrow.width, arrow.height}); break;
    }
    closeButton_->setFrame(recipe.closeAtLeft ? Rect{0, 0, close.width, close.height}
                                              : Rect{fw - close.width, 0, close.width, close.height});
    iconButton_->setFrame(body);

    // 9. Types 3-8: their fixed place, clipped to the bubble.
    const CGFloat W = screen.width;
    const CGFloat H = screen.height;
    std::optional<Point> place;
    switch (tooltipType_) {
        // The 3.5 makes up for half of the 7 points free at the body's right, so the body's middle
        // and the arrow under it stand at W - 55 - 53 - 26 = W - 134 for any bubble width.
        case SPXSmartTooltipTypeBrushDraw: place = Point{W - 55 - 53 - 26 - fw * 0.5f + 3.5f, H - 54 - fh}; break;
        case SPXSmartTooltipTypeStampDetail:
        case SPXSmartTooltipTypeFilterFrameDetail: place = Point{W - 5 - fw, H - 54 - 107 - 7 - 32 - fh}; break;
        // Centred across the screen, and in height within the screen less 160 points.
        case SPXSmartTooltipTypeStampLongpress: place = Point{(W - fw) * 0.5f, (H - 160 - fh) * 0.5f}; break;
        case SPXSmartTooltipTypeHomeSetting: place = Point{W - 40 - fw, H - 20 - 39 - fh + 20}; break;
        case SPXSmartTooltipTypeCollageShadow: place = Point{W * 0.5f - 155, H - 105 - fh}; break;
        default: break;
    }
    // Types 1 and 9 have no place here and keep the origin from step 6; type 2 gets its place from
    // makeSmartTooltipKeepCameraFrame.
    if (place) {
        setFrame({place->x, place->y, fw, fh});
        setClipsToBounds(true);
    }

    // 10. Built invisible.
    setAlpha(0);
}

// ---- Keep-camera frame and rotations ----

void SPXSmartTooltip::makeDeviceOrientationSmartTooltipFrame(std::int32_t deviceOrientation) {
    (void)deviceOrientation;  // the keep-camera frame reads the stored orientation
    if (tooltipType_ == SPXSmartTooltipTypeKeepCamera) makeSmartTooltipKeepCameraFrame();
}

// Expects an untransformed layer, because it sets and reads frames;
// rotateDeviceOrientationSmartTooltip clears the transform first and applies the turn afterwards.
// Only the arrow and the centre's height are adapted to the orientation here.
void SPXSmartTooltip::makeSmartTooltipKeepCameraFrame() {
    const Size screen = portraitScreenSize();
    const CGFloat menuHeight = SPXCameraViewLayout::bottomMenuHeight();
    const Size size = fixedBounds_.size;

    // 1, 2. Centred 7 points left of the middle, resting on the bottom menu.
    setFrame({(screen.width - size.width) * 0.5f - 7, screen.height - menuHeight - size.height, size.width, size.height});
    const Rect restingFrame = frame();
    Point centre = center();

    // 3-5. The arrow points down in portrait and sideways in landscape.
    const Rect body = backgroundImageView_->frame();
    // The old transform is cleared before the frame is set, since a frame assigned to a turned
    // view does not give the intended size and origin. The new turn then goes around the arrow's
    // middle, so a half turn leaves it in the same rectangle.
    auto placeArrow = [this](const Rect& arrowFrame, const Transform3D& transform) {
        arrowImageView_->layer()->setTransform(Transform3D::identity());
        arrowImageView_->setFrame(arrowFrame);
        arrowImageView_->layer()->setTransform(transform);
    };
    switch (deviceOrientation_) {
        case 1: {
            SPXSkinManager::setCommonTooltipSmartPickerBottom(arrowImageView_);
            // Read after the skin call, because the sideways pointer can differ in size from the
            // downward one.
            const Size arrow = imageSize(arrowImageView_->image());
            placeArrow({(body.size.width - arrow.width) * 0.5f, arrowTop(body), arrow.width, arrow.height},
                       Transform3D::identity());
            break;
        }
        case 3: {
            SPXSkinManager::setCommonTooltipSmartPickerLeft(arrowImageView_);
            const Size arrow = imageSize(arrowImageView_->image());
            // The left pointer turned by a half turn points right, off the body's right edge.
            placeArrow({body.size.width - 3.8f + 1, (body.size.height - arrow.height) * 0.5f + 7, arrow.width,
                        arrow.height},
                       Transform3D::makeRotation(kPi, 0, 0, 1));
            // A quarter turn makes the width the height, so half the width is kept above the menu.
            // With a screen height of 568, a menu of 100 and a width of 223 the centre is at
            // 356.5, and the turned bubble ends at 468, the menu's top.
            centre.y = screen.height - size.width * 0.5f - menuHeight;
            break;
        }
        case 4: {
            SPXSkinManager::setCommonTooltipSmartPickerLeft(arrowImageView_);
            const Size arrow = imageSize(arrowImageView_->image());
            placeArrow({-arrow.width + 3.8f - 1, (body.size.height - arrow.height) * 0.5f + 7, arrow.width,
                        arrow.height},
                       Transform3D::identity());
            // This turn brings the left edge to the bottom, where the body has no 7 point margin.
            // The extra 7 replaces it, so the body stops 7 points above the menu in both landscape
            // directions.
            centre.y = screen.height - size.width * 0.5f - menuHeight - 7;
            break;
        }
        default: break;
    }

    // 6. The resting frame, then the centre for the orientation.
    setFrame(restingFrame);
    // Moves the bubble in height only, because just centre.y was changed; other orientations keep
    // the resting centre.
    setCenter(centre);
}

void SPXSmartTooltip::rotateDeviceOrientationSmartTooltip(std::int32_t deviceOrientation) {
    if (tooltipType_ != SPXSmartTooltipTypeKeepCamera) return;
    // Stored before the layout, which reads the member and ignores the argument passed to it.
    deviceOrientation_ = deviceOrientation;
    // Frames can be set reliably only on an unturned layer, so the previous turn goes first.
    // Values without a case below, such as 1, stay upright.
    layer()->setTransform(Transform3D::identity());
    makeDeviceOrientationSmartTooltipFrame(deviceOrientation_);
    switch (deviceOrientation_) {
        case 2: layer()->setTransform(Transform3D::makeRotation(kPi, 0, 0, 1)); break;
        case 3: layer()->setTransform(Transform3D::makeRotation(kPi / 2, 0, 0, 1)); break;
        case 4: layer()->setTransform(Transform3D::makeRotation(-kPi / 2, 0, 0, 1)); break;
        default: break;
    }
}

void SPXSmartTooltip::rotateInterfaceOrientationSmartTooltip(std::int32_t interfaceOrientation) {
    (void)interfaceOrientation;
}

// ---- Arrow ----

void SPXSmartTooltip::moveArrow(Point point) {
    // Works in the untransformed frame, which holds for the types handled below because only type
    // 2 is turned.
    const CGFloat W = portraitScreenSize().width;
    const CGFloat arrowWidth = arrowImageView_->frame().size.width;
    Rect arrow = arrowImageView_->frame();
    Rect box = frame();
    switch (tooltipType_) {
        case SPXSmartTooltipTypeStampDetail: {
            // Jump to the side of the pointed spot; the arrow stays under the spot.
            box.origin.x = point.x > 160 ? W - 5 - fixedBounds_.size.width : 5;
            // With W 320, a width of 219 and a spot at x 200, the box moves to 320 - 5 - 219 = 96
            // and the arrow's middle to 200 - 96 = 104 inside it. The box must move first, as the
            // arrow is placed relative to it.
            setFrame(box);
            arrow.origin.x = (point.x - box.origin.x) - arrowWidth * 0.5f;
            arrowImageView_->setFrame(arrow);
            break;
        }
        case SPXSmartTooltipTypeFilterFrameDetail:
            arrow.origin.x = (point.x - box.origin.x) - arrowWidth * 0.5f;
            arrowImageView_->setFrame(arrow);
            break;
        case SPXSmartTooltipTypeBrushDraw: {
            // Follow the spot, stopping 15 points from the right edge; the arrow takes the rest.
            const CGFloat width = box.size.width;
            // The centred arrow's middle is at width / 2 - 3.5 in the bubble, so adding 3 puts it
            // half a point left of the spot while the bubble can follow.
            CGFloat x = point.x - width * 0.5f + 3;
            const CGFloat rightmost = W - 15 - width;
            if (x > rightmost) {
                // With W 320, width 219 and a spot at 280, x is 173.5 and rightmost 86. The excess
                // of 87.5 goes to the arrow, whose middle lands at 197 in the bubble, or 283 on
                // the screen.
                arrow.origin.x = (x - rightmost) + width * 0.5f - arrowWidth * 0.5f;
                arrowImageView_->setFrame(arrow);
                x = rightmost;
            }
            box.origin.x = x;
            setFrame(box);
            break;
        }
        default: break;
    }
}

// Measures the text within the label's current frame, so the answer changes with that frame;
// layoutWithRecipe calls it right after sizeToFit.
std::int64_t SPXSmartTooltip::getNumberofLines() const {
    const auto& font = tooltipLabel_->font();
    const Size measured = NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize_lineBreakMode(
        tooltipLabel_->text(), font, tooltipLabel_->frame().size, tooltipLabel_->lineBreakMode());
    // Both heights are cut to whole points before the division: a measured 40.6 with a line height
    // of 20.3 gives 40 / 20 = 2.
    const auto lineHeight = static_cast<std::int64_t>(font->lineHeight());
    // Guards the division against a line height below one point, which is cut to 0.
    if (lineHeight <= 0) return 0;
    return static_cast<std::int64_t>(measured.height) / lineHeight;
}

// ---- Showing and hiding ----

void SPXSmartTooltip::show(const std::shared_ptr<View>& view) {
    auto self = std::static_pointer_cast<View>(shared_from_this());
    std::shared_ptr<View> host = view;
    if (!host) {
        if (auto window = platform::ui::Application::sharedApplication().keyWindow()) {
            if (const auto& root = window->rootViewController()) host = root->view();
        }
    }
    if (host) {
        host->addSubview(self);
        host->bringSubviewToFront(self);
    }
    // Lets a tooltip that was hidden and is shown again react to touches outside it once more.
    hiding_ = false;
    setAlpha(0);
    if (deviceOrientation_ == -1) {
        rotateInterfaceOrientationSmartTooltip(interfaceOrientaion_);
    } else {
        // Lays type 2 out anew from the stored value, so an orientation given through
        // setDeviceOrientation before show takes effect.
        rotateDeviceOrientationSmartTooltip(deviceOrientation_);
    }
    View::animateWithDuration_delay_options_animations_completion(
        kFadeDuration, 0, 0, [self] { self->setAlpha(1); }, [](bool) {});
}

void SPXSmartTooltip::hide() {
    // Set before the animation starts, so that another missed touch during the fade finds it and
    // does not start a second one.
    hiding_ = true;
    std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
    auto self = weakSelf.lock();
    View::animateWithDuration_animations_completion(
        kFadeDuration, [self] { self->setAlpha(0); },
        [weakSelf](bool) {
            // The weak pointer makes the removal a no-op if the tooltip is gone by the time the
            // fade ends.
            if (auto tooltip = weakSelf.lock()) tooltip->removeFromSuperview();
        });
}

void SPXSmartTooltip::close() {
    setAlpha(0);
    // Comes last because the superview may be the only owner; no member may be touched after it
    // unless the caller holds a reference.
    removeFromSuperview();
}

void SPXSmartTooltip::removeSmartTooltip() {
    setAlpha(0);
    removeFromSuperview();
}

// Stays true during a fade-out, until its completion removes the view.
bool SPXSmartTooltip::isShow() const { return superview() != nullptr; }

void SPXSmartTooltip::handleCloseButton(Button* sender) {
    (void)sender;
    // The delegate hears of the tap while the tooltip is still attached, so isShow is still true
    // inside the callback. A delegate that no longer exists is skipped, and the tooltip closes all
    // the same.
    if (auto delegate = delegate_.lock()) delegate->smartTooltipDidTapClose(tooltipType_);
    close();
}

void SPXSmartTooltip::handleIconButton(Button* sender) {
    (void)sender;
    if (auto delegate = delegate_.lock()) delegate->smartTooltipDidTapIcon(tooltipType_);
}

std::shared_ptr<View> SPXSmartTooltip::hitTest_withEvent(Point point, platform::ui::Event* event) {
    if (auto hit = View::hitTest_withEvent(point, event)) return hit;
    // Types 2 and 3 (and bare tooltips of other numbers) stay until closed.
    const bool hidesOnTouchElsewhere =
        tooltipType_ == SPXSmartTooltipTypeAlbumSlide ||
        (tooltipType_ >= SPXSmartTooltipTypeStampDetail && tooltipType_ <= SPXSmartTooltipTypeFilterSwipe);
    // A hit test can run more than once for one touch; one fade-out is enough.
    if (hidesOnTouchElsewhere && superview() && !hiding_) hide();
    // Returned even when a fade has just begun, so the touch goes on to the views below.
    return nullptr;
}
