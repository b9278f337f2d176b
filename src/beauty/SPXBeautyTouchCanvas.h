// SPXBeautyTouchCanvas: the transparent view over the beauty screen's photo while a touch tool is
// armed. It turns a finger into begin, move and end points (canvas coordinates) for its delegate
// and shows a white ring of the tool's size where the finger is. A tap (the finger lifted within
// a point of where it landed) applies only for the tap tools (enlarge eyes, volumize, nose,
// blemishes): begin at once, end 0.1 s later. A press reports begin, the start point as a move,
// every move, and end on release or cancel; slimming and dark circle act only on a press.
// While a finger is down a 100-point magnifier at the top left of the visible photo shows what
// lies under it (jumping to the right when the finger comes near); it goes 1 s after the last
// lift, and at once when the photo zooms.
// Main thread only. Tests: tests/beauty/SPXBeautyImageEditViewControllerTest.cpp (touch road)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

class SPXBeautyTouchCanvasDelegate;
namespace platform::ui {
class ImageView;
}

class SPXBeautyTouchCanvas : public platform::ui::View {
public:
    // Use create(): the ring is added once the canvas is owned.
    explicit SPXBeautyTouchCanvas(const platform::graphics::Rect& frame);
    static std::shared_ptr<SPXBeautyTouchCanvas> create(const platform::graphics::Rect& frame);
    std::string className() const override { return "SPXBeautyTouchCanvas"; }

    void setDelegate(std::weak_ptr<SPXBeautyTouchCanvasDelegate> delegate) { delegate_ = std::move(delegate); }
    int beautyTouchMode() const { return mode_; }
    void setBeautyTouchMode(int mode) { mode_ = mode; }
    // The ring's on-screen width; it is drawn at width / zoom in canvas coordinates.
    void setTargetWidth(float width);
    void setZoomScale(float zoom);
    const std::shared_ptr<platform::ui::View>& targetCircleView() const { return ring_; }
    // The stage photo the magnifier copies (its image, frame and content mode).
    void setStageImageView(std::weak_ptr<platform::ui::ImageView> photo) { stagePhoto_ = std::move(photo); }
    // The magnifier while shown, else nil; its first subview is the photo copy.
    const std::shared_ptr<platform::ui::View>& scaleView() const { return scaleView_; }
    // Puts the point under the finger in the magnifier's middle and moves the magnifier out of
    // the finger's way.
    void moveToScaleLayerWithPoint(platform::graphics::Point point);
    void checkScaleViewPosition(platform::graphics::Point point);

    static bool isTapEnableTargetMode(int mode) { return mode >= 1 && mode <= 4; }

    void touchesBegan_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesMoved_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesEnded_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;
    void touchesCancelled_withEvent(const platform::ui::TouchSet& touches, platform::ui::Event* event) override;

private:
    void setupRing();
    void showRingAt(platform::graphics::Point point);
    void beginPress(platform::graphics::Point start);
    void finishTouch(platform::graphics::Point point, bool cancelled);
    void showScaleLayer(bool show);
    void scheduleScaleViewRemoval();
    // The visible area's top left in canvas coordinates (the scroll view's offset over the zoom).
    platform::graphics::Point visibleOrigin() const;

    std::weak_ptr<SPXBeautyTouchCanvasDelegate> delegate_;
    std::shared_ptr<platform::ui::View> ring_ = std::make_shared<platform::ui::View>();
    int mode_ = 0;
    float targetWidth_ = 50;
    float zoom_ = 1;
    bool tracking_ = false;
    bool pressing_ = false;
    platform::graphics::Point start_{};
    std::weak_ptr<platform::ui::ImageView> stagePhoto_;
    std::shared_ptr<platform::ui::View> scaleView_;
    std::shared_ptr<platform::ui::View> scaleRing_;
    bool scaleViewOnRight_ = false;
    std::uint64_t scaleGeneration_ = 0;
};
