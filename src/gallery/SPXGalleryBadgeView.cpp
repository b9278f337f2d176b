/*
 * Draws a count badge as a stretchable background with a centred label, and a button that can
 * carry one showing how many assets are selected. A new value goes through one setter that formats
 * the number, sizes the badge to fit it, places it in a corner of its superview, optionally plays
 * a two-step pop and updates its visibility. The shouldLayout_ flag keeps layout passes from
 * moving the badge while the pop runs. The button reads its count from the shared selection
 * manager each time it is refreshed, and derives its own enabled state from the same number.
 */
#include "gallery/SPXGalleryBadgeView.h"

#include <algorithm>
#include <cmath>

#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryNumberFormatter.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Layer.h"

using platform::graphics::AffineTransform;
using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Font;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

// ---- SPXGalleryBadgeView ----

std::shared_ptr<SPXGalleryBadgeView> SPXGalleryBadgeView::create(const Rect& frame) {
    auto badge = std::make_shared<SPXGalleryBadgeView>(frame);
    badge->build();
    return badge;
}

std::shared_ptr<SPXGalleryBadgeView> SPXGalleryBadgeView::badgeViewWithPosition_offset(unsigned position,
                                                                                       SPXGalleryBadgeOffset offset) {
    auto badge = create();
    badge->position_ = position;
    badge->offset_ = offset;
    return badge;
}

void SPXGalleryBadgeView::build() {
    auto background = std::make_shared<platform::ui::ImageView>(bounds());
    // The 12-point caps keep the image's edges undistorted, so only its middle stretches as the
    // badge widens.
    if (auto image = SPXSkinManager::getGalleryEndCheckedBadge())
        background->setImage(image->resizableImageWithCapInsets(EdgeInsets{12, 12, 12, 12}));
    background->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth |
                                    platform::ui::kViewAutoresizingFlexibleHeight);
    addSubview(background);
    imageView_ = background;

    auto text = std::make_shared<platform::ui::Label>(bounds());
    text->setFont(Font::boldSystemFontOfSize(15));
    text->setTextAlignment(platform::graphics::TextAlignment::Center);
    text->setNumberOfLines(1);
    text->setMinimumScaleFactor(0.8f);
    text->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleHeight);
    SPXSkinManager::setGalleryEndCheckedBadgeLabel(text);
    addSubview(text);
    label_ = text;

    // Touches fall through to the view under the badge, so a badge lying over a button does not
    // swallow its taps.
    setUserInteractionEnabled(false);
    shouldLayout_ = true;
    // Forced because the value passed is the one already stored; without it the setter would
    // return before setting the text and size.
    setBadgeValue_animated_forceLayout(badgeValue_, false, true);
}

// A null view attaches nothing, but the badge is still placed again in the superview it already
// has, if there is one.
void SPXGalleryBadgeView::showInView(const std::shared_ptr<View>& view) {
    if (view) view->addSubview(std::static_pointer_cast<View>(shared_from_this()));
    shouldLayout_ = true;
    updateLayout();
}

