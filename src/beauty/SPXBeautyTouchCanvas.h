// SPXBeautyTouchCanvas: the transparent view over the beauty screen's photo while a touch tool is
// armed. Three recognisers on the gesture view (the screen's root view) turn a finger into begin,
// move and end points (canvas coordinates) for its delegate: a pan (one finger moving), a tap,
// and a long press of 0.3 s (one finger held still). A tap applies only for the tap tools
// (enlarge eyes, volumize, nose, blemishes): begin at once, end 0.1 s later. A press is whichever
// of pan and long press recognises first; it reports begin, the start point as a move, every
// move, and end on release or cancel; slimming and dark circle act only on a press. Touches in
// the bottom 160-point menu band and on buttons never reach the recognisers.
//
// What the user aims with: the target, a white ring of the tool's size (a disc for the dark
// circle) with the tool's icon in its middle, kept at its on-screen size whatever the zoom; the
// dark-circle stroke as it is drawn, smoothed into curves; for slimming the target stays anchored
// where the press began and its arrow turns with the drag. Choosing a tool or its size shows the
// ring in the middle of the visible photo for a while (the target preview). While a finger is
// down a 100-point magnifier at the top left of the visible photo shows what lies under it, with
// the slimming and dark-circle stroke drawn on its photo copy (jumping to the right when the
// finger comes near); it goes 1 s after the last lift, and at once when the photo zooms.
// Main thread only. Tests: tests/beauty/SPXBeautyImageEditViewControllerTest.cpp (touch road),
// tests/beauty/SPXBeautyTouchCanvasTest.cpp
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/View.h"

class SPXBeautyTouchCanvasDelegate;
namespace platform::ui {
class GestureRecognizer;
class ImageView;
class ShapeLayer;
}  // namespace platform::ui

class SPXBeautyTouchCanvas : public platform::ui::View, public platform::ui::GestureRecognizerDelegate {
public:
    using Point = platform::graphics::Point;
    static constexpr float kIconSide = 31;
    static constexpr float kRingEdge = 3.5f;
    static constexpr float kMenuBand = 160;

    // Use create(): the drawings and recognisers are made once the canvas is owned.
    explicit SPXBeautyTouchCanvas(const platform::graphics::Rect& frame);
    static std::shared_ptr<SPXBeautyTouchCanvas> create(const platform::graphics::Rect& frame);
    ~SPXBeautyTouchCanvas() override;
    std::string className() const override { return "SPXBeautyTouchCanvas"; }

    void setDelegate(std::weak_ptr<SPXBeautyTouchCanvasDelegate> delegate) { delegate_ = std::move(delegate); }
    int beautyTouchMode() const { return mode_; }
    // The tool: its ring look and icon.
    void setBeautyTouchMode(int mode);
    // The ring's on-screen width; it is drawn at width / zoom in canvas coordinates.
    void setTargetWidth(float width);
    // Follows the canvas scroll view: the magnifier goes, the target hides and is kept at its
    // on-screen size.
    void setZoomScale(float zoom);
    float zoomScale() const { return zoom_; }
    const std::shared_ptr<platform::ui::View>& targetCircleView() const { return ring_; }
    const std::shared_ptr<platform::ui::ImageView>& targetIconView() const { return icon_; }
    const std::shared_ptr<platform::ui::ShapeLayer>& targetPathLayer() const { return pathLayer_; }
    const platform::graphics::Path& drawPath() const { return drawPath_; }
    // The stage photo the magnifier copies (its image, frame and content mode).
    void setStageImageView(std::weak_ptr<platform::ui::ImageView> photo) { stagePhoto_ = std::move(photo); }
    // The magnifier while shown, else nil; its first subview is the photo copy.
    const std::shared_ptr<platform::ui::View>& scaleView() const { return scaleView_; }
    // The stroke's copy on the magnifier's photo copy (slimming and dark circle), else nil.
    const std::shared_ptr<platform::ui::ShapeLayer>& scaleTargetPathLayer() const { return scalePathLayer_; }
    // Puts the point under the finger in the magnifier's middle and moves the magnifier out of
    // the finger's way.
    void moveToScaleLayerWithPoint(Point point);
    // The magnifier's ring and icon copies at a canvas point (slimming and the dark circle).
    void placeScaleTarget(Point point);
    const std::shared_ptr<platform::ui::View>& scaleRingView() const { return scaleRing_; }
    const std::shared_ptr<platform::ui::ImageView>& scaleIconView() const { return scaleIcon_; }
    void checkScaleViewPosition(Point point);
    void showScaleLayer(bool show);
    // The magnifier's photo copy takes the stage photo's current image (after a touch applied).
    void updateScaleTargetImage();

