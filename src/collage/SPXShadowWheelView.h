// SPXShadowWheelView: the round shadow wheel of the collage shadow panel. A drag moves a pointer
// inside the 124-point wheel (held on the rim when the finger leaves it); the pointer's distance
// from the centre is the shadow offset in points (at most 62). A 28-point square in the centre
// previews the shadow (colour, blur and the offset scaled by 28 / 90), with a dashed guide line
// from the centre to the pointer. Touches up to 15 points outside the rim still reach it.
// Main thread.
#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class ShapeLayer;
}  // namespace platform::ui
class SPXShadowWheelView;

class SPXShadowWheelViewDelegate {
public:
    virtual ~SPXShadowWheelViewDelegate() = default;
    virtual void shadowWheelView_didChangeShadowOffset(SPXShadowWheelView& wheel, platform::graphics::Size offset) = 0;
    virtual void shadowWheelViewDidEndShadowOffset(SPXShadowWheelView& wheel) = 0;
};

class SPXShadowWheelView : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Size = platform::graphics::Size;

    explicit SPXShadowWheelView(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXShadowWheelView"; }
    // Builds the wheel image, preview square, guide line and pointer.
    void init();

    void setDelegate(const std::shared_ptr<SPXShadowWheelViewDelegate>& delegate) { delegate_ = delegate; }
    // The pointer at centre + offset (not limited here); prevOffset := offset.
    void setShadowOffset(Size offset);
    void setShadowRadius(float radius);
    void updateShadowRectColor(const std::optional<platform::graphics::Color>& color);
    // The pointer back to the centre; prevOffset is kept.
    void initializeShadowWheel();
    // Angle in turns (counter-clockwise from the right), distance as a fraction of the radius.
    void setAngle_distance(float angle, float distance);
    void returnToPrevShadow();
    Size prevOffset() const { return prevOffset_; }
    Point wheelCenter() const { return wheelCenter_; }
    Point pointerCenter() const;
    const std::shared_ptr<platform::ui::ImageView>& centerRectView() const { return centerRectView_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& shadowGuideLineLayer() const { return shadowGuideLineLayer_; }

    bool pointInside_withEvent(Point point, platform::ui::Event* event) override;
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    // The drag step for a location in the wheel's coordinates (what a touch begin or move does).
    void moveToPoint(Point location);

private:
    void updateShadowRectView();

    std::shared_ptr<platform::ui::ImageView> wheelImageView_;
    std::shared_ptr<platform::ui::ImageView> centerRectView_;
    std::shared_ptr<platform::ui::ImageView> wheelPointer_;
    std::shared_ptr<platform::ui::ShapeLayer> shadowGuideLineLayer_;
    std::weak_ptr<SPXShadowWheelViewDelegate> delegate_;
    Size prevOffset_{0, 0};
    Point wheelCenter_{0, 0};
};
