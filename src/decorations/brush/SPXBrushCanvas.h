// SPXBrushCanvas: the drawing surface of the draw-your-own-stamp screen. It holds a drawing as an
// ordered list of finished strokes, redraws all of them when asked, and keeps an undo history of
// at most 31 snapshots of that list. Strokes drawn on the live canvas are handed in finished;
// while the eraser is chosen the screen brings this view to the front and it draws eraser strokes
// with its own touch handling, which drops points closer than 1 point and averages a finished
// stroke's points. It draws nothing but its strokes on a clear background, so the screen can
// render it into the stamp. Main thread only; the delegate is held weakly.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

class SPXSplinePath;
class SPXBrushCanvas;

// Every message is optional.
class SPXBrushCanvasDelegate {
public:
    using Point = platform::graphics::Point;
    virtual ~SPXBrushCanvasDelegate() = default;
    virtual void brushCanvas_didBeginDrawingAtPoint(SPXBrushCanvas& canvas, Point point) {
        (void)canvas;
        (void)point;
    }
    virtual void brushCanvas_didDrawAtPoint_count(SPXBrushCanvas& canvas, Point point, std::uint32_t count) {
        (void)canvas;
        (void)point;
        (void)count;
    }
    virtual void brushCanvas_didEndDrawingAtPoint(SPXBrushCanvas& canvas, Point point) {
        (void)canvas;
        (void)point;
    }
    virtual void brushCanvasDidCancelDrawing(SPXBrushCanvas& canvas) { (void)canvas; }
    virtual void brushCanvas_historyDidChangeWithCount(SPXBrushCanvas& canvas, std::uint32_t count) {
        (void)canvas;
        (void)count;
    }
    virtual void brushCanvas_drawingDidChangeWithCount(SPXBrushCanvas& canvas, std::uint32_t count) {
        (void)canvas;
        (void)count;
    }
};

class SPXBrushCanvas : public platform::ui::View {
public:
    using Point = platform::graphics::Point;
    using Rect = platform::graphics::Rect;
    using Stroke = std::shared_ptr<SPXSplinePath>;
    using Strokes = std::vector<Stroke>;

    explicit SPXBrushCanvas(const Rect& frame);
    std::string className() const override { return "SPXBrushCanvas"; }

    void selectCurrentBrush(int brushId);
    void setBrushWidth(int sizeIndex) { currentWidthIndex_ = sizeIndex; }
    bool isFillStroke() const { return isFillStroke_; }
    void setIsFillStroke(bool fill) { isFillStroke_ = fill; }
    void setCurveType(int curveType);
    int curveType() const { return curveType_; }
    void moveToPoint(Point point);
    // Adds a touch point to the current stroke and answers the area to redraw (null for none).
    Rect addPoint_isLast_dirtyRect(Point point, bool isLast);
    // Takes in a stroke finished elsewhere (a copy) as one undo step.
    void addBrushPath_invalidateRect(const SPXSplinePath& stroke, const Rect& rect);
    int drawingCount() const { return static_cast<int>(resultPaths_.size()); }
    void undo();
    // Empties the drawing as one undo step.
    void clear();
    // Empties the drawing and the history (one empty snapshot left).
    void clearAllHistory();
    void pushResultPaths(const Strokes& strokes);
    // The copies of the snapshot before the newest; nullopt with an empty history.
    std::optional<Strokes> popResultPaths();
    // The end-of-stroke averaging: inner points move towards their neighbours by weight.
    static std::vector<Point> averagedPoints(const std::vector<Point>& points, float weight);

    const Strokes& resultPaths() const { return resultPaths_; }
    std::size_t historyCount() const { return resultPathsHistory_.size(); }
    int currentBrushDrawType() const { return currentBrushDrawType_; }
    int currentBrushIndex() const { return currentBrushIndex_; }
    std::uint32_t drawCount() const { return drawCount_; }

    bool drawWhenTouchBegan = false;
    bool drawDotWhenTapped = true;
    bool smoothingWhenTouchEnded = true;
    std::uint32_t maxDrawCountForClearWhenTouchCancelled = std::numeric_limits<std::uint32_t>::max();
    bool isRealtimeAveraging = false;
    float averagingWeight = 0.2f;

    std::shared_ptr<SPXBrushCanvasDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SPXBrushCanvasDelegate>& delegate) { delegate_ = delegate; }

    void drawRect(const Rect& rect) override;
    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void createBrush();
    float growth() const;
    Rect rectForDrawWithTouchRect(const Rect& rect) const;
    Rect rectForDraw() const;
    Rect rectForRedraw() const;
    static Strokes copies(const Strokes& strokes);
    void reportDrawing();
    void reportHistory();

    std::vector<Point> points_;
    Strokes resultPaths_;
    std::vector<Strokes> resultPathsHistory_;
    int currentBrushDrawType_ = 0;
    int currentBrushIndex_ = 0;
    int currentWidthIndex_ = 2;
    std::uint32_t drawCount_ = 0;
    Rect rectForDrawOnTouchBegan_ = Rect::null();
    Rect rectForClearOnTouchCancel_ = Rect::null();
    bool isMultipleTouchesBegan_ = false;
    int curveType_ = 1;
    bool isFillStroke_ = false;
    std::weak_ptr<SPXBrushCanvasDelegate> delegate_;
};