    // The recognisers (pan, tap, long press) go onto this view; nil only takes them off.
    void setGestureView(const std::shared_ptr<platform::ui::View>& view);
    std::shared_ptr<platform::ui::View> gestureView() const { return gestureView_.lock(); }
    const std::vector<std::shared_ptr<platform::ui::GestureRecognizer>>& gestureList() const { return gestureList_; }
    // Interaction and the recognisers on or off together; the canvas clips only while off.
    void setIsGesturesEnabled(bool enabled);
    bool isGesturesEnabled() const { return gesturesEnabled_; }
    // The canvas scroll view's own gestures, off while a press runs.
    void setBeautyCanvasViewGestureEnabled(bool enabled);

    // The target preview: with show the ring (and icon) of that width at alpha in the middle of
    // the visible photo; without, it hides hideDuration seconds later.
    void showTargetPreviewLayer_alpha_width_hideDuration(bool show, float alpha, float width, int hideDuration);
    void hideTargetViewLayer(bool animated);
    // The point under a previewed ring of that on-screen size: the visible centre moved down by
    // (size / zoom) / 2 + 3.5.
    Point targetCircleUnderPoint(float size) const;
    // The dark-circle stroke: points closer than half a screen point are dropped, every fourth
    // point closes a cubic segment.
    void addTouchPoint_previousPoint(Point point, Point previous);

    static bool isFixTargetMode(int mode) { return mode == 0; }
    static bool isTapEnableTargetMode(int mode) { return mode >= 1 && mode <= 4; }
    static bool isDrawTargetMode(int mode) { return mode == 5; }
    // The tool's icon ("beauty/beauty_touch_brush_*.png"; none for the dark circle).
    static std::string targetIconNameForMode(int mode);

    // The recognisers' filter: the bottom menu band, buttons, then the delegate.
    bool gestureRecognizer_shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                              platform::ui::Touch& touch) override;

private:
    void setupDrawings();
    // The stroke's look: white, round, no fill, the shared shadow.
    static void styleStrokeLayer(platform::ui::ShapeLayer& layer);
    // The stroke and its copy in the magnifier draw the same path.
    void setStrokePath(const std::optional<platform::graphics::Path>& path);
    void setupRecognizers();
    void drawTargetCircle();
    void placeTarget(Point point);
    void showTarget(bool show);
    void handleTapGesture(platform::ui::GestureRecognizer& recognizer);
    void handleTapGestureEnd(Point point);
    void handlePressGesture(platform::ui::GestureRecognizer& recognizer, bool longPress);
    void slimmingDrag(Point finger);
    void scheduleScaleViewRemoval();
    void cancelPendingHide() { ++hideGeneration_; }
    // The visible area's top left and centre in canvas coordinates (the scroll view's offset
    // over the zoom).
    Point visibleOrigin() const;
    Point visibleCentre() const;
    std::shared_ptr<SPXBeautyTouchCanvas> selfPtr();

    std::weak_ptr<SPXBeautyTouchCanvasDelegate> delegate_;
    std::weak_ptr<platform::ui::View> gestureView_;
    std::vector<std::shared_ptr<platform::ui::GestureRecognizer>> gestureList_;
    bool gesturesEnabled_ = false;
    std::shared_ptr<platform::ui::View> ring_;
    std::shared_ptr<platform::ui::ShapeLayer> ringShape_;
    std::shared_ptr<platform::ui::ImageView> icon_;
    std::shared_ptr<platform::ui::ShapeLayer> pathLayer_;
    platform::graphics::Path drawPath_;
    std::array<Point, 5> revisePts_{};
    unsigned control_ = 0;
    float lineWidth_ = 50;
    int mode_ = 0;
    float targetWidth_ = 50;
    float zoom_ = 1;
    Point prevTouchPoint_{};
    Point fixedTargetStartPoint_{};
    std::weak_ptr<platform::ui::ImageView> stagePhoto_;
    std::shared_ptr<platform::ui::View> scaleView_;
    std::shared_ptr<platform::ui::View> scaleRing_;
    std::shared_ptr<platform::ui::ImageView> scaleIcon_;
    std::shared_ptr<platform::ui::ShapeLayer> scalePathLayer_;
    bool scaleViewOnRight_ = false;
    std::uint64_t scaleGeneration_ = 0;
    std::uint64_t hideGeneration_ = 0;
};
