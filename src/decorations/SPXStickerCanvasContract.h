// SPXStickerCanvas: the decoration canvas of the editor and the camera (stamps, text stamps and
// brush strokes as layers), as the editor, the hub and the z-order buttons drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Layer;
}  // namespace platform::ui

class SPXStickerCanvasContract;

class SPXStickerCanvasDelegate {
public:
    virtual ~SPXStickerCanvasDelegate() = default;
    virtual void stickerCanvas_didFinishLayerZPositionChange_switchedLayer(
        SPXStickerCanvasContract* canvas, const std::shared_ptr<platform::ui::Layer>& layer,
        const std::shared_ptr<platform::ui::Layer>& switchedLayer) {
        (void)canvas, (void)layer, (void)switchedLayer;
    }
};

// Every call answers NO, 0 or nothing until the decoration area's canvas fills the slot.
class SPXStickerCanvasContract : public platform::ui::View {
public:
    using LayerPtr = std::shared_ptr<platform::ui::Layer>;
    explicit SPXStickerCanvasContract(const platform::graphics::Rect& frame) : View(frame) {}
    std::string className() const override { return "SPXStickerCanvas"; }

    virtual void setGestureView(const std::shared_ptr<platform::ui::View>& view) { (void)view; }
    void setDelegate(const std::shared_ptr<SPXStickerCanvasDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<SPXStickerCanvasDelegate> delegate() const { return delegate_.lock(); }
    virtual void setGesturesEnabled(bool enabled) { (void)enabled; }
    virtual void setAllClearCount(std::int32_t count) { (void)count; }

    virtual std::uint32_t layersCount() const { return 0; }
    // Stamp, text and brush layers, bottom to top; never the border or the handles.
    virtual std::vector<LayerPtr> stickerLayersIncludeBrushDraw() const { return {}; }
    virtual void deselectLayer() {}
    virtual void setIsCanCreate(bool canCreate) { (void)canCreate; }
    virtual void clearCanvas() {}
    virtual void clearBrushLayers() {}
    virtual bool checkHandleLayerAtPoint(platform::graphics::Point point) {
        (void)point;
        return false;
    }
    virtual bool isTouching() const { return false; }
    virtual bool isPinchAndRotateMode() const { return false; }
    // The selected sticker's border and handles, hidden before composing.
    virtual LayerPtr handlingBorderLayer() const { return nullptr; }
    virtual std::shared_ptr<platform::ui::View> handlerImageView() const { return nullptr; }

    virtual void setZoomScale(platform::graphics::CGFloat scale) { (void)scale; }
    virtual void setScrollContentOffset(platform::graphics::Point offset) { (void)offset; }
    virtual void processZoomScaleHandlingLayer() {}
    virtual void createNewStickerWithAnimation(bool animated) { (void)animated; }
    virtual void addLongPressAndPanGestureToButton(const std::shared_ptr<platform::ui::Button>& button) {
        (void)button;
    }

    // The z-order buttons' questions and request ("UP" or "DOWN").
    virtual bool isSelectedLayerTop() const { return false; }
    virtual bool isSelectedLayerBottom() const { return false; }
    virtual void sendSelectingLayerOfZPositionTo(const std::string& direction) { (void)direction; }

    // initWithFrame:
    using Maker = std::function<std::shared_ptr<SPXStickerCanvasContract>(const platform::graphics::Rect& frame)>;
    static Maker& maker() {
        static Maker slot;
        return slot;
    }

private:
    std::weak_ptr<SPXStickerCanvasDelegate> delegate_;
};
