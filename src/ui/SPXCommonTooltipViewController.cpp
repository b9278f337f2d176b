/*
 * Builds a hint's views, lays them out and runs its life from fade-in to removal. init has to run
 * once the object is owned by a shared_ptr; after that the setters store values and viewRefresh
 * turns them into a layout. show fades the root in and then starts a timer that calls hide, which
 * fades out, tells the delegate and removes the root. immediateHide(true) skips both the fade and
 * the delegate. The timer, button and completion blocks hold the controller weakly, so none of
 * them keeps it alive.
 */
#include "ui/SPXCommonTooltipViewController.h"

#include <algorithm>

#include "foundation/SPXTooltipManager.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"
#include "ui/SPXCommonTooltipMainView.h"
#include "ui/SPXCommonTooltipView.h"

using platform::graphics::AffineTransform;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace {

constexpr std::uint32_t kTextFontKey = 10;
constexpr std::uint32_t kTextColorKey = 57;
constexpr std::uint32_t kBarColorKey = 40;
constexpr CGFloat kCloseSide = 25;
constexpr CGFloat kArrowDepth = 8;     // what the arrow adds to the box on its side
constexpr CGFloat kScreenMargin = 5;   // the hint keeps this far from the screen's sides and top
constexpr CGFloat kTopRoom = 54;       // modes 12 and 13 need this much above their box
constexpr CGFloat kMoveDown = 35;
// Scheduling and cancelling have to use the same name, since requests are looked up by object and
// selector.
constexpr const char* kHideSelector = "hide";

// The portrait width serves landscape too, because there the hint itself is turned while its
// position stays in portrait coordinates.
CGFloat portraitScreenWidth() { return SPXUtility::screenBoundsFixedToPortraitOrientation().size.width; }

}  // namespace

SPXCommonTooltipViewController::SPXCommonTooltipViewController() = default;

SPXCommonTooltipViewController::~SPXCommonTooltipViewController() {
    delegate_.reset();
    // The pending request is registered under this object's address, so it is withdrawn before
    // that address becomes invalid.
    cancelPendingHide();
}

// The root is this particular class because its hit test is what closes the hint on a touch
// elsewhere.
void SPXCommonTooltipViewController::loadView() { setView(std::make_shared<SPXCommonTooltipMainView>()); }

void SPXCommonTooltipViewController::init() {
    auto root = view();

    backgroundView_ = std::make_shared<SPXCommonTooltipView>();

    textLabel_ = std::make_shared<Label>();
    textLabel_->setBackgroundColor(Color::clear());
    textLabel_->setTextAlignment(platform::graphics::TextAlignment::Left);
    // Zero means no line limit; together with word wrapping it lets adjustSize get the height from
    // a fixed width.
    textLabel_->setNumberOfLines(0);
    textLabel_->setLineBreakMode(platform::graphics::LineBreakMode::WordWrapping);
    textLabel_->setAdjustsFontSizeToFitWidth(false);
    UIViewSkin::applySkin(textLabel_, SPXSkinModel::skinModelWithFontKey(kTextFontKey)->color(kTextColorKey));

    closeButton_ = Button::buttonWithType(platform::ui::ButtonType::Custom);
    closeButton_->setFrame({0, 0, kCloseSide, kCloseSide});
    UIViewSkin::applySkin(closeButton_, SPXSkinModel::skinModelWithImageName("tooltip_close")->color(kTextColorKey));
    UIViewSkin::applySkin(closeButton_, SPXSkinModel::skinModelWithImageName("tooltip_close")
                                            ->color(kTextColorKey)
                                            ->alpha(0.5f)
                                            ->state(platform::ui::kControlStateHighlighted));
    // The controller owns the button and the button keeps this block, so a strong capture would be
    // a cycle that never frees either.
    std::weak_ptr<SPXCommonTooltipViewController> weakSelf =
        std::static_pointer_cast<SPXCommonTooltipViewController>(shared_from_this());
    closeButton_->addTarget_action_forControlEvents(
        weakSelf, "tapCloseButton:",
        [weakSelf](platform::ui::Control& sender, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->tapCloseButton(dynamic_cast<Button*>(&sender));
        },
        platform::ui::kControlEventTouchUpInside);

    closeButtonBar_ = std::make_shared<ImageView>();
    UIViewSkin::applySkin(closeButtonBar_, SPXSkinModel::skinModelWithColorKey(kBarColorKey));

    leftImageView_ = std::make_shared<ImageView>();
    leftImageView_->setHidden(true);

    // Later subviews lie above earlier ones, so the bubble goes in first and the close button
    // last.
    root->addSubview(backgroundView_);
    root->addSubview(leftImageView_);
    root->addSubview(textLabel_);
    root->addSubview(closeButtonBar_);
    root->addSubview(closeButton_);
}

