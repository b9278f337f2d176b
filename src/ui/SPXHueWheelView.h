#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"
#include "ui/SPXHueWheelViewDelegate.h"

namespace platform::ui {
class ImageView;
}

// SPXHueWheelView: the round hue and saturation wheel of the colour picker. The classic image
// "text_color_picker.png" fills the bounds and a 16 x 16 point pointer ("text_color_picker_pointer.png")
// marks the chosen hue and saturation.
//
// Geometry (the wheel's own space): centre (cx, cy) is the middle of the bounds and the radius R
// half the bounds width. Hue h and saturation s put the pointer's centre at
// (cx + s R cos 2πh, cy - s R sin 2πh): hue 0 to the right, growing counter-clockwise on the
// screen; saturation is the distance from the centre in units of R.
// A touch within R + 15 points of the centre belongs to the wheel; beyond the rim the pointer
// stays on the rim with saturation 1. Every touch that begins or moves tells the delegate; the
// end of a touch is counted in the click statistics ("cmr_tcm", "picker").
//
// Made with std::make_shared, then init(). Delegate held weakly. Main thread only.
class SPXHueWheelView : public platform::ui::View {
public:
    using Color = platform::graphics::Color;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using CGFloat = platform::graphics::CGFloat;

    // How far beyond the rim a touch still belongs to the wheel (points).
    static constexpr CGFloat kTouchMarginOutsideRim = 15;

    explicit SPXHueWheelView(const Rect& frame = Rect());
    ~SPXHueWheelView() override;
    std::string className() const override { return "SPXHueWheelView"; }

    // Adds the wheel image and the pointer, centred; call once after construction.
    void init();

    std::weak_ptr<SPXHueWheelViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SPXHueWheelViewDelegate> delegate) { delegate_ = std::move(delegate); }

    float hue() const { return hue_; }
    float saturation() const { return saturation_; }
    const std::shared_ptr<platform::ui::ImageView>& pointer() const { return pointer_; }
    const std::shared_ptr<platform::ui::ImageView>& wheelImageView() const { return wheelImageView_; }

    // Hue and saturation at brightness 1.0 and alpha 1.0.
    Color color() const;
    // Takes the colour's hue and saturation and places the pointer; the delegate is not told.
    void setColor(const Color& color);
    // Places the pointer for hue `angle` (0..1, a full turn) and saturation `distance` (0..1).
    void setAngle_distance(CGFloat angle, CGFloat distance);

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    bool pointInside_withEvent(Point point, platform::ui::Event* event) override;

private:
    Point wheelCenter() const;
    CGFloat wheelRadius() const;
    // Hue and saturation from a touch location; the pointer follows and the delegate is told.
    void trackTouchAt(Point location);

    std::weak_ptr<SPXHueWheelViewDelegate> delegate_;
    float hue_ = 0;
    float saturation_ = 0;
    std::shared_ptr<platform::ui::ImageView> wheelImageView_;
    std::shared_ptr<platform::ui::ImageView> pointer_;
};
