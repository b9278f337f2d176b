// SPXGalleryBadgeView: a rounded count badge placed at a corner of its superview. It sizes
// itself to its number (one digit: a circle; more: a pill, never wider than maxWidth), caps the
// text at maxCountOfDigits with a "+" (999+), hides at zero and, when animated, pops to 1.3
// (a larger number) or 0.7 (a smaller one) and back; placement waits while it pops.
// SPXGalleryBadgeButton: a bar button carrying such a badge with the number of photos selected in
// this picker (multi-pick only); disabled at zero unless enabledWhenCountIsZero.
// Main thread.
// Tests: tests/gallery/SPXGalleryBadgesAndMenuBarTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

enum SPXGalleryBadgePosition : unsigned {
    SPXGalleryBadgePositionTopRight = 1,
    SPXGalleryBadgePositionBottomRight = 2,
    SPXGalleryBadgePositionTopLeft = 3,
    SPXGalleryBadgePositionBottomLeft = 4,
};

struct SPXGalleryBadgeOffset {
    float horizontal = 0;
    float vertical = 0;
};

class SPXGalleryBadgeView : public platform::ui::View {
public:
    static constexpr double kPopDuration = 0.15;

    // initWithFrame: (the badge is built once the view is owned; a new badge is hidden).
    static std::shared_ptr<SPXGalleryBadgeView> create(const platform::graphics::Rect& frame = {});
    static std::shared_ptr<SPXGalleryBadgeView> badgeViewWithPosition_offset(unsigned position, SPXGalleryBadgeOffset offset);
    explicit SPXGalleryBadgeView(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXGalleryBadgeView"; }

    // Adds the badge to the view (when given) and places it at once.
    void showInView(const std::shared_ptr<platform::ui::View>& view);

    std::int64_t badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::int64_t value) { setBadgeValue_animated(value, false); }
    void setBadgeValue_animated(std::int64_t value, bool animated) { setBadgeValue_animated_forceLayout(value, animated, false); }
    // The same value changes nothing unless forced; a forced layout never animates.
    void setBadgeValue_animated_forceLayout(std::int64_t value, bool animated, bool force);

    unsigned position() const { return position_; }
    void setPosition(unsigned position);
    SPXGalleryBadgeOffset offset() const { return offset_; }
    void setOffset(SPXGalleryBadgeOffset offset) { offset_ = offset; }
    platform::graphics::EdgeInsets edgeInsets() const { return edgeInsets_; }
    void setEdgeInsets(const platform::graphics::EdgeInsets& insets) { edgeInsets_ = insets; }
    bool hidesWhenCountIsZero() const { return hidesWhenCountIsZero_; }
    void setHidesWhenCountIsZero(bool hides);
    std::int64_t maxCountOfDigits() const { return maxCountOfDigits_; }
    void setMaxCountOfDigits(std::int64_t digits) { maxCountOfDigits_ = digits; }
    float maxWidth() const { return maxWidth_; }
    // Ignored unless above 0; re-lays out the current value.
    void setMaxWidth(float width);
    bool shouldLayout() const { return shouldLayout_; }
    void setShouldLayout(bool layout) { shouldLayout_ = layout; }

    void hideBadgeWhenCountIsZero();
    // Places the badge at its corner of the superview (nothing without one).
    void updateLayout();
    void layoutSubviews() override;

    std::shared_ptr<platform::ui::ImageView> imageView() const { return imageView_.lock(); }
    std::shared_ptr<platform::ui::Label> label() const { return label_.lock(); }

private:
    void build();

    unsigned position_ = SPXGalleryBadgePositionTopRight;
    SPXGalleryBadgeOffset offset_{};
    std::int64_t badgeValue_ = 0;
    platform::graphics::EdgeInsets edgeInsets_{7, 7, 7, 7};
    bool hidesWhenCountIsZero_ = true;
    std::int64_t maxCountOfDigits_ = 3;
    float maxWidth_ = 100;
    std::weak_ptr<platform::ui::ImageView> imageView_;
    std::weak_ptr<platform::ui::Label> label_;
    bool shouldLayout_ = true;
};

class SPXGalleryBadgeButton : public platform::ui::Button {
public:
    // initWithFrame: (the badge only in a multi-pick picker).
    static std::shared_ptr<SPXGalleryBadgeButton> create(const platform::graphics::Rect& frame);
    SPXGalleryBadgeButton();
    std::string className() const override { return "SPXGalleryBadgeButton"; }

    // The badge follows the selection's count; the button is enabled above zero (or always with
    // enabledWhenCountIsZero). Without a badge nothing changes.
    void updateBadgeAnimated(bool animated);
    std::int64_t badgeValue() const;
    bool enabledWhenCountIsZero() const { return enabledWhenCountIsZero_; }
    void setEnabledWhenCountIsZero(bool enabled);
    std::shared_ptr<SPXGalleryBadgeView> badgeView() const { return badgeView_.lock(); }

private:
    void build(const platform::graphics::Rect& frame);

    std::weak_ptr<SPXGalleryBadgeView> badgeView_;
    bool enabledWhenCountIsZero_ = false;
};