void SPXCommonTooltipViewController::setTooltipText(std::string text) {
    tooltipText_ = std::move(text);
    // Before init there is no label and the text is merely stored. The box does not follow a new
    // text until viewRefresh runs.
    if (textLabel_) textLabel_->setText(tooltipText_);
}

void SPXCommonTooltipViewController::setPositionFromSender(Point point) {
    positionFromSender_ = point;
    // A new point may be shifted down again by viewRefresh, so the once-only mark is cleared.
    positionMovedDown_ = false;
}

// These modes show no close button, reserve less width and may be moved below their point near the
// top of the screen.
bool SPXCommonTooltipViewController::isCompactMode() const {
    return tooltipModeType_ == SPXCommonTooltipModeTypeFilterSettingOnlyEdit ||
           tooltipModeType_ == SPXCommonTooltipModeTypeFilterSettingOnlyTake;
}

bool SPXCommonTooltipViewController::isLandscape() const {
    return currentInterfaceOrientation_ == 3 || currentInterfaceOrientation_ == 4;
}

// ---- Layout ----

CGFloat SPXCommonTooltipViewController::getMaxWidth() const { return isLandscape() ? 286 : 267; }

// The 14 is the left padding. A compact hint without an icon gives 34; a normal one with an icon
// 24 wide gives 14 + 24 + 8 + 45 = 91.
CGFloat SPXCommonTooltipViewController::getWidthExcludeText() const {
    CGFloat width = 14;
    if (leftImage_) width += leftImage_->size().width + 8;
    // The close button and its bar take 45 points; the compact modes keep a 20-point margin.
    width += isCompactMode() ? 20 : 45;
    return width;
}

void SPXCommonTooltipViewController::adjustSize() {
    const CGFloat excluded = getWidthExcludeText();
    // The label first gets the widest allowed frame and a generous height, then sizeToFit shrinks
    // it to the text. In portrait with a close button and no icon the text may be 267 - 59 = 208
    // wide; a text measuring 100 x 20 makes a box of 159 x 41.
    textLabel_->setFrame({0, 0, getMaxWidth() - excluded, portraitScreenWidth()});
    textLabel_->sizeToFit();
    const Size label = textLabel_->bounds().size;
    tooltipBoxSize_ = {excluded + label.width, label.height - 5 + 13 + 13};
}

void SPXCommonTooltipViewController::adjustInnerViews() {
    const CGFloat bx = tooltipBoxOrigin_.x;
    const CGFloat by = tooltipBoxOrigin_.y;
    const CGFloat w = tooltipBoxSize_.width;
    const CGFloat h = tooltipBoxSize_.height;

    closeButton_->setHidden(isCompactMode());
    closeButtonBar_->setHidden(isCompactMode());
    if (!isCompactMode()) {
        // For a 159 x 41 box at (0, 8) the button lands at (127, 16), centred vertically, and the
        // bar at x = 122.5.
        closeButton_->setFrame({bx + w - 7 - kCloseSide, by + h / 2 - kCloseSide / 2, kCloseSide, kCloseSide});
        closeButtonBar_->setFrame({bx + w - 36.5f, by + 1, 0.5f, h - 2});
    }

    const Size label = textLabel_->bounds().size;
    // The box is 21 points taller than the label, which leaves 11 above the text and 10 below.
    textLabel_->setFrame({bx + 14, by + 11, label.width, label.height});

    leftImageView_->setHidden(!leftImage_);
    leftImageView_->setImage(leftImage_);
    if (leftImage_) {
        const Size icon = leftImage_->size();
        leftImageView_->setFrame({bx + 14, by + h / 2 - icon.height / 2, icon.width, icon.height});
        // Replaces the frame set above. The shift of icon width plus 8 has to match what
        // getWidthExcludeText reserves, or the text would run into the close button.
        textLabel_->setFrame({bx + 14 + icon.width + 8, by + 11, label.width, label.height});
    }
}

// The result names a side in the box's own space, which is turned in landscape. Down means the
// hint hangs below its point, so the arrow must face up the screen: that is the top in portrait,
// the left side after the turn for orientation 3 and the right side for 4.
std::int32_t SPXCommonTooltipViewController::getArrowDisplayPosition() const {
    if (arrowDirection_ == SPXCommonTooltipArrowDirectionCenter) return 5;
    const bool down = arrowDirection_ == SPXCommonTooltipArrowDirectionDown;
    const bool up = arrowDirection_ == SPXCommonTooltipArrowDirectionUp;
    if (!down && !up) return 1;
    switch (currentInterfaceOrientation_) {
        case 3: return down ? 2 : 4;
        case 4: return down ? 4 : 2;
        case 0:
        case 1:
        case 2: return down ? 1 : 3;
        default: return 1;
    }
}

