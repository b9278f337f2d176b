// SPXHueWheelView: the colour picker's hue and saturation wheel (see the header).
#include "ui/SPXHueWheelView.h"

#include <cmath>
#include <numbers>

#include "foundation/UIColorColorSpaces.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "skin/SPXSkinManager.h"
#include "stats/TapsyTracker.h"

using platform::graphics::Size;

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr platform::graphics::CGFloat kPointerSide = 16;
}  // namespace

// Creates no subviews; the wheel and its pointer appear only once init has run.
SPXHueWheelView::SPXHueWheelView(const Rect& frame) : View(frame) { setOpaque(false); }

SPXHueWheelView::~SPXHueWheelView() = default;

// Call once after construction and before setColor: it puts the pointer at the centre whatever hue
// and saturation are stored. The pointer is added last so that it lies above the wheel.
void SPXHueWheelView::init() {
    Rect bounds = this->bounds();
    wheelImageView_ = std::make_shared<platform::ui::ImageView>(bounds);
    wheelImageView_->setImage(SPXSkinManager::noCacheClassicImageWithName("text_color_picker.png"));
    addSubview(wheelImageView_);

    pointer_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, kPointerSide, kPointerSide));
    pointer_->setImage(SPXSkinManager::classicImageWithName("text_color_picker_pointer.png"));
    pointer_->setCenter(wheelCenter());
    addSubview(pointer_);

    // The pointer may stand on the rim, half outside the bounds.
    setClipsToBounds(false);
}

SPXHueWheelView::Point SPXHueWheelView::wheelCenter() const {
    Rect bounds = this->bounds();
    return {bounds.midX(), bounds.midY()};
}

// Half the width serves in every direction, so the view is expected to be square.
SPXHueWheelView::CGFloat SPXHueWheelView::wheelRadius() const { return bounds().size.width / 2; }

SPXHueWheelView::Color SPXHueWheelView::color() const { return Color::hsb(hue_, saturation_, 1.0f, 1.0f); }

// Keeps only hue and saturation, so color() afterwards returns the same tint at full brightness
// and opacity. The delegate is not told, so it may call this without causing a loop.
void SPXHueWheelView::setColor(const Color& color) {
    hue_ = UIColorColorSpaces::hw_hueComponent(color);
    saturation_ = UIColorColorSpaces::hw_saturationComponent(color);
    setAngle_distance(hue_, saturation_);
}

// The angle is a fraction of a full turn, counter-clockwise from the right, and the distance a
// fraction of the radius. With centre (100, 100) and radius 100, angle 0.25 and distance 0.5 give
// (100, 50), straight above the centre.
void SPXHueWheelView::setAngle_distance(CGFloat angle, CGFloat distance) {
    if (!pointer_) return;
    Point c = wheelCenter();
    CGFloat r = wheelRadius() * distance;
    double turn = kTwoPi * angle;
    pointer_->setCenter({static_cast<CGFloat>(c.x + r * std::cos(turn)), static_cast<CGFloat>(c.y - r * std::sin(turn))});
}

void SPXHueWheelView::trackTouchAt(Point p) {
    Point c = wheelCenter();
    CGFloat radius = wheelRadius();
    double dx = p.x - c.x;
    double dy = p.y - c.y;
    double distance = radius > 0 ? std::hypot(dx, dy) / radius : 0;
    // atan2 runs clockwise on the screen (y grows downwards); the wheel's hue runs the other way.
    double turn = std::atan2(dy, dx) / kTwoPi;
    if (turn < 0) turn += 1;
    // A touch straight above the centre has turn -0.25, raised to 0.75, and so hue 0.25. One
    // exactly to the right gives 1 instead of 0, which is the same hue.
    hue_ = static_cast<float>(1 - turn);

    if (distance <= 1) {
        if (pointer_) pointer_->setCenter(p);
        saturation_ = static_cast<float>(distance);
    } else {
        saturation_ = 1;
        // Beyond the rim the pointer stays on it in the finger's direction, so a drag outside
        // still changes the hue.
        setAngle_distance(hue_, 1);
    }

    // Runs after both values are stored, for the first touch and for every move.
    if (auto delegate = delegate_.lock()) delegate->colorWheelView_didChangeColor(*this, color());
}

void SPXHueWheelView::touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (touches.empty() || !touches.front()) return;
    trackTouchAt(touches.front()->locationInView(this));
}

void SPXHueWheelView::touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event*) {
    if (touches.empty() || !touches.front()) return;
    trackTouchAt(touches.front()->locationInView(this));
}

void SPXHueWheelView::touchesEnded_withEvent(const platform::ui::TouchSet&, platform::ui::Event*) {
    TapsyTracker::didClickWithAreaId_action("cmr_tcm", "picker");
}

// Tests a circle, not the square bounds, so corners farther out than the margin do not react.
// Touches within the margin count as full saturation in trackTouchAt.
bool SPXHueWheelView::pointInside_withEvent(Point point, platform::ui::Event*) {
    Point c = wheelCenter();
    return std::hypot(point.x - c.x, point.y - c.y) <= wheelRadius() + kTouchMarginOutsideRim;
}
