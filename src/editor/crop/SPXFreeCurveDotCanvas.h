// SPXFreeCurveDotCanvas: the curve canvas of the free-form crop editor. The user taps points; the
// canvas joins them with cubic curves that pass smoothly through every point: the tangent at an
// inner point lies along the bisector of its two chords and each control point sits at weight / 2
// of its chord from its point, less for sharp turns (none at a full reversal). One curve weight
// (0 to 1, 0.67 by default, set from a slider position) shapes every segment. The outline closes
// by a tap on the start point (two or more segments) or by dropping the last or the start point
// within 10 / zoom of the other (three or more); every point can be dragged, a closed outline
// also as a whole from inside. Every change is one undo step (30 at most); a record also keeps
// the weight and is the meta info of a re-crop.
// While a handle is dragged, a magnifier in a top corner of the visible area shows the area under
// the finger. While the open outline's last point lies near enough the start point to close
// there, the start handle blinks.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "editor/crop/SPXFreeDrawCanvas.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Path.h"
#include "platform/ui/View.h"

class SPXButtonLayer;
class SPXOutlineMagnifier;
class SPXFreeCurveDotCanvas;
namespace platform::ui {
class ShapeLayer;
}

class SPXFreeCurveDotCanvasDelegate {
public:
    virtual ~SPXFreeCurveDotCanvasDelegate() = default;
    // The outline has just closed.
    virtual void freeCurveDotCanvasWillTouchEnd(SPXFreeCurveDotCanvas* canvas) = 0;
    virtual void freeCurveDotCanvas_didTouchEndedWithCropLayer(SPXFreeCurveDotCanvas* canvas,
                                                               const std::shared_ptr<SPXfreeDrawMaskLayer>& layer) = 0;
    virtual void freeCurveDotCanvas_enableUndoButton(SPXFreeCurveDotCanvas* canvas, bool enable) = 0;
    virtual void freeCurveDotCanvas_enableClearButton(SPXFreeCurveDotCanvas* canvas, bool enable) = 0;
};

// One undo step and the meta info of a curve outline: the points and the weight in force.
struct SPXFreeCurveDotHistory : public platform::foundation::Object {
    std::optional<platform::graphics::Point> startPoint;
    std::vector<platform::graphics::Point> ends;
    float slopeWeight = 0.67f;
    bool isEditing = true;
    bool isStartCheckCompleted = false;
    std::string className() const override { return "SPXFreeCurveDotHistory"; }
};

class SPXFreeCurveDotCanvas : public platform::ui::View {
public:
    using CGFloat = platform::graphics::CGFloat;
    using Path = platform::graphics::Path;
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using ImagePtr = std::shared_ptr<platform::graphics::Image>;
    using MaskPtr = std::shared_ptr<SPXfreeDrawMaskLayer>;
    static constexpr std::size_t kMaxHistory = 30;

    static std::shared_ptr<SPXFreeCurveDotCanvas> create(const Rect& frame);
    // Use create(): the layers are added once the canvas is owned.
    explicit SPXFreeCurveDotCanvas(const Rect& frame);

    void setDelegate(std::weak_ptr<SPXFreeCurveDotCanvasDelegate> delegate) { delegate_ = std::move(delegate); }
    void setFitRect(const Rect& rect) { fitRect_ = rect; }
    void setOriginalImage(const ImagePtr& image) { originalImage_ = image; }
    // The first call builds the magnifier from the fit rectangle and the photo as they are then.
    void changeViewBounds(const Rect& rect);
    void setZoomScale_isEnd(CGFloat zoom, bool isEnd);
    CGFloat zoomScale() const { return zoomScale_; }

    // ---- Weight ----
    float curveWeight() const { return curveWeight_; }
    // Takes a slider position (0 to 1) and redraws.
    void setCurveWeight(float sliderValue);
    static float weightValueFromSlider(float v);
    static float sliderValueFromWeight(float w);
    // The two control points of segment i as drawn (its start and end when they coincide).
    std::pair<Point, Point> controlPoints(std::size_t i) const;