CGFloat SPXCommonTooltipViewController::adjustOriginForScreenMargin_size(CGFloat center, CGFloat size) const {
    // On a screen 375 wide with size 200, a centre of 50 gives 5, and a centre of 300 gives 170
    // instead of 200. If the size cannot keep both margins, the right one wins.
    const CGFloat left = std::max(kScreenMargin, center - size / 2);
    const CGFloat rightmost = portraitScreenWidth() - kScreenMargin - size;
    return left < rightmost ? left : rightmost;
}

void SPXCommonTooltipViewController::viewRefresh() {
    auto root = view();

    // 1. Box size from the text.
    tooltipOrigin_ = {0, 0};
    // Step 3 adds to the box origin, so without this reset a repeated layout would drift by 8
    // points a time.
    tooltipBoxOrigin_ = {0, 0};
    tooltipBoxSize_ = {0, 0};
    adjustSize();
    const CGFloat w = tooltipBoxSize_.width;
    const CGFloat h = tooltipBoxSize_.height;
    CGFloat extraWidth = 0;
    CGFloat extraHeight = 0;

    // 2. A compact hint too close to the top goes below its point, once for this point.
    if (isCompactMode() && !positionMovedDown_ && positionFromSender_.y - h < kTopRoom) {
        // With y = 80 and a box 41 high, 39 is below 54, so the point moves to 115. The mark stops
        // a later layout, such as one after a rotation, from adding 35 again.
        positionFromSender_.y += kMoveDown;
        // Has to be set before step 3, which picks the arrow's side from the direction.
        arrowDirection_ = SPXCommonTooltipArrowDirectionDown;
        positionMovedDown_ = true;
    }

    // 3. The arrow's side takes 8 points.
    const std::int32_t arrowPosition = getArrowDisplayPosition();
    backgroundView_->setArrowDisplayPosition(arrowPosition);
    // An arrow at the top or left pushes the box away from the origin; one at the bottom or right
    // adds room after it. Either way the whole hint measures extraWidth + bx + w by extraHeight +
    // by + h.
    switch (arrowPosition) {
        case SPXCommonTooltipArrowPositionTop: tooltipBoxOrigin_.y += kArrowDepth; break;
        case SPXCommonTooltipArrowPositionLeft: tooltipBoxOrigin_.x += kArrowDepth; break;
        case SPXCommonTooltipArrowPositionBottom: extraHeight = kArrowDepth; break;
        case SPXCommonTooltipArrowPositionRight: extraWidth = kArrowDepth; break;
        default: break;
    }

    // 4. The parts inside the box.
    adjustInnerViews();

    const CGFloat bx = tooltipBoxOrigin_.x;
    const CGFloat by = tooltipBoxOrigin_.y;
    const Point point = positionFromSender_;
    if (!isLandscape()) {
        // 5. Portrait: below or above the point, kept inside the screen's sides.
        root->setTransform(AffineTransform::identity());
        tooltipOrigin_.x = adjustOriginForScreenMargin_size(point.x, w);
        // The centre direction matches neither branch and leaves y at 0; the centring at the end
        // places such a hint.
        if (arrowDirection_ == SPXCommonTooltipArrowDirectionDown) {
            tooltipOrigin_.y = std::max(kScreenMargin, point.y);
        } else if (arrowDirection_ == SPXCommonTooltipArrowDirectionUp) {
            // Puts the hint's lower edge on the point: y = 300 with a box of 41 and an arrow of 8
            // gives 251.
            tooltipOrigin_.y = std::max(kScreenMargin, point.y - (extraHeight + by + h));
        }
        // The identity transform has to be in place first, because a view's frame is not
        // meaningful while it is turned.
        root->setFrame({tooltipOrigin_.x, tooltipOrigin_.y, bx + w, extraHeight + by + h});
        // Measured from the clamped origin, so the arrow still aims at the point when the box was
        // pushed aside. On a 375-wide screen with a box 159 wide, x = 350 gives origin 211 and
        // arrow x = 139.
        backgroundView_->setArrowDisplayPoint({point.x - tooltipOrigin_.x, 0});
    } else {
        // 6. Landscape: the box turned by a quarter turn; its height runs along the screen's x.
        tooltipOrigin_.x = adjustOriginForScreenMargin_size(point.x, h);
        if (arrowDirection_ == SPXCommonTooltipArrowDirectionDown) {
            tooltipOrigin_.y = std::max(kScreenMargin, point.y);
        } else if (arrowDirection_ == SPXCommonTooltipArrowDirectionUp) {
            tooltipOrigin_.y = std::max(kScreenMargin, point.y - (extraWidth + bx + w));
        }
        // Exact quarter turns (+90 degrees for orientation 3, -90 for 4).
        if (currentInterfaceOrientation_ == 3) {
            // In this turn the box's y axis runs towards the screen's left, so the distance is
            // taken from the right edge. For h = 41 and point x = 20 the origin is 5 and the arrow
            // sits at 26; the opposite turn gives 15.
            backgroundView_->setArrowDisplayPoint({0, tooltipOrigin_.x + h - point.x});
            root->setTransform({0, 1, -1, 0, 0, 0});
        } else {
            backgroundView_->setArrowDisplayPoint({0, point.x - tooltipOrigin_.x});
            root->setTransform({0, -1, 1, 0, 0, 0});
        }
        // The frame (tooltipOrigin, h, ew + bx + w) is the turned box's outer box: the box's own
        // width runs down the screen.
        const CGFloat outerWidth = h;
        const CGFloat outerHeight = extraWidth + bx + w;
        // Bounds are in the view's own unturned axes, hence the swapped sides: a box 159 x 41 with
        // its arrow has bounds of 167 x 41 and covers 41 x 167 on screen. Bounds and centre are
        // used because the frame cannot be set reliably under a turn.
        root->setBounds({0, 0, outerHeight, outerWidth});
        root->setCenter({tooltipOrigin_.x + outerWidth / 2, tooltipOrigin_.y + outerHeight / 2});
    }

    // 7-9. The box fills the hint; without an arrow the hint is centred on the point.
    backgroundView_->setFrame({0, 0, extraWidth + bx + w, extraHeight + by + h});
    // Overrides the position worked out above, so the screen margins do not apply to a hint
    // without an arrow.
    if (arrowPosition == SPXCommonTooltipArrowPositionNone) root->setCenter(point);
    backgroundView_->setNeedsDisplay();
}

