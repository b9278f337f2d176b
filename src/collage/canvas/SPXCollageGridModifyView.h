// SPXCollageGridModifyView: the overlay that reshapes the current grid layout. It draws every
// slot edge, puts a dot on every movable slot corner and a move button on every move handle of
// the layout, and writes drags straight into the property manager's current layout: a dot moves
// its point freely in the grid area or along its vector, a move button shifts its points up and
// down or left and right. A dragged point snaps to a neighbour's x or y within 7.0 points (never
// off its vector); a move-button step that would carry a point out of the grid or off its
// vector's segment is dropped whole. The view lies in grid canvas coordinates; its one pan
// recogniser is attached to another view (registerGesturesToView). Main thread.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collage/canvas/SPXLayoutModifyDotView.h"
#include "collage/canvas/SPXLayoutModifyMoveButton.h"
#include "platform/ui/View.h"

namespace platform::ui {
class GestureRecognizer;
class ShapeLayer;
}  // namespace platform::ui
class SPXCollageGridModifyView;
class SPXCollagePropertyManager;

class SPXCollageGridModifyViewDelegate {
public:
    virtual ~SPXCollageGridModifyViewDelegate() = default;
    // After every drag step; the dragged dot's point id, empty while a move button is dragged.
    virtual void collageGridModifyView_didChangeControlPoint(SPXCollageGridModifyView& view, const std::string& pointId) = 0;
    virtual void collageGridModifyViewDidFinishControlPointChange(SPXCollageGridModifyView& view) = 0;
};

class SPXCollageGridModifyView : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using DotPtr = std::shared_ptr<SPXLayoutModifyDotView>;
    using MovePtr = std::shared_ptr<SPXLayoutModifyMoveButton>;

    static constexpr float kSnapThreshold = 7.0f;

    explicit SPXCollageGridModifyView(const Rect& frame);
    // initWithFrame: constructs, then makes the pan recogniser and the edge layer.
    static std::shared_ptr<SPXCollageGridModifyView> initWithFrame(const Rect& frame);
    std::string className() const override { return "SPXCollageGridModifyView"; }

    void setPropertyManager(const std::shared_ptr<SPXCollagePropertyManager>& manager) { propertyManager_ = manager; }
    void setDelegate(const std::shared_ptr<SPXCollageGridModifyViewDelegate>& delegate) { delegate_ = delegate; }
    void registerGesturesToView(const std::shared_ptr<platform::ui::View>& view);
    void unregisterGesturesFromView(const std::shared_ptr<platform::ui::View>& view);

    // Rebuilds every handle.
    void showDot();
    void redrawDotIndicator();
    void redrawControllerWithAnimation(bool animated);
    void showMoveController();
    std::vector<Rect> dotPointFrameArray() const;
    void showMoveButton_dotPointFrameArray(const MovePtr& button, const std::vector<Rect>& frames);
    // The handle whose frame grown by 20 holds the point, nearest centre first; nullptr for none.
    std::shared_ptr<platform::ui::View> selectController(Point point) const;

    // The drag, by state (a pan recogniser, or a test driving the steps): began at a point,
    // moved, ended.
    void panPiece(platform::ui::GestureRecognizer& recognizer);
    void beginDrag(Point location);
    void changeDrag(Point location);
    void endDrag(Point location, bool ended);
    void movePointController(Point location);
    void moveMoveController(Point location);

    // ---- Geometry on grid canvas points ----
    static float slopeOfLineStart_end(Point start, Point end);
    static Point applyPointXInLineStart_end_point(Point start, Point end, Point point);
    static Point applyPointYInLineStart_end_point(Point start, Point end, Point point);
    static bool isLineContainsPoint_lineStart_lineEnd(Point point, Point start, Point end);
    static bool isRequireTickTo_with_threshold(float a, float b, float threshold) { return std::fabs(a - b) < threshold; }
    Point limitedPointFromOverFrame(Point point) const;

    std::vector<DotPtr> dots() const;
    std::vector<MovePtr> moveButtons() const;
    DotPtr selectedDotView() const { return selectedDotView_.lock(); }
    MovePtr selectedMoveView() const { return selectedMoveView_.lock(); }
    const std::shared_ptr<platform::ui::ShapeLayer>& dotIndicatorLayer() const { return dotIndicatorLayer_; }

private:
    std::shared_ptr<platform::ui::ShapeLayer> dotIndicatorLayer_;
    std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> layoutModifyGestures_;
    std::weak_ptr<SPXLayoutModifyDotView> selectedDotView_;
    std::weak_ptr<SPXLayoutModifyMoveButton> selectedMoveView_;
    std::weak_ptr<SPXCollagePropertyManager> propertyManager_;
    std::weak_ptr<SPXCollageGridModifyViewDelegate> delegate_;
    Point prevTouchLocation_{};
};
