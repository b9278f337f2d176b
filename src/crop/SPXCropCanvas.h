// SPXCropCanvas: the transparent view over the photo on the shape crop screen where the user
// places the selected shape: drag it, turn and resize it with the corner handle, stretch it with
// the width and height handles (past the centre mirrors it). Angles snap to multiples of 90
// degrees within 3 degrees, the two scales to each other within 5 %, and the border shows the
// snap colour meanwhile.
//
// Its centre piece is the shape helper, a shape layer whose path is the shape (320 units scaled
// to the shorter side m of the fitted photo) on bounds (0, 0, m, m); the screen makes it the
// mask of its photo view, so the helper is not in the canvas's layer tree. Handles and border
// are drawn at 1 / zoom so that they look the same at any zoom of the enclosing scroll view.
//
// The placement (position, bounds, transform, scales, rotation) is saved to and restored from a
// SPXCropPlacement, so that every shape remembers where the user left it.
// Angles are read back from the helper's transform by the platform's one rule for mirrored
// transforms (Transform3D::rotationZ); corners, handles and the cut all use it.
// Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/View.h"

class SPXButtonLayer;
class SPXShapeBorderView;

// One shape's placement on the crop screen: the canvas's six values and the screen's zoom and
// scroll offset. Kept per shape and handed to a collage with its cut-out for a later re-crop.
struct SPXCropPlacement : public platform::foundation::Object {
    platform::graphics::Point contentOffset;
    float zoomScale = 1.0f;
    platform::ui::Transform3D transform;
    platform::graphics::Rect bounds;
    platform::graphics::Point position;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
    std::string className() const override { return "SPXCropPlacement"; }
    std::shared_ptr<SPXCropPlacement> copy() const;
};

class SPXCropCanvas : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using CGFloat = platform::graphics::CGFloat;
    enum ControlState : std::int32_t { Idle = 0, Move = 1, RotateScale = 2, Width = 3, Height = 4 };

    // The canvas frame and the fitted photo rect in canvas points; starts with the first shape.
    static std::shared_ptr<SPXCropCanvas> create(const Rect& frame, const Rect& imageRect);
    // Use create(): the border view is added once the canvas is owned.
    SPXCropCanvas(const Rect& frame, const Rect& imageRect);

    // Another shape, reset to the centre, scale 1, no rotation.
    void setShapeName(const std::string& name);
    const std::string& shapeName() const { return shapeName_; }
    void setZoomScale(CGFloat zoom);
    CGFloat zoomScale() const { return zoomScale_; }

    void saveCropHelperState(SPXCropPlacement& state) const;
    void restoreCropHelperState(const SPXCropPlacement& state);

    // The helper's bounds scaled (not turned) about its position: its size is the shape's
    // unrotated size in canvas points.
    Rect cropBounds() const;
    // Corner 1, the transformed top-left corner.
    Point cropOrigin() const { return mCornerPoint_[0]; }
    bool helperContainsPoint(Point point) const;

    // Long-press preview: the helper masks the canvas's superview (only the shape stays) and
    // the handles and border hide; turnOffMasking undoes both.
    void turnOnMasking();
    void turnOffMasking();
    // Scrolling of the enclosing scroll view (the superview's superview), when there is one.
    void scrollEnable(bool enabled);
    void setBorderColorToTick();
    void setBorderColorToNormal();

    const std::shared_ptr<platform::ui::ShapeLayer>& cropHelper() const { return cropHelper_; }
    const std::shared_ptr<SPXButtonLayer>& cropControllerForRotationScale() const { return rotationHandle_; }
    const std::shared_ptr<SPXButtonLayer>& cropControllerForWidth() const { return widthHandle_; }
    const std::shared_ptr<SPXButtonLayer>& cropControllerForHeight() const { return heightHandle_; }
    const std::shared_ptr<SPXShapeBorderView>& borderView() const { return borderView_; }
    const std::array<Point, 4>& mCornerPoint() const { return mCornerPoint_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float rotation() const { return rotation_; }
    std::int32_t controlState() const { return controlState_; }
    bool isSnapped() const { return snapped_; }
    const Rect& imageRect() const { return imageRect_; }

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

    // A point mapped by the helper's placement: scaled about its position, then turned.
    Point pointFromLayerTransform(Point point) const;

private:
    void buildShapeHelper();
    void buildHandles();
    void updatePoints();
    void updateBoundsLayer();
    void updateControllers();
    void refresh();
    void moveHelper(Point location);
    void moveRotationAndScaleControl(Point location);
    // The scale a one-axis stretch handle gives along an axis of the given extent, or nothing when
    // the drag would collapse or invert the shape.
    std::optional<float> stretchedScale(CGFloat extent, float scale, float otherScale, Point location);
    void moveHorizontalScaleControl(Point location);
    void moveVerticalScaleControl(Point location);
    void endTouches();
    platform::graphics::Path shapePath() const;
    CGFloat shorterSide() const;

    Rect imageRect_;
    CGFloat zoomScale_ = 1;
    std::string shapeName_ = "camera_crop_shape01_01";
    std::shared_ptr<platform::ui::ShapeLayer> cropHelper_;
    std::shared_ptr<SPXButtonLayer> rotationHandle_;
    std::shared_ptr<SPXButtonLayer> widthHandle_;
    std::shared_ptr<SPXButtonLayer> heightHandle_;
    std::shared_ptr<SPXShapeBorderView> borderView_;
    std::array<Point, 4> mCornerPoint_{};
    Rect prevBounds_;
    float scaleX_ = 1, scaleY_ = 1;
    float currentScaleX_ = 1, currentScaleY_ = 1;
    float rotation_ = 0, currentRotation_ = 0;
    Point directionVector_;
    Point helperMoveStartPosition_;
    Point prevPoint_;
    // The corner the rotate-and-scale handle belongs to (where it shows unless that is outside
    // the canvas), and the turn between the two as seen from the centre at the handle's grab.
    Point rotationHandleCorner_;
    double grabTurn_ = 0;
    std::int32_t controlState_ = Idle;
    bool isMultipleTouchesBegan_ = false;
    bool snapped_ = false;
};