// ---- Showing and hiding ----

void SPXCommonTooltipViewController::show() {
    auto root = view();
    std::weak_ptr<SPXCommonTooltipViewController> weakSelf =
        std::static_pointer_cast<SPXCommonTooltipViewController>(shared_from_this());
    // The auto-hide timer starts in the completion, so the fade-in does not eat into the reading
    // time.
    View::animateWithDuration_delay_options_animations_completion(
        kFadeInDuration, kShowDelay, 0, [root] { root->setAlpha(1); },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            // A hint removed while it faded in stays removed.
            if (!self || !self->view()->superview()) return;
            // Clears an earlier request so that repeated calls to show leave a single timer.
            self->cancelPendingHide();
            self->scheduleHide();
        });
}

void SPXCommonTooltipViewController::hide() {
    std::lock_guard lock(mutex_);
    // Closing by hand must drop the timer, or it would start a second fade-out later.
    cancelPendingHide();
    auto root = view();
    std::weak_ptr<SPXCommonTooltipViewController> weakSelf =
        std::static_pointer_cast<SPXCommonTooltipViewController>(shared_from_this());
    View::animateWithDuration_animations_completion(
        kFadeOutDuration,
        [this, root] {
            // With the delegate gone the alpha stays as it is, but the completion still removes
            // the root.
            if (delegate_.lock()) root->setAlpha(0);
        },
        [weakSelf, root](bool) {
            if (auto self = weakSelf.lock()) {
                // The delegate may drop its reference to the controller here; the local self keeps
                // it alive until the call returns.
                if (auto delegate = self->delegate_.lock()) delegate->commonTooltipViewController_willDismiss(self, true);
            }
            // root is captured by itself, so it leaves the screen even if the controller has
            // already been destroyed.
            root->removeFromSuperview();
        });
}

void SPXCommonTooltipViewController::immediateHide(bool immediate) {
    if (!immediate) {
        // Runs before mutex_ is taken here, because hide locks it itself.
        hide();
        return;
    }
    std::lock_guard lock(mutex_);
    cancelPendingHide();
    auto root = view();
    root->setAlpha(0);
    // The missing superview also tells a pending show completion not to start the timer. The
    // delegate is not called, so the caller has to clear its own reference, as dismissTooltip
    // does.
    root->removeFromSuperview();
}

void SPXCommonTooltipViewController::tapCloseButton(Button* sender) {
    (void)sender;
    // Closing by the button is what disables the mode; the timer goes straight to hide and leaves
    // it available.
    SPXTooltipManager::setDisableCommonTooltipModeType(tooltipModeType_);
    hide();
}

void SPXCommonTooltipViewController::scheduleHide() {
    std::weak_ptr<SPXCommonTooltipViewController> weakSelf =
        std::static_pointer_cast<SPXCommonTooltipViewController>(shared_from_this());
    platform::dispatch::RunLoop::main().performAfterDelay(
        this, kHideSelector,
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->hide();
        },
        kAutoHideDelay);
}

// May be called with nothing scheduled, as happens when a hint is replaced before its fade-in
// ends.
void SPXCommonTooltipViewController::cancelPendingHide() {
    platform::dispatch::RunLoop::main().cancelPreviousPerformRequests(this, kHideSelector);
}