void SPXGalleryBadgeView::setBadgeValue_animated_forceLayout(std::int64_t value, bool animated, bool force) {
    if (value == badgeValue_) {
        if (!force) return;
        // An unchanged value has no direction to grow or shrink in, so a forced refresh never
        // pops.
        animated = false;
    }
    const std::int64_t old = badgeValue_;
    badgeValue_ = value;
    // Stops layoutSubviews from placing the badge during the pop, when frame() would reflect the
    // scale; the direct updateLayout() call below ignores the flag.
    shouldLayout_ = false;
    auto text = label();
    // A negative digit limit is raised to 0 first, since the cast to unsigned would turn it into a
    // huge one.
    const std::string string = SPXGalleryNumberFormatter::stringFromInteger_maxCountOfDigits(
        value, static_cast<unsigned>(std::max<std::int64_t>(0, maxCountOfDigits_)));
    if (text) text->setText(string);
    // A pop still in progress may have left a scale, and frame() is only meaningful for the sizing
    // below under the identity transform.
    setTransform(AffineTransform::identity());

    platform::graphics::TextAttributes attributes;
    attributes.font = text && text->font() ? text->font() : Font::boldSystemFontOfSize(15);
    const Rect measured = platform::graphics::StringDrawing::boundingRectWithSize(
        string, Size(0, frame().size.height),
        platform::graphics::kStringDrawingUsesLineFragmentOrigin | platform::graphics::kStringDrawingUsesFontLeading,
        attributes);
    const double w = std::ceil(measured.size.width);
    const double h = std::ceil(measured.size.height) - 4;
    Rect bounds = frame();
    // The width uses the larger of text width and height, so a single digit does not give a
    // sliver. Text measuring 8.3 by 17.9 gives w = 9 and h = 18 - 4 = 14, so 14 plus the side
    // insets, capped at maxWidth_.
    bounds.size.width = std::min<double>(maxWidth_, edgeInsets_.left + std::max(w, h) + edgeInsets_.right);
    bounds.size.height = edgeInsets_.top + h + edgeInsets_.bottom;
    setFrame(bounds);
    // Half the shorter side gives fully rounded ends; a height of 19 gives a radius of 9.
    layer()->setCornerRadius(std::floor(std::min(bounds.size.width, bounds.size.height) / 2));
    setClipsToBounds(true);
    // Must follow setFrame, because the right-hand positions subtract the new width.
    updateLayout();

    if (animated) {
        // Going from 3 to 4 swells the badge to 1.3, going from 4 to 3 shrinks it to 0.7; the
        // completion then returns it to its normal size.
        const double scale = value > old ? 1.3 : 0.7;
        // The animation blocks hold the badge weakly, so a badge released in mid-pop is not kept
        // alive and the remaining steps do nothing to it.
        std::weak_ptr<SPXGalleryBadgeView> weakSelf = std::static_pointer_cast<SPXGalleryBadgeView>(shared_from_this());
        View::animateWithDuration_delay_options_animations_completion(
            kPopDuration, 0,
            platform::ui::kViewAnimationOptionCurveEaseInOut | platform::ui::kViewAnimationOptionAllowUserInteraction,
            [weakSelf, scale] {
                if (auto self = weakSelf.lock()) self->setTransform(AffineTransform::makeScale(scale, scale));
            },
            [weakSelf](bool) {
                View::animateWithDuration_delay_options_animations_completion(
                    kPopDuration, 0,
                    platform::ui::kViewAnimationOptionCurveEaseInOut | platform::ui::kViewAnimationOptionAllowUserInteraction,
                    [weakSelf] {
                        if (auto self = weakSelf.lock()) self->setTransform(AffineTransform::identity());
                    },
                    [weakSelf](bool) {
                        if (auto self = weakSelf.lock()) self->shouldLayout_ = true;
                    });
            });
    } else {
        shouldLayout_ = true;
    }
    // Does not wait for the pop: a badge that hides at zero disappears as soon as the value gets
    // there.
    hideBadgeWhenCountIsZero();
}

void SPXGalleryBadgeView::setPosition(unsigned position) {
    position_ = position;
    setNeedsLayout();
}

void SPXGalleryBadgeView::setHidesWhenCountIsZero(bool hides) {
    if (hides == hidesWhenCountIsZero_) return;
    hidesWhenCountIsZero_ = hides;
    hideBadgeWhenCountIsZero();
}

// Widths of zero or less are ignored; an accepted one re-runs the sizing, as the cap is applied
// only there.
void SPXGalleryBadgeView::setMaxWidth(float width) {
    if (width <= 0) return;
    maxWidth_ = width;
    setBadgeValue_animated_forceLayout(badgeValue_, false, true);
}