    // ---- The outline ----
    const std::optional<Point>& startPoint() const { return startPoint_; }
    // The end of every segment; a closed outline's last one is the start point.
    const std::vector<Point>& ends() const { return ends_; }
    bool isEditing() const { return isEditing_; }
    bool isClearButtonEnable() const { return startPoint_.has_value(); }
    Path getMaskPath() const;
    MaskPtr getMaskLayer() const;
    void turnOnMasking();
    void turnOffMasking();

    // ---- History ----
    void pushHistory();
    void popHistory();
    bool isUndoEnable() const { return !histories_.empty(); }
    std::size_t historyCount() const { return histories_.size(); }
    void clearCanvas();
    std::shared_ptr<SPXFreeCurveDotHistory> getCurrentMetaInfo();
    void updateMetaInfo(const std::shared_ptr<SPXFreeCurveDotHistory>& record);
    const std::optional<SPXFreeDrawEditState>& editState() const { return editState_; }
    void setEditState(std::optional<SPXFreeDrawEditState> state) { editState_ = state; }

    // ---- Gestures ----
    void handleTap(Point location);
    // 1 begin, 2 move, 3 end.
    void handlePan(int state, Point location, Point previous);
    // The tag of the handle hit: -1 the start point, i the end of segment i.
    std::optional<int> layerAtPoint(Point point) const;
    bool isPanGesture() const { return isPanGesture_; }
    const std::vector<std::shared_ptr<SPXButtonLayer>>& handles() const { return handles_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& cropLayer() const { return cropLayer_; }
    // Nil until the first changeViewBounds.
    SPXOutlineMagnifier* magnifier() const { return magnifier_.get(); }
    // The start handle (and its twin) pulse while the outline may close there.
    bool isBlinking() const { return isBlinking_; }

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void buildLayers();
    Point getFitPoint(Point point) const;
    Point segmentStart(std::size_t i) const;
    void addCurvedPath(Path& path, std::size_t i) const;
    bool hasStartHandle() const;
    bool hasEndHandle(std::size_t i) const;
    // A dropped end within 10 / zoom of the other end (the start point snaps onto the last one).
    bool isCloseByStartPoint(Point point, int tag);
    // The open outline may close at the start point from here (within 100 / zoom).
    bool isCloseByStartPoint(Point point) const;
    void blinkStartAnimation(bool on);
    void applyBlink();
    void moveVertex(int tag, Point point);
    void closeOutline();
    void applyPaths();
    void layoutHandles();
    void reportArea();
    void scrollEnable(bool enabled);
    std::shared_ptr<SPXFreeCurveDotCanvasDelegate> delegate() const { return delegate_.lock(); }

    std::weak_ptr<SPXFreeCurveDotCanvasDelegate> delegate_;
    ImagePtr originalImage_;
    Rect fitRect_;
    CGFloat zoomScale_ = 1;
    float curveWeight_ = 0.67f;
    std::optional<Point> startPoint_;
    std::vector<Point> ends_;
    bool isEditing_ = true;
    bool isStartCheckCompleted_ = false;
    bool lastEndIsVertex_ = false;
    bool isPanGesture_ = false;
    bool isMovingCropArea_ = false;
    std::optional<int> dragged_;
    Point touchDown_;
    bool touchMovedFar_ = false;
    bool multipleTouches_ = false;
    std::vector<std::shared_ptr<SPXFreeCurveDotHistory>> histories_;
    std::optional<SPXFreeDrawEditState> editState_;
    std::shared_ptr<platform::ui::ShapeLayer> cropLayer_;
    std::vector<std::shared_ptr<SPXButtonLayer>> handles_;
    std::shared_ptr<SPXOutlineMagnifier> magnifier_;
    bool isBlinking_ = false;
};