void SPXGalleryBadgeView::hideBadgeWhenCountIsZero() { setHidden(hidesWhenCountIsZero_ && badgeValue_ == 0); }

// Changes only the origin, measured in the superview's size; without a superview, or with an
// unknown position, the frame stays as it is. In the bottom positions the vertical offset runs
// from the parent's bottom edge up to the badge's top edge.
void SPXGalleryBadgeView::updateLayout() {
    auto parent = superview();
    if (!parent) return;
    const double W = parent->frame().size.width, H = parent->frame().size.height;
    Rect placed = frame();
    const double w = placed.size.width;
    switch (position_) {
    case SPXGalleryBadgePositionTopRight: placed.origin = {static_cast<CGFloat>(W - w - offset_.horizontal), offset_.vertical}; break;
    case SPXGalleryBadgePositionBottomRight: placed.origin = {static_cast<CGFloat>(W - w - offset_.horizontal), static_cast<CGFloat>(H - offset_.vertical)}; break;
    case SPXGalleryBadgePositionTopLeft: placed.origin = {offset_.horizontal, offset_.vertical}; break;
    case SPXGalleryBadgePositionBottomLeft: placed.origin = {offset_.horizontal, static_cast<CGFloat>(H - offset_.vertical)}; break;
    default: return;
    }
    setFrame(placed);
}

void SPXGalleryBadgeView::layoutSubviews() {
    View::layoutSubviews();
    if (shouldLayout_) updateLayout();
}

// ---- SPXGalleryBadgeButton ----

std::shared_ptr<SPXGalleryBadgeButton> SPXGalleryBadgeButton::create(const Rect& frame) {
    // build() calls shared_from_this(), which needs an owning shared_ptr, so it cannot run from
    // the constructor.
    auto button = std::make_shared<SPXGalleryBadgeButton>();
    button->build(frame);
    return button;
}

SPXGalleryBadgeButton::SPXGalleryBadgeButton() : Button() {}

void SPXGalleryBadgeButton::build(const Rect& frame) {
    setFrame(frame);
    auto self = std::static_pointer_cast<platform::ui::Button>(shared_from_this());
    if (auto title = titleLabel()) title->setFont(Font::boldSystemFontOfSize(14));
    SPXSkinManager::setGalleryEndBottomMenuSelectLabel(self);
    SPXSkinManager::setGalleryEndBottomMenuSelectBackground(self);
    auto config = SPXGalleryConfigManager::currentConfig();
    if (config && config->canMultiSelect()) {
        // Negative offsets push the badge outside the corner: on a button 100 wide, a badge 20
        // wide starts at x = 100 - 20 + 3 = 83 and y = -6, so it overhangs by 3 on the right and 6
        // on top.
        auto badge = SPXGalleryBadgeView::badgeViewWithPosition_offset(SPXGalleryBadgePositionTopRight, {-3, -6});
        addSubview(badge);
        badgeView_ = badge;
    }
    updateBadgeAnimated(false);
}

// Takes the count at the time of the call, so call it after the selection has changed. Without a
// badge, as when the config does not allow multi-select, it returns early and leaves the enabled
// state alone.
void SPXGalleryBadgeButton::updateBadgeAnimated(bool animated) {
    auto badge = badgeView();
    if (!badge) return;
    const auto count = static_cast<std::int64_t>(SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets().size());
    badge->setBadgeValue_animated(count, animated);
    setEnabled(count > 0 || enabledWhenCountIsZero_);
}

std::int64_t SPXGalleryBadgeButton::badgeValue() const {
    auto badge = badgeView();
    return badge ? badge->badgeValue() : 0;
}

void SPXGalleryBadgeButton::setEnabledWhenCountIsZero(bool enabled) {
    if (enabled == enabledWhenCountIsZero_) return;
    enabledWhenCountIsZero_ = enabled;
    // Refreshes at once, so that a button with nothing selected takes on the new enabled state.
    updateBadgeAnimated(false);
}
